#include "Views/ReportPage.h"

#include "platform/Messages.h"
#include "platform/Theme.h"
#include "utilities/AppHelpers.Export.h"
#include "utilities/Converters.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace ZOLT::Win10::Views {

using Core::Helpers::SqlTable;
using Core::Models::Decimal;

namespace {

QDateTime midnightOf(const QDateEdit* picker)
{
    return QDateTime(picker->date(), QTime(0, 0));
}

} // namespace

ReportPage::ReportPage(const QString& title, QWidget* parent)
    : Page(parent), m_body(new QVBoxLayout(this)), m_error(new QLabel)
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
    auto* bar = new QHBoxLayout;
    bar->setSpacing(10);
    auto makePicker = [&](const QString& label, const QString& name, const QDateTime& value) {
        bar->addWidget(new QLabel(label));
        auto* picker = new QDateEdit;
        picker->setObjectName(name);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setMinimumHeight(Platform::Theme::CompactTarget);
        picker->setMinimumWidth(160);
        picker->setDateTime(value);
        bar->addWidget(picker);
        return picker;
    };
    const QDateTime now = QDateTime::currentDateTime();
    dtStart = makePicker(tr("From"), QStringLiteral("dtStart"), now);
    dtEnd = makePicker(tr("To"), QStringLiteral("dtEnd"), now.addDays(1));
    bar->addStretch(1);

    btnReload = new QPushButton(tr("Reload"));
    btnReload->setObjectName(QStringLiteral("btnReload"));
    btnExport = new QPushButton(tr("Export to Excel"));
    btnExport->setObjectName(QStringLiteral("btnExport"));
    for (auto* b : {btnReload, btnExport}) {
        b->setMinimumHeight(Platform::Theme::TouchTarget);
        b->setMinimumWidth(150);
        bar->addWidget(b);
    }
    m_body->addLayout(bar);
}

QDateTime ReportPage::From() const { return midnightOf(dtStart); }
QDateTime ReportPage::To() const { return midnightOf(dtEnd); }

QString ReportPage::ErrorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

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
    Helpers::AppHelpers::ExportReport(window(), table, suggestedFileName);
}

void ReportPage::FitHeaders(QTableView* view)
{
    QHeaderView* header = view->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        view->setColumnWidth(c, std::max(view->columnWidth(c), header->sectionSizeHint(c)));
}

QWidget* ReportPage::MakeTotals(const QString& objectName, const QList<std::pair<QString, QLabel**>>& fields)
{
    auto* grid = new QWidget;
    grid->setObjectName(objectName);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setHorizontalSpacing(24);
    int column = 0;
    for (const auto& [caption, label] : fields) {
        auto* name = new QLabel(caption);
        name->setStyleSheet(QStringLiteral("color: #5b6673;"));
        *label = new QLabel;
        (*label)->setObjectName(caption);
        QFont f = (*label)->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        (*label)->setFont(f);
        layout->addWidget(name, 0, column);
        layout->addWidget(*label, 1, column);
        ++column;
    }
    layout->setColumnStretch(column, 1);
    return grid;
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
    view->verticalHeader()->hide();
    // Fixed row heights and column widths: a list of thousands of lines
    // never measures its rows.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(36);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setDefaultSectionSize(84);
    view->horizontalHeader()->setMinimumSectionSize(40);
    view->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    return view;
}

} // namespace ZOLT::Win10::Views
