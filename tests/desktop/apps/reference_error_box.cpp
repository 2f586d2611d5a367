// A plain toolkit error box with a given caption and text, drawn as the program's own box
// should look, so a desktop test can compare the two on screen.
// Usage: reference_error_box CAPTION TEXT
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CAPTION TEXT\n", argv[0]);
        return 2;
    }
    QMessageBox Box(QMessageBox::Critical, QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]), QMessageBox::Ok);
    Box.exec();
    return 0;
}
