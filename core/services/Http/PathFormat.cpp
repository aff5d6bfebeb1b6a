#include "services/Http/PathFormat.h"

#include "services/Http/HttpError.h"

#include <QUrl>

#include <stdexcept>

namespace ZOLT::Win10::Core::Services {

namespace {

template<class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

QString segment(const QString& text, const QByteArray& keep = {})
{
    // "." and ".." are dot segments even when encoded (RFC 3986 6.2.2.2), and
    // resolution would drop them and send the request somewhere else.
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        throw HttpError(HttpError::Kind::InvalidAddress,
                        QStringLiteral("\"%1\" cannot be sent as a value in an address.").arg(text));
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

QString number(double v, const QLocale& culture)
{
    if (qIsNaN(v))
        return QStringLiteral("NaN");
    if (qIsInf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Latin digits as always; only the decimal separator is the culture's.
    QString text = QLocale::c().toString(v, 'g', 15);
    text.replace(QLatin1Char('.'), culture.decimalPoint());
    // A decimal comma is legal in a path segment and stays as it is.
    return segment(text, QByteArrayLiteral(",+"));
}

}  // namespace

QString FormatPathValue(const PathValue& value, const QLocale& culture)
{
    return std::visit(Overloaded{
                          [](int v) { return QString::number(v); },
                          [&](double v) { return number(v, culture); },
                          [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); },
                          [](const QString& v) { return segment(v); },
                      },
                      value);
}

QString FormatPath(const QString& pattern, const QList<PathValue>& values, const QLocale& culture)
{
    QString path;
    path.reserve(pattern.size() + 16);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != QLatin1Char('{')) {
            path += pattern[i];
            continue;
        }
        const qsizetype close = pattern.indexOf(QLatin1Char('}'), i);
        bool ok = false;
        const int index = close < 0 ? -1 : QStringView(pattern).mid(i + 1, close - i - 1).toInt(&ok);
        if (!ok || index < 0 || index >= values.size())
            throw std::invalid_argument("path pattern does not match its values: " + pattern.toStdString());
        path += FormatPathValue(values[index], culture);
        i = close;
    }
    return path;
}

}  // namespace ZOLT::Win10::Core::Services
