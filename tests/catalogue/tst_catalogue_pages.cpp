// The manufacturers and categories screens driven through their real
// widgets, offscreen, against the data web service stand-in (web route) on
// 127.0.0.1: every request the screens send is read back. Drops are real
// drag-and-drop events delivered to the row panel or tree node, carrying the
// data the product grid puts into a drag.

#include "App.h"
#include "CatalogueFixture.h"
#include "Views/CatalogueCache.h"
#include "Views/CategoriesPage.h"
#include "Views/Controls/CategoryTree.h"
#include "Views/Controls/ManufacturerList.h"
#include "Views/Controls/ProductDialog.h"
#include "Views/Controls/ProductGrid.h"
#include "Views/Controls/SuggestBox.h"
#include "Views/Manufacturers.h"
#include "platform/Frame.h"
#include "platform/Theme.h"
#include "support/DialogDriver.h"
#include "support/FakeService.h"
#include "support/FakeWebService.h"
#include "support/TestMain.h"
#include "support/TouchTargets.h"
#include "utilities/ApplicationData.h"
#include "utilities/NetworkInformation.h"

#include "conversion/Json.h"
#include "services/APIService.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWindow>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Views;
using Controls::ManufacturerRow;
using Controls::NameBox;
using Core::Helpers::Json;
using Core::Services::APIService;
using namespace CatalogueTest;

// Somewhere else to go, so that a catalogue screen is left.
class ElsewherePage : public ZOLT::Platform::Page
{
    Q_OBJECT
public:
    // The page has no controls. Navigating to it through leave() replaces a catalogue screen in
    // the frame, and the tests rely on that to make the screen run its leaving steps, such as
    // writing the product cache file.
    Q_INVOKABLE explicit ElsewherePage(QWidget* parent = nullptr) : Page(parent) {}
};

