#pragma once
// The one door through which the screens read and change the catalogue and
// submit orders. Each call picks its route once, when it starts, from UseAPI
// (and the web route's address from APIBaseUrl) and hands itself on:
// DatabaseRoute calls the stored procedures (the DAL_ classes), WebRoute
// sends one request to the data web service (BackEndRoute.h). The picture
// and report operations always use the database. DeleteCetegory,
// DeleteManufacturer and UpdateProductManafucturer use both routes: on the
// database route they also send their web request afterwards.
//
// Everything is synchronous on the caller's (UI) thread and nothing is caught:
// HttpError for the transport and a failure status, Models::ZoltError (and
// JsonError) for a reply of the wrong kind, std::invalid_argument for a value
// that cannot travel (a null record included), and the DAL_ errors unchanged
// on the database route.

#include "data-access/DAL_Reports.h"
#include "models/CustomerAdress.h"
#include "models/ObservableList.h"
#include "models/POSOrder.h"
#include "models/TierPrice.h"
#include "models/ZOLT_Category.h"
#include "models/ZOLT_Customer.h"
#include "models/ZOLT_Manufacturer.h"
#include "models/ZOLT_Product.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>
#include <memory>

namespace ZOLT::Win10::Core::Services {

class BackEndRoute;

class APIService
{
public:
    template<class T> using ListPtr = Models::ObservableListPtr<T>;
    template<class T> using Ptr = std::shared_ptr<T>;

    // true: the web route; false: the database route. Set by the app at start
    // and by the settings screen; read on the UI thread only.
    static inline bool UseAPI = false;
    // The data web service; the app replaces it at start with the setting.
    static inline QString APIBaseUrl = QStringLiteral("http://localhost:5000/");

    static ListPtr<Models::ZOLT_Product> ProductList(double taxvalue, bool withImages);
    // The picture, or a null byte array when the product has none.
    static QByteArray GetProductImage(int prdId);
    // The new product's id; -5 is a duplicate GTIN, other negatives a failure.
    static int NewProduct(const Ptr<Models::ZOLT_Product>& newPrd);
    static void UpdateProduct(const Ptr<Models::ZOLT_Product>& updPrd);
    static void DeleteProduct(int prdId);
    static void UpdateGtin(int prdId, const QString& gtin);
    static void NewPicture(const QByteArray& imgBytes, int prdId);  // database only
    static int AddTier(const Ptr<Models::TierPrice>& tp, int prdId);
    static void UpdateTier(const Ptr<Models::TierPrice>& tp);
    static void DeleteTier(int tpId);

    static ListPtr<Models::ZOLT_Category> Categories();
    static ListPtr<Models::ZOLT_Product> ProductForCategory(int ctgId, double taxvalue);
    static int AddCetegory(const QString& ctgName, int parentId);
    static void DeleteCetegory(int ctgId);  // both routes: database, then web too
    static void UpdateProductCetegory(int ctgId, int prdId);

    static ListPtr<Models::ZOLT_Manufacturer> Manufacturers();
    static ListPtr<Models::ZOLT_Product> ProductsForManufacturer(int mfgid, double taxvalue);
    // Database route: mfg gets its stored id, which is returned. Web route:
    // the service's id is returned and mfg is left as it is.
    static int SaveManufacturer(const Ptr<Models::ZOLT_Manufacturer>& mfg);
    static void DeleteManufacturer(int mfgId);  // both routes: database, then web too
    static void UpdateProductManafucturer(int mfgId, int prdId);  // both routes: database, then web too

    // The web route sends the order's IdempotencyKey (when it has one) as the
    // header "Idempotency-Key"; the procedure has no place for it.
    static int SubmitOrder(const Ptr<Models::POSOrder>& pOrd);

    // Whether a failed operation that changes data may still have been
    // carried out: the request or command reached the back end and the
    // answer was lost (HttpError / SqlException mayHaveTakenEffect).
    static bool MayHaveTakenEffect(const std::exception& error);

    static ListPtr<Models::ZOLT_Customer> CustomerList();
    // Database route: cust itself, with its new id when it was added. Web
    // route: a new record read from the reply.
    static Ptr<Models::ZOLT_Customer> SaveCustomer(const Ptr<Models::ZOLT_Customer>& cust);
    // Database route: adr itself with its stored AddressId. Web route: a new
    // record read from the reply.
    static Ptr<Models::CustomerAdress> SaveAddress(const Ptr<Models::CustomerAdress>& adr);
    static void AddCustomerAddress(int adrid, int custid);

    // Database only.
    static Helpers::SqlTable GetSalesReport(const QDateTime& dtFrom, const QDateTime& dtTo);
    static Models::RecordList<Models::SalesReport> GetSalesReportData(const QDateTime& dtFrom, const QDateTime& dtTo);
    static Helpers::SqlTable GetOrderSummary(const QDateTime& dtFrom, const QDateTime& dtTo);
    static Models::RecordList<Models::OrdSumDetail> GetOrderSummaryData(const QDateTime& dtFrom, const QDateTime& dtTo);

private:
    // The route of one call, as UseAPI and APIBaseUrl stand now.
    static std::unique_ptr<BackEndRoute> Route();
};

}  // namespace ZOLT::Win10::Core::Services
