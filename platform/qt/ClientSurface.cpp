/*
 * Keeps a form's client area as pixels in a back buffer, copies them to the screen, and passes
 * mouse events on to the router. Invalidated areas gather in FDirty until paintEvent or
 * RenderPending redraws them from the controls. A control that draws outside its Paint goes
 * through TControlCanvasTarget, whose Changed calls Flush to show the buffer at once without
 * rendering. FPainting and FFlushing tell these two paths apart, so neither runs inside the other.
 * Flushed areas also gather in FFlushed until TakeFlushed hands them over with a copy of their
 * pixels.
 */
#include "ClientSurface.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <utility>
#include "Accessibility.h"
#include "Dispatch.h"
#include "QtConversions.h"
#include "Forms.h"
#include "PixelDrawing.h"
#include "LayerAccess.h"
#include "QtRects.h"
#include "Widgets.h"

namespace platform {

namespace {
// Clip() reads a rectangle with no area as "the whole store"; this one lies beside it.
constexpr TRect NothingVisible{-1, -1, 0, 0};

QRect QRectOf(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }
// Adds the width instead of using QRect::right(), which is the last column inside: left 10 and
// width 5 give right() 14, but a TRect needs 15.
TRect TRectOf(const QRect& R) { return Rect(R.left(), R.top(), R.left() + R.width(), R.top() + R.height()); }
QRect BufferRect(const TPixelStore& Buffer) { return QRect(0, 0, Buffer.Width(), Buffer.Height()); }

// On false, Button is left unset, so callers must return without reading it.
bool ButtonOf(Qt::MouseButton Qt, TMouseButton& Button) {
    switch (Qt) {
        case Qt::LeftButton: Button = mbLeft; return true;
        case Qt::RightButton: Button = mbRight; return true;
        case Qt::MiddleButton: Button = mbMiddle; return true;
        default: return false;
    }
}

TShiftState ShiftOf(const QMouseEvent* Event) {
    TShiftState Shift = ShiftOfKeys(Event->modifiers());
    // These are the buttons held after the event: a press includes its own button, a release no
    // longer does.
    const Qt::MouseButtons Buttons = Event->buttons();
    if (Buttons & Qt::LeftButton) Shift |= ssLeft;
    if (Buttons & Qt::RightButton) Shift |= ssRight;
    if (Buttons & Qt::MiddleButton) Shift |= ssMiddle;
    return Shift;
}
}  // namespace

TClientSurface::TClientSurface(TForm* Form, QWidget* Parent)
    : QWidget(Parent), FForm(Form), FBuffer(1, 1, pf32bit), FRouter(Form) {
    // Without tracking, Qt sends moves only while a button is held, and the router would miss
    // plain hovering.
    setMouseTracking(true);
    // Every pixel comes from the back buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    FillArea(FBuffer, FBuffer.Bounds(), clBlack);
    InstallAccessibility();
}

TClientSurface::~TClientSurface() {
    // Qt's cache owns the registered objects, so they are deleted through their ids.
    for (const auto& [Control, Id] : FAccessible) QAccessible::deleteAccessibleInterface(Id);
}

QAccessibleInterface* TClientSurface::AccessibleFor(TControl* Control) {
    if (const auto Found = FAccessible.find(Control); Found != FAccessible.end())
        return QAccessible::accessibleInterface(Found->second);
    QAccessibleInterface* Interface = NewWindowlessAccessible(Control);
    FAccessible.emplace(Control, QAccessible::registerAccessibleInterface(Interface));
    return Interface;
}

void TClientSurface::Forget(const TControl* Control) {
    FRouter.Forget(Control);
    const auto Found = FAccessible.find(Control);
    if (Found == FAccessible.end()) return;
    // The id is copied first because erasing the entry invalidates Found.
    const QAccessible::Id Id = Found->second;
    FAccessible.erase(Found);
    QAccessible::deleteAccessibleInterface(Id);
}

void TClientSurface::SetClientSize(int Width, int Height) {
    setFixedSize(Width, Height);
    FRouter.SetBounds(Rect(0, 0, Width, Height));
    // Never a null image: controls may draw while the form is still empty.
    const QSize BufferSize(std::max(Width, 1), std::max(Height, 1));
    // An unchanged size keeps the drawn pixels. An empty form still has a 1 by 1 buffer, while the
    // router gets the true bounds.
    if (FBuffer.Width() == BufferSize.width() && FBuffer.Height() == BufferSize.height()) return;
    FBuffer = TPixelStore(BufferSize.width(), BufferSize.height(), pf32bit);
    InvalidateAll();
}

void TClientSurface::InvalidateArea(const QRect& Area) {
    const QRect Inside = Area & BufferRect(FBuffer);
    if (Inside.isEmpty()) return;
    // Recorded for rendering as well as for Qt: update() just schedules a paint, and paintEvent
    // renders nothing that is missing from FDirty.
    FDirty += Inside;
    update(Inside);
}

void TClientSurface::InvalidateAll() { InvalidateArea(BufferRect(FBuffer)); }

void TClientSurface::RenderPending() {
    const QRegion Area = FDirty;
    // Cleared before rendering, so an area that a Paint method invalidates stays pending instead
    // of being wiped afterwards.
    FDirty = QRegion();
    Render(Area);
}

void TClientSurface::Render(const QRegion& Area) {
    // A control that spans several rectangles of the region is painted once for each, with a
    // different clip.
    for (const QRect& Rect : Area) RenderRect(Rect);
}

// Form colour behind, then each visible windowless control in creation order, clipped to
// itself and to the area.
void TClientSurface::RenderRect(const QRect& Area) {
    FillArea(FBuffer, TRectOf(Area), ColorToRGB(FForm->Color()));
    // The loop walks a list of its own, so a Paint that adds a control to the form does not
    // disturb the iteration.
    const std::vector<TControl*> Controls = FForm->Controls();
    for (TControl* Control : Controls) {
        auto* Graphic = dynamic_cast<TGraphicControl*>(Control);
        if (!Graphic || !Graphic->Visible()) continue;
        const QRect Clip = SurfaceRect(Graphic) & Area;
        if (Clip.isEmpty()) continue;
        // Set around Paint alone: meanwhile the control's canvas clips to FPaintClip, and Flush
        // returns early.
        FPainting = Graphic;
        FPaintClip = Clip;
        DispatchEvent([Graphic] { Graphic->Paint(); });
        FPainting = nullptr;
    }
}

// Qt paints every area waiting for a repaint along with this one, so the paint only shows
// the back buffer: rendering there would run Paint methods, the drawing control's own among
// them, in the middle of that control's drawing. What waits is rendered later.
void TClientSurface::Flush(const QRect& Area) {
    if (FPainting || !isVisible()) return;   // a repaint in progress puts it on screen
    // repaint() runs paintEvent before it returns, so the flag covers exactly that paint.
    FFlushing = true;
    repaint(Area);
    FFlushing = false;
    FFlushed += Area & BufferRect(FBuffer);
    FFlushedAt = std::chrono::steady_clock::now();
    // The repaint used up Qt's pending updates without rendering them, so the areas still dirty
    // must be asked for again.
    if (!FDirty.isEmpty()) update(FDirty);
}

std::vector<TDrawnArea> TClientSurface::TakeFlushed() {
    std::vector<TDrawnArea> Drawn;
    // One rectangle around everything flushed: 10 by 10 areas at (0,0) and (50,50) give 60 by 60
    // from (0,0), including untouched pixels between them.
    const QRect Area = FFlushed.boundingRect();
    FFlushed = QRegion();
    if (Area.isEmpty() || !isVisible()) return Drawn;
    QPointer<TClientSurface> Self(this);
    // May be called after the surface is gone, hence the guarded pointer. It leaves FFlushed
    // alone, so showing an area again does not report it again.
    const auto ShowAgain = [Self, Area] {
        if (!Self || !Self->isVisible()) return;
        Self->FFlushing = true;
        Self->repaint(Area);
        Self->FFlushing = false;
    };
    // copy() detaches the pixels, so later drawing in the buffer does not change them.
    Drawn.push_back({this, Area, ImageOver(std::as_const(FBuffer)).copy(Area), FFlushedAt, ShowAgain});
    return Drawn;
}

// Only invalidated areas are re-rendered; a plain expose shows the back buffer as it is, so
// a look drawn directly (a pressed button) survives it.
void TClientSurface::paintEvent(QPaintEvent* Event) {
    const QRegion Stale = FFlushing ? QRegion() : FDirty & Event->region();
    if (!Stale.isEmpty()) {
        // Removed before rendering, for the same reason as in RenderPending.
        FDirty -= Stale;
        Render(Stale);
    }
    const QImage Buffer = ImageOver(std::as_const(FBuffer));
    QPainter Painter(this);
    for (const QRect& Rect : Event->region()) Painter.drawImage(Rect, Buffer, Rect);
}

// Qt sends a double click in place of the second press, so both events come through here.
void TClientSurface::Press(QMouseEvent* Event, bool Double) {
    TMouseButton Button;
    if (!ButtonOf(Event->button(), Button)) return;
    const QPoint At = Event->position().toPoint();
    FRouter.Press(At.x(), At.y(), Button, ShiftOf(Event) | (Double ? TShiftState(ssDouble) : 0u), Double);
}

void TClientSurface::mousePressEvent(QMouseEvent* Event) { Press(Event, false); }
void TClientSurface::mouseDoubleClickEvent(QMouseEvent* Event) { Press(Event, true); }

void TClientSurface::mouseReleaseEvent(QMouseEvent* Event) {
    TMouseButton Button;
    if (!ButtonOf(Event->button(), Button)) return;
    const QPoint At = Event->position().toPoint();
    // The last argument is true once no button is held: releasing the right one while the left is
    // down gives false.
    FRouter.Release(At.x(), At.y(), Button, ShiftOf(Event), Event->buttons() == Qt::NoButton);
}

void TClientSurface::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint At = Event->position().toPoint();
    FRouter.Move(At.x(), At.y(), ShiftOf(Event));
}

