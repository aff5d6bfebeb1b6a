#pragma once
// What lets the till keep selling while the network is down: the probe that
// tells whether it is online, and the store of orders completed offline,
// which are sent once it is online again.
//
// AppHelpers is a namespace so that its other helpers (the spreadsheet
// export) can live in headers of their own.

namespace ZOLT::Win10::Helpers::AppHelpers {

// Whether the internet can be reached: false at once when the system has no
// network connection; otherwise a GET of a public page (redirects followed)
// decides, true only for a 2xx answer. Every failure is false. Holds the
// calling thread until the answer is in (user input waits, repaints go on);
// nothing is remembered between calls.
bool IsInternetAvailableAsync();

} // namespace ZOLT::Win10::Helpers::AppHelpers
