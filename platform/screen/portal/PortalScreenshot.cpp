#include "PortalScreenshot.h"

#include <QEventLoop>
#include <QUrl>
#include <unistd.h>
#include "CaptureFailure.h"

namespace platform {

namespace {
const char* const ScreenshotInterface = "org.freedesktop.portal.Screenshot";

// Read, then deleted whatever the picture holds: the portal leaves one on every call.
QImage ReadAndRemove(const QString& Path) {
    QImage Picture(Path);
    unlink(Path.toLocal8Bit().constData());
    return Picture;
}
}  // namespace

TPortalScreenshot::TPortalScreenshot(TLayoutSource Layout, const QDBusConnection& Bus)
    : FBus(Bus), FLayout(std::move(Layout)) {}

TPortalScreenshot::~TPortalScreenshot() { Cancel(); }

bool TPortalScreenshot::Offered(const QDBusConnection& Bus) {
    if (!Bus.isConnected()) return false;
    return PortalProperty(Bus, ScreenshotInterface, "version").has_value();
}

void TPortalScreenshot::Request(TDone Done, int TimeoutMs) {
    Cancel();
    const QVariantMap Options{{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}};
    FRequest = TPortalRequest::Call(FBus, QString::fromLatin1(ScreenshotInterface), QStringLiteral("Screenshot"),
                                    {QString()}, Options, TimeoutMs, [this, Done](const TPortalAnswer& Answer) {
                                        FRequest = nullptr;
                                        TPortalAnswer Result = Answer;
                                        if (Result.Code == TPortalAnswer::Granted) {
                                            try {
                                                Keep(Result.Results);
                                            } catch (const ECaptureFailure& Failure) {
                                                Result.Code = TPortalAnswer::Failed;
                                                Result.Why = Failure.Why();
                                            }
                                        }
                                        if (Done) Done(Result);
                                    });
}

// GNOME answers a denial with "other" (2), not "cancelled" (1); as the last route, any answer
// but yes counts as the user's no. Only a portal that does not have the call is absent.
void TPortalScreenshot::Ask(TAnswered Answered) {
    Request(
        [Answered](const TPortalAnswer& Answer) {
            if (!Answered) return;
            // A yes whose picture could not be read is still a yes.
            if (Answer.Code == TPortalAnswer::Granted || Answer.Response == 0) Answered(TAskAnswer::Granted, Answer.Why);
            else if (Answer.Response > 0) Answered(TAskAnswer::Refused, Answer.Why);
            else if (Answer.Code == TPortalAnswer::TimedOut) Answered(TAskAnswer::TimedOut, Answer.Why);
            else Answered(TAskAnswer::Unavailable, Answer.Why);
        },
        PortalDialogTimeoutMs);
}

void TPortalScreenshot::Keep(const QVariantMap& Results) {
    const QUrl Uri(Results.value(QStringLiteral("uri")).toString());
    if (!Uri.isLocalFile()) throw ECaptureFailure("no picture file");
    const QImage Desktop = ReadAndRemove(Uri.toLocalFile());
    if (Desktop.isNull()) throw ECaptureFailure("the picture could not be read");
    const std::vector<TWaylandOutput> Layout = FLayout ? FLayout() : std::vector<TWaylandOutput>();
    FFrame = Desktop.copy(PrimaryAreaIn(Layout, Desktop.size())).convertToFormat(QImage::Format_RGB32);
}

void TPortalScreenshot::Cancel() {
    if (FRequest) FRequest->Cancel();
    FRequest = nullptr;
}

// Once the desktop has said yes it asks no more, so the answer comes at once or not at all.
void TPortalScreenshot::Grab() {
    if (Requesting()) throw ECaptureFailure("a picture is still being asked for");
    QEventLoop Wait;
    bool Answered = false;
    TPortalAnswer Got;
    Request(
        [&](const TPortalAnswer& Answer) {
            Answered = true;
            Got = Answer;
            Wait.quit();
        },
        PortalAnswerTimeoutMs);
    // Ends with the answer, which comes by the request's own deadline at the latest.
    if (!Answered) Wait.exec();
    if (!Answered) Cancel();  // the application is quitting
    if (!Answered) throw ECaptureFailure("the program is ending");
    if (Got.Code != TPortalAnswer::Granted) throw ECaptureFailure(Got.Why);
}

QRect TPortalScreenshot::Monitor() const { return FFrame.rect(); }

TPixelBuffer TPortalScreenshot::Read(const QRect& Area) { return AreaOf(FFrame, Area); }

}  // namespace platform
