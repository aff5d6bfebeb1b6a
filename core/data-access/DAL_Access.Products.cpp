#include "data-access/DAL_Access.h"

#include "data-access/DAL_Access.RowPipe.h"
#include "data-access/SqlClient/SqlException.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

namespace ZOLT::Win10::Core::Helpers::Dal {

using Models::ObservableList;
using Models::TierPrice;
using Models::ZOLT_Product;

namespace {

// A result set in memory read the way SqlRowReader reads one as it arrives,
// so that both take the same mapping.
class TableRows
{
public:
    explicit TableRows(const SqlTable* table) : m_table(table) {}
    int columnIndex(const QString& name) const { return m_table ? m_table->columnIndex(name) : -1; }
    bool read() { return m_table && ++m_row < m_table->rowCount(); }
    bool isNull(int c) const { return cell(c).isNull(); }
    qint32 toInt(int c) const { return cell(c).toInt(); }
    bool toBool(int c) const { return cell(c).toBool(); }
    double toDouble(int c) const { return cell(c).toDouble(); }
    QString toText(int c) const { return cell(c).toText(); }
    QByteArray toBytes(int c) const { return cell(c).toBytes(); }
    bool holdsText(int c) const { return cell(c).type() == SqlType::NVarChar; }
    QStringView textView(int c) const
    {
        m_text = cell(c).toText();
        return m_text.isNull() ? QStringView() : QStringView(m_text);
    }

private:
    const SqlValue& cell(int c) const { return m_table->rows[m_row][c]; }
    mutable QString m_text;
    const SqlTable* m_table;
    int m_row = -1;
};

// The shop's null rules, over either kind of rows.
template<class Rows> QString textIn(const Rows& rows, int c)
{
    QString text = rows.toText(c);
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}
template<class Rows> int intOrZeroIn(const Rows& rows, int c)
{
    return rows.isNull(c) ? 0 : rows.toInt(c);
}
template<class Rows> double doubleOrZeroIn(const Rows& rows, int c)
{
    return rows.isNull(c) ? 0.0 : rows.toDouble(c);
}

struct ProductColumns
{
    template<class Rows>
    explicit ProductColumns(const Rows& t)
        : productId(columnOf(t, QStringLiteral("ProductId"))),
          active(columnOf(t, QStringLiteral("Active"))),
          name(columnOf(t, QStringLiteral("Name"))),
          gtin(columnOf(t, QStringLiteral("Gtin"))),
          sku(columnOf(t, QStringLiteral("Sku"))),
          hasTierPrices(columnOf(t, QStringLiteral("HasTierPrices"))),
          markAsNew(columnOf(t, QStringLiteral("MarkAsnew"))),
          stock(columnOf(t, QStringLiteral("StockQuantity"))),
          minStock(columnOf(t, QStringLiteral("MinStockQuantity"))),
          price(columnOf(t, QStringLiteral("Price"))),
          oldPrice(columnOf(t, QStringLiteral("OldPrice"))),
          shortDescription(columnOf(t, QStringLiteral("ShortDescription"))),
          taxExempt(columnOf(t, QStringLiteral("IsTaxExempt"))),
          image(columnOf(t, QStringLiteral("ImageBinary")))
    {}
    int productId, active, name, gtin, sku, hasTierPrices, markAsNew, stock, minStock, price, oldPrice,
        shortDescription, taxExempt, image;
};

// Tiers by quantity, ascending; equal quantities keep their row order. A
// product has a handful of tiers: an insertion sort needs no buffer.
void sortByQty(QList<std::shared_ptr<TierPrice>>& tiers)
{
    const auto byQty = [](const auto& a, const auto& b) { return a->Qty() < b->Qty(); };
    if (tiers.size() > 32) {
        std::stable_sort(tiers.begin(), tiers.end(), byQty);
        return;
    }
    for (qsizetype i = 1; i < tiers.size(); ++i) {
        for (qsizetype j = i; j > 0 && byQty(tiers[j], tiers[j - 1]); --j)
            tiers.swapItemsAt(j, j - 1);
    }
}

// A product list built from its result sets in the order they come: the
// products first, then each tier and unit row goes straight to the products
// of its id (every product with that id, should the id repeat).
class ProductListBuilder
{
public:
    ProductListBuilder(double taxvalue, bool withUnits) : m_taxvalue(taxvalue), m_withUnits(withUnits) {}

