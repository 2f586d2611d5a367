#pragma once
// Layer-internal: the Qt widgets behind forms and the application object.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include "Forms.h"
#include "Dispatch.h"
#include "ErrorBox.h"
#include "NativeWidget.h"
#include "QtConversions.h"

class QApplication;
class QCoreApplication;
class QMenuBar;

namespace platform {

class TClientSurface;
class TFrameWidget;
class TMainMenu;
class TMenuRows;

// The widget a windowed child of Parent sits in: a form's client surface, or the parent's own
// widget; nullptr when the parent has none.
QWidget* ContainerOf(const TWinControl* Parent);

// The form's top-level widget: closing it from its frame goes through the form's Close. It
// keeps its fixed size: a window manager that maximises it, makes it full screen, minimises it
// against its border icons, or resizes it anyway is asked to put it back.
class TFrameWidget : public QWidget {
public:
    explicit TFrameWidget(TForm* Form);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void PutBack();
    TForm* FForm;
    bool FPuttingBack = false;
};

// The top-level window of a form: a fixed-size frame holding the menu bar (one row or more)
// above the client surface.
struct TFormWindow {
    explicit TFormWindow(TForm* Form);
    ~TFormWindow();
    TFormWindow(const TFormWindow&) = delete;
    TFormWindow& operator=(const TFormWindow&) = delete;

    void SetClientSize(int Width, int Height);
    void ApplyBorderIcons(TBorderIcons Icons);
    void BuildMenu(TMainMenu* Menu);

    std::unique_ptr<TFrameWidget> Frame;
    // The menu bar's first row.
    QMenuBar* MenuBar;
    TMenuRows* MenuRows;
    TClientSurface* Surface;
};

struct TApplicationHost {
    // Set when the layer made the QApplication itself (the tests bring their own).
    std::unique_ptr<QApplication> OwnApplication;
    // The QApplication whose destruction first destroys the forms (widgets cannot outlive it).
    QCoreApplication* FormsDestroyedWith = nullptr;
    // The origin of the innermost event being dispatched.
    TEventOrigin Dispatching = TEventOrigin::User;
    // The error box while it is open.
    TErrorBox ErrorBox;
};

// "ProgramName: Why" on stderr, then exit status 1.
[[noreturn]] void EndWithMessage(const String& ProgramName, const String& Why);

}  // namespace platform
