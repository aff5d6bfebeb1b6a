#pragma once

#include "models/POSPrintOrder.h"

#include <memory>

namespace ZOLT::Win10::Core::Services {

// Sends receipts to the print service. It keeps no address of its own: the
// setting "PrintUrl" is read on every call, so a change on the settings screen
// counts for the very next receipt.
class PrintService
{
public:
    // Posts printOrder as JSON to "<PrintUrl>/PrintOrder" and waits for the
    // reply, which is dropped. Throws when the address is missing or not an
    // absolute http(s) address ("Print API URL is not set or not valid", and
    // nothing is sent), when the service cannot be reached or when it answers
    // with a failure status.
    static void RemotePrintOrder(const std::shared_ptr<Models::POSPrintOrder>& printOrder);
};

}  // namespace ZOLT::Win10::Core::Services
