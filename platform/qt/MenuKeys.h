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
// A further row of the bar Frame's UseMenuFromKeyboard set up: the same keys, but Alt and F10
// reach it only while LetAltReach says so.
void UseMenuRowFromKeyboard(QMenuBar* Row, QWidget* Frame);
// Whether Alt and F10 switch Bar's keyboard mode (they do unless told otherwise): in a window
// with several rows of menu bar, one at a time.
void LetAltReach(QMenuBar* Bar, bool Reaches);
// Switches the keyboard mode of the bars of Bar's window that Alt reaches, as a lone Alt does.
void ToggleMenuKeyboardMode(QMenuBar* Bar);
// A menu opened from a bar: leaving it with Left or Right for a command on the bar keeps the
// keyboard on the bar.
void WatchMenuKeys(QMenu* Menu);

}  // namespace platform
