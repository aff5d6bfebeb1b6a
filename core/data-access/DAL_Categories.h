#pragma once
// The category procedures: the category list with product counts, the
// products of one category, new and deleted categories, a product's category.

#include "models/ObservableList.h"
#include "models/ZOLT_Category.h"
#include "models/ZOLT_Product.h"

#include <QString>

namespace ZOLT::Win10::Core::Helpers {

class DAL_Categories
{
public:
    static Models::ObservableListPtr<Models::ZOLT_Category> Categories();
    // The products have tiers but no unit of weight.
    static Models::ObservableListPtr<Models::ZOLT_Product> ProductsForCategory(int ctgId, double taxvalue);
    // The new category's id.
    static int AddNewCategory(const QString& ctgName, int parentId);
    static void DeleteCategory(int ctgId);
    static void UpdateProductCategory(int ctgId, int prdId);
};

}  // namespace ZOLT::Win10::Core::Helpers
