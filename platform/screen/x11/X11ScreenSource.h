#pragma once
// Layer-internal: the X screen, read through Qt's own X connection (so a read is ordered after
// the program's own painting): XCB SHM reads of the root window, plain GetImage as fallback.
#include <QRect>
#include <memory>
#include "ScreenSource.h"

namespace platform {

class TX11ScreenSource : public TScreenSource {
public:
    // Follows Qt's connection, and lets go of its shared memory when the application object
    // goes away.
    TX11ScreenSource();
    ~TX11ScreenSource() override;
    TX11ScreenSource(const TX11ScreenSource&) = delete;
    TX11ScreenSource& operator=(const TX11ScreenSource&) = delete;

    // False without an X server (Qt's offscreen platform, no application object).
    bool Connected() override;
    // The RandR primary monitor, else the first monitor, else the root: one query per call.
    // The first after BeginShot also asks what changed on the screen since the last read,
    // for ReadChanges: one round trip for both.
    TRect PrimaryMonitor() override;
    void BeginShot(TEventOrigin Origin) override;
    // The whole root window, at 0, 0.
    TRect ReadableArea() override;
    TPixelFormat PixelFormat() override;
    std::vector<TColor> Palette() override;
    std::optional<TPixelLayout> PixelLayout() override;
    TPixelBuffer Read(const TRect& Area) override;
    // Through the kept shared memory and the server's record of changes (DAMAGE): the rows
    // that changed, as full-width bands.
    bool ReadChanges(const TRect& Area, TPixelBuffer& Pixels, std::vector<TRect>& Changed) override;
    // Scaled by the X server (RENDER) where that costs less than Read and the stretch, and
    // picks the stretch's pixels; the area's changes are followed from then on, and
    // ReadChanges reads them at full size.
    bool ReadScaled(const TRect& Area, int Width, int Height, TPixelBuffer& Pixels) override;
    std::string Name() const override { return "X11"; }
    // Whether the server is Xwayland, whose root cannot be read: the XWAYLAND extension, or
    // (Xwayland before 23 has none) RandR outputs named XWAYLAND0, XWAYLAND1, ...
    bool OnXwayland();

private:
    struct TConnection;
    QRect PrimaryArea();
    // The state of Qt's connection as it is now, made anew when the connection changed;
    // nullptr without one.
    TConnection* ConnectionState();
    void Forget();
    static void ForgetAtExit();
    // The source whose shared memory goes before Qt's connection closes.
    static TX11ScreenSource* FForgottenAtExit;
    std::unique_ptr<TConnection> FState;
    bool FShotBegun = false;
};

}  // namespace platform
