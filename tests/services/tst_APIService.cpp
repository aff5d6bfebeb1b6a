// The facade: the web route against the data service stand-in, the database
// route against the fake SQL Server running the shop's procedures.

#include "services/APIService.h"

#include "models/BackEndWait.h"
#include "models/Errors.h"
#include "services/Http/HttpError.h"
#include "services/SqlServerDataService.h"
#include "support/FakeService.h"
#include "support/FakeWebService.h"
#include "support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <functional>

using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Core::Services;
using ZoltTest::ScriptedReply;

using Call = std::function<void()>;
// Registers the std::function type with Qt's metatype system so that QTest data columns can hold a
// call and QFETCH can take it back out of each row.
Q_DECLARE_METATYPE(Call)
// Makes what a call needs through the database; gives the call and the
// request target it must reach.
using Prepare = std::function<std::pair<Call, QString>()>;
// Registered for the same reason as Call. The preparation runs inside the test function rather
// than in the data function, so its database writes happen after init and after the test has set
// UseAPI to false.
Q_DECLARE_METATYPE(Prepare)

namespace {

// Builds an unsaved product that has no ProductId. The SKU comes from the last four characters of
// the GTIN, so "0601000000901" gives "SKU-0901". The rows that only send over the web send this
// same shape.
std::shared_ptr<ZOLT_Product> product(const QString& name, const QString& gtin)
{
    auto p = std::make_shared<ZOLT_Product>();
    p->SetName(name);
    p->SetGtin(gtin);
    p->SetSku(QStringLiteral("SKU-") + gtin.right(4));
    p->SetPrice(2.5);
    return p;
}

// With id 0 this is a new record. The tests then see whether a save writes the assigned id back
// into it: the database route does, the web route does not.
std::shared_ptr<ZOLT_Manufacturer> manufacturer(int id, const QString& name)
{
    auto m = std::make_shared<ZOLT_Manufacturer>();
    m->SetId(id);
    m->SetName(name);
    return m;
}

// The id decides the SaveCustomer route in the rows below: 0 goes to POST /Customers/Add, and any
// other id, such as 12, goes to PUT /Customers/Update.
std::shared_ptr<ZOLT_Customer> customer(int id)
{
    auto c = std::make_shared<ZOLT_Customer>();
    c->SetCustomerId(id);
    c->SetFirstName(QStringLiteral("Ada"));
    return c;
}

std::shared_ptr<TierPrice> tier(int qty, double price)
{
    auto t = std::make_shared<TierPrice>();
    t->SetQty(qty);
    t->SetPrice(price);
    return t;
}

// An order with a fixed date, an empty payment and an empty item list. This is enough for
// SubmitOrder to send a JSON body whose first member the rows expect to be CustomerId.
std::shared_ptr<POSOrder> order()
{
    auto o = std::make_shared<POSOrder>();
    o->SetOrderDate(QDateTime(QDate(2026, 12, 16), QTime(14, 30)));
    o->SetPayment(std::make_shared<POSPayment>());
    o->SetOrderItems(std::make_shared<RecordList<POSOrderItems>>());
    return o;
}

// Asks the system for a free local port and returns it after the server closes at scope end.
// Nothing is listening there afterwards, so a connection to it normally fails. It is used as an
// unreachable database and as an unreachable web address.
int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

}  // namespace

// One fixture serves every test. Both fake servers start once, and init resets the web fake and
// the static switches before each test or data row.
class TestAPIService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void webRouteSendsTheRequest_data();
    void webRouteSendsTheRequest();
    void placeholdersFollowTheCulture_data();
    void placeholdersFollowTheCulture();
    void integerReplies_data();
    void integerReplies();
    void listReplies();
    void nullWhereListExpectedFails();
    void pictureReply();
    void failureStatusFails_data();
    void failureStatusFails();
    void saveManufacturerOnTheWebLeavesTheRecord();
    void dotNameIsRefusedUnsent();
    void saveCustomerOnTheWebReturnsTheReply();

    void databaseRouteSendsNothingOverHttp();
    void databaseRouteSavesRecords();
    void dualRouteDatabaseThenWeb();
    void dualRouteWebFailureAfterDatabaseChange();
    void dualRouteDatabaseFailureSendsNothing_data();
    void dualRouteDatabaseFailureSendsNothing();
    void dualRouteSendsWhereTheCallStarted_data();
    void dualRouteSendsWhereTheCallStarted();
    void databaseOnlyOperationsIgnoreTheSwitch();

