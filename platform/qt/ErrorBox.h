#pragma once
// Layer-internal: the modal error box, whose text may grow while it is open.
#include <QPointer>
#include "Classes.h"

class QMessageBox;

namespace platform {

class TErrorBox {
public:
    // Opens the box and returns when it is dismissed; ticks go on in its loop meanwhile.
    void Show(const String& Title, const String& Text);
    // Changes the text of the box on screen, which fits itself to it.
    void SetText(const String& Text);

private:
    QPointer<QMessageBox> FBox;
};

// Whether a person is working one of the program's menus: a menu is open, or a menu bar has
// the keyboard (after Alt or F10). A box opening then would close the menu under their keys.
bool MenuInUse();

}  // namespace platform
