// The product editor driven through its real widgets, against the data web
// service stand-in (web route) on 127.0.0.1.

#include "Views/Controls/ProductDialog.h"

#include "App.h"
#include "conversion/Json.h"
#include "platform/MessageDialog.h"
#include "platform/Theme.h"
#include "services/APIService.h"
#include "services/SqlServerDataService.h"
#include "utilities/ApplicationData.h"
#include "utilities/NetworkInformation.h"

#include "support/DialogDriver.h"
#include "support/FakeService.h"
#include "support/FakeSqlServer.h"
#include "support/FakeWebService.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ZOLT::Win10;
using Core::Models::ObservableList;
using Core::Models::TierPrice;
using Core::Models::ZOLT_Product;
using Core::Services::APIService;
using Views::Controls::ProductDialog;
using ZOLT::Platform::MessageDialog;

namespace {

// Builds an active product whose name and SKU follow its id, with old price equal to price, so
// tests that type into one price box can see whether the other follows. Each call gives a new
// object, so two calls with one id give distinct products with equal ids.
std::shared_ptr<ZOLT_Product> product(int id, const QString& gtin = QStringLiteral("4006381333931"),
                                      double price = 10.0, bool taxable = false)
{
    auto p = std::make_shared<ZOLT_Product>();
    p->SetProductId(id);
    p->SetName(QStringLiteral("Product %1").arg(id));
    p->SetGtin(gtin);
    p->SetSku(QStringLiteral("ZOLT_%1").arg(id));
    p->SetActive(true);
    p->SetPrice(price);
    p->SetOldPrice(price);
    p->SetIsTaxable(taxable);
    return p;
}

// Sets only id, quantity and price. Tests that depend on a tier's Tax set it themselves
// afterwards.
std::shared_ptr<TierPrice> tier(int id, int qty, double price)
{
    auto t = std::make_shared<TierPrice>();
    t->SetId(id);
    t->SetQty(qty);
    t->SetPrice(price);
    return t;
}

// The body for a catalogue reload: products built by product() with the given ids, in order and
// with no tier prices, serialised as JSON.
QString catalogueJson(const QList<int>& ids)
{
    auto list = std::make_shared<ObservableList<ZOLT_Product>>();
    for (int id : ids)
        list->append(product(id));
    return Core::Helpers::Json::Stringify(list);
}

// A dialog on screen (not waited for), with the product as its data context.
struct OpenDialog
{
    // Owned by value, so the dialog is destroyed when the OpenDialog leaves scope, as between the
    // two blocks of resetAndCancel.
    ProductDialog dlg;

    explicit OpenDialog(std::shared_ptr<ZOLT_Product> prd, double priceTax = 0, bool isNew = false)
    {
        dlg.SetDataContext(std::move(prd));
        dlg.PriceTax = priceTax;
        dlg.IsNewProduct = isNew;
        // NewProductId starts at -1 for a product opened as new and at 0 otherwise. createResult
        // expects it to hold the service's answer after a save.
        dlg.NewProductId = isNew ? -1 : 0;
        dlg.show();
        // setFocus only sends focus-in and focus-out events while the window is active, and
        // enter() depends on those events, so the constructor waits for activation.
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
    }

    // Finds a widget by object name. When nothing matches, it ends the run with qFatal naming the
    // widget instead of handing back null to be dereferenced.
    template<class W = QLineEdit> W* child(const QString& name)
    {
        W* w = dlg.findChild<W*>(name);
        if (!w)
            qFatal("no child %s", qPrintable(name));
        return w;
    }

    // Matches on accessibleName, not object name, and returns the first match. Where several tier
    // rows share a name, tests that need the last row loop over findChildren themselves.
    QPushButton* button(const QString& accessibleName)
    {
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->accessibleName() == accessibleName)
                return b;
        qFatal("no button %s", qPrintable(accessibleName));
    }

    // Types into a box and leaves it, as a cashier does with a tap elsewhere.
    void enter(QLineEdit* box, const QString& text)
    {
        box->setFocus(Qt::MouseFocusReason);
        // Selecting all first makes the typed text replace the box's value instead of adding to
        // it.
        box->selectAll();
        QTest::keyClicks(box, text);
        // Moving focus away is what makes the box take the value. When the box is txtSku itself
        // that move changes nothing, so focus goes to txtName instead.
        child(QStringLiteral("txtSku"))->setFocus(Qt::MouseFocusReason);
        if (box == child(QStringLiteral("txtSku")))
            child(QStringLiteral("txtName"))->setFocus(Qt::MouseFocusReason);
    }
    void enter(const QString& name, const QString& text) { enter(child(name), text); }

    // Picks path in the picture picker (or cancels it when path is empty)
    // and waits until the picked picture is ready to store or refused.
    void pick(const QString& path)
    {
        // The handler is set up before the click because the picker opens modally inside click().
        // It checks that one pictures filter is the only one offered. It then rejects the picker
        // for an empty path, or selects and accepts the file.
        ZoltTest::onNextModal([path](QWidget* w) {
            auto* picker = qobject_cast<QFileDialog*>(w);
            QVERIFY(picker);
            QCOMPARE(picker->nameFilters(), QStringList{QStringLiteral("Pictures (*.jpg *.jpeg *.png)")});
            if (path.isEmpty()) {
                picker->reject();
                return;
            }
            picker->selectFile(path);
            static_cast<QDialog*>(picker)->accept();
        });
        button(QStringLiteral("btnPickImage"))->click();
        // QTRY_VERIFY keeps processing events until either the store button is visible within the
        // dialog or the message line has text. A refused file ends with the message and no button.
        // A cancelled pick waits for nothing.
        if (!path.isEmpty())
            QTRY_VERIFY(child<QPushButton>(QStringLiteral("btnSavePic"))->isVisibleTo(&dlg) || !message().isEmpty());
    }

