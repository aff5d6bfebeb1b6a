// The DAL_ classes end to end against the fake SQL Server in shop-database
// mode: the shop's procedures run on a real (SQLite) database behind the real
// ODBC driver, so what one call stores the next one reads back.

#include "data-access/DAL_Categories.h"
#include "data-access/DAL_Customers.h"
#include "data-access/DAL_Manufacturer.h"
#include "data-access/DAL_POS.h"
#include "data-access/DAL_Products.h"
#include "data-access/DAL_Reports.h"
#include "services/SqlServerDataService.h"

#include "support/FakeShopServer.h"
#include "support/TestMain.h"

#include <QtTest>

using namespace ZOLT::Win10::Core::Helpers;
using namespace ZOLT::Win10::Core::Models;
using ZOLT::Win10::Core::Services::SqlServerDataService;
using ZoltTest::FakeShopServer;

namespace {

// Walks the list linearly and returns nullptr when no product has the id, so callers use it both
// to fetch a product and to prove one is gone.
std::shared_ptr<ZOLT_Product> findProduct(const ObservableListPtr<ZOLT_Product>& list, int id)
{
    for (const auto& p : *list)
        if (p->ProductId() == id)
            return p;
    return nullptr;
}

// Builds an unsaved product whose SKU is taken from the last four digits of the GTIN, e.g.
// "0601000000017" gives "SKU-0017".
std::shared_ptr<ZOLT_Product> product(const QString& name, const QString& gtin, bool taxable, double price)
{
    auto p = std::make_shared<ZOLT_Product>();
    p->SetName(name);
    p->SetSku(u"SKU-"_qs + gtin.right(4));
    p->SetGtin(gtin);
    p->SetIsTaxable(taxable);
    p->SetPrice(price);
    return p;
}

int newProduct(const QString& name, const QString& gtin, bool taxable, double price)
{
    return DAL_Products::NewProduct(*product(name, gtin, taxable, price));
}

// Builds one order line; SetId carries the product id, not a line id.
std::shared_ptr<POSOrderItems> line(int productId, int qty, double price)
{
    auto item = std::make_shared<POSOrderItems>();
    item->SetId(productId);
    item->SetQty(qty);
    item->SetPrice(price);
    return item;
}

}  // namespace

class TestDalShop : public QObject
{
    Q_OBJECT

private:
    // Shared by every test, so data stored by one test is still there in the next; range and count
    // checks below allow for that.
    FakeShopServer m_shop;

private slots:
    // Runs before any test. The DAL calls read the static AppConnectionString, so it must point at
    // the fake server first. The seeded test passes true and finds 300 products, so passing false
    // here leaves the tests to build their own data.
    void initTestCase()
    {
        QVERIFY2(m_shop.start(false), qPrintable(m_shop.error()));
        SqlServerDataService::AppConnectionString = m_shop.connectionString();
    }

