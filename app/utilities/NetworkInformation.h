#pragma once
// The network facilities the connectivity probe stands on: whether the
// machine has a network connection at all, and the public address the probe
// asks. Tests put their own answers in place, so that the probe never leaves
// 127.0.0.1 and does not depend on the machine's network.

#include <QUrl>

#include <chrono>
#include <optional>

namespace ZOLT::Win10::Helpers {

class NetworkInformation
{
public:
    // False only when the system knows that no connection is up. Without a
    // network information backend the answer is true and the probe decides.
    static bool IsNetworkAvailable();

    // A public page that answers 2xx when the internet can be reached, or the
    // page named by SHOPPOS_PROBE_URL where that is set.
    static QUrl ProbeAddress();

    // How long the probe may take in all. The page answers 204 without a body
    // in well under a second wherever the internet can be reached (name look-up,
    // connection and answer, also on a mobile link); a till that waits longer
    // than 5 s sells offline instead, since the cashier waits for every sale.
    static constexpr std::chrono::milliseconds DefaultProbeTimeout{std::chrono::seconds(5)};
    static std::chrono::milliseconds ProbeTimeout();

    // Replaces the answers above for this process (nullopt: the real one).
    static void OverrideForTesting(std::optional<bool> networkAvailable, std::optional<QUrl> probeAddress,
                                   std::optional<std::chrono::milliseconds> probeTimeout = std::nullopt);
};

}  // namespace ZOLT::Win10::Helpers
