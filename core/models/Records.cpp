#include "models/CartItem.h"
#include "models/CustomerAdress.h"
#include "models/Rounding.h"
#include "models/TierPrice.h"
#include "models/ZOLT_Customer.h"
#include "models/ZOLT_Product.h"

#include <array>
#include <cmath>

namespace ZOLT::Win10::Core::Models {

// ---- TierPrice

void TierPrice::SetQty(int value)
{
    SetProperty(m_Qty, value, QStringLiteral("Qty"));
    NotifyTotals();
}

void TierPrice::SetPrice(double value)
{
    SetProperty(m_Price, value, QStringLiteral("Price"));
    NotifyTotals();
}

void TierPrice::NotifyTotals()
{
    OnPropertyChanged(QStringLiteral("Total"));
    OnPropertyChanged(QStringLiteral("PriceWithTax"));
}

double TierPrice::Total() const
{
    return Round2(double(m_Qty) * m_Price * Tax);
}

double TierPrice::PriceWithTax() const
{
    return Round2(Tax * m_Price);
}

// ---- ZOLT_Product

ZOLT_Product::ZOLT_Product() = default;

ZOLT_Product::SearchedTextEvent& ZOLT_Product::SearchedTextChanged()
{
    static SearchedTextEvent event;
    return event;
}

namespace {

// The texts of the product being filled on this thread.
struct ProductFill
{
    const ZOLT_Product* owner = nullptr;
    std::array<QString, 5> texts;
};
thread_local ProductFill t_fill;

}  // namespace

void ZOLT_Product::BeginFill()
{
    if (t_fill.owner || m_filling)
        return;  // another product is being filled here: this one sets each text at once
    static_assert(TextCount == std::tuple_size_v<decltype(t_fill.texts)>);
    t_fill.owner = this;
    for (int i = 0; i < TextCount; ++i)
        t_fill.texts[size_t(i)] = m_texts.text(i);  // null texts for a new product
    m_filling = true;
}

void ZOLT_Product::EndFill()
{
    if (!m_filling)
        return;
    m_filling = false;
    t_fill.owner = nullptr;
    m_texts.assign(t_fill.texts);
    for (QString& text : t_fill.texts)
        text = QString();
}

QString ZOLT_Product::FillingText(Text text) const
{
    return t_fill.texts[size_t(text)];
}

void ZOLT_Product::SetText(Text text, const QString& value, const QString& propertyName)
{
    if (m_filling) {
        QString& staged = t_fill.texts[size_t(text)];
        if (SameValue(staged, value))
            return;
        staged = value;
    } else if (!m_texts.set(text, value)) {
        return;
    }
    OnPropertyChanged(propertyName);
    if (m_indexed && text != TextSku && text != TextUoM)
        SearchedTextChanged().raise(this, propertyName);
}

void ZOLT_Product::SetName(const QString& value)
{
    SetText(TextName, value, QStringLiteral("Name"));
}

void ZOLT_Product::SetSku(const QString& value)
{
    SetText(TextSku, value, QStringLiteral("Sku"));
}

void ZOLT_Product::SetGtin(const QString& value)
{
    SetText(TextGtin, value, QStringLiteral("Gtin"));
}

void ZOLT_Product::SetShortDescription(const QString& value)
{
    SetText(TextDescription, value, QStringLiteral("ShortDescription"));
}

void ZOLT_Product::NotifyChange(const QString& propertyName)
{
    OnPropertyChanged(propertyName);
    if (m_indexed
        && (propertyName.isEmpty() || propertyName == QLatin1String("Name") || propertyName == QLatin1String("Gtin")
            || propertyName == QLatin1String("ShortDescription")))
        SearchedTextChanged().raise(this, propertyName);
}

void ZOLT_Product::SetPrice(double value)
{
    SetProperty(m_Price, value, QStringLiteral("Price"));
    OnPropertyChanged(QStringLiteral("Discounted"));
}

void ZOLT_Product::SetOldPrice(double value)
{
    SetProperty(m_OldPrice, value, QStringLiteral("OldPrice"));
    OnPropertyChanged(QStringLiteral("Discounted"));
}

void ZOLT_Product::SetSoldByWeightUoM(const QString& value)
{
    SetText(TextUoM, value, QStringLiteral("SoldByWeightUoM"));
    OnPropertyChanged(QStringLiteral("SoldByWeightUoM"));
}

ObservableListPtr<TierPrice> ZOLT_Product::TierPrices() const
{
    if (!m_tierListMade) {
        m_TierPrices = std::make_shared<ObservableList<TierPrice>>();
        m_tierListMade = true;
    }
    return m_TierPrices;
}

void ZOLT_Product::SetTierPrices(const ObservableListPtr<TierPrice>& value)
{
    // A list not made yet would be a new object: any value differs from it.
    if (m_tierListMade && SameValue(m_TierPrices, value))
        return;
    m_TierPrices = value;
    m_tierListMade = true;
    OnPropertyChanged(QStringLiteral("TierPrices"));
}

void ZOLT_Product::SetImageBinary(const QByteArray& value)
{
    if (value.isNull())
        m_ImageBinary.reset();
    else if (m_ImageBinary)
        *m_ImageBinary = value;
    else
        m_ImageBinary = std::make_unique<QByteArray>(value);
}

// ---- CartItem

void CartItem::SetName(const QString& value)
{
    SetProperty(m_Name, value, QStringLiteral("Name"));
    OnPropertyChanged(QStringLiteral("Name"));
}

void CartItem::SetQty(int value)
{
    SetProperty(m_Qty, value, QStringLiteral("Qty"));
    NotifyChanges();
}

void CartItem::SetPrice(double value)
{
    SetProperty(m_Price, value, QStringLiteral("Price"));
    NotifyChanges();
}

void CartItem::SetIsTaxable(bool value)
{
    SetProperty(m_IsTaxable, value, QStringLiteral("IsTaxable"));
    NotifyChanges();
}

void CartItem::NotifyChanges()
{
    OnPropertyChanged(QStringLiteral("Total"));
    OnPropertyChanged(QStringLiteral("TierPriceApplied"));
    OnPropertyChanged(QStringLiteral("TaxAmount"));
    OnPropertyChanged(QStringLiteral("TierPrices"));
    OnPropertyChanged(QStringLiteral("HasTierPrices"));
}

double CartItem::Total() const
{
    const double qty = m_Qty;
    m_TierPriceApplied = m_Price;
    m_TaxAmount = m_IsTaxable ? std::abs((1 - m_TaxRate) * m_Price * qty) : 0.0;

    // The tier with the greatest quantity that the line reaches; the first
    // of equals.
    const TierPrice* tier = nullptr;
    if (m_TierPrices) {
        for (const auto& candidate : *m_TierPrices) {
            if (candidate && candidate->Qty() <= m_Qty && (!tier || candidate->Qty() > tier->Qty()))
                tier = candidate.get();
        }
    }
    if (!tier)
        return m_TaxRate * m_Price * qty;

    // The tier never raises the price.
    const double t = tier->Price() <= m_Price ? tier->Price() : m_Price;
    m_TierPriceApplied = Round2(t);

    // Whole multiples of the tier quantity at t, the rest at the unit price.
    // A tier of quantity 0 applies from the first unit: every unit at t.
    const long long tierQty = tier->Qty();
    const long long rem = tierQty == 0 ? 0 : static_cast<long long>(m_Qty) % tierQty;
    const long long full = static_cast<long long>(m_Qty) - rem;
    const double remD = double(rem);
    const double fullD = double(full);

    m_TaxAmount = m_IsTaxable ? std::abs(((1 - m_TaxRate) * m_Price) * remD + ((1 - m_TaxRate) * t) * fullD) : 0.0;
    return (remD * m_Price + fullD * t) * m_TaxRate;
}

// ---- ZOLT_Customer, CustomerAdress

ZOLT_Customer::ZOLT_Customer()
    : m_FirstName(QLatin1String("")),
      m_LastName(QLatin1String("")),
      m_Company(QLatin1String("")),
      m_Email(QLatin1String(""))
{}

CustomerAdress::CustomerAdress()
    : m_AddressId(-1),
      m_FirstName(QLatin1String("")),
      m_LastName(QLatin1String("")),
      m_Company(QLatin1String("")),
      m_Email(QLatin1String("")),
      m_Phone(QLatin1String("")),
      m_Fax(QLatin1String("")),
      m_Address1(QLatin1String("")),
      m_Address2(QLatin1String("")),
      m_PostalCode(QLatin1String("")),
      m_City(QLatin1String("")),
      m_ProvinceState(QLatin1String("")),
      m_Country(QLatin1String(""))
{}

}  // namespace ZOLT::Win10::Core::Models
