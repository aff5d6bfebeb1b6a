#pragma once
// The database route: each operation hands its arguments to the matching
// stored-procedure call of the DAL_ classes, over the connection string in
// use, and returns what it returns; their errors pass through unchanged.

#include "services/BackEndRoute.h"

#include <memory>

namespace ZOLT::Win10::Core::Services {

std::unique_ptr<BackEndRoute> MakeDatabaseRoute();

}  // namespace ZOLT::Win10::Core::Services
