#include "services/APIService.h"

#include "conversion/Json.h"
#include "data-access/DAL_Categories.h"
#include "data-access/DAL_Customers.h"
#include "data-access/DAL_Manufacturer.h"
#include "data-access/DAL_POS.h"
#include "data-access/DAL_Products.h"
#include "data-access/SqlClient/SqlException.h"
#include "models/Errors.h"
#include "services/Http/HttpClient.h"
#include "services/Http/PathFormat.h"

#include <limits>
#include <stdexcept>

namespace ZOLT::Win10::Core::Services {

using namespace Models;
using Helpers::DAL_Categories;
using Helpers::DAL_Customers;
using Helpers::DAL_Manufacturer;
using Helpers::DAL_POS;
using Helpers::DAL_Products;
using Helpers::DAL_Reports;
using Helpers::Json;

namespace {

const QByteArray Get = QByteArrayLiteral("GET");
const QByteArray Post = QByteArrayLiteral("POST");
const QByteArray Put = QByteArrayLiteral("PUT");
const QByteArray Delete = QByteArrayLiteral("DELETE");

// The reply as a decimal integer: white space around it and one leading sign
// are allowed, nothing else (not a JSON string, not a fraction, not empty).
int ReadInteger(const QString& reply)
{
    const QString text = reply.trimmed();
    qsizetype digits = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    bool ok = digits < text.size();
    for (qsizetype i = digits; ok && i < text.size(); ++i)
        ok = text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
    const qint64 value = ok ? text.toLongLong(&ok) : 0;
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ZoltError(
            QStringLiteral("The data service answered \"%1\" where a whole number was expected.").arg(reply.left(80)));
    return int(value);
}

template<class T> ObservableListPtr<T> ReadList(const QString& reply)
{
    auto list = Json::ToObject<ObservableListPtr<T>>(reply);
    if (!list)
        throw ZoltError(QStringLiteral("The data service answered null where a list was expected."));
    return list;
}

template<class T> std::shared_ptr<T> ReadRecord(const QString& reply)
{
    auto record = Json::ToObject<std::shared_ptr<T>>(reply);
    if (!record)
        throw ZoltError(QStringLiteral("The data service answered null where a record was expected."));
    return record;
}

// The record an operation works on; a missing one is a caller's mistake.
template<class T> const std::shared_ptr<T>& Required(const std::shared_ptr<T>& record)
{
    if (!record)
        throw std::invalid_argument("The data operation was given no record.");
    return record;
}

}  // namespace

// One web-route request. The base address is read when the call starts.
class WebCall
{
public:
    WebCall() : m_base(APIService::APIBaseUrl) {}

    // An extra header of this call (a later value for the same name wins).
    WebCall& header(const QByteArray& name, const QByteArray& value)
    {
        m_headers.append({name, value});
        return *this;
    }

