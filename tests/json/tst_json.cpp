/*
 * Tests the Json helper by writing model records to JSON text and reading them back. Golden
 * strings pin member order and the formats of numbers, Decimals, dates, texts and bytes. Round
 * trips must reproduce the same text, and malformed or mistyped input must throw JsonError.
 * initTestCase fixes the process time zone before any test runs, so local date-times are written
 * with a known offset; the date rows depend on it. The helpers build a TierPrice, a Decimal from
 * its digits, and a filled product that several tests share.
 */
#include "conversion/Json.h"
#include "models/CartItem.h"
#include "models/CustomerAdress.h"
#include "models/POSOrder.h"
#include "models/POSPrintOrder.h"
#include "models/SalesReportTotal.h"
#include "models/User.h"
#include "models/ZOLT_Category.h"
#include "models/ZOLT_Customer.h"
#include "models/ZOLT_Manufacturer.h"
#include "models/ZOLT_Product.h"
#include "support/TestMain.h"

#include <QtTest>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <string>

using namespace ZOLT::Win10::Core::Models;
using ZOLT::Win10::Core::Helpers::Json;
using ZOLT::Win10::Core::Helpers::JsonError;

using ProductPtr = std::shared_ptr<ZOLT_Product>;
using ProductList = QList<ProductPtr>;

namespace {

std::shared_ptr<TierPrice> tier(double tax, int id, int qty, double price)
{
    auto t = std::make_shared<TierPrice>();
    t->Tax = tax;
    t->SetId(id);
    t->SetQty(qty);
    t->SetPrice(price);
    return t;
}

// Parses from text rather than from a double, so stored digits such as the trailing zero in
// "12.50" survive and can be matched against golden output.
Decimal dec(const char* text)
{
    return Decimal::Parse(QString::fromLatin1(text));
}

// Each value exercises one writer case. A quote in the name must be escaped, an empty Sku must
// stay distinct from null, a Gtin with a leading zero stays text, stock is negative, there is one
// tier, and four image bytes go through Base64.
ProductPtr sampleProduct()
{
    auto p = std::make_shared<ZOLT_Product>();
    p->SetProductId(42);
    // productRoundTrip expects this written as Milk 2% \"fresh\", with only the quotes escaped.
    p->SetName(QStringLiteral("Milk 2% \"fresh\""));
    p->SetActive(true);
    // Empty but not null: it must be written as "" and not as null.
    p->SetSku(QStringLiteral(""));
    p->SetGtin(QStringLiteral("0123456789012"));
    // A negative value shows signed integers written as they are ("StockQuantity":-3).
    p->SetStockQuantity(-3);
    p->SetPrice(2.0);
    p->SetOldPrice(2.5);
    p->SetIsTaxable(true);
    p->SetHasTierPrices(true);
    // TierPrices() hands back a list pointer that is appended to in place. HasTierPrices is a
    // separate flag, set true above.
    p->TierPrices()->append(tier(1.13, 7, 6, 1.5));
    p->SetImageBinary(QByteArray("\x89PNG", 4));
    return p;
}

}  // namespace

