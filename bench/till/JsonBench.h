#pragma once
#include "Harness.h"

namespace TillBench {

// The product cache text read into records beside simdjson's DOM parse of
// the same text.
void RunJson(Table& table, const Options& options);

}  // namespace TillBench
