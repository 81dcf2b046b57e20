#pragma once

#include <QByteArray>
#include <functional>

// What the process writes to its standard output and error output while the action runs: the file descriptors, so
// also what Qt, SQLite and the programs it starts write there.
QByteArray outputDuring(const std::function<void()>& action);
