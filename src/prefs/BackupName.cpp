/*
 * Joins a fixed prefix and the given time, to the second.
 */
#include "prefs/BackupName.h"

QString proposedBackupName(const QDateTime& now) {
    return QStringLiteral("Verbatix Backup ") +
           now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).replace(QLatin1Char(':'), QLatin1Char('-'));
}
