// Every kind of list of the till under a finger: touch events from a touch
// screen of the test's own, through the window, into the real widgets
// (offscreen). A swipe moves the list and presses nothing under it; a tap
// still presses; a finger held still on a product picks it up instead of
// scrolling.

#include "Views/Controls/CartList.h"
#include "Views/Controls/CartTile.h"
#include "Views/Controls/CategoryTree.h"
#include "Views/Controls/ManufacturerList.h"
#include "Views/Controls/ProductGrid.h"
#include "Views/ReportPage.h"

#include "models/CartItem.h"
#include "models/ZOLT_Manufacturer.h"
#include "models/ZOLT_Product.h"

#include "support/TestMain.h"

#include <QMimeData>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Views;
using namespace ZOLT::Win10::Views::Controls;

namespace {

// One list on a window of its own, with what a finger may press in it.
struct Subject
{
    std::unique_ptr<QWidget> window;
    QAbstractScrollArea* list = nullptr;
    // A place in the list's viewport where a tap presses something.
    std::function<QPoint()> pressable;
    // How often something in the list was pressed so far.
    std::function<int()> presses;
};

std::shared_ptr<ZOLT_Product> Product(int id)
{
    auto p = std::make_shared<ZOLT_Product>();
    p->SetProductId(id);
    p->SetName(QStringLiteral("Product %1").arg(id));
    p->SetGtin(QStringLiteral("4000000%1").arg(id));
    p->SetActive(true);
    p->SetPrice(2.5);
    return p;
}

Subject OnWindow(Subject subject, QWidget* list)
{
    subject.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(subject.window.get());
    layout->addWidget(list);
    subject.window->resize(600, 500);
    subject.window->show();
    return subject;
}

Subject Cart()
{
    auto* cart = new CartList;
    auto count = std::make_shared<int>(0);
    QList<CartTile*> tiles;
    for (int i = 0; i < 40; ++i) {
        auto line = std::make_shared<CartItem>();
        line->SetProductId(i + 1);
        line->SetName(QStringLiteral("Line %1").arg(i + 1));
        line->SetPrice(2.0);
        line->SetTaxRate(1.0);
        line->SetQty(1);
        auto* tile = new CartTile(line, cart->Sheet());
        QObject::connect(tile->btnAddOne, &QPushButton::clicked, [count] { ++*count; });
        tiles.append(tile);
    }
    cart->SetTiles(tiles);
    Subject s = OnWindow({}, cart);
    s.list = cart;
    s.pressable = [cart] {
        CartTile* tile = cart->Tiles().at(2);
        return tile->btnAddOne->mapTo(cart->viewport(), tile->btnAddOne->rect().center());
    };
    s.presses = [count] { return *count; };
    return s;
}

Subject Grid()
{
    auto* grid = new ProductGrid;
    auto products = std::make_shared<ObservableList<ZOLT_Product>>();
    for (int i = 1; i <= 200; ++i)
        products->append(Product(i));
    grid->SetItemsSource(products);
    auto clicks = std::make_shared<int>(0);
    QObject::connect(grid, &ProductGrid::ItemClick, [clicks] { ++*clicks; });
    Subject s = OnWindow({}, grid);
    s.list = grid;
    s.pressable = [grid] { return grid->visualRect(grid->model()->index(4, 0)).center(); };
    s.presses = [clicks] { return *clicks; };
    return s;
}

Subject Brands()
{
    auto* brands = new ManufacturerList;
    auto list = std::make_shared<ObservableList<ZOLT_Manufacturer>>();
    for (int i = 1; i <= 60; ++i) {
        auto m = std::make_shared<ZOLT_Manufacturer>();
        m->SetId(i);
        m->SetName(QStringLiteral("Brand %1").arg(i));
        list->append(m);
    }
    brands->SetItemsSource(list);
    auto selections = std::make_shared<int>(0);
    QObject::connect(brands, &ManufacturerList::SelectionChanged, [selections] { ++*selections; });
    Subject s = OnWindow({}, brands);
    s.list = brands;
    s.pressable = [brands] {
        ManufacturerRow* row = brands->Row(3);
        return row->mapTo(brands->viewport(), QPoint(row->width() - 20, row->height() / 2));
    };
    s.presses = [selections] { return *selections; };
    return s;
}

Subject Tree()
{
    auto* tree = new CategoryTree;
    for (int i = 1; i <= 80; ++i) {
        auto c = std::make_shared<ZOLT_Category>();
        c->SetId(i);
        c->SetName(QStringLiteral("Category %1").arg(i));
        tree->AppendNode(nullptr, c, false);
    }
    auto invoked = std::make_shared<int>(0);
    QObject::connect(tree, &CategoryTree::ItemInvoked, [invoked] { ++*invoked; });
    Subject s = OnWindow({}, tree);
    s.list = tree;
    s.pressable = [tree] { return tree->visualItemRect(tree->topLevelItem(3)).center(); };
    s.presses = [invoked] { return *invoked; };
    return s;
}

Subject ReportList()
{
    auto* model = new QStandardItemModel(500, 3);
    for (int r = 0; r < 500; ++r)
        for (int c = 0; c < 3; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));
    QTableView* view = ReportPage::MakeList(model, QStringLiteral("lstReport"), 0);
    model->setParent(view);
    auto clicks = std::make_shared<int>(0);
    QObject::connect(view, &QTableView::clicked, [clicks] { ++*clicks; });
    Subject s = OnWindow({}, view);
    s.list = view;
    s.pressable = [view] { return view->visualRect(view->model()->index(3, 1)).center(); };
    s.presses = [clicks] { return *clicks; };
    return s;
}

