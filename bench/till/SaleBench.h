#pragma once
#include "Harness.h"

namespace TillBench {

// The sale screen in the real window and shell (offscreen), keys through the
// window as a scanner types them, the clock stopped once the new cart line
// and the total (or the result grid) have been painted.
void RunSale(Table& table, const Options& options);

}  // namespace TillBench
