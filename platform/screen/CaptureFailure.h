#pragma once
// Layer-internal: how every screen route reports a failure. It reaches the user as any failed
// shot ("Canvas does not allow drawing"); the reason goes only to the log, and a route that
// cannot serve this program here at all says so, so that the next one is tried.
#include <string>
#include "SysUtils.h"

namespace platform {

class ECaptureFailure : public EInvalidOperation {
public:
    enum TScope { ThisShot, ThisRoute };

    explicit ECaptureFailure(std::string Why, TScope Scope = ThisShot);
    // Why, for the log; never shown.
    const std::string& Why() const { return FWhy; }
    // False where the route will not serve here whatever is tried again: take the next one.
    bool RouteServes() const { return FScope == ThisShot; }

private:
    std::string FWhy;
    TScope FScope;
};

}  // namespace platform
