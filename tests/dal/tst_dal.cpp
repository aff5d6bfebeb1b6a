// The DAL_ classes against the scripted fake SQL Server, through the real ODBC
// driver: what each call sends (names, order, SQL types, values) and how each
// reply maps onto the records, with the null rules.

#include "data-access/DAL_Access.h"
#include "data-access/DAL_Categories.h"
#include "data-access/DAL_Customers.h"
#include "data-access/DAL_Manufacturer.h"
#include "data-access/DAL_POS.h"
#include "data-access/DAL_Products.h"
#include "data-access/DAL_Reports.h"
#include "data-access/SqlClient/SqlException.h"
#include "models/Errors.h"
#include "services/SqlServerDataService.h"

#include "support/FakeSqlServer.h"
#include "support/TestMain.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>

using namespace ZOLT::Win10::Core::Helpers;
using namespace ZOLT::Win10::Core::Models;
using ZOLT::Win10::Core::Services::SqlServerDataService;
using ZoltTest::FakeColumn;
using ZoltTest::FakeSqlServer;

namespace {

using Rows = QList<QJsonArray>;

// One parameter as the server saw it: "@Name:type=value", the type without its size.
QString describe(const QJsonObject& p)
{
    // Cuts the type at its first parenthesis, so "decimal(18,4)" becomes "decimal" and
    // "varbinary(max)" becomes "varbinary". A type without a parenthesis stays whole, because
    // indexOf gives -1 and the full size is used instead.
    QString type = p.value(u"type").toString();
    type = type.left(type.indexOf(u'(') < 0 ? type.size() : type.indexOf(u'('));
    // A table-valued parameter has no single value to print, so its description names the table
    // type instead. Its rows are checked on their own through the "rows" array of that parameter.
    if (type == u"table")
        return p.value(u"name").toString() + u":table "_qs + p.value(u"typeName").toString();
    // Null and missing both read "null", and booleans read true or false. Numbers print with 17
    // significant digits, so a double sent as float shows its binary value: 3.99 becomes
    // 3.9900000000000002. The expected decimals read 2.675 rather than the 17-digit
    // 2.6749999999999998, so decimal values must reach the fake as text and pass through toString
    // unchanged.
    const QJsonValue v = p.value(u"value");
    QString value = v.isNull() || v.isUndefined() ? u"null"_qs
        : v.isBool()                              ? (v.toBool() ? u"true"_qs : u"false"_qs)
        : v.isDouble()                            ? QString::number(v.toDouble(), 'g', 17)
                                                  : v.toString();
    // An output parameter shows the word "output" in place of whatever value it carried, so an
    // expectation does not depend on the placeholder the driver sends, as in "@OrdId:int=output".
    if (p.value(u"output").toBool())
        value = u"output"_qs;
    // Gives "@Name:type=value", with the name exactly as sent. A mismatch in the letter case of a
    // name therefore fails a comparison.
    return p.value(u"name").toString() + u':' + type + u'=' + value;
}

// Keeps the order in which the server received the parameters, so every expected string checks
// names, types, values and their order in one comparison.
QString describe(const QJsonArray& params)
{
    QStringList out;
    for (const QJsonValue& p : params)
        out << describe(p.toObject());
    return out.join(u", ");
}

// Wraps any number of result sets into the {"results": [...]} reply shape that the scripted
// procedures and text queries answer with. An empty list gives a reply with no result set at all.
QJsonObject results(const QList<QJsonObject>& sets)
{
    QJsonArray a;
    for (const QJsonObject& s : sets)
        a.append(s);
    return {{u"results"_qs, a}};
}

// Builds one result set with a single column named Id of the given SQL type and exactly one row
// holding the value. Scalar-returning calls read this; the type defaults to int.
QJsonObject scalarReply(const QJsonValue& value, const QString& type = u"int"_qs)
{
    return results({FakeSqlServer::resultSet({{u"Id"_qs, type}}, {QJsonArray{value}})});
}

// The column positions here match the cell positions in productRows. The null-rule test indexes by
// position, so 0 is ProductId, 5 is HasTierPrices, 6 is MarkAsnew and 12 is IsTaxExempt;
// reordering this list breaks those rows.
const QList<FakeColumn> kProductColumns{
    {u"ProductId"_qs, u"int"_qs},          {u"Active"_qs, u"bit"_qs},
    {u"Name"_qs, u"nvarchar"_qs},          {u"Gtin"_qs, u"nvarchar"_qs},
    {u"Sku"_qs, u"nvarchar"_qs},           {u"HasTierPrices"_qs, u"bit"_qs},
    {u"MarkAsnew"_qs, u"bit"_qs},          {u"StockQuantity"_qs, u"int"_qs},
    {u"MinStockQuantity"_qs, u"int"_qs},   {u"Price"_qs, u"decimal(18,4)"_qs},
    {u"OldPrice"_qs, u"decimal(18,4)"_qs}, {u"ShortDescription"_qs, u"nvarchar(max)"_qs},
    {u"IsTaxExempt"_qs, u"bit"_qs},        {u"ImageBinary"_qs, u"varbinary(max)"_qs}};
// Tier rows carry their own Id and the ProductId they belong to. In the tier-null test, positions
// 0, 2 and 3 are Id, Quantity and Price.
const QList<FakeColumn> kTierColumns{{u"Id"_qs, u"int"_qs},
                                     {u"ProductId"_qs, u"int"_qs},
                                     {u"Quantity"_qs, u"int"_qs},
                                     {u"Price"_qs, u"decimal(18,4)"_qs}};
// One row per unit of a product. A product may have several unit rows, none, or one with a null
// unit.
const QList<FakeColumn> kUnitColumns{{u"ProductId"_qs, u"int"_qs}, {u"UoM"_qs, u"nvarchar"_qs}};

// Three products: a taxable one with tiers at 10, 5, 10 and a unit; a
// tax-exempt one with nulls wherever a null is allowed; one without tiers or unit.
Rows productRows()
{
    // A short alias, so the all-null product row stays readable.
    const QJsonValue n = QJsonValue::Null;
    // Row 1 has IsTaxExempt false, so it is the taxable one. Row 2 holds nulls in every nullable
    // column, and its image is given as base64 text of raw bytes. Row 3 has an OldPrice of "0" and
    // an empty ShortDescription.
    return {
        {1, true, u"Cola 2 L"_qs, u"0601234567890"_qs, u"SKU-1"_qs, true, false, 40, 5, u"2.4900"_qs, u"2.9900"_qs,
         u"Fizzy"_qs, false, n},
        {2, false, n, n, n, true, true, n, n, n, n, n, true, QString::fromLatin1(QByteArray("\x89PNG").toBase64())},
        {3, true, u"Dish Soap"_qs, u"0609999999999"_qs, u"SKU-3"_qs, false, false, 7, 0, u"3.4900"_qs, u"0"_qs, u""_qs,
         false, n},
    };
}

Rows tierRows()
{
    // Product 1 gets ids 11, 12 and 13 at quantities 10, 5 and 10; product 2 gets id 21. Row 99
    // has nulls in Quantity and Price, yet the mapping test still succeeds, while a null Quantity
    // on a listed product fails the list. So rows of an unlisted product are dropped without their
    // nulls being read.
    return {{11, 1, 10, u"2.1000"_qs},
            {12, 1, 5, u"2.2500"_qs},
            {13, 1, 10, u"2.0500"_qs},
            {21, 2, 3, u"1.0000"_qs},
            {99, 42, QJsonValue::Null, QJsonValue::Null}};  // the last one's product is not listed
}

Rows unitRows()
{
    // Product 1 has two units, and only the first one, kg, is kept. Product 2's null unit maps to
    // an empty text, and product 3 has no row, so its unit stays a null string.
    return {{1, u"kg"_qs}, {1, u"lb"_qs}, {2, QJsonValue::Null}};
}

// Passing std::nullopt leaves out the third result set. That shapes the two-set replies of the
// category and manufacturer lists, and the too-short reply that ProductsForPOS must refuse.
QJsonObject productSets(const Rows& products, const Rows& tiers, std::optional<Rows> units)
{
    QList<QJsonObject> sets{FakeSqlServer::resultSet(kProductColumns, products),
                            FakeSqlServer::resultSet(kTierColumns, tiers)};
    if (units)
        sets.append(FakeSqlServer::resultSet(kUnitColumns, *units));
    return results(sets);
}

// Passes what the till sends on to the server and the first `keep` bytes of
// what comes back (all of it when keep < 0), then cuts both ends, as a lost
// network does in the middle of a reply. It runs on the test's thread; the
// till's call waits on a worker while this thread's loop turns.
class CuttingTdsProxy
{
public:
    // listen() without a port picks any free local port, which port() then reports. keep is the
    // byte budget toward the client, where -1 means pass everything.
    CuttingTdsProxy(quint16 upstream, qint64 keep) : m_keep(keep)
    {
        m_server.listen(QHostAddress::LocalHost);
        // Each connection the till opens gets its own upstream socket to the fake. That socket is
        // parented to the client socket, so it is deleted along with it.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, upstream] {
            // Accepted sockets are children of m_server, so destroying the proxy deletes them and
            // their lambdas that capture this. That is why the first proxy in the cut test can go
            // out of scope safely between runs.
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                auto* server = new QTcpSocket(client);
                server->connectToHost(QHostAddress::LocalHost, upstream);
                // Bytes from the till are forwarded only once the upstream socket is connected.
                // Anything that arrives earlier stays buffered in the client socket until the
                // connected handler below writes it.
                QObject::connect(client, &QTcpSocket::readyRead, server, [client, server] {
                    if (server->state() == QAbstractSocket::ConnectedState)
                        server->write(client->readAll());
                });
                // Flushes whatever the till sent before the upstream connection was ready, such as
                // the first login packet, which would otherwise be lost.
                QObject::connect(server, &QTcpSocket::connected, server,
                                 [client, server] { server->write(client->readAll()); });
                // m_passed is shared by every connection of this proxy, so the budget counts all
                // bytes sent to the till, login answers included, and not only the reply to the
                // procedure.
                QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
                    QByteArray bytes = server->readAll();
                    // With keep 1000, passed 900 and a 300-byte chunk, 100 bytes are written and
                    // passed becomes 1000. The >= means a chunk that lands exactly on the budget
                    // cuts as well. m_passed is below m_keep here, so left() never gets a negative
                    // count.
                    if (m_keep >= 0 && m_passed + bytes.size() >= m_keep) {
                        client->write(bytes.left(m_keep - m_passed));
                        m_passed = m_keep;
                        // abort() drops any bytes still waiting to be written, so the flush pushes
                        // the last partial chunk out before both ends close.
                        client->flush();
                        server->abort();
                        client->abort();
                        return;
                    }
                    // Below the budget the chunk passes through whole, and only the count grows.
                    m_passed += bytes.size();
                    client->write(bytes);
                });
                // Frees the client socket, and with it the upstream socket it owns, once the till
                // hangs up.
                QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // After a run with keep < 0 this is the full number of bytes the till received, which the cut
    // test scales to choose where to cut.
    qint64 passed() const { return m_passed; }

private:
    QTcpServer m_server;
    qint64 m_keep;
    qint64 m_passed = 0;
};

