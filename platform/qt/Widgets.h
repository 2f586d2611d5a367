#pragma once
// Layer-internal: the Qt widgets behind a form.
#include <QWidget>
#include <memory>
#include "Forms.h"
#include "FormWindow.h"
#include "ProgramName.h"   // EndWithMessage, for the display check

class QMenuBar;

namespace platform {

class TClientSurface;
class TMenuRows;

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
class TQtFormWindow : public TFormWindow {
public:
    explicit TQtFormWindow(TForm& Form);
    ~TQtFormWindow() override;
    TQtFormWindow(const TQtFormWindow&) = delete;
    TQtFormWindow& operator=(const TQtFormWindow&) = delete;

    void SetCaption(const String& Caption) override;
    bool SetIcon(std::span<const unsigned char> Xpm) override;
    void SetBorderIcons(TBorderIcons Icons) override;
    void SetMenu(TMainMenu* Menu) override;
    void SetClientSize(int Width, int Height) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void Show() override;
    void Hide() override;
    bool Visible() const override;
    TRect Area() const override;
    void MoveFrameTo(int Left, int Top) override;
    void MoveAreaTo(int Left, int Top) override;
    TRect PrimaryMonitorArea() const override;
    void Invalidate(const TRect& Area) override;
    void InvalidateAll() override;
    void RenderPending() override;
    void Forget(const TControl& Control) override;

    std::unique_ptr<TFrameWidget> Frame;
    // The menu bar's first row.
    QMenuBar* MenuBar;
    TMenuRows* MenuRows;
    TClientSurface* Surface;

private:
    TForm& FForm;
};

// The Qt window of a form (every form has one in this back end).
TQtFormWindow& QtWindow(const TForm& Form);

// The widget a windowed child of Parent sits in: a form's client surface, or the parent's own
// widget; nullptr when the parent has none.
QWidget* ContainerOf(const TWinControl* Parent);

}  // namespace platform