private:
    // The fake web service's URL with base path /svc/. Targets in the rows that begin with a slash
    // replace this path; relative ones resolve below it.
    QString webBase() const { return m_web.baseUrl(QStringLiteral("/svc/")); }

    // Records each HTTP request it receives and answers with whatever status and body the test
    // scripted last.
    ZoltTest::FakeWebService m_web;
    // A fake SQL Server running the shop's procedures. Its data lasts for the whole run, so the
    // database tests create their own records and never assume a table is empty.
    ZoltTest::FakeService m_sql;
    QString m_connection;
};

// QVERIFY2 shows the fake's own error text when it fails to start. The user and password given to
// the fake SQL Server must match the ones in the connection string built below from its chosen
// port.
void TestAPIService::initTestCase()
{
    QVERIFY2(m_web.start(QStringLiteral("data_service.py")), qPrintable(m_web.error()));
    QVERIFY2(m_sql.start(QStringLiteral("fake_sqlserver.py"), {"--mode", "shop", "--user", "till", "--password", "pw"}),
             qPrintable(m_sql.error()));
    m_connection =
        QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=till;Password=pw").arg(m_sql.port());
}

// Tests default to the web route with an en-US locale. The connection string is set again here
// because one test points it at a dead port, and tests that want the database route clear UseAPI
// themselves.
void TestAPIService::init()
{
    QVERIFY(m_web.reset());
    APIService::UseAPI = true;
    APIService::APIBaseUrl = webBase();
    SqlServerDataService::AppConnectionString = m_connection;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Puts back the C locale so that a German default from the culture test cannot leak into a later
// test.
void TestAPIService::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// Each row names a call, the reply body scripted for it, and the verb and target the fake must
// see. Where a body is expected, it also names the member that must come first.
void TestAPIService::webRouteSendsTheRequest_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("bodyFirstMember");  // empty: the body is the empty text

    // When firstMember is left empty, the test expects an empty request body.
    auto row = [](const char* name, Call call, const QString& reply, const QString& verb, const QString& target,
                  const QString& firstMember = {}) {
        QTest::newRow(name) << call << reply << verb << target << firstMember;
    };
    // Paths with a leading slash replace the base path /svc/; the two without
    // one land below it.
    row(
        "ProductList", [] { APIService::ProductList(1.13, true); }, "[]", "GET", "/Products/1.13/True");
    row(
        "GetProductImage", [] { APIService::GetProductImage(8); }, "null", "GET", "/Products/Image/8");
    row(
        "NewProduct", [] { APIService::NewProduct(product("Tea", "123")); }, "42", "POST", "/Products/New",
        "ProductId");
    row(
        "UpdateProduct", [] { APIService::UpdateProduct(product("Tea", "123")); }, "", "PUT", "/Products/Update",
        "ProductId");
    row(
        "DeleteProduct", [] { APIService::DeleteProduct(8); }, "", "DELETE", "/Products/Delete/8");
    // The code goes into a single path segment, so its space and slash are percent-encoded: "0601
    // 12/3" becomes "0601%2012%2F3".
    row(
        "UpdateGtin", [] { APIService::UpdateGtin(8, "0601 12/3"); }, "", "PUT",
        "/Products/UpdateGtin/8/0601%2012%2F3");
    row(
        "AddTier", [] { APIService::AddTier(tier(6, 1.5), 8); }, "3", "POST", "/Products/AddTier/8", "Tax");
    row(
        "UpdateTier", [] { APIService::UpdateTier(tier(6, 1.5)); }, "", "PUT", "/Products/UpdateTier", "Tax");
    row(
        "DeleteTier", [] { APIService::DeleteTier(3); }, "", "DELETE", "/Products/DelTier/3");
    row(
        "Categories", [] { APIService::Categories(); }, "[]", "GET", "/Categories");
    row(
        "ProductForCategory: tax first", [] { APIService::ProductForCategory(7, 1.13); }, "[]", "GET",
        "/ProductsForCategory/1.13/7");
    row(
        "AddCetegory: name is one segment", [] { APIService::AddCetegory("Soft/Drinks", 0); }, "5", "POST",
        "/AddCategory/Soft%2FDrinks/0");
    row(
        "DeleteCetegory: below the base path", [] { APIService::DeleteCetegory(5); }, "", "DELETE",
        "/svc/DeleteCategory/5");
    row(
        "UpdateProductCetegory: below the base path", [] { APIService::UpdateProductCetegory(5, 8); }, "", "PUT",
        "/svc/UpdateProductCategory/5/8");
    row(
        "Manufacturers", [] { APIService::Manufacturers(); }, "[]", "GET", "/Manufacturers");
    row(
        "ProductsForManufacturer: tax first", [] { APIService::ProductsForManufacturer(4, 1.13); }, "[]", "GET",
        "/ProductsForManufacturer/1.13/4");
    row(
        "SaveManufacturer", [] { APIService::SaveManufacturer(manufacturer(0, "Acme")); }, "9", "PUT",
        "/SaveManufacturer", "id");
    row(
        "DeleteManufacturer", [] { APIService::DeleteManufacturer(4); }, "", "DELETE", "/DeleteManufacturer/4");
    row(
        "UpdateProductManafucturer", [] { APIService::UpdateProductManafucturer(4, 8); }, "", "PUT",
        "/UpdateProductManufacturer/4/8");
    row(
        "SubmitOrder", [] { APIService::SubmitOrder(order()); }, "77", "POST", "/SubmitOrder", "CustomerId");
    row(
        "CustomerList", [] { APIService::CustomerList(); }, "[]", "GET", "/Customers/GetAll");
    // Same call as the next row; only the customer id (0 here, 12 there) changes the verb and the
    // path.
    row(
        "SaveCustomer new", [] { APIService::SaveCustomer(customer(0)); }, "{}", "POST", "/Customers/Add",
        "CustomerId");
    row(
        "SaveCustomer existing", [] { APIService::SaveCustomer(customer(12)); }, "{}", "PUT", "/Customers/Update",
        "CustomerId");
    row(
        "SaveAddress", [] { APIService::SaveAddress(std::make_shared<CustomerAdress>()); }, "{}", "POST",
        "/Customers/AddUpdateAddress", "AddressId");
    row(
        "AddCustomerAddress", [] { APIService::AddCustomerAddress(2, 12); }, "", "POST", "/Customers/AddAddress/2/12");
}

