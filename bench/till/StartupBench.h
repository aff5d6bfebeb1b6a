#pragma once
#include "Harness.h"

namespace TillBench {

// Start-up as a fresh process (the till's own start-up, offline, from a
// product cache) until the sale page, once on screen, has taken a scan and
// painted its line; then the first name search, the first search after
// leaving the sale page and coming back, and the memory the process holds
// when idle. Offscreen, and on the X server named by DISPLAY when there is one.
void RunStartup(Table& table, const Options& options, const QString& self);

// The child process: the same start-up as the ShopPos executable.
int RunStartupChild(int argc, char** argv);

}  // namespace TillBench
