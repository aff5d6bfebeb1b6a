/*
 * Builds the settings screen and writes each typed value back to the local settings and to the
 * running till. The boxes are filled only after the page first loads, from fields that
 * OnNavigatedTo reads without notifying. A box's text goes back through WriteBack on Enter or on
 * losing focus, where a setter checks it, stores it with Store, applies it to the service or App
 * value, and Refresh shows it again. A refused value or a failed save shows as a note under its
 * element; the connection string is shown with its passwords masked and is unmasked again on
 * write-back only for the same server.
 */
#include "Views/SettingsPage.h"

#include "App.h"
#include "platform/FingerScroll.h"
#include "platform/InputPane.h"
#include "platform/Theme.h"
#include "platform/ToggleSwitch.h"
#include "utilities/AtomicFile.h"
#include "utilities/LocalSettings.h"

#include "data-access/SqlClient/SqlConnectionString.h"
#include "models/Errors.h"
#include "services/APIService.h"
#include "services/SqlServerDataService.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace ZOLT::Win10::Views {

using Core::Helpers::SqlConnectionString;
using Core::Models::ZoltError;
using Core::Services::APIService;
using Core::Services::SqlServerDataService;
using Helpers::FileError;
using Helpers::LocalSettings;
using Helpers::SettingKeys;
using Platform::ToggleSwitch;

namespace {

// Passed to settings.number as the fallback rate, in per cent; SetTaxRate hands App a fraction, so
// 13 becomes 0.13.
constexpr double kDefaultTaxRate = 13;
constexpr qint32 kDefaultCacheHours = 24;
// The largest cache age WriteBack accepts: 24 × 365 = 8760 hours.
constexpr qint32 kMostCacheHours = 24 * 365;

// Must match the 11pt of the note rule in kPageStyle, since addNote measures the two lines of room
// it keeps from this size.
constexpr int kNotePointSize = 11;

// The selectors are keyed to the object names and "role" properties set below, and to the
// "refused" property that ShowNote sets.
const char* const kPageStyle =
    "#ContentArea { background: transparent; }"
    "QLabel#pageTitle { font-size: 22pt; font-weight: bold; color: #1f2328; }"
    "QLabel[role=\"caption\"] { font-size: 13pt; font-weight: bold; color: #2d3740; padding-top: 10px; }"
    "QLabel[role=\"note\"] { font-size: 11pt; color: #c62828; }"
    // The thick border of a box in focus or refused takes the room of the
    // thin one and its margin: the box and those below it stay in place.
    "QLineEdit { font-size: 14pt; background: #ffffff; border: 1px solid #b8c2cc; border-radius: 6px; margin: 1px; }"
    "QLineEdit:focus { border: 2px solid #1f7ae0; margin: 0; }"
    "QLineEdit:disabled { background: #eceff2; color: #7a848e; }"
    "QLineEdit[refused=\"true\"] { border: 2px solid #c62828; margin: 0; }"
    "QPushButton { font-size: 13pt; background: #ffffff; border: 1px solid #b8c2cc; border-radius: 6px; }"
    "QPushButton:pressed { background: #e3e8ee; }"
    "QPushButton[role=\"keyboard\"] { font-size: 18pt; padding: 0; }"
    "QPushButton#btnWhatsNew { border: none; background: transparent; color: #1f7ae0;"
    "  text-decoration: underline; padding: 0; text-align: left; }"
    "QLabel#txtVersion { font-size: 12pt; color: #5b6673; padding-top: 18px; }";

// A button of the page: never pressed by Enter, which ends a box's typing.
QPushButton* PageButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(Platform::Theme::TouchTarget);
    button->setMinimumWidth(190);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The accessible name also names the box's keyboard button in addRow.
QLineEdit* Box(const QString& name, const QString& accessibleName)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->setMinimumHeight(Platform::Theme::TouchTarget);
    return box;
}

QLabel* Caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("role", QStringLiteral("caption"));
    return label;
}

