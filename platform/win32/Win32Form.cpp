#include "Win32Form.h"

#include "CanvasTarget.h"
#include "Dispatch.h"
#include "LayerAccess.h"
#include "Menus.h"
#include "MsaaClient.h"
#include "NativeControls.h"
#include "PixelDrawing.h"
#include "XpmPicture.h"

namespace platform {

namespace {
TWin32FrameIcons FrameIconsOf(TBorderIcons Icons) {
    return {(Icons & biSystemMenu) != 0, (Icons & biMinimize) != 0, (Icons & biMaximize) != 0};
}

RECT AsRect(const TRect& Area) { return {Area.Left, Area.Top, Area.Right, Area.Bottom}; }
TRect AsTRect(const RECT& Area) { return {Area.left, Area.top, Area.right, Area.bottom}; }

// Top-level items with sub-items open a menu; those without are commands on the bar itself.
std::vector<TWin32MenuItem> EntriesOf(TMenuItem& Parent) {
    std::vector<TWin32MenuItem> Entries;
    for (TMenuItem* Item : Parent.Items()) {
        TWin32MenuItem Entry;
        Entry.Caption = Item->Caption();
        if (!Item->Items().empty()) Entry.Items = EntriesOf(*Item);
        else Entry.OnClick = [Item] { Item->Click(); };
        Entries.push_back(std::move(Entry));
    }
    return Entries;
}

// A windowless control's canvas: its form's back buffer at the control's place, clipped to it.
struct TControlTarget : TCanvasTarget {
    explicit TControlTarget(TControl& AControl) : Control(AControl) {}
    TPixelStore* Image() override {
        TWin32Form* Form = Win32FormOf(Control);
        return Form ? &Form->Buffer() : nullptr;
    }
    TPixelPoint Origin() const override {
        const TRect Place = RectOnForm(Control);
        return {Place.Left, Place.Top};
    }
    int PixelsPerInch() const override {
        TWin32Form* Form = Win32FormOf(Control);
        return Form ? Form->PixelsPerInch() : DesignPixelsPerInch;
    }
    TRect Clip() const override {
        TWin32Form* Form = Win32FormOf(Control);
        if (!Form) return {-1, -1, -1, -1};   // beside any store: nothing gets through
        if (Form->PaintingControl() == &Control) return Form->PaintClip();
        const TRect Visible = Intersection(Form->InPixels(RectOnForm(Control)), Form->Buffer().Bounds());
        return HasArea(Visible) ? Visible : TRect{-1, -1, -1, -1};
    }
    void Changed(const TRect& Area) override {
        if (TWin32Form* Form = Win32FormOf(Control)) Form->Flush(Area);
    }
    TControl& Control;
};

bool Contains(const TRect& Outer, const TRect& Inner) {
    return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
}

// The parts of Area that Covered leaves: up to four rectangles, above, below, left and right.
std::vector<TRect> Outside(const TRect& Area, const TRect& Covered) {
    const TRect Common = Intersection(Area, Covered);
    if (!HasArea(Common)) return {Area};
    std::vector<TRect> Parts;
    auto Keep = [&Parts](TRect Part) {
        if (HasArea(Part)) Parts.push_back(Part);
    };
    Keep({Area.Left, Area.Top, Area.Right, Common.Top});
    Keep({Area.Left, Common.Bottom, Area.Right, Area.Bottom});
    Keep({Area.Left, Common.Top, Common.Left, Common.Bottom});
    Keep({Common.Right, Common.Top, Area.Right, Common.Bottom});
    return Parts;
}
}  // namespace

TWin32Form* Win32FormOf(const TControl& Control) { return dynamic_cast<TWin32Form*>(FormWindowOf(Control)); }

TWin32Form::TWin32Form(TForm& Form) : FForm(Form), FRouter(&Form), FWindow(FrameIconsOf(Form.BorderIcons()), Handlers()) {}

// A reader may still hold the client's object: it answers no more once the form is gone.
TWin32Form::~TWin32Form() {
    if (!FAccessible) return;
    FAccessible->Detach();
    FAccessible->Release();
}

TWin32FormHandlers TWin32Form::Handlers() {
    TWin32FormHandlers Handlers;
    // The pointer in the window's pixels, the router in the form's units.
    Handlers.MouseDown = [this](int X, int Y, TMouseButton Button, TShiftState Shift, bool Double) {
        FRouter.Press(ToUnit(X), ToUnit(Y), Button, Shift, Double);
    };
    Handlers.MouseUp = [this](int X, int Y, TMouseButton Button, TShiftState Shift, bool AllUp) {
        FRouter.Release(ToUnit(X), ToUnit(Y), Button, Shift, AllUp);
    };
    Handlers.MouseMove = [this](int X, int Y, TShiftState Shift) { FRouter.Move(ToUnit(X), ToUnit(Y), Shift); };
    Handlers.DpiChanged = [this](UINT, const RECT& Suggested) { Rescale(Suggested); };
    Handlers.MouseLeave = [this] { FRouter.Leave(); };
    Handlers.CloseRequested = [this] {
        TForm* Form = &FForm;
        DispatchEvent([Form] { Form->Close(); });
    };
    Handlers.BeforePaint = [this] { RenderPending(); };
    // Any question of a reader about the window; its controls' windows, made since, answer too.
    Handlers.AccessibleObject = [this](WPARAM Flags, LPARAM Object) -> LRESULT {
        Accessible().ServeChildWindows();
        return AnswerGetObject(&Accessible(), Flags, Object);
    };
    return Handlers;
}

TMsaaClient& TWin32Form::Accessible() {
    if (!FAccessible) FAccessible = new TMsaaClient(FForm, FWindow.Handle());
    return *FAccessible;
}

// A reader following the keyboard asks the focused control's window, maybe before the form.
void TWin32Form::Show() {
    Accessible().ServeChildWindows();
    FWindow.Show();
}

bool TWin32Form::SetIcon(std::span<const unsigned char> Xpm) {
    TXpmPicture Picture;
    if (!ReadXpm(Xpm, Picture)) return false;
    FWindow.SetIcon(Picture.Argb, Picture.Width, Picture.Height);
    return true;
}

void TWin32Form::SetBorderIcons(TBorderIcons Icons) { FWindow.SetFrameIcons(FrameIconsOf(Icons)); }

void TWin32Form::SetMenu(TMainMenu* Menu) { FWindow.SetMenu(Menu ? EntriesOf(*Menu->Items()) : std::vector<TWin32MenuItem>{}); }

void TWin32Form::SetClientSize(int Width, int Height) {
    FDesignWidth = Width;
    FDesignHeight = Height;
    MakeBuffer();
    FRouter.SetBounds({0, 0, Width, Height});
    InvalidateAll();
}

TRect TWin32Form::InPixels(const TRect& Area) const { return ScaledToPixels(Area, PixelsPerInch()); }

// The client area and its buffer in the window's pixels.
void TWin32Form::MakeBuffer() {
    const TRect Client = InPixels({0, 0, FDesignWidth, FDesignHeight});
    const int Width = Client.Width(), Height = Client.Height();
    FWindow.SetClientSize(Width, Height);
    if (FBuffer.Width() != Width || FBuffer.Height() != Height) {
        FBuffer = TPixelStore(std::max(Width, 1), std::max(Height, 1), pf32bit);
        const TPixelBuffer Pixels = FBuffer.PixelsForReading();
        FWindow.ShowPixels({Pixels.Bits, Pixels.BytesPerLine, Width, Height});
    }
}

namespace {
// Each control's font and place again, at the form's new density: labels measure their text
// anew, fields take a font of the new height, child windows their new bounds. A windowless
// control's focus holder is only moved: placing it anew would change its tab and z-order.
void RescaleControls(const TWinControl& Parent) {
    for (TControl* Control : Parent.Controls()) {
        Control->FontChanged();
        if (TNativeControl* Native = NativeOf(*Control)) {
            const TRect Place = Control->BoundsRect();
            Native->SetBounds(Place.Left, Place.Top, Place.Width(), Place.Height());
        }
        if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) RescaleControls(*Windowed);
    }
}
}  // namespace

