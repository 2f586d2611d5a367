#include "Forms.h"

#include <QApplication>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include "Menus.h"
#include "Resources.h"
#include "internal/ClientSurface.h"
#include "internal/Signals.h"
#include "internal/Widgets.h"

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

TBorderIcons BorderIconsValue(const TPropertyValue& Value, TDescriptionReader& Reader) {
    if (Value.Kind != TPropertyValue::Set) Reader.Fail(Value, "BorderIcons must be a set, such as [biSystemMenu]");
    TBorderIcons Icons = 0;
    for (const String& Item : Value.Items) {
        if (Item == "biSystemMenu") Icons |= biSystemMenu;
        else if (Item == "biMinimize") Icons |= biMinimize;
        else if (Item == "biMaximize") Icons |= biMaximize;
        else Reader.Fail(Value, "unknown border icon " + Item);
    }
    return Icons;
}

TPosition PositionValue(const TPropertyValue& Value, TDescriptionReader& Reader) {
    const String& Name = Reader.IdentValue(Value);
    if (Name == "poDesigned") return poDesigned;
    if (Name == "poScreenCenter") return poScreenCenter;
    if (Name == "poMainFormCenter") return poMainFormCenter;
    Reader.Fail(Value, "unknown position " + Name);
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

// The program's file name: what its messages on stderr start with.
String ProgramName(int argc, char** argv) {
    if (argc < 1 || !argv[0] || !*argv[0]) return "program";
    const String Path = argv[0];
    return Path.substr(Path.find_last_of('/') + 1);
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

void TForm::SetColor(TColor Value) {
    TWinControl::SetColor(Value);
    FWindow->Surface->InvalidateAll();
}

// Children still showing the font the form last handed down follow the new one.
void TForm::FontChanged() {
    TWinControl::FontChanged();
    const TFont Previous = FWindow->ChildFont;
    FWindow->ChildFont = Font();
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
    FWindow->DesignedClientWidth = Value;
    RealignClient();
}

void TForm::SetClientHeight(int Value) {
    FWindow->DesignedClientHeight = Value;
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
        Width = FWindow->DesignedClientWidth >= 0 ? FWindow->DesignedClientWidth : this->Width();
        Height = FWindow->DesignedClientHeight >= 0 ? FWindow->DesignedClientHeight : this->Height();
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
            .Bool("AutoSize", &TForm::SetAutoSize)
            .Int("ClientWidth", &TForm::SetClientWidth)
            .Int("ClientHeight", &TForm::SetClientHeight)
            .Int("PixelsPerInch", &TForm::SetPixelsPerInch)
            .Int("TextHeight", &TForm::SetTextHeight)
            .Build();
    return Info;
}

static TClassRegistrar RegisterForm(TForm::StaticClassInfo());

// ---- TApplication --------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr), FHost(std::make_unique<TApplicationHost>()) {}

TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize(int& argc, char** argv) {
    FHost->ProgramName = ProgramName(argc, argv);
    if (!QCoreApplication::instance()) {
        RequireUsableDisplay(argc, argv, FHost->ProgramName);
        FHost->OwnApplication = std::make_unique<QApplication>(argc, argv);
    }
    if (auto* Gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The program ends when its main form closes, not when the last window does.
        Gui->setQuitOnLastWindowClosed(false);
        // Qt's application name stays the program's file name: it is the class of every
        // window (WM_CLASS, Latin-1 by definition) and, as the name of the desktop entry,
        // the app id a Wayland compositor matches.
        QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
    }
    HandleTerminationSignals();
}

// The title is ours alone: given to Qt as the application name it became the windows' class
// in UTF-8, and as the display name it would be appended to every window title.
void TApplication::SetTitle(const String& Value) { FTitle = Value; }

void TApplication::Run() {
    if (FMainForm && !FTerminated) {
        FMainForm->Show();
        if (!FTerminated && QCoreApplication::instance()) QCoreApplication::exec();
    }
    DestroyComponents();
    FMainForm = nullptr;
    FHost->OwnApplication.reset();
}

// exit, not quit: quit would first ask every window to close.
void TApplication::Terminate() {
    FTerminated = true;
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TApplication::Dispatch(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const std::exception& E) {
        ShowException(E.what());
    } catch (...) {
        ShowException("Unknown exception");
    }
}

// The box opens from the event loop after the failing handler has returned, never inside it.
// Behind the first box one more waits, the newest failure: a series failing at every tick never
// leaves more than two boxes to dismiss. The box on screen is not merged with: a failure like it
// that comes later still gets its box.
void TApplication::ShowException(const String& Message) {
    const auto Waiting = FPendingErrors.begin() + (FHost->BoxOpen ? 1 : 0);
    if (std::find(Waiting, FPendingErrors.end(), Message) != FPendingErrors.end()) return;
    if (FPendingErrors.size() == 2) FPendingErrors.pop_back();
    FPendingErrors.push_back(Message);
    if (FShowingError || !QCoreApplication::instance()) return;
    FShowingError = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { ShowNextError(); }, Qt::QueuedConnection);
}

// A description that cannot be loaded is a fault of the program itself: it says so and ends,
// once the forms made so far and Qt's application have gone in order.
void TApplication::AddForm(TForm* Form) {
    if (!FMainForm) FMainForm = Form;
    try {
        Form->LoadFromDescription();
    } catch (const std::exception& E) {
        const String Message = E.what();
        DestroyComponents();
        FMainForm = nullptr;
        FHost->OwnApplication.reset();
        EndWithMessage(FHost->ProgramName, Message);
    }
}

// One box at a time; failures arriving meanwhile (ticks go on in its loop) wait behind it.
void TApplication::ShowNextError() {
    while (!FPendingErrors.empty() && !FTerminated) {
        const String Message = FPendingErrors.front();
        FHost->BoxOpen = true;
        ShowErrorBox(FTitle, ErrorBoxText(Message));
        FHost->BoxOpen = false;
        FPendingErrors.pop_front();
    }
    FShowingError = false;
}

// Never destroyed: when Qt ends the process with exit() from inside the event loop (the X
// connection is lost), static destructors run after Qt's own, and forms torn down then would
// reach into what is gone. Forms go at the end of Run, or with Qt's application object.
TApplication* Application = new TApplication();
