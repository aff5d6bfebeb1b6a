// The sale screen driven like a till: keys typed as a scanner types them,
// the result tiles, the cart tiles, the weight, checkout, print and clear-cart
// dialogs answered on screen, and whole sales against the data and print
// service stand-ins, online and offline.

#include "App.h"
#include "Views/Controls/CartList.h"
#include "Views/Controls/CartTile.h"
#include "Views/Controls/CheckOut.h"
#include "Views/Controls/ProductByWeightDialog.h"
#include "Views/Controls/ProductDialog.h"
#include "Views/Controls/SearchResultItem.h"
#include "Views/MainPage.h"
#include "models/UiWait.h"
#include "platform/ContentDialog.h"
#include "platform/MessageDialog.h"
#include "platform/ScannerInput.h"
#include "platform/Theme.h"
#include "services/APIService.h"
#include "services/Http/HttpClient.h"
#include "services/LocalSettingsView.h"
#include "services/SqlServerDataService.h"
#include "shell/WaitOverlay.h"
#include "support/CuttingProxy.h"
#include "support/DialogDriver.h"
#include "support/FakeService.h"
#include "support/FakeSqlServer.h"
#include "support/FakeWebService.h"
#include "support/HostilePeer.h"
#include "support/TestMain.h"
#include "utilities/ApplicationData.h"
#include "utilities/CartSale.h"
#include "utilities/LocalSettings.h"
#include "utilities/NetworkInformation.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Views;
using namespace ZOLT::Win10::Views::Controls;
using ZOLT::Platform::ContentDialog;
using ZOLT::Platform::MessageDialog;