    template<class Rows> void add(Rows& rows, int index)
    {
        m_sets = std::max(m_sets, index + 1);
        if (index == 0)
            addProducts(rows);
        else if (index == 1)
            addTiers(rows);
        else if (index == 2 && m_withUnits)
            addUnits(rows);
    }

    Models::ObservableListPtr<ZOLT_Product> finish(const QString& what)
    {
        requireCount(what);
        // A product without tiers makes its empty list when first asked for.
        auto list = std::make_shared<ObservableList<ZOLT_Product>>();
        list->reset(std::move(m_items));
        return list;
    }

private:
    void requireCount(const QString& what) const
    {
        const int count = m_withUnits ? 3 : 2;
        if (m_sets < count)
            throw SqlException(
                QStringLiteral("%1 needs %2 result sets; the database returned %3.").arg(what).arg(count).arg(m_sets));
    }

    template<class Rows> void addProducts(Rows& rows)
    {
        if (!rows.read())
            return;
        const ProductColumns c(rows);
        do {
            auto p = std::make_shared<ZOLT_Product>();
            const int id = rows.toInt(c.productId);
            p->SetProductId(id);
            p->SetActive(rows.toBool(c.active));
            // The texts go into the product's block once, not once per text.
            p->BeginFill();
            fillText(*p, "Name", &ZOLT_Product::SetName, rows, c.name);
            fillText(*p, "Gtin", &ZOLT_Product::SetGtin, rows, c.gtin);
            fillText(*p, "Sku", &ZOLT_Product::SetSku, rows, c.sku);
            fillText(*p, "ShortDescription", &ZOLT_Product::SetShortDescription, rows, c.shortDescription);
            p->EndFill();
            p->SetHasTierPrices(rows.toBool(c.hasTierPrices));
            p->SetMarkAsnew(rows.toBool(c.markAsNew));
            p->SetStockQuantity(intOrZeroIn(rows, c.stock));
            p->SetMinStockQty(intOrZeroIn(rows, c.minStock));
            p->SetPrice(doubleOrZeroIn(rows, c.price));
            p->SetOldPrice(doubleOrZeroIn(rows, c.oldPrice));
            const bool taxExempt = rows.toBool(c.taxExempt);
            p->SetIsTaxable(!taxExempt);
            p->SetImageBinary(rows.isNull(c.image) ? QByteArray() : rows.toBytes(c.image));

            m_exempt.push_back(taxExempt);
            m_ids.push_back(id);
            m_items.append(std::move(p));
        } while (rows.read());
    }

    // A text of the product being filled (a null is empty). An ASCII text,
    // the usual one, goes over as its bytes without a QString of its own;
    // the product packs its texts once.
    template<class Rows>
    void fillText(ZOLT_Product& p, std::string_view member, void (ZOLT_Product::*set)(const QString&), const Rows& rows,
                  int c)
    {
        if (rows.holdsText(c)) {
            const QStringView text = rows.textView(c);
            m_ascii.resize(size_t(text.size()));
            char16_t high = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t u = text.utf16()[i];
                high |= u;
                m_ascii[size_t(i)] = char(u);
            }
            if (high < 0x80 && p.FillText(member, m_ascii, true))
                return;
        }
        (p.*set)(textIn(rows, c));
    }

