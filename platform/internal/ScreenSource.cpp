#include "ScreenSource.h"

#include "X11ScreenSource.h"

TScreenSource& ScreenSource() {
    static TScreenSource* Source = new TX11ScreenSource();
    return *Source;
}
