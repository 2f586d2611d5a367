/*
 * Joins a form component to the window that shows it. Setters keep the value in the form and pass
 * it on to FWindow, and whatever affects the size goes through RealignClient, the one place that
 * sets the client size. LoadFromDescription fills the form from its resource, and the first Show
 * sizes and places the window before it appears. Closing a form only hides it, except that closing
 * the main form also ends the application.
 */
#include "Forms.h"

#include <algorithm>
#include "Menus.h"
#include "Resources.h"
#include "FormWindow.h"
#include "LayerAccess.h"
#include "ReferenceProperty.h"

namespace platform {

namespace {
// Where a form goes the first time it is shown.
void PlaceOnScreen(TForm* Form, TFormWindow& Window) {
    TRect Over{};
    bool Centred = false;
    TForm* Main = Application->MainForm();
    // Centring on the main form needs one that is visible and is not this form; otherwise the form
    // is centred on the primary monitor instead.
    if (Form->Position() == poMainFormCenter && Main && Main != Form && TLayerAccess::Window(*Main).Visible()) {
        Over = TLayerAccess::Window(*Main).Area();
        Centred = true;
    } else if (Form->Position() != poDesigned) {
        Over = Window.PrimaryMonitorArea();
        // An all-zero area counts as unknown, and the form then goes to its own Left and Top.
        Centred = !(Over == TRect{});
    }
    if (!Centred) {
        Window.MoveFrameTo(Form->Left(), Form->Top());
        return;
    }
    // Over is a window's area without its decorations, so that area is placed, not the frame:
    // placing the frame would put the window a title bar's height too low.
    const TRect Own = Window.Area();
    const int Width = Own.Right - Own.Left, Height = Own.Bottom - Own.Top;
    // With a monitor from 0 to 1920 and a window 800 wide, the left edge is (1920 - 800) / 2 =
    // 560. Adding Over.Left keeps this right for areas that do not start at zero.
    Window.MoveAreaTo(Over.Left + (Over.Right - Over.Left - Width) / 2,
                      Over.Top + (Over.Bottom - Over.Top - Height) / 2);
}

// Keyboard focus starts at the lowest tab order among the form's windowed controls.
void FocusFirstControl(TForm* Form) {
    TWinControl* First = nullptr;
    for (TControl* Child : Form->Controls()) {
        auto* Windowed = dynamic_cast<TWinControl*>(Child);
        if (!Windowed || !Windowed->Visible() || !Windowed->Enabled()) continue;
        // The strict comparison lets the earlier control in Controls win when tab orders are
        // equal. Only direct children are considered.
        if (!First || Windowed->TabOrder() < First->TabOrder()) First = Windowed;
    }
    if (First) First->SetFocus();
}

constexpr TIdentMapEntry BorderIconNames[] = {
    {biSystemMenu, "biSystemMenu"}, {biMinimize, "biMinimize"}, {biMaximize, "biMaximize"}};
constexpr TIdentMapEntry PositionNames[] = {
    {poDesigned, "poDesigned"}, {poScreenCenter, "poScreenCenter"}, {poMainFormCenter, "poMainFormCenter"}};

TBorderIcons BorderIconsValue(const TPropertyValue& Value, TDescriptionReader& Reader) {
    if (Value.Kind != TPropertyValue::Set) Reader.Fail(Value, "BorderIcons must be a set, such as [biSystemMenu]");
    // An empty set gives 0, no icons at all, and a repeated member changes nothing because the
    // bits are ORed.
    TBorderIcons Icons = 0;
    for (const String& Item : Value.Items) {
        int Icon = 0;
        if (!IdentToInt(Item, Icon, BorderIconNames)) Reader.Fail(Value, "unknown border icon " + Item);
        Icons |= TBorderIcons(Icon);
    }
    return Icons;
}

TPosition PositionValue(const TPropertyValue& Value, TDescriptionReader& Reader) {
    const String& Name = Reader.IdentValue(Value);
    int Position = 0;
    if (!IdentToInt(Name, Position, PositionNames)) Reader.Fail(Value, "unknown position " + Name);
    return TPosition(Position);
}
}  // namespace

// ---- TForm ---------------------------------------------------------------------------------

TFormWindow& TLayerAccess::Window(const TForm& Form) { return *Form.FWindow; }
TFormWindow* TLayerAccess::WindowIfAny(const TForm& Form) { return Form.FWindow.get(); }
void TLayerAccess::RealignClient(TForm& Form) { Form.RealignClient(); }

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), FWindow(NewFormWindow(*this)) {
    Application->DestroyFormsAtShutdown();
    // The base version only marks the form as hidden; TForm's own would go through Hide to the
    // window.
    TWinControl::SetVisible(false);
    RealignClient();
}

// Controls go first, while the window they sit in still exists.
TForm::~TForm() {
    // Keeps Application from holding a pointer to a destroyed form.
    if (Application->FMainForm == this) Application->FMainForm = nullptr;
    // The menu may be among the components destroyed next, so the window has to let go of it
    // first.
    FWindow->SetMenu(nullptr);
    DestroyComponents();
}

// The description is the resource named after the class (fixtures carry ".form" too).
void TForm::LoadFromDescription() {
    THandlerTable Handlers;
    // The table must be filled before Read, which looks up each handler as soon as its property
    // line is read. It can be local because the reader hands out copies of the handlers.
    DefineHandlers(Handlers);
    String Resource = ClassName();
    if (!HasResource(Resource) && HasResource(Resource + ".form")) Resource += ".form";
    const std::span<const unsigned char> Data = FindResource(Resource);
    TDescriptionReader(this, Handlers, ClassName()).Read(String(reinterpret_cast<const char*>(Data.data()), Data.size()));
    BindFields();
    FWindow->SetMenu(FMenu);
    RealignClient();
}