namespace {

// Wraps the products in an ObservableList and stringifies it with the app's own Json helper, so
// the scripted reply is in the form the screens parse when they fetch products.
QString ProductsJson(const QList<std::shared_ptr<ZOLT_Product>>& products)
{
    return Json::Stringify(std::make_shared<ObservableList<ZOLT_Product>>(products));
}

// One manufacturer as the tests describe it: id, name, display order, total product count and
// published product count.
struct Brand
{
    int id;
    QString name;
    int order;
    int total;
    int published;
};

// Builds one ZOLT_Manufacturer for each Brand in list order, so the order of the QList is the
// order the service sends and the order the screen first shows.
QString BrandsJson(const QList<Brand>& brands)
{
    auto list = std::make_shared<ObservableList<ZOLT_Manufacturer>>();
    for (const Brand& b : brands) {
        auto m = std::make_shared<ZOLT_Manufacturer>();
        m->SetId(b.id);
        m->SetName(b.name);
        m->SetDisplayOrder(b.order);
        m->SetTotalCount(b.total);
        m->SetPublishedCount(b.published);
        list->append(m);
    }
    return Json::Stringify(list);
}

// One category as the tests describe it: parent is the id of the parent category, and the tree
// tests use 0 for entries shown at the top level.
struct Ctg
{
    int id;
    QString name;
    int parent;
    int total;
    int published;
};

// Same as BrandsJson for categories; entries keep their list order, which matters to the tree
// tests (for example, a category -1 placed before others still ends up last).
QString CategoriesJson(const QList<Ctg>& categories)
{
    auto list = std::make_shared<ObservableList<ZOLT_Category>>();
    for (const Ctg& c : categories) {
        auto m = std::make_shared<ZOLT_Category>();
        m->SetId(c.id);
        m->SetName(c.name);
        m->SetParentCategoryId(c.parent);
        m->SetTotalCount(c.total);
        m->SetPublishedCount(c.published);
        list->append(m);
    }
    return Json::Stringify(list);
}

// An empty or non-object body gives an empty object, so value() lookups come back undefined and
// toInt() yields 0 rather than throwing.
QJsonObject BodyOf(const ZoltTest::RecordedRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// A missing or unreadable file yields an empty array, so contains() and startsWith() checks simply
// fail instead of aborting the test.
QByteArray ReadLocal(const QString& name)
{
    QFile file(Helpers::ApplicationData::localFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each slot opens a screen in m_frame and scripts the service's answers with reply() before the
// action that sends the request. It then checks requests() afterwards. init() resets the service
// and wipes the local folder, and cleanup() drops the frame, so no script, request or cache file
// outlives a single test.
class TestCataloguePages : public QObject
{
    Q_OBJECT

    ZoltTest::FakeWebService m_web;
    // Holds the window whose content is the page under test. open() hands this pointer itself to
    // Open, since a unique_ptr cannot be copied, and cleanup() destroys it together with the page
    // after every test.
    std::unique_ptr<ZOLT::Platform::Frame> m_frame;

    // Scripts one answer for method and path. With repeat set, the same answer serves every
    // matching request, as the two saves of addSavesTwice need. A failing QVERIFY here returns
    // only from this helper, but the test is still marked failed.
    void reply(const QString& method, const QString& path, const QString& body, int status = 200, bool repeat = false)
    {
        ZoltTest::ScriptedReply r(status, body);
        r.method = method;
        r.path = path;
        r.repeat = repeat;
        QVERIFY(m_web.script(r));
    }

    // Requests to ConnectTest come from the network check that init() points at the service. They
    // are dropped here so that comparisons see only the requests the screens send.
    QList<ZoltTest::RecordedRequest> requests()
    {
        QList<ZoltTest::RecordedRequest> result;
        for (const auto& r : m_web.requests())
            if (!r.path().endsWith(QLatin1String("ConnectTest")))
                result.append(r);
        return result;
    }

    // For example "PUT /SaveManufacturer", in the order the service received them, so whole
    // request sequences can be compared as string lists.
    QStringList requestLines()
    {
        QStringList lines;
        for (const auto& r : requests())
            lines.append(r.method + QLatin1Char(' ') + r.path());
        return lines;
    }

    template<class P> P* open() { return Open<P>(m_frame); }

    void leave() { m_frame->Navigate<ElsewherePage>(); }

    // ---- Manufacturers ----

    Manufacturers* openBrands(const QList<Brand>& brands)
    {
        // The brand list is answered once. Requests are cleared after opening, so a test's
        // comparisons start with what happens after the screen has loaded.
        reply("GET", "/Manufacturers", BrandsJson(brands));
        auto* page = open<Manufacturers>();
        m_web.clearRequests();
        return page;
    }

    ManufacturerRow* row(Manufacturers* page, int i) { return page->lstMfg->Row(i); }

    // Selects the row as a tap on it does.
    void select(Manufacturers* page, int i)
    {
        // Clicks 4 px in from the row's right edge and 8 px from its top. Selecting a brand makes
        // the page fetch its products, so every test scripts /ProductsForManufacturer/... before
        // calling this.
        QTest::mouseClick(row(page, i), Qt::LeftButton, {}, QPoint(row(page, i)->width() - 4, 8));
    }

    // Gives "Name:DisplayOrder" for each brand in the page's list order; after Dune is dragged to
    // the top this starts with "Dune:0".
    QStringList brandNames(Manufacturers* page)
    {
        QStringList names;
        for (const auto& m : *page->dtx)
            names.append(QStringLiteral("%1:%2").arg(m->Name()).arg(m->DisplayOrder()));
        return names;
    }

    // ShownProducts() can be empty before anything is selected or after a failed fetch. That case
    // gives an empty list rather than being dereferenced.
    QStringList shownNames(CataloguePage* page)
    {
        QStringList names;
        if (page->ShownProducts())
            for (const auto& p : *page->ShownProducts())
                names.append(p->Name());
        return names;
    }

    // Finds the product among those the grid shows and asks the grid for the same mime data its
    // own drag would carry. It returns null when the product is not shown, and the callers'
    // QVERIFY(drag) checks for that.
    std::unique_ptr<QMimeData> dragOf(CataloguePage* page, int productId)
    {
        const auto product = CatalogueCache::FindProduct(page->ShownProducts(), productId);
        if (!product)
            return nullptr;
        return page->lstProducts->DragData({product});
    }

    // Ids 11 to 14, display orders 0 to 3. Acme has 3 products (2 published), Bolt 1, Dune 5, and
    // Cora none, which makes Cora the only brand that can be deleted.
    const QList<Brand> fourBrands{
        {11, "Acme", 0, 3, 2}, {12, "Bolt", 1, 1, 1}, {13, "Cora", 2, 0, 0}, {14, "Dune", 3, 5, 5}};
    // The false argument marks Apple pie as not published, as searchSuggestAndSwitch shows when
    // the active-only switch hides it. The three match Acme's counts of 3 total and 2 published.
    QList<std::shared_ptr<ZOLT_Product>> acmeProducts()
    {
        return {Product(101, "Apple juice", "4006381333931"), Product(102, "Apple pie", "111", false),
                Product(103, "Pineapple", "222")};
    }

private slots:
    void initTestCase()
    {
        // The C locale keeps number and price text the same on every machine, which
        // tileKeepsTextInside depends on when it measures "$2.50".
        QLocale::setDefault(QLocale::c());
        // Starts the web service from its script once for the whole run. The service's own error
        // text is the failure message if it cannot start.
        QVERIFY2(m_web.start(QStringLiteral("data_service.py")), qPrintable(m_web.error()));
        APIService::UseAPI = true;
        // Every API call of the screens goes to the local service's root, so each request can be
        // scripted and read back.
        APIService::APIBaseUrl = m_web.baseUrl(QStringLiteral("/"));
        // The list-file age tests are written against this expiry: a file back-dated 36 hours
        // counts as too old while online, and a file one day old still serves offline.
        App::CacheExpiry() = 18;
    }

    void init()
    {
        // Clears every scripted reply and recorded request left by the previous test.
        QVERIFY(m_web.reset());
        // Reports the network as available, with the reachability check aimed at the service's
        // ConnectTest path; categoriesOfflineFromFiles switches it off within its own test.
        Helpers::NetworkInformation::OverrideForTesting(true, QUrl(m_web.baseUrl(QStringLiteral("/ConnectTest"))));
        // Each test starts with no list or product files, so anything a page reads from disk was
        // written by that test or by the page during it.
        QDir(Helpers::ApplicationData::localFolder()).removeRecursively();
        Helpers::ApplicationData::localFolder();
    }

    // Destroying the frame destroys the page too, so the next test's open() builds a fresh page
    // with no selection, cache or message.
    void cleanup() { m_frame.reset(); }

    void manufacturersInDisplayOrder()
    {
        auto* page = openBrands(fourBrands);
        QVERIFY(page);
        // The Tag of a row is the brand's id, here 14 for Dune in the fourth row.
        QCOMPARE(page->lstMfg->Count(), 4);
        QCOMPARE(row(page, 3)->Name()->text(), QStringLiteral("Dune"));
        QCOMPARE(row(page, 3)->Tag(), 14);
        // The freshly fetched list is written to the local manufacturers file as soon as it
        // arrives.
        QVERIFY2(ReadLocal(CatalogueFiles::Manufacturers).contains("\"Dune\""), "the fetched list is cached");
        QVERIFY(!page->InfoBar->isVisible());
    }

    // The fourth row dragged to the top: removal, insertion, one save.
    void reorderSavesTheMovedOne()
    {
        // Dune's save is answered with its own id, 14.
        auto* page = openBrands(fourBrands);
        reply("PUT", "/SaveManufacturer", "14");
        QMimeData rowDrag;
        // Row drags carry the source row index as text: "3" is Dune, dropped on row 0.
        rowDrag.setData(ManufacturerRow::RowMimeType, "3");
        QVERIFY(Drop(row(page, 0), rowDrag));

        // Exactly one request: only the moved brand is saved, not the brands it pushes down.
        QCOMPARE(requestLines(), QStringList{"PUT /SaveManufacturer"});
        const QJsonObject saved = BodyOf(requests().first());
        // The saved body keeps Dune's id and name; only DisplayOrder changes, to the target row's
        // 0.
        QCOMPARE(saved.value("id").toInt(), 14);
        QCOMPARE(saved.value("DisplayOrder").toInt(), 0);
        QCOMPARE(saved.value("Name").toString(), QStringLiteral("Dune"));
        // The others keep their display order.
        QCOMPARE(brandNames(page), (QStringList{"Dune:0", "Acme:0", "Bolt:1", "Cora:2"}));
        QCOMPARE(row(page, 0)->Name()->text(), QStringLiteral("Dune"));
        QCOMPARE(page->InfoMsg->text(), QStringLiteral("Display Order changed"));
        QVERIFY(page->InfoBar->isVisible());
        // The local manufacturers file is rewritten in the new order, with Dune first.
        const auto file =
            Json::ToObjectUtf8<ObservableListPtr<ZOLT_Manufacturer>>(ReadLocal(CatalogueFiles::Manufacturers));
        QCOMPARE(file->at(0)->Name(), QStringLiteral("Dune"));
        Screenshot(page, QStringLiteral("manufacturers-reordered.png"));
    }

    // A failing save after a move: its message, the rows all still there.
    void reorderSaveFails()
    {
        auto* page = openBrands(fourBrands);
        // The single save after the move gets a 500.
        reply("PUT", "/SaveManufacturer", "no", 500);
        QMimeData rowDrag;
        rowDrag.setData(ManufacturerRow::RowMimeType, "0");
        // Acme (row 0) is moved onto row 2. After the failure Acme is still shown at row 2, so the
        // move is kept in the list while the message carries the status code.
        QVERIFY(Drop(row(page, 2), rowDrag));
        QCOMPARE(page->lstMfg->Count(), 4);
        QCOMPARE(row(page, 2)->Name()->text(), QStringLiteral("Acme"));
        QVERIFY2(page->InfoMsg->text().contains("500"), qPrintable(page->InfoMsg->text()));
    }

    void addSavesTwice()
    {
        QList<Brand> five = fourBrands;
        // A fifth brand with display order 4, so the new brand gets an order of 5: one past the
        // last order and also the count of brands.
        five.append({15, "Elm", 4, 0, 0});
        auto* page = openBrands(five);
        // One repeating answer serves both saves and returns 77 each time.
        reply("PUT", "/SaveManufacturer", "77", 200, true);
        QTest::keyClicks(page->txtNewItem, "Nova");
        QTest::mouseClick(page->btnAddNew, Qt::LeftButton);

        // Adding sends two saves: first as a new brand with id -1, then again with the id 77 the
        // service returned.
        QCOMPARE(requestLines(), (QStringList{"PUT /SaveManufacturer", "PUT /SaveManufacturer"}));
        const QJsonObject first = BodyOf(requests().at(0));
        const QJsonObject second = BodyOf(requests().at(1));
        QCOMPARE(first.value("id").toInt(), -1);
        QCOMPARE(first.value("DisplayOrder").toInt(), 5);
        QCOMPARE(first.value("Name").toString(), QStringLiteral("Nova"));
        QCOMPARE(second.value("id").toInt(), 77);
        QCOMPARE(second.value("DisplayOrder").toInt(), 5);
        QCOMPARE(page->dtx->size(), 6);
        // The new brand is appended at index 5 and its row is tagged with the returned id.
        QCOMPARE(page->dtx->at(5)->id(), 77);
        QCOMPARE(row(page, 5)->Tag(), 77);
        QCOMPARE(page->InfoMsg->text(), QStringLiteral("Display Order changed"));
        // The add box keeps the typed name after the add.
        QCOMPARE(page->txtNewItem->text(), QStringLiteral("Nova"));
    }

    void renameInPlace()
    {
        auto* page = openBrands(fourBrands);
        QLineEdit* name = row(page, 1)->Name();
        // Emptied and left: the old name is back, nothing is saved.
        name->setFocus(Qt::MouseFocusReason);
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        // Moving focus to the add box is what ends the edit, exactly as a user leaving the name
        // box.
        page->txtNewItem->setFocus(Qt::MouseFocusReason);
        QCOMPARE(name->text(), QStringLiteral("Bolt"));
        QVERIFY(requests().isEmpty());

        // The save answers with Bolt's own id, 12.
        reply("PUT", "/SaveManufacturer", "12");
        name->setFocus(Qt::MouseFocusReason);
        name->selectAll();
        QTest::keyClicks(name, "Bolt & Nut");
        page->txtNewItem->setFocus(Qt::MouseFocusReason);
        QCOMPARE(requestLines(), QStringList{"PUT /SaveManufacturer"});
        const QJsonObject saved = BodyOf(requests().first());
        QCOMPARE(saved.value("id").toInt(), 12);
        // The rename keeps Bolt's display order of 1 in the saved body, and the new name also
        // reaches the list and the local file.
        QCOMPARE(saved.value("DisplayOrder").toInt(), 1);
        QCOMPARE(saved.value("Name").toString(), QStringLiteral("Bolt & Nut"));
        QCOMPARE(page->dtx->at(1)->Name(), QStringLiteral("Bolt & Nut"));
        QVERIFY(ReadLocal(CatalogueFiles::Manufacturers).contains("\"Bolt & Nut\""));
    }

    // A name being typed when its row is dragged elsewhere: the new name is
    // saved before the move, as on leaving the box, and the move keeps it.
    void renameThenReorder()
    {
        auto* page = openBrands(fourBrands);
        // Repeating, because both the rename and the move send a save.
        reply("PUT", "/SaveManufacturer", "12", 200, true);
        select(page, 1);
        QLineEdit* name = row(page, 1)->Name();
        name->setFocus(Qt::MouseFocusReason);
        name->selectAll();
        QTest::keyClicks(name, "Bolt & Nut");
        QMimeData rowDrag;
        rowDrag.setData(ManufacturerRow::RowMimeType, "1");
        // Dropped while the name box still has focus, before any focus change could end the edit.
        QVERIFY(Drop(row(page, 0), rowDrag));

        QStringList saved;
        for (const auto& r : requests())
            if (r.path() == QLatin1String("/SaveManufacturer"))
                saved.append(QStringLiteral("%1:%2")
                                 .arg(BodyOf(r).value("Name").toString())
                                 .arg(BodyOf(r).value("DisplayOrder").toInt()));
        // Two saves in order: the rename at the old position 1, then the move to position 0 with
        // the same name.
        QCOMPARE(saved, (QStringList{"Bolt & Nut:1", "Bolt & Nut:0"}));
        // Only Bolt's order changes; Acme stays at 0, and Cora and Dune keep 2 and 3.
        QCOMPARE(brandNames(page), (QStringList{"Bolt & Nut:0", "Acme:0", "Cora:2", "Dune:3"}));
        QCOMPARE(row(page, 0)->Name()->text(), QStringLiteral("Bolt & Nut"));
        QVERIFY(ReadLocal(CatalogueFiles::Manufacturers).contains("\"Bolt & Nut\""));
    }

    // Every product counts, shown in the shop or not.
    void deleteRefusedWithProducts_data()
    {
        QTest::addColumn<int>("index");
        // Row 0 is Acme, with published products; row 4 is Echo, added below with 2 products and
        // none published.
        QTest::newRow("published products") << 0;
        QTest::newRow("only unpublished products") << 4;
    }
    void deleteRefusedWithProducts()
    {
        QFETCH(int, index);
        QList<Brand> brands = fourBrands;
        brands.append({15, "Echo", 4, 2, 0});
        auto* page = openBrands(brands);
        const int id = brands.at(index).id;
        const QString fetch = QStringLiteral("/ProductsForManufacturer/1.13/%1").arg(id);
        // What the fetch returns decides the refusal: for Echo it returns only unpublished
        // products.
        reply("GET", fetch,
              index == 0
                  ? ProductsJson(acmeProducts())
                  : ProductsJson({Product(151, "Old stock", "333", false), Product(152, "Sample", "444", false)}));
        select(page, index);
        // For a brand with products the delete button is hidden, so DeleteMfg() is called directly
        // to reach the refusal itself.
        QVERIFY(!page->btnDelMfg->isVisible());
        page->DeleteMfg();
        QCOMPARE(page->InfoMsg->text(), QStringLiteral("You can not delete manafucaturer/brand with products"));
        QVERIFY(!page->stkPrompt->isVisible());
        // Only the product fetch is sent: no DELETE request and no question.
        QCOMPARE(requestLines(), QStringList{QStringLiteral("GET ") + fetch});
    }

    void deleteAfterYes()
    {
        auto* page = openBrands(fourBrands);
        // Cora has no products, so its delete button shows.
        reply("GET", "/ProductsForManufacturer/1.13/13", "[]");
        select(page, 2);
        QVERIFY(page->btnDelMfg->isVisible());
        QTest::mouseClick(page->btnDelMfg, Qt::LeftButton);
        QVERIFY(page->stkPrompt->isVisible());
        // Asking the question hides the info bar.
        QVERIFY(!page->InfoBar->isVisible());
        reply("DELETE", "/DeleteManufacturer/13", "");
        QTest::mouseClick(page->btnYes, Qt::LeftButton);
        // The DELETE path ends with the brand's id, 13 for Cora.
        QCOMPARE(requestLines().last(), QStringLiteral("DELETE /DeleteManufacturer/13"));
        QCOMPARE(page->InfoMsg->text(), QStringLiteral("Manufacturer - Brand Deleted"));
        // Cora is removed and the remaining brands keep their display orders; Dune stays at 3,
        // with no renumbering.
        QCOMPARE(brandNames(page), (QStringList{"Acme:0", "Bolt:1", "Dune:3"}));
        QVERIFY(!ReadLocal(CatalogueFiles::Manufacturers).contains("\"Cora\""));
        QVERIFY(!page->stkPrompt->isVisible());
    }

    // The question belongs to the brand it was asked for: choosing another
    // brand takes it away, so that yes cannot delete a brand no longer shown.
    void deleteQuestionGoesWithTheSelection()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/13", "[]");
        // Acme's fetch is scripted because selecting it, below, fetches its products.
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 2);
        QTest::mouseClick(page->btnDelMfg, Qt::LeftButton);
        QVERIFY(page->stkPrompt->isVisible());
        select(page, 0);
        QVERIFY(!page->stkPrompt->isVisible());
        QCOMPARE(page->dtx->size(), 4);
        // Whatever yes would have done, no DELETE request has been sent.
        QVERIFY(!requestLines().join(' ').contains("DELETE"));
    }

    void deleteAnsweredNo()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/13", "[]");
        select(page, 2);
        QTest::mouseClick(page->btnDelMfg, Qt::LeftButton);
        QTest::mouseClick(page->btnNo, Qt::LeftButton);
        // No clears the pending delete id back to 0.
        QCOMPARE(page->delId, 0);
        QVERIFY(!page->stkPrompt->isVisible());
        QCOMPARE(page->dtx->size(), 4);
        // Answering no sends nothing beyond the product fetch made on selection.
        QCOMPARE(requestLines(), QStringList{"GET /ProductsForManufacturer/1.13/13"});
    }

    // A product dropped onto another brand: counts, cached lists and grid.
    void dropMovesProduct()
    {
        auto* page = openBrands(fourBrands);
        // Selecting Bolt first fills the page's product cache for brand 12 with its one product
        // before Acme is shown.
        reply("GET", "/ProductsForManufacturer/1.13/12", ProductsJson({Product(201, "Bolts", "9")}));
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 1);
        select(page, 0);
        QCOMPARE(shownNames(page), (QStringList{"Apple juice", "Apple pie", "Pineapple"}));

        const auto drag = dragOf(page, 101);
        QVERIFY(drag);
        // A product drag carries the product's id as its text.
        QCOMPARE(drag->text(), QStringLiteral("101"));
        // Building the product drag data switches off the brand list's own reordering.
        QVERIFY2(!page->lstMfg->CanReorderItems, "a product drag does not reorder the brands");
        QVERIFY(DragEnter(row(page, 1), *drag));
        // A product drag entering a row lights it with the screen's drop highlight.
        QCOMPARE(row(page, 1)->Background(), Manufacturers::DropHighlight);

        // The update path is the target brand's id followed by the product's id.
        reply("PUT", "/UpdateProductManufacturer/12/101", "");
        QVERIFY(Drop(row(page, 1), *drag));
        QCOMPARE(requestLines().last(), QStringLiteral("PUT /UpdateProductManufacturer/12/101"));
        const auto acme = page->dtx->at(0);
        const auto bolt = page->dtx->at(1);
        // Apple juice is published, so Acme goes from 3/2 to 2/1 and Bolt from 1/1 to 2/2.
        QCOMPARE(acme->TotalCount(), 2);
        QCOMPARE(acme->PublishedCount(), 1);
        QCOMPARE(bolt->TotalCount(), 2);
        QCOMPARE(bolt->PublishedCount(), 2);
        QCOMPARE(shownNames(page), (QStringList{"Apple pie", "Pineapple"}));
        // Both cached lists are updated: Acme's loses the product, and Bolt's gains it at the end,
        // after Bolts.
        QCOMPARE(page->dctMfg.value(11)->size(), 2);
        QCOMPARE(page->dctMfg.value(12)->size(), 2);
        QCOMPARE(page->dctMfg.value(12)->at(1)->ProductId(), 101);
        // The highlight is cleared (alpha 0) and row reordering is on again once the drop is done.
        QCOMPARE(row(page, 1)->Background().alpha(), 0);
        QVERIFY(page->lstMfg->CanReorderItems);

        // Onto the selected brand itself: sent, nothing moves.
        const auto again = dragOf(page, 103);
        // Pineapple stays with Acme, whose counts and grid are unchanged although the request was
        // sent.
        reply("PUT", "/UpdateProductManufacturer/11/103", "");
        QVERIFY(Drop(row(page, 0), *again));
        QCOMPARE(requestLines().last(), QStringLiteral("PUT /UpdateProductManufacturer/11/103"));
        QCOMPARE(acme->TotalCount(), 2);
        QCOMPARE(shownNames(page), (QStringList{"Apple pie", "Pineapple"}));
    }

