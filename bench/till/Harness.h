#pragma once
// A small harness for figures as the cashier feels them: each measure is run
// several times and reported as its minimum and median, beside its target.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace TillBench {

struct Figures
{
    std::vector<double> samples;  // milliseconds, or the unit of the row
    void add(double v) { samples.push_back(v); }
    double min() const { return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end()); }
    double median() const
    {
        if (samples.empty())
            return 0;
        std::vector<double> s = samples;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
};

// The offscreen platform with a till's screen (1366 x 768) rather than its
// small default, so that the whole sale screen is on it and painted.
inline QString OffscreenPlatform(const QString& folder)
{
    const QString path = folder + QStringLiteral("/screen.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [{"name": "till", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                   R"( "logicalDpiX": 96, "logicalDpiY": 96}]})");
    return QStringLiteral("offscreen:configfile=") + path;
}

inline double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// One line of the printed table. `target` and `note` are free text; `ratio`
// is printed when the row compares itself with a reference.
struct Row
{
    QString measure;
    int products = 0;
    QString unit = QStringLiteral("ms");
    Figures figures;
    QString target;
    QString note;
    bool met = true;
};

class Table
{
public:
    void add(Row row)
    {
        m_rows.push_back(std::move(row));
        print(m_rows.back());  // as it comes, so a long run shows progress
        std::fflush(stdout);
    }
    const std::vector<Row>& rows() const { return m_rows; }

    static void header()
    {
        std::printf("%-58s %8s %10s %10s %-14s %s\n", "measure", "products", "min", "median", "target", "note");
    }
    static void print(const Row& r)
    {
        std::printf("%-58s %8d %10.2f %10.2f %-14s %s%s\n", qPrintable(r.measure), r.products, r.figures.min(),
                    r.figures.median(), qPrintable(r.target.isEmpty() ? QString() : r.target + QLatin1Char(' ')),
                    r.met ? "" : "NOT MET ", qPrintable(r.note));
    }

private:
    std::vector<Row> m_rows;
};

// The product counts a run covers and the runs per measure.
struct Options
{
    std::vector<int> sizes{50000};
    int runs = 15;
    QStringList only;  // empty: every measure
    bool wants(const QString& measure) const { return only.isEmpty() || only.contains(measure); }
};

}  // namespace TillBench