    // Product ids are mostly a compact range: then a plain array finds a
    // product's first position, else a hash does. Products of the same id
    // are chained in list order.
    void indexIds()
    {
        if (m_indexed || m_ids.empty())
            return;
        m_indexed = true;
        const auto [low, high] = std::minmax_element(m_ids.cbegin(), m_ids.cend());
        const bool compact = qint64(*high) - *low < 4 * qint64(m_ids.size()) + 1024;
        if (compact) {
            m_lowId = *low;
            m_firstById.assign(size_t(qint64(*high) - *low + 1), -1);
        }
        m_next.assign(m_ids.size(), -1);
        for (auto position = int(m_ids.size()) - 1; position >= 0; --position) {
            const int id = m_ids[size_t(position)];
            int& first = compact ? m_firstById[size_t(id - m_lowId)] : firstInHash(id);
            m_next[size_t(position)] = first;
            first = position;
        }
        m_ids = {};
    }

    int& firstInHash(int id)
    {
        auto first = m_firstOf.find(id);
        return first != m_firstOf.end() ? *first : *m_firstOf.insert(id, -1);
    }

    int firstOf(int id) const
    {
        if (!m_firstById.empty()) {
            const qint64 at = qint64(id) - m_lowId;
            return at >= 0 && at < qint64(m_firstById.size()) ? m_firstById[size_t(at)] : -1;
        }
        return m_firstOf.value(id, -1);
    }

    // Calls f(position) for every product whose id the row's key holds; rows
    // whose key is null or names no listed product belong to nobody.
    template<class Rows, class F> void forOwners(const Rows& rows, int key, F&& f)
    {
        if (rows.isNull(key))
            return;
        for (int at = firstOf(rows.toInt(key)); at >= 0; at = m_next[size_t(at)])
            f(at);
    }

    // The tiers are gathered as they arrive, while the driver reads on, each
    // beside the tiers of the products placed by the same thread (see
    // placeTiers) and counted per product.
    template<class Rows> void addTiers(Rows& rows)
    {
        if (m_items.isEmpty() || !rows.read())
            return;
        const int key = columnOf(rows, QStringLiteral("ProductId"));
        const int id = columnOf(rows, QStringLiteral("Id"));
        const int price = columnOf(rows, QStringLiteral("Price"));
        const int qty = columnOf(rows, QStringLiteral("Quantity"));
        indexIds();
        const qsizetype products = m_items.size();
        const int parts = products < PlacedAlone ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        std::vector<std::vector<std::pair<int, std::shared_ptr<TierPrice>>>> tiers(
            static_cast<size_t>(parts));  // in row order
        std::vector<int> counts(size_t(products), 0);
        do {
            forOwners(rows, key, [&](int at) {
                auto tier = std::make_shared<TierPrice>();
                tier->Tax = m_exempt[size_t(at)] ? 1.0 : m_taxvalue;
                tier->SetId(rows.toInt(id));
                tier->SetPrice(rows.toDouble(price));
                tier->SetQty(rows.toInt(qty));
                ++counts[size_t(at)];
                tiers[size_t(qsizetype(at) * parts / products)].emplace_back(at, std::move(tier));
            });
        } while (rows.read());
        placeTiers(tiers, counts);
    }

    // Each product's tiers in one allocation, in row order, then by Qty. A
    // big list is shared out by product ranges among a few threads: the
    // placing touches every product and tier once more, and the call waits
    // for it.
    void placeTiers(std::vector<std::vector<std::pair<int, std::shared_ptr<TierPrice>>>>& tiers,
                    const std::vector<int>& counts)
    {
        const int parts = int(tiers.size());
        const qsizetype products = m_items.size();
        std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
        const auto place = [&](int part) {
            try {
                placeTiers(tiers[size_t(part)], counts, products * part / parts, products * (part + 1) / parts);
            } catch (...) {
                failures[size_t(part)] = std::current_exception();
            }
        };
        std::vector<std::thread> helpers;
        for (int part = 1; part < parts; ++part)
            helpers.emplace_back(place, part);
        place(0);
        for (std::thread& helper : helpers)
            helper.join();
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
    }

