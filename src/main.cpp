#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Verbatix"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Verbatix"));
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}
