// The demo back office (tests/fakes/demo_backoffice.py) as the till meets it:
// both routes of the facade read the same shop, what the web route changes
// the database route sees, orders by either route land in one database, and
// the print service leaves a receipt a person can read.

#include "conversion/Json.h"
#include "data-access/DAL_Reports.h"
#include "models/POSPrintOrder.h"
#include "services/APIService.h"
#include "services/Http/HttpClient.h"
#include "services/Http/HttpError.h"
#include "services/LocalSettingsView.h"
#include "services/PrintService.h"
#include "services/SqlServerDataService.h"
#include "support/FakeService.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>

using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Core::Services;
using namespace ZOLT::Win10::Core::Helpers;

using Read = std::function<QString()>;
// Registers the closure type as a metatype, which QTest::addColumn<Read> and QFETCH need before a
// data column can hold a Read.
Q_DECLARE_METATYPE(Read)

namespace {

// A settings view with one key, "PrintUrl", whose value is the demo print service's address.
// initTestCase installs it as the current view, so any lookup of that key reaches the print port.
class PrintUrlSetting : public LocalSettingsView
{
public:
    explicit PrintUrlSetting(QString url) : m_url(std::move(url)) {}
    std::optional<QString> Text(const QString& key) const override
    {
        // Every key other than PrintUrl answers nullopt, so it reads as unset.
        return key == QLatin1String("PrintUrl") ? std::optional<QString>(m_url) : std::nullopt;
    }

private:
    QString m_url;
};

// Linear search that returns the list's own pointer to the first element that matches, or nullptr.
// Callers use the pointer's truth to test whether something is present or gone.
template<class T>
std::shared_ptr<T> findIn(const ObservableListPtr<T>& list, const std::function<bool(const T&)>& match)
{
    // Walks by index over the list's current size; an empty list falls straight through to
    // nullptr.
    for (qsizetype i = 0; i < list->size(); ++i) {
        if (match(*list->at(i)))
            return list->at(i);
    }
    return nullptr;
}

// Fetches the whole product list with the arguments (1.13, false) that the reads below also use,
// then searches it. It reads on whatever route APIService::UseAPI selects at that moment, so
// inside onDatabase it reads from the database.
std::shared_ptr<ZOLT_Product> productById(int id)
{
    return findIn<ZOLT_Product>(APIService::ProductList(1.13, false),
                                [id](const ZOLT_Product& p) { return p.ProductId() == id; });
}

// The name must match exactly; the first product with that name wins, and nullptr comes back when
// the demo shop has none.
std::shared_ptr<ZOLT_Product> productByName(const QString& name)
{
    return findIn<ZOLT_Product>(APIService::ProductList(1.13, false),
                                [&](const ZOLT_Product& p) { return p.Name() == name; });
}

// Runs what on the database route.
template<class F> auto onDatabase(F&& what)
{
    // UseAPI is the global switch that APIService calls read. It is set to false only for the
    // length of what, and the value it had before is put back, so the calls that follow are back
    // on the route they were on (init makes that the web route).
    const bool before = APIService::UseAPI;
    APIService::UseAPI = false;
    // The result is returned as what produced it, so the same helper serves for ids, pointers and
    // JSON text.
    auto result = what();
    APIService::UseAPI = before;
    return result;
}

// Builds a sale from (product id, quantity, unit price) lines, plus a fixed 0.45 of tax. For
// example, cola 2×1.25 and bread 1×3.99 sum to 6.49, and the total becomes 6.94.
std::shared_ptr<POSOrder> order(const QList<std::tuple<int, int, double>>& lines, double cash, bool visa)
{
    auto o = std::make_shared<POSOrder>();
    auto items = std::make_shared<RecordList<POSOrderItems>>();
    double subTotal = 0;
    for (const auto& [id, qty, price] : lines) {
        auto item = std::make_shared<POSOrderItems>();
        item->SetId(id);
        item->SetQty(qty);
        item->SetPrice(price);
        items->append(item);
        // The line sum is kept in double and covers every line, so it also feeds the payment total
        // below.
        subTotal += qty * price;
    }
    o->SetOrderItems(items);
    // As the till sends it: the lines' sum with the tax already in.
    o->SetOrderSubTotal(subTotal + 0.45);
    // The tax amount is 0.45 whatever the lines are, with a rate of 1.13. The report test checks
    // that the lines' tax adds up to exactly this figure.
    o->SetTaxAmount(0.45);
    o->SetTaxRate(1.13);
    // Stamped with the current time; sameKeyIsTheSameOrderOnItsOwnDate overrides it with a date in
    // the past.
    o->SetOrderDate(QDateTime::currentDateTime());
    auto pay = std::make_shared<POSPayment>();
    pay->SetTotal(subTotal + 0.45);
    pay->SetCash(cash);
    // Change is worked out only for a cash sale: 10.00 − 6.94 gives 3.06. With no cash, change is
    // 0.
    pay->SetChange(cash > 0 ? cash - (subTotal + 0.45) : 0);
    // With no cash the whole total goes on the card: 3×3.99 + 0.45 = 12.42.
    pay->SetOnCard(cash > 0 ? 0 : subTotal + 0.45);
    pay->SetVisa(visa);
    o->SetPayment(pay);
    return o;
}

}  // namespace

