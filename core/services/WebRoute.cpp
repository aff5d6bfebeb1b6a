/*
 * Implements BackEndRoute over the shop's JSON web service. Each call fills a path pattern with
 * its values, makes a fresh HttpClient with the base address and both JSON headers, and sends one
 * verb. The reply text then becomes a list, a record or an integer, or it is dropped. Reads go out
 * as GET with no body; every other verb carries a JSON body or the empty text. A null list or
 * record and a reply that is not a bare integer raise ZoltError; network and status failures come
 * from the client as HttpError.
 */
#include "services/WebRoute.h"

#include "conversion/Json.h"
#include "models/Errors.h"
#include "services/Http/HttpClient.h"
#include "services/Http/PathFormat.h"

#include <limits>

namespace ZOLT::Win10::Core::Services {

using namespace Models;
using Helpers::Json;

namespace {

// Send compares the verb to this value, and only for GET does it leave a missing body unsent.
const QByteArray Get = QByteArrayLiteral("GET");
const QByteArray Post = QByteArrayLiteral("POST");
const QByteArray Put = QByteArrayLiteral("PUT");
const QByteArray Delete = QByteArrayLiteral("DELETE");

// The reply as a decimal integer: white space around it and one leading sign
// are allowed, nothing else (not a JSON string, not a fraction, not empty).
int ReadInteger(const QString& reply)
{
    const QString text = reply.trimmed();
    // digits is the index of the first digit: 1 after a sign, else 0. For " -42 " the trimmed text
    // is "-42", digits is 1 and the loop checks only "42"; a lone "+" leaves no digit and fails.
    qsizetype digits = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    bool ok = digits < text.size();
    for (qsizetype i = digits; ok && i < text.size(); ++i)
        ok = text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
    // Reading into 64 bits lets 3000000000 reach the int range test and fail there instead of
    // wrapping; a run of digits too long even for qint64 makes toLongLong report failure.
    const qint64 value = ok ? text.toLongLong(&ok) : 0;
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ZoltError(
            QStringLiteral("The data service answered \"%1\" where a whole number was expected.").arg(reply.left(80)));
    return int(value);
}

template<class T> ObservableListPtr<T> ReadList(const QString& reply)
{
    // A reply that yields a null pointer is refused, so callers never get a null list.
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

using Headers = QList<QPair<QByteArray, QByteArray>>;

class WebRoute final : public BackEndRoute
{
public:
    explicit WebRoute(const QString& baseUrl) : m_base(baseUrl) {}

    ListPtr<ZOLT_Product> ProductList(double taxvalue, bool withImages) override
    {
        // taxvalue fills {0} in the current locale, so 19.5 can go out as 19,5; withImages fills
        // {1} as True or False.
        return ReadList<ZOLT_Product>(Send(Get, QStringLiteral("/Products/{0}/{1}"), {taxvalue, withImages}));
    }

    // A JSON string holding the picture in Base64, or null for none.
    QByteArray GetProductImage(int prdId) override
    {
        return Json::ToObject<QByteArray>(Send(Get, QStringLiteral("/Products/Image/{0}"), {prdId}));
    }

    int NewProduct(const Ptr<ZOLT_Product>& newPrd) override
    {
        // The reply must be a bare whole number; a JSON string or a fraction throws.
        return ReadInteger(Send(Post, QStringLiteral("/Products/New"), {}, Json::Stringify(newPrd)));
    }

    void UpdateProduct(const Ptr<ZOLT_Product>& updPrd) override
    {
        Send(Put, QStringLiteral("/Products/Update"), {}, Json::Stringify(updPrd));
    }

    // DELETE still carries the empty text as its body, because Send leaves a body out only for
    // GET.
    void DeleteProduct(int prdId) override { Send(Delete, QStringLiteral("/Products/Delete/{0}"), {prdId}, QString()); }

    void UpdateGtin(int prdId, const QString& gtin) override
    {
        // gtin is percent-encoded as one segment, so a slash stays inside it; a gtin of "." or
        // ".." throws InvalidAddress before anything is sent.
        Send(Put, QStringLiteral("/Products/UpdateGtin/{0}/{1}"), {prdId, gtin}, QString());
    }

    int AddTier(const Ptr<TierPrice>& tp, int prdId) override
    {
        return ReadInteger(Send(Post, QStringLiteral("/Products/AddTier/{0}"), {prdId}, Json::Stringify(tp)));
    }

    void UpdateTier(const Ptr<TierPrice>& tp) override
    {
        Send(Put, QStringLiteral("/Products/UpdateTier"), {}, Json::Stringify(tp));
    }

    void DeleteTier(int tpId) override { Send(Delete, QStringLiteral("/Products/DelTier/{0}"), {tpId}, QString()); }

    ListPtr<ZOLT_Category> Categories() override
    {
        return ReadList<ZOLT_Category>(Send(Get, QStringLiteral("/Categories")));
    }

    // The tax value comes first in the path.
    ListPtr<ZOLT_Product> ProductForCategory(int ctgId, double taxvalue) override
    {
        return ReadList<ZOLT_Product>(Send(Get, QStringLiteral("/ProductsForCategory/{0}/{1}"), {taxvalue, ctgId}));
    }

    int AddCetegory(const QString& ctgName, int parentId) override
    {
        // ctgName is encoded as one segment; the POST sends an empty body and expects a bare
        // integer back.
        return ReadInteger(Send(Post, QStringLiteral("/AddCategory/{0}/{1}"), {ctgName, parentId}, QString()));
    }

    // This path and the next are relative to the base path, hence no leading slash.
    void DeleteCetegory(int ctgId) override { Send(Delete, QStringLiteral("DeleteCategory/{0}"), {ctgId}, QString()); }

    void UpdateProductCetegory(int ctgId, int prdId) override
    {
        Send(Put, QStringLiteral("UpdateProductCategory/{0}/{1}"), {ctgId, prdId}, QString());
    }

    ListPtr<ZOLT_Manufacturer> Manufacturers() override
    {
        return ReadList<ZOLT_Manufacturer>(Send(Get, QStringLiteral("/Manufacturers")));
    }

    // The tax value comes first in the path.
    ListPtr<ZOLT_Product> ProductsForManufacturer(int mfgid, double taxvalue) override
    {
        return ReadList<ZOLT_Product>(Send(Get, QStringLiteral("/ProductsForManufacturer/{0}/{1}"), {taxvalue, mfgid}));
    }

    int SaveManufacturer(const Ptr<ZOLT_Manufacturer>& mfg) override
    {
        // PUT with a JSON body; its reply is read as a bare integer.
        return ReadInteger(Send(Put, QStringLiteral("/SaveManufacturer"), {}, Json::Stringify(mfg)));
    }

    void DeleteManufacturer(int mfgId) override
    {
        Send(Delete, QStringLiteral("/DeleteManufacturer/{0}"), {mfgId}, QString());
    }

    void UpdateProductManafucturer(int mfgId, int prdId) override
    {
        Send(Put, QStringLiteral("/UpdateProductManufacturer/{0}/{1}"), {mfgId, prdId}, QString());
    }

    int SubmitOrder(const Ptr<POSOrder>& pOrd) override
    {
        // The service knows a second arrival of the same order by its key.
        Headers headers;
        // An empty key adds no header at all.
        if (!pOrd->IdempotencyKey().isEmpty())
            headers.append({QByteArrayLiteral("Idempotency-Key"), pOrd->IdempotencyKey().toUtf8()});
        return ReadInteger(Send(Post, QStringLiteral("/SubmitOrder"), {}, Json::Stringify(pOrd), headers));
    }

    ListPtr<ZOLT_Customer> CustomerList() override
    {
        return ReadList<ZOLT_Customer>(Send(Get, QStringLiteral("/Customers/GetAll")));
    }

    Ptr<ZOLT_Customer> SaveCustomer(const Ptr<ZOLT_Customer>& cust) override
    {
        // A positive CustomerId selects PUT to Update; zero or a negative id selects POST to Add.
        // Either reply must be a non-null customer record.
        const QString reply = cust->CustomerId() > 0
            ? Send(Put, QStringLiteral("/Customers/Update"), {}, Json::Stringify(cust))
            : Send(Post, QStringLiteral("/Customers/Add"), {}, Json::Stringify(cust));
        return ReadRecord<ZOLT_Customer>(reply);
    }

    Ptr<CustomerAdress> SaveAddress(const Ptr<CustomerAdress>& adr) override
    {
        // One POST serves both the add and the update; the reply must be a non-null record.
        return ReadRecord<CustomerAdress>(
            Send(Post, QStringLiteral("/Customers/AddUpdateAddress"), {}, Json::Stringify(adr)));
    }

    void AddCustomerAddress(int adrid, int custid) override
    {
        // The two ids travel in the path only, with an empty text body.
        Send(Post, QStringLiteral("/Customers/AddAddress/{0}/{1}"), {adrid, custid}, QString());
    }

private:
    // The client of one request: both JSON headers, the base address as base.
    std::unique_ptr<HttpClient> GetWebClient() const
    {
        // A new client per request, so no connection or header carries over from one call to the
        // next.
        auto client = std::make_unique<HttpClient>();
        // These are set first, so a per-request header of the same name set later in Send replaces
        // them.
        client->setHeader("accept", "application/json");
        client->setHeader("content-type", "application/json");
        client->setBaseAddress(m_base);
        return client;
    }

    // Every verb but GET sends a body, the empty text when none is given;
    // headers are this request's own, beside the two JSON ones.
    QString Send(const QByteArray& verb, const QString& pattern, const QList<PathValue>& values = {},
                 const std::optional<QString>& body = std::nullopt, const Headers& headers = {}) const
    {
        // Each call gets its own client, so these extra headers never reach another request.
        const auto client = GetWebClient();
        for (const auto& [name, value] : headers)
            client->setHeader(name, value);
        // FormatPath runs before send, so a bad value or a missing placeholder throws before
        // anything goes out.
        return client->send(verb, FormatPath(pattern, values), verb == Get ? body : body.value_or(QString()));
    }

    // Stored as given; HttpClient checks it only when a request resolves against it, so a bad base
    // fails on the first call.
    QString m_base;
};

}  // namespace

std::unique_ptr<BackEndRoute> MakeWebRoute(const QString& baseUrl)
{
    // Nothing is checked or connected here; the route only keeps the base address.
    return std::make_unique<WebRoute>(baseUrl);
}

}  // namespace ZOLT::Win10::Core::Services
