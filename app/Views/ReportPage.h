#pragma once
// What the two report screens share: the date range with its two pickers,
// reload and export buttons below the screen's own lists, a message line for
// a query that failed, and the record table model of their lists.
//
// The range is each picker's date at 00:00 without a zone; the time of day a
// picker holds never reaches a query, and a start after the end is passed as
// it is. A failed query (an unreachable database is normal for a till on the
// web route) shows its message on the page; the till keeps running.

#include "data-access/SqlClient/SqlTable.h"
#include "models/Decimal.h"
#include "platform/Page.h"

#include <QAbstractTableModel>
#include <QDateTime>

#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace ZOLT::Win10::Views {

class ReportPage : public Platform::Page
{
    Q_OBJECT
public:
    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    QPushButton* btnReload = nullptr;
    QPushButton* btnExport = nullptr;

    // The range the next query asks for: the pickers' dates at 00:00, without
    // zone (held as UTC so that no local summer-time change can move them).
    QDateTime From() const;
    QDateTime To() const;

    // The message of the last failed query, or empty text.
    QString ErrorText() const;

    // An amount through the "price42" converter: "0.00" in the current culture.
    static QString Price42(const Core::Models::Decimal& amount);

    // A list view of records: one row each, no widget per row; the given
    // column takes the width left over, every other column is as wide as its
    // header or its widest text, whichever is wider (again each time the rows
    // are replaced).
    static QTableView* MakeList(QAbstractItemModel* model, const QString& objectName, int stretchColumn);
    // Sizes each column but the one that takes the width left over to its
    // header or its widest text.
    static void FitColumns(QTableView* view);

protected:
    ReportPage(const QString& title, QWidget* parent);

    // The screen's own elements go here, above the pickers and buttons.
    QVBoxLayout* Body() const { return m_body; }
    // Adds the pickers (today and tomorrow) and the two buttons after the
    // screen's own elements.
    void AddRangeAndButtons();

    // Runs a query step; its failure shows on the page instead of ending the
    // till. True when it succeeded (the message line is then cleared).
    bool Guarded(const std::function<void()>& step);

    // The export flow: the table first (a failure shows on the page), then
    // the save picker (ExportReport below).
    void ExportTable(const std::function<Core::Helpers::SqlTable(const QDateTime&, const QDateTime&)>& fetch,
                     const QString& suggestedFileName);

    // A row of captioned amounts; each label is created and handed back.
    static QWidget* MakeTotals(const QString& objectName, const QList<std::pair<QString, QLabel**>>& fields);

private:
    QVBoxLayout* m_body;
    QLabel* m_error;
};

// The rows of a report list: records shown column by column through the
// given texts. Replacing the rows resets the view (and its selection).
template<class T> class RecordTableModel : public QAbstractTableModel
{
public:
    using Record = std::shared_ptr<T>;
    struct Column
    {
        QString Header;
        std::function<QVariant(const T&)> Text;
        bool Amount = false;  // right-aligned
    };

    explicit RecordTableModel(QList<Column> columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent),
          m_columns(std::move(columns))
    {}

    void SetRows(QList<Record> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<Record>& Rows() const { return m_rows; }
    Record At(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr; }
    // The shown text of a cell.
    QString Text(int row, int column) const { return data(index(row, column), Qt::DisplayRole).toString(); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Column& c = m_columns[index.column()];
        if (role == Qt::DisplayRole)
            return c.Text(*m_rows[index.row()]);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignVCenter | (c.Amount ? Qt::AlignRight : Qt::AlignLeft));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_columns[section].Header;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignVCenter | (m_columns[section].Amount ? Qt::AlignRight : Qt::AlignLeft));
        return {};
    }

private:
    QList<Column> m_columns;
    QList<Record> m_rows;
};

// The export flow after the screen has fetched its table
// (ReportPage.Export.cpp): a save picker in the Documents folder with the one
// choice "Excel" (.xlsx) and the suggested name; cancel writes and shows
// nothing; otherwise the file is replaced whole with the table's workbook,
// and a failure shows its message under "Could Not save this file".
// Returns the path written, or empty text.
QString ExportReport(QWidget* parent, const Core::Helpers::SqlTable& table, const QString& suggestedFileName);

}  // namespace ZOLT::Win10::Views