// One demo back office is started for the whole run, and every test shares its shop. Its port 0
// serves the data web API, port 1 the print service and port 2 the database. Rows added by one
// test stay visible to the later ones unless that test deletes them.
class TestDemoBackOffice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void bothServicesAnswerTheProbe_data();
    void bothServicesAnswerTheProbe();
    void readsAreTheSameOnBothRoutes_data();
    void readsAreTheSameOnBothRoutes();
    void catalogueChangesOnTheWebLandInTheDatabase();
    void customersSavedOnTheWebLandInTheDatabase();
    void ordersByBothRoutesLandInOneDatabase();
    void sameKeyIsTheSameOrderOnItsOwnDate();
    void printServiceWritesAReadableReceipt();
    void theTillsWebPagesAreServedHere();
    void badRequestsAreRefused_data();
    void badRequestsAreRefused();

private:
    // Each call uses a fresh client with no base address, so url must be absolute. It returns the
    // response body as text.
    QString get(const QString& url);

    // The directory handed to the demo as --dir. The receipts and backoffice.json that the tests
    // read are written here.
    QTemporaryDir m_dir;
    ZoltTest::FakeService m_office;
    // m_dataUrl ends in "/api/" and takes relative paths as they are, such as "ConnectTest".
    // m_printUrl has no trailing slash, so paths for it begin with "/".
    QString m_dataUrl, m_printUrl;
};

void TestDemoBackOffice::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The password holds a semicolon. The connection string below therefore quotes it, so the
    // semicolon is not taken as a field separator.
    QVERIFY2(
        m_office.start(QStringLiteral("demo_backoffice.py"), {"--dir", m_dir.path(), "--password", "demo;pw"}, 60000),
        qPrintable(m_office.error()));
    // Port indices as the demo reports them: 0 for the data API, 1 for print, 2 for the database.
    m_dataUrl = QStringLiteral("http://127.0.0.1:%1/api/").arg(m_office.port(0));
    m_printUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_office.port(1));
    SqlServerDataService::AppConnectionString =
        QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=till;Password=\"demo;pw\"")
            .arg(m_office.port(2));
    APIService::APIBaseUrl = m_dataUrl;
    // Installs the PrintUrl answer that PrintService reads for the demo's print port.
    LocalSettingsView::SetCurrent(std::make_shared<PrintUrlSetting>(m_printUrl));
}

void TestDemoBackOffice::init()
{
    // Each test starts on the web route; a read goes to the database only inside onDatabase.
    APIService::UseAPI = true;
}

QString TestDemoBackOffice::get(const QString& url)
{
    HttpClient client;
    return client.get(url);
}

void TestDemoBackOffice::bothServicesAnswerTheProbe_data()
{
    // Both services answer the probe with a JSON string, which is why the expected text carries
    // quotes.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("answer");
    QTest::newRow("data web service") << m_dataUrl + "ConnectTest"
                                      << "\"Data service is running\"";
    QTest::newRow("print service") << m_printUrl + "/ConnectTest"
                                   << "\"Print service is running\"";
}

