#pragma once
#include "Harness.h"

namespace TillBench {

// ProductsForPOS through the driver against the fake SQL Server, beside a raw
// ODBC fetch of the same three result sets in the same run.
void RunDal(Table& table, const Options& options);

}  // namespace TillBench