    void product_createAddTiersUpdateAndReadBack()
    {
        const auto draft = product(u"Sourdough Loaf"_qs, u"0601000000017"_qs, false, 4.29);
        // The test expects a positive id on success and, in the next check, -5 for a duplicate
        // GTIN.
        const int id = DAL_Products::NewProduct(*draft);
        QVERIFY(id > 0);
        // The same bar code again is refused by the unique index.
        QCOMPARE(newProduct(u"Other"_qs, u"0601000000017"_qs, true, 1), -5);

        TierPrice tier;
        int tierIds[3];
        // The quantities 10, 5, 10 include a repeat, so the read-back below shows how tiers with
        // equal quantities are ordered.
        for (int i = 0; const auto& [qty, price] : {std::pair{10, 3.5}, std::pair{5, 3.9}, std::pair{10, 3.25}}) {
            tier.SetQty(qty);
            tier.SetPrice(price);
            tierIds[i++] = DAL_Products::AddTierPrice(tier, id);
        }
        // Tier ids come back increasing in the order the tiers were added.
        QVERIFY(tierIds[0] > 0 && tierIds[1] > tierIds[0]);

        // Reuses the draft as an update: the id just returned selects the row, and the other
        // setters change stock, state, old price and unit.
        draft->SetProductId(id);
        draft->SetStockQuantity(25);
        draft->SetActive(true);
        draft->SetOldPrice(4.99);
        draft->SetSoldByWeightUoM(u"kg"_qs);
        DAL_Products::ProductUPdate(*draft);

        // 1.13 is the tax factor passed to the list; false leaves pictures out.
        const auto read = findProduct(DAL_Products::ProductsForPOS(1.13, false), id);
        QVERIFY(read);
        QCOMPARE(read->Name(), u"Sourdough Loaf"_qs);
        QCOMPARE(read->Price(), 4.29);
        QCOMPARE(read->OldPrice(), 4.99);
        // Discounted is expected here with an old price of 4.99 above the price of 4.29.
        QVERIFY(read->Discounted());
        QCOMPARE(read->StockQuantity(), 25);
        QVERIFY(!read->IsTaxable());
        QVERIFY(read->HasTierPrices());
        QCOMPARE(read->SoldByWeightUoM(), u"kg"_qs);
        // Tiers come back sorted by quantity, and equal quantities in the order they were added:
        // qty 5 first, then the 3.5 tier (tierIds[0]), then the 3.25 tier.
        QCOMPARE(read->TierPrices()->size(), 3);
        QCOMPARE(read->TierPrices()->at(0)->Qty(), 5);
        QCOMPARE(read->TierPrices()->at(1)->Id(), tierIds[0]);
        QCOMPARE(read->TierPrices()->at(2)->Price(), 3.25);
        // The product is not taxable, so the tier's Tax is expected to be 1.0 even though the list
        // was read with 1.13.
        QCOMPARE(read->TierPrices()->at(2)->Tax, 1.0);

        // Reuses the tier object: with an id set, UpdateTierPrice changes the qty 5 tier to qty 2
        // at 4.1, which then sorts first.
        tier.SetId(tierIds[1]);
        tier.SetQty(2);
        tier.SetPrice(4.1);
        DAL_Products::UpdateTierPrice(tier);
        DAL_Products::DeleteTierPrice(tierIds[2]);
        const auto again = findProduct(DAL_Products::ProductsForPOS(1.13, false), id);
        QCOMPARE(again->TierPrices()->size(), 2);
        QCOMPARE(again->TierPrices()->at(0)->Qty(), 2);
        QCOMPARE(again->TierPrices()->at(0)->Price(), 4.1);
    }

    void product_gtinPictureAndDelete()
    {
        const int a = newProduct(u"Cola 2 L"_qs, u"0602000000016"_qs, true, 2.49);
        const int b = newProduct(u"Ginger Ale 2 L"_qs, u"0602000000023"_qs, true, 2.49);
        QVERIFY(a > 0 && b > 0);
        // Unlike NewProduct's -5, UpdateGTIN reports a duplicate by throwing, with "unique index "
        // in the message.
        try {
            DAL_Products::UpdateGTIN(b, u"0602000000016"_qs);
            QFAIL("a duplicate bar code was stored");
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(u"unique index "_qs), e.what());
        }
        DAL_Products::UpdateGTIN(b, u"0602000000030"_qs);
        QCOMPARE(findProduct(DAL_Products::ProductsForPOS(1.13, false), b)->Gtin(), u"0602000000030"_qs);

        // Before any picture is saved the image comes back as a null QByteArray, not an empty one.
        QVERIFY(DAL_Products::GetProductImage(a).isNull());
        // 20,000 bytes filled with i*7 taken modulo 256, so any truncation or reordering in the
        // round trip changes the bytes.
        QByteArray picture(20000, '\0');
        for (int i = 0; i < picture.size(); ++i)
            picture[i] = char(i * 7);
        DAL_Products::SaveNewPic(a, picture);
        QCOMPARE(DAL_Products::GetProductImage(a), picture);
        // The list carries pictures only when asked.
        QVERIFY(findProduct(DAL_Products::ProductsForPOS(1.13, false), a)->ImageBinary().isNull());
        QCOMPARE(findProduct(DAL_Products::ProductsForPOS(1.13, true), a)->ImageBinary(), picture);

