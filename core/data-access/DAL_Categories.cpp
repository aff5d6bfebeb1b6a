/*
 * Each category call builds one DbCall, adds its parameters and runs it once. The list is a text
 * query mapped row by row, the products are read as they arrive, and the rest are stored
 * procedures returning a new id or nothing.
 */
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
    // With no result set, firstTable gives an empty table, and mapRows then returns an empty list
    // without looking up columns.
    const QList<SqlTable> sets = call.fill();
    static constexpr std::array kColumns{"Id", "Name", "ParentCategoryId", "Total", "Active"};
    return std::make_shared<ObservableList<ZOLT_Category>>(mapRows<ZOLT_Category>(
        firstTable(sets), kColumns, [](ZOLT_Category& ctg, const QList<SqlValue>& row, const auto& c) {
            ctg.SetId(row[c[0]].toInt());
            ctg.SetName(textOf(row[c[1]]));
            ctg.SetParentCategoryId(row[c[2]].toInt());
            // Total fills the total count and Active the published count.
            ctg.SetTotalCount(row[c[3]].toInt());
            ctg.SetPublishedCount(row[c[4]].toInt());
        }));
}

ObservableListPtr<ZOLT_Product> DAL_Categories::ProductsForCategory(int ctgId, double taxvalue)
{
    DbCall call(QStringLiteral("DRUFT.ProductsByCategoryId"));
    // The client puts the '@' in front.
    call.add(QStringLiteral("CtgId"), ctgId);
    // false: no unit result set is expected.
    return readProducts(call, taxvalue, false, QStringLiteral("The products of a category"));
}

int DAL_Categories::AddNewCategory(const QString& ctgName, int parentId)
{
    DbCall call(QStringLiteral("DRUFT.AddCategory"));
    call.add(QStringLiteral("@ParentId"), parentId).add(QStringLiteral("@CtgName"), ctgName);
    return scalarInt(call.scalar());
}

void DAL_Categories::DeleteCategory(int ctgId)
{
    // The temporary lives to the end of the full expression, so add and nonQuery both run on it.
    DbCall(QStringLiteral("DRUFT.DeleteCategory")).add(QStringLiteral("@CtgId"), ctgId).nonQuery();
}

void DAL_Categories::UpdateProductCategory(int ctgId, int prdId)
{
    DbCall call(QStringLiteral("DRUFT.AddUpdateProductCategory"));
    call.add(QStringLiteral("@ProductId"), prdId).add(QStringLiteral("@CtgId"), ctgId).nonQuery();
}

}  // namespace ZOLT::Win10::Core::Helpers
