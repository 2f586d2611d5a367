// The system's timers as Qt gives them: precise timers of one QObject, on the thread that
// started them.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>
#include <unordered_map>
#include "TimerService.h"

namespace platform {

namespace {
// Receives the timers' events; a child of Qt's application object, which it does not outlive.
class TTimerHost : public QObject {
public:
    using QObject::QObject;
    std::unordered_map<int, std::function<void()>> Ticks;

protected:
    void timerEvent(QTimerEvent* Event) override {
        const auto Found = Ticks.find(Event->timerId());
        if (Found == Ticks.end()) return QObject::timerEvent(Event);
        // A copy: the tick may stop its own timer.
        const std::function<void()> Tick = Found->second;
        Tick();
    }
};

class TQtTimerService : public TTimerService {
public:
    unsigned Start(int Interval, std::function<void()> Tick) override {
        TTimerHost* Host = HostNow();
        if (!Host) return 0;
        const int Id = Host->startTimer(Interval, Qt::PreciseTimer);
        if (Id <= 0) return 0;
        Host->Ticks.emplace(Id, std::move(Tick));
        return unsigned(Id);
    }

    void Stop(unsigned Id) override {
        if (!Id || !FHost) return;
        if (FHost->Ticks.erase(int(Id))) FHost->killTimer(int(Id));
    }

private:
    TTimerHost* HostNow() {
        if (!FHost && QCoreApplication::instance()) FHost = new TTimerHost(QCoreApplication::instance());
        return FHost;
    }
    QPointer<TTimerHost> FHost;
};
}  // namespace

// Never destroyed: a timer may go with the statics at exit.
TTimerService& TimerService() {
    static auto* Service = new TQtTimerService;
    return *Service;
}

}  // namespace platform
