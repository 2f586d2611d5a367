#include "Win32NativeControls.h"

#include <optional>
#include "Buttons.h"
#include "CanvasTarget.h"
#include "ComCtrls.h"
#include "Dispatch.h"
#include "GdiTextRenderer.h"
#include "LayerAccess.h"
#include "StdCtrls.h"
#include "Utf16.h"
#include "Win32Edit.h"
#include "Win32FocusHolder.h"
#include "Win32Form.h"
#include "Win32UpDown.h"

namespace platform {

namespace {
// The TNativeControl calls on any Win32 child window C.
template <class Base, class C>
class TWin32NativeOf : public Base, public TWin32Native {
public:
    template <class... A>
    explicit TWin32NativeOf(A&&... Arguments) : FChild(std::forward<A>(Arguments)...) {}

    ~TWin32NativeOf() override {
        if (TWin32FormWindow* Form = FormWindow()) Form->LeaveTabOrder(FChild.Handle());
    }

    TWin32Control& Child() override { return FChild; }

    // Into the client area of the form Control sits on, at its place there, and into its
    // tab order.
    void Place(const TControl& Control) override {
        if (TWin32FormWindow* Was = FormWindow()) Was->LeaveTabOrder(FChild.Handle());
        TWin32Form* Form = Control.Parent() ? Win32FormOf(Control) : nullptr;
        FPlaced = Form != nullptr;
        FChild.Place(Form ? Form->Handle() : nullptr);
        if (!Form) {
            FChild.SetVisible(false);
            return;
        }
        Form->Window().JoinTabOrder(FChild.Handle());
        const TRect Place = RectOnForm(Control);
        SetBounds(Place.Left, Place.Top, Place.Width(), Place.Height());
        if (FFont) SetFont(*FFont);   // at the form's density
        FChild.SetVisible(Control.Visible());
    }
    bool Placed() const override { return FPlaced; }
    // The form's units in the form window's pixels.
    void SetBounds(int Left, int Top, int Width, int Height) override {
        const TRect Pixels = ScaledToPixels(Rect(Left, Top, Left + Width, Top + Height), PixelsPerInch());
        FChild.SetBounds(Pixels.Left, Pixels.Top, Pixels.Width(), Pixels.Height());
    }
    void SetVisible(bool Visible) override { FChild.SetVisible(Visible && FPlaced); }
    void SetEnabled(bool Enabled) override { FChild.SetEnabled(Enabled); }
    void SetFont(const TFont& Font) override {
        FFont = Font;
        TFont AtDensity = Font;
        AtDensity.SetHeight(ScaledToPixels(Font.Height(), PixelsPerInch()));
        FChild.SetFont(GdiTextRenderer().FontOf(AtDensity));
        TextColourChanged(static_cast<COLORREF>(ColorToRGB(Font.Color())));
    }
    void SetFocus() override { FChild.SetFocus(); }
    bool Focused() const override { return FChild.Focused(); }
    void Update() override { InvalidateRect(FChild.Handle(), nullptr, TRUE); }
    void FollowInTabOrder(TNativeControl& Previous) override {
        auto* Before = dynamic_cast<TWin32Native*>(&Previous);
        TWin32FormWindow* Form = FormWindow();
        if (Before && Form) Form->FollowInTabOrder(FChild.Handle(), Before->Child().Handle());
    }

protected:
    // The form window the child sits on, or nullptr while it is parked.
    TWin32FormWindow* FormWindow() const { return TWin32FormWindow::Of(GetAncestor(FChild.Handle(), GA_ROOT)); }
    int PixelsPerInch() const {
        const TWin32FormWindow* Form = FormWindow();
        return Form ? static_cast<int>(Form->Dpi()) : DesignPixelsPerInch;
    }
    virtual void TextColourChanged(COLORREF Colour) { (void)Colour; }
    C FChild;
    bool FPlaced = false;
    // The font as the form gave it, drawn at the density of the form the child is on.
    std::optional<TFont> FFont;
};

class TWin32NativeEdit : public TWin32NativeOf<TNativeEdit, TWin32Edit> {
public:
    explicit TWin32NativeEdit(std::function<void()> Changed) { FChild.SetOnChange(std::move(Changed)); }
    String Text() const override { return FChild.Text(); }
    // A field holds one line, whatever the program sets: nothing from the first line break on,
    // no control character (a NUL would end the text the window is given).
    void SetText(const String& Text) override { FChild.SetText(Narrow(SingleLine(Widen(Text)))); }
    TWin32Edit& Edit() { return FChild; }

protected:
    void TextColourChanged(COLORREF Colour) override { FChild.SetTextColour(Colour); }
};

class TWin32NativeUpDown : public TWin32NativeOf<TNativeUpDown, TWin32UpDown> {
public:
    // The control's own arrow keys are fixed once it is made: the field's keys are taken here,
    // so that ArrowKeys set later holds, as on Linux.
    TWin32NativeUpDown(TUpDown& Owner, std::function<void(int)> Step) : TWin32NativeOf(false), FOwner(Owner), FStep(std::move(Step)) {
        FChild.SetRange(Owner.Min(), Owner.Max());
        FChild.SetOnStep(FStep);
    }
    ~TWin32NativeUpDown() override { SetBuddy(nullptr); }

