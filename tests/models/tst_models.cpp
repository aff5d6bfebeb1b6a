/*
 * Unit tests, run with Qt Test, for the point-of-sale model classes. They cover cart-line tier
 * pricing and tax, change notifications and their subscription handles, product text storage, the
 * values of new records, rounding, the Decimal type, receipt arithmetic and the observable list.
 * Two helpers build tier prices and cart lines from plain numbers. Most checks are data-driven:
 * each *_data slot fills a table whose rows the matching slot reads with QFETCH and checks with
 * QTEST. Notification checks subscribe a collecting lambda to a model's PropertyChanged and
 * compare the gathered names in order, keeping each handle alive for as long as calls are
 * expected.
 */
#include "models/CartItem.h"
#include "models/CustomerAdress.h"
#include "models/Decimal.h"
#include "models/Errors.h"
#include "models/ObservableList.h"
#include "models/POSPrintOrder.h"
#include "models/Rounding.h"
#include "models/TierPrice.h"
#include "models/ZOLT_Category.h"
#include "models/ZOLT_Customer.h"
#include "models/ZOLT_Product.h"
#include "support/TestMain.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <limits>
#include <thread>

using namespace ZOLT::Win10::Core::Models;

using Tiers = QList<std::pair<int, double>>;

namespace {

// Returns a new tier price with the given quantity threshold and unit price; its Tax stays at its
// default, which newRecords expects to be 1.0.
std::shared_ptr<TierPrice> tier(int qty, double price)
{
    auto t = std::make_shared<TierPrice>();
    t->SetQty(qty);
    t->SetPrice(price);
    return t;
}

// Builds a cart line from plain values. With withList false the line keeps no tier list at all, so
// TierPrices stays null as newRecords checks. With withList true and no pairs it gets an empty
// list, and the pricing rows expect both cases to price alike.
std::shared_ptr<CartItem> line(double taxRate, bool taxable, double price, int qty, Tiers tiers, bool withList = true)
{
    auto item = std::make_shared<CartItem>();
    item->SetTaxRate(taxRate);
    item->SetIsTaxable(taxable);
    item->SetPrice(price);
    item->SetQty(qty);
    if (withList) {
        auto list = std::make_shared<ObservableList<TierPrice>>();
        for (auto [q, p] : tiers)
            list->append(tier(q, p));
        item->SetTierPrices(list);
    }
    return item;
}

// Parses text into a Decimal for the arithmetic checks; the optional returned by TryParse is read
// directly, so callers pass only text that parses.
Decimal dec(const char* text)
{
    return *Decimal::TryParse(std::string_view(text));
}

}  // namespace

// Each private slot is one Qt Test case; a slot ending in _data fills the table for the slot of
// the same name without it, which then runs once per row.
class TestModels : public QObject
{
    Q_OBJECT

private slots:
    // Rows for the cart-line pricing rule, read from the expected amounts. Once the quantity
    // reaches a tier, whole multiples of the tier quantity go at the tier price and the rest at
    // the line price, and a taxable line is then multiplied by its rate. For 14 units with tiers 6
    // at 1.5 and 12 at 1.4, 12 units go at 1.4 and 2 at 2.0, giving 20.8; times 1.13 that is
    // 23.504, of which 2.704 is tax.
    void pricingRule_data()
    {
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<bool>("taxable");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("qty");
        QTest::addColumn<Tiers>("tiers");
        QTest::addColumn<bool>("withList");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("tierPriceApplied");
        QTest::addColumn<double>("taxAmount");

        // Amounts as a cashier would work them out; compared to within the
        // last bits of a double.
        QTest::newRow("no list") << 1.13 << true << 2.0 << 3 << Tiers{} << false << 6.78 << 2.0 << 0.78;
        // An empty list prices like no list: 3 units at 2.0 is 6.0, and times 1.13 that gives 6.78
        // with 0.78 tax.
        QTest::newRow("empty list") << 1.13 << true << 2.0 << 3 << Tiers{} << true << 6.78 << 2.0 << 0.78;
        QTest::newRow("tier of 12 at 14")
            << 1.13 << true << 2.0 << 14 << Tiers{{6, 1.5}, {12, 1.4}} << true << 23.504 << 1.4 << 2.704;
        // Five units reach no tier, so all of them go at 2.0: 10.0 times 1.13 is 11.3.
        QTest::newRow("no tier reached") << 1.13 << true << 2.0 << 5 << Tiers{{6, 1.5}, {12, 1.4}} << true << 11.3
                                         << 2.0 << 1.3;
        // Twelve units against a tier of 6 are two whole multiples, so all 12 go at 1.5: 18.0
        // times 1.13 is 20.34.
        QTest::newRow("exact multiple") << 1.13 << true << 2.0 << 12 << Tiers{{6, 1.5}} << true << 20.34 << 1.5 << 2.34;
        // 2.005 is a little below 2.005 as a double, so it shows as 2.00
        QTest::newRow("tier above price")
            << 1.0 << false << 2.005 << 7 << Tiers{{6, 3.0}} << true << 14.035 << 2.0 << 0.0;
        // With two tiers of the same quantity the earlier one in the list is used, so 6 units at
        // 1.7 give 10.2.
        QTest::newRow("equal tier quantities, first wins")
            << 1.0 << false << 2.0 << 6 << Tiers{{6, 1.7}, {6, 1.2}} << true << 10.2 << 1.7 << 0.0;
        // Not taxable, so tax is 0 and the total is the plain sum: 12 at 1.4 plus 2 at 2.0 is
        // 20.8.
        QTest::newRow("not taxable with tier")
            << 1.0 << false << 2.0 << 14 << Tiers{{12, 1.4}} << true << 20.8 << 1.4 << 0.0;
        QTest::newRow("not taxable without tier") << 1.0 << false << 2.0 << 3 << Tiers{} << false << 6.0 << 2.0 << 0.0;
        // A tier of quantity 0 is reached by any quantity and takes every unit: 3 at 1.5 is 4.5.
        QTest::newRow("tier of quantity 0: every unit at the tier")
            << 1.0 << false << 2.0 << 3 << Tiers{{0, 1.5}} << true << 4.5 << 1.5 << 0.0;
    }

