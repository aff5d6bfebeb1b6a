/*
 * Implements the setters and derived values of tier prices, products and cart lines, and the empty
 * defaults of customers and their addresses. A product's five texts live in one packed block.
 * Between BeginFill and EndFill they are gathered instead in a thread-local ProductFill, either as
 * QStrings or as UTF-8 byte runs in one shared buffer. EndFill then builds the block once,
 * straight from the bytes when they are all ASCII. Setters announce the property and the values
 * derived from it, and indexed products also raise the shared SearchedTextChanged event for the
 * texts and flag that search reads.
 */
#include "models/CartItem.h"
#include "models/CustomerAdress.h"
#include "models/Rounding.h"
#include "models/TierPrice.h"
#include "models/ZOLT_Customer.h"
#include "models/ZOLT_Product.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace ZOLT::Win10::Core::Models {

// ---- TierPrice

void TierPrice::SetQty(int value)
{
    SetProperty(m_Qty, value, QStringLiteral("Qty"));
    // Total and PriceWithTax are both computed from Qty, so their listeners are told as well.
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
    // One event is shared by every product and built on first use; listeners tell products apart
    // by the product passed to raise.
    static SearchedTextEvent event;
    return event;
}

namespace {

// The texts of the product being filled on this thread: each either a
// QString or UTF-8 bytes as the JSON form holds them (kept in `bytes`).
struct ProductFill
{
    // The product whose BeginFill claimed this thread's fill; it is null while no fill runs, which
    // is what lets the next BeginFill start.
    const ZOLT_Product* owner = nullptr;
    std::array<QString, 5> texts;
    std::array<bool, 5> utf8{};  // the text is bytes[from, from + size), or null when !present
    std::array<bool, 5> present{};
    // These are offsets, not pointers, into bytes, because appending a later text may move the
    // buffer.
    std::array<qsizetype, 5> from{};
    std::array<qsizetype, 5> size{};
    std::string bytes;

    std::string_view Utf8(size_t i) const { return std::string_view(bytes).substr(size_t(from[i]), size_t(size[i])); }
    QString Text(size_t i) const
    {
        if (!utf8[i])
            return texts[i];
        if (!present[i])
            return {};
        // A present text with no bytes comes out empty, kept apart from the null text that an
        // absent one gives.
        return size[i] ? QString::fromUtf8(Utf8(i).data(), size[i]) : QString(QLatin1String(""));
    }
};
// Each thread has its own fill, so products filled on different threads never meet; on one thread
// only one product fills at a time.
thread_local ProductFill t_fill;

bool IsAscii(std::string_view text)
{
    // Only the top bit of each byte is kept. Every byte of a UTF-8 multi-byte sequence has it, so
    // "Café" fails on its two-byte é, while an empty run passes.
    unsigned char high = 0;
    for (const char c : text)
        high |= static_cast<unsigned char>(c) & 0x80;
    return high == 0;
}

const QString& PropertyOfText(int text)
{
    // Indexed by Text value, so the order must follow the Text enum: FillText passes its Text
    // straight in and announces the name that comes back.
    static const std::array<QString, 5> names{QStringLiteral("Name"), QStringLiteral("Sku"), QStringLiteral("Gtin"),
                                              QStringLiteral("ShortDescription"), QStringLiteral("SoldByWeightUoM")};
    return names[size_t(text)];
}

}  // namespace

void ZOLT_Product::BeginFill()
{
    ProductFill& fill = t_fill;
    if (fill.owner || m_filling)
        return;  // another product is being filled here: this one sets each text at once
    static_assert(TextCount == std::tuple_size_v<decltype(fill.texts)>);
    fill.owner = this;
    // A new product's texts are all null, as EndFill leaves the gathered ones.
    const bool fresh = m_texts.isAllNull();
    for (size_t i = 0; i < size_t(TextCount); ++i) {
        // An existing product starts from the texts it holds, so members missing from the incoming
        // data keep their values through EndFill.
        if (!fresh)
            fill.texts[i] = m_texts.text(int(i));
        else if (!fill.texts[i].isNull())
            fill.texts[i] = QString();
        // Every text starts in QString form; present, from and size are read only once FillText
        // marks a text as bytes.
        fill.utf8[i] = false;
    }
    fill.bytes.clear();
    m_filling = true;
}