namespace {

std::shared_ptr<ZOLT_Product> Product(int id, const QString& name, const QString& gtin, double price,
                                      bool taxable = false, bool active = true)
{
    auto p = std::make_shared<ZOLT_Product>();
    p->SetProductId(id);
    p->SetName(name);
    p->SetGtin(gtin);
    p->SetPrice(price);
    p->SetOldPrice(price);
    p->SetIsTaxable(taxable);
    p->SetActive(active);
    return p;
}

// Presses the command of the message dialog on top whose label is label.
void Answer(QWidget* modal, const QString& label)
{
    auto* message = qobject_cast<MessageDialog*>(modal);
    QVERIFY2(message, "a message dialog was expected");
    for (QPushButton* button : message->CommandButtons()) {
        if (button->text() == label) {
            button->click();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no command %1").arg(label)));
}

QStringList OfflineOrderFiles()
{
    return QDir(Helpers::ApplicationData::localFolder())
        .entryList({QStringLiteral("offlineorder_*.json")}, QDir::Files);
}

// Whether the page holds a tile for the next new line: on the cart's sheet,
// hidden, showing no line.
bool SpareTileReady(const MainPage& page)
{
    for (CartTile* tile : page.lstCart->Sheet()->findChildren<CartTile*>(Qt::FindDirectChildrenOnly)) {
        if (!page.CartTiles().contains(tile) && tile->isHidden() && !tile->DataContext())
            return true;
    }
    return false;
}

QJsonObject BodyOf(const ZoltTest::RecordedRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

}  // namespace

class TestSalePage : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainPage> page;
    std::shared_ptr<ZOLT_Product> cola, apples, milk, milkChocolate, alphabet, coca;

    // Types text into whatever has the focus, as a scanner would: at once,
    // after a pause (a scanner's burst starts afresh).
    void Type(const QString& text)
    {
        QTest::qWait(ZOLT::Platform::ScannerInput::MaxGapMs + 10);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page.get();
        QTest::keyClicks(target, text);
    }
    void Key(Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : page.get();
        QTest::keyClick(target, key);
    }
    void Scan(const QString& code)
    {
        Type(code);
        Key(Qt::Key_Return);
    }
    std::shared_ptr<CartItem> Line(int index) const { return App::Cart()->at(index); }
    // Types text over what a box holds, then leaves the box.
    void Retype(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        page->btnNewProduct->setFocus();
    }
    // Products for a long cart: every other one taxable (a line of detail more),
    // every seventh with a name that wraps (a taller tile).
    QList<std::shared_ptr<ZOLT_Product>> MoreProducts(int count)
    {
        QList<std::shared_ptr<ZOLT_Product>> made;
        for (int i = 0; i < count; ++i) {
            const QString name = i % 7 == 3
                ? QStringLiteral("Organic whole milk %1 l in a returnable glass bottle from the farm").arg(i)
                : QStringLiteral("Item %1").arg(i);
            made.append(Product(1000 + i, name, QStringLiteral("9%1").arg(i, 12, 10, QChar(u'0')), 1.0 + i, i % 2));
            App::PosProducts()->append(made.last());
        }
        return made;
    }
    // The tiles stand one under the other in cart order, each showing its line.
    void CheckTilesFollowTheCart()
    {
        const auto& tiles = page->CartTiles();
        QCOMPARE(tiles.size(), App::Cart()->size());
        int y = 0;
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles.at(i)->DataContext(), Line(i));
            QCOMPARE(tiles.at(i)->lblName->text(), Line(i)->Name());
            QVERIFY(tiles.at(i)->isVisible());
            QCOMPARE(tiles.at(i)->y(), y);
            y += tiles.at(i)->height() + CartList::Spacing;
        }
    }
    // Whether two pictures look the same: an antialiased edge painted in two
    // strips may differ from one painted at once by a level of a colour.
    static bool LookTheSame(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return false;
        for (int y = 0; y < a.height(); ++y) {
            const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                if (qAbs(qRed(left[x]) - qRed(right[x])) > 2 || qAbs(qGreen(left[x]) - qGreen(right[x])) > 2
                    || qAbs(qBlue(left[x]) - qBlue(right[x])) > 2)
                    return false;
            }
        }
        return true;
    }
    // Whether the window shows the cart as a full paint of it looks: tiles
    // that moved by copying the window's pixels show what painting them shows.
    // The two pictures are kept in the test output when they differ.
    bool CartOnScreenIsPainted(const QString& name)
    {
        const QRect area(page->lstCart->mapTo(page.get(), QPoint()), page->lstCart->size());
        QImage shown;
        QImage painted;
        const QDeadlineTimer deadline(5000);
        do {
            QTest::qWait(10);  // the paints that are due
            shown =
                page->screen()->grabWindow(page->winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
            painted = page->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
            if (LookTheSame(shown, painted))
                return true;
        } while (!deadline.hasExpired());
        shown.save(ZoltTest::testOutputDir() + QStringLiteral("/cart-shown-%1.png").arg(name));
        painted.save(ZoltTest::testOutputDir() + QStringLiteral("/cart-painted-%1.png").arg(name));
        return false;
    }
    // Clicks at pos of widget through the window, as a finger would: the
    // window finds what is under it.
    void Tap(QWidget* widget)
    {
        const QPoint at = widget->mapTo(page.get(), widget->rect().center());
        QCOMPARE(page->childAt(at), widget);
        QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        App::TaxRate() = 0.13;
    }

    void init()
    {
        App::Cart()->clear();
        cola = Product(1, QStringLiteral("Cola"), QStringLiteral("4006381333931"), 1.99, true);
        apples = Product(2, QStringLiteral("Apples"), QStringLiteral("2000000000017"), 2.99);
        apples->SetSoldByWeightUoM(QStringLiteral("kg"));
        milk = Product(3, QStringLiteral("Milk"), QStringLiteral("111"), 1.29);
        milkChocolate = Product(4, QStringLiteral("Milk chocolate"), QStringLiteral("222"), 2.49, false, false);
        alphabet = Product(5, QStringLiteral("ABC soup"), QStringLiteral("ABC"), 0.99);
        coca = Product(6, QStringLiteral("COCA COLA"), QStringLiteral("5449000000996"), 10.0 / 3.0);
        auto products = std::make_shared<App::ProductList>();
        for (const auto& p : {cola, apples, milk, milkChocolate, alphabet, coca})
            products->append(p);
        App::PosProducts() = products;

        page = std::make_unique<MainPage>();
        page->resize(1280, 800);
        page->show();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QTRY_COMPARE(QApplication::focusWidget(), page->txtSearch);
    }

    void cleanup()
    {
        page.reset();
        App::Cart()->clear();
        Helpers::NetworkInformation::OverrideForTesting(std::nullopt, std::nullopt);
    }

    // ---- capture and search ---------------------------------------------

    void scanEndsWithEnterTabOrLineFeed_data()
    {
        QTest::addColumn<int>("end");
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("tab") << int(Qt::Key_Tab);
        QTest::newRow("line feed") << 0;
    }

    void scanEndsWithEnterTabOrLineFeed()
    {
        QFETCH(int, end);
        page->SearchProduct(QStringLiteral("milk"));  // leave a red border and results behind
        Type(cola->Gtin());
        if (end == 0) {
            // A line feed as some scanners send it: a character without a key of its own.
            QKeyEvent lineFeed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\n"));
            QApplication::sendEvent(QApplication::focusWidget(), &lineFeed);
        } else
            Key(Qt::Key(end));
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(Line(0)->PrdView(), cola);
        QCOMPARE(Line(0)->Qty(), 1);
        QCOMPARE(Line(0)->TaxRate(), 1.13);
        QVERIFY(page->grdProducts->isHidden());
        QVERIFY(!page->ErrBorderBrush());
        QCOMPARE(page->searchTag, QString());
        QCOMPARE(page->txtSearch->text(), QString());
        QCOMPARE(page->CartTotal->text(), QStringLiteral("$2.25"));
        QCOMPARE(QApplication::focusWidget(), page->txtSearch);  // a tab did not move on
    }

    void blankScanDoesNothing()
    {
        Type(QStringLiteral("   "));
        Key(Qt::Key_Return);
        QVERIFY(App::Cart()->isEmpty());
        QVERIFY(!page->ErrBorderBrush());
    }

    void fullStopAndBackspaceAreNotCaptured()
    {
        page->btnCash->setFocus();
        Type(QStringLiteral("1.5"));
        Key(Qt::Key_Backspace);
        QCOMPARE(page->searchTag, QStringLiteral("15"));
        QCOMPARE(page->txtSearch->text(), QString());

        // With the box focused its own text counts, full stop included.
        page->ClearSearch();
        Type(QStringLiteral("1.5"));
        QCOMPARE(page->txtSearch->text(), QStringLiteral("1.5"));
        QCOMPARE(page->searchTag, QStringLiteral("1.5"));
    }

    void gtinIsCaseSensitiveNameSearchIsNot()
    {
        Scan(QStringLiteral("abc"));
        QVERIFY(App::Cart()->isEmpty());
        QCOMPARE(page->ErrBorderBrush(), std::optional<QColor>(QColor(255, 0, 0)));
        QVERIFY(!page->grdProducts->isHidden());
        const auto& items = page->SearchResults()->items();
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items.front().Name, alphabet->Name());
        QCOMPARE(items.front().Replace, true);
        QCOMPARE(page->searchTag, QString());
    }

    void activeFilter()
    {
        auto names = [this] {
            QStringList n;
            for (const auto& item : page->SearchResults()->items())
                n << item.Name;
            return n;
        };
        Scan(QStringLiteral("milk"));
        QCOMPARE(names(), QStringList{"Milk"});

        Type(QStringLiteral("xyz"));
        page->chkInclBarcode->setChecked(true);  // checking clears the search
        QCOMPARE(page->txtSearch->text(), QString());
        QCOMPARE(page->searchTag, QString());
        Scan(QStringLiteral("milk"));
        QCOMPARE(names(), (QStringList{"Milk chocolate", "Milk"}));

        page->chkInclBarcode->setChecked(false);
        Scan(QStringLiteral("tea"));
        QVERIFY(page->grdProducts->isHidden());
        QCOMPARE(page->ErrBorderBrush(), std::optional<QColor>(QColor(255, 0, 0)));
    }

    void resultTileAddsItsProduct()
    {
        Scan(QStringLiteral("milk"));
        QListView* grid = page->grdProducts;
        const QRect tile = grid->visualRect(page->SearchResults()->index(0));
        const QPoint button = SearchResultDelegate::addButtonRect(tile).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button);
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(Line(0)->PrdView(), milk);
        QVERIFY(grid->isHidden());
        QVERIFY(!page->ErrBorderBrush());
    }

    // A finger swipes the results up from a tile's add button: the grid
    // moves and nothing is added; a tap on that button adds its product.
    void fingerScrollsTheResults()
    {
        for (int i = 0; i < 300; ++i)
            App::PosProducts()->append(Product(100 + i, QStringLiteral("Tea %1").arg(i, 4, 10, QChar(u'0')),
                                               QStringLiteral("9%1").arg(i, 12, 10, QChar(u'0')), 1.0));
        Scan(QStringLiteral("tea"));
        QListView* grid = page->grdProducts;
        QScrollBar* bar = grid->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 300);
        const QPoint button =
            SearchResultDelegate::addButtonRect(grid->visualRect(page->SearchResults()->index(6))).center();
        const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
        QWindow* window = page->windowHandle();
        const QPoint start = grid->viewport()->mapTo(page.get(), button);
        QTest::touchEvent(window, touchScreen.get()).press(0, start);
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(15);
            QTest::touchEvent(window, touchScreen.get()).move(0, start - QPoint(0, step * 25));
        }
        QTest::touchEvent(window, touchScreen.get()).release(0, start - QPoint(0, 250));
        QTRY_VERIFY2(bar->value() > 150, qPrintable(QString::number(bar->value())));
        QTRY_VERIFY(QScroller::scroller(grid->viewport())->state() == QScroller::Inactive);
        QVERIFY2(App::Cart()->isEmpty(), "a swipe adds nothing");

        bar->setValue(0);
        QTest::touchEvent(window, touchScreen.get()).press(0, start);
        QTest::touchEvent(window, touchScreen.get()).release(0, start);
        QCOMPARE(App::Cart()->size(), 1);
    }

    // A broad search places every tile, not only the first screenful: the
    // grid scrolls down to its last tile, and that tile's button adds its
    // product.
    void broadSearchReachesItsLastTile()
    {
        std::shared_ptr<ZOLT_Product> last;
        for (int i = 0; i < 2000; ++i) {
            last = Product(100 + i, QStringLiteral("Tea %1").arg(i, 4, 10, QChar(u'0')),
                           QStringLiteral("9%1").arg(i, 12, 10, QChar(u'0')), 1.0);
            App::PosProducts()->append(last);
        }
        Scan(QStringLiteral("tea"));
        QListView* grid = page->grdProducts;
        QCOMPARE(page->SearchResults()->rowCount(), 2000);
        const QModelIndex end = page->SearchResults()->index(1999);
        QTRY_VERIFY((grid->scrollTo(end), grid->viewport()->rect().contains(grid->visualRect(end))));
        QVERIFY(grid->verticalScrollBar()->value() > 0);
        const QPoint button = SearchResultDelegate::addButtonRect(grid->visualRect(end)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button);
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(Line(0)->PrdView(), last);
    }

    // The page prepares its look-ups a part at a time between events once
    // it is painted, and rehearses the result grid off screen. A scan or a
    // search that comes before that or part way through is answered as
    // after it: the scan adds its line, the search lists its hits. The
    // rehearsal leaves the grid hidden and empty.
    void scanAndSearchWhilePreparing_data()
    {
        QTest::addColumn<int>("passes");  // of the event loop before the scan
        QTest::newRow("before the first paint") << 0;
        QTest::newRow("part way") << 3;
        QTest::newRow("later") << 7;
    }

    void scanAndSearchWhilePreparing()
    {
        QFETCH(int, passes);
        // Enough products that preparing them takes many parts.
        auto big = std::make_shared<App::ProductList>();
        QList<std::shared_ptr<ZOLT_Product>> items;
        for (int i = 0; i < 30000; ++i)
            items.append(Product(100 + i, QStringLiteral("Item %1").arg(i),
                                 QStringLiteral("9%1").arg(i, 12, 10, QChar(u'0')), 1.0));
        for (const auto& p : {cola, apples, milk, milkChocolate, alphabet, coca})
            items.append(p);
        big->reset(items);
        App::PosProducts() = big;
        page->hide();
        page->show();  // loaded again: prepares from its next paint
        for (int i = 0; i < passes; ++i)
            QCoreApplication::processEvents();

        // A scanner's burst and a typed name, with no pause between them and
        // the work left.
        QWidget* box = page->txtSearch;
        QTest::keyClicks(box, cola->Gtin());
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(Line(0)->PrdView(), cola);
        QTest::keyClicks(box, QStringLiteral("cola"));
        QTest::keyClick(box, Qt::Key_Return);
        QStringList names;
        for (const auto& item : page->SearchResults()->items())
            names << item.Name;
        QCOMPARE(names, (QStringList{"COCA COLA", "Cola"}));
        QVERIFY(!page->grdProducts->isHidden());

        // Once all is prepared: a scan hides the results again, and the grid
        // rehearsed while hidden shows nothing of it.
        Scan(milk->Gtin());
        QCOMPARE(App::Cart()->size(), 2);
        QTest::qWait(100);
        QVERIFY(page->grdProducts->isHidden());
        QCOMPARE(page->SearchResults()->rowCount(), 0);
        Scan(QStringLiteral("item 2999"));
        QCOMPARE(page->SearchResults()->rowCount(), 11);  // 2999 and 29990-29999
        QVERIFY(!page->grdProducts->isHidden());
    }

    // The result grid is rehearsed off screen while the till is idle: it
    // stays hidden and empty, yet has its size, so the first search shows
    // and paints its tiles once.
    void resultGridIsRehearsedUnseen()
    {
        QListView* grid = page->grdProducts;
        QTRY_COMPARE(grid->size(), grid->parentWidget()->contentsRect().size());
        QVERIFY(grid->isHidden());
        QCOMPARE(page->SearchResults()->rowCount(), 0);
        Scan(QStringLiteral("milk"));
        QVERIFY(!grid->isHidden());
        QCOMPARE(page->SearchResults()->rowCount(), 1);
        // One tile needs no scroll bar; the rehearsal's goes once laid out.
        QTRY_VERIFY(!grid->verticalScrollBar()->isVisible());
        QVERIFY(page->grab().save(ZoltTest::testOutputDir() + QStringLiteral("/sale-first-search.png")));
    }

    void sameProductGrowsItsLine()
    {
        Scan(cola->Gtin());
        Scan(milk->Gtin());
        QCOMPARE(Line(0)->PrdView(), milk);  // new lines on top
        Scan(cola->Gtin());
        QCOMPARE(App::Cart()->size(), 2);
        QCOMPARE(Line(1)->PrdView(), cola);
        QCOMPARE(Line(1)->Qty(), 2);
        QCOMPARE(page->CartTiles().size(), 2);
        QCOMPARE(page->CartTiles().at(1)->txtQty->text(), QStringLiteral("2"));
        QCOMPARE(page->CartTotal->text(), QStringLiteral("$5.79"));  // 2 x 1.99 x 1.13 + 1.29
    }

    void capturePausesWhileIgnoring()
    {
        page->ignoreKeyboard = true;
        page->btnCash->setFocus();
        Type(QStringLiteral("123"));
        QCOMPARE(page->searchTag, QString());
        page->ignoreKeyboard = false;
    }

    // ---- weighed goods ---------------------------------------------------

    void weighedProduct()
    {
        auto weigh = [this](const QString& weight) {
            ZoltTest::onNextModal([weight](QWidget* modal) {
                auto* dialog = qobject_cast<ProductByWeightDialog*>(modal);
                QVERIFY(dialog);
                QTest::keyClicks(dialog->txtWeight, weight);
                dialog->PrimaryButton()->click();
            });
            Scan(apples->Gtin());
        };
        weigh(QStringLiteral("1.25"));
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(Line(0)->Qty(), 1);
        QCOMPARE(Line(0)->Price(), 3.74);
        QVERIFY(!Line(0)->TierPrices());
        QCOMPARE(Line(0)->Name(), QStringLiteral("Apples $2.99 per kg [1.25 kg]"));
        QCOMPARE(page->searchTag, QString());
        QVERIFY(!page->ignoreKeyboard);

        weigh(QStringLiteral("0.75"));
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(Line(0)->Weight().toString(), QStringLiteral("2.00"));
        QCOMPARE(Line(0)->Price(), 5.98);
        QCOMPARE(Line(0)->Name(), QStringLiteral("Apples $2.99 per kg [2.00 kg]"));
        QCOMPARE(page->CartTotal->text(), QStringLiteral("$5.98"));

        // Not a number: the dialog stays with its message until cancelled;
        // cancelled: nothing more.
        ZoltTest::onNextModal([](QWidget* modal) {
            auto* dialog = qobject_cast<ProductByWeightDialog*>(modal);
            QTest::keyClicks(dialog->txtWeight, QStringLiteral("lots"));
            dialog->PrimaryButton()->click();
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->lblMessage->isVisible());
            dialog->SecondaryButton()->click();
        });
        Scan(apples->Gtin());
        ZoltTest::onNextModal([](QWidget* modal) { qobject_cast<ContentDialog*>(modal)->SecondaryButton()->click(); });
        Scan(apples->Gtin());
        QCOMPARE(Line(0)->Weight().toString(), QStringLiteral("2.00"));
    }

    // ---- cart tiles ------------------------------------------------------

    void tileButtonsReachTheTotal()
    {
        Scan(milk->Gtin());
        CartTile* tile = page->CartTiles().at(0);
        tile->btnAddCarton->click();
        QCOMPARE(Line(0)->Qty(), 12);
        QCOMPARE(page->CartTotal->text(), QStringLiteral("$15.48"));
        tile->btnRemoveCarton->click();
        QVERIFY(App::Cart()->isEmpty());
        QCOMPARE(page->CartTotal->text(), QStringLiteral("$0.00"));
        QTRY_VERIFY(page->CartTiles().isEmpty());

        Scan(milk->Gtin());
        page->CartTiles().at(0)->btnRemoveOne->click();
        QVERIFY(App::Cart()->isEmpty());
    }

    void unreadableQuantityKeepsTheLine()
    {
        Scan(milk->Gtin());
        CartTile* tile = page->CartTiles().at(0);
        tile->txtQty->setFocus();
        tile->txtQty->selectAll();
        QTest::keyClicks(tile->txtQty, QStringLiteral("3x"));
        page->btnNewProduct->setFocus();  // leaving the box
        QCOMPARE(Line(0)->Qty(), 1);
        QCOMPARE(tile->txtQty->text(), QStringLiteral("1"));
    }

    // ---- checkout --------------------------------------------------------

    void f12WithEmptyCartOpensNothing()
    {
        Type(QStringLiteral("12"));
        Key(Qt::Key_F12);
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(page->txtSearch->text(), QString());
        QCOMPARE(page->searchTag, QString());
    }

    void cancelledCheckoutChangesNothing()
    {
        Scan(cola->Gtin());
        bool secondDialog = false;
        ZoltTest::onNextModal([&](QWidget* modal) {
            QVERIFY(qobject_cast<CheckOut*>(modal));
            QVERIFY(page->ignoreKeyboard);
            // F12 again while the checkout is open opens no second dialog.
            QTest::keyClick(modal, Qt::Key_F12);
            QTimer::singleShot(30, modal, [&, modal] {
                secondDialog = QApplication::activeModalWidget() != modal;
                static_cast<ContentDialog*>(modal)->SecondaryButton()->click();
            });
        });
        Key(Qt::Key_F12);
        QTRY_VERIFY(!page->ignoreKeyboard);
        QTest::qWait(60);
        QVERIFY(!secondDialog);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(App::Cart()->size(), 1);
        QVERIFY(!page->posPay);
    }

    void f12DuringAQuestionOpensNoCheckout()
    {
        Scan(cola->Gtin());
        QPointer<QWidget> onTop;
        ZoltTest::onNextModal([&](QWidget* question) {
            QTest::keyClick(question, Qt::Key_F12);
            QTimer::singleShot(60, question, [&, question] {
                onTop = QApplication::activeModalWidget();
                ZoltTest::closeModalsAbove(nullptr);
            });
        });
        MessageDialog question(QStringLiteral("Clear the cart?"), QStringLiteral("Clear Cart"));
        question.AddCommand(QStringLiteral("Yes"));
        question.AddCommand(QStringLiteral("No"));
        question.ShowAndWait();
        QCOMPARE(onTop.data(), static_cast<QWidget*>(&question));
        QTest::qWait(60);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!page->posPay);
        QCOMPARE(App::Cart()->size(), 1);
    }

    void receiptAndOrderRecords()
    {
        // A cart of one line of 3 that totals 10: the receipt line is 3.33.
        Scan(coca->Gtin());
        page->CartTiles().at(0)->btnAddOne->click();
        page->CartTiles().at(0)->btnAddOne->click();
        Scan(cola->Gtin());
        auto payment = std::make_shared<POSPayment>();
        payment->SetCash(20.0);

        const auto receipt = MainPage::BuildPrintOrder(payment);
        QCOMPARE(receipt->OrderItems()->size(), 2);
        const auto& colaLine = receipt->OrderItems()->at(0);
        const auto& cocaLine = receipt->OrderItems()->at(1);
        QCOMPARE(cocaLine->ItemDesc(), QStringLiteral("Coca Cola"));
        QCOMPARE(cocaLine->Price().toString(), QStringLiteral("3.33"));
        QCOMPARE(cocaLine->Qty(), 3);
        QCOMPARE(colaLine->Taxable(), true);
        QCOMPARE(receipt->CashReceived()->toString(), QStringLiteral("20"));
        QCOMPARE(receipt->Total().toString(), QStringLiteral("12.25"));
        QCOMPARE(receipt->Tax().toString(), QStringLiteral("0.26"));

        const auto order = MainPage::BuildOrder(payment);
        QCOMPARE(order->CustomerId(), 5236);
        QCOMPARE(order->TaxRate(), 1.13);
        QCOMPARE(order->OrderSubTotal(), 12.25);
        QCOMPARE(order->TaxAmount(), 0.26);
        QCOMPARE(order->Payment(), payment);
        QCOMPARE(order->OrderItems()->size(), 2);
        QCOMPARE(order->OrderItems()->at(1)->Id(), coca->ProductId());
        QCOMPARE(order->OrderItems()->at(1)->Qty(), 3);

        // Without a payment (F8) the cash is 0; an empty cart has no lines.
        QCOMPARE(MainPage::BuildPrintOrder(nullptr)->CashReceived()->toString(), QStringLiteral("0"));
        App::Cart()->clear();
        const auto empty = MainPage::BuildPrintOrder(nullptr);
        QVERIFY(empty->OrderItems()->isEmpty());
        QVERIFY(empty->Total().isZero() && empty->Tax().isZero());
    }

    void newProductTakesTheTypedCode()
    {
        Type(QStringLiteral("77001"));
        QString gtin, sku;
        ZoltTest::onNextModal([&](QWidget* modal) {
            auto* editor = qobject_cast<ProductDialog*>(modal);
            QVERIFY(editor);
            gtin = editor->DataContext()->Gtin();
            sku = editor->DataContext()->Sku();
            editor->Hide();
        });
        page->btnNewProduct->click();
        QCOMPARE(gtin, QStringLiteral("77001"));
        QCOMPARE(sku, QStringLiteral("ZOLT_7"));  // six products listed
        QCOMPARE(page->searchTag, QString());
        QVERIFY(App::Cart()->isEmpty());
        QCOMPARE(App::PosProducts()->size(), 6);
    }

    // ---- real hands ------------------------------------------------------

    // A scan that arrives while a dialog is open is refused with a sign and
    // changes nothing: not the box it landed in, not the cart, and its Enter
    // answers nothing.
    void scanIntoDialog_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("box");  // the box with the focus; empty: the dialog itself
        QTest::newRow("checkout") << "checkout"
                                  << "txtCash";
        QTest::newRow("weight") << "weight"
                                << "txtWeight";
        QTest::newRow("clear-cart question") << "clear"
                                             << "";
        QTest::newRow("editor from a cart line") << "editor"
                                                 << "txtPrice";
    }

    void scanIntoDialog()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, box);
        const QString code = coca->Gtin();
        bool checked = false;
        ZoltTest::onNextModal([&](QWidget* modal) {
            auto* edit = box.isEmpty() ? nullptr : modal->findChild<QLineEdit*>(box);
            QWidget* target = edit ? static_cast<QWidget*>(edit) : modal;
            target->setFocus();
            if (edit) {
                // What the cashier typed by hand stays.
                edit->selectAll();
                QTest::keyClicks(edit, QStringLiteral("5"));
            }
            const QString before = edit ? edit->text() : QString();
            QTest::qWait(ZOLT::Platform::ScannerInput::MaxGapMs + 10);
            QTest::keyClicks(target, code);
            QTest::keyClick(target, Qt::Key_Return);
            QVERIFY(modal->isVisible());
            if (edit)
                QCOMPARE(edit->text(), before);
            QWidget* sign = ZOLT::Platform::ScannerInput::RefusalSign(modal);
            QVERIFY(sign && sign->isVisible());
            QVERIFY(static_cast<QLabel*>(sign)->text().contains(code));
            QCOMPARE(ZOLT::Platform::ScannerInput::Instance().LastRefused(), code);
            if (dialog == QLatin1String("checkout"))
                QVERIFY(modal->grab().save(ZoltTest::testOutputDir() + QStringLiteral("/sale-scan-refused.png")));
            checked = true;
            if (auto* question = qobject_cast<MessageDialog*>(modal))
                Answer(question, QStringLiteral("No"));
            else
                static_cast<ContentDialog*>(modal)->reject();  // Escape: the dialog's cancel
        });
        if (dialog == QLatin1String("weight")) {
            Scan(apples->Gtin());
        } else {
            Scan(cola->Gtin());
            if (dialog == QLatin1String("checkout"))
                page->btnCash->click();
            else if (dialog == QLatin1String("clear"))
                page->BtnClearCart->click();
            else
                page->CartTiles().at(0)->btnViewProduct->click();
        }
        QTRY_VERIFY(checked);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Nothing was added, paid or cleared.
        QCOMPARE(App::Cart()->size(), dialog == QLatin1String("weight") ? 0 : 1);
        if (!App::Cart()->isEmpty()) {
            QCOMPARE(Line(0)->PrdView(), cola);
            QCOMPARE(Line(0)->Qty(), 1);
        }
        QVERIFY(!page->posPay);
    }

    // A scanner's burst straddles the end of a back-end wait: the digits typed
    // during the wait are held and given after it, before the rest, to what
    // has the focus then. In the box the code arrives whole and adds its
    // product once; in the message the wait ended with, the whole code is
    // refused. A tap during the wait on a result tile behind the panel never
    // acts.
    void scanAcrossTheEndOfAWaitArrivesWhole_data()
    {
        QTest::addColumn<bool>("message");
        QTest::newRow("into the box") << false;
        QTest::newRow("into the message the wait ended with") << true;
    }

    void scanAcrossTheEndOfAWaitArrivesWhole()
    {
        QFETCH(bool, message);
        Views::WaitOverlay::InstallBackEndWaitNotice();
        Scan(QStringLiteral("milk"));
        QListView* grid = page->grdProducts;
        QVERIFY(grid->isVisible());
        const QPoint add =
            SearchResultDelegate::addButtonRect(grid->visualRect(page->SearchResults()->index(0))).center();
        const QString code = coca->Gtin();
        const qsizetype half = code.size() / 2;
        // The code's tail alone is a product too: a cut scan would add it.
        App::PosProducts()->append(Product(7, QStringLiteral("Tail"), code.mid(half), 1.0));
        QTest::qWait(ZOLT::Platform::ScannerInput::MaxGapMs + 10);
        bool typed = false;
        UiWait::Run(QStringLiteral("the service"), UiWait::Stop::NotOffered, [&](const UiWait::Done& done) {
            QTimer::singleShot(0, page.get(), [&, done] {
                QTest::keyClicks(QApplication::focusWidget(), code.left(half));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, add);
                typed = true;
                done();
            });
        });
        QVERIFY(typed);
        QVERIFY(App::Cart()->isEmpty());
        QTest::keyClicks(QApplication::focusWidget(), code.mid(half));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (message) {
            bool refused = false;
            ZoltTest::onNextModal([&](QWidget* modal) {
                // The dialog's own sign, naming the whole code.
                const auto sign = [modal] {
                    return static_cast<QLabel*>(ZOLT::Platform::ScannerInput::RefusalSign(modal));
                };
                QTRY_VERIFY(sign() && sign()->isVisible());
                QVERIFY2(sign()->text().contains(code), qPrintable(sign()->text()));
                refused = true;
                static_cast<MessageDialog*>(modal)->CommandButtons().first()->click();
            });
            MessageDialog(QStringLiteral("The service did not answer."), QStringLiteral("Error Occurred"))
                .ShowAndWait();
            QVERIFY(refused);
            QVERIFY(App::Cart()->isEmpty());
            return;
        }
        QTRY_COMPARE(App::Cart()->size(), 1);
        QCOMPARE(Line(0)->PrdView(), coca);
        QCOMPARE(Line(0)->Qty(), 1);
        QCOMPARE(page->txtSearch->text(), QString());
        QVERIFY(!page->ErrBorderBrush());
    }

    // Typing "12" and Tab in the price box of the editor opened from a cart
    // line writes the price; it adds no product 12 to the cart.
    void editorTypingStaysInTheEditor()
    {
        auto twelve = Product(12, QStringLiteral("Twelve"), QStringLiteral("12"), 0.5);
        App::PosProducts()->append(twelve);
        Scan(cola->Gtin());
        bool typed = false;
        ZoltTest::onNextModal([&](QWidget* modal) {
            auto* price = modal->findChild<QLineEdit*>(QStringLiteral("txtPrice"));
            QTRY_VERIFY(modal->isActiveWindow());
            price->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), price);
            price->selectAll();
            QTest::keyClicks(price, QStringLiteral("12"));
            QTest::keyClick(price, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->window(), modal);  // the focus stays in the editor
            QCOMPARE(cola->Price(), 12.0);
            QCOMPARE(App::Cart()->size(), 1);
            typed = true;
            static_cast<ContentDialog*>(modal)->CloseButton()->click();
        });
        page->CartTiles().at(0)->btnViewProduct->click();
        QTRY_VERIFY(typed);
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(Line(0)->PrdView(), cola);
        QCOMPARE(page->searchTag, QString());
    }

    // A stray key before a scan does not spoil it; an unknown code says so;
    // Escape is no part of a code.
    void strayKeyUnknownCodeAndEscape()
    {
        page->btnCash->setFocus();  // the box unfocused: the page captures
        Type(QStringLiteral("x"));
        Key(Qt::Key_Escape);
        QCOMPARE(page->searchTag, QStringLiteral("x"));
        Scan(cola->Gtin());
        QCOMPARE(App::Cart()->size(), 1);
        QVERIFY(page->lblNotice->isHidden());

        Scan(QStringLiteral("4006381333932"));
        QCOMPARE(App::Cart()->size(), 1);
        QVERIFY(page->lblNotice->isVisible());
        QCOMPARE(page->lblNotice->text(), QStringLiteral("No product with barcode 4006381333932"));
        Scan(cola->Gtin());
        QVERIFY(page->lblNotice->isHidden());
        QCOMPARE(Line(0)->Qty(), 2);
    }

    // A till too busy to take a scanner's characters at once sees the code
    // as a slow start and a shorter burst; the product is still found.
    void burstSeenInTwoPartsStillFinds()
    {
        page->btnCash->setFocus();
        const QString code = cola->Gtin();
        Type(code.left(5));
        Type(code.mid(5));
        Key(Qt::Key_Return);
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(Line(0)->ProductId(), cola->ProductId());
        QVERIFY(page->lblNotice->isHidden());
    }

    // No count wraps: the quantity stops at its bound with a message.
    void quantityStopsAtItsBound()
    {
        Scan(milk->Gtin());
        CartTile* tile = page->CartTiles().at(0);
        Retype(tile->txtQty, QStringLiteral("2147483647"));
        QCOMPARE(Line(0)->Qty(), 1);
        QVERIFY(tile->lblMessage->isVisible());

        Retype(tile->txtQty, QStringLiteral("9999"));
        QCOMPARE(Line(0)->Qty(), 9999);
        QCOMPARE(tile->txtQty->text(), QStringLiteral("9999"));  // every digit shows
        QVERIFY(tile->lblMessage->isHidden());
        tile->btnAddOne->click();
        QCOMPARE(Line(0)->Qty(), 9999);
        QVERIFY(tile->lblMessage->isVisible());
        Scan(milk->Gtin());
        QCOMPARE(Line(0)->Qty(), 9999);
        QVERIFY(page->lblNotice->text().contains(QLatin1String("9999")));
        QCOMPARE(page->CartTotal->text(), QStringLiteral("$12898.71"));  // 9999 x 1.29
    }

    // A new line on top moves the tiles below it by copying the window's
    // pixels: what the window shows is what painting the cart afresh shows.
    void cartOnScreenIsWhatAFullPaintShows_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("wrapping");
        QTest::newRow("on one line") << 1 << false << -1 << false;
        QTest::newRow("more lines than the view") << 12 << false << -1 << false;
        QTest::newRow("scrolled halfway") << 12 << true << -1 << false;
        QTest::newRow("after a line left the middle") << 12 << false << 5 << false;
        QTest::newRow("a new name that wraps") << 12 << false << -1 << true;
    }
    void cartOnScreenIsWhatAFullPaintShows()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrolled);
        QFETCH(int, removed);
        QFETCH(bool, wrapping);
        const auto more = MoreProducts(lines + 12);
        for (int i = 0; i < lines; ++i)
            page->AddToCart(more.at(i), 1);
        QScrollBar* bar = page->lstCart->verticalScrollBar();
        if (scrolled) {
            QTRY_VERIFY(bar->maximum() > 0);
            bar->setValue(bar->maximum() / 2);
        }
        if (removed >= 0)
            page->CartTiles().at(removed)->btnRemoveItem->click();
        QTest::qWait(20);
        const int before = bar->value();

        int next = lines + 1;
        while (wrapping && next % 7 != 3)  // a name that wraps (MoreProducts)
            ++next;
        const auto scanned = more.at(next);
        QVERIFY(wrapping == (scanned->Name().size() > 40));
        Scan(scanned->Gtin());
        QCOMPARE(Line(0)->PrdView(), scanned);
        CheckTilesFollowTheCart();
        QCOMPARE(bar->value(), before);  // the view stays where the cashier left it
        QVERIFY(CartOnScreenIsPainted(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));

        // And again once the spare tile is made, and on top of that line.
        QTRY_VERIFY(SpareTileReady(*page));
        Scan(more.at(next + 1)->Gtin());
        CheckTilesFollowTheCart();
        QVERIFY(CartOnScreenIsPainted(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
    }

    // The tile of a line that left the cart shows the next new line: no
    // refusal of the old line stays on it, and every button acts on its own line.
    void tilesFollowTheirLinesAfterARemoval()
    {
        const auto more = MoreProducts(7);
        for (int i = 0; i < 5; ++i)
            page->AddToCart(more.at(i), 1);
        CartTile* refused = page->CartTiles().at(2);
        Retype(refused->txtQty, QStringLiteral("2147483647"));
        QVERIFY(refused->lblMessage->isVisible());
        const auto gone = Line(2);
        refused->btnRemoveItem->click();
        QVERIFY(!App::Cart()->contains(gone));
        QCOMPARE(QApplication::focusWidget(), page->txtSearch);
        CheckTilesFollowTheCart();

        Scan(more.at(5)->Gtin());
        Scan(more.at(6)->Gtin());
        CheckTilesFollowTheCart();
        for (CartTile* tile : page->CartTiles())
            QVERIFY(tile->lblMessage->isHidden());
        for (int i = 0; i < App::Cart()->size(); ++i) {
            page->CartTiles().at(i)->btnAddOne->click();
            QCOMPARE(Line(i)->Qty(), 2);
        }
        QCOMPARE(page->CartTotal->text(), MainPage::CartTotalText());
        QVERIFY(CartOnScreenIsPainted(QStringLiteral("after-removal")));
    }

    // A line far down a long cart, scrolled into view, takes taps and typing.
    void changesOnAScrolledLine()
    {
        const auto more = MoreProducts(30);
        for (const auto& product : more)
            page->AddToCart(product, 1);
        QScrollBar* bar = page->lstCart->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTest::qWait(20);
        CartTile* last = page->CartTiles().last();
        QCOMPARE(last->DataContext(), Line(29));
        QVERIFY(page->lstCart->viewport()->rect().contains(
            QRect(last->mapTo(page->lstCart->viewport(), QPoint()), last->size())));

        Tap(last->btnAddOne);
        QCOMPARE(Line(29)->Qty(), 2);
        QCOMPARE(last->txtQty->text(), QStringLiteral("2"));
        Retype(last->txtQty, QStringLiteral("7"));
        QCOMPARE(Line(29)->Qty(), 7);
        QCOMPARE(page->CartTotal->text(), MainPage::CartTotalText());
        for (int i = 0; i < 29; ++i)
            QCOMPARE(Line(i)->Qty(), 1);
        QVERIFY(CartOnScreenIsPainted(QStringLiteral("scrolled-line")));
    }

    // Scanning the product of a line out of view grows that line where it
    // stands and scrolls it into view.
    void scanOfALineOutOfViewShowsIt()
    {
        const auto more = MoreProducts(30);
        for (const auto& product : more)
            page->AddToCart(product, 1);
        QTRY_VERIFY(page->lstCart->verticalScrollBar()->maximum() > 0);
        QCOMPARE(page->lstCart->verticalScrollBar()->value(), 0);
        Scan(more.first()->Gtin());  // the first line scanned is now the last
        QCOMPARE(App::Cart()->size(), 30);
        QCOMPARE(Line(29)->Qty(), 2);
        CartTile* last = page->CartTiles().last();
        QCOMPARE(last->txtQty->text(), QStringLiteral("2"));
        QVERIFY(page->lstCart->viewport()->rect().contains(
            QRect(last->mapTo(page->lstCart->viewport(), QPoint()), last->size())));
        CheckTilesFollowTheCart();
        QVERIFY(CartOnScreenIsPainted(QStringLiteral("scrolled-into-view")));
    }

    // A finger drags a cart of a hundred lines up: it scrolls, and the tile
    // under the finger afterwards belongs to a line further down.
    void fingerScrollsALongCart()
    {
        const auto more = MoreProducts(100);
        for (const auto& product : more)
            page->AddToCart(product, 1);
        CheckTilesFollowTheCart();
        QWidget* view = page->lstCart->viewport();
        QScrollBar* bar = page->lstCart->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->maximum(), page->lstCart->Sheet()->height() - view->height());
        QCOMPARE(page->lstCart->Sheet()->height(), page->CartTiles().last()->geometry().bottom() + 1);

        // The test's own touch screen, gone with the test.
        const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
        QPointingDevice* finger = touchScreen.get();
        QWindow* window = page->windowHandle();
        const QPoint start = view->mapTo(page.get(), QPoint(view->width() / 2, view->height() - 20));
        QTest::touchEvent(window, finger).press(0, start);
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(15);
            QTest::touchEvent(window, finger).move(0, start - QPoint(0, step * 40));
        }
        QTest::touchEvent(window, finger).release(0, start - QPoint(0, 400));
        QTRY_VERIFY2(bar->value() > 300, qPrintable(QString::number(bar->value())));
        QTRY_VERIFY(QScroller::scroller(view)->state() == QScroller::Inactive);

        // Where the fling stops hangs on the pace of the finger's moves, so
        // the middle of the view may fall between two tiles: the tile there
        // is the first that reaches it.
        const auto& tiles = page->CartTiles();
        qsizetype middle = -1;
        for (qsizetype i = 0; i < tiles.size() && middle < 0; ++i) {
            if (tiles.at(i)->mapTo(view, QPoint(0, tiles.at(i)->height() - 1)).y() >= view->height() / 2)
                middle = i;
        }
        QVERIFY2(middle > 2, qPrintable(QString::number(middle)));
        CartTile* tile = tiles.at(middle);
        QWidget* under = page->childAt(tile->mapTo(page.get(), QPoint(10, tile->height() / 2)));
        while (under && !qobject_cast<CartTile*>(under))
            under = under->parentWidget();
        QCOMPARE(under, static_cast<QWidget*>(tile));
        QVERIFY(CartOnScreenIsPainted(QStringLiteral("finger-scrolled")));
    }

    // How the screen looks with the till's own look: the search grid, a
    // line with a long price and the refusals, for a person to look at.
    void screenshots()
    {
        ZOLT::Platform::Theme::Install(*qApp);
        for (int i = 0; i < 14; ++i)
            App::PosProducts()->append(Product(100 + i,
                                               QStringLiteral("Organic whole milk %1 l, glass bottle").arg(i + 1),
                                               QStringLiteral("7%1").arg(i, 12, 10, QChar(u'0')), 1.0 + i));
        Scan(milk->Gtin());
        Scan(cola->Gtin());
        CartTile* tile = page->CartTiles().at(0);
        Retype(tile->txtPrice, QStringLiteral("99999.99"));
        QCOMPARE(Line(0)->Price(), 99999.99);
        tile = page->CartTiles().at(1);
        Retype(tile->txtQty, QStringLiteral("-3"));
        Scan(QStringLiteral("milk"));
        QTest::qWait(50);
        QVERIFY(page->grab().save(ZoltTest::testOutputDir() + QStringLiteral("/sale-search-grid.png")));
        // Every tile's buttons stay inside the cart panel.
        for (CartTile* t : page->CartTiles()) {
            const QRect remove(t->btnRemoveItem->mapTo(page.get(), QPoint()), t->btnRemoveItem->size());
            QVERIFY(page->rect().contains(remove));
        }
        // The results fill the panel: more than one tile to a row.
        const QRect first = page->grdProducts->visualRect(page->SearchResults()->index(0));
        const QRect second = page->grdProducts->visualRect(page->SearchResults()->index(1));
        QCOMPARE(second.top(), first.top());
        qApp->setStyleSheet(QString());
    }
};

