// Shows a picture full screen, pixel for pixel from the top-left corner, on whatever platform
// Qt runs on (the Wayland tests' known picture). Usage: showpicture PICTURE
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <cstdio>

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
        return 2;
    }
    QImage Picture(QString::fromLocal8Bit(argv[1]));
    if (Picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    TPictureWindow Window(Picture.convertToFormat(QImage::Format_RGB32));
    Window.showFullScreen();
    return App.exec();
}
