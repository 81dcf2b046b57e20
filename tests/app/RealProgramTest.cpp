/*
 * Drives the program as a separate process and watches it from outside, through its socket's name,
 * its library's tables and its windows. SetUp makes the environment and library path the other
 * steps share. startDisplay changes that environment, so it must come before start, which hands
 * the process a copy. mainWindow and copyUntilActive use the display unchecked and need
 * startDisplay to have succeeded.
 */
#include "RealProgramTest.h"

#include "app/App.h"
#include "store/Base64Lines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

void RealProgramTest::SetUp() {
    ASSERT_TRUE(home.isValid());
    environment = programHome(home.path());
    library = QDir(home.filePath(QStringLiteral("XDG_DATA_HOME")))
                  .filePath(App::libraryFolderName() + QLatin1Char('/') + App::libraryFileName());
}

void RealProgramTest::start(QProcess& process, const QStringList& arguments) {
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(VERBATIX_PROGRAM), arguments);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(process.waitForStarted(patience));
}

void RealProgramTest::end(std::initializer_list<QProcess*> processes) {
    for (QProcess* process : processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(patience);
        }
    }
}

bool RealProgramTest::startDisplay() {
    display.emplace();
    // On failure the environment is untouched, so the program keeps the platform it had.
    if (!display->isRunning())
        return false;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display->name());
    return true;
}

bool RealProgramTest::listening() const {
    // Sockets are listed only with QDir::System. The expression then narrows the wildcard:
    // verbatix-3fa1 counts, verbatix-3fa1.lock does not.
    return !QDir(environment.value(QStringLiteral("XDG_RUNTIME_DIR")))
                .entryList({QStringLiteral("verbatix-*")}, QDir::System)
                .filter(QRegularExpression(QStringLiteral("^verbatix-[0-9a-f]+$")))
                .isEmpty();
}

void RealProgramTest::prepareLibrary(QProcess& program, const QString& savechanges) {
    // An early exit ends this wait too; the preferences row awaited next shows the tables are
    // made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening() || program.state() == QProcess::NotRunning; }, patience));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return read(QStringLiteral("select count(*) from preferences")) == QLatin1String("1"); }, patience));
    // As the program does the first time the preference is set.
    write(QStringLiteral("alter table preferences add column savechanges text"));
    // Fails if the column is missing, so the unchecked result above needs no test of its own.
    ASSERT_TRUE(write(QStringLiteral("update preferences set savechanges = '%1'").arg(savechanges)));
    ASSERT_TRUE(write(QStringLiteral("insert into textexpansion(title, shortcut, textExpanded, cursorposition) "
                                     "values ('three', 'xx', '%1', -1)")
                          .arg(Base64Lines::encodeText(QStringLiteral("A=$1 B=$2 C=$3")))));
}

quint32 RealProgramTest::mainWindow(const QProcess& program) const {
    for (const TestDisplay::Window& shown : display->shownWindows(program.processId())) {
        if (!shown.dialog && shown.title.startsWith(QLatin1String("Verbatix")))
            return shown.id;
    }
    return 0;
}

void RealProgramTest::copyUntilActive(quint32 window) {
    QElapsedTimer sinceCopy;
    ASSERT_TRUE(QTest::qWaitFor(
        [this, window, &sinceCopy] {
            // The timer starts out invalid, so the first pass sends the keys at once; later passes
            // only look at the clipboard until 2000 ms have gone by.
            if (!sinceCopy.isValid() || sinceCopy.hasExpired(2000)) {
                EXPECT_TRUE(display->press(window, 'a', TestDisplay::Control));
                EXPECT_TRUE(display->press(window, 'c', TestDisplay::Control));
                sinceCopy.start();
            }
            return display->clipboardTaken();
        },
        patience));
    ASSERT_TRUE(display->releaseClipboard());
}