void TestDemoBackOffice::bothServicesAnswerTheProbe()
{
    QFETCH(QString, url);
    QFETCH(QString, answer);
    QCOMPARE(get(url), answer);
}

void TestDemoBackOffice::readsAreTheSameOnBothRoutes_data()
{
    // Each row is a closure that reads something and renders it as text. The test runs it once per
    // route and compares the strings, so the routes must agree exactly, in order and in number
    // format too.
    QTest::addColumn<Read>("read");
    // A value of 0 marks the picture row, which is checked as PNG bytes instead of as a JSON
    // array.
    QTest::addColumn<int>("minimumItems");

    auto json = [](auto list) { return Json::Stringify(list); };
    QTest::newRow("products") << Read([=] { return json(APIService::ProductList(1.13, false)); }) << 300;
    QTest::newRow("products, decimal comma culture") << Read([=] {
        // Both routes run under a default locale that writes decimal commas and must still give
        // the same text. The C locale is restored afterwards, before the next read.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = json(APIService::ProductList(1.13, false));
        QLocale::setDefault(QLocale::c());
        return text;
    }) << 300;
    QTest::newRow("products with pictures") << Read([=] { return json(APIService::ProductList(1.05, true)); }) << 300;
    QTest::newRow("categories") << Read([=] { return json(APIService::Categories()); }) << 20;
    QTest::newRow("manufacturers") << Read([=] { return json(APIService::Manufacturers()); }) << 20;
    QTest::newRow("products of the fruit category")
        << Read([=] { return json(APIService::ProductForCategory(2, 1.13)); }) << 10;
    QTest::newRow("products of a manufacturer")
        << Read([=] { return json(APIService::ProductsForManufacturer(3, 1.13)); }) << 1;
    QTest::newRow("customers") << Read([=] { return json(APIService::CustomerList()); }) << 5;
    // The Bananas lookup runs on whichever route is active, so in the database pass it also goes
    // through the database. The image bytes are base64-encoded so they fit in the QString column.
    QTest::newRow("a picture") << Read([] {
        const int id = productByName(QStringLiteral("Bananas"))->ProductId();
        return QString::fromLatin1(APIService::GetProductImage(id).toBase64());
    }) << 0;
}

void TestDemoBackOffice::readsAreTheSameOnBothRoutes()
{
    QFETCH(Read, read);
    QFETCH(int, minimumItems);

    // The database route runs first, then the web route with UseAPI still true from init.
    const QString byDatabase = onDatabase(read);
    const QString byWeb = read();
    QCOMPARE(byWeb, byDatabase);

    if (minimumItems > 0) {
        const QJsonDocument doc = QJsonDocument::fromJson(byWeb.toUtf8());
        QVERIFY2(doc.isArray() && doc.array().size() >= minimumItems, qPrintable(byWeb.left(200)));
    } else {
        // A PNG file begins with the signature bytes 0x89 'P' 'N' 'G'.
        QVERIFY(QByteArray::fromBase64(byWeb.toLatin1()).startsWith("\x89PNG"));
    }
}

