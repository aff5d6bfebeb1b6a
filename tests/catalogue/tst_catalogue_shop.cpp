// Both catalogue screens against the demo back office, by the database route
// (the stored procedures through the real FreeTDS driver) and by the web
// route: the screens fill from the shop, a product dropped onto another
// brand or category and a reordered brand reach the shop, a category added
// and deleted comes and goes. Screenshots of each screen with the shop's data.

#include "App.h"
#include "CatalogueFixture.h"
#include "Views/CatalogueCache.h"
#include "Views/CategoriesPage.h"
#include "Views/Controls/CategoryTree.h"
#include "Views/Controls/ManufacturerList.h"
#include "Views/Controls/ProductGrid.h"
#include "Views/Manufacturers.h"
#include "platform/Frame.h"
#include "platform/Theme.h"
#include "support/FakeService.h"
#include "support/TestMain.h"
#include "utilities/ApplicationData.h"
#include "utilities/NetworkInformation.h"

#include "services/APIService.h"
#include "services/SqlServerDataService.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Views;
using Core::Services::APIService;
using namespace CatalogueTest;

namespace {

// Scans the list in order and returns the first item whose id matches, or nullptr when none does;
// the slots use it on lists fetched fresh from the service, so they check the shop's stored state
// and not the page's copies.
template<class T> std::shared_ptr<T> ById(const ObservableListPtr<T>& list, int id)
{
    for (const auto& item : *list)
        if (item->id() == id)
            return item;
    return nullptr;
}

// True only when FindProduct locates the product id in the list; it is used on product lists
// fetched fresh from the service.
bool Holds(const CatalogueCache::ProductListPtr& list, int productId)
{
    return CatalogueCache::FindProduct(list, productId) != nullptr;
}

}  // namespace

// Each private slot runs once for every global data row, database first and web second, and
// cleanup destroys the open page between runs, so no page state carries over from one route to the
// other.
class TestCatalogueShop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_office{QDir::temp().filePath(QStringLiteral("catalogue-office-XXXXXX"))};
    // Started once in initTestCase, it serves both routes: its port 0 becomes the web base URL and
    // its port 2 the database connection.
    ZoltTest::FakeService m_backOffice;
    std::unique_ptr<ZOLT::Platform::Frame> m_frame;

    // Opens a page of type P into m_frame through the fixture's Open; the slots check the returned
    // pointer before using it.
    template<class P> P* open() { return Open<P>(m_frame); }

    // Must run first in each slot: it sets the route from the current global row and deletes the
    // local application folder, so files written under the other route's run are gone before the
    // page opens.
    void route()
    {
        QFETCH_GLOBAL(bool, useApi);
        APIService::UseAPI = useApi;
        QDir(Helpers::ApplicationData::localFolder()).removeRecursively();
        Helpers::ApplicationData::localFolder();
    }

