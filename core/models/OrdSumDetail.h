/*
 * Holds one order line of the order summary together with its order's number, date and payment
 * figures, each as a plain stored value with a getter and a setter. Its member table lists all 26
 * values as writable properties with no flags, in declaration order, so every walk over the table
 * (ForEachMember, VisitMember, the JSON form) sees each one under its getter's name.
 */
#pragma once

#include "models/Decimal.h"
#include "models/Members.h"

#include <QDateTime>
#include <QString>

namespace ZOLT::Win10::Core::Models {

// One order line of the order summary, as the database gives it.
class OrdSumDetail
{
public:
    // Each value starts value-initialized in its m_ member (0, false, an empty QString, a null
    // QDateTime, a default Decimal) and keeps that until its setter is called.
    ZOLT_STORED(int, OrderId)
    ZOLT_STORED(int, Id)
    ZOLT_STORED(int, ProductId)
    ZOLT_STORED(int, Quantity)
    ZOLT_STORED(Decimal, UnitPrice)
    ZOLT_STORED(Decimal, UnitTax)
    ZOLT_STORED(Decimal, UnitPriceInclTax)
    ZOLT_STORED(Decimal, Price)
    ZOLT_STORED(Decimal, TaxAmount)
    ZOLT_STORED(Decimal, PriceInclTax)
    ZOLT_STORED(QString, ProductName)
    ZOLT_STORED(Decimal, CurrentPrice)
    ZOLT_STORED(QString, Sku)
    ZOLT_STORED(QString, Gtin)
    ZOLT_STORED(QString, CustomOrderNumber)
    ZOLT_STORED(QDateTime, Orderdate)
    ZOLT_STORED(Decimal, PaymentTotal)
    ZOLT_STORED(Decimal, Cash)
    ZOLT_STORED(Decimal, OnCard)
    ZOLT_STORED(Decimal, Change)
    ZOLT_STORED(bool, Debit)
    ZOLT_STORED(bool, Visa)
    ZOLT_STORED(bool, MasterCard)
    ZOLT_STORED(bool, Amex)
    ZOLT_STORED(bool, Other)
    ZOLT_STORED(bool, Discover)

    static constexpr auto Members()
    {
        // The entry names are the stringified getter names, so renaming a getter renames its entry
        // and Orderdate appears exactly as spelled; reordering entries changes the index
        // VisitMember gives each one.
        return std::tuple{
            ZOLT_MEMBER(OrdSumDetail, OrderId),
            ZOLT_MEMBER(OrdSumDetail, Id),
            ZOLT_MEMBER(OrdSumDetail, ProductId),
            ZOLT_MEMBER(OrdSumDetail, Quantity),
            ZOLT_MEMBER(OrdSumDetail, UnitPrice),
            ZOLT_MEMBER(OrdSumDetail, UnitTax),
            ZOLT_MEMBER(OrdSumDetail, UnitPriceInclTax),
            ZOLT_MEMBER(OrdSumDetail, Price),
            ZOLT_MEMBER(OrdSumDetail, TaxAmount),
            ZOLT_MEMBER(OrdSumDetail, PriceInclTax),
            ZOLT_MEMBER(OrdSumDetail, ProductName),
            ZOLT_MEMBER(OrdSumDetail, CurrentPrice),
            ZOLT_MEMBER(OrdSumDetail, Sku),
            ZOLT_MEMBER(OrdSumDetail, Gtin),
            ZOLT_MEMBER(OrdSumDetail, CustomOrderNumber),
            ZOLT_MEMBER(OrdSumDetail, Orderdate),
            ZOLT_MEMBER(OrdSumDetail, PaymentTotal),
            ZOLT_MEMBER(OrdSumDetail, Cash),
            ZOLT_MEMBER(OrdSumDetail, OnCard),
            ZOLT_MEMBER(OrdSumDetail, Change),
            ZOLT_MEMBER(OrdSumDetail, Debit),
            ZOLT_MEMBER(OrdSumDetail, Visa),
            ZOLT_MEMBER(OrdSumDetail, MasterCard),
            ZOLT_MEMBER(OrdSumDetail, Amex),
            ZOLT_MEMBER(OrdSumDetail, Other),
            ZOLT_MEMBER(OrdSumDetail, Discover),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
