#pragma once
// The on-screen keyboard of the system's input method.

namespace ZOLT::Platform::InputPane {

// Asks the input method to show its keyboard for the focused widget;
// answers whether it is visible now (false where there is no such keyboard).
bool TryShow();
bool TryHide();

}  // namespace ZOLT::Platform::InputPane