    // The tiers of the products at positions [from, to).
    void placeTiers(std::vector<std::pair<int, std::shared_ptr<TierPrice>>>& tiers, const std::vector<int>& counts,
                    qsizetype from, qsizetype to)
    {
        std::vector<QList<std::shared_ptr<TierPrice>>> tiersOf(size_t(to - from));
        for (qsizetype i = from; i < to; ++i)
            tiersOf[size_t(i - from)].reserve(counts[size_t(i)]);
        for (auto& [at, tier] : tiers)
            tiersOf[size_t(at - from)].append(std::move(tier));
        tiers = {};
        for (qsizetype i = from; i < to; ++i) {
            QList<std::shared_ptr<TierPrice>>& own = tiersOf[size_t(i - from)];
            if (own.isEmpty())
                continue;
            sortByQty(own);
            m_items[i]->SetTierPrices(std::make_shared<ObservableList<TierPrice>>(std::move(own)));
        }
    }

    // The first unit row of a product counts.
    template<class Rows> void addUnits(Rows& rows)
    {
        if (m_items.isEmpty() || !rows.read())
            return;
        const int key = columnOf(rows, QStringLiteral("ProductId"));
        const int uom = columnOf(rows, QStringLiteral("UoM"));
        indexIds();
        std::vector<bool> hasUnit(size_t(m_items.size()), false);
        do {
            forOwners(rows, key, [&](int at) {
                if (hasUnit[size_t(at)])
                    return;
                hasUnit[size_t(at)] = true;
                m_items[at]->SetSoldByWeightUoM(textIn(rows, uom));
            });
        } while (rows.read());
    }

    static constexpr qsizetype PlacedAlone = 4096;  // products whose tiers one thread places
    double m_taxvalue;
    bool m_withUnits;
    int m_sets = 0;
    QList<std::shared_ptr<ZOLT_Product>> m_items;
    std::vector<bool> m_exempt;
    std::string m_ascii;  // a text being handed to its product
    std::vector<int> m_ids;  // of the products in list order, until indexed
    bool m_indexed = false;
    std::vector<int> m_next;  // the next product of the same id, or -1
    qint64 m_lowId = 0;
    std::vector<int> m_firstById;  // product id - m_lowId -> first position, or -1
    QHash<int, int> m_firstOf;  // product id -> first position, when the ids are not compact
};

}  // namespace

Models::ObservableListPtr<ZOLT_Product> mapProducts(const SqlTable& products, const SqlTable& tiers,
                                                    const SqlTable* units, double taxvalue)
{
    ProductListBuilder list(taxvalue, units != nullptr);
    const SqlTable* sets[] = {&products, &tiers, units};
    for (int index = 0; index < (units ? 3 : 2); ++index) {
        TableRows rows(sets[index]);
        list.add(rows, index);
    }
    return list.finish({});
}

Models::ObservableListPtr<ZOLT_Product> readProducts(DbCall& call, double taxvalue, bool withUnits, const QString& what)
{
    // The records are made on a thread of their own while the driver reads
    // on; a mapping error waits for the call to end, and the server's wins.
    // The pipe is shared with the call's worker, which may read on after a
    // call given up has returned from here.
    ProductListBuilder list(taxvalue, withUnits);
    auto pipe = std::make_shared<RowPipe>();
    std::exception_ptr mapping;
    std::thread mapper([&] {
        try {
            pipe->consume([&list](RowPipe::Rows& rows, int index) { list.add(rows, index); });
        } catch (...) {
            mapping = std::current_exception();
        }
    });
    try {
        call.read([pipe](SqlRowReader& rows) { pipe->feed(rows); });
    } catch (...) {
        pipe->giveUp();
        mapper.join();
        throw;
    }
    pipe->close();
    mapper.join();
    if (mapping)
        std::rethrow_exception(mapping);
    return list.finish(what);
}

}  // namespace ZOLT::Win10::Core::Helpers::Dal
