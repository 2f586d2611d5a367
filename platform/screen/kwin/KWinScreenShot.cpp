/*
 * Takes a picture of one output by a D-Bus call that hands KWin the write end of a pipe. Grab then
 * follows two sources at once: the reply on the bus, which gives size, stride and format, and the
 * pipe, which brings the raw pixels. Once both are complete FFrame is set, and Monitor and Read
 * work from it. A Grab that throws leaves the previous frame in place; before the first success
 * Monitor is empty.
 */
#include "KWinScreenShot.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include "CaptureFailure.h"

namespace platform {

namespace {
// How long KWin may take to answer and send the picture.
constexpr int AnswerTimeoutMs = 3000;

// The pipe's two ends, closed however the capture ends.
struct TPipe {
    int Read = -1, Write = -1;
    TPipe() {
        int Ends[2];
        // Non-blocking, so that Drain returns to Grab's loop when the pipe is empty. On failure
        // both ends stay -1, which Grab tests.
        if (pipe2(Ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            Read = Ends[0];
            Write = Ends[1];
        }
    }
    ~TPipe() {
        if (Read >= 0) close(Read);
        CloseWrite();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    void CloseWrite() {
        if (Write >= 0) close(Write);
        // Marks the end as closed, so the destructor does not close the same number again when it
        // may already belong to another file.
        Write = -1;
    }
};

// Reads what has come so far, without waiting; false at the end of the data or on an error.
bool Drain(int Fd, QByteArray& Data, qsizetype Want) {
    // Want below 0 means the size is not known yet, and whatever has come is taken. The size is
    // tested between chunks, so Data may exceed Want by less than one chunk.
    while (Want < 0 || Data.size() < Want) {
        char Chunk[65536];
        const ssize_t Got = read(Fd, Chunk, sizeof Chunk);
        if (Got > 0) Data.append(Chunk, qsizetype(Got));
        else if (Got < 0 && errno == EINTR) continue;
        else return Got < 0 && errno == EAGAIN;
    }
    return true;
}

uint UIntOf(const QVariantMap& Results, const char* Key) { return Results.value(QString::fromLatin1(Key)).toUInt(); }
}  // namespace

TKWinScreenShot::TKWinScreenShot(const QString& Output, const QDBusConnection& Bus) : FOutput(Output), FBus(Bus) {}

bool TKWinScreenShot::Offered(const QDBusConnection& Bus) {
    const QDBusConnectionInterface* Names = Bus.isConnected() ? Bus.interface() : nullptr;
    return Names && Names->isServiceRegistered(QStringLiteral("org.kde.KWin")).value();
}

void TKWinScreenShot::Grab() {
    TPipe Pipe;
    if (Pipe.Read < 0) throw ECaptureFailure("no pipe");
    QDBusMessage Call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                                       QStringLiteral("org.kde.KWin.ScreenShot2"),
                                                       QStringLiteral("CaptureScreen"));
    const QVariantMap Options{{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), true}};
    Call.setArguments({FOutput, Options, QVariant::fromValue(QDBusUnixFileDescriptor(Pipe.Write))});
    // Asynchronous, so that the pipe can be emptied while the reply is pending: it holds far less
    // than a screen's picture.
    QDBusPendingCall Pending = FBus.asyncCall(Call, AnswerTimeoutMs);
    // KWin holds its own copy of the write end: ours goes, so the data's end shows as such.
    Pipe.CloseWrite();
    const QDeadlineTimer Deadline(AnswerTimeoutMs);
    QByteArray Data;
    qsizetype Want = -1;
    QImage::Format Format = QImage::Format_Invalid;
    int Width = 0, Height = 0, Stride = 0;
    // The pixels come through the pipe while the answer with their size comes over the bus.
    for (;;) {
        if (Want < 0 && Pending.isFinished()) {
            const QDBusPendingReply<QVariantMap> Reply = Pending;
            if (Reply.isError()) {
                // A refusal counts against the whole route, so that the caller can move on to
                // another; any other error costs this shot only.
                const bool Refused = Reply.error().name().endsWith(QStringLiteral("NoAuthorized")) ||
                                     Reply.error().type() == QDBusError::AccessDenied;
                throw ECaptureFailure(Reply.error().message().toStdString(),
                                      Refused ? ECaptureFailure::ThisRoute : ECaptureFailure::ThisShot);
            }
            const QVariantMap Results = Reply.value();
            Width = int(UIntOf(Results, "width"));
            Height = int(UIntOf(Results, "height"));
            Stride = int(UIntOf(Results, "stride"));
            Format = QImage::Format(UIntOf(Results, "format"));
            // A size too large for int has turned negative by now and is refused here as well.
            if (Width <= 0 || Height <= 0 || Stride < Width || Format <= QImage::Format_Invalid ||
                Format >= QImage::NImageFormats) {
                throw ECaptureFailure("an answer without a picture");
            }
            // For example, stride 7680 and height 1080 make 8294400 bytes.
            Want = qsizetype(Stride) * Height;
        }
        const bool More = Drain(Pipe.Read, Data, Want);
        if (Want >= 0 && Data.size() >= Want) break;
        // The end of the data is no failure while the reply is pending: all the pixels may be in
        // before their size is known.
        if (!More && Want >= 0) throw ECaptureFailure("the picture came short");
        if (Deadline.hasExpired()) throw ECaptureFailure("no picture in time");
        pollfd Ready{Pipe.Read, POLLIN, 0};
        // The short timeout brings the loop back to the reply and the deadline even when the pipe
        // stays silent.
        poll(&Ready, 1, More ? 5 : 1);
    }
    const QImage View(reinterpret_cast<const uchar*>(Data.constData()), Width, Height, Stride, Format);
    FFrame = View.convertToFormat(QImage::Format_RGB32);
}

QRect TKWinScreenShot::Monitor() const { return FFrame.rect(); }

TPixelBuffer TKWinScreenShot::Read(const QRect& Area) { return AreaOf(FFrame, Area); }

}  // namespace platform
