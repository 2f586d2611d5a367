#pragma once
// Answers the error boxes the application opens, as a person clicking OK would, and records
// what each one showed.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>
#include "Forms.h"

namespace platform {

struct TShownBox {
    QString Text;
    // What it said when it was answered: failures that come while it is open go into it.
    QString TextWhenDismissed;
    QString Title;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
    bool Modal = false;
};

class TBoxAnswerer {
public:
    // WhileOpen runs inside each box's event loop, before it is answered, with the box's index.
    explicit TBoxAnswerer(std::function<void(size_t)> WhileOpen = {}) : FWhileOpen(std::move(WhileOpen)) {
        FPoll.setInterval(5);
        QObject::connect(&FPoll, &QTimer::timeout, [this] { Answer(); });
        FPoll.start();
    }

    // Runs the event loop until no failure waits for a box (or the time is up).
    void Drain(int TimeoutMs = 8000) {
        RunUntil([] { return Application->PendingErrors().empty(); }, TimeoutMs);
    }
    // Runs the event loop at least once, until Done says so (or the time is up).
    static void RunUntil(const std::function<bool()>& Done, int TimeoutMs = 5000) {
        QElapsedTimer Clock;
        Clock.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } while (!Done() && Clock.elapsed() < TimeoutMs);
    }

    std::vector<TShownBox> Boxes;

private:
    void Answer() {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || !Box->isVisible()) return;
        TShownBox Shown;
        Shown.Text = Box->text();
        Shown.Title = Box->windowTitle();
        Shown.Icon = Box->icon();
        for (QAbstractButton* Button : Box->buttons()) Shown.Buttons << Button->text();
        Shown.Modal = Box->windowModality() == Qt::ApplicationModal;
        Boxes.push_back(Shown);
        const QPointer<QMessageBox> Open(Box);
        if (FWhileOpen) FWhileOpen(Boxes.size() - 1);
        if (!Open) return;
        Boxes.back().TextWhenDismissed = Box->text();
        if (QAbstractButton* Ok = Box->button(QMessageBox::Ok)) Ok->click();
        else Box->reject();
    }

    std::function<void(size_t)> FWhileOpen;
    QTimer FPoll;
};

}  // namespace platform
