#pragma once
// A form's window as the window system sees it: its title, icon and frame buttons, its menu
// bar, where its client area lies, and what a person or another program does to the frame.
// One implementation per back end (support/qt, support/win32).
#include <string>
#include <vector>
#include "Forms.h"

namespace frame {

std::string Title(platform::TForm& Form);
bool HasIcon(platform::TForm& Form);

struct TButtons {
    bool SystemMenu, Close, Minimise, Maximise;
};
TButtons Buttons(platform::TForm& Form);

// Screen coordinates.
platform::TRect ClientArea(platform::TForm& Form);
platform::TRect MenuBarArea(platform::TForm& Form);

// Another program, or a person at a resizing frame, asks for the outer size.
void Resize(platform::TForm& Form, int Width, int Height);
// The frame's close button.
void CloseByFrame(platform::TForm& Form);
bool Shown(platform::TForm& Form);

struct TEntry {
    std::string Caption;
    bool Opens;                       // a menu of Items, not a command
    std::vector<std::string> Items;
};
std::vector<TEntry> MenuBar(platform::TForm& Form);
// Chooses Item of the bar's Entry; Item -1 chooses the entry itself, a command.
void Choose(platform::TForm& Form, int Entry, int Item);

// A push button clicked.
void Click(platform::TControl& Button);

}  // namespace frame