    // Total is read before TierPriceApplied because totalIsNotCached shows the applied price is
    // only set once Total has run.
    void pricingRule()
    {
        QFETCH(double, taxRate);
        QFETCH(bool, taxable);
        QFETCH(double, price);
        QFETCH(int, qty);
        QFETCH(Tiers, tiers);
        QFETCH(bool, withList);
        auto item = line(taxRate, taxable, price, qty, tiers, withList);
        QTEST(item->Total(), "total");
        QTEST(item->TierPriceApplied(), "tierPriceApplied");
        QTEST(item->TaxAmount(), "taxAmount");
    }

    void tierExampleValues()
    {
        // Bit-exact against the rule's left-to-right products.
        auto item = line(1.13, true, 2.0, 14, {{6, 1.5}, {12, 1.4}});
        const double total = item->Total();
        QCOMPARE(total, (2 * 2.0 + 12 * 1.4) * 1.13);
        // Also within 1e-9 of the cashier's figure, so the exact left-to-right product stays close
        // to the decimal amount.
        QVERIFY(std::abs(total - 23.504) < 1e-9);
        QCOMPARE(item->TierPriceApplied(), 1.4);
        QVERIFY(item->TaxAmount() > 0);
        // 2.704 is 23.504 less the untaxed 20.8.
        QVERIFY(std::abs(item->TaxAmount() - 2.704) < 1e-9);
        QVERIFY(item->HasTierPrices());
    }

    void totalIsNotCached()
    {
        auto item = line(1.0, false, 2.0, 14, {{12, 1.4}});
        QCOMPARE(item->TierPriceApplied(), 0.0);  // nothing until Total is read
        item->Total();
        QCOMPARE(item->TierPriceApplied(), 1.4);
        // Removing the only tier from the line's own list changes the next Total: 14 units at 2.0
        // give 28.0, and the applied price falls back to the line price.
        item->TierPrices()->removeAt(0);
        QCOMPARE(item->Total(), 28.0);
        QCOMPARE(item->TierPriceApplied(), 2.0);
    }