// Expects exactly one request per call. Both JSON headers are expected even on a GET with no body.
// The startsWith check also fixes the order of members, and the JSON parse makes sure the body is
// a single object.
void TestAPIService::webRouteSendsTheRequest()
{
    QFETCH(Call, call);
    QFETCH(QString, reply);
    QFETCH(QString, verb);
    QFETCH(QString, target);
    QFETCH(QString, bodyFirstMember);

    QVERIFY(m_web.script(200, reply));
    call();

    const auto sent = m_web.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, verb);
    QCOMPARE(sent[0].target, target);
    QCOMPARE(sent[0].header("accept"), QByteArray("application/json"));
    QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
    if (bodyFirstMember.isEmpty()) {
        QVERIFY(sent[0].body.isEmpty());
    } else {
        QVERIFY2(sent[0].body.startsWith("{\"" + bodyFirstMember.toUtf8() + "\":"), sent[0].body.constData());
        QVERIFY(QJsonDocument::fromJson(sent[0].body).isObject());
    }
}

// The tax placeholder is formatted with the default locale, so 1.13 appears as "1.13" or "1,13".
// The bool is written as "True" in both cases.
void TestAPIService::placeholdersFollowTheCulture_data()
{
    QTest::addColumn<QLocale>("culture");
    QTest::addColumn<QString>("target");
    QTest::newRow("decimal point") << QLocale(QLocale::English, QLocale::UnitedStates) << "/Products/1.13/True";
    QTest::newRow("decimal comma") << QLocale(QLocale::German, QLocale::Germany) << "/Products/1,13/True";
}

void TestAPIService::placeholdersFollowTheCulture()
{
    QFETCH(QLocale, culture);
    QFETCH(QString, target);

    QLocale::setDefault(culture);
    QVERIFY(m_web.script(200, QStringLiteral("[]")));
    APIService::ProductList(1.13, true);
    QCOMPARE(m_web.requests().value(0).target, target);
}

