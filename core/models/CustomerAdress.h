/*
 * A bindable address record: each field is a notified property of BaseModel, NotifyChange lets
 * code outside the class raise PropertyChanged for a named field, or for everything with an empty
 * name, and Members returns the thirteen properties as a tuple.
 */
#pragma once

#include "models/BaseModel.h"
#include "models/Members.h"

#include <QString>

namespace ZOLT::Win10::Core::Models {

// One address of a customer. A new one is not stored yet (AddressId -1) and
// has empty, not null, texts.
class CustomerAdress : public BaseModel
{
public:
    CustomerAdress();

    ZOLT_NOTIFIED(int, AddressId)
    ZOLT_NOTIFIED(QString, FirstName)
    ZOLT_NOTIFIED(QString, LastName)
    ZOLT_NOTIFIED(QString, Company)
    ZOLT_NOTIFIED(QString, Email)
    ZOLT_NOTIFIED(QString, Phone)
    ZOLT_NOTIFIED(QString, Fax)
    ZOLT_NOTIFIED(QString, Address1)
    ZOLT_NOTIFIED(QString, Address2)
    ZOLT_NOTIFIED(QString, PostalCode)
    ZOLT_NOTIFIED(QString, City)
    ZOLT_NOTIFIED(QString, ProvinceState)
    ZOLT_NOTIFIED(QString, Country)

    void NotifyChange(const QString& propertyName) { OnPropertyChanged(propertyName); }

    // Each ZOLT_NOTIFIED property appears here once, in declaration order; a property added above
    // needs an entry here too to be in the tuple.
    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(CustomerAdress, AddressId), ZOLT_MEMBER(CustomerAdress, FirstName),
            ZOLT_MEMBER(CustomerAdress, LastName),  ZOLT_MEMBER(CustomerAdress, Company),
            ZOLT_MEMBER(CustomerAdress, Email),     ZOLT_MEMBER(CustomerAdress, Phone),
            ZOLT_MEMBER(CustomerAdress, Fax),       ZOLT_MEMBER(CustomerAdress, Address1),
            ZOLT_MEMBER(CustomerAdress, Address2),  ZOLT_MEMBER(CustomerAdress, PostalCode),
            ZOLT_MEMBER(CustomerAdress, City),      ZOLT_MEMBER(CustomerAdress, ProvinceState),
            ZOLT_MEMBER(CustomerAdress, Country),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