void TForm::SetCaption(const String& Value) {
    TWinControl::SetCaption(Value);
    FWindow->SetCaption(Value);
}

void TForm::Invalidate() {
    if (FWindow) FWindow->InvalidateAll();
}

void TForm::SetColor(TColor Value) {
    TWinControl::SetColor(Value);
    FWindow->InvalidateAll();
}

// Children still showing the font the form last handed down follow the new one.
void TForm::FontChanged() {
    TWinControl::FontChanged();
    // The old font has to be saved before FChildFont is overwritten, since it tells which children
    // followed the form. If the height goes from -11 to -16, a child otherwise alike and still at
    // -11 changes, while one at -20 keeps its own font. A child given the same font on purpose
    // cannot be told apart and follows too.
    const TFont Previous = FChildFont;
    FChildFont = Font();
    for (TControl* Child : Controls()) {
        if (!(Child->Font() == Previous)) continue;
        Child->Font() = Font();
        Child->FontChanged();
    }
}

void TForm::SetIconResource(const String& Name) {
    if (!FWindow->SetIcon(FindResource(Name))) throw EInvalidGraphic("Cannot read the icon " + Name);
}

void TForm::SetMenu(TMainMenu* Value) {
    FMenu = Value;
    FWindow->SetMenu(FMenu);
    RealignClient();
}

void TForm::SetBorderIcons(TBorderIcons Value) {
    FBorderIcons = Value;
    FWindow->SetBorderIcons(Value);
}

void TForm::SetAutoSize(bool Value) {
    FAutoSize = Value;
    RealignClient();
}

int TForm::ClientWidth() const { return FWindow->ClientWidth(); }
int TForm::ClientHeight() const { return FWindow->ClientHeight(); }

void TForm::SetClientWidth(int Value) {
    // While FAutoSize is on, the value is only remembered; it takes effect once that is switched
    // off.
    FDesignedClientWidth = Value;
    RealignClient();
}

void TForm::SetClientHeight(int Value) {
    FDesignedClientHeight = Value;
    RealignClient();
}

void TForm::Show() {
    const bool First = !FShownOnce;
    FShownOnce = true;
    if (First) {
        // The size must be settled before placing, because centring measures the window's area.
        RealignClient();
        PlaceOnScreen(this, *FWindow);
    }
    // Must be the base version: TForm::SetVisible calls Show, which would recurse without end.
    TWinControl::SetVisible(true);
    FWindow->Show();
    // Done after the window is shown and only the first time, so showing the form again does not
    // reset the focus.
    if (First) FocusFirstControl(this);
}

void TForm::Hide() {
    TWinControl::SetVisible(false);
    FWindow->Hide();
}

void TForm::Close() {
    Hide();
    if (Application->MainForm() == this) Application->Terminate();
}

void TForm::SetVisible(bool Value) {
    if (Value)
        Show();
    else
        Hide();
}

// AutoSize: the client area is the bounding box of the visible controls; otherwise the
// designed client size (or Width and Height when none was given).
void TForm::RealignClient() {
    if (!FWindow) return;
    int Width = 0, Height = 0;
    if (FAutoSize) {
        for (TControl* Child : Controls()) {
            if (!Child->Visible()) continue;
            // The box starts at the client origin, not at the leftmost control: a control at Left
            // 10 with width 105 needs 115. With no visible controls the size is 0 by 0.
            Width = std::max(Width, Child->Left() + Child->Width());
            Height = std::max(Height, Child->Top() + Child->Height());
        }
    } else {
        // A negative designed size means that none was given, while 0 is a real size. The two
        // dimensions are decided separately, so one may be designed and the other taken from the
        // form.
        Width = FDesignedClientWidth >= 0 ? FDesignedClientWidth : this->Width();
        Height = FDesignedClientHeight >= 0 ? FDesignedClientHeight : this->Height();
    }
    FWindow->SetClientSize(std::max(Width, 0), std::max(Height, 0));
}

const TClassInfo& TForm::StaticClassInfo() {
    static const TClassInfo Info =
        TClassBuilder<TForm>("TForm", &TWinControl::StaticClassInfo())
            .Property("Icon",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
                          if (V.Kind != TPropertyValue::Resource) R.Fail(V, "Icon must name a resource");
                          static_cast<TForm*>(I)->SetIconResource(V.Str);
                      })
            .Property("Menu", ReferenceProperty<TForm, TMainMenu>(&TForm::SetMenu, "a main menu"))
            .Property("BorderIcons",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
                          static_cast<TForm*>(I)->SetBorderIcons(BorderIconsValue(V, R));
                      })
            .Property("Position",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
                          // PlaceOnScreen consults the position at the first Show, so a
                          // description read before then decides where the form appears.
                          static_cast<TForm*>(I)->SetPosition(PositionValue(V, R));
                      })
            .Boolean("AutoSize", &TForm::SetAutoSize)
            .Int("ClientWidth", &TForm::SetClientWidth)
            .Int("ClientHeight", &TForm::SetClientHeight)
            .Int("PixelsPerInch", &TForm::SetPixelsPerInch)
            .Int("TextHeight", &TForm::SetTextHeight)
            .Build();
    return Info;
}

// Registers the class during static initialisation, so it can be found by name without an explicit
// call.
static TClassRegistrar RegisterForm(TForm::StaticClassInfo());

}  // namespace platform