// The reply must be one whole 32-bit integer; surrounding white space and a sign are allowed.
// "2147483648" is one more than the int maximum, so it is expected to fail rather than wrap.
void TestAPIService::integerReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("expected");

    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("white space around") << " \t42\r\n" << true << 42;
    QTest::newRow("negative code") << "-5" << true << -5;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("JSON string") << "\"42\"" << false << 0;
    QTest::newRow("fraction") << "4.2" << false << 0;
    QTest::newRow("trailing text") << "42 ok" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("beyond 32 bits") << "2147483648" << false << 0;
}

// NewProduct returns the parsed number, or throws ZoltError when the reply is not an integer; the
// expected column is ignored then.
void TestAPIService::integerReplies()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QFETCH(int, expected);

    QVERIFY(m_web.script(200, reply));
    if (ok) {
        QCOMPARE(APIService::NewProduct(product("Tea", "123")), expected);
    } else {
        QVERIFY_THROWS_EXCEPTION(ZoltError, APIService::NewProduct(product("Tea", "123")));
    }
}

// An empty JSON array must give a non-null empty list, not a null pointer. Objects are read by
// member name, including the lower-case id.
void TestAPIService::listReplies()
{
    QVERIFY(m_web.script(200, QStringLiteral("[]")));
    const auto empty = APIService::Categories();
    QVERIFY(empty);
    QVERIFY(empty->isEmpty());

    QVERIFY(m_web.script(200, QStringLiteral(R"([{"id":3,"Name":"Dairy","ParentCategoryId":0},
                                                  {"id":9,"Name":"Cheese","ParentCategoryId":3}])")));
    const auto two = APIService::Categories();
    QCOMPARE(two->size(), 2);
    QCOMPARE(two->at(0)->id(), 3);
    QCOMPARE(two->at(1)->Name(), QStringLiteral("Cheese"));
    QCOMPARE(two->at(1)->ParentCategoryId(), 3);
}

// A reply of null or an object where an array belongs must throw, not return an empty or null
// list.
void TestAPIService::nullWhereListExpectedFails()
{
    QVERIFY(m_web.script(200, QStringLiteral("null")));
    QVERIFY_THROWS_EXCEPTION(ZoltError, APIService::ProductList(1.13, false));
    QVERIFY(m_web.script(200, QStringLiteral("{}")));
    QVERIFY_THROWS_EXCEPTION(ZoltError, APIService::Manufacturers());
}

// A JSON string reply is decoded from base64 into the picture bytes. A null reply gives a null
// QByteArray, not an empty one.
void TestAPIService::pictureReply()
{
    QVERIFY(m_web.script(200, QStringLiteral("\"iVBORw0K\"")));
    QCOMPARE(APIService::GetProductImage(8), QByteArray::fromBase64("iVBORw0K"));
    QVERIFY(m_web.script(200, QStringLiteral("null")));
    QVERIFY(APIService::GetProductImage(8).isNull());
}

void TestAPIService::failureStatusFails_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
}

// A 404 or 500 status must end in HttpError carrying that status, and its message must include the
// number. The scripted body text is not checked.
void TestAPIService::failureStatusFails()
{
    QFETCH(int, status);
    QVERIFY(m_web.script(status, QStringLiteral("\"nope\"")));
    try {
        APIService::SubmitOrder(order());
        QFAIL("the call did not fail");
    } catch (const HttpError& error) {
        QCOMPARE(error.status(), status);
        QVERIFY(error.message().contains(QString::number(status)));
    }
}

// On the web route the returned id comes from the reply alone; the record keeps id 0. The database
// route below behaves differently.
void TestAPIService::saveManufacturerOnTheWebLeavesTheRecord()
{
    const auto acme = manufacturer(0, QStringLiteral("Acme"));
    QVERIFY(m_web.script(200, QStringLiteral("9")));
    QCOMPARE(APIService::SaveManufacturer(acme), 9);
    QCOMPARE(acme->id(), 0);
}

// The name ".." is refused before any request is made, so the fake records nothing.
void TestAPIService::dotNameIsRefusedUnsent()
{
    // "/AddCategory/../0" would reach "/0" once resolved.
    QVERIFY_THROWS_EXCEPTION(HttpError, APIService::AddCetegory(QStringLiteral(".."), 0));
    QVERIFY(m_web.requests().isEmpty());
}

