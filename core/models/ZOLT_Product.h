#pragma once

#include "models/BaseModel.h"
#include "models/Members.h"
#include "models/ObservableList.h"
#include "models/PackedTexts.h"
#include "models/TierPrice.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace ZOLT::Win10::Core::Models {

// A catalogue product.
class ZOLT_Product : public BaseModel
{
public:
    ZOLT_Product();

    int ProductId() const { return m_ProductId; }
    void SetProductId(int value) { m_ProductId = value; }
    QString Name() const { return m_texts.text(TextName); }
    void SetName(const QString& value);
    bool Active() const { return m_Active; }
    void SetActive(bool value);
    QString Sku() const { return m_texts.text(TextSku); }
    void SetSku(const QString& value);
    // The bar code.
    QString Gtin() const { return m_texts.text(TextGtin); }
    void SetGtin(const QString& value);
    QString ShortDescription() const { return m_texts.text(TextDescription); }
    void SetShortDescription(const QString& value);
    int StockQuantity() const { return m_StockQuantity; }
    void SetStockQuantity(int value);
    int MinStockQty() const { return m_MinStockQty; }
    void SetMinStockQty(int value);
    bool MarkAsnew() const { return m_MarkAsnew; }
    void SetMarkAsnew(bool value);
    // A stored flag of its own, never derived from TierPrices.
    bool HasTierPrices() const { return m_HasTierPrices; }
    void SetHasTierPrices(bool value);

    // The unit price without tax.
    double Price() const { return m_Price; }
    void SetPrice(double value);
    double OldPrice() const { return m_OldPrice; }
    void SetOldPrice(double value);

    // The unit of weight of a product sold by weight.
    QString SoldByWeightUoM() const { return m_texts.text(TextUoM); }
    void SetSoldByWeightUoM(const QString& value);

    // OldPrice strictly above Price (false when either is NaN).
    bool Discounted() const { return m_OldPrice > m_Price; }

    bool IsTaxable() const { return m_IsTaxable; }
    void SetIsTaxable(bool value);
    // A new product's empty list is made when first asked for, and is the
    // same list object on every later call.
    ObservableListPtr<TierPrice> TierPrices() const;
    void SetTierPrices(const ObservableListPtr<TierPrice>& value);
    // Whether the list was made or set (the JSON form leaves it unmade).
    bool TierPricesMade() const { return m_tierListMade; }
    // The picture; null when there is none.
    QByteArray ImageBinary() const { return m_ImageBinary ? *m_ImageBinary : QByteArray(); }
    void SetImageBinary(const QByteArray& value);

    // The searched texts read in place, without a copy (the sale screen's
    // index).
    PackedText NameText() const { return m_texts.at(TextName); }
    PackedText ShortDescriptionText() const { return m_texts.at(TextDescription); }
    PackedText GtinText() const { return m_texts.at(TextGtin); }

    // Announces a change that the setters do not (a new picture, say).
    void NotifyChange(const QString& propertyName);

    // What the sale screen searches (Name, ShortDescription, Gtin) changed in
    // a product of its catalogue; an empty name means anything may have. One
    // subscription follows the whole catalogue: the search marks the products
    // it indexed, and only those announce. Raised on the changing thread.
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

    // Laid out for size: a catalogue holds many thousand of these.
    PackedTexts<TextCount> m_texts;
    mutable ObservableListPtr<TierPrice> m_TierPrices;
    std::unique_ptr<QByteArray> m_ImageBinary;  // null for a null picture
    double m_Price = 0.0;
    double m_OldPrice = 0.0;
    int m_ProductId = 0;
    int m_StockQuantity = 0;
    int m_MinStockQty = 0;
    bool m_Active = false;
    bool m_MarkAsnew = false;
    bool m_HasTierPrices = false;
    bool m_IsTaxable = false;
    bool m_indexed = false;
    mutable bool m_tierListMade = false;  // the list of a new product not yet made
};

}  // namespace ZOLT::Win10::Core::Models