private slots:
    // Global rows make every slot below run twice, reading useApi through QFETCH_GLOBAL.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("useApi");
        QTest::newRow("database") << false;
        QTest::newRow("web") << true;
    }

    void initTestCase()
    {
        // The C locale keeps any locale-formatted text the slots compare independent of the
        // machine's settings.
        QLocale::setDefault(QLocale::c());
        // The theme is installed only when the running instance is a QApplication; the cast yields
        // null otherwise.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            ZOLT::Platform::Theme::Install(*app);
        QVERIFY(m_office.isValid());
        QVERIFY2(m_backOffice.start(QStringLiteral("demo_backoffice.py"),
                                    {"--dir", m_office.path(), "--password", "cat;pw"}, 60000),
                 qPrintable(m_backOffice.error()));
        APIService::APIBaseUrl = QStringLiteral("http://127.0.0.1:%1/api/").arg(m_backOffice.port(0));
        // The password is quoted because it contains a semicolon, which would otherwise split it
        // into a separate connection-string key.
        Core::Services::SqlServerDataService::AppConnectionString =
            QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=till;Password=\"cat;pw\"")
                .arg(m_backOffice.port(2));
        // Makes the network check report a connection against the back office's ConnectTest
        // address, so both routes work without the machine's real network.
        Helpers::NetworkInformation::OverrideForTesting(true, QUrl(APIService::APIBaseUrl + "ConnectTest"));
        App::CacheExpiry() = 18;
    }

    // Destroying the frame closes the page opened by the slot that just ran.
    void cleanup() { m_frame.reset(); }

    void manufacturers()
    {
        route();
        QFETCH_GLOBAL(bool, useApi);
        auto* page = open<Manufacturers>();
        QVERIFY(page);
        QVERIFY2(page->dtx->size() >= 10, "the shop's brands are listed");

        // The brand with the most products, and another one.
        int busiest = 0;
        // Starts from row 0 and replaces it only on a strictly larger count, so ties keep the
        // earlier row: with counts 3, 7, 7 the busiest row is 1.
        for (int i = 1; i < page->dtx->size(); ++i)
            if (page->dtx->at(i)->TotalCount() > page->dtx->at(busiest)->TotalCount())
                busiest = i;
        const auto brand = page->dtx->at(busiest);
        // Picks row 1 when the busiest is row 0 and row 0 otherwise, so the two brands always
        // differ; the earlier check of at least ten rows guarantees row 1 exists.
        const int target = busiest == 0 ? 1 : 0;
        const auto other = page->dtx->at(target);
        QTest::mouseClick(page->lstMfg->Row(busiest), Qt::LeftButton, {},
                          QPoint(page->lstMfg->Row(busiest)->width() - 4, 8));
        QVERIFY(page->InfoMsg->text().isEmpty());
        // Equal sizes show that the click loaded all of the brand's products, not just part of
        // them.
        QCOMPARE(page->ShownProducts()->size(), brand->TotalCount());
        Screenshot(page, QStringLiteral("manufacturers-%1.png").arg(useApi ? "web" : "database"));

        // A product dragged onto the other brand moves there in the shop.
        const auto product = page->ShownProducts()->at(0);
        const int before = other->TotalCount();
        // The drag payload comes from the product grid itself, so the drop goes through the same
        // data a user drag would carry.
        Drop(page->lstMfg->Row(target), *page->lstProducts->DragData({product}));
        QVERIFY2(page->InfoMsg->text().isEmpty(), qPrintable(page->InfoMsg->text()));
        // This checks the page's own count; the three lines after it ask the service again to
        // confirm the shop moved the product.
        QCOMPARE(other->TotalCount(), before + 1);
        QVERIFY(Holds(APIService::ProductsForManufacturer(other->id(), 1.13), product->ProductId()));
        QVERIFY(!Holds(APIService::ProductsForManufacturer(brand->id(), 1.13), product->ProductId()));
        QCOMPARE(ById(APIService::Manufacturers(), other->id())->TotalCount(), before + 1);

        // The last brand dragged to the top is saved with display order 0.
        const auto last = page->dtx->at(page->dtx->size() - 1);
        QMimeData rowDrag;
        // The row drag carries the source index as decimal text: with 12 brands the payload is
        // "11".
        rowDrag.setData(Controls::ManufacturerRow::RowMimeType, QByteArray::number(page->dtx->size() - 1));
        Drop(page->lstMfg->Row(0), rowDrag);
        QCOMPARE(page->InfoMsg->text(), QStringLiteral("Display Order changed"));
        // The same object now sits at index 0, so the list was reordered rather than reloaded.
        QCOMPARE(page->dtx->at(0), last);
        QCOMPARE(ById(APIService::Manufacturers(), last->id())->DisplayOrder(), 0);
    }

    void categories()
    {
        route();
        QFETCH_GLOBAL(bool, useApi);
        auto* page = open<CategoriesPage>();
        QVERIFY(page);
        Controls::CategoryTree* tree = page->tVCateg;
        QVERIFY2(tree->topLevelItemCount() >= 3, "the shop's top categories");
        // The shop's own category -1 (products in no category) closes the roots.
        QCOMPARE(tree->Content(tree->topLevelItem(tree->topLevelItemCount() - 1))->id(), -1);

        QTreeWidgetItem* top = tree->topLevelItem(0);
        QVERIFY(top->childCount() >= 2);
        QTreeWidgetItem* leaf = top->child(0);
        tree->setCurrentItem(leaf);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(leaf).center());
        QCOMPARE(page->selectedNode, leaf);
        QVERIFY(page->ShownProducts()->size() > 0);
        QCOMPARE(page->ShownProducts()->size(), page->selectedCtg->TotalCount());
        Screenshot(page, QStringLiteral("categories-%1.png").arg(useApi ? "web" : "database"));

        // A product dropped onto the sibling category moves there.
        QTreeWidgetItem* sibling = top->child(1);
        const int siblingId = tree->Content(sibling)->id();
        const auto product = page->ShownProducts()->at(0);
        // Tree items are not widgets, so the drop goes to the viewport at the sibling's centre in
        // viewport coordinates.
        Drop(tree->viewport(), *page->lstProducts->DragData({product}), tree->visualItemRect(sibling).center());
        QVERIFY2(page->InfoMsg->text().isEmpty(), qPrintable(page->InfoMsg->text()));
        QVERIFY(Holds(APIService::ProductForCategory(siblingId, 1.13), product->ProductId()));
        // The moved product must also leave the list the page is showing for the source category.
        QVERIFY(!CatalogueCache::FindProduct(page->ShownProducts(), product->ProductId()));

        // A category added below the invoked one, then deleted.
        page->txtNewCategory->setText(QStringLiteral("Catalogue test %1").arg(useApi ? "web" : "database"));
        QTest::mouseClick(page->btnAddSub, Qt::LeftButton);
        QVERIFY2(page->InfoMsg->text().isEmpty(), qPrintable(page->InfoMsg->text()));
        // The new category is expected as the last child of the selected leaf.
        QTreeWidgetItem* added = leaf->child(leaf->childCount() - 1);
        const int addedId = tree->Content(added)->id();
        QVERIFY(ById(APIService::Categories(), addedId));
        tree->setCurrentItem(added);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(added).center());
        // The delete button is checked as visible before the click, after the new category is
        // selected.
        QVERIFY(page->BtnDelCtg->isVisible());
        QTest::mouseClick(page->BtnDelCtg, Qt::LeftButton);
        QVERIFY2(page->InfoMsg->text().isEmpty(), qPrintable(page->InfoMsg->text()));
        // Fetching the categories again confirms the delete reached the shop.
        QVERIFY(!ById(APIService::Categories(), addedId));
    }
};

ZOLT_TEST_MAIN(TestCatalogueShop)
#include "tst_catalogue_shop.moc"
