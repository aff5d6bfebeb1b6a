#include "utilities/AppHelpers.h"

#include "utilities/NetworkInformation.h"

#include "services/Http/HttpClient.h"

namespace ZOLT::Win10::Helpers::AppHelpers {

using Core::Services::HttpClient;

bool IsInternetAvailableAsync()
{
    if (!NetworkInformation::IsNetworkAvailable())
        return false;
    try {
        HttpClient client;
        client.get(NetworkInformation::ProbeAddress().toString());
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace ZOLT::Win10::Helpers::AppHelpers