    // Each row names one action and the property names expected, in order, from all subscribed
    // models together. On the cart line, changing Qty, Price or IsTaxable announces that property
    // and then the five derived names. Setting Qty to its current value still sends the five
    // derived names.
    void notifications_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        const QStringList lineNames{"Total", "TierPriceApplied", "TaxAmount", "TierPrices", "HasTierPrices"};
        QTest::newRow("cart qty new") << "cart.qty.new" << (QStringList{"Qty"} + lineNames);
        QTest::newRow("cart qty same") << "cart.qty.same" << lineNames;
        QTest::newRow("cart price new") << "cart.price.new" << (QStringList{"Price"} + lineNames);
        QTest::newRow("cart taxable new") << "cart.taxable.new" << (QStringList{"IsTaxable"} + lineNames);
        // A new cart name is expected to arrive as Name twice, while an unchanged name gives a
        // single Name.
        QTest::newRow("cart name new") << "cart.name.new" << QStringList{"Name", "Name"};
        QTest::newRow("cart name same") << "cart.name.same" << QStringList{"Name"};
        QTest::newRow("cart stored members") << "cart.stored" << QStringList{};
        // On a product, setting Price announces Discounted even when the value is unchanged, and
        // announces Price only when it changed.
        QTest::newRow("product price new") << "product.price.new" << QStringList{"Price", "Discounted"};
        QTest::newRow("product price same") << "product.price.same" << QStringList{"Discounted"};
        QTest::newRow("product old price new") << "product.oldprice.new" << QStringList{"OldPrice", "Discounted"};
        QTest::newRow("product uom new") << "product.uom.new" << QStringList{"SoldByWeightUoM", "SoldByWeightUoM"};
        QTest::newRow("product uom same") << "product.uom.same" << QStringList{"SoldByWeightUoM"};
        // For texts, null to empty counts as a change, but equal text built another way does not.
        QTest::newRow("product name null to empty") << "product.name.empty" << QStringList{"Name"};
        QTest::newRow("product name same text") << "product.name.same" << QStringList{};
        // A NaN set over a NaN of the other sign, and -0.0 set over 0.0, both count as the same
        // value, so only Discounted is sent.
        QTest::newRow("product NaN to NaN") << "product.nan" << QStringList{"Discounted"};
        QTest::newRow("product -0.0 equals 0.0") << "product.negzero" << QStringList{"Discounted"};
        // Lists compare by object: a new empty list is a change, while the same list is not.
        QTest::newRow("product other list") << "product.list" << QStringList{"TierPrices"};
        QTest::newRow("product same list") << "product.samelist" << QStringList{};
        QTest::newRow("product stored members") << "product.stored" << QStringList{};
        QTest::newRow("product notify change") << "product.notify" << QStringList{"ImageBinary"};
        // On a tier, Qty and Price changes also announce Total and PriceWithTax, and setting Price
        // to its current value still sends those two.
        QTest::newRow("tier qty new") << "tier.qty.new" << QStringList{"Qty", "Total", "PriceWithTax"};
        QTest::newRow("tier price same") << "tier.price.same" << QStringList{"Total", "PriceWithTax"};
        QTest::newRow("tier id and tax") << "tier.stored" << QStringList{};
        // Of the five category setters, only Name, TotalCount and PublishedCount are expected to
        // announce; Id and ParentCategoryId do not.
        QTest::newRow("category") << "category" << QStringList{"Name", "TotalCount", "PublishedCount"};
        // On the customer, CustomerId announces nothing, and LastName set to its already empty
        // value is no change.
        QTest::newRow("customer") << "customer" << QStringList{"FirstName", "Business", "Adresses"};
    }

    void notifications()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);

        // All five models get their starting values before anyone subscribes, so only the row's
        // action is collected.
        auto cart = line(1.13, true, 2.0, 3, {});
        cart->SetName(QStringLiteral("Milk"));
        auto product = std::make_shared<ZOLT_Product>();
        product->SetName(QStringLiteral("Milk"));
        product->SetPrice(2.0);
        product->SetSoldByWeightUoM(QStringLiteral("kg"));
        auto tierPrice = tier(6, 1.5);
        ZOLT_Category category;
        ZOLT_Customer customer;

        QStringList names;
        auto collect = [&](BaseModel*, const QString& name) { names << name; };
        // Handles are kept here for the whole test, because a subscription ends when its handle
        // goes.
        std::vector<Subscription> subscriptions;
        for (BaseModel* m :
             std::initializer_list<BaseModel*>{cart.get(), product.get(), tierPrice.get(), &category, &customer})
            subscriptions.push_back(m->PropertyChanged.subscribe(collect));

        if (action == "cart.qty.new")
            cart->SetQty(4);
        else if (action == "cart.qty.same")
            cart->SetQty(3);
        else if (action == "cart.price.new")
            cart->SetPrice(2.5);
        else if (action == "cart.taxable.new")
            cart->SetIsTaxable(false);
        else if (action == "cart.name.new")
            cart->SetName(QStringLiteral("Bread"));
        else if (action == "cart.name.same")
            cart->SetName(QStringLiteral("Milk"));
        else if (action == "cart.stored") {
            // These members are expected to be stored without any announcement; Total is also read
            // to show that reading a derived value sends nothing.
            cart->SetProductId(4);
            cart->SetTaxRate(1.2);
            cart->SetImage(QByteArray("x"));
            cart->SetWeight(Decimal(2));
            cart->SetTierPrices(nullptr);
            cart->SetPrdView(product);
            cart->Total();
        } else if (action == "product.price.new")
            product->SetPrice(3.0);
        else if (action == "product.price.same")
            product->SetPrice(2.0);
        else if (action == "product.oldprice.new")
            product->SetOldPrice(3.0);
        else if (action == "product.uom.new")
            product->SetSoldByWeightUoM(QStringLiteral("lb"));
        else if (action == "product.uom.same")
            product->SetSoldByWeightUoM(QStringLiteral("kg"));
        else if (action == "product.name.empty") {
            // A fresh product starts with a null Name, so setting empty text changes it; its
            // handle joins the vector so that it stays alive.
            auto fresh = std::make_shared<ZOLT_Product>();
            subscriptions.push_back(fresh->PropertyChanged.subscribe(collect));
            fresh->SetName(QStringLiteral(""));
            QVERIFY(!fresh->Name().isNull());
        } else if (action == "product.name.same")
            product->SetName(QString::fromUtf8("Mil") + QLatin1Char('k'));
        else if (action == "product.nan") {
            auto fresh = std::make_shared<ZOLT_Product>();
            // The first NaN is set before subscribing, so only the second set, with the sign
            // flipped, is collected.
            fresh->SetPrice(std::numeric_limits<double>::quiet_NaN());
            subscriptions.push_back(fresh->PropertyChanged.subscribe(collect));
            fresh->SetPrice(-std::numeric_limits<double>::quiet_NaN());
        } else if (action == "product.negzero") {
            auto fresh = std::make_shared<ZOLT_Product>();
            subscriptions.push_back(fresh->PropertyChanged.subscribe(collect));
            fresh->SetOldPrice(-0.0);  // "OldPrice" not sent: still 0.0
            // Drops whatever SetOldPrice sent, so that only the names sent by SetPrice are
            // compared.
            names.clear();
            fresh->SetPrice(-0.0);
        } else if (action == "product.list")
            product->SetTierPrices(std::make_shared<ObservableList<TierPrice>>());
        else if (action == "product.samelist")
            product->SetTierPrices(product->TierPrices());
        else if (action == "product.stored") {
            product->SetProductId(9);
            product->SetImageBinary(QByteArray("png"));
        } else if (action == "product.notify")
            product->NotifyChange(QStringLiteral("ImageBinary"));
        else if (action == "tier.qty.new")
            tierPrice->SetQty(12);
        else if (action == "tier.price.same")
            tierPrice->SetPrice(1.5);
        else if (action == "tier.stored") {
            tierPrice->SetId(3);
            // Tax is assigned directly rather than through a setter, and the row expects no names
            // from it.
            tierPrice->Tax = 1.2;
        } else if (action == "category") {
            category.SetId(5);
            category.SetParentCategoryId(2);
            category.SetName(QStringLiteral("Dairy"));
            category.SetTotalCount(3);
            category.SetPublishedCount(2);
        } else if (action == "customer") {
            customer.SetCustomerId(1);
            customer.SetFirstName(QStringLiteral("Ann"));
            customer.SetLastName(QStringLiteral(""));  // already empty: no change
            customer.SetBusiness(true);
            customer.SetAdresses(std::make_shared<ObservableList<CustomerAdress>>());
        } else
            QFAIL("unknown action");

        QCOMPARE(names, expected);
    }

    // The callback receives the model that sent the change. After reset, no further calls arrive
    // and the event reports no subscribers.
    void senderAndUnsubscribe()
    {
        auto product = std::make_shared<ZOLT_Product>();
        BaseModel* seen = nullptr;
        int calls = 0;
        auto subscription = product->PropertyChanged.subscribe([&](BaseModel* sender, const QString&) {
            seen = sender;
            ++calls;
        });
        product->SetActive(true);
        QCOMPARE(seen, product.get());
        subscription.reset();
        product->SetActive(false);
        QCOMPARE(calls, 1);
        QVERIFY(!product->PropertyChanged.hasSubscribers());
    }

    // A subscription is a handle: it ends when it goes or is given another,
    // and one that outlives its record ends without touching it.
    void subscriptionsEndWithTheirHandle()
    {
        auto product = std::make_shared<ZOLT_Product>();
        int first = 0, second = 0;
        {
            // Ends when this block closes, so only the first SetActive is counted.
            const auto scoped = product->PropertyChanged.subscribe([&](BaseModel*, const QString&) { ++first; });
            product->SetActive(true);
        }
        product->SetActive(false);
        QCOMPARE(first, 1);
        QVERIFY(!product->PropertyChanged.hasSubscribers());

        auto held = product->PropertyChanged.subscribe([&](BaseModel*, const QString&) { ++first; });
        // Assigning a new subscription to held ends the one it held, so first stays at 1.
        held = product->PropertyChanged.subscribe([&](BaseModel*, const QString&) { ++second; });
        // Moving leaves held empty and carries the second subscription into moved.
        auto moved = std::move(held);
        QVERIFY(!held);
        product->SetActive(true);
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);

        // The product and its event are destroyed while moved still holds a subscription;
        // resetting it afterwards must only empty the handle.
        product.reset();  // the record goes first
        QVERIFY(moved);
        moved.reset();
        QVERIFY(!moved);
    }

    // Eight threads each subscribe 200 times at once and keep only the even-numbered handles; the
    // odd ones end when their handle leaves the loop body. With 8 threads times 100 kept handles,
    // one change must make 800 calls.
    void subscribeFromManyThreads()
    {
        ZOLT_Product product;
        std::atomic<int> calls{0};
        std::vector<std::thread> threads;
        std::vector<std::vector<Subscription>> kept(8);
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    auto subscription = product.PropertyChanged.subscribe([&](BaseModel*, const QString&) { ++calls; });
                    if (i % 2 == 0)
                        kept[t].push_back(std::move(subscription));
                }
            });
        }
        // Joined before the change, so every subscribe and every end has finished.
        for (auto& th : threads)
            th.join();
        product.SetActive(true);
        QCOMPARE(calls.load(), 8 * 100);
    }

    // SameValue on byte arrays compares identity, not contents. A copy shares the original's data
    // and counts as the same, while equal bytes built separately do not. Two null arrays are the
    // same, and null differs from empty.
    void byteArraysCompareByIdentity()
    {
        ZOLT_Customer owner;  // any BaseModel
        const QByteArray a("abc");
        const QByteArray sameObject = a;
        const QByteArray sameBytes("abc");
        QVERIFY(BaseModel::SameValue(a, sameObject));
        QVERIFY(!BaseModel::SameValue(a, sameBytes));
        QVERIFY(BaseModel::SameValue(QByteArray(), QByteArray()));
        QVERIFY(!BaseModel::SameValue(QByteArray(), QByteArray("")));
    }

    // A product keeps its five texts together, one byte per character while
    // every text allows it: each text reads back exactly as set (null apart
    // from empty) whatever the others hold, also when one text forces the
    // others into two bytes per character and back.
    void productTexts_data()
    {
        QTest::addColumn<QStringList>("texts");  // Name, Sku, Gtin, ShortDescription, SoldByWeightUoM
        const QString longText = QString(300, QLatin1Char('x'));
        // Holds characters outside Latin-1, including an emoji stored as a surrogate pair, so it
        // cannot be kept one byte per character.
        const QString wide = QString::fromUtf8("Čaj 😀 \xe2\x82\xac");
        QTest::newRow("plain") << QStringList{"Milk", "SKU-1", "4000000000001", "Fresh", "kg"};
        // Nulls and empties alternate, to check that the two read back as distinct values.
        QTest::newRow("nulls and empties")
            << QStringList{QString(), QStringLiteral(""), QString(), QStringLiteral(""), QString()};
        QTest::newRow("latin-1 accents") << QStringList{QString::fromUtf8("Äpfel ß"), "a", QString(), "é", ""};
        QTest::newRow("one wide text") << QStringList{"Tea", wide, "123", QString(), "kg"};
        QTest::newRow("long texts") << QStringList{longText, "s", longText + wide, QString(), ""};
        // A lone high surrogate is not valid UTF-16, yet it must still read back unchanged.
        QTest::newRow("lone surrogate") << QStringList{QString(QChar(0xd800)), "", "x", "y", "z"};
    }

    void productTexts()
    {
        QFETCH(QStringList, texts);
        using Getter = QString (ZOLT_Product::*)() const;
        using Setter = void (ZOLT_Product::*)(const QString&);
        // Getter and setter pairs in the same order as the row's list, so index i addresses the
        // same text in both.
        const std::array<std::pair<Getter, Setter>, 5> members{{
            {&ZOLT_Product::Name, &ZOLT_Product::SetName},
            {&ZOLT_Product::Sku, &ZOLT_Product::SetSku},
            {&ZOLT_Product::Gtin, &ZOLT_Product::SetGtin},
            {&ZOLT_Product::ShortDescription, &ZOLT_Product::SetShortDescription},
            {&ZOLT_Product::SoldByWeightUoM, &ZOLT_Product::SetSoldByWeightUoM},
        }};
        // QString equality treats null and empty as equal, so null-ness is compared as well.
        auto same = [](const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; };
        auto check = [&](const ZOLT_Product& p, const QStringList& expected) {
            for (size_t i = 0; i < members.size(); ++i) {
                const QString got = (p.*members[i].first)();
                QVERIFY2(same(got, expected[qsizetype(i)]), qPrintable(QStringLiteral("text %1").arg(i)));
            }
        };
        ZOLT_Product product;
        for (size_t i = 0; i < members.size(); ++i)
            (product.*members[i].second)(texts[qsizetype(i)]);
        check(product, texts);

        // Each text in turn becomes wide, then Latin-1 again, then null.
        const QString wide = QString::fromUtf8("Ωmega");
        // Every step is followed by a check of all five texts, so a width change in one text is
        // shown not to disturb the others. Each round ends by restoring the row's value, so the
        // next round starts from the row again.
        for (size_t i = 0; i < members.size(); ++i) {
            QStringList expected = texts;
            expected[qsizetype(i)] = wide;
            (product.*members[i].second)(wide);
            check(product, expected);
            expected[qsizetype(i)] = QStringLiteral("plain");
            (product.*members[i].second)(expected[qsizetype(i)]);
            check(product, expected);
            expected[qsizetype(i)] = QString();
            (product.*members[i].second)(QString());
            check(product, expected);
            (product.*members[i].second)(texts[qsizetype(i)]);
            check(product, texts);
        }

        // Setting what a text already holds announces nothing; null to empty does.
        QStringList names;
        const auto collecting = product.PropertyChanged.subscribe([&](BaseModel*, const QString& n) { names << n; });
        // texts[0] is already the Name, so nothing is sent.
        product.SetName(texts[0]);
        QCOMPARE(names, QStringList{});
        product.SetName(QString());
        product.SetName(QStringLiteral(""));
        // Null to null sends nothing, so when the row's Name is already null only the
        // null-to-empty set is announced, and the first expected name is dropped.
        QCOMPARE(names, (QStringList{QStringLiteral("Name"), QStringLiteral("Name")}).mid(texts[0].isNull() ? 1 : 0));
    }

    // Filled member by member (as the JSON form is read), a product's texts
    // read and announce as ever and land in its block at the end; a second
    // product filled meanwhile on the same thread sets its texts at once.
    void productFilledMemberByMember()
    {
        ZOLT_Product product;
        product.SetSku(QStringLiteral("old"));
        QStringList names;
        const auto collecting = product.PropertyChanged.subscribe([&](BaseModel*, const QString& n) { names << n; });
        // During the fill, a text that has been set reads back at once, and a text not yet set
        // keeps its earlier value.
        product.BeginFill();
        product.SetName(QStringLiteral("Milk"));
        // The same text is set twice, and the expected names hold a single Name.
        product.SetName(QStringLiteral("Milk"));
        QCOMPARE(product.Name(), QStringLiteral("Milk"));
        QCOMPARE(product.Sku(), QStringLiteral("old"));
        ZOLT_Product other;
        // A second fill is opened on the same thread while the first is still open; its text can
        // be read at once and again after both fills end.
        other.BeginFill();
        other.SetGtin(QString::fromUtf8("Ж1"));
        QCOMPARE(other.Gtin(), QString::fromUtf8("Ж1"));
        other.EndFill();
        // A null set during the fill must survive EndFill as null rather than revert to old.
        product.SetSku(QString());
        product.EndFill();
        QCOMPARE(product.Name(), QStringLiteral("Milk"));
        QVERIFY(product.Sku().isNull());
        QCOMPARE(other.Gtin(), QString::fromUtf8("Ж1"));
        QCOMPARE(names, (QStringList{QStringLiteral("Name"), QStringLiteral("Sku")}));
    }

    // A new product's tier list is made when first asked for: the same list
    // object on every later call, and one list per product.
    void tierListMadeOnDemand()
    {
        ZOLT_Product product, other;
        const auto list = product.TierPrices();
        QVERIFY(list && list->isEmpty());
        QCOMPARE(product.TierPrices(), list);
        // Each product makes its own list.
        QVERIFY(other.TierPrices() != list);

        // Setting a list, or none, is a change even before the list was made.
        QStringList names;
        ZOLT_Product fresh;
        const auto collecting = fresh.PropertyChanged.subscribe([&](BaseModel*, const QString& n) { names << n; });
        // The list of fresh was never asked for, yet setting none is announced; the second null is
        // no change.
        fresh.SetTierPrices(nullptr);
        QVERIFY(!fresh.TierPrices());
        fresh.SetTierPrices(nullptr);
        QCOMPARE(names, QStringList{QStringLiteral("TierPrices")});
    }

    // Records start with these values. A product has an empty tier list and a null Name, while a
    // cart line has no list and a TaxRate of 0. An address's City and a customer's Email start
    // empty rather than null, an address id starts at -1, and a customer has no address list.
    void newRecords()
    {
        ZOLT_Product product;
        QVERIFY(product.TierPrices());
        QVERIFY(product.TierPrices()->isEmpty());
        QVERIFY(product.Name().isNull());
        QCOMPARE(TierPrice().Tax, 1.0);
        CartItem item;
        QVERIFY(!item.TierPrices());
        QCOMPARE(item.TaxRate(), 0.0);
        QVERIFY(!item.HasTierPrices());
        CustomerAdress address;
        QCOMPARE(address.AddressId(), -1);
        QVERIFY(!address.City().isNull() && address.City().isEmpty());
        ZOLT_Customer customer;
        QVERIFY(!customer.Email().isNull() && customer.Email().isEmpty());
        QVERIFY(!customer.Adresses());
        QVERIFY(POSPrintOrder().OrderItems() && POSPrintOrder().OrderItems()->isEmpty());
    }

    // Discounted is expected only when OldPrice is strictly above Price; equal prices, a lower old
    // price or a NaN on either side give false.
    void discounted_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("oldPrice");
        QTest::addColumn<bool>("discounted");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("old above") << 2.0 << 3.0 << true;
        QTest::newRow("equal") << 2.0 << 2.0 << false;
        QTest::newRow("old below") << 3.0 << 2.0 << false;
        QTest::newRow("NaN price") << nan << 2.0 << false;
        QTest::newRow("NaN old price") << 2.0 << nan << false;
    }

    void discounted()
    {
        QFETCH(double, price);
        QFETCH(double, oldPrice);
        ZOLT_Product product;
        product.SetPrice(price);
        product.SetOldPrice(oldPrice);
        QTEST(product.Discounted(), "discounted");
    }

    void tierPriceTotals_data()
    {
        QTest::addColumn<double>("tax");
        QTest::addColumn<int>("qty");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("priceWithTax");
        // 0.125 is exact in binary, so 1 × 0.125 is a true half and rounds to the even 0.12.
        QTest::newRow("half to even") << 1.0 << 1 << 0.125 << 0.12 << 0.12;
        // 6 × 1.5 × 1.13 is 10.17. 1.5 × 1.13 is 1.695 on paper but a little below that as a
        // double, so PriceWithTax shows 1.69.
        QTest::newRow("taxed tier") << 1.13 << 6 << 1.5 << 10.17 << 1.69;
    }

    void tierPriceTotals()
    {
        QFETCH(double, tax);
        QFETCH(int, qty);
        QFETCH(double, price);
        auto t = tier(0, 0);
        t->Tax = tax;
        t->SetQty(qty);
        t->SetPrice(price);
        QTEST(t->Total(), "total");
        QTEST(t->PriceWithTax(), "priceWithTax");
    }

    // RoundTo is expected to send halves to the even digit: 0.125 to 0.12, 0.375 to 0.38, -2.5 to
    // -2.
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<double>("rounded");
        QTest::newRow("half down to even") << 0.125 << 2 << 0.12;
        QTest::newRow("half up to even") << 0.375 << 2 << 0.38;
        QTest::newRow("negative half") << -2.5 << 0 << -2.0;
        // A product that is a half on paper but lies below it in binary rounds down.
        QTest::newRow("below half in binary") << 1.13 * 1.5 << 2 << 1.69;
        QTest::newRow("three places") << 1.0005 << 3 << 1.0;
    }

    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QTEST(RoundTo(value, places), "rounded");
    }

    // toString keeps the scale given, so 12.50 keeps its trailing zero. An exponent is applied to
    // the digits: 1.5e3 gives 1500 and 15E-3 gives 0.015.
    void decimalText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("keeps trailing zero") << "12.50"
                                             << "12.50";
        QTest::newRow("whole") << "12"
                               << "12";
        QTest::newRow("negative") << "-0.05"
                                  << "-0.05";
        QTest::newRow("exponent") << "1.5e3"
                                  << "1500";
        QTest::newRow("negative exponent") << "15E-3"
                                           << "0.015";
        // Up to 28 places are stored, and a 29th digit of 5 leaves the 28th digit, 8, as it was.
        QTest::newRow("28 places kept") << "0.1234567890123456789012345678"
                                        << "0.1234567890123456789012345678";
        QTest::newRow("29th place rounds") << "0.12345678901234567890123456785"
                                           << "0.1234567890123456789012345678";
    }

    void decimalText()
    {
        QFETCH(QString, input);
        QTEST(Decimal::Parse(input).toString(), "stored");
    }

    void decimalRejects()
    {
        // Rejected inputs are empty text, a lone sign or point, letters, an exponent with no
        // digits, a comma as separator, and a number one above the largest value used in
        // decimalArithmetic.
        for (const char* bad : {"", "-", ".", "abc", "1e", "1,5", "79228162514264337593543950336"})
            QVERIFY2(!Decimal::TryParse(std::string_view(bad)), bad);
        // Parse throws ZoltError where TryParse returns an empty result.
        QVERIFY_THROWS_EXCEPTION(ZoltError, Decimal::Parse(u"x1"));
    }

    // The rows expect the usual decimal reading of each double rather than its exact binary value.
    // For example, 0.1 + 0.2 is just above 0.3 as a double, yet it is stored as 0.3, and whole
    // values carry no fraction.
    void decimalFromDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("15 digits") << 2.675 << "2.675";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("sum noise dropped") << 0.1 + 0.2 << "0.3";
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("large") << 1e20 << "100000000000000000000";
    }

    void decimalFromDouble()
    {
        QFETCH(double, value);
        QTEST(Decimal::FromDouble(value).toString(), "stored");
    }

    void decimalArithmetic()
    {
        // Subtraction keeps two places: 12.50 - 1.30 is 11.20, and 11.30 - 1.30 is 10.00 rather
        // than 10.
        QCOMPARE((dec("12.50") - dec("1.30")).toString(), QStringLiteral("11.20"));
        QCOMPARE((dec("11.30") - dec("1.30")).toString(), QStringLiteral("10.00"));
        // 3 × 1.25 keeps the two places of 1.25.
        QCOMPARE((Decimal(3) * dec("1.25")).toString(), QStringLiteral("3.75"));
        // The sum is exact, where the same sum in doubles is not.
        QCOMPARE((dec("0.1") + dec("0.2")).toString(), QStringLiteral("0.3"));
        // Equality ignores trailing zeros.
        QVERIFY(dec("12.5") == dec("12.50"));
        QVERIFY(dec("-1.5") < dec("-1.2"));
        QVERIFY(dec("0.001") > 0);
        // Round(2) sends halves to the even digit: 2.675 to 2.68, 2.665 to 2.66 and -2.665 to
        // -2.66. 2.5 already has fewer places and is not padded.
        QCOMPARE(dec("2.675").Round(2).toString(), QStringLiteral("2.68"));
        QCOMPARE(dec("2.665").Round(2).toString(), QStringLiteral("2.66"));
        QCOMPARE(dec("-2.665").Round(2).toString(), QStringLiteral("-2.66"));
        QCOMPARE(dec("2.5").Round(2).toString(), QStringLiteral("2.5"));
        QCOMPARE(dec("12.50").toDouble(), 12.5);
        // Adding 1 to this value overflows and throws ZoltError.
        QVERIFY_THROWS_EXCEPTION(ZoltError, dec("79228162514264337593543950335") + Decimal(1));
    }

    // Change is cash less total when cash exceeds it, and otherwise 0 shown without places.
    // CreditDebit is what cash leaves unpaid: the whole total with no cash, the shortfall when
    // cash is short, and 0.00 with two places when cash covers the total.
    void receiptValues_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("creditDebit");
        QTest::newRow("no cash") << QString() << "12.50"
                                 << "0"
                                 << "12.50";
        QTest::newRow("cash over") << "20"
                                   << "12.50"
                                   << "7.50"
                                   << "0.00";
        QTest::newRow("cash short") << "10"
                                    << "12.50"
                                    << "0"
                                    << "2.50";
        QTest::newRow("cash equal") << "12.50"
                                    << "12.50"
                                    << "0"
                                    << "0.00";
    }

    void receiptValues()
    {
        QFETCH(QString, cash);
        QFETCH(QString, total);
        POSPrintOrder order;
        // A null cash text leaves CashReceived unset, which is the no-cash row.
        if (!cash.isNull())
            order.SetCashReceived(Decimal::Parse(cash));
        order.SetTotal(Decimal::Parse(total));
        QTEST(order.Change().toString(), "change");
        QTEST(order.CreditDebit().toString(), "creditDebit");
    }

    // SubTotal is Total less Tax, so 11.30 - 1.30 = 10.00. A print line's ExtendedPrice is Qty ×
    // Price, so 3 × 1.25 = 3.75.
    void receiptSubTotalAndLine()
    {
        POSPrintOrder order;
        order.SetTotal(dec("11.30"));
        order.SetTax(dec("1.30"));
        QCOMPARE(order.SubTotal().toString(), QStringLiteral("10.00"));
        POSPrintItem item;
        item.SetQty(3);
        item.SetPrice(dec("1.25"));
        QCOMPARE(item.ExtendedPrice().toString(), QStringLiteral("3.75"));
    }

    void observableListAnnounces()
    {
        ObservableList<TierPrice> list;
        QList<CollectionChange<TierPrice>> changes;
        const auto collecting =
            list.CollectionChanged.subscribe([&](const CollectionChange<TierPrice>& c) { changes << c; });
        auto a = tier(1, 1), b = tier(2, 2), c = tier(3, 3);
        list.append(a);
        list.insert(0, b);  // b a
        list.replace(1, c);  // b c
        list.move(0, 1);  // c b
        QVERIFY(list.remove(b));  // c
        // remove matches by object, not by value, so a new tier equal to c is not found and
        // nothing is announced.
        QVERIFY(!list.remove(tier(3, 3)));  // equal values, other object
        // reset and clear each send one Reset.
        list.reset({a, b});
        list.clear();

        // There are seven changes: append, insert, replace, move, remove, reset and clear; the
        // failed remove sends none.
        QCOMPARE(changes.size(), 7);
        QCOMPARE(changes[0].action, CollectionChangeAction::Add);
        QCOMPARE(changes[0].newStartingIndex, 0);
        QCOMPARE(changes[0].newItems.value(0), a);
        QCOMPARE(changes[1].newStartingIndex, 0);
        QCOMPARE(changes[2].action, CollectionChangeAction::Replace);
        QCOMPARE(changes[2].oldItems.value(0), a);
        QCOMPARE(changes[2].newItems.value(0), c);
        QCOMPARE(changes[3].action, CollectionChangeAction::Move);
        QCOMPARE(changes[3].oldStartingIndex, 0);
        QCOMPARE(changes[3].newStartingIndex, 1);
        QCOMPARE(changes[4].action, CollectionChangeAction::Remove);
        // b sat at index 1 in c b when it was removed.
        QCOMPARE(changes[4].oldStartingIndex, 1);
        QCOMPARE(changes[4].oldItems.value(0), b);
        QCOMPARE(changes[5].action, CollectionChangeAction::Reset);
        QCOMPARE(changes[6].action, CollectionChangeAction::Reset);
        QVERIFY(list.isEmpty());
    }

    // The line is given the product's own list object, so a tier added to the product afterwards
    // reprices the line at the next Total. Before the tier it is 14 × 2.0 = 28.0; after it, 12
    // units at 1.5 plus 2 at 2.0 give 22.0.
    void cartLineSharesProductTiers()
    {
        auto product = std::make_shared<ZOLT_Product>();
        product->SetPrice(2.0);
        auto item = line(1.0, false, 2.0, 14, {}, false);
        item->SetPrdView(product);
        item->SetTierPrices(product->TierPrices());
        QCOMPARE(item->Total(), 28.0);
        product->TierPrices()->append(tier(12, 1.5));
        QCOMPARE(item->Total(), 22.0);
    }
};

ZOLT_TEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
