#pragma once

#include "models/BaseModel.h"
#include "models/CustomerAdress.h"
#include "models/Members.h"
#include "models/ObservableList.h"

#include <QString>

namespace ZOLT::Win10::Core::Models {

// A customer. A new one has empty, not null, texts and no address list.
class ZOLT_Customer : public BaseModel
{
public:
    ZOLT_Customer();

    ZOLT_STORED(int, CustomerId)
    ZOLT_NOTIFIED(QString, FirstName)
    ZOLT_NOTIFIED(QString, LastName)
    // The customer is a business.
    ZOLT_NOTIFIED(bool, Business)
    ZOLT_NOTIFIED(QString, Company)
    ZOLT_NOTIFIED(QString, Email)
    ZOLT_NOTIFIED(ObservableListPtr<CustomerAdress>, Adresses)

    void NotifyChange(const QString& propertyName) { OnPropertyChanged(propertyName); }

    static constexpr auto Members()
    {
        return std::tuple{
            ZOLT_MEMBER(ZOLT_Customer, CustomerId), ZOLT_MEMBER(ZOLT_Customer, FirstName),
            ZOLT_MEMBER(ZOLT_Customer, LastName),   ZOLT_MEMBER(ZOLT_Customer, Business),
            ZOLT_MEMBER(ZOLT_Customer, Company),    ZOLT_MEMBER(ZOLT_Customer, Email),
            ZOLT_MEMBER(ZOLT_Customer, Adresses),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
