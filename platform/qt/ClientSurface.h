#pragma once
// Layer-internal: a form's client area, where the windowless controls are drawn into a back
// buffer and the mouse is routed to them.
#include <QAccessible>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <unordered_map>
#include "Controls.h"
#include "CanvasTarget.h"
#include "FrameSync.h"
#include "MouseRouter.h"

namespace platform {

class TClientSurface : public QWidget {
public:
    TClientSurface(TForm* Form, QWidget* Parent);
    ~TClientSurface() override;

    TForm* Form() const { return FForm; }
    // The accessible object of a windowless control with no widget of its own, made on first
    // use and kept until the control leaves the form.
    QAccessibleInterface* AccessibleFor(TControl* Control);
    TPixelStore* Buffer() { return &FBuffer; }
    void SetClientSize(int Width, int Height);
    // Marks an area for re-rendering from the controls, as soon as events allow.
    void InvalidateArea(const QRect& Area);
    void InvalidateAll();
    // Renders the invalidated areas into the back buffer now.
    void RenderPending();
    // Direct drawing reached the back buffer: put that area on the screen at once, as it is.
    void Flush(const QRect& Area);
    // What Flush has put on the screen since the last call, with its pixels now.
    std::vector<TDrawnArea> TakeFlushed();
    // The control being painted, and the area its Paint may touch.
    const TControl* PaintingControl() const { return FPainting; }
    QRect PaintClip() const { return FPaintClip; }
    // The control is leaving the form: no mouse routing to it, and no accessible object.
    void Forget(const TControl* Control);
    TMouseRouter& Router() { return FRouter; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    void Render(const QRegion& Area);
    void RenderRect(const QRect& Area);
    void Press(QMouseEvent* Event, bool Double);

    TForm* FForm;
    TPixelStore FBuffer;   // pf32bit
    QRegion FDirty;
    QRegion FFlushed;
    std::chrono::steady_clock::time_point FFlushedAt;
    bool FFlushing = false;
    const TControl* FPainting = nullptr;
    QRect FPaintClip;
    TMouseRouter FRouter;
    std::unordered_map<const TControl*, QAccessible::Id> FAccessible;
};

// What every form's surface has flushed since the last call: a compositor may not show it yet.
std::vector<TDrawnArea> TakeFlushedDrawing();

// The surface a control draws on (a form's own for the form), or nullptr.
TClientSurface* SurfaceOf(const TControl* Control);
// The control's rectangle in its form's client coordinates.
QRect SurfaceRect(const TControl* Control);

// What a windowless control's Canvas draws on: its form's back buffer at the control's place,
// clipped to the control, flushed to the screen after each operation.
struct TControlCanvasTarget : TCanvasTarget {
    explicit TControlCanvasTarget(TControl* AControl) : Control(AControl) {}
    TPixelStore* Image() override;
    TPixelPoint Origin() const override;
    TRect Clip() const override;
    void Changed(const TRect& Area) override;
    TControl* Control;
};

}  // namespace platform