        // After deleting, the product no longer shows up in the POS list.
        DAL_Products::DeleteProduct(a);
        QVERIFY(!findProduct(DAL_Products::ProductsForPOS(1.13, false), a));
    }

    void categoriesAndManufacturers()
    {
        const int pantry = DAL_Categories::AddNewCategory(u"Pantry"_qs, 0);
        // The second argument is the parent id; 0 is passed for a top-level category.
        const int pasta = DAL_Categories::AddNewCategory(u"Pasta & Rice"_qs, pantry);
        QVERIFY(pantry > 0 && pasta > pantry);
        const int spaghetti = newProduct(u"Spaghetti 450 g"_qs, u"0603000000015"_qs, false, 1.99);
        DAL_Categories::UpdateProductCategory(pasta, spaghetti);

        const auto categories = DAL_Categories::Categories();
        std::shared_ptr<ZOLT_Category> found;
        for (const auto& c : *categories)
            if (c->id() == pasta)
                found = c;
        QVERIFY(found);
        QCOMPARE(found->Name(), u"Pasta & Rice"_qs);
        QCOMPARE(found->ParentCategoryId(), pantry);
        // TotalCount counts the products linked to the category: one after the spaghetti is moved
        // into it.
        QCOMPARE(found->TotalCount(), 1);
        const auto inPasta = DAL_Categories::ProductsForCategory(pasta, 1.13);
        QCOMPARE(inPasta->size(), 1);
        QCOMPARE(inPasta->at(0)->ProductId(), spaghetti);

        ZOLT_Manufacturer maker;
        maker.SetName(u"Bella Tavola"_qs);
        maker.SetDisplayOrder(3);
        // On the first save Save writes the new id back into maker; the second save below keeps
        // that id, so it updates the same row.
        DAL_Manufacturer::Save(maker);
        QVERIFY(maker.id() > 0);
        maker.SetName(u"Bella Tavola Foods"_qs);
        const int makerId = maker.id();
        DAL_Manufacturer::Save(maker);
        QCOMPARE(maker.id(), makerId);
        DAL_Manufacturer::UpdateProductManufacturer(makerId, spaghetti);
        std::shared_ptr<ZOLT_Manufacturer> listed;
        const auto makers = DAL_Manufacturer::Manufacturers();
        for (const auto& m : *makers)
            if (m->id() == makerId)
                listed = m;
        QVERIFY(listed);
        QCOMPARE(listed->Name(), u"Bella Tavola Foods"_qs);
        QCOMPARE(listed->TotalCount(), 1);
        QCOMPARE(DAL_Manufacturer::ProductsForManufacturer(makerId, 1.13)->at(0)->ProductId(), spaghetti);

        // Deletes the manufacturer and the category, then checks that neither list still holds
        // their ids.
        DAL_Manufacturer::Delete(makerId);
        DAL_Categories::DeleteCategory(pasta);
        const auto makersLeft = DAL_Manufacturer::Manufacturers();
        for (const auto& m : *makersLeft)
            QVERIFY(m->id() != makerId);
        const auto categoriesLeft = DAL_Categories::Categories();
        for (const auto& c : *categoriesLeft)
            QVERIFY(c->id() != pasta);
    }

    void order_submitAndReadBothReports()
    {
        const int cola = newProduct(u"Cola 355 mL"_qs, u"0604000000014"_qs, true, 1.25);
        const int milk = newProduct(u"Milk 1 L"_qs, u"0604000000021"_qs, false, 2.39);
        // The report window runs from a minute before to a minute after the submits, so it covers
        // this test's orders.
        const QDateTime from = QDateTime::currentDateTime().addSecs(-60);

        // As the till sends an order: the sum of its lines with tax in, and that tax.
        POSOrder order;
        // 2 x 1.25 + 2.39 = 4.89, tax 0.13 x 2.50 = 0.325 rounded to 0.33, and 4.89 + 0.33 = 5.22.
        order.SetOrderSubTotal(5.22);
        order.SetTaxAmount(0.33);
        order.SetTaxRate(1.13);
        auto items = std::make_shared<RecordList<POSOrderItems>>();
        items->append(line(cola, 2, 1.25));
        items->append(line(milk, 1, 2.39));
        order.SetOrderItems(items);
        auto pay = std::make_shared<POSPayment>();
        pay->SetTotal(5.22);
        pay->SetCash(10);
        pay->SetChange(4.78);
        pay->SetVisa(true);
        order.SetPayment(pay);
        const int first = DAL_POS::SubmitOrder(order);
        QVERIFY(first > 0);
        // Dropping the milk line leaves 2 x 1.25 + 0.33 tax = 2.83; the tax amount stays as it
        // was.
        items->removeAt(1);
        order.SetOrderSubTotal(2.83);
        // Order ids are expected to be consecutive.
        QCOMPARE(DAL_POS::SubmitOrder(order), first + 1);
        const QDateTime to = QDateTime::currentDateTime().addSecs(60);

        const auto sales = DAL_Reports::GetSalesReportData(from, to);
        std::shared_ptr<SalesReport> colaSales, milkSales;
        for (const auto& r : sales) {
            if (r->ProductId() == cola)
                colaSales = r;
            if (r->ProductId() == milk)
                milkSales = r;
        }
        QVERIFY(colaSales && milkSales);
        // Cola was in both orders: 2 + 2 = 4 units, 4 x 1.25 = 5 in sales, and 5 + 0.66 = 5.66 in
        // total.
        QCOMPARE(colaSales->OrderCount(), 2);
        QCOMPARE(colaSales->UnitsSold(), 4);
        QCOMPARE(colaSales->Sales(), Decimal(5));
        QCOMPARE(colaSales->Tax(), *Decimal::TryParse("0.66"));  // the 0.33 charged twice
        QCOMPARE(colaSales->TotalSales(), *Decimal::TryParse("5.66"));
        QCOMPARE(colaSales->GTIN(), u"0604000000014"_qs);
        // Milk is not taxable and carries no tax share, so its total equals its price.
        QCOMPARE(milkSales->Tax(), Decimal(0));
        QCOMPARE(milkSales->TotalSales(), *Decimal::TryParse("2.39"));

        const SqlTable salesTable = DAL_Reports::GetSalesReport(from, to);
        // The table form covers the same range as the typed rows and must have as many rows.
        QCOMPARE(salesTable.rowCount(), int(sales.size()));
        QVERIFY(salesTable.hasColumn(u"TotalSales"_qs));

        const auto lines = DAL_Reports::GetOrderSummaryData(from, to);
        // Two lines from the first order and one from the second, with the first order's cola line
        // first.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0]->OrderId(), first);
        QCOMPARE(lines[0]->Quantity(), 2);
        // The order's 0.33 tax spread over the cola line's 2 units: 0.33 / 2 = 0.165.
        QCOMPARE(lines[0]->UnitTax(), *Decimal::TryParse("0.165"));
        QCOMPARE(lines[0]->Cash(), Decimal(10));
        QCOMPARE(lines[0]->Change(), *Decimal::TryParse("4.78"));
        QVERIFY(lines[0]->Visa() && !lines[0]->Debit());
        QVERIFY(lines[0]->Orderdate() >= from && lines[0]->Orderdate() <= to);
        QCOMPARE(lines[2]->OrderId(), first + 1);
        // No custom order number was set on the order, yet one is expected to be stored.
        QVERIFY(!lines[2]->CustomOrderNumber().isEmpty());

        // A range without sales: no rows, but the report's columns.
        const QDateTime longAgo(QDate(2001, 1, 1), QTime(0, 0));
        QVERIFY(DAL_Reports::GetOrderSummaryData(longAgo, longAgo.addDays(1)).isEmpty());
        const SqlTable empty = DAL_Reports::GetOrderSummary(longAgo, longAgo.addDays(1));
        QCOMPARE(empty.rowCount(), 0);
        // The empty table still has all 26 report columns.
        QCOMPARE(empty.columnCount(), 26);
    }

    void order_largerThanOneCallsParameterLimit()
    {
        // 750 lines are 2,250 values: more than one call may carry.
        const int product = newProduct(u"Sparkling Water 500 mL"_qs, u"0605000000013"_qs, true, 1.1);
        POSOrder order;
        auto items = std::make_shared<RecordList<POSOrderItems>>();
        // Quantities cycle 1, 2, 3 so the lines are not all identical.
        for (int i = 0; i < 750; ++i)
            items->append(line(product, 1 + i % 3, 1.1));
        order.SetOrderItems(items);
        order.SetPayment(std::make_shared<POSPayment>());
        const QDateTime from = QDateTime::currentDateTime().addSecs(-60);
        const int id = DAL_POS::SubmitOrder(order);
        QVERIFY(id > 0);
        int stored = 0;
        // Counts only this order's lines, since the window also holds orders from earlier tests.
        for (const auto& l : DAL_Reports::GetOrderSummaryData(from, QDateTime::currentDateTime().addSecs(60)))
            stored += l->OrderId() == id ? 1 : 0;
        QCOMPARE(stored, 750);
    }

    void order_unknownProductFailsAndStoresNothing()
    {
        POSOrder order;
        auto items = std::make_shared<RecordList<POSOrderItems>>();
        items->append(line(999999, 1, 1.0));
        order.SetOrderItems(items);
        order.SetPayment(std::make_shared<POSPayment>());
        // The window also holds earlier orders, so the check compares counts before and after the
        // submit instead of expecting no rows.
        const QDateTime from = QDateTime::currentDateTime().addDays(-1), to = from.addDays(2);
        const auto before = DAL_Reports::GetOrderSummaryData(from, to).size();
        // Product 999999 does not exist. The submit must throw, and the unchanged count shows that
        // no order or line was kept.
        QVERIFY_THROWS_EXCEPTION(std::exception, DAL_POS::SubmitOrder(order));
        QCOMPARE(DAL_Reports::GetOrderSummaryData(from, to).size(), before);
    }

    void customers_addLinkAndList()
    {
        ZOLT_Customer customer;
        customer.SetFirstName(u"Jo"_qs);
        customer.SetLastName(u"Li"_qs);
        customer.SetEmail(u"jo.li@example.com"_qs);
        const int id = DAL_Customers::AddCustomer(customer);
        QVERIFY(id > 0);
        // Reads the full customer list and returns the matching customer, or an empty pointer when
        // it is not listed.
        auto listed = [](int customerId) {
            const auto customers = DAL_Customers::GetCustomers();
            for (const auto& c : *customers)
                if (c->CustomerId() == customerId)
                    return c;
            return std::shared_ptr<ZOLT_Customer>();
        };
        QVERIFY(!listed(id));  // two short names and no address

        CustomerAdress address;
        address.SetFirstName(u"Joanne"_qs);
        address.SetLastName(u"Li"_qs);
        address.SetCity(u"Lakeside"_qs);
        address.SetPostalCode(u"K2P 1L4"_qs);
        // With no address id set this adds an address and returns its new id; AddCustomerAddress
        // then links it to the customer.
        const int adr = DAL_Customers::AddUpdateCustomerAddress(address);
        QVERIFY(adr > 0);
        DAL_Customers::AddCustomerAddress(adr, id);
        auto withAddress = listed(id);
        QVERIFY(withAddress);
        QCOMPARE(withAddress->Adresses()->size(), 1);
        QCOMPARE(withAddress->Adresses()->at(0)->PostalCode(), u"K2P 1L4"_qs);

        address.SetAddressId(adr);
        address.SetCity(u"Riverton"_qs);
        // With the address id set, the same call updates that row and returns the same id.
        QCOMPARE(DAL_Customers::AddUpdateCustomerAddress(address), adr);
        customer.SetCustomerId(id);
        customer.SetFirstName(u"Joanne"_qs);
        customer.SetBusiness(true);
        DAL_Customers::UpdateCustomer(customer);
        const auto updated = listed(id);
        QCOMPARE(updated->FirstName(), u"Joanne"_qs);
        QVERIFY(updated->Business());
        QCOMPARE(updated->Adresses()->at(0)->City(), u"Riverton"_qs);
    }

    // Starts a second, seeded server and points the DAL at it for this test only. The checks test
    // counts and bounds, not exact rows.
    void seededShop_readsThroughTheDriver()
    {
        FakeShopServer seeded;
        QVERIFY2(seeded.start(true), qPrintable(seeded.error()));
        SqlServerDataService::AppConnectionString = seeded.connectionString();
        const auto products = DAL_Products::ProductsForPOS(1.13, false);
        QCOMPARE(products->size(), 300);
        int tiered = 0, byWeight = 0, exempt = 0;
        for (const auto& p : *products) {
            QCOMPARE(p->Gtin().size(), 13);
            tiered += p->TierPrices()->isEmpty() ? 0 : 1;
            byWeight += p->SoldByWeightUoM().isNull() ? 0 : 1;
            exempt += p->IsTaxable() ? 0 : 1;
        }
        // Each feature must be present on more than 10 products, and not every product may be tax
        // exempt.
        QVERIFY(tiered > 10 && byWeight > 10 && exempt > 10 && exempt < 300);
        QVERIFY(DAL_Categories::Categories()->size() > 10);
        QVERIFY(DAL_Manufacturer::Manufacturers()->size() > 10);
        QVERIFY(!DAL_Customers::GetCustomers()->isEmpty());
        // Points the DAL back at the shared server.
        SqlServerDataService::AppConnectionString = m_shop.connectionString();
    }
};

// TestDalShop is declared in this .cpp, so the moc output included below is needed for its
// Q_OBJECT code.
ZOLT_TEST_GUILESS_MAIN(TestDalShop)
#include "tst_dal_shop.moc"
