#include "app/ProgramIdentity.h"

#include <QGuiApplication>

namespace ProgramIdentity {

void apply() {
    QGuiApplication::setApplicationName(QStringLiteral("Verbatix"));
    QGuiApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(VERBATIX_VERSION_MAJOR).arg(VERBATIX_VERSION_MINOR).arg(VERBATIX_VERSION_BUG));
    // Ties the windows to the installed desktop file where the window system asks for one.
    QGuiApplication::setDesktopFileName(QStringLiteral(VERBATIX_IDENTIFIER));
}

} // namespace ProgramIdentity