    // Text and visibility are read separately, because a label can keep its text while hidden.
    QString message() { return child<QLabel>(QStringLiteral("InAppMsg"))->text(); }
    bool messageShown() { return child<QLabel>(QStringLiteral("InAppMsg"))->isVisible(); }
    // Whether the message line's text is drawn in colour (the solid middle
    // of its strokes has it exactly).
    bool messageDrawnIn(const QColor& colour)
    {
        // Grabs the label as drawn and looks for a single pixel of exactly the colour. Antialiased
        // stroke edges are blended with the background, so only a solid stroke interior matches.
        // rgb() leaves alpha out of the comparison.
        const QImage image = child<QLabel>(QStringLiteral("InAppMsg"))->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == colour.rgb())
                    return true;
        return false;
    }
    // A real mouse click on the primary button, so the save runs through the same handler as a
    // tap.
    void save() { QTest::mouseClick(dlg.PrimaryButton(), Qt::LeftButton); }
};

}  // namespace

class TestProductDialog : public QObject
{
    Q_OBJECT

private:
    // One service serves the whole run. init() resets its scripted replies and recorded requests
    // before each test.
    ZoltTest::FakeWebService m_web;
    QTemporaryDir m_pictures;

    void online(bool on)
    {
        // When on is true, the network check is pointed at the fake's /ConnectTest path.
        // apiRequests() leaves requests to that path out, so its counts cover data calls only.
        Helpers::NetworkInformation::OverrideForTesting(on, QUrl(m_web.baseUrl(QStringLiteral("/ConnectTest"))));
    }

    // Scripts one answer for a method and path, with status 200 unless another is given. Bodies
    // are raw text such as "42", an empty string or JSON.
    void reply(const QString& method, const QString& path, const QString& body, int status = 200)
    {
        ZoltTest::ScriptedReply r(status, body);
        r.method = method;
        r.path = path;
        QVERIFY(m_web.script(r));
    }

    QList<ZoltTest::RecordedRequest> apiRequests()
    {
        QList<ZoltTest::RecordedRequest> result;
        for (const auto& r : m_web.requests())
            if (!r.path().endsWith(QLatin1String("ConnectTest")))
                result.append(r);
        return result;
    }

private slots:
    void initTestCase()
    {
        // Starts the fake data service from its script once and routes the API layer to it. The
        // rate check pins the 0.13 that every price below rests on: the factor is 1.13, so 10 net
        // is 11.30 with tax.
        QVERIFY2(m_web.start(QStringLiteral("data_service.py")), qPrintable(m_web.error()));
        APIService::UseAPI = true;
        APIService::APIBaseUrl = m_web.baseUrl(QStringLiteral("/"));
        QCOMPARE(App::TaxRate(), 0.13);
    }

    void init()
    {
        // Each test starts offline, with a fresh empty catalogue object, an empty cart and no
        // cached catalogue file, so any cache found later was written by that test.
        QVERIFY(m_web.reset());
        online(false);
        App::PosProducts() = std::make_shared<App::ProductList>();
        App::Cart()->clear();
        QFile::remove(Helpers::ApplicationData::localFile(QStringLiteral("posProducts.json")));
    }

    // ---- save ----

    void gtinCheck_data()
    {
        // The rows state which GTIN texts a save lets through. Only "12a" is refused; empty text,
        // letters only, "1e5", surrounding blanks and 13 digits all pass.
        QTest::addColumn<QString>("gtin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("12a") << "12a" << false;
        QTest::newRow("ab") << "ab" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("1e5") << "1e5" << true;
        QTest::newRow("12 with blanks") << " 12 " << true;
        QTest::newRow("13 digits") << "4006381333931" << true;
    }

    void gtinCheck()
    {
        QFETCH(QString, gtin);
        QFETCH(bool, accepted);
        // Scripted on every row so that accepted rows can finish their create. A refused row must
        // not send it, which apiRequests() checks.
        reply(QStringLiteral("POST"), QStringLiteral("/Products/New"), QStringLiteral("42"));

        // Id -1, a price with tax of 1.13, and opened as new, so an accepted save is a create.
        OpenDialog d(product(-1, gtin), 1.13, true);
        d.save();

        if (accepted) {
            QVERIFY2(d.dlg.IsSaved, qPrintable(d.message()));
            QVERIFY(!d.dlg.isVisible());
        } else {
            QCOMPARE(d.message(), QStringLiteral("Not Saved: GTIN must be numeric"));
            QVERIFY(d.messageShown());
            QVERIFY(d.dlg.isVisible());
            QVERIFY(!d.dlg.IsSaved);
            QVERIFY(apiRequests().isEmpty());
        }
    }

    void createOrUpdate_data()
    {
        // The IsNewProduct flag, not the product's id, chooses the request. Product 7 opened
        // normally is PUT and keeps 7; opened as new it is POSTed and takes the returned 43 as its
        // id.
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("answer");
        QTest::newRow("existing product is updated") << false << "PUT"
                                                     << "/Products/Update"
                                                     << "";
        QTest::newRow("opened as new is created again") << true << "POST"
                                                        << "/Products/New"
                                                        << "43";
    }

    void createOrUpdate()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, answer);
        reply(method, path, answer);

