#pragma once
// Forms and the screen; the application object comes with them.
#include <memory>
#include "Application.h"
#include "Controls.h"

namespace platform {

class TMainMenu;

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };

class TFormWindow;
struct TLayerAccess;

// A top-level window built from its description (the resource named after its class).
// Its client area fits its visible controls when AutoSize is set.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Reads the description, wires handlers, binds fields. Called by Application->CreateForm.
    void LoadFromDescription();

    void SetCaption(const String& Value) override;
    void SetColor(TColor Value) override;
    void FontChanged() override;
    void Invalidate() override;
    // Icon from an XPM resource by name.
    void SetIconResource(const String& Name);
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    // Designed values, stored for fidelity; layout is in pixels at 96 per inch either way.
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    void SetTextHeight(int Value) { FTextHeight = Value; }

    // Shows the form without blocking (centred as Position asks the first time) and brings
    // it to the front.
    void Show();
    void Hide();
    // The main form's close ends the program; another form's close only hides it.
    void Close();
    void SetVisible(bool Value) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    // The form class's handler methods by name, for its description's events.
    virtual void DefineHandlers(THandlerTable& Handlers) { (void)Handlers; }
    // Binds the form's control pointers by name after loading (BindField).
    virtual void BindFields() {}

private:
    friend struct TLayerAccess;
    void RealignClient();
    std::unique_ptr<TFormWindow> FWindow;
    TMainMenu* FMenu = nullptr;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    bool FAutoSize = false;
    bool FShownOnce = false;
    // Client size given by ClientWidth/ClientHeight; -1 takes Width/Height.
    int FDesignedClientWidth = -1;
    int FDesignedClientHeight = -1;
    // The font last handed down: children still showing it follow the form's font.
    TFont FChildFont;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
};

// The primary display: the monitor the desktop marks as primary, else the first one, else the
// whole screen.
class TScreen {
public:
    int Width() const;
    int Height() const;
    // The pixel format a screen-compatible bitmap takes (follows the display's depth).
    TPixelFormat PixelFormat() const;
    // pf8bit only: the colormap's 256 entries.
    std::vector<TColor> Palette() const;
    // A series of shots is starting: a screen that needs the desktop's consent asks now, ahead
    // of the first tick; also while a series runs (after a refusal, a new start asks again).
    void SeriesStarting() const;
};

extern TScreen* Screen;

}  // namespace platform
