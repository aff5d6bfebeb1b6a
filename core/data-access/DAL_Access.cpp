#include "data-access/DAL_Access.h"

#include "models/BackEndWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <functional>
#include <thread>

#include "data-access/SqlClient/SqlException.h"

#include <algorithm>
#include <atomic>

namespace ZOLT::Win10::Core::Helpers::Dal {

using Models::ObservableList;
using Models::TierPrice;
using Models::ZOLT_Product;
namespace {

std::atomic<ConnectionStringSource> s_connectionStringSource{nullptr};

QString CurrentConnectionString()
{
    const ConnectionStringSource source = s_connectionStringSource.load();
    if (!source)
        throw SqlException(QStringLiteral("No connection string is configured for the database."));
    return source();
}

}  // namespace

void SetConnectionStringSource(ConnectionStringSource source)
{
    s_connectionStringSource.store(source);
}

DbCall::DbCall(const QString& commandText, SqlCommandType type)
    : m_connection(CurrentConnectionString()),
      m_command(commandText, &m_connection, type)
{}

DbCall& DbCall::add(const QString& name, const SqlValue& value)
{
    m_command.addWithValue(name, value);
    return *this;
}

namespace {

// Runs a call's work on a worker thread while the UI thread waits in an event
// loop without user input: the window repaints and can say what the till
// waits for, and no click re-enters the handler. Off the UI thread the work
// runs in place.
void WaitFor(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    const Models::BackEndWait::Scope waiting(QStringLiteral("the database"));
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

// The command on an open connection: a failure of the client's own (no
// server error number) after the command went out leaves its effect unknown.
template<class Work> void Execute(SqlConnection& connection, Work&& work)
{
    connection.open();
    try {
        work();
    } catch (SqlException& e) {
        if (e.number() == 0)
            e.setMayHaveTakenEffect(true);
        throw;
    }
    connection.close();
}

}  // namespace

void DbCall::nonQuery()
{
    WaitFor([this] { Execute(m_connection, [this] { m_command.executeNonQuery(); }); });
}

std::optional<SqlValue> DbCall::scalar()
{
    std::optional<SqlValue> value;
    WaitFor([&] { Execute(m_connection, [&] { value = m_command.executeScalar(); }); });
    return value;
}

QList<SqlTable> DbCall::fill()
{
    QList<SqlTable> tables;
    WaitFor([&] { Execute(m_connection, [&] { tables = m_command.fill(); }); });
    return tables;
}

QString textOf(const SqlValue& value)
{
    QString text = value.toText();
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

int intOrZero(const SqlValue& value)
{
    return value.isNull() ? 0 : value.toInt();
}

double doubleOrZero(const SqlValue& value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

int scalarInt(const std::optional<SqlValue>& scalar)
{
    return scalar ? scalar->toInt() : 0;
}

SqlValue decimalValue(double value)
{
    SqlDecimal d;
    const QString digits = Models::Decimal::FromDouble(value).toString();
    if (!SqlDecimal::fromText(digits, &d))
        throw SqlException(QStringLiteral("The number %1 cannot be sent as a decimal.").arg(digits));
    return SqlValue(d);
}

Models::Decimal decimalOrZero(const SqlValue& value)
{
    if (value.isNull())
        return {};
    // A float column reads as the decimal of its 15 significant digits, as a
    // price sent the other way does (0.1 + 0.2 is 0.3, not 0.30000000000000004).
    if (value.type() == SqlType::Float)
        return Models::Decimal::FromDouble(value.toDouble());
    return Models::Decimal::Parse(value.toDecimal().digits);
}

qsizetype characterCount(const QString& text)
{
    qsizetype n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

void requireResultSets(const QList<SqlTable>& sets, int count, const QString& what)
{
    if (sets.size() < count)
        throw SqlException(
            QStringLiteral("%1 needs %2 result sets; the database returned %3.").arg(what).arg(count).arg(sets.size()));
}

int column(const SqlTable& table, const QString& name)
{
    const int index = table.columnIndex(name);
    if (index < 0)
        throw SqlException(QStringLiteral("Column '%1' does not belong to the result.").arg(name));
    return index;
}

RowGroups::RowGroups(const SqlTable& table, const char* keyColumn)
{
    if (table.rows.isEmpty())
        return;
    const int key = column(table, QLatin1String(keyColumn));
    m_next.assign(size_t(table.rowCount()), -1);
    m_ends.reserve(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        const SqlValue& owner = table.rows[r][key];
        if (owner.isNull())
            continue;
        auto ends = m_ends.find(owner.toInt());
        if (ends == m_ends.end()) {
            m_ends.insert(owner.toInt(), {r, r});
        } else {
            m_next[size_t(ends->second)] = r;
            ends->second = r;
        }
    }
}

namespace {

struct ProductColumns
{
    explicit ProductColumns(const SqlTable& t)
        : productId(column(t, QStringLiteral("ProductId"))),
          active(column(t, QStringLiteral("Active"))),
          name(column(t, QStringLiteral("Name"))),
          gtin(column(t, QStringLiteral("Gtin"))),
          sku(column(t, QStringLiteral("Sku"))),
          hasTierPrices(column(t, QStringLiteral("HasTierPrices"))),
          markAsNew(column(t, QStringLiteral("MarkAsnew"))),
          stock(column(t, QStringLiteral("StockQuantity"))),
          minStock(column(t, QStringLiteral("MinStockQuantity"))),
          price(column(t, QStringLiteral("Price"))),
          oldPrice(column(t, QStringLiteral("OldPrice"))),
          shortDescription(column(t, QStringLiteral("ShortDescription"))),
          taxExempt(column(t, QStringLiteral("IsTaxExempt"))),
          image(column(t, QStringLiteral("ImageBinary")))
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

}  // namespace

Models::ObservableListPtr<ZOLT_Product> mapProducts(const SqlTable& products, const SqlTable& tiers,
                                                    const SqlTable* units, double taxvalue)
{
    auto list = std::make_shared<ObservableList<ZOLT_Product>>();
    if (products.rows.isEmpty())
        return list;

    // One pass over each child table; a product then takes its own rows.
    const RowGroups tiersOf(tiers, "ProductId");
    const SqlTable noUnits;
    const RowGroups unitsOf(units ? *units : noUnits, "ProductId");
    const int uomColumn = units && !units->rows.isEmpty() ? column(*units, QStringLiteral("UoM")) : -1;
    int tierId = -1, tierPrice = -1, tierQty = -1;
    if (!tiers.rows.isEmpty()) {
        tierId = column(tiers, QStringLiteral("Id"));
        tierPrice = column(tiers, QStringLiteral("Price"));
        tierQty = column(tiers, QStringLiteral("Quantity"));
    }

    const ProductColumns c(products);
    QList<std::shared_ptr<ZOLT_Product>> items;
    items.reserve(products.rowCount());
    for (const QList<SqlValue>& row : products.rows) {
        auto p = std::make_shared<ZOLT_Product>();
        const int id = row[c.productId].toInt();
        p->SetProductId(id);
        p->SetActive(row[c.active].toBool());
        p->SetName(textOf(row[c.name]));
        p->SetGtin(textOf(row[c.gtin]));
        p->SetSku(textOf(row[c.sku]));
        p->SetHasTierPrices(row[c.hasTierPrices].toBool());
        p->SetMarkAsnew(row[c.markAsNew].toBool());
        p->SetStockQuantity(intOrZero(row[c.stock]));
        p->SetMinStockQty(intOrZero(row[c.minStock]));
        p->SetPrice(doubleOrZero(row[c.price]));
        p->SetOldPrice(doubleOrZero(row[c.oldPrice]));
        p->SetShortDescription(textOf(row[c.shortDescription]));
        const bool taxExempt = row[c.taxExempt].toBool();
        p->SetIsTaxable(!taxExempt);
        const SqlValue& image = row[c.image];
        p->SetImageBinary(image.isNull() ? QByteArray() : image.toBytes());

        // The first unit row of a product counts.
        if (const int unit = uomColumn >= 0 ? unitsOf.first(id) : -1; unit >= 0)
            p->SetSoldByWeightUoM(textOf(units->rows[unit][uomColumn]));

        QList<std::shared_ptr<TierPrice>> productTiers;
        if (const int count = tiersOf.count(id))
            productTiers.reserve(count);
        tiersOf.forEach(id, [&](int r) {
            const QList<SqlValue>& t = tiers.rows[r];
            auto tier = std::make_shared<TierPrice>();
            tier->Tax = taxExempt ? 1.0 : taxvalue;
            tier->SetId(t[tierId].toInt());
            tier->SetPrice(t[tierPrice].toDouble());
            tier->SetQty(t[tierQty].toInt());
            productTiers.append(std::move(tier));
        });
        sortByQty(productTiers);
        // A new product comes with a fresh empty tier list of its own: it takes the tiers.
        if (const auto own = p->TierPrices())
            own->reset(std::move(productTiers));
        else
            p->SetTierPrices(std::make_shared<ObservableList<TierPrice>>(std::move(productTiers)));
        items.append(std::move(p));
    }
    list->reset(std::move(items));
    return list;
}

}  // namespace ZOLT::Win10::Core::Helpers::Dal
