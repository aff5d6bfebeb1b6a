#include "Views/ReportPage.h"

#include "platform/FingerCalendar.h"
#include "platform/FingerScroll.h"
#include "platform/Messages.h"
#include "platform/Theme.h"
#include "utilities/Converters.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace ZOLT::Win10::Views {

using Core::Helpers::SqlTable;
using Core::Models::Decimal;

namespace {

// The picker's date at 00:00, as a date-time without zone (the database's
// dates carry none). Not local time: where summer time begins at midnight,
// that day has no local 00:00 and its report could not be asked for.
QDateTime midnightOf(const QDateEdit* picker)
{
    return QDateTime(picker->date(), QTime(0, 0), Qt::UTC);
}

// Widgets side by side, wrapping onto another row where the width runs out:
// squeezed into one row, the totals were cut short (10.00 showed as "10.")
// and so was the export button on a 1024 x 768 screen.
class Flow : public QWidget
{
public:
    // lastToTheRight: the last widget keeps to the right edge of its row.
    explicit Flow(bool lastToTheRight = false) : m_lastToTheRight(lastToTheRight)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void Add(QWidget* cell)
    {
        cell->setParent(this);
        m_cells.append(cell);
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        int width = 0;
        for (const QWidget* cell : m_cells)
            width += cell->sizeHint().width() + kSpacing;
        return {std::max(0, width - kSpacing), heightForWidth(QWIDGETSIZE_MAX)};
    }
    // The height is the layout's to ask for by width: the narrowest width's
    // height (one cell a row) made the order summary's two lists and totals
    // taller than a till's screen.
    QSize minimumSizeHint() const override
    {
        int widest = 0;
        for (const QWidget* cell : m_cells)
            widest = std::max(widest, cell->sizeHint().width());
        return {widest, heightForWidth(QWIDGETSIZE_MAX)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Place(width, false); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest) {  // an amount changed its width
            updateGeometry();
            Place(width(), true);
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent*) override { Place(width(), true); }

private:
    static constexpr int kSpacing = 24;
    static constexpr int kRowGap = 6;
    static constexpr int kMargin = 4;

    // Lays the cells out left to right in rows of width (or only measures);
    // returns the height they take.
    int Place(int width, bool move) const
    {
        int x = 0;
        int y = kMargin;
        int rowHeight = 0;
        for (QWidget* cell : m_cells) {
            const QSize size = cell->sizeHint();
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + kRowGap;
                rowHeight = 0;
            }
            if (m_lastToTheRight && cell == m_cells.last())
                x = std::max(x, width - size.width());
            if (move)
                cell->setGeometry(x, y, size.width(), size.height());
            x += size.width() + kSpacing;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight + kMargin;
    }

    bool m_lastToTheRight;
    QList<QWidget*> m_cells;
};

// How wide a figure (digits with a sign or separators, as amounts, counts and
// ids are written) is, in an order that needs no measuring: by its length,
// then by its digits, which are wider than the signs. -1 for other texts.
int figureWidthRank(QStringView text)
{
    int digits = 0;
    for (QChar c : text) {
        if (c.isDigit())
            ++digits;
        else if (c != u'.' && c != u',' && c != u'-')
            return -1;
    }
    return int(text.size()) * 64 + digits;
}

}  // namespace

ReportPage::ReportPage(const QString& title, QWidget* parent)
    : Page(parent),
      m_body(new QVBoxLayout(this)),
      m_error(new QLabel)
{
    m_body->setContentsMargins(24, 16, 24, 16);
    m_body->setSpacing(10);

    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setPointSize(Platform::Theme::TitlePointSize);
    font.setBold(true);
    heading->setFont(font);
    m_body->addWidget(heading);

    m_error->setObjectName(QStringLiteral("errorBar"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: white; background: %1; padding: 8px 12px; border-radius: 4px;")
                               .arg(Platform::Theme::Danger.name()));
    m_error->hide();
    m_body->addWidget(m_error);
}

void ReportPage::AddRangeAndButtons()
{
    // The range on the left, the buttons on the right; on a narrow screen
    // the buttons go onto a row of their own.
    auto* range = new QWidget;
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->setSpacing(10);
    auto makePicker = [&](const QString& label, const QString& name, const QDateTime& value) {
        rangeLayout->addWidget(new QLabel(label));
        auto* picker = new QDateEdit;
        picker->setObjectName(name);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setMinimumHeight(Platform::Theme::CompactTarget);
        picker->setMinimumWidth(160);
        picker->setDateTime(value);
        // Sized for a finger: the arrow that opens the calendar, and the
        // calendar's days.
        picker->setStyleSheet(
            QStringLiteral("QDateEdit::drop-down { width: %1px; }").arg(Platform::Theme::CompactTarget));
        picker->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        picker->calendarWidget()->setMinimumSize(7 * Platform::Theme::CompactTarget,
                                                 8 * Platform::Theme::CompactTarget);
        Platform::FitCalendarToFinger(picker);
        rangeLayout->addWidget(picker);
        return picker;
    };
    const QDateTime now = QDateTime::currentDateTime();
    dtStart = makePicker(tr("From"), QStringLiteral("dtStart"), now);
    dtEnd = makePicker(tr("To"), QStringLiteral("dtEnd"), now.addDays(1));

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(10);
    btnReload = new QPushButton(tr("Reload"));
    btnReload->setObjectName(QStringLiteral("btnReload"));
    btnExport = new QPushButton(tr("Export to Excel"));
    btnExport->setObjectName(QStringLiteral("btnExport"));
    for (auto* b : {btnReload, btnExport}) {
        b->setMinimumHeight(Platform::Theme::TouchTarget);
        b->setMinimumWidth(150);
        buttonsLayout->addWidget(b);
    }

    auto* bar = new Flow(true);
    bar->setObjectName(QStringLiteral("rangeAndButtons"));
    bar->Add(range);
    bar->Add(buttons);
    m_body->addWidget(bar);
}

QDateTime ReportPage::From() const
{
    return midnightOf(dtStart);
}
QDateTime ReportPage::To() const
{
    return midnightOf(dtEnd);
}

QString ReportPage::ErrorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

QString ReportPage::Price42(const Decimal& amount)
{
    static const Helpers::IValueConverter* converter = Helpers::FindConverter(QStringLiteral("price42"));
    return converter->Convert(QVariant::fromValue(amount), QMetaType(), QVariant(), QString()).toString();
}

bool ReportPage::Guarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        m_error->setText(tr("The report could not be read: %1").arg(Platform::MessageOf(e)));
        m_error->show();
        return false;
    }
    m_error->clear();
    m_error->hide();
    return true;
}

