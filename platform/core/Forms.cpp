#include "Forms.h"

#include <QApplication>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include "Menus.h"
#include "Resources.h"
#include "ClientSurface.h"
#include "FrameHints.h"
#include "Widgets.h"

namespace platform {

namespace {
// Where a form goes the first time it is shown.
void PlaceOnScreen(TForm* Form) {
    QWidget* Frame = Form->Window()->Frame.get();
    QRect Over;
    TForm* Main = Application->MainForm();
    if (Form->Position() == poMainFormCenter && Main && Main != Form && Main->Window()->Frame->isVisible())
        Over = Main->Window()->Frame->geometry();
    else if (Form->Position() != poDesigned && QGuiApplication::primaryScreen())
        Over = QGuiApplication::primaryScreen()->geometry();
    if (Over.isNull()) {
        Frame->move(Form->Left(), Form->Top());
        return;
    }
    // Over is a client rectangle, so the client is placed (setGeometry), not the frame (move):
    // moving the frame would put the window a title bar's height too low.
    Frame->setGeometry(Over.left() + (Over.width() - Frame->width()) / 2,
                       Over.top() + (Over.height() - Frame->height()) / 2, Frame->width(), Frame->height());
}

// Keyboard focus starts at the lowest tab order among the form's windowed controls.
void FocusFirstControl(TForm* Form) {
    TWinControl* First = nullptr;
    for (TControl* Child : Form->Controls()) {
        auto* Windowed = dynamic_cast<TWinControl*>(Child);
        if (!Windowed || !Windowed->Visible() || !Windowed->Enabled()) continue;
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

// Forms still owned by the application when Qt shuts down go first: their widgets cannot
// outlive the QApplication.
void DestroyFormsBeforeQt() {
    TApplicationHost* Host = Application->Host();
    QCoreApplication* Qt = QCoreApplication::instance();
    if (!Qt || Host->FormsDestroyedWith == Qt) return;
    Host->FormsDestroyedWith = Qt;
    qAddPostRoutine([] { Application->DestroyComponents(); });
}
}  // namespace

// ---- TForm ---------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), FWindow(std::make_unique<TFormWindow>(this)) {
    DestroyFormsBeforeQt();
    TWinControl::SetVisible(false);
    RealignClient();
}

// Controls go first, while the widgets they sit in still exist.
TForm::~TForm() {
    if (Application->FMainForm == this) Application->FMainForm = nullptr;
    FWindow->BuildMenu(nullptr);
    DestroyComponents();
}

// The description is the resource named after the class (fixtures carry ".form" too).
void TForm::LoadFromDescription() {
    THandlerTable Handlers;
    DefineHandlers(Handlers);
    String Resource = ClassName();
    if (!HasResource(Resource) && HasResource(Resource + ".form")) Resource += ".form";
    const std::span<const unsigned char> Data = FindResource(Resource);
    TDescriptionReader(this, Handlers, ClassName()).Read(String(reinterpret_cast<const char*>(Data.data()), Data.size()));
    BindFields();
    FWindow->BuildMenu(FMenu);
    RealignClient();
}

void TForm::SetCaption(const String& Value) {
    TWinControl::SetCaption(Value);
    FWindow->Frame->setWindowTitle(ToQString(Value));
}

void TForm::Invalidate() {
    if (TClientSurface* Surface = SurfaceOf(this)) Surface->InvalidateAll();
}

void TForm::SetColor(TColor Value) {
    TWinControl::SetColor(Value);
    FWindow->Surface->InvalidateAll();
}

// Children still showing the font the form last handed down follow the new one.
void TForm::FontChanged() {
    TWinControl::FontChanged();
    const TFont Previous = FChildFont;
    FChildFont = Font();
    for (TControl* Child : Controls()) {
        if (!(Child->Font() == Previous)) continue;
        Child->Font() = Font();
        Child->FontChanged();
    }
}

void TForm::SetIconResource(const String& Name) {
    const std::span<const unsigned char> Data = FindResource(Name);
    QPixmap Icon;
    if (!Icon.loadFromData(Data.data(), uint(Data.size()), "XPM")) throw EInvalidGraphic("Cannot read the icon " + Name);
    FWindow->Frame->setWindowIcon(QIcon(Icon));
}

void TForm::SetMenu(TMainMenu* Value) {
    FMenu = Value;
    FWindow->BuildMenu(FMenu);
    RealignClient();
}

void TForm::SetBorderIcons(TBorderIcons Value) {
    FBorderIcons = Value;
    FWindow->ApplyBorderIcons(Value);
}

void TForm::SetAutoSize(bool Value) {
    FAutoSize = Value;
    RealignClient();
}

int TForm::ClientWidth() const { return FWindow->Surface->width(); }
int TForm::ClientHeight() const { return FWindow->Surface->height(); }

void TForm::SetClientWidth(int Value) {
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
        RealignClient();
        PlaceOnScreen(this);
    }
    TWinControl::SetVisible(true);
    QWidget* Frame = FWindow->Frame.get();
    // Before the window is mapped: a window manager reads what it may do with it at that point.
    DescribeFrameToWindowManager(Frame, FBorderIcons);
    Frame->show();
    Frame->raise();
    Frame->activateWindow();
    if (First) FocusFirstControl(this);
}

void TForm::Hide() {
    TWinControl::SetVisible(false);
    FWindow->Frame->hide();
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
            Width = std::max(Width, Child->Left() + Child->Width());
            Height = std::max(Height, Child->Top() + Child->Height());
        }
    } else {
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
            .Property("Menu",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
                          auto* Form = static_cast<TForm*>(I);
                          R.Reference(V, [Form, V, &R](TComponent* Found) {
                              auto* Menu = dynamic_cast<TMainMenu*>(Found);
                              if (!Menu) R.Fail(V, V.Str + " is not a main menu");
                              Form->SetMenu(Menu);
                          });
                      })
            .Property("BorderIcons",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
                          static_cast<TForm*>(I)->SetBorderIcons(BorderIconsValue(V, R));
                      })
            .Property("Position",
                      [](TComponent* I, const TPropertyValue& V, TDescriptionReader& R) {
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

static TClassRegistrar RegisterForm(TForm::StaticClassInfo());

}  // namespace platform
