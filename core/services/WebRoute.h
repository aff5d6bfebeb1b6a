#pragma once
// The web route: each operation is one request to the data web service, made
// by a client of its own (both JSON headers, the base address given here) that
// goes when the request ends. Replies are read as the operation expects them:
// a list, one record, a whole number or nothing; anything else fails with
// Models::ZoltError (or JsonError), a transport failure or a failure status
// with HttpError.

#include "services/BackEndRoute.h"

#include <QString>

#include <memory>

namespace ZOLT::Win10::Core::Services {

// baseUrl is the data web service's base address, taken as it is when the
// operation starts: a path with a leading "/" replaces its path, one without
// lands below it.
std::unique_ptr<BackEndRoute> MakeWebRoute(const QString& baseUrl);

}  // namespace ZOLT::Win10::Core::Services
