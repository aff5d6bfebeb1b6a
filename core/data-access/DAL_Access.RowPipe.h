#pragma once
// The rows of a product list on their way from the thread that fetches them
// to the one that maps them. Used by the product lists (DAL_Access.Products.cpp)
// only.

#include "data-access/DAL_Access.Wait.h"
#include "data-access/SqlClient/SqlRowReader.h"
#include "data-access/SqlClient/SqlTable.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ZOLT::Win10::Core::Helpers::Dal {

// Rows handed from the thread that fetches them to the one that maps them,
// in blocks, so that the mapping of one block runs while the driver reads
// the next. The queue is bounded: a mapping that falls behind holds the
// fetch back rather than piling rows up.
class RowPipe
{
public:
    // Fetching side: reads a result set in blocks; stops (the call then
    // drains the rest) once the mapping side has given up.
    void feed(SqlRowReader& rows)
    {
        if (!push({nullptr, rows.resultIndex(), rows.columns()}))
            return;
        for (;;) {
            auto block = spareBlock(rows);
            if (!rows.read(*block)) {
                recycle(std::move(block));
                break;
            }
            NoteProgress();
            if (!push({std::move(block), 0, {}}))
                return;
        }
        push({nullptr, -1, {}});  // the end of this result set
    }
    // No more result sets come (also after a failure of the fetch).
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // The call failed or was given up: the fetching side, which may read on
    // for a while, stops feeding, and the mapping side ends.
    void giveUp()
    {
        abandon();
        close();
    }

    // Mapping side: calls map(rows, index) for each result set in turn.
    template<class Map> void consume(Map&& map)
    {
        try {
            while (std::optional<Item> start = pop()) {
                Rows rows(*this, start->columns);
                map(rows, start->index);
                while (rows.read()) {}
            }
        } catch (...) {
            abandon();
            throw;
        }
    }

    // The rows of one result set as the mapping reads them.
    class Rows
    {
    public:
        Rows(RowPipe& pipe, const QList<SqlColumn>& columns) : m_pipe(pipe), m_columns(columns) {}
        int columnIndex(const QString& name) const { return SqlTable::columnIndexIn(m_columns, name); }
        bool read()
        {
            for (;;) {
                if (m_block && m_block->read())
                    return true;
                if (m_ended)
                    return false;
                if (m_block)
                    m_pipe.recycle(std::move(m_block));
                std::optional<Item> next = m_pipe.pop();
                m_ended = !next || !next->block;
                m_block = next ? std::move(next->block) : nullptr;
            }
        }
        bool isNull(int c) const { return m_block->isNull(c); }
        qint32 toInt(int c) const { return m_block->toInt(c); }
        bool toBool(int c) const { return m_block->toBool(c); }
        double toDouble(int c) const { return m_block->toDouble(c); }
        QString toText(int c) const { return m_block->toText(c); }
        QByteArray toBytes(int c) const { return m_block->toBytes(c); }
        bool holdsText(int c) const { return m_columns[c].type == SqlType::NVarChar; }
        QStringView textView(int c) const { return m_block->textView(c); }

    private:
        RowPipe& m_pipe;
        QList<SqlColumn> m_columns;
        std::unique_ptr<SqlRowBlock> m_block;
        bool m_ended = false;
    };

private:
    static constexpr int RowsPerBlock = 512;
    static constexpr size_t MaxQueued = 64;

    struct Item
    {
        std::unique_ptr<SqlRowBlock> block;  // rows; null for the start or the end of a result set
        int index;  // the start: the result set's position; -1 for its end
        QList<SqlColumn> columns;  // the start: its columns
    };

    // A block the mapping side has read, to be filled again: the rows of a
    // result pass through a few buffers rather than one allocation per block.
    std::unique_ptr<SqlRowBlock> spareBlock(const SqlRowReader& rows)
    {
        {
            const std::lock_guard lock(m_mutex);
            while (!m_spare.empty()) {
                std::unique_ptr<SqlRowBlock> block = std::move(m_spare.back());
                m_spare.pop_back();
                if (block->holdsRowsOf(rows))
                    return block;
            }
        }
        return std::make_unique<SqlRowBlock>(rows, RowsPerBlock);
    }

    void recycle(std::unique_ptr<SqlRowBlock> block)
    {
        const std::lock_guard lock(m_mutex);
        if (m_spare.size() < MaxQueued)
            m_spare.push_back(std::move(block));
    }

    bool push(Item item)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_abandoned || m_items.size() < MaxQueued; });
        if (m_abandoned)
            return false;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }

    std::optional<Item> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || !m_items.empty(); });
        if (m_items.empty())
            return std::nullopt;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return item;
    }

    void abandon()
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_items.clear();
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    std::vector<std::unique_ptr<SqlRowBlock>> m_spare;
    bool m_closed = false;
    bool m_abandoned = false;
};
}  // namespace ZOLT::Win10::Core::Helpers::Dal
