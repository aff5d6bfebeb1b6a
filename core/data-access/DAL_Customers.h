#pragma once
// The customer procedures: customers with their addresses, new and changed
// customers, saving an address and linking it to a customer.

#include "models/CustomerAdress.h"
#include "models/ObservableList.h"
#include "models/ZOLT_Customer.h"

namespace ZOLT::Win10::Core::Helpers {

class DAL_Customers
{
public:
    // Only customers with a first and last name of 3 characters or more, or
    // with an address that has such a first or last name.
    static Models::ObservableListPtr<Models::ZOLT_Customer> GetCustomers();
    // The new customer's id.
    static int AddCustomer(const Models::ZOLT_Customer& cust);
    static void UpdateCustomer(const Models::ZOLT_Customer& cust);
    // The address's id (new or as given).
    static int AddUpdateCustomerAddress(const Models::CustomerAdress& cadr);
    static void AddCustomerAddress(int adrid, int custid);
};

}  // namespace ZOLT::Win10::Core::Helpers