void ZOLT_Product::EndFill()
{
    if (!m_filling)
        return;
    ProductFill& fill = t_fill;
    m_filling = false;
    fill.owner = nullptr;
    // Usually every text came as UTF-8 (or stayed null) and all of it is
    // ASCII: the block is built straight from the gathered bytes.
    bool direct = true;
    // The direct path needs every text to be bytes or a null QString; one non-null QString, as
    // SetText leaves, sends the fill the per-text way.
    for (size_t i = 0; i < size_t(TextCount); ++i)
        direct = direct && (fill.utf8[i] || fill.texts[i].isNull());
    // Bytes superseded by a later FillText still sit in the buffer, so a replaced non-ASCII value
    // also forces the per-text way, which still builds the right block.
    if (direct && IsAscii(fill.bytes)) {
        std::array<const char*, TextCount> data{};
        std::array<qsizetype, TextCount> sizes{};
        for (size_t i = 0; i < size_t(TextCount); ++i) {
            // Texts left out get a null data pointer, which assignLatin1 takes as a null text.
            if (fill.utf8[i] && fill.present[i]) {
                data[i] = fill.bytes.data() + fill.from[i];
                sizes[i] = fill.size[i];
            }
        }
        m_texts.assignLatin1(data, sizes);
        return;
    }
    std::array<PackedText, TextCount> texts;
    for (size_t i = 0; i < size_t(TextCount); ++i) {
        if (!fill.utf8[i]) {
            texts[i] = PackedText(fill.texts[i]);
        } else if (!fill.present[i]) {
            texts[i] = PackedText();
        } else if (IsAscii(fill.Utf8(i))) {
            texts[i] = PackedText(fill.bytes.data() + fill.from[i], fill.size[i]);  // ASCII is Latin-1
        } else {
            // PackedText only points at its characters, so the decoded string is kept in
            // fill.texts to live until assign has run; a temporary would leave the view dangling.
            fill.texts[i] = fill.Text(i);
            texts[i] = PackedText(fill.texts[i]);
        }
    }
    m_texts.assign(texts);
    // Once the block is built, the strings are dropped, so the fill holds no memory and a fresh
    // product's BeginFill finds them null.
    for (size_t i = 0; i < size_t(TextCount); ++i) {
        if (!fill.texts[i].isNull())
            fill.texts[i] = QString();
    }
}

QString ZOLT_Product::FillingText(Text text) const
{
    return t_fill.Text(size_t(text));
}

bool ZOLT_Product::FillText(std::string_view member, std::string_view utf8, bool present)
{
    // A false return tells the caller the member was not taken here: either no fill runs or the
    // member is not one of the five texts.
    if (!m_filling)
        return false;
    Text text;
    if (member == "Name")
        text = TextName;
    else if (member == "Gtin")
        text = TextGtin;
    else if (member == "Sku")
        text = TextSku;
    else if (member == "ShortDescription")
        text = TextDescription;
    else if (member == "SoldByWeightUoM")
        text = TextUoM;
    else
        return false;
    ProductFill& fill = t_fill;
    const auto i = size_t(text);
    // Announced only when it differs from what the text holds.
    bool same;
    // The incoming value is compared in the form the text has now. A QString "Milk" and incoming
    // bytes "Milk" count as the same, so nothing is appended or announced.
    if (fill.utf8[i])
        same = fill.present[i] == present && fill.Utf8(i) == utf8;
    else if (fill.texts[i].isNull() || !present)
        same = fill.texts[i].isNull() && !present;
    else
        same = fill.texts[i] == QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (same)
        return true;
    // Bytes that this value replaces stay unused in the buffer until the next BeginFill clears it.
    fill.utf8[i] = true;
    fill.present[i] = present;
    fill.from[i] = qsizetype(fill.bytes.size());
    fill.size[i] = present ? qsizetype(utf8.size()) : 0;
    if (present)
        fill.bytes.append(utf8);
    if (!fill.texts[i].isNull())
        fill.texts[i] = QString();
    if (PropertyChanged.hasSubscribers())
        OnPropertyChanged(PropertyOfText(text));
    // Sku and the unit of measure are not searched, so only Name, Gtin and ShortDescription reach
    // the search event.
    if (m_indexed && text != TextSku && text != TextUoM)
        SearchedTextChanged().raise(this, PropertyOfText(text));
    return true;
}

