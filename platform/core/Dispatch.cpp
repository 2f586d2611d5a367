#include "Dispatch.h"

#include "Application.h"

namespace platform {

namespace {
// The one thread's innermost event. Events dispatched from a nested loop inside a handler (a
// modal box, a wait) have their own.
TEventOrigin& Dispatching() {
    static TEventOrigin Origin = TEventOrigin::User;
    return Origin;
}

void Run(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const EAbort&) {
        // Silent by its nature: nothing to show.
    } catch (const EInOutError& E) {
        Application->ShowException(E.what(), E.FileName());
    } catch (const std::exception& E) {
        Application->ShowException(E.what());
    } catch (...) {
        Application->ShowException("Unknown exception");
    }
}
}  // namespace

void DispatchEvent(const std::function<void()>& Handler, TEventOrigin Origin) {
    TEventOrigin& Current = Dispatching();
    const TEventOrigin Outer = Current;
    Current = Origin;
    Run(Handler);
    Current = Outer;
}

TEventOrigin DispatchedOrigin() { return Dispatching(); }

}  // namespace platform
