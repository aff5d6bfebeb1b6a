/*
 * A manufacturer record: the macros and the plain id field hold its values, and Members() names
 * all five of them, with their accessors, for code that reads and writes members by name.
 */
#pragma once

#include "models/BaseModel.h"
#include "models/Members.h"

#include <QString>

namespace ZOLT::Win10::Core::Models {

// A manufacturer or brand.
class ZOLT_Manufacturer : public BaseModel
{
public:
    // A plain field with no macro: SetId only stores the value, and a new record's id is 0.
    int id() const { return m_id; }
    void SetId(int value) { m_id = value; }
    ZOLT_NOTIFIED(QString, Name)
    // The position in the manufacturer list.
    ZOLT_STORED(int, DisplayOrder)
    ZOLT_NOTIFIED(int, TotalCount)
    ZOLT_NOTIFIED(int, PublishedCount)

    static constexpr auto Members()
    {
        // The id is listed under the lower-case name "id", through the getter and setter above.
        return std::tuple{
            Property("id", &ZOLT_Manufacturer::id, &ZOLT_Manufacturer::SetId),
            ZOLT_MEMBER(ZOLT_Manufacturer, Name),
            ZOLT_MEMBER(ZOLT_Manufacturer, DisplayOrder),
            ZOLT_MEMBER(ZOLT_Manufacturer, TotalCount),
            ZOLT_MEMBER(ZOLT_Manufacturer, PublishedCount),
        };
    }

private:
    int m_id = 0;
};

}  // namespace ZOLT::Win10::Core::Models
