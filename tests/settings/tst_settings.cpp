// The settings screen driven by hand: boxes typed into and left, the switch
// tapped, the test buttons against the data and print stand-ins over HTTP and
// the SQL Server stand-in over TDS, the cache cleared in a real local folder.
//
// The settings store of the process is one for the whole run and keys are
// never removed, so the first test is the one that sees nothing stored.

#include "App.h"
#include "Views/Controls/WhatsNewDialog.h"
#include "Views/MainPage.h"
#include "Views/SettingsPage.h"
#include "platform/Frame.h"
#include "platform/MessageDialog.h"
#include "platform/Theme.h"
#include "platform/ToggleSwitch.h"
#include "support/DialogDriver.h"
#include "support/FakeService.h"
#include "support/FakeSqlServer.h"
#include "support/FakeWebService.h"
#include "support/TestMain.h"
#include "utilities/ApplicationData.h"
#include "utilities/LocalSettings.h"

#include "conversion/Json.h"
#include "models/Errors.h"
#include "services/APIService.h"
#include "services/SqlServerDataService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Views;
using Core::Helpers::Json;
using Core::Models::ZOLT_Product;
using Core::Services::APIService;
using Core::Services::SqlServerDataService;
using Helpers::LocalSettings;
using Helpers::SettingKeys;
using ZOLT::Platform::Frame;
using ZOLT::Platform::MessageDialog;
using ZOLT::Platform::ToggleSwitch;

namespace {

const QString RoutineQuery =
    QStringLiteral("Select top 1 ROUTINE_NAME from INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA = 'DRUFT'");

// The process-wide store the page writes to; values set by one test remain for later tests.
LocalSettings& Settings()
{
    return LocalSettings::current();
}

// The folder that holds the cached JSON files; clear-cache acts on it and WriteFile fills it.
QString LocalFolder()
{
    return Helpers::ApplicationData::localFolder();
}

// Creates or truncates name in the local folder and fills it with size bytes of 'x', so the byte
// totals in the clear-cache messages are exact; a QVERIFY failure here returns only from this
// helper.
void WriteFile(const QString& name, qint64 size)
{
    QFile file(QDir(LocalFolder()).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(QByteArray(size, 'x')) == size);
}

void EmptyLocalFolder()
{
    // Removes plain and hidden files only; subfolders are left in place.
    QDir folder(LocalFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        QVERIFY(folder.remove(name));
}

// An active product priced 2.5, taxable only when asked, used both for scripted web replies and
// for cart lines.
std::shared_ptr<ZOLT_Product> Product(int id, const QString& name, bool taxable = false)
{
    auto p = std::make_shared<ZOLT_Product>();
    p->SetProductId(id);
    p->SetName(name);
    p->SetPrice(2.5);
    p->SetIsTaxable(taxable);
    p->SetActive(true);
    return p;
}

using Files = QList<QPair<QString, qint64>>;

// Filled in by ReadNextMessage with the last message dialog's text; both fields stay empty if no
// message dialog appeared.
struct Shown
{
    QString title;
    QString content;
};

// Arranges to read and close the next message dialog.
void ReadNextMessage(Shown* shown)
{
    // Registered before the click that opens the dialog; the tests read shown only after that
    // click returns.
    ZoltTest::onNextModal([shown](QWidget* modal) {
        auto* message = qobject_cast<MessageDialog*>(modal);
        // A modal of another kind is left open and shown stays empty, so the test's title check
        // fails.
        if (!message)
            return;
        shown->title = message->Title();
        shown->content = message->Content();
        // Closes the dialog with its first command button, so the click that opened it can return.
        message->CommandButtons().value(0)->click();
    });
}

// Every widget laid out under a layout, depth first, in layout order.
void LaidOut(QLayout* layout, QList<QWidget*>* out)
{
    // Walks the layout items in order, descending into nested layouts; spacer items are skipped,
    // and widgets inside a laid-out widget's own layout are not visited.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            out->append(item->widget());
        else if (item->layout())
            LaidOut(item->layout(), out);
    }
}

}  // namespace

class TestSettings : public QObject
{
    Q_OBJECT

    ZoltTest::FakeWebService m_web;
    ZoltTest::FakeSqlServer m_sql;
    // Replaced on each Open and released in cleanup, so each test's page is destroyed before the
    // next one builds its own.
    std::unique_ptr<Frame> m_frame;
    // Every message that reaches CaptureLog; passwordNeverShown clears it and then searches it for
    // the password.
    QList<QString> m_log;

    // Null if the frame shows anything other than the settings page; it is used only after Open
    // has navigated there.
    SettingsPage* page() const { return qobject_cast<SettingsPage*>(m_frame->Content()); }

    // A new visit of the page, on screen.
    void Open()
    {
        // A fresh frame on each visit, so the page is built again from whatever is stored at that
        // moment.
        m_frame = std::make_unique<Frame>();
        m_frame->resize(1030, 800);
        m_frame->show();
        // Focus changes, and so the page's handling of a box being left, need an active window;
        // this wait comes before navigating.
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        QVERIFY(m_frame->Navigate<SettingsPage>());
        QVERIFY(page()->IsLoaded());
    }

    // The page's window comes to the front again after a dialog.
    void Activate()
    {
        // After a modal dialog the window may not be active, and then setFocus would not make
        // hasFocus() true, which the helpers below check.
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    }

    // Types text into box as a person would, replacing what is there, and
    // leaves it with Tab (or Enter, as a scanner ends a code).
    void TypeAndLeave(QLineEdit* box, const QString& text, Qt::Key leaveBy = Qt::Key_Tab)
    {
        Activate();
        box->setFocus(Qt::MouseFocusReason);
        QVERIFY(box->hasFocus());
        // Select-all and Backspace empty the box with key events, as a user would, rather than
        // through setText.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, leaveBy);
        // Enter leaves the focus in the box, so moving the focus to another control gives the page
        // a focus-out as well.
        if (leaveBy != Qt::Key_Tab)
            page()->btnWhatsNew->setFocus(Qt::MouseFocusReason);  // then the finger goes elsewhere
    }

    // Focus in and out again without an edit.
    void Visit(QLineEdit* box)
    {
        // Focus in and out with no keys pressed runs the page's leave handling on unchanged text;
        // firstVisitWithNothingStored stores the defaults this way.
        Activate();
        box->setFocus(Qt::MouseFocusReason);
        QVERIFY(box->hasFocus());
        page()->btnWhatsNew->setFocus(Qt::MouseFocusReason);
        // Confirms the focus really moved, otherwise the leave handling would not have run and
        // later checks would test nothing.
        QVERIFY(!box->hasFocus());
    }

