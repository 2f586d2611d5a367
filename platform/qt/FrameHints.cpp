/*
 * Tells an X11 window manager which actions and frame parts a window gets, through one property on
 * its native window. The connection is found first, then the property's atom; without either, the
 * window is left untouched. Nothing is cached, so each call looks up both again.
 */
#include "FrameHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

namespace platform {

namespace {
// _MOTIF_WM_HINTS as window managers read it: flags, functions, decorations, input mode, status.
constexpr uint32_t HintsFunctions = 1, HintsDecorations = 2;
constexpr uint32_t FunctionMove = 4, FunctionMinimize = 8, FunctionMaximize = 16, FunctionClose = 32;
constexpr uint32_t DecorBorder = 2, DecorTitle = 8, DecorMenu = 16, DecorMinimize = 32, DecorMaximize = 64;

xcb_connection_t* X11Connection() {
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    // A connection already in error counts as none, so the caller needs only one null test.
    return Connection && !xcb_connection_has_error(Connection) ? Connection : nullptr;
}

xcb_atom_t MotifHintsAtom(xcb_connection_t* Connection) {
    static constexpr char Name[] = "_MOTIF_WM_HINTS";
    // The 0 has the server create the atom if it does not exist yet. The reply is null on failure
    // and otherwise must be freed here.
    xcb_intern_atom_reply_t* Reply =
        xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, sizeof Name - 1, Name), nullptr);
    const xcb_atom_t Atom = Reply ? Reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(Reply);
    return Atom;
}
}  // namespace

void DescribeFrameToWindowManager(QWidget* Frame, TBorderIcons Icons) {
    xcb_connection_t* Connection = X11Connection();
    if (!Connection) return;
    const xcb_atom_t Atom = MotifHintsAtom(Connection);
    if (Atom == XCB_ATOM_NONE) return;
    // No resize function and no resize handles: the window keeps the size its contents give it.
    uint32_t Functions = FunctionMove, Decorations = DecorBorder | DecorTitle;
    // Each icon adds a function and its decoration together: biSystemMenu and biMinimize give
    // Functions 4 + 32 + 8 = 44 and Decorations 2 + 8 + 16 + 32 = 58.
    if (Icons & biSystemMenu) Functions |= FunctionClose, Decorations |= DecorMenu;
    if (Icons & biMinimize) Functions |= FunctionMinimize, Decorations |= DecorMinimize;
    if (Icons & biMaximize) Functions |= FunctionMaximize, Decorations |= DecorMaximize;
    const uint32_t Hints[5] = {HintsFunctions | HintsDecorations, Functions, Decorations, 0, 0};
    const auto Window = xcb_window_t(Frame->winId());
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, Atom, Atom, 32, 5, Hints);
    // xcb buffers requests; unflushed, the change could sit unsent.
    xcb_flush(Connection);
}

}  // namespace platform