// Order totals are doubles and go out as float; the line prices go out as decimal. 2.675 is chosen
// because its binary double sits just below the half, so a float conversion would show in the sent
// text. The customer id and order date are set, but neither shows among the parameters or table
// cells that the submit test expects.
std::shared_ptr<POSOrder> sampleOrder()
{
    auto order = std::make_shared<POSOrder>();
    order->SetOrderSubTotal(12.5);
    order->SetTaxAmount(0.98);
    order->SetTaxRate(1.13);
    order->SetCustomerId(77);
    order->SetOrderDate(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    auto items = std::make_shared<RecordList<POSOrderItems>>();
    // Two lines as (id, quantity, price) triples. The expected table rows list them in this order,
    // with id first, then quantity, then price.
    for (const auto& [id, qty, price] : {std::tuple{5, 2, 2.675}, std::tuple{9, 1, 7.15}}) {
        auto item = std::make_shared<POSOrderItems>();
        item->SetId(id);
        item->SetQty(qty);
        item->SetPrice(price);
        items->append(item);
    }
    // The order owns its item list and payment through shared pointers. The null-item and
    // null-payment tests replace these to reach the checks made before any connection.
    order->SetOrderItems(items);
    // Total and OnCard are equal with Debit set, which fixes the payment row expected in the table
    // test: 13.48, two zero amounts, 13.48, then Debit true and five false flags.
    auto pay = std::make_shared<POSPayment>();
    pay->SetTotal(13.48);
    pay->SetOnCard(13.48);
    pay->SetDebit(true);
    order->SetPayment(pay);
    return order;
}

}  // namespace

// Runs every case against one fake server started once per run. init clears the scripts and
// recorded calls and points the connection string back at the fake, because some cases redirect it
// to a proxy, a closed port or an unreadable string.
class TestDal : public QObject
{
    Q_OBJECT

private:
    // Each test scripts the procedures it calls before running them; after init clears the
    // scripts, a procedure without a script answers with an error.
    FakeSqlServer m_fake;

    // The last procedure or text batch the fake received, as a JSON object with kind, name or
    // text, and params.
    QJsonObject lastCall() { return m_fake.lastCall(); }
    // All parameters of the last call, in the form that describe gives.
    QString lastSent() { return describe(lastCall().value(u"params").toArray()); }

private slots:
    // If the fake cannot start, the whole case stops with the fake's own error text, since no test
    // could reach a server.
    void initTestCase()
    {
        QVERIFY2(m_fake.start(), qPrintable(m_fake.error()));
        // Set here as well as in init so that anything run before the first init already finds the
        // fake.
        SqlServerDataService::AppConnectionString = m_fake.connectionString();
    }
    void init()
    {
        // Clearing fails if the fake is unreachable, and each test then stops at once instead of
        // reading stale calls from the previous test.
        QVERIFY(m_fake.clear());
        SqlServerDataService::AppConnectionString = m_fake.connectionString();
    }
    // Stops the fake only after every test, since all of them share it.
    void cleanupTestCase() { m_fake.stop(); }

    // ---- what the simple operations send

    void sends_data()
    {
        // Each row holds an operation run without checks of its own, the procedure it must call,
        // and every parameter it must send, in order.
        QTest::addColumn<std::function<void()>>("operation");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("sent");

        // More fields are set than NewProduct sends. Its expected list has only name, SKU, GTIN,
        // tax flag and price, so stock, flags, old price and unit go only through ProductUPdate.
        auto product = std::make_shared<ZOLT_Product>();
        product->SetProductId(42);
        product->SetName(u"Rye Bread"_qs);
        product->SetSku(u"SKU-7"_qs);
        product->SetGtin(u"0601111111116"_qs);
        product->SetStockQuantity(12);
        product->SetMinStockQty(3);
        product->SetActive(true);
        product->SetMarkAsnew(false);
        // Taxable true must arrive as @TaxExempt, or @TaxEmpt, set to false: the flag is sent
        // inverted.
        product->SetIsTaxable(true);
        product->SetPrice(3.99);
        // OldPrice 4.5 lies above Price 3.99, so ProductUPdate sends it unchanged. The oldPrice
        // test below covers the cases where it lies at or under the price.
        product->SetOldPrice(4.5);
        product->SetSoldByWeightUoM(u"kg"_qs);
        auto tier = std::make_shared<TierPrice>();
        tier->SetId(8);
        tier->SetQty(6);
        // Sent as decimal, this price arrives as exactly 2.675. Order totals sent as float show
        // their 17-digit binary form instead.
        tier->SetPrice(2.675);
        auto maker = std::make_shared<ZOLT_Manufacturer>();
        maker->SetId(4);
        maker->SetName(u"Fizzwell"_qs);
        maker->SetDisplayOrder(2);
        auto customer = std::make_shared<ZOLT_Customer>();
        customer->SetCustomerId(31);
        customer->SetFirstName(u"Maria"_qs);
        customer->SetLastName(u"Lopez"_qs);
        customer->SetEmail(u"m@example.com"_qs);
        customer->SetBusiness(true);
        // Only three fields are set; every other text goes out as an empty nvarchar and not as
        // null. The unset address id arrives as -1.
        auto address = std::make_shared<CustomerAdress>();
        address->SetFirstName(u"Ken"_qs);
        address->SetPostalCode(u"K2P 1L4"_qs);
        address->SetPhone(u"555"_qs);
        // Both ends carry a time of day with seconds, so the rows below show that datetimes are
        // sent with hour, minute and second kept, followed by .000 milliseconds.
        const QDateTime from(QDate(2026, 12, 1), QTime(8, 30, 15));
        const QDateTime to(QDate(2026, 12, 16), QTime(23, 59, 59));

        // Only five parameters are sent. The price, a float, shows the 17-digit form of 3.99.
        QTest::newRow("NewProduct: @TaxExempt, @Price float")
            << std::function<void()>([=] { DAL_Products::NewProduct(*product); }) << "DRUFT.NewProduct"
            << "@Name:nvarchar=Rye Bread, @Sku:nvarchar=SKU-7, @Gtin:nvarchar=0601111111116, "
               "@TaxExempt:bit=false, @Price:float=3.9900000000000002";
        QTest::newRow("ProductUPdate: @TaxEmpt, discounted old price")
            << std::function<void()>([=] { DAL_Products::ProductUPdate(*product); }) << "DRUFT.UpdateProduct"
            << "@ProductId:int=42, @Name:nvarchar=Rye Bread, @Sku:nvarchar=SKU-7, @Gtin:nvarchar=0601111111116, "
               "@StockQty:int=12, @MinStockQty:int=3, @Active:bit=true, @MarkAsNew:bit=false, @TaxEmpt:bit=false, "
               "@Price:float=3.9900000000000002, @OldPrice:float=4.5, @UoM:nvarchar=kg";
        // The parameter name is lower-case @productId here, while the update sends @ProductId.
        QTest::newRow("DeleteProduct") << std::function<void()>([] { DAL_Products::DeleteProduct(42); })
                                       << "DRUFT.DeleteProduct"
                                       << "@productId:int=42";
        // The explicit length 6 keeps the embedded NUL and the byte after it. Without it, the
        // char-pointer constructor would stop at the NUL. The expected text is the fake's
        // rendering of those six bytes.
        QTest::newRow("SaveNewPic") << std::function<void()>([] {
            DAL_Products::SaveNewPic(42, QByteArray("\x89PNG\0\1", 6));
        }) << "DRUFT.AddPicture"
                                    << "@productId:int=42, @picbin:varbinary=iVBORwAB";
        QTest::newRow("UpdateGTIN") << std::function<void()>([] { DAL_Products::UpdateGTIN(42, u"0602222222229"_qs); })
                                    << "DRUFT.UpdatePrdGTIN"
                                    << "@ProductId:int=42, @GTIN:nvarchar=0602222222229";
        QTest::newRow("AddTierPrice: @price decimal")
            << std::function<void()>([=] { DAL_Products::AddTierPrice(*tier, 42); }) << "DRUFT.AddTierPrice"
            << "@productId:int=42, @qty:int=6, @price:decimal=2.675";
        QTest::newRow("UpdateTierPrice: @price decimal")
            << std::function<void()>([=] { DAL_Products::UpdateTierPrice(*tier); }) << "DRUFT.UpdateTierPrice"
            << "@tpId:int=8, @qty:int=6, @price:decimal=2.675";
        QTest::newRow("DeleteTierPrice") << std::function<void()>([] { DAL_Products::DeleteTierPrice(8); })
                                         << "DRUFT.DeleteTierPrice"
                                         << "@tpId:int=8";
        // The 1.13 rate is used only when mapping the rows back and is never sent; only @CtgId
        // goes out.
        QTest::newRow("ProductsForCategory: CtgId gets its @")
            << std::function<void()>([] { DAL_Categories::ProductsForCategory(7, 1.13); })
            << "DRUFT.ProductsByCategoryId"
            << "@CtgId:int=7";
        QTest::newRow("AddNewCategory") << std::function<void()>([] { DAL_Categories::AddNewCategory(u"Tea"_qs, 3); })
                                        << "DRUFT.AddCategory"
                                        << "@ParentId:int=3, @CtgName:nvarchar=Tea";
        QTest::newRow("DeleteCategory") << std::function<void()>([] { DAL_Categories::DeleteCategory(7); })
                                        << "DRUFT.DeleteCategory"
                                        << "@CtgId:int=7";
        // The arguments come as category, then product, yet the parameters go out product first,
        // so a positional mix-up would show here.
        QTest::newRow("UpdateProductCategory: product first")
            << std::function<void()>([] { DAL_Categories::UpdateProductCategory(7, 42); })
            << "DRUFT.AddUpdateProductCategory"
            << "@ProductId:int=42, @CtgId:int=7";
        QTest::newRow("ProductsForManufacturer: MfgId gets its @")
            << std::function<void()>([] { DAL_Manufacturer::ProductsForManufacturer(4, 1.13); })
            << "DRUFT.ProductsByManufacturerId"
            << "@MfgId:int=4";
        QTest::newRow("Manufacturer Save") << std::function<void()>([=] { DAL_Manufacturer::Save(*maker); })
                                           << "DRUFT.AddUpdateManufacturerWithDisplayOrder"
                                           << "@id:int=4, @Name:nvarchar=Fizzwell, @DisplayOrder:int=2";
        QTest::newRow("Manufacturer Delete")
            << std::function<void()>([] { DAL_Manufacturer::Delete(4); }) << "DRUFT.DeleteManufacturer"
            << "@id:int=4";
        QTest::newRow("UpdateProductManufacturer: product first")
            << std::function<void()>([] { DAL_Manufacturer::UpdateProductManufacturer(4, 42); })
            << "DRUFT.AddUpdateProductManufacturer"
            << "@ProductId:int=42, @MfgId:int=4";
        // Company was never set, so it goes out as an empty text. A new customer sends no id.
        QTest::newRow("AddCustomer")
            << std::function<void()>([=] { DAL_Customers::AddCustomer(*customer); }) << "DRUFT.NewCustomer"
            << "@FirstName:nvarchar=Maria, @LastName:nvarchar=Lopez, @Email:nvarchar=m@example.com, "
               "@Company:nvarchar=, @Business:bit=true";
        // Same five fields as AddCustomer, with the id appended as the last parameter.
        QTest::newRow("UpdateCustomer: @custId last")
            << std::function<void()>([=] { DAL_Customers::UpdateCustomer(*customer); }) << "DRUFT.UpdateCustomer"
            << "@FirstName:nvarchar=Maria, @LastName:nvarchar=Lopez, @Email:nvarchar=m@example.com, "
               "@Company:nvarchar=, @Business:bit=true, @custId:int=31";
        // The address sends 12 texts followed by its id. The postal code travels as @PostalZip.
        QTest::newRow("AddUpdateCustomerAddress: @PostalZip, @adrId")
            << std::function<void()>([=] { DAL_Customers::AddUpdateCustomerAddress(*address); })
            << "DRUFT.AddUpdateCustomerAddress"
            << "@FirstName:nvarchar=Ken, @LastName:nvarchar=, @Email:nvarchar=, @Company:nvarchar=, "
               "@Phone:nvarchar=555, @Fax:nvarchar=, @Address1:nvarchar=, @Address2:nvarchar=, @City:nvarchar=, "
               "@PostalZip:nvarchar=K2P 1L4, @ProvinceState:nvarchar=, @Country:nvarchar=, @adrId:int=-1";
        // The call takes the address id first and the customer id second, and both go out in that
        // order.
        QTest::newRow("AddCustomerAddress: @adrid, @custid")
            << std::function<void()>([] { DAL_Customers::AddCustomerAddress(5, 31); }) << "DRUFT.AddCustomerAddress"
            << "@adrid:int=5, @custid:int=31";
        // Seconds survive and milliseconds read .000. A date-only conversion would send midnight
        // and fail this row.
        QTest::newRow("SalesReport: datetimes with their time of day")
            << std::function<void()>([=] { DAL_Reports::GetSalesReport(from, to); }) << "DRUFT.SalesReport"
            << "@forDate:datetime=2026-12-01T08:30:15.000, @toDate:datetime=2026-12-16T23:59:59.000";
        QTest::newRow("OrderSummary")
            << std::function<void()>([=] { DAL_Reports::GetOrderSummaryData(from, to); }) << "DRUFT.OrderSummary"
            << "@forDate:datetime=2026-12-01T08:30:15.000, @toDate:datetime=2026-12-16T23:59:59.000";
    }