// The rate in the culture's general number format: up to 15 significant
// digits, no group separators (13, 13.5, or 13,5 with a decimal comma).
QString GeneralNumber(double value)
{
    // Formatting goes through the C locale so no group separator can appear; only the decimal
    // point and minus sign are then swapped for the culture's. Example: 13.5 in a culture with a
    // decimal comma gives "13,5", and 1300 gives "1300", not "1,300".
    const QLocale culture;
    QString text = QLocale::c().toString(value, 'g', 15);
    text.replace(QLatin1Char('.'), culture.decimalPoint());
    text.replace(QLatin1Char('-'), culture.negativeSign());
    return text;
}

// text without its password pieces (keyword, value and one ';' beside them).
QString WithoutPasswordPieces(QString text)
{
    // Spans are walked from last to first so that removing one never moves the offsets of those
    // still to go.
    const auto spans = SqlConnectionString::passwordSpans(text);
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        // before is the ';' that ends the previous piece; end is the ';' after this value, or the
        // text's end. Example: "Server=a;Password=x;Db=b" has before 8 and end 19, so 11
        // characters go and "Server=a;Db=b" is left; "Password=x;Db=b" has no ';' before, so its
        // first 11 characters go, leaving "Db=b".
        const qsizetype before = it->start > 0 ? text.lastIndexOf(QLatin1Char(';'), it->start - 1) : -1;
        qsizetype end = text.indexOf(QLatin1Char(';'), it->start + it->length);
        if (end < 0)
            end = text.size();
        if (before >= 0)
            text.remove(before, end - before);  // with the ';' in front
        else
            text.remove(0, end < text.size() ? end + 1 : end);  // with the ';' behind
    }
    return text;
}

// Typed text as a note repeats it: a long scan is cut short, since an
// unbroken line wider than the page would push the page out of shape.
QString Quoted(const QString& typed)
{
    // Example: a 30-character scan shows as its first 24 characters and an ellipsis, in quotes.
    constexpr qsizetype kMost = 24;
    const QString text = typed.trimmed();
    return u'"' + (text.size() > kMost ? text.left(kMost) + QChar(0x2026) : text) + u'"';
}

bool Same(const QString& a, const QString& b)
{
    // A null and an empty string count as different, so Set notifies when one replaces the other.
    return a.isNull() == b.isNull() && a == b;
}
bool Same(double a, double b)
{
    return a == b;
}
bool Same(qint32 a, qint32 b)
{
    return a == b;
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent) : Page(parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
    // The boxes and buttons must exist before the filters and connections below use them.
    BuildLayout();

    for (QLineEdit* box : {txtSqlCnn, txtPrintApi, txtDataApi, txtCache, txtTaxRate}) {
        // Each box writes back both on Enter and on losing focus, so the same text can reach its
        // setter twice; Set then notifies only the first time.
        box->installEventFilter(this);
        connect(box, &QLineEdit::returnPressed, this, [this, box] { WriteBack(box); });
    }
    connect(btnTestCnn, &QPushButton::clicked, this, &SettingsPage::TestVerifyCnn_Click);
    connect(btnTestPrint, &QPushButton::clicked, this, &SettingsPage::TestUrl);
    connect(btnTestData, &QPushButton::clicked, this, &SettingsPage::TestDataUrl);
    connect(btnClearCache, &QPushButton::clicked, this, &SettingsPage::BtnClearCache);
    connect(btnWhatsNew, &QPushButton::clicked, this, &SettingsPage::OnWhatsnew);
    connect(tgApi, &ToggleSwitch::Toggled, this, &SettingsPage::SwitchApi);
    // Only the first Loaded fills the boxes: from then on m_filled lets Refresh write them, and
    // later loads leave the boxes as they are.
    connect(this, &Page::Loaded, this, [this] {
        if (m_filled)
            return;
        m_filled = true;
        Refresh({});
    });

    // FollowSwitch is called directly so that the enabled boxes match the route from the start.
    tgApi->SetIsOn(APIService::UseAPI);
    FollowSwitch();
}

SettingsPage::~SettingsPage()
{
    // The boxes go after the page: their last focus-out must not write back.
    for (QLineEdit* box : {txtSqlCnn, txtPrintApi, txtDataApi, txtCache, txtTaxRate})
        box->removeEventFilter(this);
}

// ---------------------------------------------------------------- layout

