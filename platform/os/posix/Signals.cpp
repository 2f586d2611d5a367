/*
 * Turns termination signals into event-loop work: the signal handler writes a byte to a pipe, and
 * a notifier on its read end runs the callback.
 */
#include "Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace platform {

namespace {
// The write end of a pipe the event loop watches: all a signal handler may safely touch.
int SignalPipe[2] = {-1, -1};

extern "C" void NoteSignal(int Signal) {
    // The write may change errno, which the interrupted code could be about to read.
    const int Saved = errno;
    const char Byte = char(Signal);
    (void)!::write(SignalPipe[1], &Byte, 1);
    errno = Saved;
}

void Drain() {
    char Bytes[64];
    // Ends once the non-blocking pipe is empty, so signals noted together cause one Handler call.
    while (::read(SignalPipe[0], Bytes, sizeof Bytes) > 0) {
    }
}
}  // namespace

void HandleTerminationSignals(std::function<void()> Handler) {
    QCoreApplication* Qt = QCoreApplication::instance();
    if (!Qt || Qt->findChild<QSocketNotifier*>("TerminationSignals", Qt::FindDirectChildrenOnly)) return;
    std::signal(SIGXFSZ, SIG_IGN);
    if (SignalPipe[0] < 0 && ::pipe2(SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    auto* Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, Qt);
    Notifier->setObjectName("TerminationSignals");
    QObject::connect(Notifier, &QSocketNotifier::activated, [Handler = std::move(Handler)] {
        // Emptied first: a signal arriving while Handler runs leaves a new byte and wakes the loop
        // again.
        Drain();
        Handler();
    });
    // Installed last, when NoteSignal already has a pipe to write to.
    struct sigaction Action {};
    Action.sa_handler = NoteSignal;
    Action.sa_flags = SA_RESTART;
    sigemptyset(&Action.sa_mask);
    for (int Signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(Signal, &Action, nullptr);
}

}  // namespace platform