// On the web route SaveCustomer returns a new object built from the reply and leaves the argument
// untouched. A null reply throws instead of returning null.
void TestAPIService::saveCustomerOnTheWebReturnsTheReply()
{
    const auto ada = customer(0);
    QVERIFY(m_web.script(200, QStringLiteral(R"({"CustomerId":31,"FirstName":"Ada","LastName":"King"})")));
    const auto saved = APIService::SaveCustomer(ada);
    QVERIFY(saved != ada);
    QCOMPARE(saved->CustomerId(), 31);
    QCOMPARE(saved->LastName(), QStringLiteral("King"));
    QCOMPARE(ada->CustomerId(), 0);

    QVERIFY(m_web.script(200, QStringLiteral("null")));
    QVERIFY_THROWS_EXCEPTION(ZoltError, APIService::SaveCustomer(ada));
}

// With UseAPI false, NewProduct goes through the fake SQL Server and returns a positive id. The
// product must then appear in the database list, and not a single HTTP request may be sent.
void TestAPIService::databaseRouteSendsNothingOverHttp()
{
    APIService::UseAPI = false;
    const int id = APIService::NewProduct(product(QStringLiteral("Rye Bread"), QStringLiteral("0601000000901")));
    QVERIFY(id > 0);
    const auto products = APIService::ProductList(1.13, false);
    QVERIFY(std::any_of(products->begin(), products->end(), [&](const auto& p) { return p->ProductId() == id; }));
    QVERIFY(m_web.requests().isEmpty());
}

// The database route writes the assigned id back into the passed record. SaveCustomer returns the
// same shared pointer it was given.
void TestAPIService::databaseRouteSavesRecords()
{
    APIService::UseAPI = false;
    const auto acme = manufacturer(0, QStringLiteral("Acme Foods"));
    const int id = APIService::SaveManufacturer(acme);
    QVERIFY(id > 0);
    QCOMPARE(acme->id(), id);

    const auto ada = customer(0);
    const auto saved = APIService::SaveCustomer(ada);
    QCOMPARE(saved, ada);
    QVERIFY(ada->CustomerId() > 0);
    QVERIFY(m_web.requests().isEmpty());
}

// DeleteCetegory on the database route does both: the category leaves the database and a DELETE
// still goes out over HTTP. An empty 200 reply is scripted for it.
void TestAPIService::dualRouteDatabaseThenWeb()
{
    APIService::UseAPI = false;
    const int ctg = APIService::AddCetegory(QStringLiteral("Seasonal"), 0);
    QVERIFY(ctg > 0);

    QVERIFY(m_web.script(200, QString()));
    APIService::DeleteCetegory(ctg);

    const auto categories = APIService::Categories();
    QVERIFY(std::none_of(categories->begin(), categories->end(), [&](const auto& c) { return c->id() == ctg; }));
    const auto sent = m_web.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QStringLiteral("DELETE"));
    QCOMPARE(sent[0].target, QStringLiteral("/svc/DeleteCategory/%1").arg(ctg));
}

// The database delete happens before the web request. So when the web answers 500, the HttpError
// reaches the caller but the manufacturer is already gone.
void TestAPIService::dualRouteWebFailureAfterDatabaseChange()
{
    APIService::UseAPI = false;
    const auto brand = manufacturer(0, QStringLiteral("Short Lived"));
    const int id = APIService::SaveManufacturer(brand);

    QVERIFY(m_web.script(500, QStringLiteral("\"down\"")));
    QVERIFY_THROWS_EXCEPTION(HttpError, APIService::DeleteManufacturer(id));

    const auto left = APIService::Manufacturers();
    QVERIFY(std::none_of(left->begin(), left->end(), [&](const auto& m) { return m->id() == id; }));
}

void TestAPIService::dualRouteDatabaseFailureSendsNothing_data()
{
    QTest::addColumn<Call>("call");
    QTest::newRow("DeleteCetegory") << Call([] { APIService::DeleteCetegory(5); });
    QTest::newRow("DeleteManufacturer") << Call([] { APIService::DeleteManufacturer(4); });
    QTest::newRow("UpdateProductManafucturer") << Call([] { APIService::UpdateProductManafucturer(4, 8); });
}