    // The counts a drop moved are in the list files too: a brand that was
    // given a product is not offered for deletion on the next visit, which
    // reads its list from the file.
    void dropCountsKeptInListFiles()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        reply("PUT", "/UpdateProductManufacturer/13/101", "");
        // Apple juice is moved from Acme onto Cora (row 2, id 13).
        QVERIFY(Drop(row(page, 2), *dragOf(page, 101)));
        leave();
        // No new /Manufacturers answer is scripted, so the reopened screen reads its list from the
        // file written by the drop.
        page = open<Manufacturers>();
        QCOMPARE(page->dtx->at(0)->TotalCount(), 2);
        QCOMPARE(page->dtx->at(2)->TotalCount(), 1);
        QCOMPARE(page->dtx->at(2)->PublishedCount(), 1);
        // The service now says Cora has no products, yet the refusal below stands: the count of 1
        // held in the list file is enough.
        reply("GET", "/ProductsForManufacturer/1.13/13", "[]");
        select(page, 2);
        page->DeleteMfg();
        QCOMPARE(page->InfoMsg->text(), QStringLiteral("You can not delete manafucaturer/brand with products"));
        QVERIFY(!page->stkPrompt->isVisible());
        leave();

        // Snacks holds 3 products (2 published); Drinks holds none.
        reply("GET", "/Categories", CategoriesJson({{1, "Drinks", 0, 0, 0}, {2, "Snacks", 0, 3, 2}}));
        auto* categories = open<CategoriesPage>();
        reply("GET", "/ProductsForCategory/1.13/2", ProductsJson(acmeProducts()));
        // Invoking Snacks shows its products in the grid, so the juice can be dragged from it.
        categories->tVCateg->ItemInvoked(categories->tVCateg->topLevelItem(1));
        QWidget* viewport = categories->tVCateg->viewport();
        const QPoint drinksAt = categories->tVCateg->visualItemRect(categories->tVCateg->topLevelItem(0)).center();
        reply("PUT", "/UpdateProductCategory/1/101", "");
        // The drop goes to the tree's viewport at the centre of the Drinks node.
        QVERIFY(Drop(viewport, *dragOf(categories, 101), drinksAt));
        leave();
        // Reopened from the categories file; the counts moved by the drop are there: Drinks 1,
        // Snacks 2.
        categories = open<CategoriesPage>();
        QCOMPARE(categories->allCategs->at(0)->TotalCount(), 1);
        QCOMPARE(categories->allCategs->at(1)->TotalCount(), 2);
        // An empty product fetch for Drinks does not bring the delete button back; its count of 1
        // keeps the button hidden.
        reply("GET", "/ProductsForCategory/1.13/1", "[]");
        categories->tVCateg->ItemInvoked(categories->tVCateg->topLevelItem(0));
        QVERIFY2(!categories->BtnDelCtg->isVisible(), "a category that was given a product is not deleted");
    }

    void dropFails()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        const auto drag = dragOf(page, 101);
        // Dune's row is entered first, so it is highlighted when the drop fails.
        QVERIFY(DragEnter(row(page, 3), *drag));
        reply("PUT", "/UpdateProductManufacturer/14/101", "down", 500);
        QVERIFY(Drop(row(page, 3), *drag));
        // The screen's words, then why.
        QVERIFY2(page->InfoMsg->text().startsWith(QStringLiteral("Error updating Manufacturer: "))
                     && page->InfoMsg->text().contains(QStringLiteral("500")),
                 qPrintable(page->InfoMsg->text()));
        Screenshot(page, QStringLiteral("manufacturers-drop-failed.png"));
        // Nothing moved: Acme keeps 3, Dune keeps 5, and Acme's grid still shows all three
        // products.
        QCOMPARE(page->dtx->at(0)->TotalCount(), 3);
        QCOMPARE(page->dtx->at(3)->TotalCount(), 5);
        QCOMPARE(shownNames(page), (QStringList{"Apple juice", "Apple pie", "Pineapple"}));
        // Even after a failed update the highlight is cleared and reordering is switched back on.
        QCOMPARE(row(page, 3)->Background().alpha(), 0);
        QVERIFY(page->lstMfg->CanReorderItems);
    }

    // Text from another program is no product: refused at the door, and a
    // drop of it sends nothing.
    void dropOfOtherText()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        // Dropped here so that only requests made by the drops below would be counted.
        m_web.clearRequests();
        for (const QString& text : {QStringLiteral("Hello there"), QStringLiteral("999")}) {
            QMimeData other;
            other.setText(text);
            // Plain digits pass the drag-enter check and letters do not; neither drop is accepted,
            // not even the one carrying 999.
            QCOMPARE(DragEnter(row(page, 1), other), text == QStringLiteral("999"));
            QVERIFY(!Drop(row(page, 1), other));
        }
        QVERIFY(requests().isEmpty());
        QCOMPARE(row(page, 1)->Background().alpha(), 0);
        // Bolt's count stays at 1 and its row is left unlit.
        QCOMPARE(page->dtx->at(1)->TotalCount(), 1);
    }

    // A finger held still on a product tile: Qt's own drag starts with the
    // product's id as its text, and the finger lifted ends it; what it
    // carries, let go on a brand, moves the product there. (The offscreen
    // platform ends a drag at once and drops it nowhere, so the drop is
    // delivered to the row as Qt delivers it; a drag in the real window
    // reaches the rows itself.) A finger that moves at once swipes instead.
    void touchDragCarriesProduct()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        // The test's own touch screen, gone with the test.
        const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
        QPointingDevice* finger = touchScreen.get();
        QWindow* window = m_frame->windowHandle();
        QWidget* tiles = page->lstProducts->viewport();
        // Tile 1 is Apple pie, id 102. Its centre is taken in the grid's viewport coordinates and
        // then mapped to the frame, because touch events are sent to the window.
        const QPoint tile = page->lstProducts->visualRect(page->lstProducts->model()->index(1, 0)).center();
        const QPoint from = tiles->mapTo(m_frame.get(), tile);
        const QPoint to = from + QPoint(60, 60);
        QString carried;
        bool reorderDuringDrag = true;
        // The grid's own filler is kept and wrapped, so the test sees the text the drag carries
        // and whether brand reordering was already off when the drag began.
        const auto fill = page->lstProducts->DragItemsStarting;
        page->lstProducts->DragItemsStarting = [&](const QList<CataloguePage::ProductPtr>& items, QMimeData& data) {
            fill(items, data);
            carried = data.text();
            reorderDuringDrag = page->lstMfg->CanReorderItems;
        };
        // Moved at once: a swipe, which picks nothing up.
        QTest::touchEvent(window, finger).press(0, from);
        QTest::touchEvent(window, finger).move(0, from + QPoint(20, 20));
        QTest::touchEvent(window, finger).move(0, from + QPoint(40, 40));
        QTest::touchEvent(window, finger).release(0, from + QPoint(40, 40));
        // A swipe picks nothing up, so the wrapper never ran.
        QVERIFY(carried.isEmpty());

        // Held still: picked up.
        QTest::touchEvent(window, finger).press(0, from);
        // The pickup comes only after the finger has been held for a while, so the check polls
        // until the drag's text appears.
        QTRY_COMPARE(carried, QStringLiteral("102"));
        QVERIFY2(!reorderDuringDrag, "the product drag switched the brands' reordering off");
        // The finger moves 60 px right and down from the tile and is lifted there.
        QTest::touchEvent(window, finger).move(0, to);
        QTest::touchEvent(window, finger).release(0, to);
        // Let go where no row is: the brands can be moved again.
        QTRY_VERIFY(page->lstMfg->CanReorderItems);

        // What it carried, let go on Bolt: the pie is Bolt's.
        QMimeData carriedData;
        carriedData.setText(carried);
        reply("PUT", "/UpdateProductManufacturer/12/102", "");
        // Data holding only the text "102" is enough for the row to take it as the pie.
        QVERIFY(Drop(row(page, 1), carriedData));
        QCOMPARE(requestLines().last(), QStringLiteral("PUT /UpdateProductManufacturer/12/102"));
        QCOMPARE(shownNames(page), (QStringList{"Apple juice", "Pineapple"}));
        // Bolt's count goes from 1 to 2.
        QCOMPARE(page->dtx->at(1)->TotalCount(), 2);
    }

    // Tapped twice by a finger (select, then edit), a new name and Enter:
    // saved once, as on leaving the box, and the edit is over.
    void renameByEnter()
    {
        auto* page = openBrands(fourBrands);
        // The first tap selects Bolt, which fetches its products.
        reply("GET", "/ProductsForManufacturer/1.13/12", "[]");
        // Repeating, so any further save is answered too; the check below still expects exactly
        // one.
        reply("PUT", "/SaveManufacturer", "12", 200, true);
        const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
        QWindow* window = m_frame->windowHandle();
        NameBox* name = row(page, 1)->Name();
        // A point 10 px into the name box at half its height, mapped to frame coordinates for the
        // touch events.
        const QPoint at = name->mapTo(m_frame.get(), QPoint(10, name->height() / 2));
        for (int tap = 0; tap < 2; ++tap) {
            QTest::touchEvent(window, touchScreen.get()).press(0, at);
            QTest::touchEvent(window, touchScreen.get()).release(0, at);
        }
        QCOMPARE(page->lstMfg->SelectedItem(), page->dtx->at(1));
        // Focus can reach the box after the taps have been handled, so the check polls.
        QTRY_VERIFY(name->hasFocus());
        // Dropped here so that only the save counts.
        m_web.clearRequests();
        name->selectAll();
        QTest::keyClicks(name, "Bolt & Nut");
        QTest::keyClick(name, Qt::Key_Return);

        QCOMPARE(requestLines(), QStringList{"PUT /SaveManufacturer"});
        const QJsonObject saved = BodyOf(requests().first());
        QCOMPARE(saved.value("id").toInt(), 12);
        QCOMPARE(saved.value("Name").toString(), QStringLiteral("Bolt & Nut"));
        QCOMPARE(page->dtx->at(1)->Name(), QStringLiteral("Bolt & Nut"));
        QVERIFY(ReadLocal(CatalogueFiles::Manufacturers).contains("\"Bolt & Nut\""));
        QVERIFY2(!name->hasFocus(), "Enter ends the edit");
    }

    // The last of many brands selected, the list scrolled to its end: the
    // delete button comes, then the delete question, and the selected row
    // stays in view all the while. Screenshots at 1280 x 800 and 1024 x 768.
    void selectedBrandStaysInView_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x768") << QSize(1024, 768);
    }

    void selectedBrandStaysInView()
    {
        QFETCH(QSize, screen);
        QList<Brand> many;
        for (int i = 1; i <= 30; ++i)
            many.append({100 + i, QStringLiteral("Brand %1").arg(i), i - 1, 0, 0});
        auto* page = openBrands(many);
        m_frame->resize(screen);
        // Layout requests are flushed so that the list's size and scroll range follow the resize
        // before they are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar* bar = page->lstMfg->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolled to the end so that the last row is visible to begin with.
        bar->setValue(bar->maximum());
        ManufacturerRow* last = row(page, 29);
        // Maps the row's top-left into the viewport and checks that the whole row rectangle lies
        // inside it, flushing layouts first so new controls have taken their place.
        const auto inView = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QRect shown(last->mapTo(page->lstMfg->viewport(), QPoint()), last->size());
            return page->lstMfg->viewport()->rect().contains(shown);
        };
        QVERIFY(inView());
        // The add row's geometry is taken now: showing the delete button must not move it.
        const QRect addRow = page->btnAddNew->geometry();

        reply("GET", "/ProductsForManufacturer/1.13/130", "[]");
        select(page, 29);
        QVERIFY(page->btnDelMfg->isVisible());
        QVERIFY2(inView(), "the delete button pushed the selected brand out of view");
        QCOMPARE(page->btnAddNew->geometry(), addRow);

        QTest::mouseClick(page->btnDelMfg, Qt::LeftButton);
        QVERIFY(page->stkPrompt->isVisible());
        QVERIFY2(inView(), "the delete question pushed the selected brand out of view");
        Screenshot(page, QStringLiteral("manufacturers-%1x%2.png").arg(screen.width()).arg(screen.height()));
    }

    // Every control a finger uses on the catalogue screens is a touch target.
    void catalogueTouchTargets_data()
    {
        QTest::addColumn<bool>("brands");
        QTest::newRow("manufacturers") << true;
        QTest::newRow("categories") << false;
    }

    void catalogueTouchTargets()
    {
        QFETCH(bool, brands);
        CataloguePage* page = nullptr;
        if (brands) {
            // Cora with its delete question open, so the Yes and No buttons are measured as well.
            auto* m = openBrands(fourBrands);
            reply("GET", "/ProductsForManufacturer/1.13/13", "[]");
            select(m, 2);
            m->DeleteMfg();
            QVERIFY(m->stkPrompt->isVisible());
            page = m;
        } else {
            reply("GET", "/Categories", CategoriesJson({{1, "Drinks", 0, 0, 0}, {2, "Soda", 1, 0, 0}}));
            auto* c = open<CategoriesPage>();
            reply("GET", "/ProductsForCategory/1.13/2", "[]");
            // Soda is the child of Drinks and has no products, so its delete button shows and is
            // measured.
            c->tVCateg->ItemInvoked(c->tVCateg->topLevelItem(0)->child(0));
            QVERIFY(c->BtnDelCtg->isVisible());
            const QRect node = c->tVCateg->visualItemRect(c->tVCateg->topLevelItem(0));
            // Tree nodes are checked separately, by row height, against the same compact target
            // size.
            QVERIFY2(node.height() >= ZOLT::Platform::Theme::CompactTarget, qPrintable(QString::number(node.height())));
            page = c;
        }
        // A message makes the info bar and its close button visible, so they are measured too.
        page->ShowMessage(QStringLiteral("A message"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Names every visible control smaller than the compact target; an empty list passes.
        const QStringList small = ZoltTest::SmallTouchTargets(page, ZOLT::Platform::Theme::CompactTarget);
        QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
    }

    // Search by name or GTIN, suggestions from the third character, the
    // active-only switch, and the reset when the box is emptied.
    void searchSuggestAndSwitch()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        // The very list the grid shows, kept to show later that clearing the search returns to it
        // rather than to a copy.
        const auto base = page->ShownProducts();
        // Selecting a brand fills the suggestions with its product names and puts focus in the
        // search box.
        QCOMPARE(page->txtSearch->Suggestions(), (QStringList{"Apple juice", "Apple pie", "Pineapple"}));
        QCOMPARE(QApplication::focusWidget(), page->txtSearch);

        // A marker list: two typed letters must leave it as it is.
        page->txtSearch->SetSuggestions({"earlier"});
        QTest::keyClicks(page->txtSearch, "ap");
        QCOMPARE(page->txtSearch->Suggestions(), QStringList{"earlier"});
        QTest::keyClicks(page->txtSearch, "p");
        QCOMPARE(page->txtSearch->Suggestions(), (QStringList{"Apple juice", "Apple pie", "Pineapple"}));
        QCOMPARE(page->ShownProducts(), base);  // typing alone does not search

        // Setting the text and emitting returnPressed runs the search as Enter does; only Apple
        // pie matches "pie".
        page->txtSearch->SetText(QStringLiteral("pie"));
        emit page->txtSearch->returnPressed();
        QCOMPARE(shownNames(page), QStringList{"Apple pie"});

        // A scanner's burst into the search box: the exact GTIN.
        page->txtSearch->SetText(QString());
        QTest::keyClicks(page->txtSearch, "4006381333931");
        QTest::keyClick(page->txtSearch, Qt::Key_Return);
        QCOMPARE(shownNames(page), QStringList{"Apple juice"});

        page->txtSearch->selectAll();
        // Deleting all the text resets the grid to the unfiltered list.
        QTest::keyClick(page->txtSearch, Qt::Key_Delete);
        QCOMPARE(page->ShownProducts(), base);

        QTest::mouseClick(page->tgActiveOnly, Qt::LeftButton);
        QCOMPARE(shownNames(page), (QStringList{"Apple juice", "Pineapple"}));
        // Filtering by the switch sends no request; the only one is the fetch made on selection.
        QCOMPARE(requestLines(), QStringList{"GET /ProductsForManufacturer/1.13/11"});
        Screenshot(page, QStringLiteral("manufacturers-search.png"));
    }

    // Enter with the suggestion list open, as the keyboard reaches it then
    // (through the list): what was typed or scanned is searched, and a
    // suggestion only when one was picked with the arrow keys.
    void enterWithSuggestionsOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // downs counts the Down presses made in the open list; text is what the box should hold
        // afterwards, and shown is what the grid should show.
        QTest::newRow("typed, Enter") << "app" << 0 << "app" << QStringList{"Apple juice", "Apple pie", "Pineapple"};
        QTest::newRow("typed, first picked") << "app" << 1 << "Apple juice" << QStringList{"Apple juice"};
        QTest::newRow("typed, second picked") << "app" << 2 << "Apple pie" << QStringList{"Apple pie"};
        // Letters followed by a GTIN match nothing, so the grid ends up empty.
        QTest::newRow("scanned after a name") << "app4006381333931" << 0 << "app4006381333931" << QStringList{};
    }

    void enterWithSuggestionsOpen()
    {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        // Three characters open the suggestion list, as searchSuggestAndSwitch shows.
        QTest::keyClicks(page->txtSearch, typed.left(3));
        QVERIFY(page->txtSearch->SuggestionsVisible());
        // While the list is open, keys go to it and it hands them on.
        QWidget* keys = QApplication::activePopupWidget();
        QVERIFY(keys);
        // Each suggestion is a target for a finger.
        auto* list = qobject_cast<QAbstractItemView*>(keys);
        QVERIFY(list);
        QVERIFY2(list->visualRect(list->model()->index(0, 0)).height() >= ZOLT::Platform::Theme::CompactTarget,
                 qPrintable(QString::number(list->visualRect(list->model()->index(0, 0)).height())));
        // The rest of the text is typed into the list, which passes it on to the search box.
        QTest::keyClicks(keys, typed.mid(3));
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(keys, Qt::Key_Down);
        // Once the list has closed there is no popup, and Return goes to the search box itself.
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : page->txtSearch,
                        Qt::Key_Return);
        QTEST(page->txtSearch->text(), "text");
        QTEST(shownNames(page), "shown");
        QVERIFY(!page->txtSearch->SuggestionsVisible());
    }

    // A tile keeps what the back end sends inside it: an overlong name or
    // GTIN is cut at the tile, and the GTIN never runs under the price.
    void tileKeepsTextInside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("gtin");
        // 10,000 digits, far more than a tile can hold.
        const QString endless(10000, QLatin1Char('8'));
        QTest::newRow("a GTIN of 10,000 digits") << "Cola" << endless;
        QTest::newRow("a GTIN of 40 digits") << "Cola" << QString(40, QLatin1Char('8'));
        QTest::newRow("a name of 10,000 letters") << QString(10000, QLatin1Char('W')) << "4006381333931";
        // Newline, tab, carriage return and escape characters in both the name and the GTIN.
        QTest::newRow("control characters") << "Bad\nname\t\x01"
                                            << "12\n34\r\x1b[31m";
    }

    void tileKeepsTextInside()
    {
        QFETCH(QString, name);
        QFETCH(QString, gtin);
        // A grid on its own, outside any page, with its delegate painting a single tile.
        Controls::ProductGrid grid;
        grid.resize(1000, 300);
        grid.show();
        // Paints the one tile into an image twice its width, so anything drawn past the tile's
        // right edge lands in the transparent half and can be detected.
        auto draw = [&](const QString& withGtin) {
            grid.SetItemsSource(std::make_shared<ObservableList<ZOLT_Product>>(
                ObservableList<ZOLT_Product>::Items{Product(1, name, withGtin)}));
            const QModelIndex tile = grid.model()->index(0, 0);
            QStyleOptionViewItem option;
            option.initFrom(&grid);
            option.rect = QRect(QPoint(0, 0), grid.itemDelegate()->sizeHint(option, tile));
            QImage image(option.rect.width() * 2, option.rect.height(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            grid.itemDelegate()->paint(&painter, option, tile);
            return std::make_pair(image, option.rect);
        };
        const auto [image, rect] = draw(gtin);
        // Every pixel to the right of the tile must stay fully transparent.
        for (int y = 0; y < image.height(); ++y)
            for (int x = rect.right() + 1; x < image.width(); ++x)
                QVERIFY2(qAlpha(image.pixel(x, y)) == 0,
                         qPrintable(QStringLiteral("ink outside the tile at %1,%2").arg(x).arg(y)));
        // The price corner looks as it does without a GTIN.
        const QImage plain = draw(QString()).first;
        QFont bold = grid.font();
        bold.setBold(true);
        // The price is measured in the grid's font in bold plus 4 px. The area compared takes 15
        // px more to its left and is 30 px high, measured up from the tile's bottom-right corner.
        const int priceWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("$2.50")) + 4;
        const QRect price(rect.right() - 15 - priceWidth, rect.bottom() - 30, priceWidth + 15, 30);
        // Saved under the data tag with spaces turned to dashes, for example
        // tile-a-GTIN-of-40-digits.png.
        image.save(QDir(ZoltTest::testOutputDir())
                       .filePath(QStringLiteral("tile-%1.png")
                                     .arg(QTest::currentDataTag())
                                     .replace(QLatin1Char(' '), QLatin1Char('-'))));
        // The price corner must be identical with and without a GTIN.
        QCOMPARE(image.copy(price), plain.copy(price));
    }

    // The product cache is written on leaving and serves the next visit.
    void productCacheAcrossVisits()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        leave();
        // The product cache is a JSON object keyed by brand id, so Acme's products sit under "11".
        QVERIFY(ReadLocal(CatalogueFiles::ManufacturerProducts).startsWith("{\"11\":[{\"ProductId\":101"));

        m_web.clearRequests();
        // Navigated to directly with nothing scripted: both the brand list and Acme's products
        // must come from the files written on the first visit.
        m_frame->Navigate<Manufacturers>();
        page = qobject_cast<Manufacturers*>(m_frame->Content());
        QVERIFY(page);
        select(page, 0);
        QVERIFY2(requests().isEmpty(), "list and products came from the files");
        QCOMPARE(shownNames(page), (QStringList{"Apple juice", "Apple pie", "Pineapple"}));
    }

    // A cache file that cannot be written on leaving does not stop the till.
    void productCacheUnwritable()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        // A directory is created at the file's own path, so writing the cache file on leaving
        // fails.
        QVERIFY(QDir().mkpath(CatalogueCache::LocalPath(CatalogueFiles::ManufacturerProducts)));
        leave();
        // Navigation still completes and the new page is shown.
        QVERIFY(qobject_cast<ElsewherePage*>(m_frame->Content()));
    }

    // Offline and not cached: the products cannot come; the bar says why.
    void productsUnreachable()
    {
        auto* page = openBrands(fourBrands);
        // The products answer 503 and nothing is cached for Acme.
        reply("GET", "/ProductsForManufacturer/1.13/11", "gone", 503);
        select(page, 0);
        QVERIFY(page->InfoBar->isVisible());
        QVERIFY2(page->InfoMsg->text().contains("503"), qPrintable(page->InfoMsg->text()));
        QVERIFY(shownNames(page).isEmpty());
    }

    // The editor's reset puts the copy taken before back, in the grid and the cache.
    void editorResetAndDelete()
    {
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        const auto pie = page->ShownProducts()->at(1);
        // Runs when the product editor opens as a modal. It changes the name on the shown object
        // directly and then presses the secondary button, which resets the product.
        ZoltTest::onNextModal([pie](QWidget* modal) {
            auto* editor = qobject_cast<Controls::ProductDialog*>(modal);
            QVERIFY(editor);
            pie->SetName(QStringLiteral("Changed"));
            QTest::mouseClick(editor->SecondaryButton(), Qt::LeftButton);
        });
        // Opens the editor for the pie and returns after the callback has closed it.
        page->PrdItemClicked(pie);
        const auto rebuilt = page->ShownProducts()->at(1);
        // The grid holds a new object rebuilt from the copy taken before editing, not the edited
        // one.
        QVERIFY(rebuilt != pie);
        QCOMPARE(rebuilt->Name(), QStringLiteral("Apple pie"));
        // The cached list for Acme holds that same rebuilt object at the same index.
        QCOMPARE(page->dctMfg.value(11)->at(1), rebuilt);

        // Deleted in the editor: gone from grid and cache, counts down.
        reply("DELETE", "/Products/Delete/101", "");
        const auto juice = page->ShownProducts()->at(0);
        ZoltTest::onNextModal([](QWidget* modal) {
            auto* editor = qobject_cast<Controls::ProductDialog*>(modal);
            QVERIFY(editor);
            // The editor's buttons are found by accessible name: delete first, then yes to
            // confirm.
            for (QPushButton* b : editor->findChildren<QPushButton*>())
                if (b->accessibleName() == QLatin1String("btnDelete"))
                    b->click();
            for (QPushButton* b : editor->findChildren<QPushButton*>())
                if (b->accessibleName() == QLatin1String("YesButton"))
                    b->click();
        });
        page->PrdItemClicked(juice);
        QCOMPARE(shownNames(page), (QStringList{"Apple pie", "Pineapple"}));
        // Apple juice is published, so Acme goes from 3/2 to 2/1.
        QCOMPARE(page->dtx->at(0)->TotalCount(), 2);
        QCOMPARE(page->dtx->at(0)->PublishedCount(), 1);
        QCOMPARE(page->dctMfg.value(11)->size(), 2);
    }

    // The reset puts the copy back into the brand's cached list only where
    // that list holds the product once: a list that holds it twice, or not
    // at all, has no place that index means.
    void editorResetReplacesOnlyAOneMatch_data()
    {
        QTest::addColumn<int>("copies");  // of the product in the cached list
        QTest::newRow("once: replaced") << 1;
        QTest::newRow("not at all: unchanged") << 0;
        QTest::newRow("twice: unchanged") << 2;
    }

    void editorResetReplacesOnlyAOneMatch()
    {
        QFETCH(int, copies);
        auto* page = openBrands(fourBrands);
        reply("GET", "/ProductsForManufacturer/1.13/11", ProductsJson(acmeProducts()));
        select(page, 0);
        const auto pie = page->ShownProducts()->at(1);
        // The cached list is no longer the grid's list (a later visit's, say).
        CatalogueCache::ProductList::Items cachedItems{page->ShownProducts()->at(2)};
        for (int i = 0; i < copies; ++i)
            cachedItems.append(i == 0 ? pie : Product(102, "Apple pie again", "111"));
        const auto cached = std::make_shared<CatalogueCache::ProductList>(cachedItems);
        // Replaces the page's cached list for Acme with the one built here.
        page->dctMfg.insert(11, cached);

        ZoltTest::onNextModal([](QWidget* modal) {
            auto* editor = qobject_cast<Controls::ProductDialog*>(modal);
            QVERIFY(editor);
            QTest::mouseClick(editor->SecondaryButton(), Qt::LeftButton);
        });
        page->PrdItemClicked(pie);
        const auto rebuilt = page->ShownProducts()->at(1);
        QVERIFY(rebuilt != pie);
        // Only a single match is replaced, at its own index, with the rebuilt object.
        if (copies == 1)
            QCOMPARE(cached->items(), (CatalogueCache::ProductList::Items{cachedItems.at(0), rebuilt}));
        else
            QCOMPARE(cached->items(), cachedItems);
    }

    // A back office that sends no list (an empty one, or null) over a list
    // file that is merely old: the screen keeps the file's list, says so,
    // and the file stays as it was. Over no file, an empty list is simply a
    // shop without any.
    void noListReplacesTheOneHeld_data()
    {
        QTest::addColumn<bool>("categories");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("told");  // the bar's first words; empty: no bar
        for (const bool categories : {false, true}) {
            const char* screen = categories ? "categories" : "manufacturers";
            const QString none = categories ? QStringLiteral("The back office sent no categories.")
                                            : QStringLiteral("The back office sent no manufacturers.");
            const QString failed = categories
                ? QStringLiteral("The category list could not be fetched from the back office: ")
                : QStringLiteral("The manufacturer list could not be fetched from the back office: ");
            // An empty answer over an old file tells that nothing was sent.
            QTest::addRow("%s: [] over a list", screen) << categories << QStringLiteral("[]") << true << none;
            // A null answer over an old file is reported as a failed fetch.
            QTest::addRow("%s: null over a list", screen) << categories << QStringLiteral("null") << true << failed;
            // An empty answer with no file: an empty screen and no bar.
            QTest::addRow("%s: [] over none", screen) << categories << QStringLiteral("[]") << false << QString();
        }
    }

    void noListReplacesTheOneHeld()
    {
        QFETCH(bool, categories);
        QFETCH(QString, answer);
        QFETCH(bool, held);
        QFETCH(QString, told);
        const QString fileName = categories ? CatalogueFiles::Categories : CatalogueFiles::Manufacturers;
        const QString file = categories ? CategoriesJson({{1, "Drinks", 0, 2, 2}, {2, "Snacks", 0, 0, 0}})
                                        : BrandsJson({{11, "Acme", 0, 3, 2}, {12, "Bolt", 1, 1, 1}});
        QByteArray before;
        if (held) {
            // Written a day and a half ago: too old to be used while online.
            QFile list(CatalogueCache::LocalPath(fileName));
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(file.toUtf8());
            QVERIFY(list.flush());
            QVERIFY(
                list.setFileTime(QDateTime::currentDateTime().addSecs(-36 * 3600), QFileDevice::FileModificationTime));
            list.close();
            // The file's bytes before opening, so it can be checked that they are left untouched.
            before = ReadLocal(fileName);
        }
        reply("GET", categories ? "/Categories" : "/Manufacturers", answer);

        CataloguePage* page = nullptr;
        QStringList names;
        if (categories) {
            auto* c = open<CategoriesPage>();
            QVERIFY(c);
            page = c;
            for (const auto& ctg : *c->allCategs)
                names.append(ctg->Name());
        } else {
            auto* m = open<Manufacturers>();
            QVERIFY(m);
            page = m;
            for (const auto& brand : *m->dtx)
                names.append(brand->Name());
        }
        // A single request for the list, because the file was too old to use directly.
        QCOMPARE(requestLines(), QStringList{categories ? "GET /Categories" : "GET /Manufacturers"});
        if (!held) {
            QVERIFY(names.isEmpty());
            QVERIFY(!page->InfoBar->isVisible());
            return;
        }
        // The file's list is shown in its own order.
        QCOMPARE(names, categories ? (QStringList{"Drinks", "Snacks"}) : (QStringList{"Acme", "Bolt"}));
        QVERIFY(page->InfoBar->isVisible());
        QVERIFY2(page->InfoMsg->text().startsWith(told), qPrintable(page->InfoMsg->text()));
        // The message also says how many entries the kept list has.
        QVERIFY2(page->InfoMsg->text().contains(categories ? QStringLiteral("(2 categories)")
                                                           : QStringLiteral("(2 manufacturers)")),
                 qPrintable(page->InfoMsg->text()));
        // The file is left byte for byte as it was.
        QCOMPARE(ReadLocal(fileName), before);
        // Named from the screen and the answer, for example manufacturers-nothing-sent-null.png.
        Screenshot(page,
                   QStringLiteral("%1-nothing-sent-%2.png")
                       .arg(categories ? QStringLiteral("categories") : QStringLiteral("manufacturers"),
                            answer == QLatin1String("[]") ? QStringLiteral("empty") : answer));
    }

    // ---- Categories ----

    void categoryTree_data()
    {
        QTest::addColumn<QString>("categories");
        // A "+" after the name means the node is expanded.
        QTest::addColumn<QStringList>("tree");  // each node: depth dots, name
        // D has id -1 and is placed last among the roots. E's parent 9 does not exist, so E is not
        // shown. Top-level nodes with children are expanded.
        QTest::newRow("A › B › C, D last, E hidden") << CategoriesJson(
            {{1, "A", 0, 1, 1}, {2, "B", 1, 0, 0}, {3, "C", 2, 0, 0}, {-1, "D", 0, 0, 0}, {4, "E", 9, 0, 0}})
                                                     << QStringList{"A+", ".B", "..C", "D"};
        QTest::newRow("no category -1: no extra root")
            << CategoriesJson({{1, "A", 0, 0, 0}, {2, "B", 0, 0, 0}}) << QStringList{"A+", "B+"};
        // The second "A" has the same id as the first and sits under B. It is shown once, at the
        // third level, and the walk does not loop back.
        QTest::newRow("parent ids in a loop stop at a category shown")
            << CategoriesJson({{1, "A", 0, 0, 0}, {2, "B", 1, 0, 0}, {1, "A again", 2, 0, 0}})
            << QStringList{"A+", ".B", "..A again"};
        // F's parent 0 is both the top-level marker and Zero's id, so F appears under Zero and
        // again among the roots.
        QTest::newRow("a category 0 among the roots")
            << CategoriesJson({{0, "Zero", 0, 0, 0}, {5, "F", 0, 0, 0}}) << QStringList{"Zero+", ".F", "F+"};
    }

    void categoryTree()
    {
        QFETCH(QString, categories);
        reply("GET", "/Categories", categories);
        auto* page = open<CategoriesPage>();
        QVERIFY(page);
        QStringList tree;
        // Walks the tree depth first and records each node as depth dots, its name and "+" when
        // expanded.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* node, int depth) {
            const auto c = page->tVCateg->Content(node);
            tree.append(QString(depth, QLatin1Char('.')) + c->Name() + (node->isExpanded() ? "+" : ""));
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        for (int i = 0; i < page->tVCateg->topLevelItemCount(); ++i)
            walk(page->tVCateg->topLevelItem(i), 0);
        QTEST(tree, "tree");
    }

    // A back end's chain of 30,000 levels: every level is shown, without
    // running out of stack (it did in the sanitizer build) or taking seconds.
    void categoryChainThousandsDeep()
    {
        QList<Ctg> chain;
        // Each level's parent is the level above; level 1 has parent 0 and is the only root.
        for (int i = 1; i <= 30000; ++i)
            chain.append({i, QStringLiteral("Level %1").arg(i), i - 1, 0, 0});
        reply("GET", "/Categories", CategoriesJson(chain));
        auto* page = open<CategoriesPage>();
        QVERIFY(page);
        QTreeWidgetItem* node = page->tVCateg->topLevelItem(0);
        int depth = 1;
        // Follows the single child down; a node with no child or with two ends the walk.
        while (node && node->childCount() == 1) {
            node = node->child(0);
            ++depth;
        }
        QCOMPARE(depth, 30000);
        QCOMPARE(page->tVCateg->Content(node)->Name(), QStringLiteral("Level 30000"));
    }

    void categoryInvokeAndDeleteButton()
    {
        // Drinks with its child Soda, and Other with id -1 as a separate root.
        reply("GET", "/Categories",
              CategoriesJson({{1, "Drinks", 0, 0, 0}, {2, "Soda", 1, 0, 0}, {-1, "Other", 0, 0, 0}}));
        auto* page = open<CategoriesPage>();
        // Repeating, because Soda is invoked twice in this test.
        reply("GET", "/ProductsForCategory/1.13/2", ProductsJson({Product(5, "Cola", "5")}), 200, true);
        reply("GET", "/ProductsForCategory/1.13/1", "[]");
        QTreeWidgetItem* drinks = page->tVCateg->topLevelItem(0);
        page->tVCateg->ItemInvoked(drinks->child(0));
        // Invoking a node fetches its products into both the grid and the search suggestions.
        QVERIFY(page->BtnDelCtg->isVisible());
        QCOMPARE(shownNames(page), QStringList{"Cola"});
        QCOMPARE(page->txtSearch->Suggestions(), QStringList{"Cola"});
        page->tVCateg->ItemInvoked(drinks);
        QVERIFY2(!page->BtnDelCtg->isVisible(), "a category with a sub-category is not deleted");

        // The search text stays, and every invocation fetches again.
        page->txtSearch->SetText(QStringLiteral("zzz"));
        // "zzz" is kept, so Soda's fresh fetch is filtered down to nothing.
        page->tVCateg->ItemInvoked(drinks->child(0));
        QVERIFY(shownNames(page).isEmpty());
        // Both invocations of Soda sent a fetch; nothing was served from a cache.
        QCOMPARE(requestLines().count(QStringLiteral("GET /ProductsForCategory/1.13/2")), 2);
    }

    void categoryAdd()
    {
        reply("GET", "/Categories", CategoriesJson({{1, "Drinks", 0, 0, 0}, {-1, "Other", 0, 0, 0}}));
        auto* page = open<CategoriesPage>();
        m_web.clearRequests();

        page->txtNewCategory->setText(QStringLiteral("Sub"));
        QTest::mouseClick(page->btnAddSub, Qt::LeftButton);
        // Adding a sub-category with nothing selected only shows a message.
        QCOMPARE(page->InfoMsg->text(), QStringLiteral("Select Category first"));
        QVERIFY(requests().isEmpty());

        // The slash in the name is percent-encoded in the path, and parent 0 makes it a top-level
        // category.
        reply("POST", "/AddCategory/Soft%2FDrinks/0", "9");
        page->txtNewCategory->setText(QStringLiteral("Soft/Drinks"));
        QTest::mouseClick(page->btnAddNew, Qt::LeftButton);
        QCOMPARE(requestLines(), QStringList{"POST /AddCategory/Soft%2FDrinks/0"});
        // The new category is appended after Drinks and Other and carries the id 9 returned by the
        // service.
        QCOMPARE(page->tVCateg->topLevelItemCount(), 3);
        QCOMPARE(page->tVCateg->Content(page->tVCateg->topLevelItem(2))->id(), 9);
        QVERIFY(ReadLocal(CatalogueFiles::Categories).contains("\"Soft/Drinks\""));

        reply("GET", "/ProductsForCategory/1.13/1", "[]");
        page->tVCateg->ItemInvoked(page->tVCateg->topLevelItem(0));
        QVERIFY(page->BtnDelCtg->isVisible());
        // A sub-category of the selected Drinks, id 1.
        reply("POST", "/AddCategory/Juice/1", "10");
        page->txtNewCategory->setText(QStringLiteral("Juice"));
        QTest::mouseClick(page->btnAddSub, Qt::LeftButton);
        QTreeWidgetItem* drinks = page->tVCateg->topLevelItem(0);
        QCOMPARE(drinks->childCount(), 1);
        QCOMPARE(page->tVCateg->Content(drinks->child(0))->ParentCategoryId(), 1);
        // Drinks expands to show its new child and, now that it has one, loses its delete button.
        QVERIFY(drinks->isExpanded());
        QVERIFY(!page->BtnDelCtg->isVisible());

        // Beside Juice: under Drinks as well.
        reply("GET", "/ProductsForCategory/1.13/10", "[]");
        page->tVCateg->ItemInvoked(drinks->child(0));
        // Adding beside the selected Juice uses Juice's parent, Drinks (1).
        reply("POST", "/AddCategory/Water/1", "11");
        page->txtNewCategory->setText(QStringLiteral("Water"));
        QTest::mouseClick(page->btnAddNew, Qt::LeftButton);
        QCOMPARE(drinks->childCount(), 2);
        // Drinks, Other, Soft/Drinks, Juice and Water.
        QCOMPARE(page->allCategs->size(), 5);
    }

    void categoryDelete()
    {
        reply("GET", "/Categories", CategoriesJson({{1, "Drinks", 0, 0, 0}, {2, "Soda", 1, 0, 0}}));
        auto* page = open<CategoriesPage>();
        reply("GET", "/ProductsForCategory/1.13/2", "[]");
        // Soda has no products, so its delete button is available.
        page->tVCateg->ItemInvoked(page->tVCateg->topLevelItem(0)->child(0));
        reply("DELETE", "/DeleteCategory/2", "");
        QTest::mouseClick(page->BtnDelCtg, Qt::LeftButton);
        // Deletion goes straight to the service, with no question.
        QCOMPARE(requestLines().last(), QStringLiteral("DELETE /DeleteCategory/2"));
        QCOMPARE(page->tVCateg->topLevelItem(0)->childCount(), 0);
        QVERIFY(!page->BtnDelCtg->isVisible());
        // Soda is gone from the tree, the category list and the local file.
        QVERIFY(!ReadLocal(CatalogueFiles::Categories).contains("\"Soda\""));
        QCOMPARE(page->allCategs->size(), 1);
    }

    void categoryDrop()
    {
        reply("GET", "/Categories",
              CategoriesJson({{1, "Drinks", 0, 2, 2}, {2, "Snacks", 0, 4, 3}, {-1, "Other", 0, 0, 0}}));
        auto* page = open<CategoriesPage>();
        reply("GET", "/ProductsForCategory/1.13/2", ProductsJson(acmeProducts()));
        page->tVCateg->ItemInvoked(page->tVCateg->topLevelItem(1));
        QWidget* viewport = page->tVCateg->viewport();
        const QPoint drinksAt = page->tVCateg->visualItemRect(page->tVCateg->topLevelItem(0)).center();

        const auto drag = dragOf(page, 101);
        DragEnter(viewport, *drag, drinksAt);
        // A move over Drinks offering link or copy; the tree accepts it and chooses link.
        QDragMoveEvent over(drinksAt, Qt::LinkAction | Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &over);
        QVERIFY(over.isAccepted());
        QCOMPARE(over.dropAction(), Qt::LinkAction);

        reply("PUT", "/UpdateProductCategory/1/101", "");
        QVERIFY(Drop(viewport, *drag, drinksAt));
        QCOMPARE(requestLines().last(), QStringLiteral("PUT /UpdateProductCategory/1/101"));
        // Apple juice is published, so Drinks goes from 2/2 to 3/3 and Snacks from 4/3 to 3/2.
        QCOMPARE(page->allCategs->at(0)->TotalCount(), 3);
        QCOMPARE(page->allCategs->at(0)->PublishedCount(), 3);
        QCOMPARE(page->allCategs->at(1)->TotalCount(), 3);
        QCOMPARE(page->allCategs->at(1)->PublishedCount(), 2);
        QCOMPARE(shownNames(page), (QStringList{"Apple pie", "Pineapple"}));
        Screenshot(page, QStringLiteral("categories-after-drop.png"));

        // The back end refuses: the message, the product stays.
        reply("PUT", "/UpdateProductCategory/-1/103", "no", 500);
        const QPoint otherAt = page->tVCateg->visualItemRect(page->tVCateg->topLevelItem(2)).center();
        QVERIFY(Drop(viewport, *dragOf(page, 103), otherAt));
        QVERIFY2(page->InfoMsg->text().startsWith(QStringLiteral("Error Updating Product Category: "))
                     && page->InfoMsg->text().contains(QStringLiteral("500")),
                 qPrintable(page->InfoMsg->text()));
        QCOMPARE(shownNames(page), (QStringList{"Apple pie", "Pineapple"}));
        // Other keeps a count of 0 and Pineapple stays in the grid.
        QCOMPARE(page->allCategs->at(2)->TotalCount(), 0);

        // Words from another program: nothing sent.
        m_web.clearRequests();
        QMimeData words;
        // Text that names a category is still no product id: the drop is refused.
        words.setText(QStringLiteral("Drinks"));
        QVERIFY(!Drop(viewport, words, drinksAt));
        QVERIFY(requests().isEmpty());
    }

    void categoryProductsUnreachable()
    {
        reply("GET", "/Categories", CategoriesJson({{1, "Drinks", 0, 2, 2}}));
        auto* page = open<CategoriesPage>();
        reply("GET", "/ProductsForCategory/1.13/1", "down", 500);
        page->tVCateg->ItemInvoked(page->tVCateg->topLevelItem(0));
        QVERIFY(page->InfoBar->isVisible());
        QVERIFY2(page->InfoMsg->text().contains("500"), qPrintable(page->InfoMsg->text()));
        QVERIFY(shownNames(page).isEmpty());
        // The close button hides the bar.
        QTest::mouseClick(page->btnCloseInfo, Qt::LeftButton);
        QVERIFY(!page->InfoBar->isVisible());
    }

    void categoriesOfflineFromFiles()
    {
        // The first visit writes the categories file, which the second visit reads.
        reply("GET", "/Categories", CategoriesJson({{1, "Drinks", 0, 2, 2}}));
        open<CategoriesPage>();
        leave();
        // A day later and offline: the old file still serves, nothing is asked.
        QFile file(CatalogueCache::LocalPath(CatalogueFiles::Categories));
        // Opened only to change its modification time.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        file.close();
        // Offline with no reachability address.
        Helpers::NetworkInformation::OverrideForTesting(false, std::nullopt);
        m_web.clearRequests();
        // Navigated to directly with nothing scripted: the one-day-old file must serve and no
        // request may be sent.
        m_frame->Navigate<CategoriesPage>();
        auto* page = qobject_cast<CategoriesPage*>(m_frame->Content());
        QCOMPARE(page->tVCateg->topLevelItemCount(), 1);
        QVERIFY(requests().isEmpty());
    }
};

ZOLT_TEST_MAIN(TestCataloguePages)
#include "tst_catalogue_pages.moc"
