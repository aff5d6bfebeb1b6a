#pragma once
// The one place in a layout where a container shows its content widget.

class QBoxLayout;
class QWidget;

namespace ZOLT::Platform {

// Puts content where current was (current is deleted later, it may still be
// handling the event that led here) and answers content. Setting the same
// widget again changes nothing.
QWidget* ReplaceContent(QBoxLayout* layout, QWidget* current, QWidget* content, int stretch = 0);

}  // namespace ZOLT::Platform
