// The real program on a display of the test's own, typed into faster than it opens its fill-in dialog.
#include "app/App.h"
#include "store/Base64Lines.h"
#include "support/ProgramHome.h"
#include "support/TestDisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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
        useHome(home.path());
    }
    void TearDown() override { end(); }

    // The program's home and library from now on: a folder of its own, made anew.
    void useHome(const QString& base) {
        folder = base;
        environment = programHome(base);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        library = QDir(QDir(base).filePath(QStringLiteral("XDG_DATA_HOME")))
                      .filePath(App::libraryFolderName() + QLatin1Char('/') + App::libraryFileName());
    }
    void end() {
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

    QString startOnNote(quint32& window);
    QString quitAndRead();
    QString typeAhead(qsizetype atOnce);
    QString typeThroughTheServer(const QStringList& command, int delay);

    QTemporaryDir home;
    QString folder;
    TestDisplay display;
    QProcessEnvironment environment;
    QString library;
    QProcess program;
};

// Starts the program on a note "Note:" with the caret at its end and the expansion "xx" that asks for three values;
// `window` is its main window. Empty when all went well, else what did not.
QString FillInTypeAhead::startOnNote(quint32& window) {
    QFile document(QDir(folder).filePath(QStringLiteral("note.txt")));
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
    if (!QTest::qWaitFor([&] { return (window = shown(false)) != 0; }, patience))
        return QStringLiteral("no main window");
    return {};
}

// Quits as the service manager does and gives the note as stored: a quit ends an open fill-in dialog as OK.
QString FillInTypeAhead::quitAndRead() {
    EXPECT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    EXPECT_TRUE(program.waitForFinished(patience));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    return read(QStringLiteral("select snippet from snippets"));
}

// Starts the program on a note, types " xx" into it at leisure, then the keys that fill in and leave the dialog
// that the Space after it opens, as a typing tool sends them: the first `atOnce` with that Space, all at once, and
// the rest the same way as soon as the dialog is on the screen. Gives the note as stored when the program quits.
QString FillInTypeAhead::typeAhead(qsizetype atOnce) {
    quint32 window = 0;
    if (const QString failed = startOnNote(window); !failed.isEmpty())
        return failed;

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
    return quitAndRead();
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

namespace {

// The typing tool, as users and auto-typing programs run it: its keys go through the X server to the window that
// has the focus, and a character the keyboard lacks is typed through a key it maps to that character for the
// moment.
constexpr const char* typingTool = "xdotool";

} // namespace

// Types " xx" into the note at leisure, then runs the typing tool's command ("type" and a text, or "key" and key
// names) with `delay` ms between keys; a negative delay types as a person does, one key a run, each once the one
// before has been taken, the dialog on the screen after the first. Gives the note as stored when the program quits a
// moment later, which ends a dialog still open as OK.
QString FillInTypeAhead::typeThroughTheServer(const QStringList& command, int delay) {
    quint32 window = 0;
    if (const QString failed = startOnNote(window); !failed.isEmpty())
        return failed;
    EXPECT_TRUE(display.type(window, QStringLiteral(" xx")));

    QProcessEnvironment tool = QProcessEnvironment::systemEnvironment();
    tool.insert(QStringLiteral("DISPLAY"), display.name());
    const auto run = [&](const QStringList& arguments) {
        QProcess typing;
        typing.setProcessEnvironment(tool);
        typing.setProcessChannelMode(QProcess::ForwardedChannels);
        typing.start(QString::fromLatin1(typingTool), arguments);
        EXPECT_TRUE(typing.waitForFinished(patience)) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(typing.exitCode(), 0) << arguments.join(QLatin1Char(' ')).toStdString();
    };
    if (delay >= 0) {
        run(QStringList{command.first(), QStringLiteral("--delay"), QString::number(delay)} + command.mid(1));
    } else {
        QStringList singles;
        for (const QString& word : command.mid(1)) {
            if (command.first() == QLatin1String("type")) {
                for (const QChar character : word)
                    singles << QString(character);
            } else {
                singles << word;
            }
        }
        for (qsizetype at = 0; at < singles.size(); ++at) {
            // The tool maps a key back half its delay after pressing it: its default (12 ms) can be too short for
            // a program on a machine busy with a whole test run to learn what the key stood for.
            run({command.first(), QStringLiteral("--delay"), QStringLiteral("100"), singles[at]});
            if (at == 0) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return shown(true) != 0; }, patience)) << "no dialog";
            }
            QTest::qWait(300);
        }
    }
    // What is still on its way is taken before the quit.
    QTest::qWait(3000);
    return quitAndRead();
}

// Keys that come before the dialog has the focus are kept as the characters they were typed as, and keys that come
// after it has closed go on into the note.
TEST_F(FillInTypeAhead, KeysSentThroughTheServerAtMachineSpeedGiveWhatTheSameKeysTypedSlowlyGive) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(typingTool)).isEmpty())
        GTEST_SKIP() << "no " << typingTool;
    const auto type = [](const char* text) { return QStringList{QStringLiteral("type"), QString::fromUtf8(text)}; };
    const auto key = [](const char* names) {
        return QStringList{QStringLiteral("key")} + QString::fromLatin1(names).split(QLatin1Char(' '));
    };
    // The expansion goes in where " xx" was typed, before "Note:", and the caret after all the text.
    const struct {
        const char* name;
        QStringList command;
        const char* stored;
        QList<int> delays;
    } patterns[] = {
        // Escape ends a value's edit, keeping it; the next letter starts the value afresh.
        {"Escape in a value", key("space o n e Escape t w o Tab t h r e e"), "A=two B=three C=Note:", {-1, 0, 5}},
        // The Space after the last Tab presses the OK button it reached; what follows goes into the note.
        {"keys after the dialog", type(" a\tb\tc\t tail"), "A=a B=b C=cNote:tail", {-1, 0, 5}},
        // Characters the keyboard lacks, each through a key mapped to it for the moment (X gives a letter alone on
        // a key in lower case). Faster than the dialog opens, but not at 0, 5 or 20 ms: the tool maps the key back
        // half its delay after pressing it, so at 0 ms no program, an idle one included, can learn what the key stood
        // for, and at 5 or 20 ms one on a machine busy with a whole test run often cannot either.
        {"characters through a remapped key", key("space eacute space ssharp Tab Greek_SIGMA space U1F600"),
         "A=\u00e9 \u00df B=\u03c3 \U0001F600 C=Note:", {-1, 60}},
    };
    int runs = 0;
    for (const auto& pattern : patterns) {
        for (const int delay : pattern.delays) {

            SCOPED_TRACE(std::string(pattern.name) + (delay < 0 ? ", typed slowly" : ", " + std::to_string(delay) + " ms"));
            // Each run meets a fresh library.
            useHome(home.filePath(QStringLiteral("run-%1").arg(++runs)));
            EXPECT_EQ(typeThroughTheServer(pattern.command, delay), QString::fromUtf8(pattern.stored));
            end();
        }
    }
}
