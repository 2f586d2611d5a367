#pragma once
// Layer-internal: a form's menu bar worked from the keyboard as on the platform the program
// comes from. Alt pressed and released alone, or F10, highlights the first entry; Left and
// Right move along the bar; Down or Return opens a menu on its first item; Return chooses a
// command, one on the bar itself included; Escape gives the focus back to the control it
// came from.

class QMenu;
class QMenuBar;
class QWidget;

namespace platform {

// Sets Bar up for the keyboard; Frame is the window it sits in.
void UseMenuFromKeyboard(QMenuBar* Bar, QWidget* Frame);
// A menu opened from Bar: leaving it with Left or Right for a command on the bar keeps the
// keyboard on the bar.
void WatchMenuKeys(QMenuBar* Bar, QMenu* Menu);

}  // namespace platform
