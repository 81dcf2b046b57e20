#pragma once

#include <QDateTime>
#include <QString>

// The file name the backup command proposes: "Verbatix Backup 2016-03-01 18-05-09" for that local
// time (no extension; ":" cannot stand in a name on every system).
QString proposedBackupName(const QDateTime& now);