void SettingsPage::BuildLayout()
{
    // The application's style gives boxes the compact height, which would
    // win over a minimum height set in code: the page asks for its own.
    setStyleSheet(QString::fromLatin1(kPageStyle)
                  + QStringLiteral("QLineEdit { min-height: %1px; }").arg(Platform::Theme::TouchTarget - 2));

    // The page scrolls only vertically and follows the finger; the content is sized to the
    // viewport's width.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Platform::FollowFinger(scroll);
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroll);

    // ContentArea is capped at 900 px; past that the trailing stretch in holder takes the spare
    // width, so the content stays at the left.
    ContentArea = new QWidget;
    ContentArea->setObjectName(QStringLiteral("ContentArea"));
    ContentArea->setMaximumWidth(900);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("settingsHolder"));
    holder->setStyleSheet(QStringLiteral("#settingsHolder { background: transparent; }"));
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(ContentArea, 1);
    holderLayout->addStretch(0);
    scroll->setWidget(holder);
    // With the viewport and both holders transparent, the page's own background shows behind the
    // content.
    scroll->viewport()->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(ContentArea);
    layout->setContentsMargins(40, 24, 40, 32);
    layout->setSpacing(6);

    auto* title = new QLabel(tr("Settings"));
    title->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(title);

    // A note under an element says why a value was not taken. Its room is
    // kept while it is hidden (two lines, room for every note but the
    // longest at the narrowest screen), so that a note coming up does not
    // push the boxes below it away from under the finger.
    const auto addNote = [&](QWidget* owner) {
        auto* note = new QLabel;
        note->setProperty("role", QStringLiteral("note"));
        note->setWordWrap(true);
        note->setTextFormat(Qt::PlainText);
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont type = note->font();
        type.setPointSize(kNotePointSize);
        // Two lines at kNotePointSize, the size the note rule of kPageStyle gives the text.
        note->setMinimumHeight(2 * QFontMetrics(type).lineSpacing());
        QSizePolicy keepRoom = note->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        note->setSizePolicy(keepRoom);
        note->hide();
        layout->addWidget(note);
        // NoteOf finds a note by its owner through this list.
        m_notes.append({owner, note});
    };

    // A row: the box, the on-screen keyboard for it, then the row's action;
    // its note below.
    const auto addRow = [&](const QString& caption, QLineEdit* box, QPushButton* action, bool wideBox) {
        layout->addWidget(Caption(caption));
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        // A narrow box is fixed at 180 px, and the stretch after the row's buttons keeps them
        // beside it; a wide box takes the row's spare width.
        if (!wideBox)
            box->setFixedWidth(180);
        row->addWidget(box, wideBox ? 1 : 0);
        auto* keyboard = new QPushButton(QStringLiteral("\u2328"));
        // FollowSwitch finds this button by the box's name plus "Keyboard", so the two names must
        // stay in step.
        keyboard->setObjectName(box->objectName() + QStringLiteral("Keyboard"));
        keyboard->setProperty("role", QStringLiteral("keyboard"));
        keyboard->setToolTip(tr("On-screen keyboard"));
        keyboard->setAccessibleName(tr("On-screen keyboard for %1").arg(box->accessibleName()));
        keyboard->setFixedSize(Platform::Theme::TouchTarget, Platform::Theme::TouchTarget);
        keyboard->setFocusPolicy(Qt::NoFocus);  // the box keeps the focus the keyboard types into
        keyboard->setAutoDefault(false);
        // Focus goes to the box first, so the keyboard that comes up types into it.
        connect(keyboard, &QPushButton::clicked, this, [box] {
            box->setFocus(Qt::OtherFocusReason);
            Platform::InputPane::TryShow();
        });
        row->addWidget(keyboard);
        if (action)
            row->addWidget(action);
        if (!wideBox)
            row->addStretch(1);
        layout->addLayout(row);
        addNote(box);
    };

    txtSqlCnn = Box(QStringLiteral("txtSqlCnn"), tr("Database connection string"));
    txtSqlCnn->setPlaceholderText(tr("Data Source=server;Initial Catalog=database;User ID=user;Password=password"));
    btnTestCnn = PageButton(tr("Test connection"), QStringLiteral("btnTestCnn"));
    addRow(tr("Database connection string"), txtSqlCnn, btnTestCnn, true);

    txtPrintApi = Box(QStringLiteral("txtPrintApi"), tr("Print service address"));
    btnTestPrint = PageButton(tr("Test"), QStringLiteral("btnTestPrint"));
    addRow(tr("Print service address"), txtPrintApi, btnTestPrint, true);

    txtDataApi = Box(QStringLiteral("txtDataApi"), tr("Data web service address"));
    btnTestData = PageButton(tr("Test"), QStringLiteral("btnTestData"));
    addRow(tr("Data web service address"), txtDataApi, btnTestData, true);

    txtCache = Box(QStringLiteral("txtCache"), tr("Cache age in hours"));
    // A hint to the on-screen keyboard only; WriteBack still checks the text.
    txtCache->setInputMethodHints(Qt::ImhDigitsOnly);
    btnClearCache = PageButton(tr("Clear cache"), QStringLiteral("btnClearCache"));
    addRow(tr("Cache age (hours)"), txtCache, btnClearCache, false);

    txtTaxRate = Box(QStringLiteral("txtTaxRate"), tr("Tax rate in per cent"));
    txtTaxRate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The tax rate row has no action button.
    addRow(tr("Tax rate (%)"), txtTaxRate, nullptr, false);

    layout->addWidget(Caption(tr("Data route")));
    tgApi = new ToggleSwitch;
    tgApi->setObjectName(QStringLiteral("tgApi"));
    tgApi->setAccessibleName(tr("Data route"));
    tgApi->SetOnContent(tr("Data web service"));
    tgApi->SetOffContent(tr("Database"));
    layout->addWidget(tgApi);
    // The switch gets a note too, for a route change that could not be saved.
    addNote(tgApi);

    txtVersion = new QLabel;
    txtVersion->setObjectName(QStringLiteral("txtVersion"));
    txtVersion->setTextFormat(Qt::PlainText);
    layout->addWidget(txtVersion);
    btnWhatsNew = new QPushButton(tr("What's new"));
    btnWhatsNew->setObjectName(QStringLiteral("btnWhatsNew"));
    btnWhatsNew->setCursor(Qt::PointingHandCursor);
    btnWhatsNew->setAutoDefault(false);
    btnWhatsNew->setMinimumHeight(Platform::Theme::CompactTarget);
    layout->addWidget(btnWhatsNew, 0, Qt::AlignLeft);
    // Spare height goes below the last element, so the rows stay at the top.
    layout->addStretch(1);
}

