#pragma once
// Stores one completed sale: amounts, lines and payment in one procedure call.

#include "models/POSOrder.h"

namespace ZOLT::Win10::Core::Helpers {

class DAL_POS
{
public:
    // The id of the stored order. An order without payment or lines fails
    // before anything reaches the database.
    static int SubmitOrder(const Models::POSOrder& posOrd);
};

}  // namespace ZOLT::Win10::Core::Helpers