// Each change is made on the web route and then read back on the database route. The product, its
// tier, the category and the manufacturer are all deleted again before the test ends.
void TestDemoBackOffice::catalogueChangesOnTheWebLandInTheDatabase()
{
    auto fresh = std::make_shared<ZOLT_Product>();
    fresh->SetName(QStringLiteral("Demo Lemonade"));
    fresh->SetGtin(QStringLiteral("0123456789012"));
    fresh->SetSku(QStringLiteral("SKU-DEMO"));
    fresh->SetPrice(3.5);
    fresh->SetIsTaxable(true);
    const int id = APIService::NewProduct(fresh);
    QVERIFY(id > 0);
    QCOMPARE(APIService::NewProduct(fresh), -5);  // the GTIN is taken now

    // The id is captured by value, so the closure does not depend on locals that change later.
    auto stored = onDatabase([=] { return productById(id); });
    QVERIFY(stored);
    QCOMPARE(stored->Name(), QStringLiteral("Demo Lemonade"));
    QCOMPARE(stored->Price(), 3.5);
    QVERIFY(stored->IsTaxable());

    // The product object was read from the database but is written back through the web route. Its
    // name and old price are changed, then read back.
    stored->SetName(QStringLiteral("Demo Lemonade 1 L"));
    stored->SetOldPrice(4.0);
    APIService::UpdateProduct(stored);
    APIService::UpdateGtin(id, QStringLiteral("0123456789029"));
    stored = onDatabase([=] { return productById(id); });
    QCOMPARE(stored->Name(), QStringLiteral("Demo Lemonade 1 L"));
    QCOMPARE(stored->OldPrice(), 4.0);
    QCOMPARE(stored->Gtin(), QStringLiteral("0123456789029"));

    // Adds one tier, at quantity 6 and price 3.0. The id it gets is set on tp so that UpdateTier
    // changes that same row, from 3.0 to 2.9.
    auto tp = std::make_shared<TierPrice>();
    tp->SetQty(6);
    tp->SetPrice(3.0);
    const int tierId = APIService::AddTier(tp, id);
    QVERIFY(tierId > 0);
    tp->SetId(tierId);
    tp->SetPrice(2.9);
    APIService::UpdateTier(tp);
    stored = onDatabase([=] { return productById(id); });
    QVERIFY(stored->HasTierPrices());
    QCOMPARE(stored->TierPrices()->size(), 1);
    QCOMPARE(stored->TierPrices()->at(0)->Price(), 2.9);
    APIService::DeleteTier(tierId);
    QCOMPARE(onDatabase([=] { return productById(id); })->TierPrices()->size(), 0);

    // A name with a slash stays one path segment.
    const int ctg = APIService::AddCetegory(QStringLiteral("Soft/Drinks"), 0);
    QVERIFY(ctg > 0);
    // Finds the category by name through the database and compares its id, which shows both routes
    // use the same key for it.
    auto category = onDatabase([] {
        return findIn<ZOLT_Category>(APIService::Categories(),
                                     [](auto& c) { return c.Name() == QLatin1String("Soft/Drinks"); });
    });
    QVERIFY(category);
    QCOMPARE(category->id(), ctg);
    // The database list of the category's products must then contain the product.
    APIService::UpdateProductCetegory(ctg, id);
    QVERIFY(onDatabase([=] {
        return findIn<ZOLT_Product>(APIService::ProductForCategory(ctg, 1.13),
                                    [id](auto& p) { return p.ProductId() == id; });
    }));
    APIService::DeleteCetegory(ctg);
    QVERIFY(!onDatabase(
        [=] { return findIn<ZOLT_Category>(APIService::Categories(), [ctg](auto& c) { return c.id() == ctg; }); }));

    // Same pattern as the category: create, assign, check on the database route, delete, then
    // confirm it is absent.
    auto maker = std::make_shared<ZOLT_Manufacturer>();
    maker->SetName(QStringLiteral("Demo Springs"));
    const int mfg = APIService::SaveManufacturer(maker);
    QVERIFY(mfg > 0);
    APIService::UpdateProductManafucturer(mfg, id);
    QVERIFY(onDatabase([=] {
        return findIn<ZOLT_Product>(APIService::ProductsForManufacturer(mfg, 1.13),
                                    [id](auto& p) { return p.ProductId() == id; });
    }));
    APIService::DeleteManufacturer(mfg);
    QVERIFY(!onDatabase([=] {
        return findIn<ZOLT_Manufacturer>(APIService::Manufacturers(), [mfg](auto& m) { return m.id() == mfg; });
    }));

    // Deleting the product removes the last of what this test added to the catalogue.
    APIService::DeleteProduct(id);
    QVERIFY(!onDatabase([=] { return productById(id); }));
}