void TClientSurface::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    FRouter.Leave();
}

std::vector<TDrawnArea> TakeFlushedDrawing() {
    std::vector<TDrawnArea> Drawn;
    for (QWidget* TopLevel : QApplication::topLevelWidgets()) {
        // No meta-object of its own: findChildren would take any widget for a surface.
        for (QWidget* Child : TopLevel->findChildren<QWidget*>()) {
            auto* Surface = dynamic_cast<TClientSurface*>(Child);
            if (!Surface) continue;
            // A surface reached again through a parent window adds nothing, since the first call
            // emptied it.
            std::vector<TDrawnArea> Flushed = Surface->TakeFlushed();
            Drawn.insert(Drawn.end(), Flushed.begin(), Flushed.end());
        }
    }
    return Drawn;
}

TClientSurface* SurfaceOf(const TControl* Control) {
    TFormWindow* Window = Control ? FormWindowOf(*Control) : nullptr;
    return Window ? static_cast<TQtFormWindow*>(Window)->Surface : nullptr;
}

QRect SurfaceRect(const TControl* Control) { return AsQRect(RectOnForm(*Control)); }

void DrawOnForm(TCanvas& Canvas, TControl& Control) {
    // The canvas takes ownership of the target, which holds a plain pointer to the control.
    SetCanvasTarget(Canvas, std::make_unique<TControlCanvasTarget>(&Control));
}

TPixelStore* TControlCanvasTarget::Image() {
    TClientSurface* Surface = SurfaceOf(Control);
    return Surface ? Surface->Buffer() : nullptr;
}

TPixelPoint TControlCanvasTarget::Origin() const {
    const QPoint At = SurfaceRect(Control).topLeft();
    return {At.x(), At.y()};
}

TRect TControlCanvasTarget::Clip() const {
    TClientSurface* Surface = SurfaceOf(Control);
    if (!Surface) return NothingVisible;
    // While painting, the clip is the part being rendered, because the background was refilled
    // just there.
    if (Surface->PaintingControl() == Control) return TRectOf(Surface->PaintClip());
    // A control 30 by 20 at (90,10) in a 100 by 100 buffer is clipped to (90,10,100,30).
    const QRect Visible = SurfaceRect(Control) & BufferRect(*Surface->Buffer());
    return Visible.isEmpty() ? NothingVisible : TRectOf(Visible);
}

void TControlCanvasTarget::Changed(const TRect& Area) {
    // Area is taken in surface coordinates: the control's origin is not added here.
    if (TClientSurface* Surface = SurfaceOf(Control)) Surface->Flush(QRectOf(Area));
}

}  // namespace platform
