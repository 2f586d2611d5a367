// Takes shots through one Wayland desktop route, as the program's shot will: the portal's
// ScreenCast or Screenshot behind the ask-once gate, or KWin's screenshot interface.
// Usage: desktopshot screencast|kwin OUTPUT|screenshot [LAYOUT]
// OUTPUT: KWin's name of the output. LAYOUT: the desktop's monitors for the Screenshot route's
// crop, as the desktop reports them, "X,Y,W,H[,primary];..." (none: the whole picture).
// Commands on stdin, one a line; each is answered by one line on stdout:
//   click FILE   a shot as a click takes it (asks and waits the first time)
//   tick FILE    a shot as a series tick takes it
//   series       a series starts (the question goes out ahead)
// Answers: "captured FILE WIDTHxHEIGHT MS", "skipped FILE", "refused FILE", "silent FILE",
// "failed FILE", "unavailable FILE", "asking". The picture is saved as PNG, the monitor whole.
// Commands are read while a shot waits on the desktop, as the program's events are.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unistd.h>

#include "internal/AskingCapture.h"
#include "internal/KWinScreenShot.h"
#include "internal/PortalScreenCast.h"
#include "internal/PortalScreenshot.h"

namespace {
void Say(const std::string& Line) {
    std::printf("%s\n", Line.c_str());
    std::fflush(stdout);
}

std::vector<TDesktopMonitor> LayoutOf(const QString& Text) {
    std::vector<TDesktopMonitor> Layout;
    for (const QString& Monitor : Text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList Fields = Monitor.split(QLatin1Char(','));
        if (Fields.size() < 4) continue;
        Layout.push_back({QString(), QRect(Fields[0].toInt(), Fields[1].toInt(), Fields[2].toInt(), Fields[3].toInt()),
                          Fields.size() > 4 && Fields[4] == QLatin1String("primary")});
    }
    return Layout;
}

bool Save(TDesktopCapture& Route, const std::string& File) {
    const QRect Monitor = Route.Monitor();
    const TPixelBuffer Pixels = Route.Read(Monitor);
    const QImage View(Pixels.Bits, Pixels.Width, Pixels.Height, Pixels.BytesPerLine, QImage::Format_RGB32);
    return View.save(QString::fromStdString(File), "PNG");
}

class TShooter {
public:
    TShooter(const std::string& Route, const QString& Argument) {
        if (Route == "kwin") FKWin = std::make_unique<TKWinScreenShot>(Argument);
        else if (Route == "screencast") FCast = std::make_unique<TPortalScreenCast>();
        else if (Route == "screenshot") {
            const std::vector<TDesktopMonitor> Layout = LayoutOf(Argument);
            FShot = std::make_unique<TPortalScreenshot>([Layout] { return Layout; });
        }
        if (FCast) FAsking = std::make_unique<TAskingCapture>(*FCast);
        if (FShot) FAsking = std::make_unique<TAskingCapture>(*FShot);
    }
    ~TShooter() {
        // The session goes with the program, as it will at exit.
        if (FCast) FCast->Close();
    }
    bool Valid() const { return FKWin || FAsking; }

    void Run(const std::string& Line) {
        const std::string Command = Line.substr(0, Line.find(' '));
        const std::string File = Line.size() > Command.size() ? Line.substr(Command.size() + 1) : std::string();
        if (Command == "series") {
            if (FAsking) FAsking->SeriesStarted();
            Say("asking");
        } else if (Command == "click" || Command == "tick") {
            Shot(Command == "click" ? TShotOrigin::Click : TShotOrigin::Tick, File);
        } else {
            Say("unknown " + Command);
        }
    }

private:
    void Shot(TShotOrigin Origin, const std::string& File) {
        QElapsedTimer Clock;
        Clock.start();
        const TShotOutcome Outcome = FKWin ? KWinShot() : FAsking->Shot(Origin);
        const double Ms = double(Clock.nsecsElapsed()) / 1e6;
        TDesktopCapture& Route = FKWin ? static_cast<TDesktopCapture&>(*FKWin) : FAsking->Route();
        switch (Outcome) {
            case TShotOutcome::Captured:
                if (!Save(Route, File)) return Say("failed " + File);
                return Say("captured " + File + " " + std::to_string(Route.Monitor().width()) + "x" +
                           std::to_string(Route.Monitor().height()) + " " + std::to_string(Ms));
            case TShotOutcome::Skipped: return Say("skipped " + File);
            case TShotOutcome::Refused: return Say("refused " + File);
            case TShotOutcome::FailedSilently: return Say("silent " + File);
            case TShotOutcome::Failed: return Say("failed " + File + " " + Why());
            case TShotOutcome::Unavailable: return Say("unavailable " + File + " " + Why());
        }
    }

    TShotOutcome KWinShot() {
        switch (FKWin->TryGrab()) {
            case TKWinScreenShot::TAnswer::Captured: return TShotOutcome::Captured;
            case TKWinScreenShot::TAnswer::NotAuthorised: return TShotOutcome::Unavailable;
            default: return TShotOutcome::Failed;
        }
    }

    std::string Why() const {
        const QString Error = FKWin ? FKWin->Error() : FCast ? FCast->Error() : FShot->Error();
        return Error.toStdString();
    }

    std::unique_ptr<TKWinScreenShot> FKWin;
    std::unique_ptr<TPortalScreenCast> FCast;
    std::unique_ptr<TPortalScreenshot> FShot;
    std::unique_ptr<TAskingCapture> FAsking;
};

// Lines from stdin, handled from the event loop; the program ends at the end of input.
class TCommands {
public:
    explicit TCommands(TShooter& Shooter) : FShooter(Shooter), FNotifier(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&FNotifier, &QSocketNotifier::activated, [this] { ReadMore(); });
    }

private:
    void ReadMore() {
        char Chunk[4096];
        const ssize_t Got = read(STDIN_FILENO, Chunk, sizeof Chunk);
        if (Got <= 0) {
            FNotifier.setEnabled(false);
            FEnded = true;
        } else {
            FPending.append(Chunk, size_t(Got));
        }
        for (size_t End; (End = FPending.find('\n')) != std::string::npos;) {
            FLines.push_back(FPending.substr(0, End));
            FPending.erase(0, End + 1);
        }
        while (!FLines.empty()) {
            const std::string Line = FLines.front();
            FLines.pop_front();
            if (!Line.empty()) FShooter.Run(Line);
        }
        if (FEnded && FLines.empty() && !FQuitting) {
            FQuitting = true;
            QCoreApplication::quit();
        }
    }

    TShooter& FShooter;
    QSocketNotifier FNotifier;
    std::string FPending;
    std::deque<std::string> FLines;
    bool FEnded = false, FQuitting = false;
};
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s screencast|kwin OUTPUT|screenshot [LAYOUT]\n", argv[0]);
        return 2;
    }
    TShooter Shooter(argv[1], argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    if (!Shooter.Valid()) {
        std::fprintf(stderr, "unknown route %s\n", argv[1]);
        return 2;
    }
    TCommands Commands(Shooter);
    return App.exec();
}
