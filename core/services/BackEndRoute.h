#pragma once
// The two ways to the back office behind one interface: DatabaseRoute calls
// the stored procedures (the DAL_ classes), WebRoute sends one request to the
// data web service. APIService picks one per call from UseAPI and hands the
// call on; it checks records for null first, so a route is never given none.
//
// What each operation returns is the same on both routes unless said here.

#include "models/CustomerAdress.h"
#include "models/ObservableList.h"
#include "models/POSOrder.h"
#include "models/TierPrice.h"
#include "models/ZOLT_Category.h"
#include "models/ZOLT_Customer.h"
#include "models/ZOLT_Manufacturer.h"
#include "models/ZOLT_Product.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace ZOLT::Win10::Core::Services {

class BackEndRoute
{
public:
    template<class T> using ListPtr = Models::ObservableListPtr<T>;
    template<class T> using Ptr = std::shared_ptr<T>;

    virtual ~BackEndRoute() = default;

    virtual ListPtr<Models::ZOLT_Product> ProductList(double taxvalue, bool withImages) = 0;
    // The picture, or a null byte array when the product has none.
    virtual QByteArray GetProductImage(int prdId) = 0;
    // The new product's id; -5 is a duplicate GTIN, other negatives a failure.
    virtual int NewProduct(const Ptr<Models::ZOLT_Product>& newPrd) = 0;
    virtual void UpdateProduct(const Ptr<Models::ZOLT_Product>& updPrd) = 0;
    virtual void DeleteProduct(int prdId) = 0;
    virtual void UpdateGtin(int prdId, const QString& gtin) = 0;
    virtual int AddTier(const Ptr<Models::TierPrice>& tp, int prdId) = 0;
    virtual void UpdateTier(const Ptr<Models::TierPrice>& tp) = 0;
    virtual void DeleteTier(int tpId) = 0;

    virtual ListPtr<Models::ZOLT_Category> Categories() = 0;
    virtual ListPtr<Models::ZOLT_Product> ProductForCategory(int ctgId, double taxvalue) = 0;
    virtual int AddCetegory(const QString& ctgName, int parentId) = 0;
    virtual void DeleteCetegory(int ctgId) = 0;
    virtual void UpdateProductCetegory(int ctgId, int prdId) = 0;

    virtual ListPtr<Models::ZOLT_Manufacturer> Manufacturers() = 0;
    virtual ListPtr<Models::ZOLT_Product> ProductsForManufacturer(int mfgid, double taxvalue) = 0;
    // Database: mfg gets its stored id, which is returned. Web: the service's
    // id is returned and mfg is left as it is.
    virtual int SaveManufacturer(const Ptr<Models::ZOLT_Manufacturer>& mfg) = 0;
    virtual void DeleteManufacturer(int mfgId) = 0;
    virtual void UpdateProductManafucturer(int mfgId, int prdId) = 0;

    // The new order's id.
    virtual int SubmitOrder(const Ptr<Models::POSOrder>& pOrd) = 0;

    virtual ListPtr<Models::ZOLT_Customer> CustomerList() = 0;
    // Database: cust itself, with its new id when it was added. Web: a new
    // record read from the reply.
    virtual Ptr<Models::ZOLT_Customer> SaveCustomer(const Ptr<Models::ZOLT_Customer>& cust) = 0;
    // Database: adr itself with its stored AddressId. Web: a new record read
    // from the reply.
    virtual Ptr<Models::CustomerAdress> SaveAddress(const Ptr<Models::CustomerAdress>& adr) = 0;
    virtual void AddCustomerAddress(int adrid, int custid) = 0;
};

}  // namespace ZOLT::Win10::Core::Services
