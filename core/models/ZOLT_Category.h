#pragma once

#include "models/BaseModel.h"
#include "models/Members.h"

#include <QString>

namespace ZOLT::Win10::Core::Models {

// A catalogue category; ParentCategoryId 0 for a top-level one.
class ZOLT_Category : public BaseModel
{
public:
    int id() const { return m_id; }
    void SetId(int value) { m_id = value; }
    ZOLT_NOTIFIED(QString, Name)
    ZOLT_STORED(int, ParentCategoryId)
    // Products in the category, and the active ones among them.
    ZOLT_NOTIFIED(int, TotalCount)
    ZOLT_NOTIFIED(int, PublishedCount)

    static constexpr auto Members()
    {
        return std::tuple{
            Property("id", &ZOLT_Category::id, &ZOLT_Category::SetId),
            ZOLT_MEMBER(ZOLT_Category, Name),
            ZOLT_MEMBER(ZOLT_Category, ParentCategoryId),
            ZOLT_MEMBER(ZOLT_Category, TotalCount),
            ZOLT_MEMBER(ZOLT_Category, PublishedCount),
        };
    }

private:
    int m_id = 0;
};

}  // namespace ZOLT::Win10::Core::Models
