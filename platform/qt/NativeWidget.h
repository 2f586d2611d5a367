#pragma once
// Layer-internal: the Qt widgets behind native controls.
#include <QPointer>
#include <QWidget>
#include "Controls.h"
#include "LayerAccess.h"
#include "NativeControls.h"

namespace platform {

// Holds the widget of a native control. Qt may delete the widget first, with a parent widget;
// the pointer then reads null, every call does nothing and nothing is deleted twice.
struct TWidgetHolder {
    // Tags Widget with the control it stands for.
    TWidgetHolder(QWidget* AWidget, TControl& Control);
    virtual ~TWidgetHolder() { delete Widget.data(); }
    TWidgetHolder(const TWidgetHolder&) = delete;
    TWidgetHolder& operator=(const TWidgetHolder&) = delete;

    // The control a widget stands for, as the layer's glue finds it from the widget alone.
    static TControl* ControlOf(const QObject* Widget);

    QPointer<QWidget> Widget;
};

// What every native control does, on its widget.
void PlaceWidget(QWidget* Widget, const TControl& Control);
void SetWidgetFont(QWidget* Widget, const TFont& Font);
// On a 16-bit screen, makes a widget with text draw through a 32-bit picture: Qt draws the
// layer's monochrome text wrongly straight into 16-bit pixels.
void KeepTextReadable(QWidget* Widget);

// A native control of the kind Interface over a widget.
template <class Interface>
class TQtNative : public Interface, public TWidgetHolder {
public:
    TQtNative(QWidget* AWidget, TControl& Control) : TWidgetHolder(AWidget, Control) {}

    void Place(const TControl& Control) override { PlaceWidget(Widget, Control); }
    bool Placed() const override { return Widget && Widget->parentWidget(); }
    void SetBounds(int Left, int Top, int Width, int Height) override {
        if (Widget) Widget->setGeometry(Left, Top, Width, Height);
    }
    void SetVisible(bool Visible) override {
        if (Widget) Widget->setVisible(Visible && Widget->parentWidget());
    }
    void SetEnabled(bool Enabled) override {
        if (Widget) Widget->setEnabled(Enabled);
    }
    void SetFont(const TFont& Font) override { SetWidgetFont(Widget, Font); }
    void SetFocus() override {
        if (Widget) Widget->setFocus(Qt::OtherFocusReason);
    }
    bool Focused() const override { return Widget && Widget->hasFocus(); }
    void Update() override {
        if (Widget) Widget->update();
    }
    void FollowInTabOrder(TNativeControl& Previous) override;
};

// The widget of a native control of this back end, or nullptr.
inline QWidget* WidgetOfNative(const TNativeControl* Native) {
    const auto* Holder = dynamic_cast<const TWidgetHolder*>(Native);
    return Holder ? Holder->Widget.data() : nullptr;
}

template <class Interface>
void TQtNative<Interface>::FollowInTabOrder(TNativeControl& Previous) {
    QWidget::setTabOrder(WidgetOfNative(&Previous), Widget);
}

// The widget of a windowed control (or a windowless one's focus holder) as its own type, or
// nullptr.
template <class W>
W* WidgetOf(const TControl* Control) {
    return Control ? qobject_cast<W*>(WidgetOfNative(NativeOf(*Control))) : nullptr;
}

}  // namespace platform
