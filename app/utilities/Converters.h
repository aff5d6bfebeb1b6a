#pragma once
// Value converters between what records hold and what the screens show, the
// event arguments of the cart tile's delete, and the receipt's name helper.
// Numbers are read and written in the current culture (QLocale()); the target
// type and language arguments are accepted for the converter interface and
// ignored by every converter here.

#include <QImage>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace ZOLT::Win10::Helpers {

// Shown or collapsed: what a bound element does with its visibility.
enum class Visibility { Visible, Collapsed };

class IValueConverter
{
public:
    virtual ~IValueConverter() = default;
    virtual QVariant Convert(const QVariant& value, QMetaType targetType, const QVariant& parameter,
                             const QString& language) const = 0;
    virtual QVariant ConvertBack(const QVariant& value, QMetaType targetType, const QVariant& parameter,
                                 const QString& language) const = 0;
};

// Picture bytes (a QByteArray) to a QImage; anything else, or bytes that are
// not a picture, gives no value.
class ImageConverter : public IValueConverter
{
public:
    QVariant Convert(const QVariant& value, QMetaType = {}, const QVariant& = {}, const QString& = {}) const override;
    QVariant ConvertBack(const QVariant&, QMetaType = {}, const QVariant& = {}, const QString& = {}) const override;
};

// An amount as "0.00" text: rounded to two places with halves to even, always
// two decimals, no group separators. Back: a double rounded to four places.
// Takes doubles, Decimals, integers, booleans and numeric text; any other
// value, or text that is not a number, is a ZOLT::Platform::ArgumentException.
class Price42Digits : public IValueConverter
{
public:
    QVariant Convert(const QVariant& value, QMetaType = {}, const QVariant& = {}, const QString& = {}) const override;
    QVariant ConvertBack(const QVariant& value, QMetaType = {}, const QVariant& = {},
                         const QString& = {}) const override;

    static QString format(double amount);
};

// true shows, false collapses. A value of another kind is an ArgumentException.
class BoolToVisibilityConverter : public IValueConverter
{
public:
    QVariant Convert(const QVariant& value, QMetaType = {}, const QVariant& = {}, const QString& = {}) const override;
    QVariant ConvertBack(const QVariant& value, QMetaType = {}, const QVariant& = {},
                         const QString& = {}) const override;
};

// Whether a value is the member of EnumType named by the parameter. EnumType
// is an enumeration declared with Q_ENUM; member names are case-sensitive.
class EnumToBooleanConverter : public IValueConverter
{
public:
    QMetaType EnumType;

    template<class E> static EnumToBooleanConverter of()
    {
        EnumToBooleanConverter c;
        c.EnumType = QMetaType::fromType<E>();
        return c;
    }

    QVariant Convert(const QVariant& value, QMetaType, const QVariant& parameter, const QString& = {}) const override;
    QVariant ConvertBack(const QVariant& value, QMetaType, const QVariant& parameter,
                         const QString& = {}) const override;
};

// The converters that the markup names by key: "price42" and "BoolToVisibile".
// nullptr for any other key.
const IValueConverter* FindConverter(const QString& key);

// Raised by the cart tile's delete; Removed says the product itself is gone,
// so the sale screen also takes it out of the product list.
struct DeletedEventArgs
{
    bool Removed = false;
};

class StrignExtensions
{
public:
    // FRESH MILK and fresh milk both give Fresh Milk: lower case, then the
    // first letter of each word upper case, in the current culture. A null
    // text is an ArgumentException.
    static QString ToPrintName(const QString& text);
};

}  // namespace ZOLT::Win10::Helpers

Q_DECLARE_METATYPE(ZOLT::Win10::Helpers::Visibility)