    // A message handler is a plain function pointer, so this static pointer routes messages into
    // the running object's m_log; it is null outside the run.
    static TestSettings* s_self;
    static void CaptureLog(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (s_self)
            s_self->m_log.append(text);
        // Messages mentioning propagateSizeHints are still logged to m_log but are not echoed to
        // stderr.
        if (!text.contains(u"propagateSizeHints"))
            fprintf(stderr, "%s\n", qPrintable(text));
    }

private slots:
    void initTestCase()
    {
        // The C locale keeps '.' as the decimal point for numbers typed and shown, for example
        // "13.5".
        QLocale::setDefault(QLocale::c());
        // A store that has never been written, also when run again by hand.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QFile::remove(QDir(config).filePath(u"settings.json"_qs));
        // The protected folder beside settings.json is removed with everything in it.
        QDir(QDir(config).filePath(u"protected"_qs)).removeRecursively();
        QVERIFY2(m_web.start(QStringLiteral("data_service.py")), qPrintable(m_web.error()));
        QVERIFY2(m_sql.start(), qPrintable(m_sql.error()));
        s_self = this;
        // Installed after s_self is set, so the very first captured message lands in m_log.
        qInstallMessageHandler(&TestSettings::CaptureLog);
    }

    void cleanupTestCase()
    {
        // The handler is removed before s_self is cleared; CaptureLog also checks s_self, so a
        // late message is only printed.
        qInstallMessageHandler(nullptr);
        s_self = nullptr;
    }

    void init()
    {
        QVERIFY(m_web.reset());
        QVERIFY(m_sql.clear());
        // Each test starts on the database route, with the data box disabled; tests that need it
        // set UseAPI to true before Open.
        APIService::UseAPI = false;
        APIService::APIBaseUrl = m_web.baseUrl(QStringLiteral("/api/"));
        SqlServerDataService::AppConnectionString = m_sql.connectionString();
    }

    void cleanup() { m_frame.reset(); }

    // Nothing stored yet: the page's defaults show, start-up's values stay
    // until a box is left, and the connection test tests the string in use.
    void firstVisitWithNothingStored()
    {
        // This holds only because this test runs first in the file; later tests store keys and
        // nothing removes them.
        QVERIFY(!QFile::exists(Settings().filePath()));
        QCOMPARE(App::CacheExpiry(), 18);
        QCOMPARE(App::TaxRate(), 0.13);
        Open();
        SettingsPage* p = page();
        // The box shows 24 while App::CacheExpiry() keeps 18, so showing a default does not apply
        // it.
        QCOMPARE(p->txtCache->text(), u"24"_qs);
        QCOMPARE(p->txtTaxRate->text(), u"13"_qs);
        QCOMPARE(p->txtDataApi->text(), SettingsPage::DataApiPlaceholder);
        QCOMPARE(p->txtPrintApi->text(), SettingsPage::PrintApiPlaceholder);
        // With nothing stored, the box shows the connection string in use, with passwords masked.
        QCOMPARE(p->txtSqlCnn->text(), SettingsPage::MaskPasswords(m_sql.connectionString()));
        QVERIFY(!p->tgApi->IsOn());
        QVERIFY(p->txtSqlCnn->isEnabled());
        // The switch is off, meaning the database route: the SQL box takes typing and the data API
        // box does not.
        QVERIFY(!p->txtDataApi->isEnabled());
        QCOMPARE(App::CacheExpiry(), 18);
        QVERIFY(!Settings().contains(SettingKeys::CacheExpiry));

        QVERIFY(m_sql.scriptText(RoutineQuery,
                                 {{u"results"_qs,
                                   QJsonArray{ZoltTest::FakeSqlServer::resultSet({{u"ROUTINE_NAME"_qs, u"nvarchar"_qs}},
                                                                                 {QJsonArray{u"AddPOSOrder"_qs}})}}}));
        Shown shown;
        ReadNextMessage(&shown);
        p->btnTestCnn->click();
        QCOMPARE(shown.title, u"Verify Connection"_qs);
        QCOMPARE(shown.content, u"Connection Sucess"_qs);

        // Leaving each box without an edit stores it and sets what uses it.
        for (QLineEdit* box : {p->txtPrintApi, p->txtCache, p->txtTaxRate, p->txtSqlCnn})
            Visit(box);
        QCOMPARE(Settings().value(SettingKeys::CacheExpiry), QVariant(24));
        QCOMPARE(App::CacheExpiry(), 24);
        // The tax rate is stored as the text "13", while the cache expiry above is stored as the
        // number 24.
        QCOMPARE(Settings().value(SettingKeys::TaxRate), QVariant(u"13"_qs));
        QCOMPARE(Settings().value(SettingKeys::PrintUrl), QVariant(SettingsPage::PrintApiPlaceholder));
        QCOMPARE(Settings().value(SettingKeys::DbConnShop), QVariant(m_sql.connectionString()));
        QCOMPARE(SqlServerDataService::AppConnectionString, m_sql.connectionString());
        // Every label with the "note" role is hidden: leaving the unchanged boxes refused none of
        // them.
        for (const QLabel* note : p->findChildren<QLabel*>())
            QVERIFY2(note->property("role") != u"note"_qs || note->isHidden(), qPrintable(note->text()));
    }

    void elementsInOrder()
    {
        Open();
        SettingsPage* p = page();
        const QList<QWidget*> elements{p->txtSqlCnn,  p->btnTestCnn,  p->txtPrintApi, p->btnTestPrint,
                                       p->txtDataApi, p->btnTestData, p->txtCache,    p->btnClearCache,
                                       p->txtTaxRate, p->tgApi,       p->txtVersion,  p->btnWhatsNew};
        QList<QWidget*> laidOut;
        LaidOut(p->ContentArea->layout(), &laidOut);
        // Labels, keyboard buttons and anything not in the list are dropped, so only the relative
        // order of the twelve listed controls is compared.
        laidOut.removeIf([&](QWidget* w) { return !elements.contains(w); });
        QCOMPARE(laidOut, elements);
        // Being laid out is not enough; each control must also be a descendant of the content
        // area.
        for (QWidget* element : elements)
            QVERIFY(p->ContentArea->isAncestorOf(element));

        // Each box that takes typing has its on-screen keyboard button, which
        // leaves the focus in that box.
        for (QLineEdit* box : {p->txtSqlCnn, p->txtPrintApi, p->txtCache, p->txtTaxRate}) {
            // The keyboard button is found by name, the box's objectName plus "Keyboard", for
            // example "txtSqlCnnKeyboard".
            auto* keyboard = p->findChild<QPushButton*>(box->objectName() + u"Keyboard"_qs);
            QVERIFY(keyboard);
            QTest::mouseClick(keyboard, Qt::LeftButton);
            QVERIFY(box->hasFocus());
        }
    }

