#pragma once
// The till's look in one place: sizes that a finger can hit on a touch
// screen, readable type and the few colours the shell and dialogs share.

#include <QColor>
#include <QString>

class QApplication;

namespace ZOLT::Platform::Theme {

inline constexpr int TouchTarget = 56;  // minimum height of anything tapped
inline constexpr int CompactTarget = 44;  // minimum for secondary buttons
inline constexpr int BodyPointSize = 12;
inline constexpr int TitlePointSize = 18;
inline constexpr int PaneWidth = 248;  // open navigation pane

inline const QColor Accent{0x1f, 0x7a, 0xe0};
inline const QColor AccentPressed{0x16, 0x5c, 0xa8};
inline const QColor PaneBackground{0x1c, 0x26, 0x31};
inline const QColor PaneForeground{0xe9, 0xee, 0xf3};
inline const QColor PaneHover{0x2a, 0x37, 0x45};
inline const QColor PaneSelected{0x30, 0x42, 0x56};
inline const QColor PageBackground{0xf3, 0xf5, 0xf7};
inline const QColor Danger{0xc6, 0x28, 0x28};
inline const QColor Success{0x2e, 0x7d, 0x32};

// Font and base style sheet for the whole application: large, readable
// controls. Screens may refine it for their own widgets.
void Install(QApplication& app);
QString ApplicationStyleSheet();

// Style of the big buttons at the bottom of dialogs.
QString DialogButtonStyleSheet();

}  // namespace ZOLT::Platform::Theme
