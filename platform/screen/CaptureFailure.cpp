/*
 * Builds the exception with the message text of a NoCanvasDrawing() error.
 */
#include "CaptureFailure.h"

namespace platform {

ECaptureFailure::ECaptureFailure(std::string Why, TScope Scope)
    : EInvalidOperation(NoCanvasDrawing().Message()), FWhy(std::move(Why)), FScope(Scope) {}

}  // namespace platform
