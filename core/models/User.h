/*
 * A directory user as the directory returns it: mostly texts, the phone list behind a shared
 * pointer, and two values kept as QJsonValue. Members lists all twelve fields in declaration
 * order.
 */
#pragma once

#include "models/Members.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace ZOLT::Win10::Core::Models {

// A directory user.
class User
{
public:
    ZOLT_STORED(QString, Id)
    ZOLT_STORED(std::shared_ptr<QStringList>, BusinessPhones)
    ZOLT_STORED(QString, DisplayName)
    ZOLT_STORED(QString, GivenName)
    // A value of any kind, as the directory gives it.
    ZOLT_STORED(QJsonValue, JobTitle)
    ZOLT_STORED(QString, Mail)
    ZOLT_STORED(QString, MobilePhone)
    ZOLT_STORED(QJsonValue, OfficeLocation)
    ZOLT_STORED(QString, PreferredLanguage)
    ZOLT_STORED(QString, Surname)
    ZOLT_STORED(QString, UserPrincipalName)
    ZOLT_STORED(QString, Photo)

    static constexpr auto Members()
    {
        // Twelve entries, one per field above; a field added above needs an entry here to be
        // reached through Members.
        return std::tuple{
            ZOLT_MEMBER(User, Id),          ZOLT_MEMBER(User, BusinessPhones),    ZOLT_MEMBER(User, DisplayName),
            ZOLT_MEMBER(User, GivenName),   ZOLT_MEMBER(User, JobTitle),          ZOLT_MEMBER(User, Mail),
            ZOLT_MEMBER(User, MobilePhone), ZOLT_MEMBER(User, OfficeLocation),    ZOLT_MEMBER(User, PreferredLanguage),
            ZOLT_MEMBER(User, Surname),     ZOLT_MEMBER(User, UserPrincipalName), ZOLT_MEMBER(User, Photo),
        };
    }
};

}  // namespace ZOLT::Win10::Core::Models
