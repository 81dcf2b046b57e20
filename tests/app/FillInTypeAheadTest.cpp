// The real program on a display of the test's own, typed into faster than it opens its fill-in dialog.
#include "app/App.h"
#include "store/Base64Lines.h"
#include "support/ProgramHome.h"
#include "support/TestDisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <signal.h>

namespace {

// Generous: a sanitizer build on a busy machine starts slowly. Nothing here measures speed.
constexpr int patience = 120000;

struct FillInTypeAhead : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        if (!display.isRunning())
            GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(display.isConnected());
        environment = programHome(home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        library = QDir(home.filePath(QStringLiteral("XDG_DATA_HOME")))
                      .filePath(App::libraryFolderName() + QLatin1Char('/') + App::libraryFileName());
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(patience);
        }
    }

    QString read(const QString& sql) const { return readLibrary(library, sql); }
    bool write(const QString& sql) const { return writeLibrary(library, sql); }
    // The program's front window that is a dialog or not; 0 when there is none.
    quint32 shown(bool dialog) const {
        quint32 front = 0;
        for (const TestDisplay::Window& window : display.shownWindows(program.processId())) {
            if (window.dialog == dialog)
                front = window.id;
        }
        return front;
    }

    QString typeAhead(qsizetype atOnce);

    QTemporaryDir home;
    TestDisplay display;
    QProcessEnvironment environment;
    QString library;
    QProcess program;
};

// Starts the program on a note, types " xx" into it at leisure, then the keys that fill in and leave the dialog
// that the Space after it opens, as a typing tool sends them: the first `atOnce` with that Space, all at once, and
// the rest the same way as soon as the dialog is on the screen. Gives the note as stored when the program quits.
QString FillInTypeAhead::typeAhead(qsizetype atOnce) {
    QFile document(home.filePath(QStringLiteral("note.txt")));
    EXPECT_TRUE(document.open(QIODevice::WriteOnly));
    document.write("Note:");
    document.close();
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VERBATIX_PROGRAM), {document.fileName()});
    if (!program.waitForStarted(patience))
        return QStringLiteral("the program did not start");
    // The document is a snippet, shown in the editor, once the library holds it.
    if (!QTest::qWaitFor(
            [&] {
                return read(QStringLiteral("select count(*) from snippets where snippet = 'Note:'")) ==
                           QLatin1String("1") ||
                       program.state() == QProcess::NotRunning;
            },
            patience) ||
        program.state() != QProcess::Running)
        return QStringLiteral("the program showed no note");
    // The caret goes to the end of the text, where a key that finds the dialog gone lands.
    EXPECT_TRUE(write(QStringLiteral("insert into textexpansion(title, shortcut, textExpanded, cursorposition) "
                                     "values('Three', 'xx', '%1', 999)")
                          .arg(Base64Lines::encodeText(QStringLiteral("A=$1 B=$2 C=$3")))));
    quint32 window = 0;
    if (!QTest::qWaitFor([&] { return (window = shown(false)) != 0; }, patience))
        return QStringLiteral("no main window");

    EXPECT_TRUE(display.type(window, QStringLiteral(" xx")));
    // The Space, the values with a Tab after each, the last one to OK, and the Return that presses it.
    QList<quint32> keys{' '};
    for (const char* value : {"one", "two", "three"}) {
        for (const char* key = value; *key; ++key)
            keys.append(quint32(*key));
        keys.append(TestDisplay::Tab);
    }
    keys.append(TestDisplay::Return);
    EXPECT_FALSE(display.clipboardTaken());
    atOnce = std::min(atOnce, keys.size());
    EXPECT_TRUE(display.typeAtOnce(window, keys.first(atOnce)));
    if (atOnce < keys.size()) {
        // As soon as the dialog is on the screen: the program may not have moved the focus to it yet, and keys it
        // still takes as typed into the main window are the ones at stake.
        const QDeadlineTimer deadline(patience);
        while (shown(true) == 0 && !display.clipboardTaken() && program.state() == QProcess::Running &&
               !deadline.hasExpired()) {
        }
        EXPECT_TRUE(display.typeAtOnce(window, keys.mid(atOnce)));
    }
    // The expansion goes onto the clipboard once the dialog has been left.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return display.clipboardTaken() || program.state() == QProcess::NotRunning; }, patience))
        << "the fill-in dialog was not left through OK";
    EXPECT_EQ(shown(true), 0u);

    // Quitting keeps the edit.
    EXPECT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    EXPECT_TRUE(program.waitForFinished(patience));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    return read(QStringLiteral("select snippet from snippets"));
}

TEST_F(FillInTypeAhead, KeysSentAllAtOnceWithTheExpandingSpaceLandInTheValuesInOrder) {
    const QString stored = typeAhead(std::numeric_limits<qsizetype>::max());
    EXPECT_TRUE(stored.contains(QLatin1String("A=one B=two C=three"))) << stored.toStdString();
}

TEST_F(FillInTypeAhead, KeysThatComeWhileTheDialogOpensLandInTheValuesInOrder) {
    const QString stored = typeAhead(5);
    EXPECT_TRUE(stored.contains(QLatin1String("A=one B=two C=three"))) << stored.toStdString();
}

} // namespace