QLabel* SettingsPage::NoteOf(const QWidget* element) const
{
    // A linear search of the pairs addNote built; an element without a note gives nullptr, and
    // ShowNote then does nothing.
    for (const auto& [owner, note] : m_notes)
        if (owner == element)
            return note;
    return nullptr;
}

void SettingsPage::ShowNote(const QWidget* element, const QString& text)
{
    QLabel* note = NoteOf(element);
    if (!note)
        return;
    note->setText(text);
    // Empty text hides the note, and its room stays because addNote keeps the size of a hidden
    // note.
    note->setVisible(!text.isEmpty());
    // The const_cast is only there to set a property on the box. "refused" gives it the red border
    // of kPageStyle, and unpolish and polish make the style sheet read the property again, which
    // it does not do by itself when a property changes.
    if (auto* box = qobject_cast<QLineEdit*>(const_cast<QWidget*>(element))) {
        box->setProperty("refused", !text.isEmpty());
        box->style()->unpolish(box);
        box->style()->polish(box);
    }
}

// ---------------------------------------------------------------- navigation

void SettingsPage::OnNavigatedTo(const Platform::NavigationEventArgs&)
{
    // Plain stores: the elements show them when the page has loaded.
    VersionDescription = GetVersionDescription();
    // The fields are set directly, not through the setters, so nothing is stored, applied or
    // notified here; the boxes show the values when Refresh next writes them.
    const LocalSettings& settings = LocalSettings::current();
    bool ok = true;
    _taxRate = settings.number(SettingKeys::TaxRate, kDefaultTaxRate, &ok);
    _dataApi = settings.text(SettingKeys::DataUrl, DataApiPlaceholder);
    _printApi = settings.text(SettingKeys::PrintUrl, PrintApiPlaceholder);
    // _dbConn holds the whole connection string in use, passwords included; only the box shows
    // them masked.
    _dbConn = SqlServerDataService::AppConnectionString;
    bool cacheOk = true;
    _cacheExp = settings.integer(SettingKeys::CacheExpiry, kDefaultCacheHours, &cacheOk);
    tgApi->SetIsOn(APIService::UseAPI);

    // The note repeats whatever value settings.number handed back in place of the stored text it
    // could not read.
    if (!ok)
        ShowNote(txtTaxRate,
                 tr("The stored tax rate does not read as a number; %1 % is shown until a rate is typed.")
                     .arg(GeneralNumber(_taxRate)));
    if (!cacheOk)
        ShowNote(
            txtCache,
            tr("The stored cache age is not a whole number; %1 hours is shown until one is typed.").arg(_cacheExp));
}

