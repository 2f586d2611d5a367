#pragma once
// What a form's client surface holds and shows: the back buffer its windowless controls are
// drawn into, and what the window system was last given. One implementation per back end
// (support/qt, support/win32), so that the tests using it run on each.
#include <functional>
#include <memory>
#include "Forms.h"
#include "PixelStore.h"

namespace surface {

// The back buffer as it is now, nothing rendered first.
platform::TPixelStore& Buffer(platform::TForm& Form);
// The colour the window system shows at X, Y of the client area.
platform::TColor OnScreen(platform::TForm& Form, int X, int Y);
// The window system asks for the whole client area again (an expose), and gets it.
void Expose(platform::TForm& Form);
// The control the mouse is captured by, or nullptr.
const platform::TControl* Captured(platform::TForm& Form);

// Runs the event loop at least once, until Done says so or the time is up.
void RunUntil(const std::function<bool()>& Done, int TimeoutMs = 5000);

// A plain top-level window that is no form, to take the activation from the forms.
class TOtherWindow {
public:
    TOtherWindow();
    ~TOtherWindow();
    TOtherWindow(const TOtherWindow&) = delete;
    TOtherWindow& operator=(const TOtherWindow&) = delete;
    // Shown and asked to become the active window.
    void Show();
    void Hide();
    bool Active() const;

private:
    struct TWindow;
    std::unique_ptr<TWindow> FWindow;
};

}  // namespace surface
