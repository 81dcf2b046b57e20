#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment for a real program started by a test: this test's environment with HOME and the XDG folders
// made anew under `base` (the runtime folder private, as a session's is), so the program meets a fresh home.
QProcessEnvironment programHome(const QString& base);
