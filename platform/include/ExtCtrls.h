#pragma once
// Picture controls and timers.
#include "Controls.h"

namespace platform {

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* Picture() { return &FPicture; }
    // Loads a picture resource by name and, with AutoSize, fits the control to it.
    void SetPictureResource(const String& Name);
    // The picture's bitmap canvas. On an empty picture it first creates a bitmap of the
    // control's size in the screen's pixel format.
    TCanvas* Canvas();
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    void Paint() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    void PictureChanged();
    TPicture FPicture;
    bool FAutoSize = false;
    bool FCenter = false;
};

// Ticks every Interval milliseconds while enabled, through the event loop.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool Enabled() const { return FEnabled; }
    // Enabling an enabled timer changes nothing (the running period is kept). Throws
    // "Not enough timers available" when the system has no timer to give.
    void SetEnabled(bool Value);
    int Interval() const { return FInterval; }
    void SetInterval(int Value);
    void SetOnTimer(TNotifyEvent Value) { FOnTimer = std::move(Value); }
    // One tick, as the system's timer gives it: runs OnTimer.
    void Timer();

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Loaded() override;

private:
    // Made by the description reader: the system timer is not started before Loaded().
    struct TReading {};
    TTimer(TComponent* AOwner, TReading);
    void UpdateTimer();
    bool FEnabled = true;
    int FInterval = 1000;
    bool FLoading = false;
    TNotifyEvent FOnTimer;
    // The system timer while one runs; 0 for none.
    unsigned FTimerId = 0;
};

}  // namespace platform
