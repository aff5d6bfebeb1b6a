/*
 * Implements the value converters and the print-name helper declared beside it. Helpers in the
 * anonymous namespace turn a variant into a number, find the Q_ENUM enumeration behind a metatype
 * and look up one of its members by name; each converter builds on them and throws
 * ArgumentException for input of the wrong kind. Price42Digits and ToPrintName read the current
 * QLocale on every call, so a change of culture applies from the next conversion. FindConverter
 * hands out two converters that are built once and kept for the life of the program.
 */
#include "utilities/Converters.h"

#include "models/Decimal.h"
#include "models/Rounding.h"
#include "platform/ArgumentException.h"

#include <QLocale>
#include <QMetaEnum>
#include <QMetaObject>

#include <cstring>

namespace ZOLT::Win10::Helpers {

using ZOLT::Platform::ArgumentException;
using ZOLT::Win10::Core::Models::Decimal;
using ZOLT::Win10::Core::Models::RoundTo;

namespace {

double toNumber(const QVariant& value)
{
    // Decimal is a registered custom type with no fixed id, so it is compared by metatype before
    // the switch over built-in ids; a bool counts as 1 or 0.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toDouble();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // Text is trimmed and read with the current locale's decimal and group marks, so " 12,50 "
        // parses as 12.5 in a locale that uses a decimal comma.
        const double d = QLocale().toDouble(value.toString().trimmed(), &ok);
        if (!ok)
            throw ArgumentException("Input string was not in a correct format.", "value");
        return d;
    }
    default:
        throw ArgumentException("value must be a number", "value");
    }
}

// The enumeration behind a Q_ENUM type; invalid when the type is none.
QMetaEnum metaEnumOf(QMetaType type)
{
    // For a Q_ENUM type the metatype's meta-object is the enclosing class, which is where the
    // enumerator is registered.
    const QMetaObject* scope = type.metaObject();
    if (!scope || !(type.flags() & QMetaType::IsEnumeration))
        return {};
    QByteArray name = type.name();
    // The registered name is qualified, so "Shop::Order::Status" is cut to "Status"; with no
    // colon, lastIndexOf gives -1 and mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(':') + 1);
    const int index = scope->indexOfEnumerator(name.constData());
    return index < 0 ? QMetaEnum() : scope->enumerator(index);
}

int memberNamed(const QMetaEnum& e, const QVariant& parameter)
{
    if (parameter.metaType().id() != QMetaType::QString)
        throw ArgumentException("parameter must be an Enum name!", "parameter");
    bool ok = false;
    const QByteArray name = parameter.toString().toUtf8();
    // A qualified name such as "Status::Paid" is refused here, because ok stays false; only the
    // bare member name is accepted.
    const int v = name.contains(':') ? -1 : e.keyToValue(name.constData(), &ok);
    if (!ok)
        throw ArgumentException("Requested value '" + name.toStdString() + "' was not found.", "value");
    return v;
}

QMetaEnum requireEnum(QMetaType type)
{
    const QMetaEnum e = metaEnumOf(type);
    if (!e.isValid())
        throw ArgumentException("EnumType must be an enumeration declared with Q_ENUM", "EnumType");
    return e;
}

}  // namespace

QVariant ImageConverter::Convert(const QVariant& value, QMetaType, const QVariant&, const QString&) const
{
    // Returns an invalid QVariant rather than throwing, so a missing or broken picture simply
    // shows nothing.
    if (value.metaType().id() != QMetaType::QByteArray)
        return {};
    QImage image;
    if (!image.loadFromData(value.toByteArray()))
        return {};
    return image;
}

QVariant ImageConverter::ConvertBack(const QVariant&, QMetaType, const QVariant&, const QString&) const
{
    return {};
}

QString Price42Digits::format(double amount)
{
    QLocale culture;
    // Without group separators 1234.5 gives "1234.50" and not "1,234.50"; the decimal mark still
    // follows the locale.
    culture.setNumberOptions(culture.numberOptions() | QLocale::OmitGroupSeparator);
    // + 0.0 turns a rounded -0 into 0, so nothing shows "-0.00".
    return culture.toString(RoundTo(amount, 2) + 0.0, 'f', 2);
}

QVariant Price42Digits::Convert(const QVariant& value, QMetaType, const QVariant&, const QString&) const
{
    return format(toNumber(value));
}

