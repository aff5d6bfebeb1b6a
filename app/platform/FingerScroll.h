#pragma once
// A list, grid or scroll area that follows a finger on the touch screen: a
// swipe scrolls it, and goes on a little after the finger leaves, as the
// platform's own scrolling does (QScroller). Every list of the till is made
// to follow a finger through FollowFinger, and nowhere else.
//
// A finger on the view does not press what is under it at once: the touch
// is held back until it is known for what it is.
// - Lifted where it came down: a tap, handed to the widget under it as a
//   press and a release (a button is clicked, a row selected).
// - Moved further than a tap's tremble: a swipe, which only scrolls; nothing
//   under it is pressed, so a swipe that starts on a cart tile's button or on
//   a product does not press it.
// - Held still for the platform's press-and-hold time on a view that drags
//   its items (onHold given): onHold runs at that place, where the view
//   starts its own drag, and the view does not scroll until the finger is
//   lifted. This is how a finger tells a product drag from a swipe.
// A touch on a view that is still gliding stops it and presses nothing.
// The mouse is not touched by any of this: a mouse press, move and drag
// work as they always did.

#include <QPoint>

#include <functional>

class QAbstractScrollArea;

namespace ZOLT::Platform {

// Runs when a finger has been held still on the view: at, in the view's
// viewport.
using FingerHold = std::function<void(const QPoint& at)>;

void FollowFinger(QAbstractScrollArea* area, FingerHold onHold = {});

}  // namespace ZOLT::Platform