Subject Make(const QString& kind)
{
    if (kind == QLatin1String("cart"))
        return Cart();
    if (kind == QLatin1String("product grid"))
        return Grid();
    if (kind == QLatin1String("brands"))
        return Brands();
    if (kind == QLatin1String("category tree"))
        return Tree();
    return ReportList();
}

}  // namespace

class TestTouch : public QObject
{
    Q_OBJECT

    // The test's own touch screen.
    std::unique_ptr<QPointingDevice> m_screen;

    // A finger laid at from (in the list's viewport) and drawn up by
    // distance, then lifted.
    void swipe(QAbstractScrollArea* list, QPoint from, int distance)
    {
        QWindow* window = list->window()->windowHandle();
        const QPoint start = list->viewport()->mapTo(list->window(), from);
        QTest::touchEvent(window, m_screen.get()).press(0, start);
        const int steps = 10;
        for (int step = 1; step <= steps; ++step) {
            QTest::qWait(15);
            QTest::touchEvent(window, m_screen.get()).move(0, start - QPoint(0, step * distance / steps));
        }
        QTest::touchEvent(window, m_screen.get()).release(0, start - QPoint(0, distance));
    }

    void tap(QAbstractScrollArea* list, QPoint at)
    {
        QWindow* window = list->window()->windowHandle();
        const QPoint where = list->viewport()->mapTo(list->window(), at);
        QTest::touchEvent(window, m_screen.get()).press(0, where);
        QTest::touchEvent(window, m_screen.get()).release(0, where);
    }

private slots:
    void initTestCase() { m_screen.reset(QTest::createTouchDevice()); }

    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"cart", "product grid", "brands", "category tree", "report list"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    // A swipe that starts on something a tap would press (a cart tile's +,
    // a product, a brand, a category, a report line) moves the list and
    // presses nothing; a tap there afterwards does press it.
    void swipeScrollsAndPressesNothing_data() { kinds_data(); }
    void swipeScrollsAndPressesNothing()
    {
        QFETCH(QString, kind);
        Subject s = Make(kind);
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        QScrollBar* bar = s.list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 300);
        QCOMPARE(bar->value(), 0);

        swipe(s.list, s.pressable(), 250);
        QTRY_VERIFY2(bar->value() > 150, qPrintable(QString::number(bar->value())));
        QTRY_COMPARE(QScroller::scroller(s.list->viewport())->state(), QScroller::Inactive);
        QCOMPARE(s.presses(), 0);

        // The list is still; a tap presses what is under it.
        bar->setValue(0);
        tap(s.list, s.pressable());
        QCOMPARE(s.presses(), 1);
        QCOMPARE(bar->value(), 0);
    }

    // A finger held still on a product picks it up: the drag starts with
    // the product's id, and the grid has not moved.
    void holdPicksProductUp()
    {
        Subject s = Grid();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        auto* grid = static_cast<ProductGrid*>(s.list);
        QString carried;
        grid->DragItemsStarting = [&](const QList<ProductGrid::ProductPtr>& items, QMimeData& data) {
            data.setText(QString::number(items.first()->ProductId()));
            carried = data.text();
        };
        QWindow* window = s.window->windowHandle();
        const QPoint at = grid->viewport()->mapTo(s.window.get(), s.pressable());
        QTest::touchEvent(window, m_screen.get()).press(0, at);
        QTRY_COMPARE(carried, QStringLiteral("5"));
        // The finger then moves away with the product: the grid stays.
        for (int step = 1; step <= 5; ++step)
            QTest::touchEvent(window, m_screen.get()).move(0, at - QPoint(0, step * 40));
        QTest::touchEvent(window, m_screen.get()).release(0, at - QPoint(0, 200));
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        QCOMPARE(s.presses(), 0);
    }
};

ZOLT_TEST_MAIN(TestTouch)
#include "tst_touch.moc"
