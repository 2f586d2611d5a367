#include "WaylandScreen.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include "GnomeDisplayConfig.h"
#include "OutputTransform.h"
#include "ScreenConversions.h"
#include "SysUtils.h"

namespace platform {

namespace {
const char* RouteName(int Route) {
    static const char* const Names[] = {"not yet known", "wlr-screencopy", "KWin's screenshot interface",
                                        "the portal's ScreenCast", "the portal's Screenshot", "none"};
    return Names[Route];
}

QRect BufferArea(const TWaylandOutput& Output) {
    return QRect(QPoint(0, 0), TransformedSize(Output.Mode, Output.Transform));
}

// The screen whose portal session ends at exit, with the stream's thread stopped before the
// process's statics go.
TWaylandScreen* ClosedAtExit = nullptr;

void CloseAtExit() {
    if (ClosedAtExit) ClosedAtExit->Close();
}
}  // namespace

TWaylandScreen::TWaylandScreen() : FAllowed(size_t(TRoute::None) + 1, true) {
    const char* Named = std::getenv("SCREENSHOT_SCREEN_ROUTES");
    if (!Named || !*Named) return;
    static const char* const Keys[] = {"", "wlr-screencopy", "kwin", "screencast", "screenshot"};
    const QStringList Wanted = QString::fromLocal8Bit(Named).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int Route = int(TRoute::Screencopy); Route < int(TRoute::None); ++Route) {
        FAllowed[size_t(Route)] = Wanted.contains(QLatin1String(Keys[Route]));
    }
}

TWaylandScreen::TRoute TWaylandScreen::FirstAllowedFrom(TRoute Route) const {
    while (Route != TRoute::None && !FAllowed[size_t(Route)]) Route = TRoute(int(Route) + 1);
    return Route;
}

TWaylandScreen::~TWaylandScreen() {
    Close();
    if (ClosedAtExit == this) ClosedAtExit = nullptr;
}

std::string TWaylandScreen::Name() const { return std::string("Wayland, route: ") + RouteName(int(FRoute)); }

void TWaylandScreen::MoveToRoute(TRoute Route, const std::string& Why) {
    if (!Why.empty()) LogScreen(std::string(RouteName(int(FRoute))) + " does not serve here: " + Why);
    FRoute = FirstAllowedFrom(Route);
    FGrabbed = false;
    // KWin's interface is named once it has served: whether it serves this program shows only then.
    if (FRoute != TRoute::Unknown && FRoute != TRoute::KWin) LogScreen(Name());
}

std::vector<TWaylandOutput> TWaylandScreen::Outputs() {
    std::vector<TWaylandOutput> List = FScreencopy.Outputs();
    if (std::any_of(List.begin(), List.end(), [](const TWaylandOutput& O) { return O.Primary; })) return List;
    // GNOME's answer comes over its own bus; other desktops are not asked again.
    if (!FAskedGnome || FOnGnome) {
        const std::vector<std::string> Primary = GnomePrimaryConnectors(QDBusConnection::sessionBus());
        FAskedGnome = true;
        FOnGnome = !Primary.empty();
        for (TWaylandOutput& O : List) {
            O.Primary = std::find(Primary.begin(), Primary.end(), O.Name) != Primary.end();
        }
    }
    return List;
}

bool TWaylandScreen::FindRoute() {
    for (;;) {
        switch (FRoute) {
            case TRoute::Unknown:
                MoveToRoute(FAllowed[size_t(TRoute::Screencopy)] && FScreencopy.Connected() ? TRoute::Screencopy
                                                                                    : TRoute::KWin);
                break;
            case TRoute::KWin:
                // Whether KWin serves this program shows only by asking it for a picture.
                if (FKWinServed || GrabFromKWin()) return false;
                break;
            case TRoute::ScreenCast:
                if (!FAsking) {
                    if (!TPortalScreenCast::Offered()) {
                        MoveToRoute(TRoute::Screenshot, "the portal offers no screen cast of monitors");
                        break;
                    }
                    FScreenCast = std::make_unique<TPortalScreenCast>();
                    FAsking = std::make_unique<TAskingCapture>(*FScreenCast);
                    // Post routines run while Qt's application, and its bus, are still there.
                    if (!ClosedAtExit) qAddPostRoutine(&CloseAtExit);
                    ClosedAtExit = this;
                }
                return true;
            case TRoute::Screenshot:
                if (!FAsking) {
                    if (!TPortalScreenshot::Offered()) {
                        MoveToRoute(TRoute::None, "the portal offers no screenshot");
                        break;
                    }
                    FScreenshot = std::make_unique<TPortalScreenshot>([this] { return Outputs(); });
                    FAsking = std::make_unique<TAskingCapture>(*FScreenshot);
                }
                return true;
            case TRoute::Screencopy:
            case TRoute::None:
                return false;
        }
    }
}

