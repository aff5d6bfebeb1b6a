/*
 * Carries out each APIService operation by building a route object from UseAPI and APIBaseUrl,
 * handing the arguments to it, and letting the route go when the statement ends. Record arguments
 * pass through Required, so a null one throws before any route method runs. The picture and report
 * calls skip the routes and go to the DAL_ classes directly. Two deletes and one reassignment run
 * through DatabaseThenWeb, and MayHaveTakenEffect lets callers tell, after a throw, whether a
 * changing call may have landed.
 */
#include "services/APIService.h"

#include "data-access/DAL_Products.h"
#include "data-access/SqlClient/SqlException.h"
#include "services/BackEndRoute.h"
#include "services/DatabaseRoute.h"
#include "services/Http/HttpError.h"
#include "services/WebRoute.h"

#include <stdexcept>

namespace ZOLT::Win10::Core::Services {

using namespace Models;
using Helpers::DAL_Products;
using Helpers::DAL_Reports;

namespace {

// The record an operation works on; a missing one is a caller's mistake.
template<class T> const std::shared_ptr<T>& Required(const std::shared_ptr<T>& record)
{
    // Returns the very reference it was given, so the caller hands the record straight on. In a
    // call such as Route()->NewProduct(Required(p)), C++17 makes the route before the argument is
    // checked, so a throw here leaves a route made but none of its methods run.
    if (!record)
        throw std::invalid_argument("The data operation was given no record.");
    return record;
}

// The three operations that use both routes: on the database route the web
// service hears of the change as well, once the database has made it (a
// failing database step sends nothing; a failing request after it leaves the
// change made). On the web route only the request goes. Both the route and the
// web address are read when the call starts.
template<class Operation> void DatabaseThenWeb(const Operation& operation)
{
    const auto web = MakeWebRoute(APIService::APIBaseUrl);
    if (!APIService::UseAPI)
        operation(*MakeDatabaseRoute());
    operation(*web);
}

}  // namespace

// A new route object for each call, so a change to UseAPI or APIBaseUrl counts from the next call
// on; the calling statement owns the object and frees it when it ends.
std::unique_ptr<BackEndRoute> APIService::Route()
{
    return UseAPI ? MakeWebRoute(APIBaseUrl) : MakeDatabaseRoute();
}

ObservableListPtr<ZOLT_Product> APIService::ProductList(double taxvalue, bool withImages)
{
    return Route()->ProductList(taxvalue, withImages);
}

QByteArray APIService::GetProductImage(int prdId)
{
    return Route()->GetProductImage(prdId);
}

int APIService::NewProduct(const Ptr<ZOLT_Product>& newPrd)
{
    return Route()->NewProduct(Required(newPrd));
}

void APIService::UpdateProduct(const Ptr<ZOLT_Product>& updPrd)
{
    Route()->UpdateProduct(Required(updPrd));
}

void APIService::DeleteProduct(int prdId)
{
    Route()->DeleteProduct(prdId);
}

void APIService::UpdateGtin(int prdId, const QString& gtin)
{
    Route()->UpdateGtin(prdId, gtin);
}

void APIService::NewPicture(const QByteArray& imgBytes, int prdId)
{
    // Always the database, whatever UseAPI says; the DAL_ call takes the product id first, the
    // bytes second.
    DAL_Products::SaveNewPic(prdId, imgBytes);
}

int APIService::AddTier(const Ptr<TierPrice>& tp, int prdId)
{
    return Route()->AddTier(Required(tp), prdId);
}

void APIService::UpdateTier(const Ptr<TierPrice>& tp)
{
    Route()->UpdateTier(Required(tp));
}

void APIService::DeleteTier(int tpId)
{
    Route()->DeleteTier(tpId);
}

ObservableListPtr<ZOLT_Category> APIService::Categories()
{
    return Route()->Categories();
}

ObservableListPtr<ZOLT_Product> APIService::ProductForCategory(int ctgId, double taxvalue)
{
    return Route()->ProductForCategory(ctgId, taxvalue);
}

int APIService::AddCetegory(const QString& ctgName, int parentId)
{
    return Route()->AddCetegory(ctgName, parentId);
}

void APIService::DeleteCetegory(int ctgId)
{
    // With UseAPI false the category is deleted in the database and then the web request goes;
    // with it true only the request goes.
    DatabaseThenWeb([&](BackEndRoute& route) { route.DeleteCetegory(ctgId); });
}

void APIService::UpdateProductCetegory(int ctgId, int prdId)
{
    Route()->UpdateProductCetegory(ctgId, prdId);
}

ObservableListPtr<ZOLT_Manufacturer> APIService::Manufacturers()
{
    return Route()->Manufacturers();
}

ObservableListPtr<ZOLT_Product> APIService::ProductsForManufacturer(int mfgid, double taxvalue)
{
    return Route()->ProductsForManufacturer(mfgid, taxvalue);
}

int APIService::SaveManufacturer(const Ptr<ZOLT_Manufacturer>& mfg)
{
    return Route()->SaveManufacturer(Required(mfg));
}

void APIService::DeleteManufacturer(int mfgId)
{
    DatabaseThenWeb([&](BackEndRoute& route) { route.DeleteManufacturer(mfgId); });
}

void APIService::UpdateProductManafucturer(int mfgId, int prdId)
{
    DatabaseThenWeb([&](BackEndRoute& route) { route.UpdateProductManafucturer(mfgId, prdId); });
}

int APIService::SubmitOrder(const Ptr<POSOrder>& pOrd)
{
    return Route()->SubmitOrder(Required(pOrd));
}

bool APIService::MayHaveTakenEffect(const std::exception& error)
{
    // Only these two error types know whether their command reached the back end, and each answers
    // for itself. Any other exception type gives false, including the std::invalid_argument that
    // Required throws before a route method runs.
    if (const auto* http = dynamic_cast<const HttpError*>(&error))
        return http->mayHaveTakenEffect();
    if (const auto* sql = dynamic_cast<const Helpers::SqlException*>(&error))
        return sql->mayHaveTakenEffect();
    return false;
}

ObservableListPtr<ZOLT_Customer> APIService::CustomerList()
{
    return Route()->CustomerList();
}

std::shared_ptr<ZOLT_Customer> APIService::SaveCustomer(const Ptr<ZOLT_Customer>& cust)
{
    // The result is cust itself on the database route and a new object on the web route, so
    // callers go on with the returned record.
    return Route()->SaveCustomer(Required(cust));
}

std::shared_ptr<CustomerAdress> APIService::SaveAddress(const Ptr<CustomerAdress>& adr)
{
    return Route()->SaveAddress(Required(adr));
}

void APIService::AddCustomerAddress(int adrid, int custid)
{
    Route()->AddCustomerAddress(adrid, custid);
}

Helpers::SqlTable APIService::GetSalesReport(const QDateTime& dtFrom, const QDateTime& dtTo)
{
    // The reports read the database directly, whatever UseAPI says.
    return DAL_Reports::GetSalesReport(dtFrom, dtTo);
}

RecordList<SalesReport> APIService::GetSalesReportData(const QDateTime& dtFrom, const QDateTime& dtTo)
{
    return DAL_Reports::GetSalesReportData(dtFrom, dtTo);
}

Helpers::SqlTable APIService::GetOrderSummary(const QDateTime& dtFrom, const QDateTime& dtTo)
{
    return DAL_Reports::GetOrderSummary(dtFrom, dtTo);
}

RecordList<OrdSumDetail> APIService::GetOrderSummaryData(const QDateTime& dtFrom, const QDateTime& dtTo)
{
    return DAL_Reports::GetOrderSummaryData(dtFrom, dtTo);
}

}  // namespace ZOLT::Win10::Core::Services
