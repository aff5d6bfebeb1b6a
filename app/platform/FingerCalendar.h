#pragma once
// A date picker's calendar sized for a finger: the month arrows, the month
// and year buttons, the year box and each day are at least a compact touch
// target (Theme::CompactTarget), as every control a finger uses is.

class QDateEdit;

namespace ZOLT::Platform {

void FitCalendarToFinger(QDateEdit* picker);

}  // namespace ZOLT::Platform
