// A scanner's burst told from a cashier's fast typing by what it carries:
// bursts typed into the checkout's cash box, the save dialog's name box and a
// cart line's price box, key by key at the pace given, arrive whole unless
// they carry a product code; a code is refused in a dialog (or sold from the
// cart line), its Enter or Tab doing nothing there.

#include "App.h"
#include "Views/Controls/CartTile.h"
#include "Views/Controls/CheckOut.h"
#include "Views/MainPage.h"
#include "platform/ContentDialog.h"
#include "platform/FileSavePicker.h"
#include "platform/ScannerInput.h"
#include "support/DialogDriver.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Views;
using namespace ZOLT::Win10::Views::Controls;
using ZOLT::Platform::ContentDialogResult;
using ZOLT::Platform::FileSavePicker;
using ZOLT::Platform::ScannerInput;

namespace {

// A code the till sells, and one it sells that is no retail barcode.
const QString kColaCode = QStringLiteral("4006381333931");
const QString kShelfCode = QStringLiteral("SHELF-0042");

// Sends text key by key, then end (Enter, Tab, or nothing for 0), gapMs apart
// by the keys' own times, to whatever the window would give them to: an open
// completion list, else the focused widget. The times say the pace, so a
// busy machine cannot make a burst look slow.
void TypeAtPace(const QString& text, int gapMs, int end)
{
    static ulong clock = 1000000;
    clock += 10000;  // a pause before: the burst starts afresh
    auto send = [gapMs](int key, const QString& chars) {
        QWidget* to =
            QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        QVERIFY(to);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, chars);
        press.setTimestamp(clock);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, chars);
        release.setTimestamp(clock + 1);
        if (QWidget* now = QApplication::focusWidget())
            QApplication::sendEvent(now, &release);
        clock += ulong(gapMs);
    };
    for (QChar c : text)
        send(c.toUpper().unicode(), QString(c));
    if (end == Qt::Key_Return)
        send(Qt::Key_Return, QStringLiteral("\r"));
    else if (end == Qt::Key_Tab)
        send(Qt::Key_Tab, QStringLiteral("\t"));
}

std::shared_ptr<ZOLT_Product> Product(int id, const QString& name, const QString& gtin, double price)
{
    auto p = std::make_shared<ZOLT_Product>();
    p->SetProductId(id);
    p->SetName(name);
    p->SetGtin(gtin);
    p->SetPrice(price);
    p->SetOldPrice(price);
    p->SetActive(true);
    return p;
}

bool Refused(QWidget* dialog, const QString& code)
{
    auto* sign = qobject_cast<QLabel*>(ScannerInput::RefusalSign(dialog));
    return sign && sign->isVisible() && sign->text().contains(code);
}

}  // namespace

