#pragma once
// A form's window on Win32: the layer's back buffer, where the windowless controls are drawn,
// shown in a TWin32FormWindow, with the form's menu and its mouse router.
#include <vector>
#include "FormWindow.h"
#include "CanvasTarget.h"
#include "MouseRouter.h"
#include "PixelStore.h"
#include "Win32FormWindow.h"

namespace platform {

class TMsaaClient;

class TWin32Form : public TFormWindow {
public:
    explicit TWin32Form(TForm& Form);
    ~TWin32Form() override;

    void SetCaption(const String& Caption) override { FWindow.SetTitle(Caption); }
    bool SetIcon(std::span<const unsigned char> Xpm) override;
    void SetBorderIcons(TBorderIcons Icons) override;
    void SetMenu(TMainMenu* Menu) override;
    void SetClientSize(int Width, int Height) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void Show() override;
    void Hide() override { FWindow.Hide(); }
    bool Visible() const override { return FWindow.Visible(); }
    // The whole window: a Windows program centres its frame.
    TRect Area() const override;
    void MoveFrameTo(int Left, int Top) override;
    void MoveAreaTo(int Left, int Top) override { MoveFrameTo(Left, Top); }
    TRect PrimaryMonitorArea() const override;
    void Invalidate(const TRect& Area) override;
    void InvalidateAll() override;
    void RenderPending() override;
    void Forget(const TControl& Control) override { FRouter.Forget(&Control); }

    HWND Handle() const { return FWindow.Handle(); }
    // The desktop's pixels per inch: the form is laid out at 96 and drawn at this.
    int PixelsPerInch() const { return static_cast<int>(FWindow.Dpi()); }
    TWin32FormWindow& Window() { return FWindow; }
    TPixelStore& Buffer() { return FBuffer; }
    TMouseRouter& Router() { return FRouter; }
    // The control whose Paint runs now, and the area it may touch.
    const TControl* PaintingControl() const { return FPainting; }
    TRect PaintClip() const { return FPaintClip; }
    // Drawing outside a Paint reached the buffer (its pixels): that area goes to the screen at once.
    void Flush(const TRect& Area);
    // The paint clip and the buffer are in the window's pixels; the form's layout in units.
    TRect InPixels(const TRect& Area) const;

private:
    TWin32FormHandlers Handlers();
    void RenderRect(const TRect& Area);
    void InvalidatePixels(const TRect& Area);
    void MakeBuffer();
    // On a desktop of another density: the frame where the system suggests, the client area,
    // fonts and controls at their new size, everything drawn anew.
    void Rescale(const RECT& Suggested);
    int ToUnit(int Pixel) const { return PixelToUnit(Pixel, PixelsPerInch()); }
    // The object a screen reader gets for the client area, made at the first need.
    TMsaaClient& Accessible();

    TForm& FForm;
    TMouseRouter FRouter;
    TPixelStore FBuffer;
    std::vector<TRect> FDirty;
    int FDesignWidth = 0, FDesignHeight = 0;
    const TControl* FPainting = nullptr;
    TRect FPaintClip{};
    TWin32FormWindow FWindow;
    // What a screen reader is given for the client area, made at its first question.
    TMsaaClient* FAccessible = nullptr;
};

// The Win32 window of the form Control sits on, or nullptr.
TWin32Form* Win32FormOf(const TControl& Control);

}  // namespace platform
