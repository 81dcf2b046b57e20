#include "app/App.h"
#include "markdown/PreviewWebView.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    // The web preview shares its GL context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Before the web engine starts, or the preview's page scheme is not known to it.
    PreviewWebView::registerScheme();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Verbatix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Verbatix"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(VERBATIX_VERSION_MAJOR).arg(VERBATIX_VERSION_MINOR).arg(VERBATIX_VERSION_BUG));
    QApplication::setDesktopFileName(QStringLiteral(VERBATIX_IDENTIFIER));

    App app;
    // Files named on the command line are documents handed to the program.
    const QStringList documents = QApplication::arguments().mid(1);
    QTimer::singleShot(0, &app, [&app, documents] { app.start(documents); });
    return QApplication::exec();
}
