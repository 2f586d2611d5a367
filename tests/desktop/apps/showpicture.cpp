// Shows a picture full screen, pixel for pixel from the top-left corner, on whatever platform
// Qt runs on (the Wayland tests' known picture). --below keeps it under every other window
// where the desktop honours that (an X11 window's wish, which KWin keeps even when the window
// is full screen). Usage: showpicture [--below] PICTURE
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <cstdio>
#include <cstring>

namespace {
class TPictureWindow : public QRasterWindow {
public:
    explicit TPictureWindow(QImage Picture) : FPicture(std::move(Picture)) { setTitle(QStringLiteral("picture")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter Painter(this);
        Painter.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
        Painter.drawImage(QPoint(0, 0), FPicture);
    }

private:
    QImage FPicture;
};
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication App(argc, argv);
    const bool Below = argc == 3 && std::strcmp(argv[1], "--below") == 0;
    if (argc != 2 && !Below) {
        std::fprintf(stderr, "usage: %s [--below] PICTURE\n", argv[0]);
        return 2;
    }
    const char* Path = argv[argc - 1];
    QImage Picture(QString::fromLocal8Bit(Path));
    if (Picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", Path);
        return 1;
    }
    TPictureWindow Window(Picture.convertToFormat(QImage::Format_RGB32));
    if (Below) Window.setFlag(Qt::WindowStaysOnBottomHint);
    Window.showFullScreen();
    return App.exec();
}