    QString operator()(const QByteArray& verb, const QString& pattern, const QList<PathValue>& values = {},
                       const std::optional<QString>& body = std::nullopt) const
    {
        const auto client = APIService::GetWebClient(m_base);
        for (const auto& [name, value] : m_headers)
            client->setHeader(name, value);
        return client->send(verb, FormatPath(pattern, values), verb == Get ? body : body.value_or(QString()));
    }

private:
    QString m_base;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};

std::unique_ptr<HttpClient> APIService::GetWebClient(const QString& baseUrl)
{
    auto client = std::make_unique<HttpClient>();
    client->setHeader("accept", "application/json");
    client->setHeader("content-type", "application/json");
    client->setBaseAddress(baseUrl);
    return client;
}

ObservableListPtr<ZOLT_Product> APIService::ProductList(double taxvalue, bool withImages)
{
    if (!UseAPI)
        return DAL_Products::ProductsForPOS(taxvalue, withImages);
    return ReadList<ZOLT_Product>(WebCall()(Get, QStringLiteral("/Products/{0}/{1}"), {taxvalue, withImages}));
}

QByteArray APIService::GetProductImage(int prdId)
{
    if (!UseAPI)
        return DAL_Products::GetProductImage(prdId);
    return Json::ToObject<QByteArray>(WebCall()(Get, QStringLiteral("/Products/Image/{0}"), {prdId}));
}

int APIService::NewProduct(const Ptr<ZOLT_Product>& newPrd)
{
    if (!UseAPI)
        return DAL_Products::NewProduct(*Required(newPrd));
    return ReadInteger(WebCall()(Post, QStringLiteral("/Products/New"), {}, Json::Stringify(Required(newPrd))));
}

void APIService::UpdateProduct(const Ptr<ZOLT_Product>& updPrd)
{
    if (!UseAPI)
        return DAL_Products::ProductUPdate(*Required(updPrd));
    WebCall()(Put, QStringLiteral("/Products/Update"), {}, Json::Stringify(Required(updPrd)));
}

void APIService::DeleteProduct(int prdId)
{
    if (!UseAPI)
        return DAL_Products::DeleteProduct(prdId);
    WebCall()(Delete, QStringLiteral("/Products/Delete/{0}"), {prdId}, QString());
}

void APIService::UpdateGtin(int prdId, const QString& gtin)
{
    if (!UseAPI)
        return DAL_Products::UpdateGTIN(prdId, gtin);
    WebCall()(Put, QStringLiteral("/Products/UpdateGtin/{0}/{1}"), {prdId, gtin}, QString());
}

void APIService::NewPicture(const QByteArray& imgBytes, int prdId)
{
    DAL_Products::SaveNewPic(prdId, imgBytes);
}

int APIService::AddTier(const Ptr<TierPrice>& tp, int prdId)
{
    if (!UseAPI)
        return DAL_Products::AddTierPrice(*Required(tp), prdId);
    return ReadInteger(
        WebCall()(Post, QStringLiteral("/Products/AddTier/{0}"), {prdId}, Json::Stringify(Required(tp))));
}

void APIService::UpdateTier(const Ptr<TierPrice>& tp)
{
    if (!UseAPI)
        return DAL_Products::UpdateTierPrice(*Required(tp));
    WebCall()(Put, QStringLiteral("/Products/UpdateTier"), {}, Json::Stringify(Required(tp)));
}

void APIService::DeleteTier(int tpId)
{
    if (!UseAPI)
        return DAL_Products::DeleteTierPrice(tpId);
    WebCall()(Delete, QStringLiteral("/Products/DelTier/{0}"), {tpId}, QString());
}

ObservableListPtr<ZOLT_Category> APIService::Categories()
{
    if (!UseAPI)
        return DAL_Categories::Categories();
    return ReadList<ZOLT_Category>(WebCall()(Get, QStringLiteral("/Categories")));
}

ObservableListPtr<ZOLT_Product> APIService::ProductForCategory(int ctgId, double taxvalue)
{
    if (!UseAPI)
        return DAL_Categories::ProductsForCategory(ctgId, taxvalue);
    return ReadList<ZOLT_Product>(WebCall()(Get, QStringLiteral("/ProductsForCategory/{0}/{1}"), {taxvalue, ctgId}));
}

int APIService::AddCetegory(const QString& ctgName, int parentId)
{
    if (!UseAPI)
        return DAL_Categories::AddNewCategory(ctgName, parentId);
    return ReadInteger(WebCall()(Post, QStringLiteral("/AddCategory/{0}/{1}"), {ctgName, parentId}, QString()));
}

void APIService::DeleteCetegory(int ctgId)
{
    const WebCall web;
    if (!UseAPI)
        DAL_Categories::DeleteCategory(ctgId);
    // The web service hears of the deletion on both routes (relative to the
    // base path, hence no leading slash).
    web(Delete, QStringLiteral("DeleteCategory/{0}"), {ctgId}, QString());
}

void APIService::UpdateProductCetegory(int ctgId, int prdId)
{
    if (!UseAPI)
        return DAL_Categories::UpdateProductCategory(ctgId, prdId);
    WebCall()(Put, QStringLiteral("UpdateProductCategory/{0}/{1}"), {ctgId, prdId}, QString());
}

ObservableListPtr<ZOLT_Manufacturer> APIService::Manufacturers()
{
    if (!UseAPI)
        return DAL_Manufacturer::Manufacturers();
    return ReadList<ZOLT_Manufacturer>(WebCall()(Get, QStringLiteral("/Manufacturers")));
}

ObservableListPtr<ZOLT_Product> APIService::ProductsForManufacturer(int mfgid, double taxvalue)
{
    if (!UseAPI)
        return DAL_Manufacturer::ProductsForManufacturer(mfgid, taxvalue);
    return ReadList<ZOLT_Product>(
        WebCall()(Get, QStringLiteral("/ProductsForManufacturer/{0}/{1}"), {taxvalue, mfgid}));
}

int APIService::SaveManufacturer(const Ptr<ZOLT_Manufacturer>& mfg)
{
    if (!UseAPI) {
        DAL_Manufacturer::Save(*Required(mfg));
        return mfg->id();
    }
    return ReadInteger(WebCall()(Put, QStringLiteral("/SaveManufacturer"), {}, Json::Stringify(Required(mfg))));
}

void APIService::DeleteManufacturer(int mfgId)
{
    const WebCall web;
    if (!UseAPI)
        DAL_Manufacturer::Delete(mfgId);
    web(Delete, QStringLiteral("/DeleteManufacturer/{0}"), {mfgId}, QString());
}

void APIService::UpdateProductManafucturer(int mfgId, int prdId)
{
    const WebCall web;
    if (!UseAPI)
        DAL_Manufacturer::UpdateProductManufacturer(mfgId, prdId);
    web(Put, QStringLiteral("/UpdateProductManufacturer/{0}/{1}"), {mfgId, prdId}, QString());
}

int APIService::SubmitOrder(const Ptr<POSOrder>& pOrd)
{
    if (!UseAPI)
        return DAL_POS::SubmitOrder(*Required(pOrd));
    const auto& order = Required(pOrd);
    WebCall call;
    // The service knows a second arrival of the same order by its key.
    if (!order->IdempotencyKey().isEmpty())
        call.header("Idempotency-Key", order->IdempotencyKey().toUtf8());
    return ReadInteger(call(Post, QStringLiteral("/SubmitOrder"), {}, Json::Stringify(order)));
}

bool APIService::MayHaveTakenEffect(const std::exception& error)
{
    if (const auto* http = dynamic_cast<const HttpError*>(&error))
        return http->mayHaveTakenEffect();
    if (const auto* sql = dynamic_cast<const Helpers::SqlException*>(&error))
        return sql->mayHaveTakenEffect();
    return false;
}

ObservableListPtr<ZOLT_Customer> APIService::CustomerList()
{
    if (!UseAPI)
        return DAL_Customers::GetCustomers();
    return ReadList<ZOLT_Customer>(WebCall()(Get, QStringLiteral("/Customers/GetAll")));
}

std::shared_ptr<ZOLT_Customer> APIService::SaveCustomer(const Ptr<ZOLT_Customer>& cust)
{
    const bool existing = Required(cust)->CustomerId() > 0;
    if (!UseAPI) {
        if (existing)
            DAL_Customers::UpdateCustomer(*cust);
        else
            cust->SetCustomerId(DAL_Customers::AddCustomer(*cust));
        return cust;
    }
    const QString reply = existing ? WebCall()(Put, QStringLiteral("/Customers/Update"), {}, Json::Stringify(cust))
                                   : WebCall()(Post, QStringLiteral("/Customers/Add"), {}, Json::Stringify(cust));
    return ReadRecord<ZOLT_Customer>(reply);
}

std::shared_ptr<CustomerAdress> APIService::SaveAddress(const Ptr<CustomerAdress>& adr)
{
    if (!UseAPI) {
        Required(adr)->SetAddressId(DAL_Customers::AddUpdateCustomerAddress(*adr));
        return adr;
    }
    return ReadRecord<CustomerAdress>(
        WebCall()(Post, QStringLiteral("/Customers/AddUpdateAddress"), {}, Json::Stringify(Required(adr))));
}

void APIService::AddCustomerAddress(int adrid, int custid)
{
    if (!UseAPI)
        return DAL_Customers::AddCustomerAddress(adrid, custid);
    WebCall()(Post, QStringLiteral("/Customers/AddAddress/{0}/{1}"), {adrid, custid}, QString());
}

Helpers::SqlTable APIService::GetSalesReport(const QDateTime& dtFrom, const QDateTime& dtTo)
{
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