QVariant Price42Digits::ConvertBack(const QVariant& value, QMetaType, const QVariant&, const QString&) const
{
    // Gives a double, not text, so screen input such as "3.14159" comes back as 3.1416.
    return RoundTo(toNumber(value), 4);
}

QVariant BoolToVisibilityConverter::Convert(const QVariant& value, QMetaType, const QVariant&, const QString&) const
{
    // Only a real bool is accepted: an int 1 or the text "true" throws.
    if (value.metaType().id() != QMetaType::Bool)
        throw ArgumentException("value must be a boolean", "value");
    return QVariant::fromValue(value.toBool() ? Visibility::Visible : Visibility::Collapsed);
}

QVariant BoolToVisibilityConverter::ConvertBack(const QVariant& value, QMetaType, const QVariant&, const QString&) const
{
    if (value.metaType() != QMetaType::fromType<Visibility>())
        throw ArgumentException("value must be a Visibility", "value");
    // Any Visibility other than Visible, that is Collapsed, reads back as false.
    return value.value<Visibility>() == Visibility::Visible;
}

QVariant EnumToBooleanConverter::Convert(const QVariant& value, QMetaType, const QVariant& parameter,
                                         const QString&) const
{
    // The enumeration is checked before the arguments, so a converter without a valid EnumType
    // throws whatever it is given.
    const QMetaEnum e = requireEnum(EnumType);
    if (parameter.metaType().id() != QMetaType::QString)
        throw ArgumentException("parameter must be an Enum name!", "parameter");
    const bool sameEnum = value.metaType() == EnumType;
    const bool plainInteger = value.metaType().id() == QMetaType::Int;
    // A plain int is accepted only when it is the value of some member; for example 7 in an
    // enumeration with values 0 to 2 throws.
    if (!(sameEnum || plainInteger) || !e.valueToKey(value.toInt()))
        throw ArgumentException("value must be an Enum!", "value");
    return memberNamed(e, parameter) == value.toInt();
}

QVariant EnumToBooleanConverter::ConvertBack(const QVariant&, QMetaType, const QVariant& parameter,
                                             const QString&) const
{
    // The bound value is ignored: the result is always the member named by the parameter.
    const QMetaEnum e = requireEnum(EnumType);
    const qint64 member = memberNamed(e, parameter);
    // The member in the enumeration's own width (little or big end alike).
    QVariant result(EnumType);
    switch (EnumType.sizeOf()) {
    case 1: {
        const qint8 v = qint8(member);
        std::memcpy(result.data(), &v, 1);
        break;
    }
    case 2: {
        const qint16 v = qint16(member);
        std::memcpy(result.data(), &v, 2);
        break;
    }
    case 4: {
        const qint32 v = qint32(member);
        std::memcpy(result.data(), &v, 4);
        break;
    }
    default:
        // Any other size is written as all eight bytes of the 64-bit member.
        std::memcpy(result.data(), &member, sizeof member);
        break;
    }
    return result;
}

const IValueConverter* FindConverter(const QString& key)
{
    // Function-local statics are built on the first call, so the returned pointers stay valid for
    // the rest of the program; ImageConverter and EnumToBooleanConverter cannot be reached by key.
    static const Price42Digits price42;
    static const BoolToVisibilityConverter boolToVisible;
    // Keys match exactly and case-sensitively, including the spelling "BoolToVisibile".
    if (key == QLatin1String("price42"))
        return &price42;
    if (key == QLatin1String("BoolToVisibile"))
        return &boolToVisible;
    return nullptr;
}

QString StrignExtensions::ToPrintName(const QString& text)
{
    // A null text throws, but an empty one returns empty.
    if (text.isNull())
        throw ArgumentException("Value cannot be null.", "text");
    const QLocale culture;
    // Lowering the whole text first is what turns "FRESH MILK" into "fresh milk" before each
    // word's first letter is raised.
    QString result = culture.toLower(text);
    bool inWord = false;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isLetter()) {
            if (!inWord) {
                const QString upper = culture.toUpper(QString(c));
                // A letter whose capital is two letters (ß) takes its title form.
                result[i] = upper.size() == 1 ? upper.at(0) : c.toTitleCase();
            }
            inWord = true;
        } else {
            // An apostrophe or a digit keeps the word going: "o'neil", "2l".
            inWord = c.isMark() || c.isDigit() || ((c == u'\'' || c == u'\u2019') && inWord);
        }
    }
    return result;
}

}  // namespace ZOLT::Win10::Helpers