        auto prd = product(7);
        OpenDialog d(prd, 10, isNew);
        d.save();

        QVERIFY2(d.dlg.IsSaved, qPrintable(d.message()));
        const auto sent = apiRequests();
        // Exactly one data request: offline, no catalogue reload follows the save.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, method);
        QCOMPARE(sent[0].path(), path);
        QCOMPARE(prd->ProductId(), isNew ? 43 : 7);
    }

    void createResult_data()
    {
        // The create's answer is an integer. -5 and -1 are expected to map to these messages and
        // leave both the dialog open and the product untouched. Any other value, here 42, becomes
        // the new id.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("-5") << "-5"
                            << "Duplicate GTIN. Already defined";
        QTest::newRow("-1") << "-1"
                            << "Error occured. Product Not Saved";
        QTest::newRow("42") << "42"
                            << "";
    }

    void createResult()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        reply(QStringLiteral("POST"), QStringLiteral("/Products/New"), answer);

        auto prd = product(-1);
        // SKU ZOLT_251 differs from ZOLT_ plus the id, so a successful create that rewrites it to
        // ZOLT_42 shows, and so do the two Sku change notices the test expects.
        prd->SetSku(QStringLiteral("ZOLT_251"));
        QStringList notified;
        const auto notifying = prd->PropertyChanged.subscribe([&](auto*, const QString& name) { notified << name; });
        OpenDialog d(prd, 1.13, true);
        d.save();

        // Holds the raw answer on every row, refused ones included, so -5 stays there after a
        // duplicate.
        QCOMPARE(d.dlg.NewProductId, answer.toInt());
        if (message.isEmpty()) {
            QVERIFY(d.dlg.IsSaved);
            QVERIFY(!d.dlg.isVisible());
            QCOMPARE(prd->ProductId(), 42);
            QCOMPARE(prd->Sku(), QStringLiteral("ZOLT_42"));
            QCOMPARE(notified.count(QStringLiteral("Sku")), 2);
        } else {
            QCOMPARE(d.message(), message);
            QVERIFY(d.messageShown());
            QVERIFY(d.dlg.isVisible());
            QVERIFY(!d.dlg.IsSaved);
            QCOMPARE(prd->ProductId(), -1);
            QCOMPARE(prd->Sku(), QStringLiteral("ZOLT_251"));
        }
    }

    void backEndFailureStaysInTheDialog()
    {
        // A 500 on the update keeps the dialog open and unsaved, with some message. Its wording is
        // left to the back end's error.
        reply(QStringLiteral("PUT"), QStringLiteral("/Products/Update"), QStringLiteral("boom"), 500);
        OpenDialog d(product(7));
        d.save();
        QVERIFY(d.dlg.isVisible());
        QVERIFY(!d.dlg.IsSaved);
        QVERIFY(d.messageShown());
        QVERIFY(!d.message().isEmpty());
    }

    void onlineSaveReplacesListAndRewritesCache()
    {
        online(true);
        reply(QStringLiteral("PUT"), QStringLiteral("/Products/Update"), QString());
        // Online, a save is followed by a catalogue GET, here answered with products 3, 7 and 9.
        reply(QStringLiteral("GET"), QStringLiteral("/Products/1.13/False"), catalogueJson({3, 7, 9}));
        auto prd = product(7);
        const auto before = std::make_shared<App::ProductList>(App::ProductList::Items{product(3), prd});
        App::PosProducts() = before;

        OpenDialog d(prd);
        d.save();

        QVERIFY2(d.dlg.IsSaved, qPrintable(d.message()));
        const auto after = App::PosProducts();
        // The reload replaces the catalogue object instead of filling the old one, so code that
        // holds before still sees its two products.
        QVERIFY(after != before);
        QCOMPARE(before->size(), 2);  // a screen holding the old list keeps it
        QCOMPARE(after->size(), 3);
        // Product 7 in the new list is a fresh object read from the reply, so the edited instance
        // is gone even though its id sits at index 1.
        QVERIFY(!after->contains(prd));
        QCOMPARE(after->at(1)->ProductId(), 7);

        QFile cache(Helpers::ApplicationData::localFile(QStringLiteral("posProducts.json")));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        // The cache must match the UTF-8 JSON of the new list byte for byte.
        QCOMPARE(cache.readAll(), Core::Helpers::Json::StringifyUtf8(after));
    }

    // Offline, the list stays and the product moves to its end. Online, the
    // same when the reload after the stored change brings no products (an
    // empty list, or null): the till keeps the list it sells from, writes no
    // cache, and says so in the "Catalogue" notice.
    void saveKeepingTheListMovesProductToTheEnd_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("answer");  // the reload's; empty: offline
        QTest::addColumn<QString>("told");  // the notice's first words
        QTest::newRow("offline, held by the list") << true << QString() << QString();
        QTest::newRow("offline, not in the list") << false << QString() << QString();
        QTest::newRow("online, reload []")
            << true << QStringLiteral("[]") << QStringLiteral("The back office sent no products.");
        QTest::newRow("online, reload null")
            << true << QStringLiteral("null")
            << QStringLiteral("The product list could not be fetched from the back office: ");
    }

    // In the held row the list holds a different object with id 7. The test expects that object to
    // be removed and the edited one appended, giving a, b, prd. In the other row prd is simply
    // appended.
    void saveKeepingTheListMovesProductToTheEnd()
    {
        QFETCH(bool, held);
        QFETCH(QString, answer);
        QFETCH(QString, told);
        reply(QStringLiteral("PUT"), QStringLiteral("/Products/Update"), QString());
        if (!answer.isEmpty()) {
            online(true);
            reply(QStringLiteral("GET"), QStringLiteral("/Products/1.13/False"), answer);
        }
        auto prd = product(7);
        auto a = product(3);
        auto b = product(9);
        // reset() swaps the items of the existing list, so the list keeps its identity, which is
        // compared after the save.
        App::PosProducts()->reset(held ? App::ProductList::Items{a, product(7), b} : App::ProductList::Items{a, b});
        const auto list = App::PosProducts();
        OpenDialog d(prd);
        // The notice's title and text: told over the editor as it saves;
        // what else is shown later is another test's.
        const auto notice = std::make_shared<std::pair<QString, QString>>();
        if (!answer.isEmpty()) {
            // Only online rows expect the notice. Rejecting it lets save() carry on.
            ZoltTest::onNextModal([notice](QWidget* w) {
                if (auto* shown = qobject_cast<MessageDialog*>(w)) {
                    *notice = {shown->windowTitle(), shown->Content()};
                    shown->reject();
                }
            });
        }

        d.save();

        QVERIFY2(d.dlg.IsSaved, qPrintable(d.message()));
        QCOMPARE(App::PosProducts(), list);
        QCOMPARE(list->items(), (App::ProductList::Items{a, b, prd}));
        QVERIFY(!QFile::exists(Helpers::ApplicationData::localFile(QStringLiteral("posProducts.json"))));
        if (!answer.isEmpty()) {
            QCOMPARE(notice->first, QStringLiteral("Catalogue"));
            // "(3 products)" is the size of the list the till keeps: a, b and the product.
            QVERIFY2(notice->second.startsWith(told) && notice->second.contains(QStringLiteral("(3 products)")),
                     qPrintable(notice->second));
        }
    }

    void confirmedDeleteRemovesProductAndCartLine()
    {
        // The first Delete only shows the prompt, and No hides it with nothing sent. The second
        // Delete, answered Yes, sends one DELETE and closes the dialog as deleted. It also drops
        // product 7 from the catalogue and the cart line whose product id is 7, though that line
        // is a separate object.
        reply(QStringLiteral("DELETE"), QStringLiteral("/Products/Delete/7"), QString());
        auto prd = product(7);
        App::PosProducts()->reset({product(3), prd});
        auto line = std::make_shared<Core::Models::CartItem>();
        line->SetProductId(7);
        App::Cart()->append(line);

        OpenDialog d(prd);
        d.button(QStringLiteral("btnDelete"))->click();
        QVERIFY(d.child<QWidget>(QStringLiteral("delPrompt"))->isVisible());
        QVERIFY(!d.messageShown());
        d.button(QStringLiteral("NoButton"))->click();
        QVERIFY(!d.child<QWidget>(QStringLiteral("delPrompt"))->isVisible());
        QVERIFY(apiRequests().isEmpty());

        d.button(QStringLiteral("btnDelete"))->click();
        d.button(QStringLiteral("YesButton"))->click();
        QVERIFY2(d.dlg.IsDeleted, qPrintable(d.message()));
        QVERIFY(!d.dlg.IsSaved);
        QVERIFY(!d.dlg.isVisible());
        QCOMPARE(App::PosProducts()->size(), 1);
        QVERIFY(App::Cart()->isEmpty());
        QCOMPARE(apiRequests().size(), 1);
    }

    void resetAndCancel()
    {
        {
            // The secondary button is expected to set IsReset and close. The close button closes
            // with none of the three flags set. Neither button sends anything.
            OpenDialog d(product(7));
            QTest::mouseClick(d.dlg.SecondaryButton(), Qt::LeftButton);
            QVERIFY(d.dlg.IsReset);
            QVERIFY(!d.dlg.isVisible());
        }
        {
            OpenDialog d(product(7));
            QTest::mouseClick(d.dlg.CloseButton(), Qt::LeftButton);
            QVERIFY(!d.dlg.IsReset && !d.dlg.IsSaved && !d.dlg.IsDeleted);
            QVERIFY(!d.dlg.isVisible());
        }
        QVERIFY(apiRequests().isEmpty());
    }

    // ---- price boxes ----

    void netPriceFromPriceWithTax()
    {
        // Taxable, at 1.0 net with PriceTax 1.13, so the box shows 1.13. Entering 11.30 gives
        // 11.30 / 1.13 = 10 net, written to the product and to both price boxes.
        auto prd = product(7, {}, 1.0, true);
        OpenDialog d(prd, 1.13);
        QCOMPARE(d.child(QStringLiteral("txtPriceInclTax"))->text(), QStringLiteral("1.13"));
        d.enter(QStringLiteral("txtPriceInclTax"), QStringLiteral("11.30"));
        QCOMPARE(d.child(QStringLiteral("txtPrice"))->text(), QStringLiteral("10"));
        QCOMPARE(d.child(QStringLiteral("txtOldPrice"))->text(), QStringLiteral("10"));
        QCOMPARE(prd->Price(), 10.0);
    }

    void priceBox()
    {
        auto prd = product(7, {}, 2.5);
        OpenDialog d(prd, 2.5);
        // A valid 3.25 goes to the product and is copied into the old price box.
        d.enter(QStringLiteral("txtPrice"), QStringLiteral("3.25"));
        QCOMPARE(prd->Price(), 3.25);
        QCOMPARE(d.child(QStringLiteral("txtOldPrice"))->text(), QStringLiteral("3.25"));

        d.enter(QStringLiteral("txtPrice"), QStringLiteral("3,x"));
        QCOMPARE(prd->Price(), 3.25);  // text that is no number leaves the price
        QVERIFY(d.messageShown());
        QVERIFY(d.message().contains(QStringLiteral("3,x")));

        // and is not saved as if the old price were meant
        d.save();
        QVERIFY(d.dlg.isVisible());
        QVERIFY(!d.dlg.IsSaved);
        QVERIFY(d.message().contains(QStringLiteral("3,x")));
        QVERIFY(apiRequests().isEmpty());

        // "inf" and "nan" read as numbers to the locale but are no price
        for (const QString& text : {QStringLiteral("inf"), QStringLiteral("nan")}) {
            d.enter(QStringLiteral("txtPrice"), text);
            QCOMPARE(prd->Price(), 3.25);
            QVERIFY(d.message().contains(text));
        }
    }

    void oldPrice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // Price 4.0 and old price 6.0. Every refused entry (zero, negative, no number or inf) is
        // expected to leave old price equal to the price, 4.0, not the earlier 6.0. 4.99 is taken
        // as typed.
        QTest::newRow("0") << "0" << 4.0;
        QTest::newRow("-5") << "-5" << 4.0;
        QTest::newRow("not a number") << "abc" << 4.0;
        QTest::newRow("inf is no number") << "inf" << 4.0;
        QTest::newRow("4.99") << "4.99" << 4.99;
    }

    void oldPrice()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        auto prd = product(7, {}, 4.0);
        prd->SetOldPrice(6.0);
        OpenDialog d(prd, 4.0);
        d.enter(QStringLiteral("txtOldPrice"), text);
        QCOMPARE(prd->OldPrice(), expected);
    }

    void taxSwitch_data()
    {
        QTest::addColumn<QString>("withTax");
        QTest::addColumn<bool>("recalculated");
        QTest::newRow("10 and 10") << "10" << true;
        QTest::newRow("10 and 11.30") << "11.30" << false;
    }

    void taxSwitch()
    {
        QFETCH(QString, withTax);
        QFETCH(bool, recalculated);
        auto prd = product(7, {}, 10.0, false);
        prd->TierPrices()->append(tier(1, 6, 9.0));
        OpenDialog d(prd, 0.0);
        // This entry may move the price. The next two lines put the price and its box back to 10,
        // so the rows differ only in the incl.-tax text.
        d.enter(QStringLiteral("txtPriceInclTax"), withTax);
        prd->SetPrice(10.0);
        d.child(QStringLiteral("txtPrice"))->setText(QStringLiteral("10"));

        // Turning tax on with 10 in the incl.-tax box, equal to the net price, recomputes the box
        // to 10 × 1.13 = 11.3. With 11.30 already there, the text stays as typed. The tier's Tax
        // becomes 1.13 either way, and 1.0 again when tax is switched off.
        d.child<QCheckBox>(QStringLiteral("swTax"))->click();

        QVERIFY(prd->IsTaxable());
        QCOMPARE(prd->Price(), 10.0);
        QCOMPARE(prd->TierPrices()->at(0)->Tax, 1.13);
        if (recalculated) {
            QCOMPARE(d.child(QStringLiteral("txtPriceInclTax"))->text(), QStringLiteral("11.3"));
            QCOMPARE(d.dlg.PriceTax, 10.0);
            QCOMPARE(d.child(QStringLiteral("txtPrice"))->text(), QStringLiteral("10"));
        } else {
            QCOMPARE(d.child(QStringLiteral("txtPriceInclTax"))->text(), QStringLiteral("11.30"));
            QCOMPARE(d.dlg.PriceTax, 0.0);
        }

        d.child<QCheckBox>(QStringLiteral("swTax"))->click();
        QVERIFY(!prd->IsTaxable());
        QCOMPARE(prd->TierPrices()->at(0)->Tax, 1.0);
    }

    // ---- tier prices ----

    void tierPricesFromTotals()
    {
        // Taxable at 12 net, with PriceTax 13.56 = 12 × 1.13 and one tier of 10 at 11. The
        // new-tier row starts with Tax 1.13 because the product is taxable.
        auto prd = product(7, {}, 12.0, true);
        prd->TierPrices()->append(tier(1, 10, 11.0));
        OpenDialog d(prd, 13.56);
        QCOMPARE(d.dlg.NewTier->Tax, 1.13);

        auto* rowTotal = d.child(QStringLiteral("txtTierTotal"));
        // A row total of 113 for quantity 10 is 11.30 each with tax, and 11.30 / 1.13 = 10 net.
        // The total box keeps what was typed.
        d.enter(rowTotal, QStringLiteral("113"));
        QCOMPARE(prd->TierPrices()->at(0)->Price(), 10.0);
        QCOMPARE(prd->TierPrices()->at(0)->Tax, 1.13);
        QCOMPARE(rowTotal->text(), QStringLiteral("113"));

        // Zero is accepted for an existing tier's price with tax.
        d.enter(QStringLiteral("txtTierPriceWithTax"), QStringLiteral("0"));
        QCOMPARE(prd->TierPrices()->at(0)->Price(), 0.0);

        d.enter(QStringLiteral("textNewTierQty"), QStringLiteral("10"));
        QCOMPARE(d.dlg.NewTier->Qty(), 10);
        // The same sum for the new tier, 113 / 10 / 1.13 = 10, also shown in its net box.
        d.enter(QStringLiteral("txtNewTierTotal"), QStringLiteral("113"));
        QCOMPARE(d.dlg.NewTier->Price(), 10.0);
        QCOMPARE(d.child(QStringLiteral("txtNewTierPrice"))->text(), QStringLiteral("10"));

        // Here zero is refused and the new tier keeps 10. Then 5.65 gives 5.65 / 1.13 = 5 net and
        // a total of 10 × 5.65 = 56.5.
        d.enter(QStringLiteral("txtNewTierPriceTax"), QStringLiteral("0"));
        QCOMPARE(d.dlg.NewTier->Price(), 10.0);
        d.enter(QStringLiteral("txtNewTierPriceTax"), QStringLiteral("5.65"));
        QCOMPARE(d.dlg.NewTier->Price(), 5.0);
        QCOMPARE(d.child(QStringLiteral("txtNewTierTotal"))->text(), QStringLiteral("56.5"));
    }

    void tierAddUpdateDelete()
    {
        // Not taxable, at 2, with tier 11 for quantity 5 at 1.8, in a catalogue of itself and
        // product 9. Index 1 of pivot is the tier tab.
        auto prd = product(7, {}, 2.0, false);
        prd->TierPrices()->append(tier(11, 5, 1.8));
        App::PosProducts()->reset({prd, product(9)});
        OpenDialog d(prd, 2.0);
        d.dlg.findChild<QTabWidget*>(QStringLiteral("pivot"))->setCurrentIndex(1);

        // a quantity that has a tier already: refused, nothing sent
        d.enter(QStringLiteral("textNewTierQty"), QStringLiteral("5"));
        d.enter(QStringLiteral("txtNewTierPrice"), QStringLiteral("1.5"));
        d.button(QStringLiteral("btnAddTier"))->click();
        QCOMPARE(d.message(), QStringLiteral("Tier Qty already defined. Edit existing Tier to change pricing."));
        QVERIFY(apiRequests().isEmpty());

        // The price box still holds 1.5 from the refused attempt; only the quantity changes, to
        // 12. The service answers 77 as the new tier's id.
        reply(QStringLiteral("POST"), QStringLiteral("/Products/AddTier/7"), QStringLiteral("77"));
        d.enter(QStringLiteral("textNewTierQty"), QStringLiteral("12"));
        d.button(QStringLiteral("btnAddTier"))->click();
        QCOMPARE(d.message(), QString());
        QCOMPARE(prd->TierPrices()->size(), 2);
        const auto added = prd->TierPrices()->at(1);
        QCOMPARE(added->Id(), 77);
        QCOMPARE(added->Qty(), 12);
        QCOMPARE(added->Price(), 1.5);
        // Tax 1.0 because the product is not taxable.
        QCOMPARE(added->Tax, 1.0);
        QCOMPARE(d.dlg.findChildren<QLineEdit*>(QStringLiteral("txtTierTotal")).size(), 2);
        const auto sentTier = apiRequests().at(0);
        // The tier goes out with Id -1, and its id comes back in the answer.
        QVERIFY(sentTier.body.contains("\"Id\":-1"));

        // update while offline: the product moves to the end of the catalogue
        reply(QStringLiteral("PUT"), QStringLiteral("/Products/UpdateTier"), QString());
        // A lookup by accessibleName returns the first row's button, so the loop keeps the last
        // match, which is the new tier's.
        auto updateButtons = d.dlg.findChildren<QPushButton*>();
        QPushButton* update = nullptr;
        for (auto* b : updateButtons)
            if (b->accessibleName() == QLatin1String("btnUpdateTier"))
                update = b;  // the last row's
        update->click();
        QCOMPARE(d.message(), QStringLiteral("Tier Price Updated"));
        // The catalogue {prd, 9} becomes {9, prd}.
        QCOMPARE(App::PosProducts()->at(1), prd);
        QCOMPARE(prd->TierPrices()->size(), 2);

        // delete by id
        reply(QStringLiteral("DELETE"), QStringLiteral("/Products/DelTier/77"), QString());
        // Again the last delete button, on the row of tier 77, which matches the scripted
        // DelTier/77.
        QPushButton* remove = nullptr;
        for (auto* b : d.dlg.findChildren<QPushButton*>())
            if (b->accessibleName() == QLatin1String("btnDelTier"))
                remove = b;
        remove->click();
        QCOMPARE(d.message(), QString());
        QCOMPARE(prd->TierPrices()->size(), 1);
        QCOMPARE(prd->TierPrices()->at(0)->Id(), 11);
        QCOMPARE(d.dlg.findChildren<QLineEdit*>(QStringLiteral("txtTierTotal")).size(), 1);
    }

    void onlineTierUpdateFollowsReloadedProduct()
    {
        online(true);
        // The catalogue starts empty here. The reload after the update fills it with 7 and 9.
        auto prd = product(7);
        prd->TierPrices()->append(tier(11, 5, 1.8));
        reply(QStringLiteral("PUT"), QStringLiteral("/Products/UpdateTier"), QString());
        reply(QStringLiteral("GET"), QStringLiteral("/Products/1.13/False"), catalogueJson({7, 9}));
        OpenDialog d(prd);
        d.button(QStringLiteral("btnUpdateTier"))->click();
        QCOMPARE(d.message(), QStringLiteral("Tier Price Updated"));
        // The dialog is rebound to the reloaded product 7, a different object. Products from
        // catalogueJson carry no tiers, so no tier rows are left.
        QCOMPARE(d.dlg.DataContext(), App::PosProducts()->at(0));
        QVERIFY(d.dlg.DataContext() != prd);
        QVERIFY(d.dlg.findChildren<QLineEdit*>(QStringLiteral("txtTierTotal")).isEmpty());
    }

    // Every tier message reaches the line, even while "Delete product" has
    // collapsed it; a success is drawn in green, a refusal in the danger red.
    void tierMessagesAfterDeleteHidTheLine_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");  // the back end's answer; 0: nothing is sent
        QTest::addColumn<QString>("message");  // empty: the back end's own
        QTest::addColumn<bool>("success");
        QTest::newRow("quantity already defined")
            << "add" << 0 << "Tier Qty already defined. Edit existing Tier to change pricing." << false;
        QTest::newRow("add refused") << "add" << 500 << "" << false;
        QTest::newRow("updated") << "update" << 200 << "Tier Price Updated" << true;
        QTest::newRow("update refused") << "update" << 500 << "" << false;
        QTest::newRow("delete refused") << "delete" << 500 << "" << false;
    }

    void tierMessagesAfterDeleteHidTheLine()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, success);
        auto prd = product(7, {}, 2.0, false);
        prd->TierPrices()->append(tier(11, 5, 1.8));
        App::PosProducts()->reset({prd});
        OpenDialog d(prd, 2.0);

        // Delete is clicked but never answered, so the tier actions run with the prompt still
        // open.
        d.button(QStringLiteral("btnDelete"))->click();
        QVERIFY(!d.messageShown());
        d.dlg.findChild<QTabWidget*>(QStringLiteral("pivot"))->setCurrentIndex(1);
        if (action == QLatin1String("add")) {
            if (status)
                reply(QStringLiteral("POST"), QStringLiteral("/Products/AddTier/7"), QStringLiteral("no"), status);
            // Without a status, quantity 5 repeats tier 11's quantity and is refused before any
            // request. With a status, 12 is new and the scripted failure answers.
            d.enter(QStringLiteral("textNewTierQty"), status ? QStringLiteral("12") : QStringLiteral("5"));
            d.button(QStringLiteral("btnAddTier"))->click();
        } else if (action == QLatin1String("update")) {
            reply(QStringLiteral("PUT"), QStringLiteral("/Products/UpdateTier"), QStringLiteral("no"), status);
            d.button(QStringLiteral("btnUpdateTier"))->click();
        } else {
            reply(QStringLiteral("DELETE"), QStringLiteral("/Products/DelTier/11"), QStringLiteral("no"), status);
            d.button(QStringLiteral("btnDelTier"))->click();
        }

        QVERIFY(d.messageShown());
        if (message.isEmpty())
            QVERIFY(!d.message().isEmpty());
        else
            QCOMPARE(d.message(), message);
        // The two checks exclude each other: a success must show green and no danger red, and a
        // refusal the reverse.
        QCOMPARE(d.messageDrawnIn(ZOLT::Platform::Theme::Success), success);
        QCOMPARE(d.messageDrawnIn(ZOLT::Platform::Theme::Danger), !success);
        if (success)
            QVERIFY(d.dlg.grab().save(ZoltTest::testOutputDir() + QStringLiteral("/product_dialog_tier_updated.png")));
        // Every row ends with the single tier: refusals add or drop nothing, and the update keeps
        // the count.
        QCOMPARE(prd->TierPrices()->size(), 1);
    }

    // ---- picture ----

    void pickPicture()
    {
        const QString path = m_pictures.filePath(QStringLiteral("shelf.png"));
        QImage big(1200, 800, QImage::Format_RGB32);
        big.fill(Qt::darkCyan);
        QVERIFY(big.save(path));

        auto prd = product(7);
        OpenDialog d(prd);
        auto* store = d.child<QPushButton>(QStringLiteral("btnSavePic"));
        // Tab 2 is shown first, so isVisible() reflects the store button itself rather than a
        // hidden tab.
        d.dlg.findChild<QTabWidget*>(QStringLiteral("pivot"))->setCurrentIndex(2);
        QVERIFY(!store->isVisible());

        // cancelled pick: nothing changes
        d.pick(QString());
        QVERIFY(!store->isVisible());

        d.pick(path);
        QVERIFY(store->isVisible());
        QVERIFY(!d.child<QLabel>(QStringLiteral("PrdImage"))->pixmap().isNull());
        QVERIFY(d.dlg.grab().save(ZoltTest::testOutputDir() + QStringLiteral("/product_dialog_picture.png")));
        QVERIFY(prd->ImageBinary().isNull());  // nothing stored by the pick

        // a second pick that is cancelled keeps the first one ready
        d.pick(QString());
        QVERIFY(store->isVisible());
    }

    void pickedFileThatIsNoPicture()
    {
        // Text under a .jpg name. The dialog is expected to report it as not a picture, offer no
        // store button and stay open.
        const QString path = m_pictures.filePath(QStringLiteral("broken.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a jpeg");
        f.close();

        OpenDialog d(product(7));
        d.pick(path);
        QVERIFY(d.messageShown());
        QVERIFY(d.message().contains(QStringLiteral("not a picture")));
        QVERIFY(!d.child<QPushButton>(QStringLiteral("btnSavePic"))->isVisible());
        QVERIFY(d.dlg.isVisible());
    }

    // The store goes straight to the database, whatever the route switch says.
    void storePicture()
    {
        // A fake database for this test only. The global connection string points the data service
        // at it.
        ZoltTest::FakeSqlServer db;
        QVERIFY2(db.start(), qPrintable(db.error()));
        Core::Services::SqlServerDataService::AppConnectionString = db.connectionString();

        const QString path = m_pictures.filePath(QStringLiteral("small.jpg"));
        // 300x200 and saved under a .jpg name, so the stored bytes are JPEG.
        QImage small(300, 200, QImage::Format_RGB32);
        small.fill(Qt::yellow);
        QVERIFY(small.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        auto prd = product(7);
        const QByteArray before("old picture");
        prd->SetImageBinary(before);
        App::PosProducts()->reset({prd, product(9)});
        OpenDialog d(prd);
        d.dlg.findChild<QTabWidget*>(QStringLiteral("pivot"))->setCurrentIndex(2);
        d.pick(path);
        QVERIFY(d.child<QPushButton>(QStringLiteral("btnSavePic"))->isVisible());

        // a refused store: the message, the old picture, the dialog open
        QVERIFY(db.scriptError(QStringLiteral("DRUFT.AddPicture"), 50000, QStringLiteral("Picture too large")));
        d.child<QPushButton>(QStringLiteral("btnSavePic"))->click();
        QVERIFY(d.message().contains(QStringLiteral("Picture too large")));
        QVERIFY(d.messageShown());
        QCOMPARE(prd->ImageBinary(), before);
        QVERIFY(d.dlg.isVisible());

        // clear() drops the scripted error before the successful store is scripted.
        QVERIFY(db.clear());
        QVERIFY(db.scriptProc(QStringLiteral("DRUFT.AddPicture"), QJsonObject{{QStringLiteral("rowCount"), 1}}));
        QStringList notified;
        const auto notifying = prd->PropertyChanged.subscribe([&](auto*, const QString& name) { notified << name; });
        d.child<QPushButton>(QStringLiteral("btnSavePic"))->click();
        QVERIFY2(!d.dlg.isVisible(), qPrintable(d.message()));
        QCOMPARE(prd->ImageBinary(), bytes);  // it fitted, so it went byte for byte
        QVERIFY(notified.contains(QStringLiteral("ImageBinary")));
        // A stored picture closes the dialog without setting any of the three flags, and it moves
        // product 7 behind product 9 in the catalogue.
        QVERIFY(!d.dlg.IsSaved && !d.dlg.IsDeleted && !d.dlg.IsReset);
        QCOMPARE(App::PosProducts()->at(1), prd);
        // Nothing goes to the web service, because the store is a database procedure call.
        QVERIFY(apiRequests().isEmpty());

        const QJsonObject call = db.lastCall();
        QCOMPARE(call.value(QStringLiteral("name")).toString(), QStringLiteral("DRUFT.AddPicture"));
        const QJsonArray params = call.value(QStringLiteral("params")).toArray();
        QCOMPARE(params.size(), 2);
        QCOMPARE(params[0].toObject().value(QStringLiteral("value")).toInt(), 7);
        // The picture parameter is recorded as base64 text, so it is decoded before the comparison
        // with the file.
        QCOMPARE(QByteArray::fromBase64(params[1].toObject().value(QStringLiteral("value")).toString().toLatin1()),
                 bytes);
    }

    // ---- looks ----

    void screenshot()
    {
        // 2.6549 net, taxable, with PriceTax 3.0, since 2.6549 × 1.13 = 3.00004. Both tiers get
        // Tax 1.13 by hand because tier() leaves it unset.
        auto prd = product(7, QStringLiteral("4006381333931"), 2.6549, true);
        prd->SetName(QStringLiteral("Mineral water 1.5 l"));
        prd->SetShortDescription(QStringLiteral("Still, glass bottle"));
        prd->SetStockQuantity(48);
        prd->SetMinStockQty(6);
        prd->TierPrices()->append(tier(1, 6, 2.4));
        prd->TierPrices()->append(tier(2, 12, 2.2));
        for (const auto& t : *prd->TierPrices())
            t->Tax = 1.13;
        OpenDialog d(prd, 3.0);
        const QString dir = ZoltTest::testOutputDir();
        // Only pictures are written, first of the main tab and then of the tier tab; nothing is
        // compared.
        QVERIFY(d.dlg.grab().save(dir + QStringLiteral("/product_dialog.png")));
        d.dlg.findChild<QTabWidget*>(QStringLiteral("pivot"))->setCurrentIndex(1);
        QVERIFY(d.dlg.grab().save(dir + QStringLiteral("/product_dialog_tiers.png")));
    }
};

int main(int argc, char** argv)
{
    // A full QApplication, since the tests show real widgets. Names and theme are set once, before
    // any test opens a dialog.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Shop"));
    QApplication::setApplicationName(QStringLiteral("ShopPos"));
    ZOLT::Platform::Theme::Install(app);
    return ZoltTest::runTests<TestProductDialog>(argc, argv);
}

#include "tst_productdialog.moc"
