// Shows a picture pixel for pixel from the top-left corner of an ordinary window (a tiling
// desktop gives it the whole output; a full-screen one could be shown by the compositor's
// direct scan-out, which tells nothing of what changed), then paints rectangles into it as stdin asks: each line "X Y WIDTH HEIGHT RRGGBB" fills that
// rectangle, and the window is redrawn there alone, so the compositor sees only that change.
// Usage: paintpicture PICTURE
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
class TPaintedWindow : public QRasterWindow {
public:
    explicit TPaintedWindow(QImage Picture) : FPicture(std::move(Picture)) { setTitle(QStringLiteral("picture")); }

    // What stdin holds now, its whole lines done; false at its end.
    bool ReadCommands() {
        char Chunk[4096];
        const ssize_t Got = read(0, Chunk, sizeof Chunk);
        if (Got <= 0) return false;
        FPending.append(Chunk, size_t(Got));
        for (size_t End; (End = FPending.find('\n')) != std::string::npos; FPending.erase(0, End + 1))
            Fill(FPending.substr(0, End));
        return true;
    }

protected:
    void paintEvent(QPaintEvent* Event) override {
        QPainter Painter(this);
        Painter.fillRect(Event->rect(), Qt::black);
        Painter.drawImage(Event->rect(), FPicture, Event->rect());
    }

private:
    void Fill(const std::string& Line) {
        int X, Y, Width, Height;
        unsigned Colour;
        if (std::sscanf(Line.c_str(), "%d %d %d %d %x", &X, &Y, &Width, &Height, &Colour) != 5) {
            std::fprintf(stderr, "not understood: %s\n", Line.c_str());
            return;
        }
        const QRect Area(X, Y, Width, Height);
        QPainter(&FPicture).fillRect(Area, QColor::fromRgb(Colour));
        update(Area);
    }

    QImage FPicture;
    std::string FPending;
};
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication App(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
        return 2;
    }
    QImage Picture(QString::fromLocal8Bit(argv[1]));
    if (Picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    TPaintedWindow Window(Picture.convertToFormat(QImage::Format_RGB32));
    Window.show();
    QSocketNotifier Input(0, QSocketNotifier::Read);
    QObject::connect(&Input, &QSocketNotifier::activated, [&] {
        if (!Window.ReadCommands()) Input.setEnabled(false);
    });
    return App.exec();
}