bool TWaylandScreen::GrabFromKWin() {
    if (!FKWin) FKWin = std::make_unique<TKWinScreenShot>();
    const std::vector<TWaylandOutput> List = Outputs();
    const int Primary = ChoosePrimary(List);
    FKWin->SetOutput(Primary >= 0 ? QString::fromStdString(List[size_t(Primary)].Name) : QString());
    switch (FKWin->TryGrab()) {
        case TKWinScreenShot::TAnswer::Captured:
            if (!FKWinServed) LogScreen(Name());
            FKWinServed = true;
            FGrabbed = true;
            return true;
        case TKWinScreenShot::TAnswer::NotAuthorised:
            MoveToRoute(TRoute::ScreenCast, FKWin->Error().toStdString());
            FKWin.reset();
            return false;
        case TKWinScreenShot::TAnswer::Unavailable: break;
    }
    // Once it has served, a failure is a failed shot; before, KWin is not there.
    if (FKWinServed) throw NoCanvasDrawing();
    MoveToRoute(TRoute::ScreenCast, FKWin->Error().toStdString());
    FKWin.reset();
    return false;
}

bool TWaylandScreen::GrabAsking(TEventOrigin Origin) {
    switch (FAsking->Shot(Origin)) {
        case TShotOutcome::Captured: FGrabbed = true; return true;
        case TShotOutcome::Skipped:
        case TShotOutcome::FailedSilently: Abort();
        case TShotOutcome::Refused: throw Exception(ScreenRefusedMessage);
        case TShotOutcome::Failed: throw NoCanvasDrawing();
        case TShotOutcome::Unavailable: break;
    }
    const std::string Why = FScreenCast ? FScreenCast->Error().toStdString() : FScreenshot->Error().toStdString();
    FAsking.reset();
    if (FScreenCast) {
        FScreenCast.reset();
        MoveToRoute(TRoute::Screenshot, Why);
    } else {
        FScreenshot.reset();
        MoveToRoute(TRoute::None, Why);
    }
    return false;
}

void TWaylandScreen::BeginShot(TEventOrigin Origin) {
    FGrabbed = false;
    for (;;) {
        const bool Asks = FindRoute();
        switch (FRoute) {
            case TRoute::Screencopy: return;
            case TRoute::KWin:
                // FindRoute grabbed already when it was KWin's first time.
                if (FGrabbed || GrabFromKWin()) return;
                break;
            case TRoute::ScreenCast:
            case TRoute::Screenshot:
                if (Asks && GrabAsking(Origin)) return;
                break;
            case TRoute::Unknown:
            case TRoute::None: throw NoCanvasDrawing();
        }
    }
}

void TWaylandScreen::SeriesStarted() {
    if (FindRoute()) FAsking->SeriesStarted();
}

bool TWaylandScreen::Connected() {
    switch (FRoute) {
        case TRoute::Screencopy: return FScreencopy.Connected();
        case TRoute::None: return false;
        default: return true;
    }
}

TDesktopCapture* TWaylandScreen::Desktop() {
    if (!FGrabbed) return nullptr;
    if (FRoute == TRoute::KWin) return FKWin.get();
    return FAsking ? &FAsking->Route() : nullptr;
}

TRect TWaylandScreen::PrimaryMonitor() {
    if (FRoute == TRoute::Screencopy) return FMonitor = FScreencopy.PrimaryMonitor();
    if (TDesktopCapture* Grabbed = Desktop()) return FMonitor = TRectOf(Grabbed->Monitor());
    const std::vector<TWaylandOutput> List = Outputs();
    const int Primary = ChoosePrimary(List);
    return FMonitor = Primary >= 0 ? TRectOf(BufferArea(List[size_t(Primary)])) : TRect{};
}

TRect TWaylandScreen::ReadableArea() { return FRoute == TRoute::Screencopy ? FScreencopy.ReadableArea() : FMonitor; }

TPixelBuffer TWaylandScreen::Read(const TRect& Area) {
    if (FRoute == TRoute::Screencopy) return FScreencopy.Read(Area);
    TDesktopCapture* Grabbed = Desktop();
    if (!Grabbed) throw NoCanvasDrawing();
    return Grabbed->Read(QRectOf(Area));
}

void TWaylandScreen::Close() {
    FAsking.reset();
    if (FScreenCast) FScreenCast->Close();
}

}  // namespace platform
