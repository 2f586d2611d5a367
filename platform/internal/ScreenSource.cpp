/*
 * Creates the X11 source on first call; later calls share it.
 */
#include "ScreenSource.h"

#include "X11ScreenSource.h"

namespace platform {

TScreenSource& ScreenSource() {
    static TScreenSource* Source = new TX11ScreenSource();
    return *Source;
}

}  // namespace platform
