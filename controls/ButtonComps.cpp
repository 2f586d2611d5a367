// The flat button.
#include "ButtonComps.h"

namespace platform {

namespace {

constexpr TColor DefaultFaceColor = (RGB)(52, 105, 165);
constexpr TColor DefaultRaiseColor = (RGB)(138, 162, 215);

TPropertySetter ColorSetter(void (TAOLButton::*Setter)(TColor)) {
    return [Setter](TComponent* Instance, const TPropertyValue& Value, TDescriptionReader& Reader) {
        (static_cast<TAOLButton*>(Instance)->*Setter)(ColorValue(Value, Reader));
    };
}

}  // namespace

// Fields are stored directly: the drawing writers need a parent, which comes later.
TAOLButton::TAOLButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetWidth(89);
    SetHeight(23);
    FColor = DefaultFaceColor;
    Canvas()->Brush().SetColor(clBlack);
    Font().SetName("Arial");
    Font().SetColor(clWhite);
    Font().SetSize(8);
    Font().SetBold(true);
    FEnabled = true;
    SetShowHint(true);
    FRaiseColor = DefaultRaiseColor;
    SetTabStop(true);
}

void TAOLButton::SetParent(TWinControl* AParent) {
    TGraphicControl::SetParent(AParent);
    // Only stored: the button is drawn when its parent paints or a drawing writer runs.
    if (AParent) FCaption = Name();
}

void TAOLButton::SetCaption(const String& Value) {
    FCaption = Value;
    Paint();
}

void TAOLButton::SetColor(TColor Value) {
    FColor = Value;
    Paint();
}

void TAOLButton::SetRaiseColor(TColor Value) {
    FRaiseColor = Value;
    Paint();
}

void TAOLButton::SetEnabled(bool Value) {
    FEnabled = Value;
}

// The raised look.
void TAOLButton::Paint() {
    TGraphicControl::Paint();
    TCanvas& C = *Canvas();
    C.Font().Assign(Font());
    const int W = Width();
    const int H = Height();

    C.Brush().SetColor(FColor);
    C.FillRect(Rect(1, 1, W - 1, H - 1));

    C.Brush().SetColor(FRaiseColor);
    C.FillRect(Rect(1, 1, 3, H - 1));
    C.FillRect(Rect(1, 1, W - 1, 3));

    // Written corner-swapped; the canvas normalises them to the two columns and rows just
    // inside the frame.
    C.Brush().SetColor(clBlack);
    C.FillRect(Rect(W - 1, 1, W - 3, H - 1));
    C.FillRect(Rect(W - 1, H - 1, 1, H - 3));

    const int TextW = C.TextWidth(FCaption);
    const int TextH = C.TextHeight(FCaption);
    C.Brush().SetColor(FColor);
    C.Font().SetColor(Font().Color());
    C.TextOut(W / 2 - TextW / 2, H / 2 - TextH / 2, FCaption);

    C.Brush().SetColor(clBlack);
    C.FrameRect(Rect(0, 0, W, H));
    DrawFocusMark();
}

// Keeps the canvas font the last raised drawing left, as the caption was measured in it.
void TAOLButton::DrawPressed(int TextW, int TextH) {
    TCanvas& C = *Canvas();
    const int W = Width();
    const int H = Height();

    C.Brush().SetColor(FColor);
    C.FillRect(Rect(1, 1, W - 1, H - 1));

    C.Brush().SetColor(clBlack);
    C.FillRect(Rect(1, 1, W - 1, 2));

    C.Brush().SetColor(FColor);
    C.TextOut(W / 2 - TextW / 2 + 2, H / 2 - TextH / 2 + 2, FCaption);

    C.Brush().SetColor(clBlack);
    C.FrameRect(Rect(0, 0, W, H));
    DrawFocusMark();
}

// Inside the bevel and the shadow, clear of a caption that fits.
void TAOLButton::DrawFocusMark() {
    if (Focused()) Canvas()->DrawFocusRect(Rect(3, 3, Width() - 3, Height() - 3));
}

void TAOLButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    const int TextW = Canvas()->TextWidth(FCaption);
    const int TextH = Canvas()->TextHeight(FCaption);
    if (Button != mbLeft || !FEnabled) return;
    if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
    DrawPressed(TextW, TextH);
}

void TAOLButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !FEnabled) return;
    if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
    // Deliberately 0 < X <= W, not the usual 0 <= X < W: a release on the left column or
    // top row is not redrawn here.
    if (X > 0 && X <= Width() && Y > 0 && Y <= Height()) Paint();
}

void TAOLButton::CMMouseLeave() {
    Paint();
}

void TAOLButton::Click() {
    TGraphicControl::Click();
    Paint();
    if (FEnabled && FOnClick) FOnClick(this);
}

void TAOLButton::KeyDown(int Key, TShiftState Shift) {
    TGraphicControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE || Key == VK_RETURN) Click();
}

const TClassInfo& TAOLButton::StaticClassInfo() {
    // Caption, Color, Enabled and the font come from TControl's registration, whose writers
    // are virtual; the events are the button's own. OnMouseMove stays code-only, as
    // descriptions have no mouse-move handlers.
    static const TClassInfo Info =
        TClassBuilder<TAOLButton>("TAOLButton", &TGraphicControl::StaticClassInfo())
            .Property("RaiseColor", ColorSetter(&TAOLButton::SetRaiseColor))
            .Mouse("OnMouseDown", &TAOLButton::SetOnMouseDown)
            .Mouse("OnMouseUp", &TAOLButton::SetOnMouseUp)
            .Notify("OnMouseLeave", &TAOLButton::SetOnMouseLeave)
            .Notify("OnClick", &TAOLButton::SetOnClick)
            .Build();
    return Info;
}

static TClassRegistrar AOLButtonRegistrar(TAOLButton::StaticClassInfo());

}  // namespace platform