void TWin32Form::Rescale(const RECT& Suggested) {
    FWindow.MoveFrameTo(Suggested.left, Suggested.top);
    MakeBuffer();
    TForm* Form = &FForm;
    DispatchEvent([Form] { RescaleControls(*Form); });
    InvalidateAll();
}

// In the form's units, however the pixels of the client area round.
int TWin32Form::ClientWidth() const {
    int Width = 0, Height = 0;
    FWindow.ClientSize(Width, Height);
    return ToUnit(Width);
}

int TWin32Form::ClientHeight() const {
    int Width = 0, Height = 0;
    FWindow.ClientSize(Width, Height);
    return ToUnit(Height);
}

TRect TWin32Form::Area() const {
    RECT Frame{};
    GetWindowRect(FWindow.Handle(), &Frame);
    return AsTRect(Frame);
}

void TWin32Form::MoveFrameTo(int Left, int Top) {
    SetWindowPos(FWindow.Handle(), nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The work area: a form centred on the screen stays clear of the taskbar.
TRect TWin32Form::PrimaryMonitorArea() const {
    MONITORINFO Info{};
    Info.cbSize = sizeof Info;
    if (!GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &Info)) return {};
    return AsTRect(Info.rcWork);
}

void TWin32Form::Invalidate(const TRect& Area) { InvalidatePixels(InPixels(Area)); }

void TWin32Form::InvalidatePixels(const TRect& Area) {
    const TRect Inside = Intersection(Area, FBuffer.Bounds());
    if (!HasArea(Inside)) return;
    // Kept apart, so that a pixel invalidated again and again is rendered once: each Paint of
    // a control there runs once, and a failing one is reported once.
    std::erase_if(FDirty, [&Inside](const TRect& Dirty) { return Contains(Inside, Dirty); });
    std::vector<TRect> Added{Inside};
    for (const TRect& Dirty : FDirty) {
        std::vector<TRect> Left;
        for (const TRect& Part : Added)
            for (const TRect& Piece : Outside(Part, Dirty)) Left.push_back(Piece);
        Added = std::move(Left);
    }
    FDirty.insert(FDirty.end(), Added.begin(), Added.end());
    const RECT Native = AsRect(Inside);
    FWindow.Invalidate(Native);
}

void TWin32Form::InvalidateAll() { InvalidatePixels(FBuffer.Bounds()); }

void TWin32Form::RenderPending() {
    const std::vector<TRect> Areas = std::move(FDirty);
    FDirty.clear();
    for (const TRect& Area : Areas) RenderRect(Area);
}

// Form colour behind, then each visible windowless control in creation order, clipped to
// itself and to the area (the buffer's pixels).
void TWin32Form::RenderRect(const TRect& Area) {
    FillArea(FBuffer, Area, ColorToRGB(FForm.Color()));
    const std::vector<TControl*> Controls = FForm.Controls();
    for (TControl* Control : Controls) {
        auto* Graphic = dynamic_cast<TGraphicControl*>(Control);
        if (!Graphic || !Graphic->Visible()) continue;
        const TRect Clip = Intersection(InPixels(RectOnForm(*Graphic)), Area);
        if (!HasArea(Clip)) continue;
        FPainting = Graphic;
        FPaintClip = Clip;
        DispatchEvent([Graphic] { Graphic->Paint(); });
        FPainting = nullptr;
    }
}

// A paint in progress puts the area on screen itself.
void TWin32Form::Flush(const TRect& Area) {
    if (FPainting || !FWindow.Visible()) return;
    FWindow.FlushNow(AsRect(Intersection(Area, FBuffer.Bounds())));
}

std::unique_ptr<TFormWindow> NewFormWindow(TForm& Form) { return std::make_unique<TWin32Form>(Form); }

void DrawOnForm(TCanvas& Canvas, TControl& Control) { SetCanvasTarget(Canvas, std::make_unique<TControlTarget>(Control)); }

}  // namespace platform
