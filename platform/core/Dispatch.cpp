#include "Dispatch.h"

#include "Application.h"
#include "Widgets.h"

namespace platform {

void DispatchEvent(const std::function<void()>& Handler, TEventOrigin Origin) {
    // Events dispatched from a nested loop inside a handler (a modal box, a wait) have their own.
    TEventOrigin& Current = Application->Host()->Dispatching;
    const TEventOrigin Outer = Current;
    Current = Origin;
    Application->Dispatch(Handler);
    Current = Outer;
}

TEventOrigin DispatchedOrigin() { return Application->Host()->Dispatching; }

}  // namespace platform
