#pragma once
// Layer-internal: the text cursor stops blinking after a while without input, as GTK's does
// (gtk-cursor-blink-timeout), so an idle window with the focus in a field costs nothing; any key
// or click brings the blink back. The blink itself is the desktop's: Qt's cursor flash time
// (0 where the desktop has blinking off), and the timeout GNOME's where it can be read.
#include <QObject>
#include <QTimer>

namespace platform {

class TCursorBlink : public QObject {
    Q_OBJECT
public:
    // Watches the whole application's input; a child of Application, which it does not outlive.
    explicit TCursorBlink(QObject* Application);

    static constexpr int DefaultTimeoutSeconds = 10;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ReadDesktopTimeout();
    void Wake();
    void Rest();

    QTimer FIdle;
    int FFlashTime = 0;  // the desktop's; the style hint is 0 while resting
    bool FResting = false;
};

}  // namespace platform
