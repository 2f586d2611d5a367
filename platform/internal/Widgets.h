#pragma once
// Layer-internal: the Qt widgets behind forms and windowed controls.
#include <QPointer>
#include <QWidget>
#include <memory>

struct TNativeWidget {
    explicit TNativeWidget(QWidget* AWidget) : Widget(AWidget) {}
    virtual ~TNativeWidget() { delete Widget.data(); }
    QPointer<QWidget> Widget;
};

struct TFormWindow {
    std::unique_ptr<QWidget> Frame;
};

struct TApplicationHost {};