void TestDemoBackOffice::customersSavedOnTheWebLandInTheDatabase()
{
    auto grace = std::make_shared<ZOLT_Customer>();
    grace->SetFirstName(QStringLiteral("Grace"));
    grace->SetLastName(QStringLiteral("Hopper"));
    grace->SetEmail(QStringLiteral("grace@example.com"));
    // The saved customer and address come back holding the ids the server gave them, and those ids
    // link the two.
    const auto saved = APIService::SaveCustomer(grace);
    QVERIFY(saved->CustomerId() > 0);

    auto home = std::make_shared<CustomerAdress>();
    home->SetFirstName(QStringLiteral("Grace"));
    home->SetLastName(QStringLiteral("Hopper"));
    home->SetCity(QStringLiteral("Arlington"));
    const auto address = APIService::SaveAddress(home);
    QVERIFY(address->AddressId() > 0);
    APIService::AddCustomerAddress(address->AddressId(), saved->CustomerId());

    const auto listed = onDatabase([&] {
        return findIn<ZOLT_Customer>(APIService::CustomerList(),
                                     [&](auto& c) { return c.CustomerId() == saved->CustomerId(); });
    });
    QVERIFY(listed);
    QCOMPARE(listed->Email(), QStringLiteral("grace@example.com"));
    // Exactly one address is expected, the one linked above.
    QCOMPARE(listed->Adresses()->size(), 1);
    QCOMPARE(listed->Adresses()->at(0)->City(), QStringLiteral("Arlington"));
}

void TestDemoBackOffice::ordersByBothRoutesLandInOneDatabase()
{
    const auto cola = productByName(QStringLiteral("Cola 355 mL"));
    const auto bread = productByName(QStringLiteral("Rye Bread 500 g"));
    QVERIFY(cola && bread);

    // The report window runs from 60 s before the orders to 60 s after them, so it covers both.
    const QDateTime from = QDateTime::currentDateTime().addSecs(-60);
    const int byWeb =
        APIService::SubmitOrder(order({{cola->ProductId(), 2, 1.25}, {bread->ProductId(), 1, 3.99}}, 10.0, false));
    const int byDatabase = onDatabase([&] {
        return APIService::SubmitOrder(order({{bread->ProductId(), 3, 3.99}}, 0, true));
    });
    QVERIFY(byWeb > 0);
    // A higher id for the later order shows that both routes draw order ids from one database.
    QVERIFY(byDatabase > byWeb);

    const auto lines = DAL_Reports::GetOrderSummaryData(from, QDateTime::currentDateTime().addSecs(60));
    QList<std::shared_ptr<OrdSumDetail>> web, database;
    // Other orders in the window, such as ones from earlier tests, are skipped by their id.
    for (const auto& line : lines) {
        if (line->OrderId() == byWeb)
            web.append(line);
        else if (line->OrderId() == byDatabase)
            database.append(line);
    }
    // The web order's two lines come back in the order they were sent: cola first, then bread.
    QCOMPARE(web.size(), 2);
    QCOMPARE(web[0]->ProductId(), cola->ProductId());
    QCOMPARE(web[0]->Quantity(), 2);
    QCOMPARE(web[0]->UnitPrice(), Decimal::Parse(u"1.25"));
    QCOMPARE(web[1]->ProductId(), bread->ProductId());
    // The payment total is repeated on each line: 2×1.25 + 3.99 + 0.45 = 6.94.
    QCOMPARE(web[0]->PaymentTotal(), Decimal::Parse(u"6.94"));
    // The lines' books add up to what was charged, tax included, to the cent.
    QCOMPARE(web[0]->PriceInclTax() + web[1]->PriceInclTax(), Decimal::Parse(u"6.94"));
    // The lines' tax adds up to the fixed 0.45 that order() adds.
    QCOMPARE(web[0]->TaxAmount() + web[1]->TaxAmount(), Decimal::Parse(u"0.45"));
    QCOMPARE(web[0]->Cash(), Decimal::Parse(u"10"));
    QCOMPARE(web[0]->Change(), Decimal::Parse(u"3.06"));
    QVERIFY(!web[0]->Visa());

    QCOMPARE(database.size(), 1);
    QCOMPARE(database[0]->Quantity(), 3);
    // A card sale with no cash: 3×3.99 + 0.45 = 12.42, all on the card.
    QCOMPARE(database[0]->OnCard(), Decimal::Parse(u"12.42"));
    QVERIFY(database[0]->Visa());
}