    // Runs one row: scripts the procedure, calls it, then checks the call kind, the procedure name
    // and the full parameter text.
    void sends()
    {
        QFETCH(std::function<void()>, operation);
        QFETCH(QString, procedure);
        QFETCH(QString, sent);
        // Every procedure answers with what the list reads need; the rest ignore it.
        QVERIFY(m_fake.scriptProc(procedure, productSets({}, {}, Rows{})));
        // Any exception thrown here fails the row, so each operation must also accept the empty
        // three-set reply scripted above.
        operation();
        const QJsonObject call = lastCall();
        QCOMPARE(call.value(u"kind").toString(), u"proc"_qs);
        QCOMPARE(call.value(u"name").toString(), procedure);
        QCOMPARE(lastSent(), sent);
    }

    // With withImages false no parameter goes out at all, which the empty description shows; with
    // true exactly one bit goes out. Empty result sets give an empty list, not a null one.
    void productsForPos_sendsImagesFlagOnlyWhenTrue()
    {
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsForPOS"_qs, productSets({}, {}, Rows{})));
        QVERIFY(DAL_Products::ProductsForPOS(1.13, false)->isEmpty());
        QCOMPARE(lastSent(), QString());
        DAL_Products::ProductsForPOS(1.13, true);
        QCOMPARE(lastSent(), u"@withImages:bit=true"_qs);
    }

    // With Price 10, an OldPrice of 12 is sent as 12, while 10 and 8 are sent as 0. The old price
    // only counts while it is above the current price.
    void productUpdate_oldPriceOnlyWhileDiscounted_data()
    {
        QTest::addColumn<double>("oldPrice");
        QTest::addColumn<QString>("sent");
        QTest::newRow("12 over 10") << 12.0 << "@OldPrice:float=12";
        QTest::newRow("10 at 10") << 10.0 << "@OldPrice:float=0";
        QTest::newRow("8 under 10") << 8.0 << "@OldPrice:float=0";
    }
    // Indexes the parameters by position in ProductUPdate's fixed order: 8 is @TaxEmpt, 10 is
    // @OldPrice and 11 is @UoM, as the full list in sends_data shows.
    void productUpdate_oldPriceOnlyWhileDiscounted()
    {
        QFETCH(double, oldPrice);
        QFETCH(QString, sent);
        // An empty reply is enough here, because the update reads nothing back.
        QVERIFY(m_fake.scriptProc(u"DRUFT.UpdateProduct"_qs, {}));
        ZOLT_Product p;
        p.SetPrice(10);
        p.SetOldPrice(oldPrice);
        // Not taxable, so the inverted flag must read true.
        p.SetIsTaxable(false);
        DAL_Products::ProductUPdate(p);
        const QJsonArray params = lastCall().value(u"params").toArray();
        QCOMPARE(describe(params[10].toObject()), sent);
        QCOMPARE(describe(params[8].toObject()), u"@TaxEmpt:bit=true"_qs);
        // A product without a unit sends an empty text, never a null.
        QCOMPARE(describe(params[11].toObject()), u"@UoM:nvarchar="_qs);
    }

    // ---- the product list

    void productsForPos_mapsProductsTiersAndUnits()
    {
        // All three result sets are present: products, tiers and units.
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsForPOS"_qs, productSets(productRows(), tierRows(), unitRows())));
        // The list keeps the order of the product rows.
        const auto list = DAL_Products::ProductsForPOS(1.13, false);
        QCOMPARE(list->size(), 3);

        const auto& cola = list->at(0);
        QCOMPARE(cola->ProductId(), 1);
        QVERIFY(cola->Active());
        QCOMPARE(cola->Name(), u"Cola 2 L"_qs);
        QCOMPARE(cola->Gtin(), u"0601234567890"_qs);
        QCOMPARE(cola->Sku(), u"SKU-1"_qs);
        QVERIFY(cola->HasTierPrices());
        QCOMPARE(cola->StockQuantity(), 40);
        QCOMPARE(cola->MinStockQty(), 5);
        // The decimal text "2.4900" maps to the double 2.49, and "2.9900" to 2.99.
        QCOMPARE(cola->Price(), 2.49);
        QCOMPARE(cola->OldPrice(), 2.99);
        QVERIFY(cola->IsTaxable());
        // The null image column leaves a null byte array, not an empty one.
        QVERIFY(cola->ImageBinary().isNull());
        QCOMPARE(cola->SoldByWeightUoM(), u"kg"_qs);  // the first unit row counts
        // Tiers 10, 5, 10 in row order come out 5, 10, 10 with the two 10s in row order.
        QList<int> ids, qtys;
        for (const auto& t : *cola->TierPrices()) {
            ids << t->Id();
            qtys << t->Qty();
            // Every tier of a taxable product carries the rate passed to the call. The exempt
            // product's tier gets 1.0 instead.
            QCOMPARE(t->Tax, 1.13);
        }
        QCOMPARE(ids, (QList<int>{12, 11, 13}));
        QCOMPARE(qtys, (QList<int>{5, 10, 10}));
        // After sorting, the first tier is id 12, the one at quantity 5 with price 2.25.
        QCOMPARE(cola->TierPrices()->at(0)->Price(), 2.25);

        const auto& exempt = list->at(1);
        // Null texts map to empty but non-null strings, so code that tests isNull on these fields
        // never sees true.
        QVERIFY(!exempt->Name().isNull() && exempt->Name().isEmpty());
        QVERIFY(!exempt->Gtin().isNull() && exempt->Sku().isEmpty() && exempt->ShortDescription().isEmpty());
        // Null integers and a null price map to 0.
        QCOMPARE(exempt->StockQuantity(), 0);
        QCOMPARE(exempt->Price(), 0.0);
        QVERIFY(!exempt->IsTaxable());
        // The image, given as base64 text in a varbinary column, arrives as raw bytes.
        QCOMPARE(exempt->ImageBinary(), QByteArray("\x89PNG"));
        // A null unit is an empty unit, not a missing one.
        QVERIFY(!exempt->SoldByWeightUoM().isNull() && exempt->SoldByWeightUoM().isEmpty());
        // Product 2 gets only its own tier, id 21. The row for product 42 matches no product and
        // goes nowhere.
        QCOMPARE(exempt->TierPrices()->size(), 1);
        QCOMPARE(exempt->TierPrices()->at(0)->Tax, 1.0);

        const auto& soap = list->at(2);
        // No tier rows give an empty list, never a null one, so callers can iterate without a
        // check. HasTierPrices false comes from the row itself.
        QVERIFY(!soap->HasTierPrices());
        QVERIFY(soap->TierPrices() && soap->TierPrices()->isEmpty());
        // A unit can be in three states: a value (kg), an empty string from a null row, and a null
        // string from no row at all.
        QVERIFY(soap->SoldByWeightUoM().isNull());
    }

