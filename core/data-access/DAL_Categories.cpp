#include "data-access/DAL_Categories.h"

#include "data-access/DAL_Access.h"

namespace ZOLT::Win10::Core::Helpers {

using namespace Dal;
using Models::ObservableList;
using Models::ObservableListPtr;
using Models::ZOLT_Category;
using Models::ZOLT_Product;

ObservableListPtr<ZOLT_Category> DAL_Categories::Categories()
{
    DbCall call(QStringLiteral("Select * from DRUFT.Categories"), SqlCommandType::Text);
    const QList<SqlTable> sets = call.fill();
    auto list = std::make_shared<ObservableList<ZOLT_Category>>();
    if (sets.isEmpty() || sets[0].rows.isEmpty())
        return list;
    const SqlTable& t = sets[0];
    const int id = column(t, QStringLiteral("Id")), name = column(t, QStringLiteral("Name")),
              parent = column(t, QStringLiteral("ParentCategoryId")), total = column(t, QStringLiteral("Total")),
              active = column(t, QStringLiteral("Active"));
    QList<std::shared_ptr<ZOLT_Category>> items;
    items.reserve(t.rowCount());
    for (const QList<SqlValue>& row : t.rows) {
        auto c = std::make_shared<ZOLT_Category>();
        c->SetId(row[id].toInt());
        c->SetName(textOf(row[name]));
        c->SetParentCategoryId(row[parent].toInt());
        c->SetTotalCount(row[total].toInt());
        c->SetPublishedCount(row[active].toInt());
        items.append(std::move(c));
    }
    list->reset(std::move(items));
    return list;
}

ObservableListPtr<ZOLT_Product> DAL_Categories::ProductsForCategory(int ctgId, double taxvalue)
{
    DbCall call(QStringLiteral("DRUFT.ProductsByCategoryId"));
    // The client puts the '@' in front.
    call.add(QStringLiteral("CtgId"), ctgId);
    const QList<SqlTable> sets = call.fill();
    requireResultSets(sets, 2, QStringLiteral("The products of a category"));
    return mapProducts(sets[0], sets[1], nullptr, taxvalue);
}

int DAL_Categories::AddNewCategory(const QString& ctgName, int parentId)
{
    DbCall call(QStringLiteral("DRUFT.AddCategory"));
    call.add(QStringLiteral("@ParentId"), parentId).add(QStringLiteral("@CtgName"), ctgName);
    return scalarInt(call.scalar());
}

void DAL_Categories::DeleteCategory(int ctgId)
{
    DbCall(QStringLiteral("DRUFT.DeleteCategory")).add(QStringLiteral("@CtgId"), ctgId).nonQuery();
}

void DAL_Categories::UpdateProductCategory(int ctgId, int prdId)
{
    DbCall call(QStringLiteral("DRUFT.AddUpdateProductCategory"));
    call.add(QStringLiteral("@ProductId"), prdId).add(QStringLiteral("@CtgId"), ctgId).nonQuery();
}

} // namespace ZOLT::Win10::Core::Helpers