// QtTest runs each private slot as a test function. initTestCase runs before all the others, and
// each name ending in _data feeds rows to the slot of the same name without the suffix.
class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A fixed half-hour offset east of UTC, no daylight saving.
        qputenv("TZ", "<+0530>-05:30");
        // tzset makes the C library re-read TZ, so local-time conversions in this process use the
        // offset just set. The +05:30 expected in dateTimes_data relies on it.
        tzset();
    }

    // The object is written in declaration order: the stored Tax, Id, Qty and Price first, then
    // the computed Total and PriceWithTax.
    void tierPriceGolden()
    {
        QCOMPARE(Json::Stringify(tier(1.13, 7, 6, 1.5)),
                 QStringLiteral(R"({"Tax":1.13,"Id":7,"Qty":6,"Price":1.5,"Total":10.17,"PriceWithTax":1.69})"));
    }

    // Decimal members keep their stored digits (12.50 and 1.30, not 12.5 and 1.3). An unset
    // CashReceived is written as null.
    void printOrderGolden()
    {
        auto order = std::make_shared<POSPrintOrder>();
        auto item = std::make_shared<POSPrintItem>();
        item->SetItemId(1);
        item->SetTaxable(true);
        item->SetItemDesc(QStringLiteral("Milk"));
        item->SetQty(3);
        item->SetPrice(dec("1.25"));
        order->OrderItems()->append(item);
        order->SetTotal(dec("12.50"));
        order->SetTax(dec("1.30"));
        QCOMPARE(Json::Stringify(order),
                 QStringLiteral(R"({"OrderItems":[{"ItemId":1,"Taxable":true,"ItemDesc":"Milk","Qty":3,"Price":1.25}],)"
                                R"("CashReceived":null,"Total":12.50,"Tax":1.30})"));
        // A whole Decimal gains ".0", so Decimal(20) is written as 20.0 and not as 20.
        order->SetCashReceived(Decimal(20));
        QVERIFY(Json::Stringify(order).contains(QStringLiteral(R"("CashReceived":20.0,)")));
    }

    // Each row pairs a double with the exact text the writer must produce. Whole values get ".0",
    // others get the shortest digits that read back, large and tiny magnitudes switch to exponent
    // form with at least two exponent digits, and NaN and the infinities become quoted strings.
    void doubles_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("whole") << 2.0 << "2.0";
        QTest::newRow("short") << 1.13 << "1.13";
        // 0.1 + 0.2 is not the double nearest 0.3, so all 17 significant digits are needed for it
        // to read back unchanged.
        QTest::newRow("17 digits") << 0.1 + 0.2 << "0.30000000000000004";
        // Fifteen digits as a whole number still print in fixed form, but 1e15 in the next row
        // switches to "1E+15".
        QTest::newRow("15 digits whole") << 123456789012345.0 << "123456789012345.0";
        QTest::newRow("exponent") << 1e15 << "1E+15";
        // At the small end, 1e-7 uses exponent form while 0.0001 stays fixed.
        QTest::newRow("small exponent") << 1e-7 << "1E-07";
        QTest::newRow("small fixed") << 0.0001 << "0.0001";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        // JSON has no literal for these values, so they are written as strings.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "\"NaN\"";
        QTest::newRow("Infinity") << inf << "\"Infinity\"";
        QTest::newRow("-Infinity") << -inf << "\"-Infinity\"";
    }

    // Each value is written through POSOrderItems.Price, the whole text is compared, and then the
    // text is read back.
    void doubles()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        auto item = std::make_shared<POSOrderItems>();
        item->SetPrice(value);
        const QString json = Json::Stringify(item);
        // Id and Qty default to zero and are written before Price.
        QCOMPARE(json, QStringLiteral(R"({"Id":0,"Qty":0,"Price":%1})").arg(text));
        const double back = Json::ToObject<std::shared_ptr<POSOrderItems>>(json)->Price();
        // NaN never equals itself under ==, so the read-back check goes through
        // BaseModel::SameValue, which must accept the NaN row.
        QVERIFY(BaseModel::SameValue(back, value));
    }

    // Pairs the digits a Decimal is parsed from with the text it is written as.
    void decimalsKeepTheirDigits_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing zero") << "12.50"
                                       << "12.50";
        // A whole Decimal is written with ".0" added, so "12" becomes "12.0".
        QTest::newRow("whole") << "12"
                               << "12.0";
        QTest::newRow("negative") << "-0.05"
                                  << "-0.05";
    }

    // The written text is compared first, and then the Decimal read back must print the same
    // digits. "12" therefore comes back as "12.0".
    void decimalsKeepTheirDigits()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        auto totals = std::make_shared<SalesReportTotal>();
        totals->SetTotal(Decimal::Parse(stored));
        const QString json = Json::Stringify(totals);
        // The unset Tax and TotalSales are written as 0.0.
        QCOMPARE(json, QStringLiteral(R"({"Total":%1,"Tax":0.0,"TotalSales":0.0})").arg(text));
        const auto back = Json::ToObject<std::shared_ptr<SalesReportTotal>>(json);
        QCOMPARE(back->Total().toString(), text);  // the digits as read
    }

    // Local times carry the +05:30 offset from initTestCase. Milliseconds are written without
    // trailing zeros, so 120 ms becomes ".12" and 7 ms becomes ".007", and a whole second has no
    // fraction. UTC ends in Z.
    void dateTimes_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("local with fraction")
            << QDateTime(QDate(2026, 12, 16), QTime(23, 10, 5, 120), Qt::LocalTime) << "2026-12-16T23:10:05.12+05:30";
        QTest::newRow("local whole second")
            << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime) << "2026-01-02T03:04:05+05:30";
        QTest::newRow("utc") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 7), Qt::UTC) << "2026-01-02T03:04:05.007Z";
        // A default (invalid) QDateTime is written as the year-one form without a zone. Reading it
        // back must give an invalid QDateTime again, because dateTimes compares it with the
        // original.
        QTest::newRow("no date") << QDateTime() << "0001-01-01T00:00:00";
    }

    // Both value and timeSpec are compared. QDateTime equality compares instants, so a UTC value
    // read back as local time would pass the first QCOMPARE alone.
    void dateTimes()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        auto order = std::make_shared<POSOrder>();
        order->SetOrderDate(value);
        const QString json = Json::Stringify(order);
        QVERIFY2(json.contains(QStringLiteral(R"("OrderDate":"%1")").arg(text)), qPrintable(json));
        const QDateTime back = Json::ToObject<std::shared_ptr<POSOrder>>(json)->OrderDate();
        QCOMPARE(back, value);
        QCOMPARE(back.timeSpec(), value.timeSpec());
    }

    void readDateTimeForms()
    {
        // Wraps the date text in a one-member POSOrder record and returns the OrderDate that was
        // read.
        auto read = [](const char* text) {
            return Json::ToObject<std::shared_ptr<POSOrder>>(
                       QStringLiteral(R"({"OrderDate":"%1"})").arg(QLatin1String(text)))
                ->OrderDate();
        };
        // Another offset arrives as the same instant in local time.
        const QDateTime other = read("2026-12-16T10:00:00-05:00");
        // 10:00 at -05:00 is 15:00 UTC, and adding the local +05:30 gives the 20:30 checked next.
        QCOMPARE(other.timeSpec(), Qt::LocalTime);
        QCOMPARE(other, QDateTime(QDate(2026, 12, 16), QTime(20, 30), Qt::LocalTime));
        // Seven places of fraction: the clock keeps milliseconds.
        QCOMPARE(read("2026-12-16T10:00:00.1234567").time().msec(), 123);
        // Month 13 is out of range, and a slash-separated date is not in ISO form; both must
        // throw.
        QVERIFY_THROWS_EXCEPTION(JsonError, read("2026-13-16T10:00:00"));
        QVERIFY_THROWS_EXCEPTION(JsonError, read("16/12/2026"));
    }

    void textsAndBytes()
    {
        auto item = std::make_shared<CartItem>();
        item->SetName(QString::fromUtf8("a\"b\\c\n\t\x01 é€😀/"));
        // The explicit length of 3 keeps the leading NUL byte, which a plain C-string constructor
        // would stop at. Three bytes make exactly four Base64 characters, "AP8Q", with no padding.
        item->SetImage(QByteArray("\x00\xff\x10", 3));
        const QString json = Json::Stringify(item);
        QVERIFY2(json.contains(QString::fromUtf8("\"Name\":\"a\\\"b\\\\c\\n\\t\\u0001 é€😀/\"")), qPrintable(json));
        QVERIFY(json.contains(QStringLiteral(R"("Image":"AP8Q")")));
        // CartItem members are written in declaration order, starting with the unset PrdView as
        // null and ProductId as 0.
        QVERIFY(json.startsWith(QStringLiteral(R"({"PrdView":null,"ProductId":0,)")));
        const auto back = Json::ToObject<std::shared_ptr<CartItem>>(json);
        QCOMPARE(back->Name(), item->Name());
        QCOMPARE(back->Image(), item->Image());
        // Escaped forms and surrogate pairs read too.
        const auto escaped =
            Json::ToObject<std::shared_ptr<CartItem>>(QStringLiteral("{\"Name\":\"\\u00e9\\ud83d\\ude00\\/x\"}"));
        QCOMPARE(escaped->Name(), QString::fromUtf8("é😀/x"));
    }

    // Only Sku is set, to an empty string. The writer must keep "Sku":"" apart from "Name":null,
    // and reading must keep QString null apart from empty. ImageBinary is absent and reads back as
    // a null QByteArray.
    void nullAndEmptyTextsStayApart()
    {
        auto product = std::make_shared<ZOLT_Product>();
        product->SetSku(QStringLiteral(""));
        const QString json = Json::Stringify(product);
        QVERIFY(json.contains(QStringLiteral(R"("Name":null,"Active":false,"Sku":"",)")));
        const auto back = Json::ToObject<ProductPtr>(json);
        QVERIFY(back->Name().isNull());
        QVERIFY(!back->Sku().isNull() && back->Sku().isEmpty());
        QVERIFY(back->ImageBinary().isNull());
    }

    // A product's tier list is made only when asked for; reading and writing
    // the JSON form leave it so, and the form is the same either way.
    void tierListInTheJsonForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tiers");  // -1: no list
        QTest::addColumn<QString>("written");
        // An empty array and an absent member both give an empty list, written as []. An explicit
        // null keeps the list absent (-1) and writes null.
        QTest::newRow("empty array") << R"({"TierPrices":[]})" << 0 << R"("TierPrices":[])";
        QTest::newRow("absent") << R"({})" << 0 << R"("TierPrices":[])";
        QTest::newRow("null") << R"({"TierPrices":null})" << -1 << R"("TierPrices":null)";
        // Members missing from each tier take the TierPrice defaults, so Tax is written as 1.0 and
        // Id as 0.
        QTest::newRow("two tiers") << R"({"TierPrices":[{"Qty":2},{"Qty":6}]})" << 2
                                   << R"("TierPrices":[{"Tax":1.0,"Id":0,"Qty":2,)";
        // The lowercase "tierprices" matches the same member without regard to case. Being later,
        // it replaces the empty array with one tier.
        QTest::newRow("empty then tiers")
            << R"({"TierPrices":[],"tierprices":[{"Qty":3}]})" << 1 << R"("TierPrices":[{"Tax":1.0,"Id":0,"Qty":3,)";
    }

    void tierListInTheJsonForm()
    {
        QFETCH(QString, text);
        QFETCH(int, tiers);
        QFETCH(QString, written);
        // The first Stringify runs before TierPrices() is ever called. The expected form must
        // therefore already appear without the getter creating the list.
        const auto product = Json::ToObject<ProductPtr>(text);
        const QString before = Json::Stringify(product);  // the list not asked for yet
        QVERIFY2(before.contains(written), qPrintable(before));
        const auto list = product->TierPrices();
        // -1 stands for a null list pointer.
        QCOMPARE(list ? int(list->size()) : -1, tiers);
        // A second call must return the same list pointer and not make a new one.
        QCOMPARE(product->TierPrices(), list);
        QCOMPARE(Json::Stringify(product), before);
        // Reading the written text and writing it again must give the same text.
        QCOMPARE(Json::Stringify(Json::ToObject<ProductPtr>(before)), before);
    }

    // A product read from its JSON form takes its texts straight from the
    // UTF-8: each must equal what the text reader makes of the same string.
    void productTextsAsTheTextReaderReadsThem_data()
    {
        // A JSON value as raw text (a string literal or null), inserted as the value of each
        // product text member.
        QTest::addColumn<QString>("literal");
        QTest::newRow("ascii") << R"("Milk 2%")";
        QTest::newRow("empty") << R"("")";
        QTest::newRow("null") << "null";
        QTest::newRow("latin-1") << QString::fromUtf8(R"("Äpfel süß")");
        QTest::newRow("wide") << QString::fromUtf8(R"("Ж-1 😀 €")");
        QTest::newRow("escapes") << "\"a\\\"b\\\\c\\u00e9\\ud83d\\ude00\\/\\n\"";
        // Whatever the bare string reader makes of a lone surrogate or an escaped NUL, the product
        // reader must make the same.
        QTest::newRow("lone surrogate") << R"("\ud800x")";
        QTest::newRow("escaped nul") << R"("\u0000")";
    }

    // The expected text comes from reading the literal as a bare QString. Each of five text
    // members is then read alone and then all together in one object, so both read paths are
    // compared.
    void productTextsAsTheTextReaderReadsThem()
    {
        QFETCH(QString, literal);
        const QString expected = Json::ToObject<QString>(literal);
        using Getter = QString (ZOLT_Product::*)() const;
        // Member-function pointers let one loop cover all five getters.
        const std::pair<const char*, Getter> members[] = {
            {"Name", &ZOLT_Product::Name},
            {"Sku", &ZOLT_Product::Sku},
            {"Gtin", &ZOLT_Product::Gtin},
            {"ShortDescription", &ZOLT_Product::ShortDescription},
            {"SoldByWeightUoM", &ZOLT_Product::SoldByWeightUoM},
        };
        QString all;
        for (const auto& [name, getter] : members) {
            const QString member = QLatin1String("\"") + QLatin1String(name) + QLatin1String("\":") + literal;
            // Joins the members with commas, with no comma before the first.
            all += (all.isEmpty() ? QString() : QStringLiteral(",")) + member;
            const auto one = Json::ToObject<ProductPtr>(QLatin1Char('{') + member + QLatin1Char('}'));
            const QString got = ((*one).*getter)();
            // QString's == treats null and empty as equal, so nullness is compared separately.
            QVERIFY2(got.isNull() == expected.isNull() && got == expected, name);
        }
        const auto product = Json::ToObject<ProductPtr>(QLatin1Char('{') + all + QLatin1Char('}'));
        for (const auto& [name, getter] : members) {
            const QString got = ((*product).*getter)();
            QVERIFY2(got.isNull() == expected.isNull() && got == expected, name);
        }
        QCOMPARE(Json::Stringify(Json::ToObject<ProductPtr>(Json::Stringify(product))), Json::Stringify(product));
    }

    // Texts of both widths, null, empty and absent in one product, and a
    // member given twice: each text ends up as the text reader reads it.
    void productWithMixedTexts_data()
    {
        QTest::addColumn<QString>("json");
        // In these lists an empty QString() is not "~", so it is checked as a non-null empty text.
        QTest::addColumn<QStringList>("expected");  // Name, Sku, Gtin, ShortDescription, SoldByWeightUoM; "~" = null
        QTest::newRow("ascii and wide") << QString::fromUtf8(
            R"({"Name":"Tea","Sku":null,"Gtin":"40","ShortDescription":"Ж süß"})")
                                        << QStringList{QStringLiteral("Tea"), QStringLiteral("~"), QStringLiteral("40"),
                                                       QString::fromUtf8("Ж süß"), QStringLiteral("~")};
        // Name is given twice: the later ASCII "Apples" replaces the earlier non-ASCII value. Sku
        // is empty, and Gtin and ShortDescription are absent, so they stay null.
        QTest::newRow("wide then ascii again")
            << QString::fromUtf8(R"({"Name":"Äpfel","Sku":"","Name":"Apples","SoldByWeightUoM":"kg"})")
            << QStringList{QStringLiteral("Apples"), QString(), QStringLiteral("~"), QStringLiteral("~"),
                           QStringLiteral("kg")};
        QTest::newRow("escaped and plain")
            << QStringLiteral("{\"Gtin\":\"1\\u00e9\",\"ShortDescription\":\"a\\\"b\",\"Name\":\"x\"}")
            << QStringList{QStringLiteral("x"), QStringLiteral("~"), QString::fromUtf8("1é"), QStringLiteral("a\"b"),
                           QStringLiteral("~")};
    }

    void productWithMixedTexts()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, expected);
        const auto product = Json::ToObject<ProductPtr>(json);
        const QString got[] = {product->Name(), product->Sku(), product->Gtin(), product->ShortDescription(),
                               product->SoldByWeightUoM()};
        // Five entries, in the order listed in the expected column's comment.
        for (int i = 0; i < 5; ++i) {
            if (expected[i] == QStringLiteral("~"))
                QVERIFY2(got[i].isNull(), qPrintable(QString::number(i)));
            else
                QVERIFY2(!got[i].isNull() && got[i] == expected[i], qPrintable(got[i]));
        }
        QCOMPARE(Json::Stringify(Json::ToObject<ProductPtr>(Json::Stringify(product))), Json::Stringify(product));
    }

    // A product whose text breaks off mid-way fails the read; the next read
    // on the same thread still fills its products whole.
    void readAfterAFailedProduct()
    {
        // The read fails at the bare x, after Name and Sku have already been read.
        QVERIFY_THROWS_EXCEPTION(JsonError,
                                 Json::ToObject<ProductPtr>(QStringLiteral(R"({"Name":"Milk","Sku":"S","Price":x})")));
        // A second read on the same thread must start clean. Sku, absent here, must stay null and
        // not pick up "S" from the failed read, and the empty ShortDescription must stay empty but
        // not null.
        const auto product =
            Json::ToObject<ProductPtr>(QStringLiteral(R"({"Name":"Tea","Gtin":"1","ShortDescription":""})"));
        QCOMPARE(product->Name(), QStringLiteral("Tea"));
        QVERIFY(product->Sku().isNull());
        QCOMPARE(product->Gtin(), QStringLiteral("1"));
        QVERIFY(!product->ShortDescription().isNull() && product->ShortDescription().isEmpty());
    }

    // Uses the UTF-8 entry points. Discounted is written as true although no setter was called,
    // and MinStockQty and MarkAsnew take their defaults.
    void productRoundTrip()
    {
        const auto product = sampleProduct();
        const QByteArray json = Json::StringifyUtf8(product);
        // Only the bytes before "TierPrices" are pinned; the rest is covered by the byte-for-byte
        // round trip below.
        QCOMPARE(json.left(json.indexOf("\"TierPrices\"")),
                 QByteArray("{\"ProductId\":42,\"Name\":\"Milk 2% \\\"fresh\\\"\",\"Active\":true,\"Sku\":\"\","
                            R"("Gtin":"0123456789012","ShortDescription":null,"StockQuantity":-3,"MinStockQty":0,)"
                            R"("MarkAsnew":false,"HasTierPrices":true,"Price":2.0,"OldPrice":2.5,)"
                            R"("SoldByWeightUoM":null,"Discounted":true,"IsTaxable":true,)"));
        const auto back = Json::ToObjectUtf8<ProductPtr>(json);
        QCOMPARE(Json::StringifyUtf8(back), json);
        QCOMPARE(back->TierPrices()->size(), 1);
        // The tier's Tax of 1.13 must survive the round trip exactly.
        QCOMPARE(back->TierPrices()->at(0)->Tax, 1.13);
    }

    void readingRules()
    {
        // Letter case second, unknown members skipped, computed members
        // never set, constructor values kept.
        const auto product = Json::ToObject<ProductPtr>(
            QStringLiteral(R"({"productid":5,"Extra":{"a":[1,2,{"b":null}]},"Discounted":true,"Price":3})"));
        // "productid" in lowercase still matches ProductId.
        QCOMPARE(product->ProductId(), 5);
        QCOMPARE(product->Price(), 3.0);
        // Discounted is computed, so the true in the input has no effect.
        QVERIFY(!product->Discounted());
        // An absent TierPrices still gives an empty list for a product.
        QVERIFY(product->TierPrices() && product->TierPrices()->isEmpty());

        // A CartItem read without TierPrices keeps a null list, unlike a product.
        QVERIFY(!Json::ToObject<std::shared_ptr<CartItem>>(QStringLiteral("{}"))->TierPrices());
        // Qty is the only member given, so Tax keeps its constructor value of 1.0.
        QCOMPARE(Json::ToObject<std::shared_ptr<TierPrice>>(QStringLiteral(R"({"Qty":2})"))->Tax, 1.0);
        // An absent AddressId keeps its constructor value of -1.
        QCOMPARE(Json::ToObject<std::shared_ptr<CustomerAdress>>(QStringLiteral("{}"))->AddressId(), -1);

        // Exact name wins over a case-insensitive one.
        const auto category =
            Json::ToObject<std::shared_ptr<ZOLT_Category>>(QStringLiteral(R"({"ID":1,"id":2,"name":"Dairy"})"));
        // Both "ID" and "id" reach the same member. The result is 2, the value given under "id".
        QCOMPARE(category->id(), 2);
        QCOMPARE(category->Name(), QStringLiteral("Dairy"));

        // A top-level JSON null, even with whitespace around it, reads as a null pointer, both for
        // a record and for a list.
        QVERIFY(!Json::ToObject<ProductPtr>(QStringLiteral(" null ")));
        QVERIFY(!Json::ToObject<ObservableListPtr<ZOLT_Product>>(QStringLiteral("null")));
        const auto customer =
            Json::ToObject<std::shared_ptr<ZOLT_Customer>>(QStringLiteral(R"({"Adresses":[{"City":"Ottawa"}]})"));
        QCOMPARE(customer->Adresses()->at(0)->City(), QStringLiteral("Ottawa"));
    }

    // Each row is text that must make a product read throw.
    void misfitsFailTheRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << "Milk";
        QTest::newRow("empty") << "";
        QTest::newRow("fraction for integer") << R"({"ProductId":1.5})";
        QTest::newRow("null for integer") << R"({"ProductId":null})";
        QTest::newRow("text for integer") << R"({"ProductId":"5"})";
        // 3000000000 exceeds the int maximum of 2147483647.
        QTest::newRow("integer too large") << R"({"ProductId":3000000000})";
        // Null is refused for a double, though text members accept null.
        QTest::newRow("null for double") << R"({"Price":null})";
        // A number is not taken as a bool, nor as a text in the next row.
        QTest::newRow("number for flag") << R"({"Active":1})";
        QTest::newRow("number for text") << R"({"Name":5})";
        QTest::newRow("not Base64") << R"({"ImageBinary":"@@not base64"})";
        // An object where a list is declared fails, as does a bad element inside a list.
        QTest::newRow("object for list") << R"({"TierPrices":{}})";
        QTest::newRow("bad tier inside list") << R"({"TierPrices":[{"Qty":0.5}]})";
        QTest::newRow("trailing text") << R"({"ProductId":1} x)";
        QTest::newRow("trailing comma") << R"({"ProductId":1,})";
        QTest::newRow("unterminated") << "{\"Name\":\"abc";
        // Two hundred nested arrays under the unknown member "x" must still fail. Skipping a
        // member does not lift the nesting limit.
        QTest::newRow("too deep") << QString(R"({"x":)") + QString(200, QLatin1Char('['))
                + QString(200, QLatin1Char(']')) + "}";
    }

    void misfitsFailTheRead()
    {
        QFETCH(QString, text);
        try {
            Json::ToObject<ProductPtr>(text);
            // QFAIL reports and returns from the function, so a read that wrongly succeeds is not
            // mistaken for the catch below.
            QFAIL("read succeeded");
        } catch (const JsonError& e) {
            // Every JsonError message must carry a position starting with "Line ".
            QVERIFY(e.message().contains(QStringLiteral("Line ")));
        }
    }

    // Strings without escapes are taken sixteen bytes at a time, and ASCII
    // ones without UTF-8 decoding: escapes, non-ASCII bytes and the closing
    // quote on either side of a sixteen-byte boundary, and at the text's end.
    void stringsAcrossScanBoundaries_data()
    {
        QTest::addColumn<QByteArray>("content");  // between the quotes
        QTest::addColumn<QString>("expected");
        // Prefixes of 13 to 16 'a' characters place the byte after them just before, at or just
        // after the sixteen-byte mark in the content.
        const QByteArray a15(15, 'a'), a16(16, 'a'), a14(14, 'a'), a13(13, 'a');
        const QString e = QString::fromUtf8("\xC3\xA9");
        // An empty string must read as empty but not null; the test checks !isNull().
        QTest::newRow("empty") << QByteArray() << QString(QLatin1String(""));
        // Plain ASCII lengths on either side of one and of two sixteen-byte blocks.
        for (int n : {15, 16, 17, 31, 32, 33})
            QTest::newRow(qPrintable(QStringLiteral("ASCII %1").arg(n)))
                << QByteArray(n, 'a') << QString(n, QLatin1Char('a'));
        QTest::newRow("é just before the quote") << a13 + "\xC3\xA9" << QString(13, QLatin1Char('a')) + e;
        // With 15 'a' characters, the two bytes of é sit at content offsets 15 and 16, on both
        // sides of the mark.
        QTest::newRow("é across the boundary") << a15 + "\xC3\xA9" << QString(15, QLatin1Char('a')) + e;
        QTest::newRow("é ending the block, quote in the next") << a14 + "\xC3\xA9" << QString(14, QLatin1Char('a')) + e;
        QTest::newRow("é in the second block") << a16 + "b\xC3\xA9" << QString(16, QLatin1Char('a')) + "b" + e;
        // A four-byte sequence starting at offset 14 runs past the mark.
        QTest::newRow("emoji across the boundary")
            << a14 + "\xF0\x9F\x98\x80" << QString(14, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80");
        // The backslash opens the second block.
        QTest::newRow("escape at the boundary") << a16 + "\\nb" << QString(16, QLatin1Char('a')) + "\nb";
        QTest::newRow("escaped quote at the boundary") << a15 + "\\\"b" << QString(15, QLatin1Char('a')) + "\"b";
        QTest::newRow("non-ASCII then escape") << QByteArray("\xC3\xA9\\t") << e + "\t";
        QTest::newRow("surrogate pair after a block")
            << a16 + "\\ud83d\\ude00" << QString(16, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80");
        // Invalid UTF-8 reads as the decoder makes it, whatever the path.
        QTest::newRow("invalid byte") << a16 + "\xFF" << QString::fromUtf8(a16 + "\xFF");
        // A two-byte lead with no continuation byte, cut off by the closing quote.
        QTest::newRow("cut sequence") << QByteArray("abc\xC3") << QString::fromUtf8("abc\xC3");
    }

    void stringsAcrossScanBoundaries()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        // As the whole text (the quote is its last byte) and inside a
        // record, followed by a non-ASCII member.
        const QString whole = Json::ToObjectUtf8<QString>("\"" + content + "\"");
        QCOMPARE(whole, expected);
        QVERIFY(!whole.isNull());
        // Inside a product, Sku follows with one raw é and one escaped é. The Sku and Price checks
        // show that the scan of Name stopped at the right quote.
        const auto product =
            Json::ToObjectUtf8<ProductPtr>("{\"Name\":\"" + content + "\",\"Sku\":\"\xC3\xA9\\u00e9\",\"Price\":1}");
        QCOMPARE(product->Name(), expected);
        QCOMPARE(product->Sku(), QString::fromUtf8("\xC3\xA9\xC3\xA9"));
        QCOMPARE(product->Price(), 1.0);
        // Without the closing quote, every row must throw.
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::ToObjectUtf8<QString>("\"" + content));
    }

    // Member names are first compared in place with the next declared name;
    // anything else must still find its member as before.
    void memberNames_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("productId");
        QTest::addColumn<QString>("name");
        QTest::newRow("declared order") << QByteArray(R"({"ProductId":5,"Name":"a"})") << 5 << "a";
        QTest::newRow("any order") << QByteArray(R"({"Name":"a","Price":2,"ProductId":5})") << 5 << "a";
        // A name that begins with a declared name but is longer is a different, unknown member.
        // Name stays unset here, and QCOMPARE counts a null QString as equal to QString().
        QTest::newRow("longer name is another member")
            << QByteArray(R"({"ProductIdX":5,"NameX":"b","ProductId":6})") << 6 << QString();
        // A prefix of a declared name does not match it either, so ProductId stays 0.
        QTest::newRow("shorter name is another member") << QByteArray(R"({"ProductI":5,"Nam":"b"})") << 0 << QString();
        // Name followed by 1 and a colon, all inside the quotes, is not the member Name.
        QTest::newRow("name and a colon inside a longer name")
            << QByteArray(R"({"ProductId":2,"Name1:":"b"})") << 2 << QString();
        QTest::newRow("whitespace around") << QByteArray("{ \"ProductId\" :\t5 ,\n\"Name\" : \"a\" }") << 5 << "a";
        QTest::newRow("escaped name") << QByteArray(R"({"Product\u0049d":5,"N\u0061me":"a"})") << 5 << "a";
        QTest::newRow("duplicate: the last wins") << QByteArray(R"({"ProductId":5,"ProductId":7})") << 7 << QString();
        // The later "name" still sets Name, to "b", and "PRODUCTID" matches without regard to
        // case.
        QTest::newRow("any case after the exact one")
            << QByteArray(R"({"Name":"a","name":"b","PRODUCTID":3})") << 3 << "b";
    }

    void memberNames()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, productId);
        QFETCH(QString, name);
        // The UTF-8 reader is used, so the bytes are scanned as given.
        const auto product = Json::ToObjectUtf8<ProductPtr>(text);
        QCOMPARE(product->ProductId(), productId);
        QCOMPARE(product->Name(), name);
        // Cut anywhere, the text fails to read.
        for (qsizetype cut = 1; cut < text.size(); ++cut)
            QVERIFY_THROWS_EXCEPTION(JsonError, Json::ToObjectUtf8<ProductPtr>(text.left(cut)));
    }

    // Short integers and decimals are read without the library; the result
    // must be what the checked way gives, and misfits must still fail.
    void numbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("isInt");
        QTest::addColumn<double>("expected");  // NaN: the read fails
        const double fails = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("int 0") << QByteArray("0") << true << 0.0;
        // Read as an int, -0 is plain 0, so the sign-bit check passes with 0.0.
        QTest::newRow("int -0") << QByteArray("-0") << true << 0.0;
        QTest::newRow("int 9 digits") << QByteArray("999999999") << true << 999999999.0;
        QTest::newRow("int -9 digits") << QByteArray("-123456789") << true << -123456789.0;
        // Ten digits, one more than the nine-digit rows above, up to the exact int limits. One
        // step past either limit fails.
        QTest::newRow("int 10 digits") << QByteArray("1000000000") << true << 1000000000.0;
        QTest::newRow("int max") << QByteArray("2147483647") << true << 2147483647.0;
        QTest::newRow("int min") << QByteArray("-2147483648") << true << -2147483648.0;
        QTest::newRow("int over max") << QByteArray("2147483648") << true << fails;
        QTest::newRow("int under min") << QByteArray("-2147483649") << true << fails;
        // JSON forbids leading zeros, fractions for int members, exponents, and a sign with no
        // digits after it.
        QTest::newRow("int leading zero") << QByteArray("01") << true << fails;
        QTest::newRow("int fraction") << QByteArray("1.0") << true << fails;
        QTest::newRow("int exponent") << QByteArray("1e2") << true << fails;
        QTest::newRow("int sign only") << QByteArray("-") << true << fails;
        QTest::newRow("double 0") << QByteArray("0") << false << 0.0;
        // The sign of negative zero must survive; numbers checks it with signbit.
        QTest::newRow("double -0.0") << QByteArray("-0.0") << false << -0.0;
        QTest::newRow("double 0.1") << QByteArray("0.1") << false << 0.1;
        QTest::newRow("double 1.13") << QByteArray("1.13") << false << 1.13;
        QTest::newRow("double 15 digits") << QByteArray("999999999999999") << false << 999999999999999.0;
        QTest::newRow("double 15 digits small") << QByteArray("0.000000000000001") << false << 0.000000000000001;
        QTest::newRow("double 16 digits") << QByteArray("0.1234567890123456") << false << 0.1234567890123456;
        // 2^53 + 1 has no exact double. The C++ literal on the right rounds just as the reader
        // must.
        QTest::newRow("double 2^53 + 1") << QByteArray("9007199254740993") << false << 9007199254740993.0;
        QTest::newRow("double 17 digits") << QByteArray("0.30000000000000004") << false << 0.30000000000000004;
        QTest::newRow("double 2^53 with places") << QByteArray("9007199254.740992") << false << 9007199254.740992;
        QTest::newRow("double 19 digits") << QByteArray("-1234567890.123456789") << false << -1234567890.123456789;
        // Twenty-two and twenty-three places after the point reach the smallest scales these rows
        // use.
        QTest::newRow("double 22 places") << QByteArray("0.0000000000000000000001") << false << 1e-22;
        QTest::newRow("double 23 places") << QByteArray("0.00000000000000000000012") << false << 1.2e-22;
        QTest::newRow("double 20 digits") << QByteArray("12345678901234567890") << false << 12345678901234567890.0;
        // The largest finite double, the smallest normal and the smallest subnormal, each in
        // exponent form.
        QTest::newRow("double max") << QByteArray("1.7976931348623157E+308") << false
                                    << std::numeric_limits<double>::max();
        QTest::newRow("double smallest normal")
            << QByteArray("2.2250738585072014E-308") << false << std::numeric_limits<double>::min();
        QTest::newRow("double smallest") << QByteArray("4.9406564584124654E-324") << false
                                         << std::numeric_limits<double>::denorm_min();
        // 1e400 overflows a double and must fail rather than become infinity.
        QTest::newRow("double out of range") << QByteArray("1e400") << false << fails;
        QTest::newRow("double bare point") << QByteArray("1.") << false << fails;
        QTest::newRow("double leading zero") << QByteArray("00.5") << false << fails;
        QTest::newRow("double bare exponent") << QByteArray("1e") << false << fails;
        // A leading plus sign is not valid JSON.
        QTest::newRow("double plus") << QByteArray("+1") << false << fails;
    }

    void numbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, isInt);
        QFETCH(double, expected);
        // As the whole text (the number runs to its end) and as a member.
        const QByteArray member = "{\"" + QByteArray(isInt ? "Qty" : "Price") + "\":" + text + ",\"Id\":1}";
        if (std::isnan(expected)) {
            QVERIFY_THROWS_EXCEPTION(JsonError,
                                     isInt ? Json::ToObjectUtf8<int>(text) : Json::ToObjectUtf8<double>(text));
            QVERIFY_THROWS_EXCEPTION(JsonError, Json::ToObjectUtf8<std::shared_ptr<TierPrice>>(member));
            return;
        }
        const double whole = isInt ? Json::ToObjectUtf8<int>(text) : Json::ToObjectUtf8<double>(text);
        QCOMPARE(whole, expected);
        // QCOMPARE treats -0.0 and 0.0 as equal, so the sign bit is checked on its own.
        QCOMPARE(std::signbit(whole), std::signbit(expected));
        const auto tier = Json::ToObjectUtf8<std::shared_ptr<TierPrice>>(member);
        QCOMPARE(isInt ? tier->Qty() : tier->Price(), expected);
        QCOMPARE(tier->Id(), 1);
    }

    // Decimals as prices are written (mostly up to 15 digits, some up to
    // 19, with up to 24 after the point) read as the library reads them,
    // and any double written reads back to itself.
    void doublesReadAsTheLibraryReadsThem()
    {
        // A fixed seed makes any failing text reproducible.
        std::mt19937_64 rng(20261217);
        for (int i = 0; i < 100000; ++i) {
            // One draw in four uses up to 19 digits with up to 24 places after the point; the
            // others use up to 15 digits and 15 places.
            const bool longer = i % 4 == 0;
            const quint64 mantissa = longer ? rng() % 10000000000000000000ULL : rng() % 1000000000000000ULL;
            const int point = int(rng() % (longer ? 25 : 16));
            std::string text = std::to_string(mantissa);
            if (point > 0) {
                // Pads with zeros so at least one digit stays before the point. Mantissa 5 with
                // point 3 becomes "0005" and then "0.005".
                text.insert(0, std::size_t(std::max(0, point + 1 - int(text.size()))), '0');
                text.insert(text.size() - std::size_t(point), ".");
            }
            if (rng() % 2)
                text.insert(0, "-");
            double expected = 0;
            // std::from_chars gives the reference value the reader must match.
            std::from_chars(text.data(), text.data() + text.size(), expected);
            const double read = Json::ToObjectUtf8<double>(QByteArrayView(text.data(), qsizetype(text.size())));
            // memcmp compares bit patterns, so 0.0 and -0.0 count as different.
            if (std::memcmp(&read, &expected, sizeof read) != 0)
                QFAIL(text.c_str());

            double any = 0;
            // Random 64-bit patterns reinterpreted as doubles reach subnormals, huge exponents and
            // infinities. NaN patterns are skipped.
            const quint64 bits = rng();
            std::memcpy(&any, &bits, sizeof any);
            if (std::isnan(any))
                continue;
            const double back = Json::ToObjectUtf8<double>(Json::StringifyUtf8(any));
            if (std::memcmp(&back, &any, sizeof back) != 0)
                QFAIL(Json::StringifyUtf8(any).constData());
        }
    }

    void cartLineRoundTripSplitsSharedList()
    {
        auto product = sampleProduct();
        auto item = std::make_shared<CartItem>();
        item->SetPrdView(product);
        // The cart line shares the product's list pointer, so one list appears at two places in
        // the record.
        item->SetTierPrices(product->TierPrices());
        item->SetQty(6);
        item->SetPrice(2.0);
        item->SetTaxRate(1.0);
        const QString json = Json::Stringify(item);
        // The shared list is written out in full at both places, not referred to twice.
        QCOMPARE(json.count(QStringLiteral(R"("Tax":1.13,"Id":7)")), 2);  // written in full at each place
        QVERIFY(json.contains(
            QStringLiteral(R"("HasTierPrices":true,"TaxAmount":0.0,"TierPriceApplied":0.0,"Total":9.0,)")));

        const auto back = Json::ToObject<std::shared_ptr<CartItem>>(json);
        // After reading, the two places get separate lists and separate tier objects; sharing is
        // not rebuilt.
        QVERIFY(back->TierPrices() != back->PrdView()->TierPrices());
        QCOMPARE(back->TierPrices()->size(), 1);
        QCOMPARE(back->PrdView()->TierPrices()->size(), 1);
        QVERIFY(back->TierPrices()->at(0) != back->PrdView()->TierPrices()->at(0));
        // Total is recomputed from the members read back and must again be 9.0.
        QCOMPARE(back->Total(), 9.0);
    }

    void listsAndMaps()
    {
        auto list = std::make_shared<ObservableList<ZOLT_Manufacturer>>();
        auto m = std::make_shared<ZOLT_Manufacturer>();
        m->SetId(3);
        m->SetName(QStringLiteral("Acme"));
        list->append(m);
        const QString listJson = Json::Stringify(list);
        // ZOLT_Manufacturer writes its first member as "id" in lowercase.
        QCOMPARE(listJson,
                 QStringLiteral(R"([{"id":3,"Name":"Acme","DisplayOrder":0,"TotalCount":0,"PublishedCount":0}])"));
        QCOMPARE(Json::ToObject<ObservableListPtr<ZOLT_Manufacturer>>(listJson)->at(0)->Name(), QStringLiteral("Acme"));

        QMap<int, ProductList> byCategory;
        byCategory[10] = {sampleProduct()};
        // Negative key with an empty list; QMap orders it before 10.
        byCategory[-2] = {};
        const QString mapJson = Json::Stringify(byCategory);
        // Integer keys are written as JSON strings in key order, and an empty list is written as
        // [].
        QVERIFY(mapJson.startsWith(QStringLiteral(R"({"-2":[],"10":[{"ProductId":42,)")));
        const auto back = Json::ToObject<QMap<int, ProductList>>(mapJson);
        QCOMPARE(back.keys(), (QList<int>{-2, 10}));
        QCOMPARE(back[10].at(0)->Gtin(), QStringLiteral("0123456789012"));
        // A key that does not parse as an int fails the read.
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::ToObject<QMap<int, ProductList>>(QStringLiteral(R"({"x":[]})")));

        // A bare JSON string reads straight into a QString.
        QCOMPARE(Json::ToObject<QString>(QStringLiteral(R"("Connected")")), QStringLiteral("Connected"));
    }

    void orderWithPayment()
    {
        auto order = std::make_shared<POSOrder>();
        order->SetPayment(std::make_shared<POSPayment>());
        order->Payment()->SetCash(20.0);
        order->Payment()->SetVisa(true);
        // OrderItems is a RecordList that must be set before append, because a default order holds
        // no list.
        order->SetOrderItems(std::make_shared<RecordList<POSOrderItems>>());
        order->OrderItems()->append(std::make_shared<POSOrderItems>());
        const QString json = Json::Stringify(order);
        QVERIFY(json.contains(QStringLiteral(
            R"("Payment":{"Total":0.0,"Cash":20.0,"Change":0.0,"OnCard":0.0,"Visa":true,"MasterCard":false,)"
            R"("Discover":false,"Amex":false,"Debit":false,"Other":false},"OrderItems":[{"Id":0,"Qty":0,"Price":0.0}]})")));
        // Payment and OrderItems written as nested objects must round-trip to the same text.
        QCOMPARE(Json::Stringify(Json::ToObject<std::shared_ptr<POSOrder>>(json)), json);
        // A default POSOrder has neither member, and both end its text as null.
        QVERIFY(Json::Stringify(std::make_shared<POSOrder>())
                    .endsWith(QStringLiteral(R"("Payment":null,"OrderItems":null})")));
    }

    // The whole text of a filled order, as the offline file and the web route
    // carry it: member order and every name-value pair pinned, so a member
    // moved or mapped to the wrong value in the record's table shows here.
    void filledOrderWholeText()
    {
        auto order = std::make_shared<POSOrder>();
        order->SetCustomerId(7);
        order->SetOrderSubTotal(9.2);
        order->SetTaxAmount(1.06);
        // This QDateTime has no explicit spec, so it is local time. The offset is computed below
        // rather than written in.
        order->SetOrderDate(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 120)));
        order->SetTaxRate(1.13);
        auto payment = std::make_shared<POSPayment>();
        payment->SetTotal(20.45);
        payment->SetCash(25.0);
        payment->SetChange(4.55);
        payment->SetOnCard(0.5);
        payment->SetVisa(true);
        payment->SetAmex(true);
        payment->SetOther(true);
        order->SetPayment(payment);
        order->SetOrderItems(std::make_shared<RecordList<POSOrderItems>>());
        // Structured bindings unpack each tuple into id, qty and price.
        for (auto [id, qty, price] : {std::tuple{42, 2, 3.5}, std::tuple{43, 1, 2.2}}) {
            auto item = std::make_shared<POSOrderItems>();
            item->SetId(id);
            item->SetQty(qty);
            item->SetPrice(price);
            order->OrderItems()->append(item);
        }

        // The offset is in seconds. 19800 gives hours 19800 / 3600 = 5 and minutes 19800 / 60 % 60
        // = 30, so "+05:30".
        const int offset = order->OrderDate().offsetFromUtc();
        const QString zone = QStringLiteral("%1%2:%3")
                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(std::abs(offset) / 60 % 60, 2, 10, QLatin1Char('0'));
        const QString expected =
            QStringLiteral(
                R"({"CustomerId":7,"OrderSubTotal":9.2,"TaxAmount":1.06,"OrderDate":"2026-03-05T14:07:09.12)")
            + zone
            + QStringLiteral(R"(","TaxRate":1.13,)"
                             R"("Payment":{"Total":20.45,"Cash":25.0,"Change":4.55,"OnCard":0.5,"Visa":true,)"
                             R"("MasterCard":false,"Discover":false,"Amex":true,"Debit":false,"Other":true},)"
                             R"("OrderItems":[{"Id":42,"Qty":2,"Price":3.5},{"Id":43,"Qty":1,"Price":2.2}]})");
        QCOMPARE(Json::Stringify(order), expected);
    }

    void userAnyValues()
    {
        // Id is a text, BusinessPhones a list of strings, and JobTitle and OfficeLocation
        // free-form values (an object and a number).
        const QString text = QStringLiteral(
            R"({"Id":"u1","BusinessPhones":["1","2"],"JobTitle":{"k":[1,2.5,true]},"OfficeLocation":7})");
        const auto user = Json::ToObject<std::shared_ptr<User>>(text);
        QCOMPARE(*user->BusinessPhones(), (QStringList{"1", "2"}));
        // The number 7 read into the free-form member must give 7 through toInteger().
        QCOMPARE(user->OfficeLocation().toInteger(), 7);
        const QString json = Json::Stringify(user);
        // The free-form object must be written back exactly as read, and the absent Mail and
        // MobilePhone are written as null.
        QVERIFY2(json.contains(QStringLiteral(
                     R"("JobTitle":{"k":[1,2.5,true]},"Mail":null,"MobilePhone":null,"OfficeLocation":7,)")),
                 qPrintable(json));
    }

    void asyncDeliversResultsAndErrors()
    {
        // A price of 0.125 at quantity 1 and tax 1.0 must show Total and PriceWithTax as 0.12 in
        // the golden.
        auto stringified = Json::StringifyAsync(tier(1.0, 1, 1, 0.125));
        QCOMPARE(stringified.result(),
                 QStringLiteral(R"({"Tax":1.0,"Id":1,"Qty":1,"Price":0.125,"Total":0.12,"PriceWithTax":0.12})"));

        auto read = Json::ToObjectAsync<ProductPtr>(QStringLiteral(R"({"ProductId":7})"));
        QCOMPARE(read.result()->ProductId(), 7);

        // A text value where ProductId needs an int fails the read on the background task. The
        // JsonError must come out when the future is waited on.
        auto failed = Json::ToObjectAsync<ProductPtr>(QStringLiteral(R"({"ProductId":"x"})"));
        QVERIFY_THROWS_EXCEPTION(JsonError, failed.waitForFinished());
    }
};

ZOLT_TEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
