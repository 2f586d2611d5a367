#pragma once
// What a person does to a form, as the back end's window system delivers it: mouse events on
// the form's client surface, and OK clicked on each error box. One implementation per back end
// (support/qt, support/win32), so that the tests using it run on each.
#include <string>
#include <vector>
#include "Forms.h"

namespace surface {

struct TAt {
    int X, Y;
};

enum class TMouse { Press, SecondPressOfDoubleClick, Release, Move };

// Button is the one pressed or released (ignored for a move); Held tells whether it is down
// once the event is done.
void Send(platform::TForm& Form, TMouse Kind, TAt At, platform::TMouseButton Button, bool Held);
// The pointer leaves the client surface.
void Leave(platform::TForm& Form);
enum class TKey { Tab, ShiftTab, Space, Return, KeypadEnter, LetterA, Escape };
// A key pressed on the window that holds the keyboard focus (Repeat: held down, repeated by
// the system), handled before this returns; false where no window holds the focus.
bool PressKey(TKey Key, bool Repeat = false);
// Runs the event loop until no failure waits for its box (or the time is up), answering each
// box; gives back the text each one showed.
std::vector<std::string> AnswerErrorBoxes();

}  // namespace surface
