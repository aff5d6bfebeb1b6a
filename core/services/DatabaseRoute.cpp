/*
 * Implements the database route. Each override dereferences its record, which APIService has
 * already checked for null, passes it with the other arguments to the matching DAL_ call, and
 * returns that call's result. The class holds no state and lives in an unnamed namespace, so
 * MakeDatabaseRoute is the only way to get one, and it gives a new one each time.
 */
#include "services/DatabaseRoute.h"

#include "data-access/DAL_Categories.h"
#include "data-access/DAL_Customers.h"
#include "data-access/DAL_Manufacturer.h"
#include "data-access/DAL_POS.h"
#include "data-access/DAL_Products.h"

namespace ZOLT::Win10::Core::Services {

using namespace Models;
using Helpers::DAL_Categories;
using Helpers::DAL_Customers;
using Helpers::DAL_Manufacturer;
using Helpers::DAL_POS;
using Helpers::DAL_Products;

namespace {

class DatabaseRoute final : public BackEndRoute
{
public:
    ListPtr<ZOLT_Product> ProductList(double taxvalue, bool withImages) override
    {
        return DAL_Products::ProductsForPOS(taxvalue, withImages);
    }

    QByteArray GetProductImage(int prdId) override { return DAL_Products::GetProductImage(prdId); }

    int NewProduct(const Ptr<ZOLT_Product>& newPrd) override { return DAL_Products::NewProduct(*newPrd); }

    void UpdateProduct(const Ptr<ZOLT_Product>& updPrd) override { DAL_Products::ProductUPdate(*updPrd); }

    void DeleteProduct(int prdId) override { DAL_Products::DeleteProduct(prdId); }

    void UpdateGtin(int prdId, const QString& gtin) override { DAL_Products::UpdateGTIN(prdId, gtin); }

    int AddTier(const Ptr<TierPrice>& tp, int prdId) override { return DAL_Products::AddTierPrice(*tp, prdId); }

    void UpdateTier(const Ptr<TierPrice>& tp) override { DAL_Products::UpdateTierPrice(*tp); }

    void DeleteTier(int tpId) override { DAL_Products::DeleteTierPrice(tpId); }

    ListPtr<ZOLT_Category> Categories() override { return DAL_Categories::Categories(); }

    ListPtr<ZOLT_Product> ProductForCategory(int ctgId, double taxvalue) override
    {
        return DAL_Categories::ProductsForCategory(ctgId, taxvalue);
    }

    int AddCetegory(const QString& ctgName, int parentId) override
    {
        return DAL_Categories::AddNewCategory(ctgName, parentId);
    }

    void DeleteCetegory(int ctgId) override { DAL_Categories::DeleteCategory(ctgId); }

    void UpdateProductCetegory(int ctgId, int prdId) override { DAL_Categories::UpdateProductCategory(ctgId, prdId); }

    ListPtr<ZOLT_Manufacturer> Manufacturers() override { return DAL_Manufacturer::Manufacturers(); }

    ListPtr<ZOLT_Product> ProductsForManufacturer(int mfgid, double taxvalue) override
    {
        return DAL_Manufacturer::ProductsForManufacturer(mfgid, taxvalue);
    }

    int SaveManufacturer(const Ptr<ZOLT_Manufacturer>& mfg) override
    {
        // The returned id is read from mfg after Save, so it is whatever id Save leaves in the
        // record.
        DAL_Manufacturer::Save(*mfg);
        return mfg->id();
    }

    void DeleteManufacturer(int mfgId) override { DAL_Manufacturer::Delete(mfgId); }

    void UpdateProductManafucturer(int mfgId, int prdId) override
    {
        DAL_Manufacturer::UpdateProductManufacturer(mfgId, prdId);
    }

    // The procedure has no place for the order's IdempotencyKey.
    int SubmitOrder(const Ptr<POSOrder>& pOrd) override { return DAL_POS::SubmitOrder(*pOrd); }

    ListPtr<ZOLT_Customer> CustomerList() override { return DAL_Customers::GetCustomers(); }

    Ptr<ZOLT_Customer> SaveCustomer(const Ptr<ZOLT_Customer>& cust) override
    {
        // An id above zero updates the stored customer. Zero or a negative id adds one and writes
        // the new id back, so a second save of the same object takes the update branch. Example:
        // CustomerId 0, AddCustomer returns 17, CustomerId becomes 17, and the next save calls
        // UpdateCustomer.
        if (cust->CustomerId() > 0)
            DAL_Customers::UpdateCustomer(*cust);
        else
            cust->SetCustomerId(DAL_Customers::AddCustomer(*cust));
        return cust;
    }

    Ptr<CustomerAdress> SaveAddress(const Ptr<CustomerAdress>& adr) override
    {
        // No new-or-existing test here: the one procedure call both adds and updates, and the id
        // it returns replaces AddressId.
        adr->SetAddressId(DAL_Customers::AddUpdateCustomerAddress(*adr));
        return adr;
    }

    void AddCustomerAddress(int adrid, int custid) override { DAL_Customers::AddCustomerAddress(adrid, custid); }
};

}  // namespace

// A fresh, stateless route each time; the caller owns it.
std::unique_ptr<BackEndRoute> MakeDatabaseRoute()
{
    return std::make_unique<DatabaseRoute>();
}

}  // namespace ZOLT::Win10::Core::Services