// Whole sales against the data and print service stand-ins.
class TestSaleRoads : public QObject
{
    Q_OBJECT

    ZoltTest::FakeWebService data;
    ZoltTest::FakeWebService printer;
    std::unique_ptr<MainPage> page;
    std::shared_ptr<ZOLT_Product> coca;

    void Scan(const QString& code)
    {
        // The window is active again once the last dialog has gone.
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::qWait(ZOLT::Platform::ScannerInput::MaxGapMs + 10);  // a burst starts afresh
        QTest::keyClicks(QApplication::focusWidget(), code);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    // Cash, then "Yes" to the receipt, then the given answer to the clear-cart question.
    void Sell(double cash, const QString& printAnswer, const QString& clearAnswer)
    {
        ZoltTest::onNextModal([=, this](QWidget* modal) {
            auto* checkout = qobject_cast<CheckOut*>(modal);
            QVERIFY(checkout);
            QTest::keyClicks(checkout->txtCash, QString::number(cash));
            ZoltTest::onNextModal([=, this](QWidget* question) {
                QCOMPARE(static_cast<MessageDialog*>(question)->Title(), QStringLiteral("Checkout"));
                ZoltTest::onNextModal([=](QWidget* clear) {
                    QCOMPARE(static_cast<MessageDialog*>(clear)->Title(), QStringLiteral("Clear Cart"));
                    Answer(clear, clearAnswer);
                });
                Answer(question, printAnswer);
            });
            checkout->PrimaryButton()->click();
        });
        page->btnCash->click();
    }

    // One checkout with cash 20 and "No" to the receipt; each message after
    // it is noted as "title: content" and answered: the clear-cart question
    // with clearAnswer, a question whether to send with sendAnswer, any other
    // with its only button.
    QStringList CheckOutNoting(const QString& clearAnswer, const QString& sendAnswer = QStringLiteral("No"))
    {
        noted.clear();
        ZoltTest::onNextModal([=, this](QWidget* modal) {
            QTest::keyClicks(static_cast<CheckOut*>(modal)->txtCash, QStringLiteral("20"));
            ZoltTest::onNextModal([=, this](QWidget* question) {
                NoteMessages(clearAnswer, sendAnswer);
                Answer(question, QStringLiteral("No"));
            });
            static_cast<CheckOut*>(modal)->PrimaryButton()->click();
        });
        page->btnCash->click();
        return noted;
    }
    void NoteMessages(const QString& clearAnswer, const QString& sendAnswer)
    {
        ZoltTest::onNextModal([=, this](QWidget* modal) {
            auto* message = qobject_cast<MessageDialog*>(modal);
            QVERIFY2(message, "a message dialog was expected");
            const QString title = message->Title();
            noted << title + QStringLiteral(": ") + message->Content();
            if (title == QLatin1String("Order May Be Stored") && sendAnswer == QLatin1String("Yes"))
                NoteMessages(clearAnswer, sendAnswer);
            if (title == QLatin1String("Clear Cart"))
                Answer(modal, clearAnswer);
            else if (title == QLatin1String("Order May Be Stored"))
                Answer(modal, sendAnswer);
            else
                message->CommandButtons().first()->click();
        });
    }
    static int CallsOf(ZoltTest::FakeSqlServer& sql, const QString& procedure)
    {
        int n = 0;
        for (const QJsonValue& call : sql.calls())
            n += call.toObject().value(QStringLiteral("name")).toString() == procedure ? 1 : 0;
        return n;
    }
    QByteArrayList SentKeys()
    {
        QByteArrayList keys;
        for (const auto& r : data.requests())
            if (r.path() == QLatin1String("/SubmitOrder"))
                keys << r.header("Idempotency-Key");
        return keys;
    }
    QStringList noted;

    void SetPrintUrl(const QString& url)
    {
        auto& settings = Helpers::LocalSettings::current();
        settings.setValue(Helpers::SettingKeys::PrintUrl, url);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY2(data.start(QStringLiteral("data_service.py")), qPrintable(data.error()));
        QVERIFY2(printer.start(QStringLiteral("print_service.py")), qPrintable(printer.error()));
        Core::Services::LocalSettingsView::SetCurrent(
            std::make_shared<Helpers::LocalSettingsStoreView>(Helpers::LocalSettings::current()));
        Core::Services::APIService::UseAPI = true;
        Core::Services::APIService::APIBaseUrl = data.baseUrl(QStringLiteral("/api/"));
        App::TaxRate() = 0.13;
    }

    void init()
    {
        QVERIFY(data.reset());
        QVERIFY(printer.reset());
        SetPrintUrl(printer.baseUrl(QStringLiteral("/print")));
        for (const QString& file : OfflineOrderFiles())
            QFile::remove(Helpers::ApplicationData::localFile(file));
        // Online: the probe asks the data service's own test page.
        Helpers::NetworkInformation::OverrideForTesting(true, QUrl(data.baseUrl(QStringLiteral("/api/ConnectTest"))));

        coca = Product(6, QStringLiteral("COCA COLA"), QStringLiteral("5449000000996"), 10.0 / 3.0);
        auto products = std::make_shared<App::ProductList>();
        products->append(coca);
        App::PosProducts() = products;
        App::Cart()->clear();
        Helpers::CartSale::current().end();

        page = std::make_unique<MainPage>();
        page->resize(1280, 800);
        page->show();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QTRY_COMPARE(QApplication::focusWidget(), page->txtSearch);
        Scan(coca->Gtin());
        Scan(coca->Gtin());
        Scan(coca->Gtin());
        QCOMPARE(App::Cart()->at(0)->Qty(), 3);
    }

    void cleanup()
    {
        page.reset();
        App::Cart()->clear();
        Helpers::NetworkInformation::OverrideForTesting(std::nullopt, std::nullopt);
    }

    void onlineSale()
    {
        QFile cartFile(Helpers::ApplicationData::localFile(QStringLiteral("cart.json")));
        QVERIFY(cartFile.open(QIODevice::WriteOnly));
        cartFile.write("[]");
        cartFile.close();
        QVERIFY(data.script(
            ScriptedReplyFor(QStringLiteral("POST"), QStringLiteral("/SubmitOrder"), 200, QStringLiteral("901"))));

        Sell(20, QStringLiteral("Yes"), QStringLiteral("Yes"));

        QVERIFY(App::Cart()->isEmpty());
        QVERIFY(!QFile::exists(cartFile.fileName()));
        QVERIFY(OfflineOrderFiles().isEmpty());
        QCOMPARE(page->posPay->Cash(), 20.0);
        QCOMPARE(page->posPay->Change(), 10.0);

        const auto printed = printer.requests();
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed.at(0).path(), QStringLiteral("/print/PrintOrder"));
        const QJsonObject receipt = BodyOf(printed.at(0));
        const QJsonObject line = receipt.value(QStringLiteral("OrderItems")).toArray().at(0).toObject();
        QCOMPARE(line.value(QStringLiteral("ItemDesc")).toString(), QStringLiteral("Coca Cola"));
        QCOMPARE(line.value(QStringLiteral("Price")).toDouble(), 3.33);
        QCOMPARE(receipt.value(QStringLiteral("CashReceived")).toDouble(), 20.0);
        QCOMPARE(receipt.value(QStringLiteral("Total")).toDouble(), 10.0);

        QList<ZoltTest::RecordedRequest> orders;
        for (const auto& r : data.requests()) {
            if (r.method == QLatin1String("POST"))
                orders << r;
        }
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders.at(0).path(), QStringLiteral("/SubmitOrder"));
        const QJsonObject order = BodyOf(orders.at(0));
        QCOMPARE(order.value(QStringLiteral("CustomerId")).toInt(), 5236);
        QCOMPARE(order.value(QStringLiteral("TaxRate")).toDouble(), 1.13);
        QCOMPARE(order.value(QStringLiteral("OrderSubTotal")).toDouble(), 10.0);
        QCOMPARE(order.value(QStringLiteral("Payment")).toObject().value(QStringLiteral("Cash")).toDouble(), 20.0);
        QCOMPARE(
            order.value(QStringLiteral("OrderItems")).toArray().at(0).toObject().value(QStringLiteral("Qty")).toInt(),
            3);
    }

    void offlineSaleIsStored()
    {
        Helpers::NetworkInformation::OverrideForTesting(false, std::nullopt);
        Sell(10, QStringLiteral("No"), QStringLiteral("Yes"));
        QVERIFY(App::Cart()->isEmpty());
        const QStringList files = OfflineOrderFiles();
        QCOMPARE(files.size(), 1);
        QFile file(Helpers::ApplicationData::localFile(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject order = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(order.value(QStringLiteral("CustomerId")).toInt(), 5236);
        QVERIFY(printer.requests().isEmpty());  // "No" to the receipt
        for (const auto& r : data.requests())
            QVERIFY(r.method != QLatin1String("POST"));
    }

    void storedOrdersGoFirstWhenOnline()
    {
        Helpers::NetworkInformation::OverrideForTesting(false, std::nullopt);
        Sell(10, QStringLiteral("No"), QStringLiteral("Yes"));
        QCOMPARE(OfflineOrderFiles().size(), 1);

        Helpers::NetworkInformation::OverrideForTesting(true, QUrl(data.baseUrl(QStringLiteral("/api/ConnectTest"))));
        QVERIFY(data.script(
            ScriptedReplyFor(QStringLiteral("POST"), QStringLiteral("/SubmitOrder"), 200, QStringLiteral("1"), true)));
        Scan(coca->Gtin());
        Sell(5, QStringLiteral("No"), QStringLiteral("Yes"));
        QVERIFY(OfflineOrderFiles().isEmpty());
        QList<int> quantities;
        for (const auto& r : data.requests()) {
            if (r.method == QLatin1String("POST"))
                quantities << BodyOf(r)
                                  .value(QStringLiteral("OrderItems"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("Qty"))
                                  .toInt();
        }
        QCOMPARE(quantities, (QList<int>{3, 1}));
    }

    void failedSubmissionKeepsTheCart_data()
    {
        QTest::addColumn<int>(
            "proxy");  // 0: straight to the service, which refuses; <0 drop; >0 bytes of the reply kept
        QTest::addColumn<bool>("mayBeStored");
        QTest::newRow("refused") << 0 << false;
        QTest::newRow("connection dropped after the order went") << -1 << true;
        QTest::newRow("reply cut short") << 20 << true;
    }

    void failedSubmissionKeepsTheCart()
    {
        QFETCH(int, proxy);
        QFETCH(bool, mayBeStored);
        QVERIFY(data.script(ScriptedReplyFor(QStringLiteral("POST"), QStringLiteral("/SubmitOrder"), proxy ? 200 : 500,
                                             proxy ? QStringLiteral("901") : QStringLiteral("\"down\""), true)));
        // A network that loses the answer between the till and the service.
        std::unique_ptr<ZoltTest::CuttingProxy> flaky;
        if (proxy) {
            flaky = std::make_unique<ZoltTest::CuttingProxy>(data.port(), proxy);
            Core::Services::APIService::APIBaseUrl = flaky->baseUrl() + QStringLiteral("api/");
        }
        QString title, content;
        ZoltTest::onNextModal([&](QWidget* modal) {
            QTest::keyClicks(static_cast<CheckOut*>(modal)->txtCash, QStringLiteral("20"));
            ZoltTest::onNextModal([&](QWidget* question) {
                ZoltTest::onNextModal([&](QWidget* error) {
                    title = static_cast<MessageDialog*>(error)->Title();
                    content = static_cast<MessageDialog*>(error)->Content();
                    static_cast<MessageDialog*>(error)->CommandButtons().first()->click();
                });
                Answer(question, QStringLiteral("No"));
            });
            static_cast<CheckOut*>(modal)->PrimaryButton()->click();
        });
        page->btnCash->click();
        Core::Services::APIService::APIBaseUrl = data.baseUrl(QStringLiteral("/api/"));

        QCOMPARE(title, QStringLiteral("Error Occurred"));
        QVERIFY2(!content.isEmpty(), "the failure's message is shown");
        QCOMPARE(
            content.contains(QStringLiteral("The order may have been stored. Checking out this cart again is safe: "
                                            "the back office knows this sale and does not store it twice.")),
            mayBeStored);
        // The order went once, with its key; the cart stays and nothing is stored offline as well.
        QList<ZoltTest::RecordedRequest> orders;
        for (const auto& r : data.requests())
            if (r.path() == QLatin1String("/SubmitOrder"))
                orders << r;
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders.first().header("Idempotency-Key").size(), 36);
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(App::Cart()->at(0)->Qty(), 3);
        QVERIFY(OfflineOrderFiles().isEmpty());
    }

    // The key belongs to the cart's sale: every checkout of the same cart
    // sends it until the order is confirmed; a confirmed order or a changed
    // cart is another sale.
    void keyStaysWithTheSale()
    {
        QVERIFY(data.script(ScriptedReplyFor(QStringLiteral("POST"), QStringLiteral("/SubmitOrder"), 200,
                                             QStringLiteral("901"), true)));
        {
            ZoltTest::CuttingProxy flaky(data.port(), -1);
            Core::Services::APIService::APIBaseUrl = flaky.baseUrl() + QStringLiteral("api/");
            const QStringList lost = CheckOutNoting(QStringLiteral("No"));
            Core::Services::APIService::APIBaseUrl = data.baseUrl(QStringLiteral("/api/"));
            QCOMPARE(lost.size(), 1);
            QVERIFY2(lost.first().startsWith(QStringLiteral("Error Occurred: ")), qPrintable(lost.first()));
        }
        // The same cart again: confirmed, and the cashier keeps the cart.
        QCOMPARE(CheckOutNoting(QStringLiteral("No")).size(), 1);
        // The same lines once more: a new sale, since the last one was confirmed.
        QCOMPARE(CheckOutNoting(QStringLiteral("No")).size(), 1);
        // A changed cart is another sale.
        Scan(coca->Gtin());
        QCOMPARE(CheckOutNoting(QStringLiteral("Yes")).size(), 1);
        const QByteArrayList keys = SentKeys();
        QCOMPARE(keys.size(), 4);
        QCOMPARE(keys.at(0).size(), 36);
        QCOMPARE(keys.at(1), keys.at(0));
        QVERIFY(keys.at(2) != keys.at(1));
        QVERIFY(keys.at(3) != keys.at(2));
    }

    // A cart changed after a checkout whose answer was lost is not sent
    // blindly: the earlier order may hold part of it. With no order summary
    // to look in, the cashier is asked, with when and how much, and nothing
    // goes without a yes.
    void changedCartAfterALostAnswerAsksFirst()
    {
        QVERIFY(data.script(ScriptedReplyFor(QStringLiteral("POST"), QStringLiteral("/SubmitOrder"), 200,
                                             QStringLiteral("901"), true)));
        {
            ZoltTest::CuttingProxy flaky(data.port(), 20);
            Core::Services::APIService::APIBaseUrl = flaky.baseUrl() + QStringLiteral("api/");
            QCOMPARE(CheckOutNoting(QStringLiteral("No")).size(), 1);
            Core::Services::APIService::APIBaseUrl = data.baseUrl(QStringLiteral("/api/"));
        }
        Scan(coca->Gtin());
        const QStringList held = CheckOutNoting(QStringLiteral("No"), QStringLiteral("No"));
        QCOMPARE(held.size(), 1);
        QVERIFY2(held.first().startsWith(QStringLiteral("Order May Be Stored: An earlier checkout of this cart at ")),
                 qPrintable(held.first()));
        QVERIFY2(held.first().contains(QStringLiteral(" for $ 10.00 may have been stored")), qPrintable(held.first()));
        QCOMPARE(SentKeys().size(), 1);
        QCOMPARE(App::Cart()->at(0)->Qty(), 4);

        const QStringList sent = CheckOutNoting(QStringLiteral("Yes"), QStringLiteral("Yes"));
        QCOMPARE(sent.size(), 2);
        QVERIFY2(sent.at(1).startsWith(QStringLiteral("Clear Cart: ")), qPrintable(sent.at(1)));
        QCOMPARE(SentKeys().size(), 2);
        QVERIFY(SentKeys().at(1) != SentKeys().at(0));
        QVERIFY(App::Cart()->isEmpty());
    }

    void longWaitSaysWhatTheTillWaitsFor()
    {
        Views::WaitOverlay::InstallBackEndWaitNotice();
        auto slow =
            ScriptedReplyFor(QStringLiteral("POST"), QStringLiteral("/SubmitOrder"), 200, QStringLiteral("902"));
        slow.delayMs = 4000;  // the notice comes after a second; room for a slow, loaded build
        QVERIFY(data.script(slow));
        QString shown;
        QTimer watch;
        // The notice goes on whichever window is in front when the second is
        // up, which need not be the page.
        const auto visibleOverlays = [] {
            QList<Views::WaitOverlay*> visible;
            for (QWidget* window : QApplication::topLevelWidgets())
                for (auto* overlay : window->findChildren<Views::WaitOverlay*>())
                    if (overlay->isVisible())
                        visible << overlay;
            return visible;
        };
        connect(&watch, &QTimer::timeout, this, [&] {
            // Mid-wait: the window says it waits and for what.
            for (auto* overlay : visibleOverlays()) {
                if (shown.isEmpty() && !overlay->WaitText().isEmpty()) {
                    shown = overlay->WaitText();
                    overlay->window()->grab().save(ZoltTest::testOutputDir()
                                                   + QStringLiteral("/sale-waiting-for-the-order.png"));
                }
            }
        });
        watch.start(100);
        Sell(20, QStringLiteral("No"), QStringLiteral("No"));
        QVERIFY2(
            shown.startsWith(QStringLiteral("Sending the order: the till is waiting for the service at 127.0.0.1:")),
            qPrintable(shown));
        QVERIFY(visibleOverlays().isEmpty());
    }

    // A back office that takes the connection and never answers: the cashier
    // waits seconds, not minutes. A silent probe page sells offline; a silent
    // service ends the order on the uncertain road (the cart stays, nothing is
    // stored offline as well).
    void silentBackOfficeEndsTheSaleWithinSeconds_data()
    {
        QTest::addColumn<bool>("probeSilent");
        QTest::addColumn<QString>("title");
        QTest::newRow("probe page silent: stored offline") << true << "Clear Cart";
        QTest::newRow("data service silent: may have been stored") << false << "Error Occurred";
    }

    void silentBackOfficeEndsTheSaleWithinSeconds()
    {
        QFETCH(bool, probeSilent);
        QFETCH(QString, title);
        ZoltTest::HostilePeer silent(ZoltTest::HostilePeer::Mode::Silent);
        const auto bound = std::chrono::milliseconds(2000);
        if (probeSilent) {
            Helpers::NetworkInformation::OverrideForTesting(true, QUrl(silent.baseUrl(QStringLiteral("/generate_204"))),
                                                            bound);
        } else {
            Core::Services::APIService::APIBaseUrl = silent.baseUrl(QStringLiteral("/api/"));
            Core::Services::HttpClient::setDefaultIdleTimeout(bound);
        }

        QElapsedTimer clock;
        qint64 waited = -1;
        QString shownTitle, content;
        ZoltTest::onNextModal([&](QWidget* modal) {
            QTest::keyClicks(static_cast<CheckOut*>(modal)->txtCash, QStringLiteral("20"));
            ZoltTest::onNextModal([&](QWidget* question) {
                ZoltTest::onNextModal([&](QWidget* next) {
                    waited = clock.elapsed();
                    shownTitle = static_cast<MessageDialog*>(next)->Title();
                    content = static_cast<MessageDialog*>(next)->Content();
                    if (shownTitle == QLatin1String("Clear Cart"))
                        Answer(next, QStringLiteral("No"));
                    else
                        static_cast<MessageDialog*>(next)->CommandButtons().first()->click();
                });
                clock.start();
                Answer(question, QStringLiteral("No"));
            });
            static_cast<CheckOut*>(modal)->PrimaryButton()->click();
        });
        page->btnCash->click();
        Core::Services::HttpClient::setDefaultIdleTimeout(Core::Services::HttpClient::DefaultIdleTimeout);
        Core::Services::APIService::APIBaseUrl = data.baseUrl(QStringLiteral("/api/"));

        QCOMPARE(shownTitle, title);
        QVERIFY2(waited >= bound.count() * 9 / 10 && waited < bound.count() + 3000,
                 qPrintable(QStringLiteral("the cashier waited %1 ms").arg(waited)));
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(OfflineOrderFiles().size(), probeSilent ? 1 : 0);
        if (!probeSilent) {
            QVERIFY2(content.contains(QStringLiteral("No reply to POST %1 within 2 seconds.")
                                          .arg(silent.baseUrl(QStringLiteral("/SubmitOrder")))),
                     qPrintable(content));
            QVERIFY2(content.contains(QStringLiteral("The order may have been stored. Checking out this cart again is "
                                                     "safe")),
                     qPrintable(content));
            QCOMPARE(silent.connections(), 1);
        }
    }

    // The cashier stops waiting for a back office that took the order and
    // says nothing. The sale takes the road of a wait that timed out: the
    // order may have been stored, the cart and the sale's key stay, nothing is
    // stored offline; the next checkout goes with the same key or first looks
    // for the order, so the customer is charged once. Per route.
    void stopWaitingKeepsTheSaleForASafeRetry_data()
    {
        QTest::addColumn<bool>("web");
        QTest::newRow("web route") << true;
        QTest::newRow("database route") << false;
    }
    void stopWaitingKeepsTheSaleForASafeRetry()
    {
        QFETCH(bool, web);
        Views::WaitOverlay::InstallBackEndWaitNotice();
        ZoltTest::HostilePeer silent(ZoltTest::HostilePeer::Mode::Silent);
        ZoltTest::FakeSqlServer sql;
        const auto restore = qScopeGuard([this] {
            Core::Services::APIService::UseAPI = true;
            Core::Services::APIService::APIBaseUrl = data.baseUrl(QStringLiteral("/api/"));
        });
        if (web) {
            Core::Services::APIService::APIBaseUrl = silent.baseUrl(QStringLiteral("/api/"));
        } else {
            QVERIFY2(sql.start(), qPrintable(sql.error()));
            QVERIFY(sql.scriptProc(QStringLiteral("DRUFT.AddPOSOrder"),
                                   {{QStringLiteral("stall"), QStringLiteral("dead")}}));
            Core::Services::SqlServerDataService::AppConnectionString = sql.connectionString();
            Core::Services::APIService::UseAPI = false;
        }
        // Presses the stop button once it is offered, as a cashier would.
        QPointer<Views::WaitOverlay> pressedOn;
        QTimer cashier;
        connect(&cashier, &QTimer::timeout, this, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                for (auto* overlay : window->findChildren<Views::WaitOverlay*>())
                    if (!pressedOn && overlay->isVisible() && overlay->StopButton()->isVisible()) {
                        pressedOn = overlay;
                        overlay->window()->grab().save(ZoltTest::testOutputDir()
                                                       + QStringLiteral("/sale-stop-waiting-%1.png")
                                                             .arg(web ? QStringLiteral("web") : QStringLiteral("db")));
                        QTest::mouseClick(overlay->StopButton(), Qt::LeftButton);
                    }
        });
        cashier.start(50);
        const QStringList stopped = CheckOutNoting(QStringLiteral("No"));
        cashier.stop();

        QVERIFY2(pressedOn, "no stop button was offered");
        QCOMPARE(stopped.size(), 1);
        const QString expected = web
            ? QStringLiteral("Error Occurred: The till stopped waiting for the reply to POST %1. "
                             "The service may have carried it out.\n\n")
                  .arg(silent.baseUrl(QStringLiteral("/SubmitOrder")))
            : QStringLiteral("Error Occurred: The till stopped waiting for the database.\n\n");
        QVERIFY2(stopped.first().startsWith(expected), qPrintable(stopped.first()));
        QVERIFY2(stopped.first().contains(QStringLiteral("The order may have been stored. Checking out this cart "
                                                         "again is safe")),
                 qPrintable(stopped.first()));
        QCOMPARE(App::Cart()->size(), 1);
        QCOMPARE(App::Cart()->at(0)->Qty(), 3);
        QVERIFY(OfflineOrderFiles().isEmpty());
        QVERIFY(Helpers::CartSale::current().uncertain());
        const QString key = Helpers::CartSale::current().uncertain()->order->IdempotencyKey();
        if (web) {
            QCOMPARE(silent.connections(), 1);
        } else {
            QCOMPARE(CallsOf(sql, QStringLiteral("DRUFT.AddPOSOrder")), 1);
        }

        // The retry, with the back office answering again.
        if (web) {
            Core::Services::APIService::APIBaseUrl = data.baseUrl(QStringLiteral("/api/"));
            QVERIFY(data.script(
                ScriptedReplyFor(QStringLiteral("POST"), QStringLiteral("/SubmitOrder"), 200, QStringLiteral("903"))));
            const QStringList retried = CheckOutNoting(QStringLiteral("Yes"));
            QCOMPARE(retried.size(), 1);
            QVERIFY2(retried.first().startsWith(QStringLiteral("Clear Cart: ")), qPrintable(retried.first()));
            QCOMPARE(SentKeys(), QByteArrayList{key.toLatin1()});
        } else {
            // The stopped call stored nothing: the next checkout looks in the
            // order summary first and sends only when the order is not there.
            QVERIFY(sql.scriptResults(QStringLiteral("DRUFT.OrderSummary"),
                                      {ZoltTest::FakeSqlServer::resultSet(ZoltTest::OrderSummaryColumns(), {})}));
            QVERIFY(sql.scriptProc(QStringLiteral("DRUFT.AddPOSOrder"), {{QStringLiteral("output"), 78}}));
            const QStringList retried = CheckOutNoting(QStringLiteral("Yes"));
            QCOMPARE(retried.size(), 1);
            QVERIFY2(retried.first().startsWith(QStringLiteral("Clear Cart: ")), qPrintable(retried.first()));
            QStringList names;
            for (const QJsonValue& call : sql.calls())
                names << call.toObject().value(QStringLiteral("name")).toString();
            QCOMPARE(names,
                     (QStringList{QStringLiteral("DRUFT.AddPOSOrder"), QStringLiteral("DRUFT.OrderSummary"),
                                  QStringLiteral("DRUFT.AddPOSOrder")}));
        }
        QVERIFY(App::Cart()->isEmpty());
    }

    void printFailureStillCompletes()
    {
        SetPrintUrl(QString());
        QVERIFY(data.script(
            ScriptedReplyFor(QStringLiteral("POST"), QStringLiteral("/SubmitOrder"), 200, QStringLiteral("7"))));
        QString printError;
        ZoltTest::onNextModal([&](QWidget* modal) {
            QTest::keyClicks(static_cast<CheckOut*>(modal)->txtCash, QStringLiteral("10"));
            ZoltTest::onNextModal([&](QWidget* question) {
                ZoltTest::onNextModal([&](QWidget* error) {
                    printError = static_cast<MessageDialog*>(error)->Title() + QLatin1Char('|')
                        + static_cast<MessageDialog*>(error)->Content();
                    ZoltTest::onNextModal([](QWidget* clear) { Answer(clear, QStringLiteral("No")); });
                    static_cast<MessageDialog*>(error)->CommandButtons().first()->click();
                });
                Answer(question, QStringLiteral("Yes"));
            });
            static_cast<CheckOut*>(modal)->PrimaryButton()->click();
        });
        page->btnCash->click();
        QCOMPARE(printError, QStringLiteral("Print Error|Printing failed.Print API URL is not set or not valid"));
        // Submitted, and "No" to clearing keeps the lines.
        bool submitted = false;
        for (const auto& r : data.requests())
            submitted = submitted || r.method == QLatin1String("POST");
        QVERIFY(submitted);
        QCOMPARE(App::Cart()->size(), 1);
    }

    void f8ReprintsTheCart()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QTRY_COMPARE(printer.requests().size(), 1);
        const QJsonObject receipt = BodyOf(printer.requests().at(0));
        QCOMPARE(receipt.value(QStringLiteral("CashReceived")).toDouble(-1), 0.0);
        QCOMPARE(App::Cart()->size(), 1);
        for (const auto& r : data.requests())
            QVERIFY(r.method != QLatin1String("POST"));
    }

    void deletingFromTheLineEditor()
    {
        QVERIFY(data.script(
            ScriptedReplyFor(QStringLiteral("GET"), QStringLiteral("/Products/Image/6"), 200, QStringLiteral("null"))));
        QVERIFY(data.script(
            ScriptedReplyFor(QStringLiteral("DELETE"), QStringLiteral("/Products/Delete/6"), 200, QString())));
        bool opened = false;
        ZoltTest::onNextModal([&](QWidget* modal) {
            auto* editor = qobject_cast<ProductDialog*>(modal);
            QVERIFY(editor);
            opened = editor->DataContext() == coca;
            // The editor names its buttons by their accessible names.
            auto button = [editor](const QString& name) -> QPushButton* {
                for (QPushButton* b : editor->findChildren<QPushButton*>()) {
                    if (b->accessibleName() == name)
                        return b;
                }
                return nullptr;
            };
            QPushButton* del = button(QStringLiteral("btnDelete"));
            QPushButton* yes = button(QStringLiteral("YesButton"));
            QVERIFY(del && yes);
            del->click();
            yes->click();
        });
        page->CartTiles().at(0)->btnViewProduct->click();
        QVERIFY(opened);
        QVERIFY(App::Cart()->isEmpty());
        QVERIFY(App::PosProducts()->isEmpty());
        QTRY_VERIFY(page->CartTiles().isEmpty());
        QCOMPARE(page->CartTotal->text(), QStringLiteral("$0.00"));
        QVERIFY(coca->ImageBinary().isNull());
    }

    // While the line's editor is open the cart goes on: the editor deletes
    // its product and so its line, and the tile of that line is taken by the
    // next new line. Closing the editor then removes no other line and no
    // other product.
    void editorClosingAfterItsTileMovedOnTouchesNoOtherLine()
    {
        QVERIFY(data.script(
            ScriptedReplyFor(QStringLiteral("GET"), QStringLiteral("/Products/Image/6"), 200, QStringLiteral("null"))));
        QVERIFY(data.script(
            ScriptedReplyFor(QStringLiteral("DELETE"), QStringLiteral("/Products/Delete/6"), 200, QString())));
        auto milk = Product(3, QStringLiteral("Milk"), QStringLiteral("111"), 1.29);
        auto bread = Product(4, QStringLiteral("Bread"), QStringLiteral("222"), 2.49);
        App::PosProducts()->append(milk);
        App::PosProducts()->append(bread);
        const QPointer<CartTile> cocaTile = page->CartTiles().at(0);
        bool deleted = false;
        ZoltTest::onNextModal([&](QWidget* modal) {
            auto* editor = qobject_cast<ProductDialog*>(modal);
            QVERIFY(editor);
            QTRY_VERIFY(SpareTileReady(*page));
            page->AddToCart(milk, 1);  // takes the tile made ahead
            // The next one is made before the line leaves: the line's own tile
            // is still the one the next line takes.
            QTRY_VERIFY(SpareTileReady(*page));
            QPushButton* del = nullptr;
            QPushButton* yes = nullptr;
            for (QPushButton* b : editor->findChildren<QPushButton*>()) {
                if (b->accessibleName() == QLatin1String("btnDelete"))
                    del = b;
                else if (b->accessibleName() == QLatin1String("YesButton"))
                    yes = b;
            }
            QVERIFY(del && yes);
            del->click();
            yes->click();
            QCOMPARE(App::Cart()->size(), 1);  // the editor removed its line
            page->AddToCart(bread, 1);
            deleted = true;
        });
        cocaTile->btnViewProduct->click();
        QVERIFY(deleted);
        QVERIFY2(cocaTile && cocaTile->DataContext() == App::Cart()->at(0),
                 "the deleted line's tile shows the new line");
        QCOMPARE(App::Cart()->size(), 2);
        QCOMPARE(App::Cart()->at(0)->PrdView(), bread);
        QCOMPARE(App::Cart()->at(1)->PrdView(), milk);
        QCOMPARE(App::PosProducts()->items(), (App::ProductList::Items{milk, bread}));
        QCOMPARE(page->CartTiles().size(), 2);
        QCOMPARE(page->CartTiles().at(0)->lblName->text(), QStringLiteral("Bread"));
        QCOMPARE(page->CartTiles().at(1)->lblName->text(), QStringLiteral("Milk"));
        QCOMPARE(page->CartTotal->text(), QStringLiteral("$3.78"));
    }

    void newProductSavedOnlineGoesIntoTheCart()
    {
        App::Cart()->clear();
        QVERIFY(data.script(
            ScriptedReplyFor(QStringLiteral("POST"), QStringLiteral("/Products/New"), 200, QStringLiteral("42"))));
        QVERIFY(data.script(ScriptedReplyFor(QStringLiteral("GET"), QStringLiteral("/Products/1.13/False"), 200,
                                             QStringLiteral("[]"))));
        QTest::keyClicks(page->txtSearch, QStringLiteral("77001"));
        ZoltTest::onNextModal([](QWidget* modal) {
            auto* editor = qobject_cast<ProductDialog*>(modal);
            QVERIFY(editor);
            QVERIFY(editor->IsNewProduct);
            // The reload brings no products: the till keeps its list and says so.
            ZoltTest::onNextModal([](QWidget* notice) {
                QCOMPARE(notice->windowTitle(), QStringLiteral("Catalogue"));
                notice->close();
            });
            editor->PrimaryButton()->click();  // save
        });
        page->btnNewProduct->click();
        QCOMPARE(App::Cart()->size(), 1);
        const auto product = App::Cart()->at(0)->PrdView();
        QCOMPARE(product->ProductId(), 42);
        QCOMPARE(product->Gtin(), QStringLiteral("77001"));
        QCOMPARE(product->Sku(), QStringLiteral("ZOLT_42"));
        QVERIFY(App::PosProducts()->contains(product));
        QVERIFY(page->grdProducts->isHidden());
        QCOMPARE(page->searchTag, QString());
    }

    // A sale by keyboard only: F12, the cash typed, Enter pays; Enter prints
    // the receipt; Enter clears the cart. A short payment first says what is
    // missing.
    void keyboardOnlySale()
    {
        Helpers::NetworkInformation::OverrideForTesting(false, std::nullopt);
        auto typeByHand = [](QWidget* box, const QString& text) {
            QTest::keyClicks(box, text, Qt::NoModifier, ZOLT::Platform::ScannerInput::MaxGapMs + 30);
        };
        bool shortSaid = false;
        ZoltTest::onNextModal([&](QWidget* modal) {
            auto* checkout = qobject_cast<CheckOut*>(modal);
            QVERIFY(checkout);
            QTRY_COMPARE(QApplication::focusWidget(), checkout->txtCash);
            typeByHand(checkout->txtCash, QStringLiteral("5"));
            QTest::keyClick(checkout->txtCash, Qt::Key_Return);
            QVERIFY(checkout->isVisible());
            QVERIFY(checkout->txtCashMessage->isVisible());
            QCOMPARE(checkout->txtCashMessage->text(),
                     QStringLiteral("$ 5.00 is $ 5.00 short: take more cash, or choose a card for the rest."));
            QVERIFY(checkout->grab().save(ZoltTest::testOutputDir() + QStringLiteral("/sale-short-cash.png")));
            shortSaid = true;
            checkout->txtCash->selectAll();
            typeByHand(checkout->txtCash, QStringLiteral("20"));
            ZoltTest::onNextModal([](QWidget* question) {
                QCOMPARE(static_cast<MessageDialog*>(question)->Title(), QStringLiteral("Checkout"));
                ZoltTest::onNextModal([](QWidget* clear) {
                    QCOMPARE(static_cast<MessageDialog*>(clear)->Title(), QStringLiteral("Clear Cart"));
                    QTest::keyClick(clear, Qt::Key_Return);
                });
                QTest::keyClick(question, Qt::Key_Return);
            });
            QTest::keyClick(checkout->txtCash, Qt::Key_Return);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
        QTRY_VERIFY_WITH_TIMEOUT(App::Cart()->isEmpty(), 10000);
        QVERIFY(shortSaid);
        QCOMPARE(page->posPay->Cash(), 20.0);
        QCOMPARE(page->posPay->Change(), 10.0);
        QCOMPARE(OfflineOrderFiles().size(), 1);
        QCOMPARE(printer.requests().size(), 1);  // Enter printed the receipt
    }

    void screenshotMidSale()
    {
        auto chips =
            Product(7, QStringLiteral("Salted potato chips 150 g"), QStringLiteral("8710398500011"), 2.49, true);
        auto tiered = Product(8, QStringLiteral("Sparkling water 1.5 l"), QStringLiteral("5000112637939"), 2.0, true);
        auto tier = std::make_shared<TierPrice>();
        tier->Tax = 1.13;
        tier->SetQty(6);
        tier->SetPrice(1.5);
        tiered->TierPrices()->append(tier);
        tiered->SetHasTierPrices(true);
        App::PosProducts()->append(chips);
        App::PosProducts()->append(tiered);
        App::PosProducts()->append(Product(9, QStringLiteral("Coca Cola Zero 0.33 l"), QStringLiteral("12"), 0.99));
        App::PosProducts()->append(Product(10, QStringLiteral("Cola lemon"), QStringLiteral("5449000131805"), 1.09));
        Scan(chips->Gtin());
        Scan(tiered->Gtin());
        page->CartTiles().at(0)->btnAddCarton->click();
        Scan(QStringLiteral("cola"));
        QVERIFY(!page->grdProducts->isHidden());
        QTest::qWait(50);  // let the layouts settle before the picture
        const QString path = ZoltTest::testOutputDir() + QStringLiteral("/sale-mid-sale.png");
        QVERIFY(page->grab().save(path));

        ZoltTest::onNextModal([&](QWidget* modal) {
            auto* checkout = static_cast<CheckOut*>(modal);
            QTest::keyClicks(checkout->txtCash, QStringLiteral("50"));
            QTest::qWait(50);
            QVERIFY(checkout->grab().save(ZoltTest::testOutputDir() + QStringLiteral("/sale-checkout.png")));
            checkout->SecondaryButton()->click();
        });
        page->btnCash->click();
    }

private:
    static ZoltTest::ScriptedReply ScriptedReplyFor(const QString& method, const QString& path, int status,
                                                    const QString& body, bool repeat = false)
    {
        ZoltTest::ScriptedReply reply(status, body);
        reply.method = method;
        reply.path = path;
        reply.repeat = repeat;
        return reply;
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    status |= ZoltTest::runTests<TestSalePage>(argc, argv);
    status |= ZoltTest::runTests<TestSaleRoads>(argc, argv);
    return status;
}

#include "tst_sale_page.moc"
