#pragma once
// Layer-internal: the Qt widget behind a windowed control, and what the control asks of it.
#include <QPointer>
#include <QWidget>
#include <vector>
#include "Controls.h"

namespace platform {

// Qt may delete the widget first, with a parent widget; the pointer then reads null, every call
// does nothing and nothing is deleted twice.
struct TNativeWidget {
    explicit TNativeWidget(QWidget* AWidget) : Widget(AWidget) {}
    virtual ~TNativeWidget() { delete Widget.data(); }
    TNativeWidget(const TNativeWidget&) = delete;
    TNativeWidget& operator=(const TNativeWidget&) = delete;

    // Into the widget Control's children sit in, at Control's bounds, shown when Control is
    // visible. Without a parent it stays a hidden, parentless widget (never a window of its own).
    void Place(const TControl& Control);
    // Placed in a parent's widget: only then is it shown, and part of the tab order.
    bool Placed() const;
    void SetBounds(int Left, int Top, int Width, int Height);
    void SetVisible(bool Visible);
    void SetEnabled(bool Enabled);
    // The font, and its colour for the widget's text.
    void SetFont(const TFont& Font);
    void SetFocus();
    bool Focused() const;
    // Repaints it as soon as events allow.
    void Update();
    // On a 16-bit screen, makes it draw through a 32-bit picture: Qt draws the layer's
    // monochrome text wrongly straight into 16-bit pixels.
    void KeepTextReadable();
    // Keyboard focus moves through Chain in its order.
    static void OrderTabs(const std::vector<TNativeWidget*>& Chain);
    // The control the widget stands for, as the layer's glue finds it from the widget alone.
    void SetControl(TControl* Control);
    static TControl* ControlOf(const QObject* Widget);

    QPointer<QWidget> Widget;
};

// The widget of a windowed control as its own type, or nullptr.
template <class W>
W* WidgetOf(const TWinControl* Control) {
    return Control->Native() ? qobject_cast<W*>(Control->Native()->Widget.data()) : nullptr;
}

}  // namespace platform