// ---------------------------------------------------------------- properties

template<class T> bool SettingsPage::Set(T& storage, const T& value, const QString& propertyName)
{
    // Returns false, with no notice, when the value is unchanged; the setters store and apply the
    // value either way.
    if (Same(storage, value))
        return false;
    storage = value;
    OnPropertyChanged(propertyName);
    return true;
}

void SettingsPage::OnPropertyChanged(const QString& propertyName)
{
    emit PropertyChanged(propertyName);
    // Refreshing right after the notice rewrites the box in the value's own format: a typed
    // "13.50" comes back as "13.5". An unchanged value is not refreshed, so its box keeps the text
    // as typed.
    Refresh(propertyName);
}

void SettingsPage::Refresh(const QString& name)
{
    // Before the first load nothing is written; the Loaded handler then calls this with an empty
    // name, which rewrites every box.
    if (!m_filled)
        return;
    const bool all = name.isEmpty();
    // A box not being typed in shows its text from the start.
    const auto show = [](QLineEdit* box, const QString& text) {
        box->setText(text);
        if (!box->hasFocus())
            box->setCursorPosition(0);
    };
    // Each name must match the one its setter passes to Set, or that box is never refreshed.
    if (all || name == u"DBConn")
        show(txtSqlCnn, MaskPasswords(DBConn()));
    if (all || name == u"PrintApi")
        show(txtPrintApi, _printApi);
    if (all || name == u"DataApi")
        show(txtDataApi, _dataApi);
    if (all || name == u"CacheExpiry")
        show(txtCache, QString::number(_cacheExp));
    if (all || name == u"TaxRate")
        show(txtTaxRate, TaxRate());
    if (all || name == u"VersionDescription")
        txtVersion->setText(VersionDescription);
}

QString SettingsPage::DBConn()
{
    // Filled only while _dbConn is empty, from the connection in use; the result is kept in
    // _dbConn without a notice.
    if (_dbConn.isEmpty()) {
        const QString inUse = SqlServerDataService::AppConnectionString;
        if (inUse.toLower().contains(u"password")) {
            // The password pieces go first as the connection string reads
            // them: a quoted password may hold ';', and a plain split would
            // leave the part after it in the box.
            QStringList pieces = WithoutPasswordPieces(inUse).split(QLatin1Char(';'), Qt::KeepEmptyParts);
            pieces.removeIf([](const QString& piece) { return piece.contains(u"password", Qt::CaseInsensitive); });
            _dbConn = pieces.join(QLatin1Char(';'));
        } else {
            _dbConn = inUse;
        }
    }
    return _dbConn;
}

void SettingsPage::SetDBConn(const QString& value)
{
    // The full, unmasked string is stored and put in SqlServerDataService::AppConnectionString at
    // once, even when Set found it unchanged.
    Set(_dbConn, value, QStringLiteral("DBConn"));
    Store(SettingKeys::DbConnShop, value);
    SqlServerDataService::AppConnectionString = value;
}

