/*
 * Takes pictures of a Wayland screen through one of several capture routes. FRoute holds the
 * current one and moves only forward through the enum, so a route given up is not tried again.
 * BeginShot settles the route and, except on wlr-screencopy, grabs the whole picture, which
 * PrimaryMonitor and Read then use; on wlr-screencopy those calls go to FScreencopy instead.
 * FGrabbed tells whether the current shot has such a picture. On the grabbing routes ReadableArea
 * repeats what PrimaryMonitor last stored, so PrimaryMonitor has to be called first.
 */
#include "WaylandScreen.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include "CaptureFailure.h"
#include "EventLoop.h"
#include "GnomeDisplayConfig.h"
#include "OutputTransform.h"
#include "ScreenConversions.h"
#include "SysUtils.h"

namespace platform {

namespace {
using TRoute = TWaylandScreen::TRoute;

// Every route: the key SCREENSHOT_SCREEN_ROUTES knows it by, and its name for the log.
struct TRouteEntry {
    TRoute Route;
    const char* Key;
    const char* Name;
};
// EntryOf indexes this table by the enum's value, so a route and its entry must be added at the
// same place.
constexpr TRouteEntry Routes[] = {
    {TRoute::Unknown, "", "not yet known"},
    {TRoute::Screencopy, "wlr-screencopy", "wlr-screencopy"},
    {TRoute::KWin, "kwin", "KWin's screenshot interface"},
    {TRoute::ScreenCast, "screencast", "the portal's ScreenCast"},
    {TRoute::Screenshot, "screenshot", "the portal's Screenshot"},
    {TRoute::None, "", "none"},
};

constexpr bool InEnumOrder() {
    for (size_t I = 0; I < std::size(Routes); ++I) {
        if (Routes[I].Route != TRoute(I)) return false;
    }
    // None has the value 5, so six entries are needed; the loop alone would accept a table that
    // stops short of None.
    return std::size(Routes) == size_t(TRoute::None) + 1;
}
static_assert(InEnumOrder(), "one entry a route, in the order they are tried");

const TRouteEntry& EntryOf(TRoute Route) { return Routes[size_t(Route)]; }
// There is nothing after None, so callers check for it before stepping on.
TRoute After(TRoute Route) { return TRoute(int(Route) + 1); }

// The area starts at 0, 0 wherever the output lies in the layout: a 1920x1080 mode with transform
// 1 gives 1080x1920.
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

TWaylandScreen::TWaylandScreen() {
    const char* Named = std::getenv("SCREENSHOT_SCREEN_ROUTES");
    // Unset or empty leaves FAllowed without a value, which allows every route. A value of a lone
    // comma gives an empty list instead, which allows none.
    if (!Named || !*Named) return;
    FAllowed.emplace();
    for (const QString& Key : QString::fromLocal8Bit(Named).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        FAllowed->push_back(Key.toStdString());
    }
}

bool TWaylandScreen::Allowed(TRoute Route) const {
    if (Route == TRoute::Unknown || Route == TRoute::None) return false;
    return !FAllowed || std::find(FAllowed->begin(), FAllowed->end(), EntryOf(Route).Key) != FAllowed->end();
}

// With only "screenshot" allowed, a start at Screencopy passes KWin and ScreenCast and ends at
// Screenshot; with nothing allowed it ends at None.
TWaylandScreen::TRoute TWaylandScreen::FirstAllowedFrom(TRoute Route) const {
    while (Route != TRoute::None && Route != TRoute::Unknown && !Allowed(Route)) Route = After(Route);
    return Route;
}

TWaylandScreen::~TWaylandScreen() {
    Close();
    // The shutdown hook stays registered, so without this it would call Close on a destroyed
    // screen.
    if (ClosedAtExit == this) ClosedAtExit = nullptr;
}

std::string TWaylandScreen::Name() const { return std::string("Wayland, route: ") + EntryOf(FRoute).Name; }

void TWaylandScreen::MoveToRoute(TRoute Route, const std::string& Why) {
    // Logged before FRoute changes, so that the reason stands beside the name of the route being
    // left.
    if (!Why.empty()) LogScreen(std::string(EntryOf(FRoute).Name) + " does not serve here: " + Why);
    FRoute = FirstAllowedFrom(Route);
    // A picture belongs to the route that took it; Desktop must not offer it for the new one.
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
        // One empty answer, a timeout included, ends the asking for the life of this object. While
        // names come back, GNOME is asked at each call that finds no primary marked, so a changed
        // primary is noticed.
        FOnGnome = !Primary.empty();
        for (TWaylandOutput& O : List) {
            O.Primary = std::find(Primary.begin(), Primary.end(), O.Name) != Primary.end();
        }
    }
    return List;
}

bool TWaylandScreen::FindRoute() {
    // Each pass either returns or moves FRoute forward, so the loop ends at None at the latest.
    for (;;) {
        switch (FRoute) {
            case TRoute::Unknown:
                // KWin is only where the search goes on from: MoveToRoute skips it when it is not
                // allowed.
                MoveToRoute(Allowed(TRoute::Screencopy) && FScreencopy.Connected() ? TRoute::Screencopy : TRoute::KWin);
                break;
            case TRoute::KWin:
                // Whether KWin serves this program shows only by asking it for a picture.
                if (FKWinServed || GrabFromKWin()) return false;
                break;
            case TRoute::ScreenCast:
                // The gate is kept from shot to shot, so the portal is asked whether it offers the
                // route only when a gate has to be made.
                if (!FAsking) {
                    if (!TPortalScreenCast::Offered()) {
                        MoveToRoute(TRoute::Screenshot, "the portal offers no screen cast of monitors");
                        break;
                    }
                    FScreenCast = std::make_unique<TPortalScreenCast>();
                    FAsking = std::make_unique<TAskingCapture>(*FScreenCast);
                    // Shutdown hooks run while the toolkit's application, and its bus, are still there.
                    if (!ClosedAtExit) EventLoop().AtShutdown(&CloseAtExit);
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
    // Chosen anew before each grab, so a shot follows a change of the primary output. Without any
    // output the name is empty.
    FKWin->SetOutput(Primary >= 0 ? QString::fromStdString(List[size_t(Primary)].Name) : QString());
    try {
        FKWin->Grab();
    } catch (const ECaptureFailure& Failure) {
        // Once it has served, a failure is a failed shot; before, KWin is not there.
        if (FKWinServed && Failure.RouteServes()) throw;
        MoveToRoute(TRoute::ScreenCast, Failure.Why());
        FKWin.reset();
        return false;
    }
    if (!FKWinServed) LogScreen(Name());
    // This ends the trial grab in FindRoute: from the next shot on, BeginShot does the grabbing.
    FKWinServed = true;
    FGrabbed = true;
    return true;
}

bool TWaylandScreen::GrabAsking(TEventOrigin Origin) {
    std::string Why;
    try {
        // A skipped, refused or silently failed shot leaves by an exception with FRoute and the
        // gate unchanged, so the next shot uses the same route. Only a failure that says the route
        // does not serve reaches the code below the try block.
        switch (FAsking->Shot(Origin)) {
            case TShotOutcome::Captured: FGrabbed = true; return true;
            case TShotOutcome::Skipped:
            case TShotOutcome::FailedSilently: Abort();
            case TShotOutcome::Refused: throw Exception(ScreenRefusedMessage);
        }
    } catch (const ECaptureFailure& Failure) {
        if (Failure.RouteServes()) throw;
        Why = Failure.Why();
    }
    // The gate was given the route by reference, so it goes first.
    FAsking.reset();
    // FScreenCast is dropped before the Screenshot route is entered, so its presence tells which
    // of the two has just failed.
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
    // Cleared first, so that after a failed shot Read throws on a grabbing route instead of
    // handing out the previous picture.
    FGrabbed = false;
    // An attempt that returns false has already moved FRoute on, so the next pass tries another
    // route.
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
            case TRoute::None: throw ECaptureFailure("no route serves here", ECaptureFailure::ThisRoute);
        }
    }
}

void TWaylandScreen::SeriesStarted() {
    // This can settle the route before the first shot. If that makes KWin take its trial picture,
    // BeginShot discards it and grabs again.
    if (FindRoute()) FAsking->SeriesStarted();
}

bool TWaylandScreen::Connected() {
    switch (FRoute) {
        case TRoute::Unknown: return AnyRouteOffered();
        case TRoute::Screencopy: return FScreencopy.Connected();
        case TRoute::None: return false;
        // KWin and the portal's routes count as connected until an attempt gives them up.
        default: return true;
    }
}

bool TWaylandScreen::AnyRouteOffered() {
    // Only asks, leaving FRoute alone. With kwin and screenshot allowed it visits KWin, then
    // Screenshot, and stops at None.
    for (TRoute Route = FirstAllowedFrom(TRoute::Screencopy); Route != TRoute::None;
         Route = FirstAllowedFrom(After(Route))) {
        switch (Route) {
            case TRoute::Screencopy: if (FScreencopy.Connected()) return true; break;
            case TRoute::KWin: if (TKWinScreenShot::Offered()) return true; break;
            case TRoute::ScreenCast: if (TPortalScreenCast::Offered()) return true; break;
            case TRoute::Screenshot: if (TPortalScreenshot::Offered()) return true; break;
            case TRoute::Unknown:
            case TRoute::None: break;
        }
    }
    return false;
}

TDesktopCapture* TWaylandScreen::Desktop() {
    // A gate or a KWin object can exist without a picture from this shot, so the pointers alone
    // prove nothing.
    if (!FGrabbed) return nullptr;
    if (FRoute == TRoute::KWin) return FKWin.get();
    return FAsking ? &FAsking->Route() : nullptr;
}

TRect TWaylandScreen::PrimaryMonitor() {
    if (FRoute == TRoute::Screencopy) return FMonitor = FScreencopy.PrimaryMonitor();
    if (TDesktopCapture* Grabbed = Desktop()) return FMonitor = TRectOf(Grabbed->Monitor());
    // Without a picture the size comes from the output list, and an empty rectangle means there is
    // no output.
    const std::vector<TWaylandOutput> List = Outputs();
    const int Primary = ChoosePrimary(List);
    return FMonitor = Primary >= 0 ? TRectOf(BufferArea(List[size_t(Primary)])) : TRect{};
}

TRect TWaylandScreen::ReadableArea() { return FRoute == TRoute::Screencopy ? FScreencopy.ReadableArea() : FMonitor; }

TPixelBuffer TWaylandScreen::Read(const TRect& Area) {
    if (FRoute == TRoute::Screencopy) return FScreencopy.Read(Area);
    TDesktopCapture* Grabbed = Desktop();
    if (!Grabbed) throw ECaptureFailure("no picture taken");
    return Grabbed->Read(QRectOf(Area));
}

bool TWaylandScreen::ReadChanges(const TRect& Area, TPixelBuffer& Pixels, std::vector<TRect>& Changed) {
    // On the other routes Pixels and Changed stay untouched.
    return FRoute == TRoute::Screencopy && FScreencopy.ReadChanges(Area, Pixels, Changed);
}

void TWaylandScreen::Close() {
    // Close can run from the shutdown hook and again from the destructor, so each step has to bear
    // repeating. FScreenCast is closed but kept.
    FAsking.reset();
    if (FScreenCast) FScreenCast->Close();
}

}  // namespace platform