    void SetBuddy(TNativeEdit* Edit) override {
        if (FBuddy) FBuddy->Edit().SetOnKey(nullptr);
        FBuddy = dynamic_cast<TWin32NativeEdit*>(Edit);
        FChild.SetBuddy(FBuddy ? &FBuddy->Edit() : nullptr);
        if (!FBuddy) return;
        // Up and Down step one, Page Up and Page Down ten, as on Linux.
        FBuddy->Edit().SetOnKey([this](WPARAM Key) {
            if (!FOwner.ArrowKeys()) return false;
            switch (Key) {
                case VK_UP: FStep(+1); return true;
                case VK_DOWN: FStep(-1); return true;
                case VK_PRIOR: FStep(+10); return true;
                case VK_NEXT: FStep(-10); return true;
                default: return false;
            }
        });
    }
    bool HasBuddy() const override { return FBuddy != nullptr; }

private:
    TUpDown& FOwner;
    std::function<void(int)> FStep;
    TWin32NativeEdit* FBuddy = nullptr;
};

// A push button: BN_CLICKED runs Clicked.
class TWin32Button : public TWin32Control {
public:
    explicit TWin32Button(std::function<void()> Clicked)
        : TWin32Control(CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, ParkingWindow(),
                                        nullptr, GetModuleHandleW(nullptr), nullptr)),
          FClicked(std::move(Clicked)) {}
    bool Command(WORD Code) override {
        if (Code != BN_CLICKED) return false;
        if (FClicked) FClicked();
        return true;
    }

private:
    std::function<void()> FClicked;
};

class TWin32NativeButton : public TWin32NativeOf<TNativeButton, TWin32Button> {
public:
    explicit TWin32NativeButton(std::function<void()> Clicked) : TWin32NativeOf(std::move(Clicked)) {}
    void SetCaption(const String& Caption) override { FChild.SetText(Caption); }
};

TWin32FocusHandlers FocusHandlersOf(TGraphicControl& Owner) {
    TGraphicControl* Control = &Owner;
    return {[Control](int Key, TShiftState Shift) { DispatchEvent([Control, Key, Shift] { Control->KeyDown(Key, Shift); }); },
            [Control](bool) { DispatchEvent([Control] { Control->Invalidate(); }); }};
}

class TWin32NativeFocusHolder : public TWin32NativeOf<TNativeControl, TWin32FocusHolder> {
public:
    explicit TWin32NativeFocusHolder(TGraphicControl& Owner) : TWin32NativeOf(FocusHandlersOf(Owner)) {}
};
}  // namespace

HWND NativeHandleOf(const TControl& Control) {
    auto* Native = dynamic_cast<TWin32Native*>(NativeOf(Control));
    return Native ? Native->Child().Handle() : nullptr;
}

std::unique_ptr<TNativeEdit> NewNativeEdit(TEdit&, std::function<void()> Changed) {
    return std::make_unique<TWin32NativeEdit>(std::move(Changed));
}

std::unique_ptr<TNativeUpDown> NewNativeUpDown(TUpDown& Owner, std::function<void(int Steps)> Step) {
    return std::make_unique<TWin32NativeUpDown>(Owner, std::move(Step));
}

std::unique_ptr<TNativeButton> NewNativeButton(TBitBtn&, std::function<void()> Clicked) {
    return std::make_unique<TWin32NativeButton>(std::move(Clicked));
}

std::unique_ptr<TNativeControl> NewFocusHolder(TGraphicControl& Owner) {
    return std::make_unique<TWin32NativeFocusHolder>(Owner);
}

}  // namespace platform
