#pragma once
// The manufacturer procedures: the list with product counts, the products of
// one manufacturer, saving (new or changed) and deleting, a product's manufacturer.

#include "models/ObservableList.h"
#include "models/ZOLT_Manufacturer.h"
#include "models/ZOLT_Product.h"

namespace ZOLT::Win10::Core::Helpers {

class DAL_Manufacturer
{
public:
    static Models::ObservableListPtr<Models::ZOLT_Manufacturer> Manufacturers();
    // The products have tiers but no unit of weight.
    static Models::ObservableListPtr<Models::ZOLT_Product> ProductsForManufacturer(int mfgId, double taxvalue);
    // Creates or updates by the record's id, then writes the id that the database gives back into it.
    static void Save(Models::ZOLT_Manufacturer& manufacturer);
    static void Delete(int id);
    static void UpdateProductManufacturer(int mfgId, int prdId);
};

}  // namespace ZOLT::Win10::Core::Helpers
