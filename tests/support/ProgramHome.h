#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment for a real program started by a test: this test's environment with HOME and the XDG folders
// made anew under `base` (the runtime folder private, as a session's is), so the program meets a fresh home.
QProcessEnvironment programHome(const QString& base);

// A query on the library of a program the test started, through a connection of the test's own (plain unless a
// password is given); empty, or false, when the library is not there yet or refuses it.
QString readLibrary(const QString& library, const QString& sql, const QString& password = {});
bool writeLibrary(const QString& library, const QString& sql, const QString& password = {});
