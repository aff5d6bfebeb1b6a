#pragma once
// Fills the {0}, {1}, ... placeholders of a request path, each value written
// in the given culture (the current one by default): integers in decimal
// digits, doubles in their general form with up to 15 significant digits and
// the culture's decimal separator (1.13 or 1,13), flags as True or False, and
// texts percent-encoded as one path segment, so that a slash, question mark,
// number sign or percent sign in a name stays part of that name. A text of
// "." or ".." cannot be one segment: HttpError(InvalidAddress). A placeholder
// without a value is std::invalid_argument.

#include <QList>
#include <QLocale>
#include <QString>

#include <variant>

namespace ZOLT::Win10::Core::Services {

using PathValue = std::variant<int, double, bool, QString>;

QString FormatPathValue(const PathValue& value, const QLocale& culture = QLocale());
QString FormatPath(const QString& pattern, const QList<PathValue>& values, const QLocale& culture = QLocale());

}  // namespace ZOLT::Win10::Core::Services