    // The columns that have no null rule: a null in any of them must fail the whole list. Every
    // other column of productRows already takes a null without failing in the mapping test.
    void productsForPos_nullWithoutRuleFailsTheList_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("column");
        QTest::newRow("ProductId") << 0 << 0;
        QTest::newRow("Active") << 0 << 1;
        QTest::newRow("HasTierPrices") << 0 << 5;
        QTest::newRow("MarkAsnew") << 0 << 6;
        QTest::newRow("IsTaxExempt") << 0 << 12;
        QTest::newRow("tier Id") << 1 << 0;
        QTest::newRow("tier Quantity") << 1 << 2;
        QTest::newRow("tier Price") << 1 << 3;
    }
    void productsForPos_nullWithoutRuleFailsTheList()
    {
        QFETCH(int, set);
        QFETCH(int, column);
        Rows products = productRows(), tiers = tierRows();
        (set == 0 ? products : tiers)[0][column] = QJsonValue::Null;
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsForPOS"_qs, productSets(products, tiers, unitRows())));
        // Any std::exception passes; the test checks only that no list comes back.
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Products::ProductsForPOS(1.13, false));
    }

    // A reply cut anywhere (among the products, the tiers or the units) fails
    // the whole list with the client's error; no part of it comes back.
    void productsForPos_cutReplyFailsWholly_data()
    {
        // The fraction of the full byte count, measured in a first, uncut run, that reaches the
        // till.
        QTest::addColumn<double>("share");  // of the whole reply that arrives
        // Rows are named after the percentage, for example 0.97 gives "97%".
        for (const double share : {0.1, 0.5, 0.8, 0.97})
            QTest::addRow("%d%%", int(share * 100)) << share;
    }

    void productsForPos_cutReplyFailsWholly()
    {
        QFETCH(double, share);
        Rows products, tiers, units;
        // 2000 products, each with one tier and one unit, with non-ASCII text in the names. This
        // makes the reply long enough that each share cuts inside the product, tier or unit data.
        for (int i = 1; i <= 2000; ++i) {
            products.append({i, true, QStringLiteral("Produkt %1 Grüße").arg(i), QStringLiteral("0%1").arg(600000 + i),
                             QStringLiteral("SKU-%1").arg(i), true, false, i, 1, u"1.2500"_qs, u"0"_qs,
                             u"Frisch vom Hof"_qs, false, QJsonValue()});
            tiers.append({i, i, 2, u"1.1000"_qs});
            units.append({i, u"kg"_qs});
        }
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsForPOS"_qs, productSets(products, tiers, units)));
        const QString direct = m_fake.connectionString();
        const auto through = [&](const CuttingTdsProxy& proxy) {
            // Swaps the fake's port for the proxy's. This relies on the port in the fake's
            // connection string standing between a comma and a semicolon, as in "host,port;".
            return QString(direct).replace(u",%1;"_qs.arg(m_fake.port()), u",%1;"_qs.arg(proxy.port()));
        };
        // The first pass, with keep -1, both checks that the uncut reply maps all 2000 products
        // and measures how many bytes that takes.
        qint64 whole = 0;
        {
            CuttingTdsProxy proxy(m_fake.port(), -1);
            SqlServerDataService::AppConnectionString = through(proxy);
            QCOMPARE(DAL_Products::ProductsForPOS(1.13, false)->size(), 2000);
            // Read while the proxy is alive. The closing brace then destroys it along with its
            // sockets before the cutting proxy opens.
            whole = proxy.passed();
        }
        // With a measured 400000 bytes and a share of 0.5, the till gets the first 200000 bytes;
        // then both ends close.
        CuttingTdsProxy proxy(m_fake.port(), qint64(double(whole) * share));
        SqlServerDataService::AppConnectionString = through(proxy);
        // Stays null unless the call returns. Any return triggers QFAIL, and the final check makes
        // sure no partial list was kept.
        ObservableListPtr<ZOLT_Product> list;
        try {
            list = DAL_Products::ProductsForPOS(1.13, false);
            QFAIL("the cut reply gave a list");
        } catch (const SqlException& e) {
            QVERIFY2(!e.message().isEmpty(), "the error says nothing");
        }
        QVERIFY(!list);
    }

    // A list big enough to be mapped and placed by several threads keeps the
    // row order of its products and, within each product, Qty order with
    // equal quantities in row order, whatever order the tier rows come in.
    void productsForPos_bigListKeepsEveryOrder()
    {
        // 9000 products give 27000 tier rows.
        const int n = 9000;
        Rows products, tiers;
        QList<QJsonArray> tierRows;
        for (int i = 0; i < n; ++i) {
            // 7919 shares no factor with 9000, so i * 7919 mod 9000 visits every value once. The
            // ids cover 100000 to 108999 in a scattered order: i = 1 gives 107919 and i = 2 gives
            // 106838.
            const int id = 100000 + (i * 7919) % n;  // ids in no order
            products.append({id, true, QStringLiteral("P%1").arg(id), u""_qs, u""_qs, true, false, 1, 0, u"1.00"_qs,
                             u"0"_qs, u""_qs, id % 2 == 0, QJsonValue()});
            // Each product gets tier ids 3·id at quantity 10, 3·id+1 at 5, and 3·id+2 at 10.
            for (const auto& [tierId, qty] :
                 {std::pair{3 * id, 10}, std::pair{3 * id + 1, 5}, std::pair{3 * id + 2, 10}})
                tierRows.append({tierId, id, qty, u"2.0000"_qs});
        }
        // 7 shares no factor with 27000, so each row is taken exactly once, in a spread order: i =
        // 1 takes row 7 and i = 3858 takes row 6. A product's three rows end up far apart.
        for (int i = 0; i < tierRows.size(); ++i)  // spread every product's rows over the whole result
            tiers.append(tierRows[(qsizetype(i) * 7) % tierRows.size()]);
        // What each product must get: its tier at 5, then its two at 10 in the order they come.
        QHash<int, QList<int>> expected;
        // Built from the shuffled order: the single tier at 5 goes to the front, and the two tiers
        // at 10 follow in the order they arrive. That is a stable sort by quantity.
        for (const QJsonArray& t : std::as_const(tiers))
            if (t[2].toInt() == 5)
                expected[t[1].toInt()].prepend(t[0].toInt());
            else
                expected[t[1].toInt()].append(t[0].toInt());
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsForPOS"_qs, productSets(products, tiers, Rows{})));
        const auto list = DAL_Products::ProductsForPOS(1.13, false);
        QCOMPARE(list->size(), n);
        for (int i = 0; i < n; ++i) {
            const auto& p = list->at(i);
            // The list must come back in product row order, so the i-th product is the i-th row.
            const int id = products[i][0].toInt();
            QCOMPARE(p->ProductId(), id);
            QList<int> ids;
            for (const auto& t : *p->TierPrices()) {
                ids << t->Id();
                QCOMPARE(t->Tax, id % 2 == 0 ? 1.0 : 1.13);
            }
            // A product with no expected tiers would get an empty list from value(), but every
            // product here has three.
            QCOMPARE(ids, expected.value(id));
        }
    }

    // Tier and unit rows go to every product of their id, should an id
    // repeat, whether the ids lie close together or far apart; each product
    // gets tiers of its own.
    void productsForPos_repeatedIdsShareTheirRows_data()
    {
        // The step sets how far apart the three ids lie: 5, 6, 7 for close ids, or 5, 1000005,
        // 2000005 for far ones.
        QTest::addColumn<int>("step");  // between the ids
        QTest::newRow("close ids") << 1;
        QTest::newRow("far apart") << 1000000;
    }

    void productsForPos_repeatedIdsShareTheirRows()
    {
        QFETCH(int, step);
        const int a = 5, b = 5 + step, c = 5 + 2 * step;
        const auto product = [](int id, const QString& name) {
            return QJsonArray{id, true, name,       u""_qs,  u""_qs, true,        false,
                              1,  0,    u"1.00"_qs, u"0"_qs, u""_qs, id % 2 == 0, QJsonValue()};
        };
        // Id b appears three times, as B1, B2 and B3. Id a has a name with non-ASCII text and an
        // emoji, and it has no tier and no unit.
        const Rows products{product(b, u"B1"_qs), product(a, u"Äpfel 😀"_qs), product(b, u"B2"_qs), product(c, u"C"_qs),
                            product(b, u"B3"_qs)};
        // b's tiers come as id 1 at 10 and id 3 at 2, so they sort to 3,1. c gets id 2. Tier 4
        // goes to id a−1, which matches no product.
        const Rows tiers{{1, b, 10, u"2.00"_qs},
                         {2, c, 5, u"3.00"_qs},
                         {3, b, 2, u"4.00"_qs},
                         {4, a - 1, 1, u"9.00"_qs}};  // no product has the last id
        const Rows units{{c, u"kg"_qs}, {b, u"lb"_qs}};
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsForPOS"_qs, productSets(products, tiers, units)));
        const auto list = DAL_Products::ProductsForPOS(1.13, false);
        QCOMPARE(list->size(), 5);
        QStringList seen;
        for (const auto& p : *list) {
            QStringList ids;
            for (const auto& t : *p->TierPrices())
                ids << QString::number(t->Id());
            // Each entry is name:tier ids:unit. A null unit adds nothing, so a product with
            // neither tiers nor a unit reads "name::".
            seen << p->Name() + u':' + ids.join(u',') + u':' + p->SoldByWeightUoM();
        }
        // Every copy of b gets both tiers and the unit lb, and the list keeps the product row
        // order.
        QCOMPARE(seen, (QStringList{u"B1:3,1:lb"_qs, u"Äpfel 😀::"_qs, u"B2:3,1:lb"_qs, u"C:2:kg"_qs, u"B3:3,1:lb"_qs}));
        // Each product of the id has its own tier records.
        QVERIFY(list->at(0)->TierPrices()->at(0) != list->at(2)->TierPrices()->at(0));
    }

    // ProductsForPOS fails when the unit set is missing, and ProductsForCategory fails with only
    // the product set. Each list needs its full count of result sets.
    void productLists_needAllTheirResultSets()
    {
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsForPOS"_qs, productSets(productRows(), tierRows(), std::nullopt)));
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Products::ProductsForPOS(1.13, false));
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsByCategoryId"_qs,
                                  results({FakeSqlServer::resultSet(kProductColumns, productRows())})));
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Categories::ProductsForCategory(1, 1.13));
    }

    // The same two-set reply serves both procedures. Neither list maps a unit, and both pass their
    // own rate to taxable tiers and 1.0 to exempt ones.
    void productsByCategoryAndManufacturer_haveTiersButNoUnit()
    {
        const QJsonObject reply = productSets(productRows(), tierRows(), std::nullopt);
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsByCategoryId"_qs, reply));
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsByManufacturerId"_qs, reply));
        for (const auto& list :
             {DAL_Categories::ProductsForCategory(2, 1.05), DAL_Manufacturer::ProductsForManufacturer(2, 1.05)}) {
            QCOMPARE(list->size(), 3);
            QVERIFY(list->at(0)->SoldByWeightUoM().isNull());
            QCOMPARE(list->at(0)->TierPrices()->size(), 3);
            QCOMPARE(list->at(0)->TierPrices()->at(0)->Tax, 1.05);
            QCOMPARE(list->at(1)->TierPrices()->at(0)->Tax, 1.0);
        }
    }

    // result() waits for the list. Even with a unit set in the reply, the async list maps no unit.
    void productsForPosAsync_mapsOnAWorkerWithoutUnits()
    {
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsForPOS"_qs, productSets(productRows(), tierRows(), unitRows())));
        const auto list = DAL_Products::ProductsForPOSAsync(1.13, false).result();
        QCOMPARE(list->size(), 3);
        QVERIFY(list->at(0)->SoldByWeightUoM().isNull());
        QCOMPARE(list->at(0)->TierPrices()->size(), 3);

        // Errors of either half come through the task.
        Rows broken = productRows();
        // A null in Active of product 2, a column with no null rule, makes the mapping half fail.
        broken[1][1] = QJsonValue::Null;
        QVERIFY(m_fake.scriptProc(u"DRUFT.ProductsForPOS"_qs, productSets(broken, tierRows(), unitRows())));
        auto mapping = DAL_Products::ProductsForPOSAsync(1.13, false);
        // The mapping failure comes back when the result is read.
        QVERIFY_THROWS_EXCEPTION(std::exception, mapping.result());
        // The procedure now answers with error 50000, so the reading half fails, and this too
        // surfaces through result().
        QVERIFY(m_fake.scriptError(u"DRUFT.ProductsForPOS"_qs, 50000, u"busy"_qs));
        auto reading = DAL_Products::ProductsForPOSAsync(1.13, false);
        QVERIFY_THROWS_EXCEPTION(std::exception, reading.result());
    }

    // ---- scalar answers

    void newProduct_answers_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("expected");
        QTest::newRow("new id") << scalarReply(301) << 301;
        QTest::newRow("duplicate key") << QJsonObject{
            {u"error"_qs,
             QJsonObject{
                 {u"number"_qs, 2601},
                 {u"message"_qs,
                  u"Cannot insert duplicate key row in object 'DRUFT.Product' with unique index 'IX_Product_Gtin'. "
                  "The duplicate key value is (0601234567890)."_qs},
                 {u"severity"_qs,
                  14}}}} << -5;
        QTest::newRow("other letter case")
            << QJsonObject{{u"error"_qs,
                            QJsonObject{{u"number"_qs, 50000}, {u"message"_qs, u"violates Unique Index IX"_qs}}}}
            << -1;
        QTest::newRow("no blank after the words")
            << QJsonObject{{u"error"_qs,
                            QJsonObject{{u"number"_qs, 50000}, {u"message"_qs, u"broken unique index"_qs}}}}
            << -1;
        QTest::newRow("other error")
            << QJsonObject{{u"error"_qs,
                            QJsonObject{{u"number"_qs, 547}, {u"message"_qs, u"The INSERT statement conflicted"_qs}}}}
            << -1;
        QTest::newRow("null scalar") << scalarReply(QJsonValue::Null) << -1;
        QTest::newRow("no row") << results({FakeSqlServer::resultSet({{u"Id"_qs, u"int"_qs}}, {})}) << 0;
    }
    void newProduct_answers()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, expected);
        QVERIFY(m_fake.scriptProc(u"DRUFT.NewProduct"_qs, reply));
        ZOLT_Product p;
        QCOMPARE(DAL_Products::NewProduct(p), expected);
    }

    // Listening and then closing yields a port with no listener, so the connection is refused.
    // NewProduct turns that into -1, while an unreadable Connect Timeout throws instead. Connect
    // Timeout=3 keeps the refused attempt short.
    void newProduct_refusedConnectionIsMinusOne_malformedStringFails()
    {
        ZOLT_Product p;
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        SqlServerDataService::AppConnectionString =
            u"Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=x;Password=y;Connect Timeout=3"_qs.arg(port);
        QCOMPARE(DAL_Products::NewProduct(p), -1);
        SqlServerDataService::AppConnectionString = u"Data Source=127.0.0.1;Connect Timeout=soon"_qs;
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Products::NewProduct(p));
    }

    // Other id-returning calls differ from NewProduct. An empty set gives 0, as it does there, but
    // a null scalar throws where NewProduct gives -1.
    void scalarIds_emptyIsZeroNullFails()
    {
        TierPrice tier;
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddTierPrice"_qs, scalarReply(77)));
        QCOMPARE(DAL_Products::AddTierPrice(tier, 1), 77);
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddCategory"_qs,
                                  results({FakeSqlServer::resultSet({{u"Id"_qs, u"int"_qs}}, {})})));
        QCOMPARE(DAL_Categories::AddNewCategory(u"Tea"_qs, 0), 0);
        QVERIFY(m_fake.scriptProc(u"DRUFT.NewCustomer"_qs, scalarReply(QJsonValue::Null)));
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Customers::AddCustomer(ZOLT_Customer()));
        // A decimal scalar reads as integer too.
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddUpdateCustomerAddress"_qs, scalarReply(u"12"_qs, u"decimal(38,0)"_qs)));
        QCOMPARE(DAL_Customers::AddUpdateCustomerAddress(CustomerAdress()), 12);
    }

    // Text in a varbinary column comes back as raw bytes. A null value and a reply with no result
    // set both give a null array. An int column makes the call fail.
    void getProductImage_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("fails");
        QTest::newRow("picture") << scalarReply(u"AAEC"_qs, u"varbinary(max)"_qs) << QByteArray("\0\1\2", 3) << false;
        QTest::newRow("null") << scalarReply(QJsonValue::Null, u"varbinary(max)"_qs) << QByteArray() << false;
        QTest::newRow("no row") << results({}) << QByteArray() << false;
        QTest::newRow("not bytes") << scalarReply(5) << QByteArray() << true;
    }
    void getProductImage()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QByteArray, expected);
        QFETCH(bool, fails);
        QVERIFY(m_fake.scriptProc(u"DRUFT.GetProductImage"_qs, reply));
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Products::GetProductImage(3));
            return;
        }
        const QByteArray picture = DAL_Products::GetProductImage(3);
        QCOMPARE(picture, expected);
        // QCOMPARE treats a null and an empty QByteArray as equal, so this separate check tells
        // them apart.
        QCOMPARE(picture.isNull(), expected.isNull());
    }

    // A new id is written back into the record. A null scalar keeps whatever id the record had,
    // and an empty set overwrites it with 0.
    void manufacturerSave_writesTheIdBack_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("new id") << scalarReply(12) << 0 << 12;
        QTest::newRow("null keeps the id") << scalarReply(QJsonValue::Null) << 0 << 0;
        QTest::newRow("null keeps an old id") << scalarReply(QJsonValue::Null) << 9 << 9;
        QTest::newRow("no row gives 0") << results({FakeSqlServer::resultSet({{u"Id"_qs, u"int"_qs}}, {})}) << 9 << 0;
    }
    void manufacturerSave_writesTheIdBack()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, before);
        QFETCH(int, after);
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddUpdateManufacturerWithDisplayOrder"_qs, reply));
        ZOLT_Manufacturer m;
        m.SetId(before);
        int notified = 0;
        // Counts PropertyChanged notifications while the subscription object lives.
        const auto notifying = m.PropertyChanged.subscribe([&](auto&&...) { ++notified; });
        DAL_Manufacturer::Save(m);
        QCOMPARE(m.id(), after);
        // The id is written back without raising PropertyChanged.
        QCOMPARE(notified, 0);
    }

    // ---- categories and manufacturers

    void categories_textQueryAndColumns()
    {
        // Categories come from a plain text query, not a procedure, so the fake is scripted by the
        // exact query text.
        const QString query = u"Select * from DRUFT.Categories"_qs;
        const QList<FakeColumn> cols{
            {u"Id"_qs, u"int"_qs},    {u"Name"_qs, u"nvarchar"_qs}, {u"ParentCategoryId"_qs, u"int"_qs},
            {u"Total"_qs, u"int"_qs}, {u"Active"_qs, u"int"_qs},    {u"Extra"_qs, u"nvarchar"_qs}};
        QVERIFY(m_fake.scriptText(
            query,
            results({FakeSqlServer::resultSet(
                cols, {{1, u"Produce"_qs, 0, 18, 17, u"x"_qs}, {2, QJsonValue::Null, 1, 0, 0, QJsonValue::Null}})})));
        // The extra column, Extra, is ignored.
        const auto list = DAL_Categories::Categories();
        QCOMPARE(lastCall().value(u"kind").toString(), u"text"_qs);
        QCOMPARE(lastCall().value(u"text").toString(), query);
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(0)->id(), 1);
        // Total maps to TotalCount and Active to PublishedCount, so 18 and 17 land in those
        // fields.
        QCOMPARE(list->at(0)->TotalCount(), 18);
        QCOMPARE(list->at(0)->PublishedCount(), 17);
        QCOMPARE(list->at(1)->ParentCategoryId(), 1);
        // A null name maps to an empty string. A null ParentCategoryId, in the second script,
        // fails the whole list.
        QVERIFY(!list->at(1)->Name().isNull() && list->at(1)->Name().isEmpty());

        QVERIFY(m_fake.scriptText(
            query, results({FakeSqlServer::resultSet(cols, {{3, u"Tea"_qs, QJsonValue::Null, 1, 1, 0}})})));
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Categories::Categories());
    }

    void manufacturers_columns()
    {
        // The columns come in an order unlike the record's fields. Id is third, yet it maps to id
        // 7, so the columns are matched by name and not by position.
        QVERIFY(m_fake.scriptProc(u"DRUFT.GetManufacturers"_qs,
                                  results({FakeSqlServer::resultSet({{u"PublishedCount"_qs, u"int"_qs},
                                                                     {u"Name"_qs, u"nvarchar"_qs},
                                                                     {u"Id"_qs, u"int"_qs},
                                                                     {u"TotalCount"_qs, u"int"_qs},
                                                                     {u"DisplayOrder"_qs, u"int"_qs}},
                                                                    {{4, u"Fizzwell"_qs, 7, 6, 2}})})));
        const auto list = DAL_Manufacturer::Manufacturers();
        QCOMPARE(list->size(), 1);
        const auto& m = list->at(0);
        QCOMPARE(m->id(), 7);
        QCOMPARE(m->Name(), u"Fizzwell"_qs);
        QCOMPARE(m->DisplayOrder(), 2);
        QCOMPARE(m->TotalCount(), 6);
        QCOMPARE(m->PublishedCount(), 4);
    }

    // ---- order submission

    void submitOrder_tablesAndOutputId()
    {
        // The reply offers three candidates: an output value of 4711, a row count of 3 and a
        // result set holding 99. Only the output value may become the order id.
        QVERIFY(m_fake.scriptProc(
            u"DRUFT.AddPOSOrder"_qs,
            {{u"output"_qs, 4711},
             {u"rowCount"_qs, 3},
             {u"results"_qs, QJsonArray{FakeSqlServer::resultSet({{u"Id"_qs, u"int"_qs}}, {QJsonArray{99}})}}}));
        const auto order = sampleOrder();
        // The output parameter, not a result set or a row count.
        QCOMPARE(DAL_POS::SubmitOrder(*order), 4711);

        // All or nothing: the batch stops at the first failed fill (see tst_sqlclient).
        QVERIFY(lastCall().value(u"text").toString().startsWith(
            u"SET XACT_ABORT ON; SET NOCOUNT ON; DECLARE @zt1 [DRUFT].[OrderItems]; INSERT INTO @zt1 VALUES "_qs));
        // The order's customer id and date are not among these parameters.
        const QJsonArray params = lastCall().value(u"params").toArray();
        // The totals go out as float, with 0.98 showing as 0.97999999999999998 and 1.13 as
        // 1.1299999999999999. The two tables follow, then the output id.
        QCOMPARE(describe(params),
                 u"@ordersubTotal:float=12.5, @taxAmount:float=0.97999999999999998, "
                 "@tax:float=1.1299999999999999, @OrdItems:table DRUFT.OrderItems, "
                 "@payment:table DRUFT.Payment, @OrdId:int=output"_qs);
        // Describes each table cell with an empty name, giving ":type=value" so the cells can be
        // compared as one line.
        auto cells = [](const QJsonValue& row) {
            QStringList out;
            for (const QJsonValue& c : row.toArray())
                out << describe(
                    QJsonObject{{u"name"_qs, u""_qs}, {u"type"_qs, c[u"type"]}, {u"value"_qs, c[u"value"]}});
            return out.join(u' ');
        };
        // Parameter 3 is the line table and parameter 4 the payment table, in the order shown
        // above.
        const QJsonArray lines = params[3][u"rows"].toArray();
        QCOMPARE(lines.size(), 2);
        // Each line goes out as id, quantity and a decimal price, so 2.675 stays exact.
        QCOMPARE(cells(lines[0]), u":int=5 :int=2 :decimal=2.675"_qs);
        QCOMPARE(cells(lines[1]), u":int=9 :int=1 :decimal=7.15"_qs);
        const QJsonArray payment = params[4][u"rows"].toArray();
        QCOMPARE(payment.size(), 1);
        // Debit stands fifth, before the card kinds.
        QCOMPARE(cells(payment[0]),
                 u":float=13.48 :float=0 :float=0 :float=13.48 :bit=true :bit=false :bit=false "
                 ":bit=false :bit=false :bit=false"_qs);
    }

    // The payment row's flags lie at cells 4 to 9, and their order differs from the order of the
    // setters: Discover comes before Amex.
    void submitOrder_cardFlagsByPosition_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("position");
        QTest::newRow("Debit") << "Debit" << 4;
        QTest::newRow("Visa") << "Visa" << 5;
        QTest::newRow("MasterCard") << "MasterCard" << 6;
        QTest::newRow("Discover") << "Discover" << 7;
        QTest::newRow("Amex") << "Amex" << 8;
        QTest::newRow("Other") << "Other" << 9;
    }
    void submitOrder_cardFlagsByPosition()
    {
        QFETCH(QString, flag);
        QFETCH(int, position);
        // Only an output value is scripted, since this test reads nothing but the sent cells.
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddPOSOrder"_qs, {{u"output"_qs, 1}}));
        auto order = sampleOrder();
        // A new payment starts with every flag false, so exactly one flag is set before sending.
        auto pay = std::make_shared<POSPayment>();
        const QHash<QString, std::function<void()>> set{{u"Debit"_qs, [&] { pay->SetDebit(true); }},
                                                        {u"Visa"_qs, [&] { pay->SetVisa(true); }},
                                                        {u"MasterCard"_qs, [&] { pay->SetMasterCard(true); }},
                                                        {u"Discover"_qs, [&] { pay->SetDiscover(true); }},
                                                        {u"Amex"_qs, [&] { pay->SetAmex(true); }},
                                                        {u"Other"_qs, [&] { pay->SetOther(true); }}};
        set[flag]();
        order->SetPayment(pay);
        DAL_POS::SubmitOrder(*order);
        // The first and only row of the payment table.
        const QJsonArray row = lastCall()[u"params"][4][u"rows"][0].toArray();
        // The chosen flag must be the only true one among the six positions.
        for (int i = 4; i < 10; ++i)
            QCOMPARE(row[i][u"value"].toBool(), i == position);
    }

    // An empty line list still sends the table parameter, with zero rows, next to one payment row,
    // and the output id still comes back.
    void submitOrder_emptyLinesStillSendOnePayment()
    {
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddPOSOrder"_qs, {{u"output"_qs, 2}}));
        auto order = sampleOrder();
        order->SetOrderItems(std::make_shared<RecordList<POSOrderItems>>());
        QCOMPARE(DAL_POS::SubmitOrder(*order), 2);
        QCOMPARE(lastCall()[u"params"][3][u"rows"].toArray().size(), 0);
        QCOMPARE(lastCall()[u"params"][4][u"rows"].toArray().size(), 1);
    }

    // Each broken order must throw ZoltError before any connection is opened. The empty call list
    // afterwards shows that nothing reached the server.
    void submitOrder_withoutPaymentOrLinesOrWithANullLineFailsBeforeTheDatabase()
    {
        auto noPayment = sampleOrder();
        noPayment->SetPayment(nullptr);
        auto noLines = sampleOrder();
        noLines->SetOrderItems(nullptr);
        // Not even a connection: a connection string that cannot be read would fail first otherwise.
        SqlServerDataService::AppConnectionString = u"Data Source=127.0.0.1;Connect Timeout=soon"_qs;
        QVERIFY_THROWS_EXCEPTION(ZoltError, DAL_POS::SubmitOrder(*noPayment));
        QVERIFY_THROWS_EXCEPTION(ZoltError, DAL_POS::SubmitOrder(*noLines));
        auto nullLine = sampleOrder();
        // Appends a null entry to an otherwise valid item list, which must also be refused.
        nullLine->OrderItems()->append(nullptr);
        QVERIFY_THROWS_EXCEPTION(ZoltError, DAL_POS::SubmitOrder(*nullLine));
        QVERIFY(m_fake.calls().isEmpty());
    }

    // A reply without an output value fails, and a procedure error must keep its message text in
    // what().
    void submitOrder_missingOutputOrProcedureErrorFails()
    {
        QVERIFY(m_fake.scriptProc(u"DRUFT.AddPOSOrder"_qs, {}));
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_POS::SubmitOrder(*sampleOrder()));
        QVERIFY(m_fake.scriptError(u"DRUFT.AddPOSOrder"_qs, 50000, u"Out of paper"_qs));
        try {
            DAL_POS::SubmitOrder(*sampleOrder());
            QFAIL("no error");
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(u"Out of paper"_qs), e.what());
        }
    }

    // ---- reports

    void reports_tableFormKeepsColumnsAndTypes()
    {
        QVERIFY(m_fake.scriptProc(
            u"DRUFT.SalesReport"_qs,
            results(
                {FakeSqlServer::resultSet(
                     {{u"ProductId"_qs, u"int"_qs}, {u"Sales"_qs, u"decimal(18,4)"_qs}, {u"Extra"_qs, u"nvarchar"_qs}},
                     {{3, u"10.5000"_qs, u"x"_qs}, {4, QJsonValue::Null, QJsonValue::Null}}),
                 FakeSqlServer::resultSet({{u"Other"_qs, u"int"_qs}}, {{1}})})));
        // The date range here does not matter, since the reply is scripted.
        const SqlTable t = DAL_Reports::GetSalesReport(QDateTime::currentDateTime(), QDateTime::currentDateTime());
        QCOMPARE(t.columnCount(), 3);
        QCOMPARE(t.columns[1].name, u"Sales"_qs);
        // Column names and SQL types carry over, so the decimal column reports SqlType::Decimal.
        QCOMPARE(t.columns[1].type, SqlType::Decimal);
        QCOMPARE(t.columns[2].name, u"Extra"_qs);
        QCOMPARE(t.rowCount(), 2);
        // Decimals keep their digits as text, so "10.5000" keeps its trailing zeros.
        QCOMPARE(t.rows[0][1].toDecimal().digits, u"10.5000"_qs);
        // A null cell stays null and is not turned into 0.
        QVERIFY(t.rows[1][1].isNull());
    }

    // A result set with no rows still gives the table its column. The mapped list comes back empty
    // even though most of the columns it reads are missing.
    void reports_emptyRangeGivesColumnsAndEmptyList()
    {
        QVERIFY(m_fake.scriptProc(u"DRUFT.OrderSummary"_qs,
                                  results({FakeSqlServer::resultSet({{u"OrderId"_qs, u"int"_qs}}, {})})));
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(DAL_Reports::GetOrderSummary(now, now).columnCount(), 1);
        // No row to map, so the missing columns do not matter.
        QVERIFY(DAL_Reports::GetOrderSummaryData(now, now).isEmpty());
    }

    void salesReportData_mapsAndNulls()
    {
        const QList<FakeColumn> cols{{u"ProductId"_qs, u"int"_qs},
                                     {u"ProductName"_qs, u"nvarchar"_qs},
                                     {u"Sku"_qs, u"nvarchar"_qs},
                                     {u"Gtin"_qs, u"nvarchar"_qs},
                                     {u"CurrentUnitPrice"_qs, u"decimal(18,4)"_qs},
                                     {u"OrderCount"_qs, u"int"_qs},
                                     {u"UnitsSold"_qs, u"int"_qs},
                                     {u"AvgPrice"_qs, u"decimal(18,4)"_qs},
                                     {u"AvgPriceInclTax"_qs, u"decimal(18,4)"_qs},
                                     {u"Sales"_qs, u"decimal(18,4)"_qs},
                                     {u"Tax"_qs, u"decimal(18,4)"_qs},
                                     {u"TotalSales"_qs, u"decimal(18,4)"_qs}};
        // One null for each of the 12 columns, the row that must map to zeros and empty strings.
        QJsonArray nulls;
        for (int i = 0; i < cols.size(); ++i)
            nulls.append(QJsonValue::Null);
        QVERIFY(m_fake.scriptProc(
            u"DRUFT.SalesReport"_qs,
            results({FakeSqlServer::resultSet(cols,
                                              {{7, u"Cola"_qs, u"SKU-7"_qs, u"0601"_qs, u"2.4900"_qs, 3, 5,
                                                u"2.3000"_qs, u"2.5990"_qs, u"11.5000"_qs, u"1.4950"_qs, u"12.9950"_qs},
                                               nulls})})));
        const QDateTime now = QDateTime::currentDateTime();
        const auto rows = DAL_Reports::GetSalesReportData(now, now);
        QCOMPARE(rows.size(), 2);
        const auto& r = *rows[0];
        QCOMPARE(r.ProductId(), 7);
        QCOMPARE(r.SKU(), u"SKU-7"_qs);
        QCOMPARE(r.GTIN(), u"0601"_qs);
        QCOMPARE(r.OrderCount(), 3);
        QCOMPARE(r.UnitsSold(), 5);
        // Decimal compares by value, so "2.5990" equals 2.599.
        QCOMPARE(r.AvgPriceInclTax(), *Decimal::TryParse("2.599"));
        QCOMPARE(r.TotalSales(), *Decimal::TryParse("12.995"));
        QCOMPARE(r.CurrentUnitPrice(), *Decimal::TryParse("2.49"));
        const auto& z = *rows[1];
        QCOMPARE(z.ProductId(), 0);
        // Null decimals map to zero and null integers to 0.
        QVERIFY(z.Sales().isZero() && z.Tax().isZero() && z.CurrentUnitPrice().isZero());
        QVERIFY(!z.ProductName().isNull() && z.ProductName().isEmpty() && z.SKU().isEmpty());

        // A text where a number belongs fails the list, a null never does.
        QJsonArray bad = nulls;
        // Cell 6 is UnitsSold. Text in an int column fails the whole list, while the all-null row
        // above never does.
        bad[6] = u"many"_qs;
        QVERIFY(m_fake.scriptProc(u"DRUFT.SalesReport"_qs, results({FakeSqlServer::resultSet(cols, {bad})})));
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Reports::GetSalesReportData(now, now));
    }

    // Float columns are read back into decimals through 15 significant digits. 0.1 + 0.2, which is
    // 0.30000000000000004 as a double, becomes 0.3, and 1e-30 falls below the decimal's last place
    // and becomes 0.
    void salesReportData_floatColumnsKeep15Digits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sum of doubles") << 0.1 + 0.2 << "0.3";
        // Its 17-digit form would round to 1.03 on the report; the decimal 1.025 rounds to 1.02.
        QTest::newRow("just above a half cent") << 1.0250000000000001 << "1.025";
        // As a double, 2.675 lies just below 2.675, yet at 15 digits it still reads 2.675.
        QTest::newRow("just below a half cent") << 2.675 << "2.675";
        QTest::newRow("below the decimal's last place") << 1e-30 << "0";
    }

    void salesReportData_floatColumnsKeep15Digits()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        // A report whose amounts the procedure computes in float.
        QList<FakeColumn> cols;
        QJsonArray row;
        // The column order differs from the other sales report test, so the mapping must go by
        // name.
        for (const char* name : {"OrderCount", "ProductId", "UnitsSold", "AvgPrice", "AvgPriceInclTax", "Sales", "Tax",
                                 "TotalSales", "ProductName", "CurrentUnitPrice", "Sku", "Gtin"}) {
            // Only AvgPrice, AvgPriceInclTax and Sales are float columns. The rest are int columns
            // holding nulls, including the text fields, which then map to empty strings.
            const bool amount = QByteArrayView(name).startsWith("Avg") || QByteArrayView(name) == "Sales";
            cols.append({QString::fromLatin1(name), amount ? u"float"_qs : u"int"_qs});
            row.append(amount ? QJsonValue(value) : QJsonValue());
        }
        QVERIFY(m_fake.scriptProc(u"DRUFT.SalesReport"_qs, results({FakeSqlServer::resultSet(cols, {row})})));
        const QDateTime now = QDateTime::currentDateTime();
        const auto rows = DAL_Reports::GetSalesReportData(now, now);
        QCOMPARE(rows.size(), 1);
        const Decimal want = Decimal::Parse(expected);
        QCOMPARE(rows[0]->AvgPrice(), want);
        QCOMPARE(rows[0]->AvgPriceInclTax(), want);
        QCOMPARE(rows[0]->Sales(), want);
    }

    void orderSummaryData_allNullRowAndPaymentless()
    {
        const QStringList names{u"OrderId"_qs,
                                u"Id"_qs,
                                u"ProductId"_qs,
                                u"Quantity"_qs,
                                u"UnitPrice"_qs,
                                u"UnitTax"_qs,
                                u"UnitPriceInclTax"_qs,
                                u"Price"_qs,
                                u"TaxAmount"_qs,
                                u"PriceInclTax"_qs,
                                u"ProductName"_qs,
                                u"CurrentPrice"_qs,
                                u"Sku"_qs,
                                u"Gtin"_qs,
                                u"CustomOrderNumber"_qs,
                                u"Orderdate"_qs,
                                u"PaymentTotal"_qs,
                                u"Cash"_qs,
                                u"OnCard"_qs,
                                u"Change"_qs,
                                u"Debit"_qs,
                                u"Visa"_qs,
                                u"MasterCard"_qs,
                                u"Amex"_qs,
                                u"Other"_qs,
                                u"Discover"_qs};
        QList<FakeColumn> cols;
        QJsonArray line, nulls;
        for (const QString& n : names) {
            // The type follows the column's name or position. Orderdate is datetime and the four
            // text fields are nvarchar. Indexes 20 and up, Debit to Discover, are bit. Indexes 0
            // to 3, OrderId to Quantity, are int. Every other column is decimal(18,4): Cash, at
            // index 17, is decimal.
            const QString type = n == u"Orderdate"                                                  ? u"datetime"_qs
                : (n == u"ProductName" || n == u"Sku" || n == u"Gtin" || n == u"CustomOrderNumber") ? u"nvarchar"_qs
                : names.indexOf(n) >= 20                                                            ? u"bit"_qs
                : names.indexOf(n) < 4                                                              ? u"int"_qs
                                       : u"decimal(18,4)"_qs;
            cols.append({n, type});
            nulls.append(QJsonValue::Null);
        }
        // A full order line whose 10 payment columns are all null, as an order without a payment
        // row gives.
        line = {41,
                122,
                7,
                4,
                u"2.6750"_qs,
                u"0.3478"_qs,
                u"3.0228"_qs,
                u"10.7000"_qs,
                u"1.3912"_qs,
                u"12.0912"_qs,
                u"Cola"_qs,
                u"2.4900"_qs,
                u"SKU-7"_qs,
                u"0601"_qs,
                u"POS-000041"_qs,
                u"2026-12-16T14:05:30.000"_qs,
                QJsonValue::Null,
                QJsonValue::Null,
                QJsonValue::Null,
                QJsonValue::Null,
                QJsonValue::Null,
                QJsonValue::Null,
                QJsonValue::Null,
                QJsonValue::Null,
                QJsonValue::Null,
                QJsonValue::Null};
        // Two rows: the line, then a row with a null in every column.
        QVERIFY(m_fake.scriptProc(u"DRUFT.OrderSummary"_qs, results({FakeSqlServer::resultSet(cols, {line, nulls})})));
        const QDateTime now = QDateTime::currentDateTime();
        const auto rows = DAL_Reports::GetOrderSummaryData(now, now);
        QCOMPARE(rows.size(), 2);
        const auto& l = *rows[0];
        QCOMPARE(l.OrderId(), 41);
        QCOMPARE(l.Quantity(), 4);
        QCOMPARE(l.UnitTax(), *Decimal::TryParse("0.3478"));
        QCOMPARE(l.Sku(), u"SKU-7"_qs);
        QCOMPARE(l.CustomOrderNumber(), u"POS-000041"_qs);
        // The datetime text maps to local date and time, to the second.
        QCOMPARE(l.Orderdate(), QDateTime(QDate(2026, 12, 16), QTime(14, 5, 30)));
        // An order without its payment row still maps: no flags, no amounts.
        QVERIFY(l.PaymentTotal().isZero() && l.Cash().isZero() && l.Change().isZero());
        QVERIFY(!l.Debit() && !l.Visa() && !l.MasterCard() && !l.Amex() && !l.Other() && !l.Discover());
        const auto& z = *rows[1];
        QCOMPARE(z.OrderId(), 0);
        // A null date maps to 1 January of year 1 at midnight, not to a null QDateTime.
        QCOMPARE(z.Orderdate(), QDateTime(QDate(1, 1, 1), QTime(0, 0)));
        QVERIFY(z.Gtin().isEmpty() && !z.Gtin().isNull());
    }

    // ---- customers

    void customers_filterAndAddresses()
    {
        // Customer columns, matched by name in the mapping.
        const QList<FakeColumn> custCols{
            {u"id"_qs, u"int"_qs},       {u"FirstName"_qs, u"nvarchar"_qs}, {u"LastName"_qs, u"nvarchar"_qs},
            {u"Business"_qs, u"bit"_qs}, {u"Company"_qs, u"nvarchar"_qs},   {u"Email"_qs, u"nvarchar"_qs}};
        // Address rows start with the id of the customer they belong to; id is an int and every
        // other column is text.
        QList<FakeColumn> adrCols{{u"Customer_Id"_qs, u"int"_qs}};
        for (const char* n : {"id", "FirstName", "LastName", "Email", "Company", "Country", "ProvinceState", "City",
                              "Address1", "Address2", "ZipPostalCode", "PhoneNumber", "FaxNumber"})
            adrCols.append({QLatin1String(n), n == std::string_view("id") ? u"int"_qs : u"nvarchar"_qs});
        const QJsonValue n = QJsonValue::Null;
        // Only the owner, the address id and the two names vary. Company, Address2 and FaxNumber
        // are null in every row.
        auto address = [&](int owner, int id, const QJsonValue& first, const QJsonValue& last) {
            return QJsonArray{owner,
                              id,
                              first,
                              last,
                              u"e@x"_qs,
                              n,
                              u"Canada"_qs,
                              u"ON"_qs,
                              u"Lakeside"_qs,
                              u"9 Harbour Rd"_qs,
                              n,
                              u"K2P 1L4"_qs,
                              u"555-0101"_qs,
                              n};
        };
        QVERIFY(m_fake.scriptProc(
            u"DRUFT.CustomersWithAddress"_qs,
            results(
                {FakeSqlServer::resultSet(
                     custCols,
                     {{1, u"Jo"_qs, u"Lopez"_qs, false, n, u"jo@x"_qs},  // 2-character first name, no address: left out
                      {2, u"Jo"_qs, u"Lopez"_qs, false, n, n},  // listed through its address
                      {3, n, n, true, u"Corner Cafe"_qs, n},  // null names, qualifying address
                      {4, u"Ann"_qs, u"Bee"_qs, false, n, n},  // both names long enough
                      {5, u"Al"_qs, u"Wu"_qs, false, n, n},  // short names, short-named address
                      {6, u"Zoë"_qs, u"Ng"_qs, false, n, n}}),
                 FakeSqlServer::resultSet(adrCols,
                                          {address(3, 31, u"Front"_qs, u"Desk"_qs), address(2, 21, u"Jo"_qs, u"Lee"_qs),
                                           address(2, 22, n, n), address(5, 51, u"Al"_qs, u"Wu"_qs),
                                           address(99, 991, u"Nobody"_qs, n)})})));
        // Only customers 2, 3 and 4 come back, in customer row order. The address for owner 99
        // matches no customer.
        const auto list = DAL_Customers::GetCustomers();
        QList<int> ids;
        for (const auto& c : *list)
            ids << c->CustomerId();
        QCOMPARE(ids, (QList<int>{2, 3, 4}));

        const auto& two = list->at(0);
        // Customer 2 gets both of its addresses, 21 and 22, in row order. Address 22 has null
        // names.
        QCOMPARE(two->Adresses()->size(), 2);
        QCOMPARE(two->Adresses()->at(0)->AddressId(), 21);
        QCOMPARE(two->Adresses()->at(1)->AddressId(), 22);
        const auto& adr = two->Adresses()->at(0);
        QCOMPARE(adr->PostalCode(), u"K2P 1L4"_qs);
        QCOMPARE(adr->Phone(), u"555-0101"_qs);
        QCOMPARE(adr->City(), u"Lakeside"_qs);
        // A null fax maps to an empty, non-null string.
        QVERIFY(adr->Fax().isEmpty() && !adr->Fax().isNull());
        const auto& three = list->at(1);
        QVERIFY(three->Business());
        // Null names of a listed customer map to empty strings.
        QVERIFY(three->FirstName().isEmpty() && !three->FirstName().isNull());
        // No address rows: an empty list, not a missing one.
        QVERIFY(list->at(2)->Adresses() && list->at(2)->Adresses()->isEmpty());
    }

    // A null Business fails the list even though the address set is present. A reply without the
    // address set fails too, even when every customer row is valid.
    void customers_nullIdOrBusinessFails()
    {
        const QList<FakeColumn> custCols{
            {u"id"_qs, u"int"_qs},       {u"FirstName"_qs, u"nvarchar"_qs}, {u"LastName"_qs, u"nvarchar"_qs},
            {u"Business"_qs, u"bit"_qs}, {u"Company"_qs, u"nvarchar"_qs},   {u"Email"_qs, u"nvarchar"_qs}};
        const QJsonObject noAddresses = FakeSqlServer::resultSet({{u"Customer_Id"_qs, u"int"_qs}}, {});
        QVERIFY(m_fake.scriptProc(
            u"DRUFT.CustomersWithAddress"_qs,
            results(
                {FakeSqlServer::resultSet(custCols, {{1, u"Anna"_qs, u"Berg"_qs, QJsonValue::Null, u""_qs, u""_qs}}),
                 noAddresses})));
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Customers::GetCustomers());
        QVERIFY(m_fake.scriptProc(
            u"DRUFT.CustomersWithAddress"_qs,
            results({FakeSqlServer::resultSet(custCols, {{1, u"Anna"_qs, u"Berg"_qs, true, u""_qs, u""_qs}})})));
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Customers::GetCustomers());  // one result set only
    }

    // ---- errors pass through

    void clientErrorsReachTheCaller()
    {
        // A foreign-key error from the procedure reaches the caller as an exception.
        QVERIFY(m_fake.scriptError(u"DRUFT.DeleteProduct"_qs, 547, u"The DELETE statement conflicted"_qs));
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Products::DeleteProduct(1));
        // Unknown procedure.
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_Manufacturer::Manufacturers());
    }

    // Without the service that holds the connection string in use, a call
    // fails with a message of its own before any connection is tried.
    void callWithoutConnectionStringSourceFailsClearly()
    {
        // Counted before the call, so the later check can show that no login was attempted.
        const qsizetype loginsBefore = m_fake.logins().size();
        Dal::SetConnectionStringSource(nullptr);
        // The scope guard restores the usual source when the test ends, even if it fails, so later
        // tests still find their connection string.
        const auto restore =
            qScopeGuard([] { Dal::SetConnectionStringSource(&SqlServerDataService::GetConnectionString); });
        try {
            DAL_Products::DeleteProduct(1);
            QFAIL("the call went ahead without a connection string");
        } catch (const SqlException& e) {
            // The exact message is expected, not just any SqlException.
            QCOMPARE(e.message(), u"No connection string is configured for the database."_qs);
        }
        QCOMPARE(m_fake.logins().size(), loginsBefore);
        // Nothing was sent, and the call list is empty because init cleared it.
        QVERIFY(m_fake.calls().isEmpty());
    }
};

ZOLT_TEST_GUILESS_MAIN(TestDal)
#include "tst_dal.moc"