void TestDemoBackOffice::sameKeyIsTheSameOrderOnItsOwnDate()
{
    const auto cola = productByName(QStringLiteral("Cola 355 mL"));
    QVERIFY(cola);
    // Sold offline two days ago, sent now; the reply of the first sending was lost.
    const QDateTime soldAt(QDate::currentDate().addDays(-2), QTime(10, 15, 0));
    auto sale = order({{cola->ProductId(), 1, 1.25}}, 5.0, false);
    sale->SetOrderDate(soldAt);
    sale->SetIdempotencyKey(QStringLiteral("5b1f3a52-1c1e-4a8e-9a51-0c2b9d1f7e01"));

    // Sending the same idempotency key twice must return the id of the first order, not a new one.
    const int first = APIService::SubmitOrder(sale);
    const int again = APIService::SubmitOrder(sale);
    QCOMPARE(again, first);

    const auto lines = DAL_Reports::GetOrderSummaryData(soldAt.addSecs(-60), soldAt.addSecs(60));
    // One line within ±60 s of the sale time shows that the order keeps its own date, not the time
    // it was sent, and that the second send was not stored again.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0]->OrderId(), first);
    QCOMPARE(lines[0]->Orderdate(), soldAt);

    // Only the last character of the key changes, and that alone makes it a new order with a
    // higher id.
    sale->SetIdempotencyKey(QStringLiteral("5b1f3a52-1c1e-4a8e-9a51-0c2b9d1f7e02"));
    QVERIFY(APIService::SubmitOrder(sale) > first);
}

void TestDemoBackOffice::printServiceWritesAReadableReceipt()
{
    auto receipt = std::make_shared<POSPrintOrder>();
    // Prices are given as text and parsed to Decimal, so the receipt holds exact cents.
    auto add = [&](int id, bool taxable, const QString& desc, int qty, const char* price) {
        auto item = std::make_shared<POSPrintItem>();
        item->SetItemId(id);
        item->SetTaxable(taxable);
        item->SetItemDesc(desc);
        item->SetQty(qty);
        item->SetPrice(Decimal::Parse(QString::fromLatin1(price)));
        receipt->OrderItems()->append(item);
    };
    // Expected figures: cola 2×1.25 = 2.50, taxable; bananas 1.26, not taxable; subtotal 3.76; tax
    // 0.32; total 4.08. Cash 10.00 leaves 5.92 in change.
    add(7, true, QStringLiteral("Cola 355 mL"), 2, "1.25");
    add(1, false, QStringLiteral("Bananas 0.845 kg"), 1, "1.26");
    receipt->SetTotal(Decimal::Parse(u"4.08"));
    receipt->SetTax(Decimal::Parse(u"0.32"));
    receipt->SetCashReceived(Decimal::Parse(u"10.00"));

    const QDir receipts(m_dir.filePath(QStringLiteral("receipts")));
    // Receipts are counted before printing, so receipts from earlier runs in the directory do not
    // upset the check.
    const int before = receipts.entryList({QStringLiteral("receipt-*.txt")}).size();
    PrintService::RemotePrintOrder(receipt);
    // Sorted by name; the last file is taken as the one just written.
    const QStringList texts = receipts.entryList({QStringLiteral("receipt-*.txt")}, QDir::Files, QDir::Name);
    QCOMPARE(texts.size(), before + 1);

    QFile text(receipts.filePath(texts.last()));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QString paper = QString::fromUtf8(text.readAll());
    // A copy is kept in the test output so a person can read it. Whether the copy succeeds is not
    // checked.
    QFile::copy(text.fileName(), QDir(ZoltTest::testOutputDir()).filePath(QStringLiteral("demo-receipt.txt")));
    // "T" marks a taxable line. The bananas line ends right after its price, with no T.
    for (const char* line :
         {R"(Cola 355 mL\s+2\.50 T)", R"(2 @ 1\.25)", R"(Bananas 0\.845 kg\s+1\.26\n)", R"(Subtotal\s+3\.76)",
          R"(Tax\s+0\.32)", R"(TOTAL\s+4\.08)", R"(Cash\s+10\.00)", R"(Change\s+5\.92)"}) {
        QVERIFY2(QRegularExpression(QString::fromLatin1(line)).match(paper).hasMatch(),
                 qPrintable(line + ("\n" + paper)));
    }

    // The receipt's JSON file has the same base name as its text file. Both are compared as parsed
    // documents, so key order and spacing do not count.
    QFile json(receipts.filePath(QString(texts.last()).replace(QStringLiteral(".txt"), QStringLiteral(".json"))));
    QVERIFY(json.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(json.readAll()), QJsonDocument::fromJson(Json::StringifyUtf8(receipt)));
}