    // Every control a finger taps is at least a touch target tall, and no
    // two overlap, on the till's usual screens; the page scrolls instead.
    void touchTargets_data()
    {
        QTest::addColumn<QSize>("screen");
        // 248 px are taken off the width for the navigation pane; the row names keep the full
        // screen size.
        QTest::newRow("1280x800") << QSize(1280 - 248, 800);  // beside the navigation pane
        QTest::newRow("1024x768") << QSize(1024 - 248, 768);
    }

    void touchTargets()
    {
        QFETCH(QSize, screen);
        Open();
        m_frame->resize(screen);
        SettingsPage* p = page();
        // The resize takes effect asynchronously, so the test waits until the page has the
        // requested width.
        QVERIFY(QTest::qWaitFor([&] { return p->width() == screen.width(); }));
        // A long code scanned into the number boxes: their notes must not
        // push the page out of shape.
        TypeAndLeave(p->txtCache, QString(300, u'9'));
        TypeAndLeave(p->txtTaxRate, QString(300, u'7'), Qt::Key_Return);
        QVERIFY(!p->NoteOf(p->txtCache)->isHidden());
        QVERIFY(!p->NoteOf(p->txtTaxRate)->isHidden());
        // Gives the relayout triggered by the two notes time to run before sizes are measured.
        QTest::qWait(50);  // the page laid out again
        // The content area's minimum width must fit its actual width; otherwise long notes would
        // force horizontal overflow.
        QVERIFY2(p->ContentArea->minimumSizeHint().width() <= p->ContentArea->width(),
                 qPrintable(QString::number(p->ContentArea->minimumSizeHint().width())));
        // tgApi and btnWhatsNew are added by hand; the loop skips btnWhatsNew so it is not listed
        // twice, and it is held to the smaller CompactTarget.
        QList<QWidget*> tapped{p->tgApi, p->btnWhatsNew};
        for (QWidget* w : p->ContentArea->findChildren<QWidget*>())
            if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w)) && w != p->btnWhatsNew)
                tapped << w;
        for (QWidget* w : std::as_const(tapped)) {
            const int least =
                w == p->btnWhatsNew ? ZOLT::Platform::Theme::CompactTarget : ZOLT::Platform::Theme::TouchTarget;
            QVERIFY2(w->height() >= least, qPrintable(u"%1 is %2 px tall"_qs.arg(w->objectName()).arg(w->height())));
            QVERIFY2(w->width() >= least, qPrintable(w->objectName()));
            // Rectangles are mapped to page coordinates so that controls with different parents
            // can be compared.
            const QRect mine(w->mapTo(p, QPoint()), w->size());
            QVERIFY2(p->ContentArea->rect().contains(QRect(w->mapTo(p->ContentArea, QPoint()), w->size())),
                     qPrintable(w->objectName()));
            // Every pair is compared in both directions; a failure message names both controls.
            for (QWidget* other : std::as_const(tapped))
                if (other != w)
                    QVERIFY2(!mine.intersects(QRect(other->mapTo(p, QPoint()), other->size())),
                             qPrintable(w->objectName() + u" overlaps "_qs + other->objectName()));
        }
    }

    // A note coming up under a box moves no box or button: the finger that
    // goes on to the next box finds it where it was.
    void notesMoveNothing_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        // Two screen sizes times four rows gives eight rows, named like "1280x800 cache, a word".
        for (const QSize screen : {QSize(1280 - 248, 800), QSize(1024 - 248, 768)}) {
            const QString size = u"%1x%2 "_qs.arg(screen.width() + 248).arg(screen.height());
            QTest::newRow(qPrintable(size + u"cache, a word"_qs)) << screen << "txtCache"
                                                                  << "abc";
            QTest::newRow(qPrintable(size + u"cache, a scanned code"_qs)) << screen << "txtCache" << QString(300, u'9');
            QTest::newRow(qPrintable(size + u"tax rate, a word"_qs)) << screen << "txtTaxRate"
                                                                     << "abc";
            QTest::newRow(qPrintable(size + u"tax rate, a scanned code"_qs))
                << screen << "txtTaxRate" << QString(300, u'7');
        }
    }

    void notesMoveNothing()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        Open();
        m_frame->resize(screen);
        SettingsPage* p = page();
        QVERIFY(QTest::qWaitFor([&] { return p->width() == screen.width(); }));
        // Flushes pending layout requests first, so the positions are settled, then records each
        // line edit's and button's name and position in the content area.
        const auto places = [p] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QStringList where;
            for (QWidget* w : p->ContentArea->findChildren<QWidget*>())
                if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w))
                    where.append(u"%1 %2,%3"_qs.arg(w->objectName())
                                     .arg(w->mapTo(p->ContentArea, QPoint()).x())
                                     .arg(w->mapTo(p->ContentArea, QPoint()).y()));
            return where;
        };
        const QStringList before = places();
        // The box is found by its objectName, taken from the row.
        auto* refused = p->findChild<QLineEdit*>(box);
        TypeAndLeave(refused, typed);
        QVERIFY(!p->NoteOf(refused)->isHidden());
        // Comparing the whole list catches a change in any control's position, not only the
        // refused box's.
        QCOMPARE(places(), before);
    }

    void taxRate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("leaveBy");
        QTest::addColumn<QString>("shown");  // in the box afterwards
        QTest::addColumn<QString>("stored");  // "TaxRate" afterwards
        QTest::addColumn<double>("fraction");  // App.TaxRate afterwards
        QTest::addColumn<int>("notifications");
        QTest::addColumn<bool>("refused");

        QTest::newRow("15") << "15" << int(Qt::Key_Tab) << "15"
                            << "15" << 0.15 << 1 << false;
        QTest::newRow("13.50 shows 13.5") << "13.50" << int(Qt::Key_Tab) << "13.5"
                                          << "13.5" << 0.135 << 1 << false;
        // "13.0" equals the stored 13, so nothing is written or notified (0 notifications) and the
        // box keeps the text as typed.
        QTest::newRow("13.0 left as typed") << "13.0" << int(Qt::Key_Tab) << "13.0"
                                            << "13" << 0.13 << 0 << false;
        // Surrounding blanks are ignored and exponent form is accepted: " 1.25e1 " becomes 12.5,
        // shown "12.5", stored "12.5", applied as 0.125.
        QTest::newRow("exponent, blanks") << " 1.25e1 " << int(Qt::Key_Tab) << "12.5"
                                          << "12.5" << 0.125 << 1 << false;
        // Zero is accepted and applied as 0.0; this row leaves the box with Enter.
        QTest::newRow("zero") << "0" << int(Qt::Key_Return) << "0"
                              << "0" << 0.0 << 1 << false;
        // Each refused row leaves the stored "13" and App's 0.13 untouched, keeps the refused text
        // in the box and shows the note.
        QTest::newRow("letters") << "abc" << int(Qt::Key_Tab) << "abc"
                                 << "13" << 0.13 << 0 << true;
        QTest::newRow("empty") << "" << int(Qt::Key_Tab) << ""
                               << "13" << 0.13 << 0 << true;
        QTest::newRow("inf") << "inf" << int(Qt::Key_Tab) << "inf"
                             << "13" << 0.13 << 0 << true;
        QTest::newRow("negative") << "-5" << int(Qt::Key_Tab) << "-5"
                                  << "13" << 0.13 << 0 << true;
        QTest::newRow("barcode scanned in") << "4006381333931" << int(Qt::Key_Return) << "4006381333931"
                                            << "13" << 0.13 << 0 << true;
    }

    void taxRate()
    {
        QFETCH(QString, typed);
        QFETCH(int, leaveBy);
        QFETCH(bool, refused);
        // The store persists between rows, so each row starts again from a stored 13 and an
        // applied 0.13.
        Settings().setValue(SettingKeys::TaxRate, u"13"_qs);
        App::TaxRate() = 0.13;
        Open();
        SettingsPage* p = page();
        // Counts PropertyChanged signals from typing and leaving; the column "notifications" gives
        // the expected number.
        QSignalSpy changed(p, &SettingsPage::PropertyChanged);

        TypeAndLeave(p->txtTaxRate, typed, Qt::Key(leaveBy));
        QTEST(p->txtTaxRate->text(), "shown");
        QTEST(Settings().value(SettingKeys::TaxRate).toString(), "stored");
        QTEST(App::TaxRate(), "fraction");
        QTEST(int(changed.count()), "notifications");
        QCOMPARE(!p->NoteOf(p->txtTaxRate)->isHidden(), refused);
        // The note of a refused rate names the rate that stays in force, "stays 13 %".
        if (refused)
            QVERIFY2(p->NoteOf(p->txtTaxRate)->text().contains(u"stays 13 %"_qs),
                     qPrintable(p->NoteOf(p->txtTaxRate)->text()));
    }

    // A new taxable cart line carries the rate just typed.
    void taxRateReachesTheNextCartLine()
    {
        Open();
        TypeAndLeave(page()->txtTaxRate, u"15"_qs);
        QCOMPARE(App::TaxRate(), 0.15);
        // App::Cart() is shared across tests, so it is emptied before and after the check.
        App::Cart()->clear();
        // Built off screen; only its AddToCart is used, to create a cart line the way a sale does.
        MainPage sale;
        sale.AddToCart(Product(7, u"Cola"_qs, true), 1);
        QCOMPARE(App::Cart()->size(), qsizetype(1));
        // A taxable line carries 1 plus the fraction: 0.15 becomes 1.15.
        QCOMPARE(App::Cart()->at(0)->TaxRate(), 1.15);
        App::Cart()->clear();
    }

    void cacheExpiry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("48") << "48" << 48 << false;
        QTest::newRow("blanks") << " 6 " << 6 << false;
        // A fraction is refused: the stored 24 stays in force.
        QTest::newRow("fraction") << "12.5" << 24 << true;
        QTest::newRow("letters") << "1 day" << 24 << true;
        QTest::newRow("barcode scanned in") << "4006381333931" << 24 << true;
        // An EAN-8 code fits a 32-bit number: the cache would never age.
        QTest::newRow("short barcode scanned in") << "96385074" << 24 << true;
        QTest::newRow("negative") << "-5" << 24 << true;
        // Zero is accepted and stored as 0.
        QTest::newRow("none") << "0" << 0 << false;
        // 8760 = 365 × 24 is accepted and stored as is.
        QTest::newRow("a year") << "8760" << 8760 << false;
    }

    void cacheExpiry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        // Every row starts from 24 both stored and applied, because the store keeps the previous
        // row's value.
        Settings().setValue(SettingKeys::CacheExpiry, 24);
        App::CacheExpiry() = 24;
        Open();
        TypeAndLeave(page()->txtCache, typed);
        QTEST(Settings().value(SettingKeys::CacheExpiry).toInt(), "stored");
        // The same column is used for both checks, so the stored and the applied value must agree.
        QTEST(App::CacheExpiry(), "stored");
        QCOMPARE(!page()->NoteOf(page()->txtCache)->isHidden(), refused);
    }

    void addressTest_data()
    {
        QTest::addColumn<bool>("print");  // TestUrl, else TestDataUrl
        QTest::addColumn<QString>("basePath");  // after http://127.0.0.1:port
        QTest::addColumn<int>("status");  // 0: the stand-in's own answer
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("path");  // the request that arrives
        // A leading '?' means the shown text must be the JSON conversion's own error for the rest
        // of the string.
        QTest::addColumn<QString>("content");  // shown; "*x" means: contains x

        QTest::newRow("print, stand-in's answer") << true << "/print" << 0 << ""
                                                  << "/print/ConnectTest"
                                                  << "Data service is running";
        // A single trailing slash in the typed address is not doubled: "/print/" still calls
        // "/print/ConnectTest".
        QTest::newRow("print, one slash") << true << "/print/" << 0 << ""
                                          << "/print/ConnectTest"
                                          << "Data service is running";
        // Two trailing slashes are kept as typed: "/api//" calls "/api//ConnectTest".
        QTest::newRow("data, two slashes") << false << "/api//" << 0 << ""
                                           << "/api//ConnectTest"
                                           << "Data service is running";
        // The body is a JSON string with escapes; the dialog shows it decoded, with the quotes and
        // é resolved.
        QTest::newRow("escapes resolved") << false << "/api" << 200 << "\"say \\\"hi\\\" caf\\u00e9\""
                                          << "/api/ConnectTest"
                                          << "say \"hi\" caf\u00e9";
        // A body that is not JSON is reported with the conversion's error, not the raw text.
        QTest::newRow("plain text") << false << "/api" << 200 << "running"
                                    << "/api/ConnectTest"
                                    << "?running";
        // A JSON object where a string is expected is also a conversion error.
        QTest::newRow("JSON object") << true << "/print" << 200 << "{\"a\":1}"
                                     << "/print/ConnectTest"
                                     << "?{\"a\":1}";
        // With a failure status, the dialog text needs only to contain the number.
        QTest::newRow("status 500") << true << "/print" << 500 << "down"
                                    << "/print/ConnectTest"
                                    << "*500";
    }

    void addressTest()
    {
        QFETCH(bool, print);
        QFETCH(QString, basePath);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, content);
        if (status != 0) {
            ZoltTest::ScriptedReply reply(status, body);
            QVERIFY(m_web.script(reply));
        }
        // addressTest needs the data box to take typing, which happens only with the API route on.
        APIService::UseAPI = true;  // the data box takes typing only then
        Open();
        SettingsPage* p = page();
        QLineEdit* box = print ? p->txtPrintApi : p->txtDataApi;
        // The address is typed and the box left, so the page stores it before the test button uses
        // it.
        TypeAndLeave(box, m_web.baseUrl(basePath));

        Shown shown;
        ReadNextMessage(&shown);
        (print ? p->btnTestPrint : p->btnTestData)->click();
        QCOMPARE(shown.title, print ? u"Verify Print API"_qs : u"Verify Data API"_qs);
        if (content.startsWith(u'?')) {
            // The conversion's own failure, whatever its words.
            QString expected;
            // The expected text is obtained by running the same conversion on the same body; if it
            // did not throw, expected stays empty and the check below fails.
            try {
                Json::ToObject<QString>(content.mid(1));
            } catch (const Core::Models::ZoltError& e) {
                expected = e.message();
            }
            QVERIFY(!expected.isEmpty());
            QCOMPARE(shown.content, expected);
        } else if (content.startsWith(u'*')) {
            QVERIFY2(shown.content.contains(content.mid(1)), qPrintable(shown.content));
        } else {
            QCOMPARE(shown.content, content);
        }
        const auto requests = m_web.requests();
        // Exactly one GET per test click, so there is no retry and no second path tried.
        QCOMPARE(requests.size(), qsizetype(1));
        QCOMPARE(requests[0].method, u"GET"_qs);
        // path() is compared without scheme, host or port.
        QTEST(requests[0].path(), "path");
    }

    void addressNotFormed_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<QString>("typed");
        // Empty, no scheme, or only a relative path are refused by the page before any request is
        // made.
        QTest::newRow("print, empty") << true << "";
        QTest::newRow("data, empty") << false << "";
        QTest::newRow("print, no scheme") << true << "shop server";
        QTest::newRow("data, relative") << false << "/api";
    }

    void addressNotFormed()
    {
        QFETCH(bool, print);
        QFETCH(QString, typed);
        APIService::UseAPI = true;
        Open();
        SettingsPage* p = page();
        TypeAndLeave(print ? p->txtPrintApi : p->txtDataApi, typed);
        Shown shown;
        ReadNextMessage(&shown);
        (print ? p->btnTestPrint : p->btnTestData)->click();
        QCOMPARE(shown.title, print ? u"Verify Print API"_qs : u"Verify Data API"_qs);
        QCOMPARE(shown.content, print ? u"Print Url not formatted properly"_qs : u"Data Url not formatted properly"_qs);
        QVERIFY(m_web.requests().isEmpty());
    }

    void connectionTest_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("content");
        QTest::newRow("reachable, schema set up") << "good"
                                                  << "Connection Sucess";
        QTest::newRow("wrong password") << "badPassword"
                                        << "Login failed for user 'till'.";
        // An unknown keyword is reported in the keyword's lower-case form, "colour".
        QTest::newRow("malformed") << "Server=db;Colour=red"
                                   << "Keyword not supported: 'colour'.";
    }

    // The test takes what the box last stored, not what it shows now.
    void connectionTest()
    {
        QFETCH(QString, stored);
        QVERIFY(m_sql.scriptText(RoutineQuery,
                                 {{u"results"_qs,
                                   QJsonArray{ZoltTest::FakeSqlServer::resultSet({{u"ROUTINE_NAME"_qs, u"nvarchar"_qs}},
                                                                                 {QJsonArray{u"AddPOSOrder"_qs}})}}}));
        if (stored == u"good")
            stored = m_sql.connectionString();
        else if (stored == u"badPassword")
            stored = m_sql.connectionString().replace(u"Password=\""_qs, u"Password=\"x"_qs);
        Open();
        SettingsPage* p = page();
        TypeAndLeave(p->txtSqlCnn, stored);
        // The stored value is the full string as typed, without masking.
        QCOMPARE(Settings().value(SettingKeys::DbConnShop).toString(), stored);
        // setText alone does not count as leaving the box, so nothing new is stored and the test
        // must connect with the stored string.
        p->txtSqlCnn->setText(u"Server=elsewhere;User ID=u;Password=p"_qs);  // typed, not yet left

        Shown shown;
        ReadNextMessage(&shown);
        p->btnTestCnn->click();
        QCOMPARE(shown.title, u"Verify Connection"_qs);
        QTEST(shown.content, "content");
    }

    void passwordNeverShown_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("secret");
        // The quoted password holds a ';', so masking must treat the whole quoted value as one.
        QTest::newRow("quoted, with ;")
            << "Data Source=127.0.0.1,1433;Initial Catalog=shop;User ID=till;Password=\"Hunter2;x\""
            << "Hunter2";
        // The PWD keyword is masked just like Password.
        QTest::newRow("PWD") << "Server=db;UID=till;PWD=Hunter2"
                             << "Hunter2";
    }

    // The box masks the password; left unchanged or edited elsewhere, the
    // working password stays; nothing of it reaches the log.
    void passwordNeverShown()
    {
        QFETCH(QString, connection);
        QFETCH(QString, secret);
        // Set before Open, so the page starts from this string and shows it masked.
        SqlServerDataService::AppConnectionString = connection;
        m_log.clear();
        Open();
        SettingsPage* p = page();
        QVERIFY(!p->txtSqlCnn->text().contains(secret));
        QVERIFY(p->txtSqlCnn->text().contains(SettingsPage::PasswordMask));

        // Leaving the masked box unchanged stores and keeps the real string, password included,
        // not the masked text.
        Visit(p->txtSqlCnn);
        QCOMPARE(SqlServerDataService::AppConnectionString, connection);
        QCOMPARE(Settings().value(SettingKeys::DbConnShop).toString(), connection);

        // Another piece edited in place: the password is kept.
        p->txtSqlCnn->setFocus(Qt::MouseFocusReason);
        // Selects "till" and types over it, leaving the mask in place elsewhere in the box.
        p->txtSqlCnn->setSelection(int(p->txtSqlCnn->text().indexOf(u"till"_qs)), 4);
        QTest::keyClicks(p->txtSqlCnn, u"cashier"_qs);
        QTest::keyClick(p->txtSqlCnn, Qt::Key_Tab);
        // Only the user name changes; the real password is carried over from the string in use.
        QCOMPARE(SqlServerDataService::AppConnectionString, QString(connection).replace(u"till"_qs, u"cashier"_qs));
        QVERIFY(!p->txtSqlCnn->text().contains(secret));

        // A new password typed over the mask replaces it, and is masked too.
        const QString fresh = u"Data Source=127.0.0.1,1;User ID=till;Password=Fresh9"_qs;
        // The whole text is replaced, with a new password typed in clear.
        TypeAndLeave(p->txtSqlCnn, fresh);
        QCOMPARE(SqlServerDataService::AppConnectionString, fresh);
        // After leaving, the box shows the new password masked.
        QCOMPARE(p->txtSqlCnn->text(),
                 u"Data Source=127.0.0.1,1;User ID=till;Password="_qs + SettingsPage::PasswordMask);

        Shown shown;
        ReadNextMessage(&shown);
        p->btnTestCnn->click();
        QVERIFY(!shown.content.contains(u"Fresh9"_qs));
        // No captured log line contains either the first password or the new one.
        for (const QString& line : std::as_const(m_log))
            QVERIFY2(!line.contains(secret) && !line.contains(u"Fresh9"_qs), qPrintable(line));
        // Settings().value returns the password, but the raw settings file on disk must not
        // contain it as plain text.
        QFile file(Settings().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("Fresh9"));
    }

    // Someone points the box at a server of their own and leaves the dots:
    // the password must not go there, neither stored nor tested.
    void passwordNotHandedToAnotherServer_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Rows change only the host, only the port, or only the instance name of the server.
        QTest::newRow("host") << "127.0.0.1,1433"
                              << "203.0.113.9,1433";
        QTest::newRow("port") << "127.0.0.1,1433"
                              << "127.0.0.1,4444";
        QTest::newRow("instance") << "shopsrv\\SHOP"
                                  << "shopsrv\\OTHER";
    }

    void passwordNotHandedToAnotherServer()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QString connection = u"Data Source="_qs + from + u";User ID=till;Password=Hunter2"_qs;
        SqlServerDataService::AppConnectionString = connection;
        Open();
        SettingsPage* p = page();
        Visit(p->txtSqlCnn);
        QCOMPARE(Settings().value(SettingKeys::DbConnShop).toString(), connection);

        p->txtSqlCnn->setFocus(Qt::MouseFocusReason);
        // Only the server part is typed over; the mask stays where it was.
        p->txtSqlCnn->setSelection(int(p->txtSqlCnn->text().indexOf(from)), int(from.size()));
        QTest::keyClicks(p->txtSqlCnn, to);
        QTest::keyClick(p->txtSqlCnn, Qt::Key_Tab);
        // Refused: the string in use and the stored value stay as they were, and a note explains
        // why.
        QCOMPARE(SqlServerDataService::AppConnectionString, connection);
        QCOMPARE(Settings().value(SettingKeys::DbConnShop).toString(), connection);
        QVERIFY(!p->NoteOf(p->txtSqlCnn)->isHidden());

        // With the new server's own password typed, the change is taken.
        const QString own = u"Data Source="_qs + to + u";User ID=till;Password=Own1"_qs;
        // A full string with the new server's own password is accepted and the note goes away.
        TypeAndLeave(p->txtSqlCnn, own);
        QCOMPARE(SqlServerDataService::AppConnectionString, own);
        QVERIFY(p->NoteOf(p->txtSqlCnn)->isHidden());
    }

    // Keys that land in the dots (a scanner's burst and Enter, a slip of the
    // finger) would make the dots themselves the password and lose the
    // working one: the box is refused until the whole password is typed.
    void editedDotsAreRefused_data()
    {
        QTest::addColumn<QString>("keys");  // '<' is Backspace
        QTest::newRow("scan after the dots") << "4006381333931";
        QTest::newRow("one dot rubbed out") << "<";
        QTest::newRow("typed after a rubbed-out dot") << "<<x";
    }

    void editedDotsAreRefused()
    {
        QFETCH(QString, keys);
        const QString connection = u"Data Source=127.0.0.1,1433;User ID=till;Password=Hunter2"_qs;
        SqlServerDataService::AppConnectionString = connection;
        Open();
        SettingsPage* p = page();
        Visit(p->txtSqlCnn);
        QCOMPARE(Settings().value(SettingKeys::DbConnShop).toString(), connection);

        Activate();
        p->txtSqlCnn->setFocus(Qt::MouseFocusReason);
        // End puts the cursor after the mask, at the very end of the text, because the password is
        // the last piece of the string.
        QTest::keyClick(p->txtSqlCnn, Qt::Key_End);
        for (const QChar c : keys) {
            if (c == u'<')
                QTest::keyClick(p->txtSqlCnn, Qt::Key_Backspace);
            else
                QTest::keyClick(p->txtSqlCnn, c.toLatin1());
        }
        // Enter leaves the box the way a scanner ends a code.
        QTest::keyClick(p->txtSqlCnn, Qt::Key_Return);
        QCOMPARE(SqlServerDataService::AppConnectionString, connection);
        QCOMPARE(Settings().value(SettingKeys::DbConnShop).toString(), connection);
        QVERIFY(!p->NoteOf(p->txtSqlCnn)->isHidden());
        // Refusing the edit does not reveal the real password in the box.
        QVERIFY(!p->txtSqlCnn->text().contains(u"Hunter2"_qs));

        // The dots left whole again: taken, and the note goes.
        p->txtSqlCnn->setText(SettingsPage::MaskPasswords(connection));
        QTest::keyClick(p->txtSqlCnn, Qt::Key_Return);
        QCOMPARE(SqlServerDataService::AppConnectionString, connection);
        QVERIFY(p->NoteOf(p->txtSqlCnn)->isHidden());
    }

    void emptiedConnectionBox_data()
    {
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QString>("refilled");
        // The box is refilled with the string in use minus every password piece.
        QTest::newRow("with password") << "Server=db;User ID=till;Password=Hunter2;Initial Catalog=shop"
                                       << "Server=db;User ID=till;Initial Catalog=shop";
        QTest::newRow("without password") << "Server=db;Trusted_Connection=False"
                                          << "Server=db;Trusted_Connection=False";
        // A quoted password may hold ';': no piece of it comes back.
        QTest::newRow("quoted password with ;") << "Server=db;User ID=till;Password=\"Hun;ter2\";Initial Catalog=shop"
                                                << "Server=db;User ID=till;Initial Catalog=shop";
        // Both PWD and Password are removed, and the quoted ';' inside PWD leaves no piece behind.
        QTest::newRow("PWD beside a password") << "Server=db;PWD='Hun;ter2';Password=x;Initial Catalog=shop"
                                               << "Server=db;Initial Catalog=shop";
    }

    void emptiedConnectionBox()
    {
        QFETCH(QString, inUse);
        QFETCH(QString, refilled);
        SqlServerDataService::AppConnectionString = inUse;
        Open();
        SettingsPage* p = page();
        // Emptying the box stores an empty string and clears the one in use, yet refills the box
        // with the passwordless form.
        TypeAndLeave(p->txtSqlCnn, QString());
        QVERIFY2(!p->txtSqlCnn->text().contains(u"ter2"_qs), qPrintable(p->txtSqlCnn->text()));
        QCOMPARE(p->txtSqlCnn->text(), refilled);
        QCOMPARE(Settings().value(SettingKeys::DbConnShop).toString(), QString());
        QCOMPARE(SqlServerDataService::AppConnectionString, QString());

        // Leaving the refilled box again stores and applies that passwordless string.
        Visit(p->txtSqlCnn);
        QCOMPARE(Settings().value(SettingKeys::DbConnShop).toString(), refilled);
        QCOMPARE(SqlServerDataService::AppConnectionString, refilled);
    }

    void routeSwitch_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on: data web service") << true;
        QTest::newRow("off: database") << false;
    }

    // A tap on the switch; the next data operation takes the route chosen.
    void routeSwitch()
    {
        QFETCH(bool, on);
        // Starts on the opposite route, so the single tap switches to the row's value.
        APIService::UseAPI = !on;
        Open();
        SettingsPage* p = page();
        QTest::mouseClick(p->tgApi, Qt::LeftButton);
        QCOMPARE(p->tgApi->IsOn(), on);
        QCOMPARE(p->txtSqlCnn->isEnabled(), !on);
        QCOMPARE(p->txtDataApi->isEnabled(), on);
        // The SQL box's keyboard button is enabled and disabled together with the box.
        QCOMPARE(p->findChild<QPushButton*>(u"txtSqlCnnKeyboard"_qs)->isEnabled(), !on);
        QCOMPARE(Settings().value(SettingKeys::UseAPI), QVariant(on));
        QCOMPARE(APIService::UseAPI, on);

        QVERIFY(m_web.script(200, u"[]"_qs));
        try {
            APIService::ProductList(1.13, false);
        } catch (const std::exception&) {
            // An exception is allowed only on the database route.
            QVERIFY(!on);  // the stand-in knows no product procedure
        }
        const bool toWeb = !m_web.requests().isEmpty();
        bool toDatabase = false;
        for (const QJsonValue& call : m_sql.calls())
            toDatabase = toDatabase || call[u"name"_qs].toString() == u"DRUFT.ProductsForPOS";
        QCOMPARE(toWeb, on);
        QCOMPARE(toDatabase, !on);
    }

    void clearCache_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("left");  // besides posProducts.json

        // 2,621,440 bytes are 2.5 MiB and show as "2 Mb", so the figure is whole megabytes rounded
        // down.
        QTest::newRow("3 files, 2,621,440 bytes")
            << Files{{u"posProducts.json"_qs, 1048576}, {u"categories.json"_qs, 1048576}, {u"cart.json"_qs, 524288}}
            << "Cleared 3 files Sucessfully.\r\n2 Mb of cached data removed" << QStringList{};
        // One byte short of 1 MiB shows "0 Mb".
        QTest::newRow("1,048,575 bytes") << Files{{u"manufacturers.json"_qs, 1048575}}
                                         << "Cleared 1 files Sucessfully.\r\n0 Mb of cached data removed"
                                         << QStringList{};
        QTest::newRow("empty folder") << Files{} << "Cleared 0 files Sucessfully.\r\n0 Mb of cached data removed"
                                      << QStringList{};
        // Only the two dictionary files are counted as cleared; offline orders, the unreadable
        // copy and notes.txt remain.
        QTest::newRow("offline orders and other files stay")
            << Files{{u"offlineorder_2024031514302507.json"_qs, 300},
                     {u"offlineorder_x.json"_qs, 200},
                     {u"cart.json.unreadable"_qs, 10},
                     {u"notes.txt"_qs, 5},
                     {u"ctgdict.json"_qs, 100},
                     {u"mfgdictionary.json"_qs, 100}}
            << "Cleared 2 files Sucessfully.\r\n0 Mb of cached data removed"
            << QStringList{u"cart.json.unreadable"_qs, u"notes.txt"_qs, u"offlineorder_2024031514302507.json"_qs,
                           u"offlineorder_x.json"_qs};
    }

    void clearCache()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, left);
        EmptyLocalFolder();
        for (const auto& [name, size] : files)
            WriteFile(name, size);
        auto fetched = std::make_shared<App::ProductList>();
        fetched->append(Product(1, u"Cola"_qs, true));
        fetched->append(Product(2, u"Bread"_qs));
        // The fetched list is scripted as the web reply, so clearing refills the product cache
        // from it.
        QVERIFY(m_web.script(200, Json::Stringify(fetched)));
        Settings().setValue(SettingKeys::TaxRate, u"13"_qs);
        // With the rate stored as "13" and App's rate set to 0.2, the request path
        // "/Products/1.13/False" shows the rate came from the setting, as 1 + 13/100.
        App::TaxRate() = 0.2;  // the clear reads the setting, not this
        APIService::UseAPI = true;
        Open();

        Shown shown;
        ReadNextMessage(&shown);
        page()->btnClearCache->click();
        QCOMPARE(shown.title, u"Cache"_qs);
        QTEST(shown.content, "message");

        QCOMPARE(m_web.requests().value(0).path(), u"/Products/1.13/False"_qs);
        QCOMPARE(App::PosProducts()->size(), qsizetype(2));
        QCOMPARE(App::PosProducts()->at(1)->Name(), u"Bread"_qs);
        // The product cache file is rewritten with the fetched list, in the order received.
        QFile cache(Helpers::ApplicationData::localFile(App::ProductCacheFile));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        const auto saved = Json::ToObjectUtf8<std::shared_ptr<App::ProductList>>(cache.readAll());
        QCOMPARE(saved->size(), qsizetype(2));
        QCOMPARE(saved->at(0)->Name(), u"Cola"_qs);
        QStringList remaining = QDir(LocalFolder()).entryList(QDir::Files);
        // The product cache file is left out of the listing, because the clear writes it anew.
        remaining.removeOne(App::ProductCacheFile);
        remaining.sort();
        QCOMPARE(remaining, left);
        // App's tax rate is shared, so it is restored for later tests.
        App::TaxRate() = 0.13;
    }

    // The back end cannot be reached, or sends no products: nothing is
    // cleared, the till keeps its list.
    void clearCacheWhenTheFetchFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("back end down") << 500 << "database offline"
                                       << "The product list could not be fetched, so nothing was cleared";
        QTest::newRow("no products") << 200 << "[]"
                                     << "The back office sent no products, so nothing was cleared";
        // A reply of "null" counts as a failed fetch, not as an empty list.
        QTest::newRow("null") << 200 << "null"
                              << "The product list could not be fetched, so nothing was cleared";
    }

    void clearCacheWhenTheFetchFails()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QString, message);
        EmptyLocalFolder();
        // A 50-byte product cache file: its size checked afterwards shows that it was not
        // rewritten.
        WriteFile(App::ProductCacheFile, 50);
        WriteFile(u"categories.json"_qs, 50);
        // The shared pointer is kept, so the comparison below proves the list object itself was
        // not replaced.
        const auto before = App::PosProducts();
        QVERIFY(m_web.script(status, reply));
        APIService::UseAPI = true;
        Open();
        Shown shown;
        ReadNextMessage(&shown);
        page()->btnClearCache->click();
        QCOMPARE(shown.title, u"Cache"_qs);
        QVERIFY2(shown.content.startsWith(message), qPrintable(shown.content));
        // When the fetch failed with a status, the message includes that number.
        if (status != 200)
            QVERIFY(shown.content.contains(QString::number(status)));
        QCOMPARE(App::PosProducts(), before);
        QCOMPARE(QFileInfo(Helpers::ApplicationData::localFile(App::ProductCacheFile)).size(), 50);
        QVERIFY(QFile::exists(Helpers::ApplicationData::localFile(u"categories.json"_qs)));
    }

    // A full disk: a typed value still applies and the page says it will not
    // last; clearing keeps the old product cache whole and says why.
    void fullDisk()
    {
        const QString local = LocalFolder();
        const QString config = QFileInfo(Settings().filePath()).absolutePath();
        QStringList mounted;
        // The guard unmounts whatever was mounted on every exit path, including QSKIP and failed
        // checks.
        const auto unmount = qScopeGuard([&] {
            for (const QString& dir : std::as_const(mounted))
                QProcess::execute(u"umount"_qs, {dir});
        });
        for (const QString& dir : {local, config}) {
            // A 64 KiB tmpfs over the local folder and the settings folder; mounting hides the
            // files that were there before.
            if (QProcess::execute(u"mount"_qs, {u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size=64k"_qs, u"tmpfs"_qs, dir})
                != 0)
                QSKIP("a small tmpfs cannot be mounted here (needs root)");
            // Recorded as soon as it is mounted, so the guard unmounts it even if the second mount
            // fails.
            mounted << dir;
        }
        QFile old(QDir(local).filePath(App::ProductCacheFile));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("[]") == 2);
        old.close();
        WriteFile(u"categories.json"_qs, 100);
        for (const QString& dir : {local, config}) {
            QFile filler(QDir(dir).filePath(u"filler"_qs));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // Writes 4 KiB blocks until one fails, then single bytes, so no free byte is left on
            // either mount.
            while (filler.write(block) == block.size() && filler.flush()) {}
            while (filler.write("f", 1) == 1 && filler.flush()) {}
        }

        auto big = std::make_shared<App::ProductList>();
        // 2000 products make the new cache far larger than anything that could still fit.
        for (int i = 1; i <= 2000; ++i)
            big->append(Product(i, u"Product number %1"_qs.arg(i)));
        QVERIFY(m_web.script(200, Json::Stringify(big)));
        APIService::UseAPI = true;
        Open();  // stores "UseAPI" on the full disk: applied, not saved
        SettingsPage* p = page();
        // The rate still applies in memory; the note states that it could not be saved.
        TypeAndLeave(p->txtTaxRate, u"15"_qs);
        QCOMPARE(App::TaxRate(), 0.15);
        QVERIFY2(p->NoteOf(p->txtTaxRate)->text().startsWith(u"Applied, but it could not be saved"_qs),
                 qPrintable(p->NoteOf(p->txtTaxRate)->text()));

        Shown shown;
        ReadNextMessage(&shown);
        p->btnClearCache->click();
        QVERIFY2(
            shown.content.startsWith(u"Cleared 1 files Sucessfully.\r\n0 Mb of cached data removed\r\n\r\n"
                                     "The new product list is in use but could not be saved as posProducts.json"_qs),
            qPrintable(shown.content));
        // The fetched list is in use in memory even though it could not be written to disk.
        QCOMPARE(App::PosProducts()->size(), qsizetype(2000));
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The old cache file still holds exactly "[]", so the failed write did not damage it.
        QCOMPARE(old.readAll(), QByteArray("[]"));
        App::TaxRate() = 0.13;
    }

    void versionLine_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("line");
        QTest::newRow("four parts") << "2.3.4.0"
                                    << "Till - 2.3.4.0";
        // Missing parts of the version are filled with 0.
        QTest::newRow("two parts") << "2.3"
                                   << "Till - 2.3.0.0";
        // A part above 65535 is shown as 65535.
        QTest::newRow("part too large") << "1.70000.2.3"
                                        << "Till - 1.65535.2.3";
    }

    void versionLine()
    {
        QFETCH(QString, version);
        // The display name is saved here and restored at the end of the test.
        const QString name = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(u"Till"_qs);
        QCoreApplication::setApplicationVersion(version);
        Open();
        QTEST(SettingsPage::GetVersionDescription(), "line");
        QTEST(page()->txtVersion->text(), "line");
        QGuiApplication::setApplicationDisplayName(name);
    }

    void whatsNew()
    {
        Open();
        bool seen = false;
        // seen is true only when the modal is a WhatsNewDialog; only then is it closed.
        ZoltTest::onNextModal([&seen](QWidget* modal) {
            auto* dialog = qobject_cast<WhatsNewDialog*>(modal);
            seen = dialog != nullptr;
            if (dialog)
                dialog->CloseButton()->click();
        });
        page()->btnWhatsNew->click();
        QVERIFY(seen);
    }

    // For people to look at: the page with a refused tax rate.
    void screenshot()
    {
        SqlServerDataService::AppConnectionString = m_sql.connectionString();
        Open();
        // A refused rate, so the saved image shows the note under the tax box.
        TypeAndLeave(page()->txtTaxRate, u"13,,5%"_qs);
        const QString dir = ZoltTest::testOutputDir();
        QVERIFY(m_frame->grab().save(dir + u"/settings_page.png"_qs));
        bool saved = false;
        ZoltTest::onNextModal([&](QWidget* modal) {
            saved = modal->grab().save(dir + u"/settings_whats_new.png"_qs);
            static_cast<WhatsNewDialog*>(modal)->CloseButton()->click();
        });
        page()->btnWhatsNew->click();
        QVERIFY(saved);
    }
};

// Null until initTestCase sets it; CaptureLog checks it before appending.
TestSettings* TestSettings::s_self = nullptr;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QStandardPaths derives AppConfigLocation from the organization and application names, so
    // they are set before any test locates settings.json.
    QApplication::setOrganizationName(QStringLiteral("Shop"));
    QApplication::setApplicationName(QStringLiteral("ShopPos"));
    // The theme is installed on the application before any page is built.
    ZOLT::Platform::Theme::Install(app);
    return ZoltTest::runTests<TestSettings>(argc, argv);
}

#include "tst_settings.moc"
