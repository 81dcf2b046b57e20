#pragma once

#include "support/ProgramHome.h"
#include "support/TestDisplay.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>

// Generous: a sanitizer build on a busy machine starts slowly. Nothing here measures speed.
inline constexpr int patience = 120000;

// The real program, started by the test in a home of its own (HOME and the XDG folders made anew), its library
// read and written through connections of the test's own.
struct RealProgramTest : ::testing::Test {
    void SetUp() override;

    void start(QProcess& process, const QStringList& arguments = {});
    // Kills those still running, so the next case starts afresh.
    static void end(std::initializer_list<QProcess*> processes);
    // A display of the test's own, for the program to run on instead of the offscreen platform; false when there
    // is no X server to start.
    bool startDisplay();
    // The running program listens once its socket is in the runtime folder.
    bool listening() const;

    // The test's own connections are plain ones (keyed once the test has given the library a password): one of the
    // program's kind makes the tables itself in a library it finds empty, racing the program that has just created
    // the file, which then gives up its new library.
    QString read(const QString& sql) const { return readLibrary(library, sql, password); }
    bool write(const QString& sql) const { return writeLibrary(library, sql, password); }

    // The program's library complete, its save-changes preference set and the expansion "three" (xx) added.
    void prepareLibrary(QProcess& program, const QString& savechanges);
    // The program's main window on the test's display; 0 while it shows none.
    quint32 mainWindow(const QProcess& program) const;
    // Keys sent before the program has made the window its active one go nowhere: a copy is tried until one is
    // made, the clipboard then given back.
    void copyUntilActive(quint32 window);

    QTemporaryDir home;
    QProcessEnvironment environment;
    QString library;
    // The library's password once the test has encrypted it.
    QString password;
    std::optional<TestDisplay> display;
};