void ZOLT_Product::SetText(Text text, const QString& value, const QString& propertyName)
{
    // During a fill the value goes into the fill as a QString; otherwise set rebuilds the block
    // and returns false when nothing changed.
    if (m_filling) {
        ProductFill& fill = t_fill;
        const auto i = size_t(text);
        if (SameValue(fill.Text(i), value))
            return;
        fill.texts[i] = value;
        fill.utf8[i] = false;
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

void ZOLT_Product::SetActive(const bool& value)
{
    // Search hears of Active only on an indexed product and only when SetProperty reports a
    // change.
    if (SetProperty(m_Active, value, QStringLiteral("Active")) && m_indexed)
        SearchedTextChanged().raise(this, QStringLiteral("Active"));
}

void ZOLT_Product::NotifyChange(const QString& propertyName)
{
    OnPropertyChanged(propertyName);
    if (m_indexed
        && (propertyName.isEmpty() || propertyName == QLatin1String("Name") || propertyName == QLatin1String("Gtin")
            || propertyName == QLatin1String("ShortDescription") || propertyName == QLatin1String("Active")))
        SearchedTextChanged().raise(this, propertyName);
}

void ZOLT_Product::SetPrice(double value)
{
    SetProperty(m_Price, value, QStringLiteral("Price"));
    // Discounted depends on both Price and OldPrice, so it is announced whenever either is set.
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
    // The list is made on first read, even from a const method. The flag is kept apart from the
    // pointer so that a null list given to SetTierPrices stays null.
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
    // A null array frees the buffer, and otherwise an existing one is reused; no change is
    // announced.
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

// Besides returning the total, this caches TierPriceApplied and TaxAmount. With rate 1.2, price
// 10, qty 3 and no tier, it returns 36 and a tax amount of |(1 − 1.2) × 30| = 6.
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
            // Null entries are skipped, and only a strictly greater Qty replaces the pick, so the
            // first of equals stays.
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
    // With a tier of 3 at 8, unit price 10, qty 7 and rate 1: rem is 1, full is 6, and the total
    // is 6 × 8 + 1 × 10 = 58. Checking for zero first keeps % from dividing by zero.
    const long long rem = tierQty == 0 ? 0 : static_cast<long long>(m_Qty) % tierQty;
    const long long full = static_cast<long long>(m_Qty) - rem;
    const double remD = double(rem);
    const double fullD = double(full);

    m_TaxAmount = m_IsTaxable ? std::abs(((1 - m_TaxRate) * m_Price) * remD + ((1 - m_TaxRate) * t) * fullD) : 0.0;
    // The total itself is not rounded; only the applied tier price is.
    return (remD * m_Price + fullD * t) * m_TaxRate;
}

// ---- ZOLT_Customer, CustomerAdress

ZOLT_Customer::ZOLT_Customer()
    : m_FirstName(QLatin1String("")),
      m_LastName(QLatin1String("")),
      m_Company(QLatin1String("")),
      m_Email(QLatin1String(""))
{}

// AddressId starts at -1, and every text starts as an empty string rather than a null one.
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