void ReportPage::ExportTable(const std::function<SqlTable(const QDateTime&, const QDateTime&)>& fetch,
                             const QString& suggestedFileName)
{
    SqlTable table;
    if (!Guarded([&] { table = fetch(From(), To()); }))
        return;
    ExportReport(window(), table, suggestedFileName);
}

void ReportPage::FitColumns(QTableView* view)
{
    const QAbstractItemModel* model = view->model();
    QHeaderView* header = view->horizontalHeader();
    const QFontMetrics metrics(view->font());
    // The style's text margins with a little air.
    const int padding = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (header->sectionResizeMode(c) == QHeaderView::Stretch)
            continue;
        // Figures (amounts, counts, ids) are digits, all of one width: only
        // the widest is measured. Other texts (order numbers, SKUs) are
        // measured each.
        int widest = 0;
        QString widestFigure;
        int widestRank = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->data(model->index(r, c), Qt::DisplayRole).toString();
            if (const int rank = figureWidthRank(text); rank >= 0) {
                if (rank > widestRank) {
                    widestRank = rank;
                    widestFigure = text;
                }
            } else {
                widest = std::max(widest, metrics.horizontalAdvance(text));
            }
        }
        widest = std::max(widest, metrics.horizontalAdvance(widestFigure));
        view->setColumnWidth(c, std::max(header->sectionSizeHint(c), widest + padding));
    }
}

QWidget* ReportPage::MakeTotals(const QString& objectName, const QList<std::pair<QString, QLabel**>>& fields)
{
    auto* totals = new Flow;
    totals->setObjectName(objectName);
    for (const auto& [caption, label] : fields) {
        auto* cell = new QWidget;
        auto* layout = new QVBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto* name = new QLabel(caption);
        name->setStyleSheet(QStringLiteral("color: #5b6673;"));
        *label = new QLabel;
        (*label)->setObjectName(caption);
        QFont f = (*label)->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        (*label)->setFont(f);
        layout->addWidget(name);
        layout->addWidget(*label);
        totals->Add(cell);
    }
    return totals;
}

QTableView* ReportPage::MakeList(QAbstractItemModel* model, const QString& objectName, int stretchColumn)
{
    auto* view = new QTableView;
    view->setObjectName(objectName);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->setShowGrid(false);
    // A point smaller than the body text: a till's screen then holds every
    // column of a report with names to read.
    QFont font = view->font();
    font.setPointSize(Platform::Theme::BodyPointSize - 1);
    view->setFont(font);
    Platform::FollowFinger(view);
    view->verticalHeader()->hide();
    // Fixed row heights and column widths: a list of thousands of lines
    // never measures its rows.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(36);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setMinimumSectionSize(32);
    view->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    // An amount cut to "1395..." is no figure, and a fixed width wide enough
    // for any amount left the columns at the right out of sight on a till's
    // screen: each column is as wide as its texts, fitted again each time the
    // rows are replaced, and the names take what is left.
    FitColumns(view);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] { FitColumns(view); });
    return view;
}

}  // namespace ZOLT::Win10::Views
