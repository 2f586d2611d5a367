/*
 * Queues a call to run later on the application object's thread; without that object the call is
 * dropped.
 */
#include "MainThread.h"

#include <QCoreApplication>

namespace platform {

void PostToMainThread(std::function<void()> Call) {
    QCoreApplication* Loop = QCoreApplication::instance();
    if (!Loop) return;
    QMetaObject::invokeMethod(Loop, std::move(Call), Qt::QueuedConnection);
}

}  // namespace platform
