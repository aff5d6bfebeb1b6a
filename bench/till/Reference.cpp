#include "Reference.h"

#include <QThread>

#include <cstdint>
#include <memory>

namespace TillBench {

namespace {

// 2^21 numbers of a fixed sequence in a fresh block (8 MB, its pages touched
// for the first time, as a start-up touches its own), sorted, then hashed.
// The hash is returned so that none of it can be left out.
quint64 Workload()
{
    constexpr size_t Count = size_t(1) << 21;
    std::unique_ptr<quint32[]> numbers(new quint32[Count]);
    quint32 x = 2463534242u;
    for (size_t i = 0; i < Count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        numbers[i] = x;
    }
    std::sort(numbers.get(), numbers.get() + Count);
    quint64 h = 14695981039346656037ull;
    for (size_t i = 0; i < Count; ++i)
        h = (h ^ numbers[i]) * 1099511628211ull;
    return h;
}

// The host's load over the last minute, from /proc/loadavg.
QString Load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine().split(' ').value(0));
}

}  // namespace

Row MeasureReference(const QString& when, int runs)
{
    Row row;
    row.measure = QStringLiteral("reference workload: sort+hash 2^21 numbers, %1").arg(when);
    row.target = QStringLiteral("-");
    quint64 hash = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        hash ^= Workload();
        row.figures.add(Ms(clock));
    }
    row.note = QStringLiteral("host load %1 on %2 CPUs%3")
                   .arg(Load())
                   .arg(QThread::idealThreadCount())
                   .arg(hash == 0 ? QStringLiteral(" (hash 0)") : QString());
    return row;
}

}  // namespace TillBench
