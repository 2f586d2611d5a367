#pragma once
// A windowed control's own window as the window system sees it: its place, font, text and
// selection, typing, pasting and the spinner's arrows. One implementation per back end
// (support/qt, support/win32).
#include <string>
#include "Controls.h"
#include "Forms.h"

namespace field {

// In the client coordinates of its form, whose client area is its parent.
platform::TRect Bounds(platform::TControl& Control);
bool OnClientArea(platform::TControl& Control, platform::TForm& Form);
bool Shown(platform::TControl& Control);
bool Enabled(platform::TControl& Control);
// The em height in pixels and the weight of the font it draws with.
int FontHeight(platform::TControl& Control);
bool FontBold(platform::TControl& Control);
std::string Caption(platform::TControl& Control);
// The windowed control the focus goes to after Control.
bool FollowedBy(platform::TControl& Control, platform::TControl& Next);

// An edit: text typed letter by letter (UTF-8), one editing key, the undo command.
enum class TEditKey { Backspace, Up, Down };
void Type(platform::TControl& Edit, const std::string& Text);
void Key(platform::TControl& Edit, TEditKey Key);
void Undo(platform::TControl& Edit);
// The selection from Start, Length characters long (0: the cursor at Start).
void Select(platform::TControl& Edit, int Start, int Length);
int Cursor(platform::TControl& Edit);
std::string Text(platform::TControl& Edit);
// Text put on the system clipboard, then Ctrl+V in the edit.
void Paste(platform::TControl& Edit, const std::string& Clipboard);

// Whether the spinner has an up and a down arrow that repeat while held down.
bool ArrowsRepeat(platform::TControl& UpDown);
// One of its arrows clicked.
void ClickArrow(platform::TControl& UpDown, bool Up);

}  // namespace field