class TestScanOrTyping : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainPage> page;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        App::TaxRate() = 0.0;
        QDir().mkpath(FileSavePicker().StartFolder());
    }

    void init()
    {
        App::Cart()->clear();
        auto products = std::make_shared<App::ProductList>();
        products->append(Product(1, QStringLiteral("Cola"), kColaCode, 2.00));
        products->append(Product(2, QStringLiteral("Shelf bracket"), kShelfCode, 4.00));
        App::PosProducts() = products;
        page = std::make_unique<MainPage>();
        page->resize(1280, 800);
        page->show();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QTRY_COMPARE(QApplication::focusWidget(), page->txtSearch);
        QTest::qWait(ScannerInput::MaxGapMs + 10);
        QTest::keyClicks(page->txtSearch, kColaCode);
        QTest::keyClick(page->txtSearch, Qt::Key_Return);
        QCOMPARE(App::Cart()->size(), 1);
    }

    void cleanup()
    {
        page.reset();
        App::Cart()->clear();
    }

    // What a box holds once a burst has come: the typing, or, for a code,
    // what it held before (in a dialog with the refusal shown; on the sale
    // screen the code sold).
    void burstKeepsTypingAndRefusesCodes_data()
    {
        QTest::addColumn<QString>("box");  // cash, save name, cart price
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("gap");  // ms between keys
        QTest::addColumn<int>("end");  // Enter, Tab, or 0: none
        QTest::addColumn<bool>("code");  // a product code: refused

        const QList<std::pair<QString, QStringList>> typed = {
            {QStringLiteral("cash"),
             {QStringLiteral("12.50"), QStringLiteral("1250.00"), QStringLiteral("20"), QStringLiteral("1250")}},
            {QStringLiteral("save name"),
             {QStringLiteral("report-2026.xlsx"), QStringLiteral("SalesReport December"), QStringLiteral("20261217"),
              QStringLiteral("20")}},
            {QStringLiteral("cart price"), {QStringLiteral("1234.56"), QStringLiteral("3.49"), QStringLiteral("20")}},
        };
        for (const auto& [box, texts] : typed) {
            for (int gap : {10, 40}) {
                for (int end : {int(Qt::Key_Return), int(Qt::Key_Tab)}) {
                    const char* endName = end == Qt::Key_Return ? "enter" : "tab";
                    for (const QString& text : texts) {
                        QTest::addRow("%s, \"%s\", %d ms, %s", qPrintable(box), qPrintable(text), gap, endName)
                            << box << text << gap << end << false;
                    }
                    for (const QString& code : {kColaCode, kShelfCode}) {
                        QTest::addRow("%s, code %s, %d ms, %s", qPrintable(box), qPrintable(code), gap, endName)
                            << box << code << gap << end << true;
                    }
                }
            }
            if (box == QLatin1String("cart price"))
                continue;
            // A scanner that sends no Enter: the code still comes back out.
            QTest::addRow("%s, code, 10 ms, no end", qPrintable(box)) << box << kColaCode << 10 << 0 << true;
            // A code keyed by hand is typing.
            QTest::addRow("%s, code keyed by hand, 80 ms, tab", qPrintable(box))
                << box << kColaCode << 80 << int(Qt::Key_Tab) << false;
        }
    }

    void burstKeepsTypingAndRefusesCodes()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(int, gap);
        QFETCH(int, end);
        QFETCH(bool, code);

        // Types into edit after a hand-typed start and checks what it holds.
        auto typeInto = [&](QLineEdit* edit, QWidget* dialog) {
            QTRY_COMPARE(QApplication::focusWidget(), edit);
            edit->clear();
            TypeAtPace(text, gap, end);
            if (code && end == 0)
                QTRY_VERIFY(!dialog || Refused(dialog, text));
            QCOMPARE(edit->text(), code ? QString() : text.left(edit->maxLength()));
            if (dialog) {
                QCOMPARE(Refused(dialog, text), code);
                QVERIFY(dialog->isVisible());  // neither Enter nor Tab acted on a code
            }
        };

        if (box == QLatin1String("cash")) {
            CheckOut checkout(2.00);
            bool typed = false;
            ZoltTest::onNextModal([&](QWidget* modal) {
                QCOMPARE(modal, &checkout);
                if (code || end != Qt::Key_Return) {
                    typeInto(checkout.txtCash, modal);
                    typed = !QTest::currentTestFailed();
                    checkout.reject();
                    return;
                }
                // Typing with its Enter pays with what was typed.
                QTRY_COMPARE(QApplication::focusWidget(), checkout.txtCash);
                TypeAtPace(text, gap, end);
                typed = true;
                if (checkout.isVisible())
                    checkout.reject();  // Enter did not pay: the check below says so
            });
            const ContentDialogResult result = checkout.ShowAndWait();
            QVERIFY(typed);
            if (!code && end == Qt::Key_Return) {
                QCOMPARE(result, ContentDialogResult::Primary);
                QVERIFY(checkout.DataContext());
                QCOMPARE(checkout.DataContext()->Cash(), text.toDouble());
                QCOMPARE(checkout.DataContext()->OnCard(), 0.0);
            } else {
                QVERIFY(!checkout.DataContext());
            }
        } else if (box == QLatin1String("save name")) {
            FileSavePicker picker;
            picker.FileTypeChoices = {{QStringLiteral("Excel"), {QStringLiteral(".xlsx")}}};
            picker.SuggestedFileName = QStringLiteral("SalesReport");
            // An earlier report: the name box's completion list opens while typing.
            QFile earlier(QDir(picker.StartFolder()).filePath(QStringLiteral("report-2025.xlsx")));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.close();
            bool typed = false;
            ZoltTest::onNextModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                if (code || end != Qt::Key_Return) {
                    typeInto(name, modal);
                    typed = !QTest::currentTestFailed();
                    dialog->reject();
                    return;
                }
                QTRY_COMPARE(QApplication::focusWidget(), name);
                name->clear();
                TypeAtPace(text, gap, end);
                typed = true;
                if (dialog->isVisible())
                    dialog->reject();  // Enter did not save: the check below says so
            });
            const QString picked = picker.PickSaveFile(nullptr);
            QVERIFY(typed);
            if (!code && end == Qt::Key_Return) {
                const QString expected = text.endsWith(QLatin1String(".xlsx")) ? text : text + QStringLiteral(".xlsx");
                QCOMPARE(QFileInfo(picked).fileName(), expected);
            } else {
                QCOMPARE(picked, QString());
            }
        } else {
            CartTile* tile = page->CartTiles().at(0);
            tile->txtPrice->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), tile->txtPrice);
            tile->txtPrice->selectAll();
            const QString before = tile->txtPrice->text();
            TypeAtPace(text, gap, end);
            if (code) {
                // The code came back out of the box and was sold.
                QTRY_COMPARE(App::Cart()->size(), text == kColaCode ? 1 : 2);
                QTRY_COMPARE(App::Cart()->at(0)->Qty(), text == kColaCode ? 2 : 1);
                QCOMPARE(tile->txtPrice->text(), before);
                QCOMPARE(page->txtSearch->text(), QString());
            } else {
                QCOMPARE(tile->txtPrice->text(), text);
                QCOMPARE(App::Cart()->size(), 1);
                QCOMPARE(App::Cart()->at(0)->Qty(), 1);
                QVERIFY(page->lblNotice->isHidden());
            }
        }
    }

    // The rule on what a burst carries, as a table.
    void whatCanBeAProductCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("code");
        QTest::newRow("EAN-13") << kColaCode << true;
        QTest::newRow("EAN-13, check digit wrong") << QStringLiteral("4006381333932") << false;
        QTest::newRow("EAN-8") << QStringLiteral("96385074") << true;
        QTest::newRow("UPC-A") << QStringLiteral("036000291452") << true;
        QTest::newRow("GTIN-14") << QStringLiteral("10614141000019") << true;
        QTest::newRow("a code the till sells") << kShelfCode << true;
        QTest::newRow("a code no one sells") << QStringLiteral("SHELF-0043") << false;
        QTest::newRow("amount") << QStringLiteral("1250.00") << false;
        QTest::newRow("amount, comma") << QStringLiteral("1250,00") << false;
        QTest::newRow("short digits") << QStringLiteral("1250") << false;
        QTest::newRow("file name") << QStringLiteral("report-2026.xlsx") << false;
        QTest::newRow("date as a name") << QStringLiteral("20261217") << false;
        QTest::newRow("with a space") << QStringLiteral("4006381 333931") << false;
    }

    void whatCanBeAProductCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, code);
        QCOMPARE(ScannerInput::Instance().CanBeProductCode(text), code);
    }
};

ZOLT_TEST_MAIN(TestScanOrTyping)
#include "tst_scan_or_typing.moc"