// Because the database step comes first, an unreachable database makes the call throw before any
// HTTP request is sent.
void TestAPIService::dualRouteDatabaseFailureSendsNothing()
{
    QFETCH(Call, call);
    APIService::UseAPI = false;
    // Points the database at a port with no listener. init restores the real string for the next
    // test.
    SqlServerDataService::AppConnectionString =
        QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=till;Password=pw").arg(freePort());

    QVERIFY_THROWS_EXCEPTION(std::exception, call());
    QVERIFY(m_web.requests().isEmpty());
}

// Each preparation creates its records in the database, then returns the delete or update call
// with its expected target. The category target sits below /svc/; the manufacturer targets replace
// the base path.
void TestAPIService::dualRouteSendsWhereTheCallStarted_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::newRow("DeleteCetegory") << Prepare([] {
        const int ctg = APIService::AddCetegory(QStringLiteral("Short Lived"), 0);
        return std::pair(Call([ctg] { APIService::DeleteCetegory(ctg); }),
                         QStringLiteral("/svc/DeleteCategory/%1").arg(ctg));
    });
    QTest::newRow("DeleteManufacturer") << Prepare([] {
        const int mfg = APIService::SaveManufacturer(manufacturer(0, QStringLiteral("Short Lived")));
        return std::pair(Call([mfg] { APIService::DeleteManufacturer(mfg); }),
                         QStringLiteral("/DeleteManufacturer/%1").arg(mfg));
    });
    QTest::newRow("UpdateProductManafucturer") << Prepare([] {
        const int mfg = APIService::SaveManufacturer(manufacturer(0, QStringLiteral("Orchard Jams")));
        const int prd = APIService::NewProduct(product(QStringLiteral("Plum Jam"), QStringLiteral("0601000000903")));
        return std::pair(Call([mfg, prd] { APIService::UpdateProductManafucturer(mfg, prd); }),
                         QStringLiteral("/UpdateProductManufacturer/%1/%2").arg(mfg).arg(prd));
    });
}

// The route and the service's address are read once, when the call starts: a
// change of either while the database step waits (a timer may make one) does
// not move or drop the web request that follows it.
void TestAPIService::dualRouteSendsWhereTheCallStarted()
{
    // Must run after UseAPI is false so that the records are created in the database.
    QFETCH(Prepare, prepare);
    APIService::UseAPI = false;
    const auto [call, target] = prepare();

    const QString moved = QStringLiteral("http://127.0.0.1:%1/svc/").arg(freePort());
    // The listener fires when a backend wait begins. It switches to the web route and moves the
    // base URL to a port with no listener, so a route or address read after that point would send
    // the request elsewhere or fail.
    BackEndWait::SetListener([&](bool waiting, const QString&, const QString&) {
        if (waiting) {
            APIService::UseAPI = true;
            APIService::APIBaseUrl = moved;
        }
    });
    // Clears the listener even when a QVERIFY below returns early, so later tests are not moved.
    const auto unlisten = qScopeGuard([] { BackEndWait::SetListener({}); });

    QVERIFY(m_web.script(200, QString()));
    call();
    // Shows that the listener did run during the call, so the target check below tests the timing
    // it is meant to test.
    QCOMPARE(APIService::APIBaseUrl, moved);  // the change came mid-call
    const auto sent = m_web.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].target, target);
}

// Picture storage and the sales and order reports go through the database even with UseAPI true,
// so the fake web service must record no request. The picture is then read back through the
// database route to check that it was stored.
void TestAPIService::databaseOnlyOperationsIgnoreTheSwitch()
{
    APIService::UseAPI = false;
    const int id = APIService::NewProduct(product(QStringLiteral("Oat Milk"), QStringLiteral("0601000000902")));

    APIService::UseAPI = true;
    const QByteArray picture = QByteArray::fromBase64("iVBORw0KGgo=");
    APIService::NewPicture(picture, id);
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0));
    const QDateTime to(QDate(2026, 12, 31), QTime(23, 59));
    APIService::GetSalesReportData(from, to);
    APIService::GetOrderSummaryData(from, to);
    APIService::GetSalesReport(from, to);
    APIService::GetOrderSummary(from, to);
    QVERIFY(m_web.requests().isEmpty());

    APIService::UseAPI = false;
    QCOMPARE(APIService::GetProductImage(id), picture);
}

ZOLT_TEST_GUILESS_MAIN(TestAPIService)
#include "tst_APIService.moc"
