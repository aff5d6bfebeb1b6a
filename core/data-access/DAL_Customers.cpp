/*
 * Reads customers with their addresses from two result sets, keeping only those with a real name,
 * and sends customer and address fields to the save procedures. GetCustomers groups the address
 * rows by Customer_Id once with RowGroups. It then builds each customer, attaches its addresses in
 * result order and filters it with isListed. The customer saves share their first five parameters
 * through addCustomerFields.
 */
#include "data-access/DAL_Customers.h"

#include "data-access/DAL_Access.h"

#include <algorithm>
#include <array>

namespace ZOLT::Win10::Core::Helpers {

using namespace Dal;
using Models::CustomerAdress;
using Models::ObservableList;
using Models::ObservableListPtr;
using Models::ZOLT_Customer;

namespace {

// Names of two characters or fewer are placeholders at the till, not names.
bool isRealName(const QString& name)
{
    // Counted in characters: "Al" is a placeholder and "Ann" a name, and a surrogate pair counts
    // once.
    return characterCount(name) > 2;
}

bool isListed(const ZOLT_Customer& customer)
{
    // Worked case: "Jo" "Smith" fails here, but with an address whose last name is "Lee" the
    // customer is still listed.
    if (isRealName(customer.FirstName()) && isRealName(customer.LastName()))
        return true;
    const auto& addresses = *customer.Adresses();
    return std::any_of(addresses.begin(), addresses.end(),
                       [](const auto& a) { return isRealName(a->FirstName()) || isRealName(a->LastName()); });
}

// Returns the call so the update can chain @custId after these five.
DbCall& addCustomerFields(DbCall& call, const ZOLT_Customer& cust)
{
    return call.add(QStringLiteral("@FirstName"), cust.FirstName())
        .add(QStringLiteral("@LastName"), cust.LastName())
        .add(QStringLiteral("@Email"), cust.Email())
        .add(QStringLiteral("@Company"), cust.Company())
        .add(QStringLiteral("@Business"), cust.Business());
}

// Their order is the order of the positions a[0] to a[12] used below.
constexpr std::array<const char*, 13> kAddressColumns{
    "id",          "Address1",  "Address2",  "City",     "ZipPostalCode", "ProvinceState", "Country",
    "PhoneNumber", "FaxNumber", "FirstName", "LastName", "Company",       "Email"};

}  // namespace

ObservableListPtr<ZOLT_Customer> DAL_Customers::GetCustomers()
{
    const QList<SqlTable> sets = DbCall(QStringLiteral("DRUFT.CustomersWithAddress")).fill();
    // Fewer than two result sets fail with a message naming the customer list.
    requireResultSets(sets, 2, QStringLiteral("The customer list"));
    const SqlTable& customers = sets[0];
    const SqlTable& addresses = sets[1];

    auto kept = std::make_shared<ObservableList<ZOLT_Customer>>();
    // With no customers nothing else is looked up, not even the address columns.
    if (customers.rows.isEmpty())
        return kept;
    const RowGroups addressesOf(addresses, "Customer_Id");
    // With no address rows the positions stay zero and are never used, as forEach then visits no
    // row.
    const std::array<int, 13> a =
        addresses.rows.isEmpty() ? std::array<int, 13>{} : columnsOf(addresses, kAddressColumns);
    const int id = column(customers, QStringLiteral("id")), first = column(customers, QStringLiteral("FirstName")),
              last = column(customers, QStringLiteral("LastName")),
              business = column(customers, QStringLiteral("Business")),
              company = column(customers, QStringLiteral("Company")),
              email = column(customers, QStringLiteral("Email"));

    QList<std::shared_ptr<ZOLT_Customer>> listed;
    for (const QList<SqlValue>& row : customers.rows) {
        auto c = std::make_shared<ZOLT_Customer>();
        // The id is also the key into addressesOf; a customer with no address row gets an empty
        // list.
        const int customerId = row[id].toInt();
        c->SetCustomerId(customerId);
        c->SetFirstName(textOf(row[first]));
        c->SetLastName(textOf(row[last]));
        c->SetBusiness(row[business].toBool());
        c->SetCompany(textOf(row[company]));
        c->SetEmail(textOf(row[email]));

        QList<std::shared_ptr<CustomerAdress>> own;
        addressesOf.forEach(customerId, [&](int r) {
            const QList<SqlValue>& v = addresses.rows[r];
            auto adr = std::make_shared<CustomerAdress>();
            adr->SetAddressId(v[a[0]].toInt());
            adr->SetAddress1(textOf(v[a[1]]));
            adr->SetAddress2(textOf(v[a[2]]));
            adr->SetCity(textOf(v[a[3]]));
            adr->SetPostalCode(textOf(v[a[4]]));
            adr->SetProvinceState(textOf(v[a[5]]));
            adr->SetCountry(textOf(v[a[6]]));
            adr->SetPhone(textOf(v[a[7]]));
            adr->SetFax(textOf(v[a[8]]));
            adr->SetFirstName(textOf(v[a[9]]));
            adr->SetLastName(textOf(v[a[10]]));
            adr->SetCompany(textOf(v[a[11]]));
            adr->SetEmail(textOf(v[a[12]]));
            own.append(std::move(adr));
        });
        // Every customer gets its own list, empty or not, before the filter looks at it.
        c->SetAdresses(std::make_shared<ObservableList<CustomerAdress>>(std::move(own)));
        if (isListed(*c))
            listed.append(std::move(c));
    }
    // The result list is filled in one reset after the loop.
    kept->reset(std::move(listed));
    return kept;
}

int DAL_Customers::AddCustomer(const ZOLT_Customer& cust)
{
    DbCall call(QStringLiteral("DRUFT.NewCustomer"));
    addCustomerFields(call, cust);
    // scalarInt gives 0 when the procedure returns no row.
    return scalarInt(call.scalar());
}

void DAL_Customers::UpdateCustomer(const ZOLT_Customer& cust)
{
    DbCall call(QStringLiteral("DRUFT.UpdateCustomer"));
    // @custId goes after the five shared fields.
    addCustomerFields(call, cust).add(QStringLiteral("@custId"), cust.CustomerId()).nonQuery();
}

int DAL_Customers::AddUpdateCustomerAddress(const CustomerAdress& cadr)
{
    DbCall call(QStringLiteral("DRUFT.AddUpdateCustomerAddress"));
    call.add(QStringLiteral("@FirstName"), cadr.FirstName())
        .add(QStringLiteral("@LastName"), cadr.LastName())
        .add(QStringLiteral("@Email"), cadr.Email())
        .add(QStringLiteral("@Company"), cadr.Company())
        .add(QStringLiteral("@Phone"), cadr.Phone())
        .add(QStringLiteral("@Fax"), cadr.Fax())
        .add(QStringLiteral("@Address1"), cadr.Address1())
        .add(QStringLiteral("@Address2"), cadr.Address2())
        .add(QStringLiteral("@City"), cadr.City())
        .add(QStringLiteral("@PostalZip"), cadr.PostalCode())
        .add(QStringLiteral("@ProvinceState"), cadr.ProvinceState())
        .add(QStringLiteral("@Country"), cadr.Country())
        .add(QStringLiteral("@adrId"), cadr.AddressId());
    // The id comes through scalarInt, 0 when no row returns.
    return scalarInt(call.scalar());
}

void DAL_Customers::AddCustomerAddress(int adrid, int custid)
{
    DbCall call(QStringLiteral("DRUFT.AddCustomerAddress"));
    // The address id goes before the customer id, in that parameter order.
    call.add(QStringLiteral("@adrid"), adrid).add(QStringLiteral("@custid"), custid).nonQuery();
}

}  // namespace ZOLT::Win10::Core::Helpers
