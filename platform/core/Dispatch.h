#pragma once
// Layer-internal: the one dispatch point, for the code that takes events from a back end.
#include <functional>

namespace platform {

// What the event being handled came from: the person at the machine (a click, a key, a menu
// command), or a timer's tick.
enum class TEventOrigin { User, Tick };

// Runs Handler, and hands a failure that escapes it to Application's error box, opened after the
// handler has returned. No exception ever crosses into the toolkit.
void DispatchEvent(const std::function<void()>& Handler, TEventOrigin Origin = TEventOrigin::User);
// The origin of the innermost event being dispatched now; User outside any.
TEventOrigin DispatchedOrigin();

}  // namespace platform
