#pragma once

#include "models/BaseModel.h"
#include "models/Members.h"
#include "models/ObservableList.h"
#include "models/PackedTexts.h"
#include "models/TierPrice.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>

namespace ZOLT::Win10::Core::Models {

// A catalogue product.
class ZOLT_Product : public BaseModel
{
public:
    ZOLT_Product();

    // The stored members come first, in an order that leaves no gaps: a
    // catalogue holds many thousand products.
    ZOLT_STORED(int, ProductId)
    QString Name() const { return TextOf(TextName); }
    void SetName(const QString& value);
    bool Active() const { return m_Active; }
    void SetActive(const bool& value);

private:
    bool m_Active{};

public:
    QString Sku() const { return TextOf(TextSku); }
    void SetSku(const QString& value);
    // The bar code.
    QString Gtin() const { return TextOf(TextGtin); }
    void SetGtin(const QString& value);
    QString ShortDescription() const { return TextOf(TextDescription); }
    void SetShortDescription(const QString& value);
    ZOLT_NOTIFIED(int, StockQuantity)
    ZOLT_NOTIFIED(int, MinStockQty)
    ZOLT_NOTIFIED(bool, MarkAsnew)
    // A stored flag of its own, never derived from TierPrices.
    ZOLT_NOTIFIED(bool, HasTierPrices)

    // The unit price without tax.
    double Price() const { return m_Price; }
    void SetPrice(double value);
    double OldPrice() const { return m_OldPrice; }
    void SetOldPrice(double value);

    // The unit of weight of a product sold by weight.
    QString SoldByWeightUoM() const { return TextOf(TextUoM); }
    void SetSoldByWeightUoM(const QString& value);

    // OldPrice strictly above Price (false when either is NaN).
    bool Discounted() const { return m_OldPrice > m_Price; }

    ZOLT_NOTIFIED(bool, IsTaxable)
    // A new product's empty list is made when first asked for, and is the
    // same list object on every later call.
    ObservableListPtr<TierPrice> TierPrices() const;
    void SetTierPrices(const ObservableListPtr<TierPrice>& value);
    // Whether the list was made or set (the JSON form leaves it unmade).
    bool TierPricesMade() const { return m_tierListMade; }
    // The picture; null when there is none.
    QByteArray ImageBinary() const { return m_ImageBinary ? *m_ImageBinary : QByteArray(); }
    void SetImageBinary(const QByteArray& value);

    // While a product is filled member by member (read from its JSON form)
    // its texts wait beside it and go into their block once, at the end,
    // instead of a new block per text. Getters and setters behave as ever.
    // One product at a time per thread; EndFill must follow BeginFill.
    void BeginFill();
    void EndFill();
    // While filling: a text member's value as the JSON form holds it (UTF-8,
    // `present` false for null), without a QString in between. False when
    // `member` names none of the texts or the product is not being filled.
    bool FillText(std::string_view member, std::string_view utf8, bool present);

    // The searched texts read in place, without a copy (the sale screen's
    // index); not while the product is being filled.
    PackedText NameText() const { return m_texts.at(TextName); }
    PackedText ShortDescriptionText() const { return m_texts.at(TextDescription); }
    PackedText GtinText() const { return m_texts.at(TextGtin); }

    // Announces a change that the setters do not (a new picture, say).
    void NotifyChange(const QString& propertyName);

    // What the sale screen searches (Name, ShortDescription, Gtin) or filters
    // by (Active) changed in a product of its catalogue; an empty name means
    // anything may have. One subscription follows the whole catalogue: the
    // search marks the products it indexed, and only those announce. Raised
    // on the changing thread.
    using SearchedTextEvent = Event<ZOLT_Product, ZOLT_Product*, const QString&>;
    static SearchedTextEvent& SearchedTextChanged();
    void SetIndexed(bool indexed) { m_indexed = indexed; }

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(ZOLT_Product, ProductId),
            ZOLT_MEMBER(ZOLT_Product, Name),
            ZOLT_MEMBER(ZOLT_Product, Active),
            ZOLT_MEMBER(ZOLT_Product, Sku),
            ZOLT_MEMBER(ZOLT_Product, Gtin),
            ZOLT_MEMBER(ZOLT_Product, ShortDescription),
            ZOLT_MEMBER(ZOLT_Product, StockQuantity),
            ZOLT_MEMBER(ZOLT_Product, MinStockQty),
            ZOLT_MEMBER(ZOLT_Product, MarkAsnew),
            ZOLT_MEMBER(ZOLT_Product, HasTierPrices),
            ZOLT_MEMBER(ZOLT_Product, Price),
            ZOLT_MEMBER(ZOLT_Product, OldPrice),
            ZOLT_MEMBER(ZOLT_Product, SoldByWeightUoM),
            ReadOnly("Discounted", &ZOLT_Product::Discounted),
            ZOLT_MEMBER(ZOLT_Product, IsTaxable),
            OnDemand("TierPrices", &ZOLT_Product::TierPrices, &ZOLT_Product::SetTierPrices,
                     &ZOLT_Product::TierPricesMade),
            ZOLT_MEMBER(ZOLT_Product, ImageBinary),
        };
    }

private:
    enum Text { TextName, TextSku, TextGtin, TextDescription, TextUoM, TextCount };
    void SetText(Text text, const QString& value, const QString& propertyName);
    QString TextOf(Text text) const { return m_filling ? FillingText(text) : m_texts.text(text); }
    QString FillingText(Text text) const;

    bool m_indexed = false;
    mutable bool m_tierListMade = false;  // the list of a new product not yet made
    bool m_filling = false;
    PackedTexts<TextCount> m_texts;
    mutable ObservableListPtr<TierPrice> m_TierPrices;
    std::unique_ptr<QByteArray> m_ImageBinary;  // null for a null picture
    double m_Price = 0.0;
    double m_OldPrice = 0.0;
};

}  // namespace ZOLT::Win10::Core::Models