void SettingsPage::SetPrintApi(const QString& value)
{
    Set(_printApi, value, QStringLiteral("PrintApi"));
    // The print client reads the setting itself for every receipt.
    Store(SettingKeys::PrintUrl, _printApi);
}

void SettingsPage::SetDataApi(const QString& value)
{
    Set(_dataApi, value, QStringLiteral("DataApi"));
    Store(SettingKeys::DataUrl, _dataApi);
    // APIService::APIBaseUrl takes the new address at once, besides the stored setting.
    APIService::APIBaseUrl = _dataApi;
}

QString SettingsPage::TaxRate() const
{
    return GeneralNumber(_taxRate);
}

void SettingsPage::SetTaxRate(const QString& text)
{
    // A scan or a slip of the finger must not put an absurd tax on every sale.
    bool ok = false;
    const double rate = LocalSettings::toDouble(text, &ok);
    // 0 and 100 are both accepted; NaN and infinity are refused as well. WriteBack turns the
    // ZoltError into the box's note, and nothing is stored or applied.
    if (!ok || !std::isfinite(rate) || rate < 0 || rate > 100)
        throw ZoltError(tr("%1 is not a tax rate: type the rate in per cent, from 0 to 100. The tax rate stays %2 %.")
                            .arg(Quoted(text), TaxRate()));
    Set(_taxRate, rate, QStringLiteral("TaxRate"));
    // Stored as the culture's text, e.g. "13,5", not as a number.
    Store(SettingKeys::TaxRate, GeneralNumber(_taxRate));
    // App holds a fraction: 13.5 per cent becomes 0.135.
    App::TaxRate() = _taxRate / 100;
}

void SettingsPage::SetCacheExpiry(qint32 hours)
{
    // The range is checked in WriteBack; this setter takes any number of hours.
    Set(_cacheExp, hours, QStringLiteral("CacheExpiry"));
    Store(SettingKeys::CacheExpiry, _cacheExp);
    App::CacheExpiry() = _cacheExp;
}

QString SettingsPage::MaskPasswords(const QString& connectionString)
{
    QString shown = connectionString;
    const auto spans = SqlConnectionString::passwordSpans(connectionString);
    // Last span first, so a mask of another length than the password does not move the spans still
    // to go; an empty password is left empty, with no mask.
    for (auto it = spans.crbegin(); it != spans.crend(); ++it)
        if (it->length > 0)
            shown.replace(it->start, it->length, PasswordMask);
    return shown;
}

std::optional<QString> SettingsPage::UnmaskPasswords(const QString& boxText, const QString& shown)
{
    // Only a value exactly equal to PasswordMask counts as masked; one that holds the mask's first
    // character but differs is a partial edit of the dots and is refused.
    const auto spans = SqlConnectionString::passwordSpans(boxText);
    QList<SqlConnectionString::Span> masked;
    for (const auto& span : spans) {
        const QStringView value = QStringView(boxText).mid(span.start, span.length);
        if (value == PasswordMask)
            masked.append(span);
        else if (value.contains(PasswordMask.front()))
            throw ZoltError(tr("The dots stand for the password and cannot be changed in part: type the whole "
                               "password, or leave the dots as they were."));
    }
    QString password;
    // The password taken back is the last non-empty one in shown, and every masked span gets that
    // same password.
    const auto before = SqlConnectionString::passwordSpans(shown);
    for (auto it = before.crbegin(); it != before.crend() && password.isNull(); ++it)
        if (it->length > 0)
            password = shown.mid(it->start, it->length);
    // With no dots in the box, or no password to put back, the text is used as typed.
    if (masked.isEmpty() || password.isNull())
        return boxText;
    if (boxText == MaskPasswords(shown))
        return shown;  // left as it was

    // Dots typed against another server are not filled in: a different host or instance (case
    // ignored), a different port, or either string failing to parse gives nullopt, which WriteBack
    // turns into a refusal. Keeping host, instance and port while adding another piece gets the
    // old password back.
    try {
        const SqlConnectionString now = SqlConnectionString::parse(boxText);
        const SqlConnectionString then = SqlConnectionString::parse(shown);
        if (now.host.compare(then.host, Qt::CaseInsensitive) != 0
            || now.instance.compare(then.instance, Qt::CaseInsensitive) != 0 || now.port != then.port)
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    QString text = boxText;
    // Last first, so the password's length does not move the spans before it.
    for (auto it = masked.crbegin(); it != masked.crend(); ++it)
        text.replace(it->start, it->length, password);
    return text;
}

// ---------------------------------------------------------------- write-back

void SettingsPage::Store(const QString& key, const QVariant& value)
{
    // A failed save does not stop the caller from applying the value; only the last failure's
    // message is kept in m_unsaved for TakeUnsavedNote.
    try {
        LocalSettings::current().setValue(key, value);
    } catch (const FileError& e) {
        m_unsaved = e.message();
    }
}

QString SettingsPage::TakeUnsavedNote()
{
    // Reading the message also clears it; empty text means every save succeeded, and ShowNote then
    // hides the note.
    const QString why = std::exchange(m_unsaved, QString());
    return why.isEmpty() ? why
                         : tr("Applied, but it could not be saved and will be lost when the till closes: %1").arg(why);
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Focus lost to a popup, such as the box's context menu, is not the end of typing and writes
    // nothing back.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            WriteBack(box);
    }
    // The event is always passed on, never swallowed, so the box still handles its own focus-out.
    return Page::eventFilter(watched, event);
}