void TestDemoBackOffice::badRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");

    QTest::newRow("unknown path") << QByteArray("GET") << "/Nothing/Here" << QString() << 404;
    // A non-numeric id matches no route, so it gives 404 and not 400.
    QTest::newRow("product id not a number") << QByteArray("DELETE") << "/Products/Delete/seven" << QString() << 404;
    QTest::newRow("body not JSON") << QByteArray("POST") << "/SubmitOrder"
                                   << "an order" << 400;
    QTest::newRow("order without payment") << QByteArray("POST") << "/SubmitOrder"
                                           << R"({"OrderItems": []})" << 400;
    // The body is valid JSON but names a product that does not exist, which gives 409.
    QTest::newRow("order line of no product")
        << QByteArray("POST") << "/SubmitOrder"
        << R"({"OrderItems": [{"Id": 999999, "Qty": 1, "Price": 1.0}], "Payment": {"Total": 1.0}})" << 409;
}

void TestDemoBackOffice::badRequestsAreRefused()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);

    HttpClient client;
    client.setBaseAddress(m_dataUrl);
    client.setHeader("content-type", "application/json");
    try {
        // GET sends no body. Every other verb sends the row's body, which is an empty string in
        // the DELETE row.
        client.send(verb, path, verb == "GET" ? std::nullopt : std::optional<QString>(body));
        QFAIL("the request was accepted");
    } catch (const HttpError& error) {
        QCOMPARE(error.status(), status);
    }
    // The shop goes on answering.
    QCOMPARE(get(m_dataUrl + "ConnectTest"), QStringLiteral("\"Data service is running\""));
}

// The pages run-till points the till's own page and its web links at: one
// each, all on this machine.
void TestDemoBackOffice::theTillsWebPagesAreServedHere()
{
    // The demo writes backoffice.json into its --dir, and the till's web page addresses are taken
    // from its webPages object.
    QFile facts(QDir(m_dir.path()).filePath(QStringLiteral("backoffice.json")));
    QVERIFY(facts.open(QIODevice::ReadOnly));
    const QJsonObject pages =
        QJsonDocument::fromJson(facts.readAll()).object().value(QStringLiteral("webPages")).toObject();
    // QJsonObject keeps its keys sorted, so the expected list is in alphabetical order.
    QCOMPARE(pages.keys(),
             (QStringList{QStringLiteral("WebHomeUrl"), QStringLiteral("WebShopUrl"), QStringLiteral("WebSuppliersUrl"),
                          QStringLiteral("WebSupportUrl")}));
    QSet<QString> titles;
    for (const QJsonValue& address : pages) {
        const QUrl url(address.toString());
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        const QString page = get(url.toString());
        const qsizetype start = page.indexOf(QStringLiteral("<title>"));
        QVERIFY2(start >= 0, qPrintable(page));
        // The slice runs from "<title>" up to "</title>" and keeps the opening tag. That is enough
        // to tell the pages apart.
        titles.insert(page.mid(start, page.indexOf(QStringLiteral("</title>")) - start));
    }
    // Four different titles show that each key leads to a page of its own.
    QCOMPARE(titles.size(), 4);
}

ZOLT_TEST_GUILESS_MAIN(TestDemoBackOffice)
#include "tst_demo_backoffice.moc"
