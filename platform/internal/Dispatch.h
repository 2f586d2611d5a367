#pragma once
// Layer-internal: the one dispatch point, for the code that takes events from Qt.
#include <functional>

namespace platform {

// Application->Dispatch: runs Handler, and hands a failure that escapes it to the error box,
// opened after the handler has returned. No exception ever crosses into Qt.
void Dispatch(const std::function<void()>& Handler);

}  // namespace platform
