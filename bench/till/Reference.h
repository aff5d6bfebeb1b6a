#pragma once
// A fixed workload of the processor and memory, timed in the same run as the
// till's figures and printed beside them: when the till's figures and this one
// grow together, the host was slow; when only the till's grow, the till was.
#include "Harness.h"

namespace TillBench {

// The workload several times; its row names when it was taken and the load
// of the host then.
Row MeasureReference(const QString& when, int runs);

}  // namespace TillBench