void SettingsPage::WriteBack(QLineEdit* box)
{
    const QString text = box->text();
    // Cleared first, so the note shows only a save failure from this write.
    m_unsaved.clear();
    try {
        if (box == txtSqlCnn) {
            // _dbConn is the string the box was made from; the dots are filled in from it.
            const std::optional<QString> connection = UnmaskPasswords(text, _dbConn);
            if (!connection)
                throw ZoltError(tr("The dots stand for the password of the server the till was using, and it is "
                                   "not sent to another server: type the password for this one."));
            SetDBConn(*connection);
        } else if (box == txtPrintApi) {
            SetPrintApi(text);
        } else if (box == txtDataApi) {
            SetDataApi(text);
        } else if (box == txtTaxRate) {
            SetTaxRate(text);
        } else if (box == txtCache) {
            // A code scanned into the box can read as a number of hours too.
            bool ok = false;
            const qint32 hours = text.trimmed().toInt(&ok);
            // Example: "48" is taken, while "9000" (above 8760) and "1.5" (not whole) are refused.
            // The chained arg fills the lowest marker first: the quoted text, then the current
            // age, then the most.
            if (!ok || hours < 0 || hours > kMostCacheHours)
                throw ZoltError(tr("%1 is not a cache age: type a whole number of hours, from 0 to %3. The cache "
                                   "age stays %2 hours.")
                                    .arg(Quoted(text))
                                    .arg(_cacheExp)
                                    .arg(kMostCacheHours));
            SetCacheExpiry(hours);
        }
    } catch (const ZoltError& e) {
        // A refusal leaves the setting, the running value and the box's text as they were, and
        // marks the box.
        ShowNote(box, e.message());
        return;
    }
    // On success the note either names a failed save or, being empty, hides an earlier refusal.
    ShowNote(box, TakeUnsavedNote());
}

// ---------------------------------------------------------------- route switch

void SettingsPage::FollowSwitch()
{
    const bool on = tgApi->IsOn();
    for (QLineEdit* box : {txtSqlCnn, txtDataApi}) {
        // Only the address of the route in use can be edited: on is the data web service, off the
        // database. The print address stays enabled either way.
        const bool enabled = box == txtDataApi ? on : !on;
        box->setEnabled(enabled);
        if (auto* keyboard = findChild<QPushButton*>(box->objectName() + QStringLiteral("Keyboard")))
            keyboard->setEnabled(enabled);
    }
}

void SettingsPage::SwitchApi()
{
    const bool on = tgApi->IsOn();
    FollowSwitch();
    // Cleared so that only this store's failure can show under the switch; the route is applied
    // even when it could not be saved.
    m_unsaved.clear();
    Store(SettingKeys::UseAPI, on);
    APIService::UseAPI = on;
    ShowNote(tgApi, TakeUnsavedNote());
}

}  // namespace ZOLT::Win10::Views
