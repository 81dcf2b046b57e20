// The real program, started twice on one library as the desktop's "Open With" does, and asked from a shell.
#include "RealProgramTest.h"
#include "app/App.h"
#include "app/SingleInstance.h"
#include "platform/SQLiteDatabase.h"
#include "support/AnotherUser.h"
#include "support/ProgramHome.h"
#include "support/SocketConnect.h"
#include "support/TestDisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The owner of a process's /proc entries is its user while it is dumpable, root when it is not.
uid_t procOwner(qint64 pid) {
    struct stat info {};
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/environ";
    return ::stat(path.constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

// Whether a process has SIGCHLD ignored, from the mask of ignored signals its /proc status shows.
bool ignoresChildSignal(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGCHLD - 1)) & 1;
    }
    return false;
}

struct TwoStarts : RealProgramTest {
    void SetUp() override {
        RealProgramTest::SetUp();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    void TearDown() override { end({&first, &second}); }

    // The name of the socket the running program listens on.
    QString socketFile() const {
        const QDir runtime(environment.value(QStringLiteral("XDG_RUNTIME_DIR")));
        const QStringList names = runtime.entryList({QStringLiteral("verbatix-*")}, QDir::System)
                                      .filter(QRegularExpression(QStringLiteral("^verbatix-[0-9a-f]+$")));
        return names.size() == 1 ? runtime.filePath(names.first()) : QString();
    }
    QString writeDocument(const QString& name, const QByteArray& text) const {
        QFile file(home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    // The library is complete once the program's main window has put the preferences row in it.
    bool libraryMade() const { return read(QStringLiteral("select count(*) from preferences")) == QLatin1String("1"); }
    QString storedText(const QString& text) const {
        return read(QStringLiteral("select count(*) from snippets where snippet='") + text + QStringLiteral("'"));
    }

    // The first program's window of this title once it shows, or 0 if the program ends first.
    quint32 windowOfFirst(const QString& title) {
        quint32 found = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                found = display->window(title, true);
                return found != 0 || first.state() == QProcess::NotRunning;
            },
            patience));
        return found;
    }
    // The process's dialogs on the test's display, from the back to the front.
    QList<TestDisplay::Window> dialogsShownBy(qint64 pid) const {
        QList<TestDisplay::Window> dialogs = display->shownWindows(pid);
        dialogs.removeIf([](const TestDisplay::Window& window) { return !window.dialog; });
        return dialogs;
    }

    QProcess first;
    QProcess second;
};

TEST_F(TwoStarts, TheSecondStartHandsItsFileToTheRunningProgramAndEnds) {
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);

    const QString document = home.filePath(QStringLiteral("handed.txt"));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("handed over text");
    file.close();

    // Started from another folder, with a path relative to it.
    second.setWorkingDirectory(home.path());
    start(second, {QStringLiteral("handed.txt")});
    ASSERT_TRUE(second.waitForFinished(patience)) << "a second program kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(QTest::qWaitFor([this] { return storedText(QStringLiteral("handed over text")) == QLatin1String("1"); },
                                patience))
        << "the running program made the snippet";
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(TwoStarts, TermHangupAndInterruptEndTheProgramAsQuitDoesAndKeepThePendingEdit) {
    // The service manager stopping a session sends SIGTERM and SIGHUP back to back: the second joins the quit.
    const struct {
        const char* name;
        QList<int> numbers;
    } signalsSent[] = {
        {"SIGTERM", {SIGTERM}}, {"SIGHUP", {SIGHUP}}, {"SIGINT", {SIGINT}}, {"SIGTERM and SIGHUP", {SIGTERM, SIGHUP}}};
    for (const auto& sent : signalsSent) {
        SCOPED_TRACE(sent.name);
        start(first, {});
        ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
        ASSERT_EQ(first.state(), QProcess::Running);

        ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));
        // A file handed over becomes a snippet whose text the library refuses for now: the text stays in the
        // editor as an edit still to be saved.
        const QString text = QStringLiteral("pending after ") + QString::fromLatin1(sent.name);
        ASSERT_TRUE(write(QStringLiteral("create trigger refuse before update on snippets "
                                         "begin select raise(abort, 'full'); end")));
        const QString document = home.filePath(
            QString::fromLatin1(sent.name).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".txt"));
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        const auto rows = [this] {
            return read(QStringLiteral("select count(*) from snippets")).toInt();
        };
        const int rowsBefore = rows();
        start(second, {document});
        ASSERT_TRUE(second.waitForFinished(patience));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows() > rowsBefore; }, patience));
        EXPECT_EQ(storedText(text), QStringLiteral("0"));
        ASSERT_TRUE(write(QStringLiteral("drop trigger refuse")));

        for (const int number : sent.numbers)
            ASSERT_EQ(::kill(pid_t(first.processId()), number), 0);
        ASSERT_TRUE(first.waitForFinished(patience));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
        EXPECT_EQ(storedText(text), QStringLiteral("1")) << "the pending edit was saved";
    }
}

// The user keeps editing after a quit by signal the library refused; the signal that comes then quits again.
TEST_F(TwoStarts, ASignalAfterAQuitCalledOffQuitsAgainAndKeepsEveryEdit) {
    if (!startDisplay())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(display->isConnected());
    const auto dialog = [&] {
        return windowOfFirst(QStringLiteral("Verbatix"));
    };
    const auto noDialog = [&] {
        return QTest::qWaitFor([&] { return display->window(QStringLiteral("Verbatix"), true) == 0; }, patience);
    };

    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));
    ASSERT_TRUE(write(
        QStringLiteral("create trigger refuse before update on snippets begin select raise(abort, 'full'); end")));
    start(second, {writeDocument(QStringLiteral("refused.txt"), "typed first")});
    ASSERT_TRUE(second.waitForFinished(patience));
    // The refused save is told.
    ASSERT_TRUE(display->press(dialog(), TestDisplay::Return));
    ASSERT_TRUE(noDialog());

    // Asked whether to lose the edit, the user keeps editing.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    const quint32 question = dialog();
    ASSERT_NE(question, 0u);
    ASSERT_TRUE(display->press(question, TestDisplay::Escape));
    ASSERT_TRUE(noDialog());
    ASSERT_EQ(first.state(), QProcess::Running);

    ASSERT_TRUE(write(QStringLiteral("drop trigger refuse")));
    const quint32 window = display->window(QStringLiteral("Verbatix*"), false);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(display->type(window, QStringLiteral(" typed next ")));
    // The clipboard changes hands once every key before has reached the editor.
    ASSERT_FALSE(display->clipboardTaken());
    ASSERT_TRUE(display->press(window, 'a', TestDisplay::Control));
    ASSERT_TRUE(display->press(window, 'c', TestDisplay::Control));
    ASSERT_TRUE(QTest::qWaitFor([&] { return display->clipboardTaken(); }, patience));
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(patience));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // Where the caret stood is not the point: both edits are in the snippet.
    const QString stored = read(QStringLiteral("select snippet from snippets"));
    EXPECT_TRUE(stored.contains(QLatin1String("typed first")) && stored.contains(QLatin1String("typed next")))
        << stored.toStdString();
}

TEST_F(TwoStarts, ALostDisplayConnectionStillStoresThePendingEdit) {
    // The library is made plain, then encrypted by the test and unlocked at the program's prompt.
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted library" : "plain library");
        // A display of our own, which the test then takes away as a crashed or stopped X server would.
        if (!startDisplay())
            GTEST_SKIP() << "no Xvfb";

        if (encrypted) {
            password = QStringLiteral("lost display");
            SQLiteDatabase plain;
            plain.setDatabaseFile(library);
            ASSERT_TRUE(plain.connect());
            ASSERT_TRUE(plain.encrypt(SecretKey::fromEntry(password)));
        }
        start(first, {});
        ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
        ASSERT_EQ(first.state(), QProcess::Running);
        if (encrypted) {
            ASSERT_TRUE(display->isConnected());
            const quint32 prompt = windowOfFirst(QStringLiteral("Verbatix Lock"));
            ASSERT_NE(prompt, 0u);
            ASSERT_TRUE(display->type(prompt, password));
            ASSERT_TRUE(display->press(prompt, TestDisplay::Return));
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));
        const QString text =
            QStringLiteral("pending when the display went, ") + QString::fromLatin1(encrypted ? "encrypted" : "plain");
        ASSERT_TRUE(write(
            QStringLiteral("create trigger refuse before update on snippets begin select raise(abort, 'full'); end")));
        const auto rows = [this] {
            return read(QStringLiteral("select count(*) from snippets")).toInt();
        };
        const int rowsBefore = rows();
        start(second, {writeDocument(QStringLiteral("pending.txt"), text.toUtf8())});
        ASSERT_TRUE(second.waitForFinished(patience));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows() > rowsBefore; }, patience));
        // The refusal is told in a box: only then has the program tried and failed, so the trigger may go.
        ASSERT_NE(windowOfFirst(QStringLiteral("Verbatix")), 0u);
        EXPECT_EQ(storedText(text), QStringLiteral("0"));
        ASSERT_TRUE(write(QStringLiteral("drop trigger refuse")));

        ASSERT_TRUE(display->kill());
        ASSERT_TRUE(first.waitForFinished(patience)) << "the program outlived its display";
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 1);
        EXPECT_EQ(storedText(text), QStringLiteral("1")) << "the pending edit was stored";
    }
}

using ProgramArguments = TwoStarts;

TEST_F(ProgramArguments, HelpAndVersionAnswerOnStandardOutputOtherOptionsAreRefusedAndNothingIsOpened) {
    const struct {
        QStringList arguments;
        int status;
        QString output; // what standard output starts with
        QString error;  // what standard error starts with
    } cases[] = {
        {{"--help"}, 0, "Usage: verbatix", ""},
        {{"--version"},
         0,
         QStringLiteral("Verbatix %1.%2.%3\n")
             .arg(VERBATIX_VERSION_MAJOR)
             .arg(VERBATIX_VERSION_MINOR)
             .arg(VERBATIX_VERSION_BUG),
         ""},
        {{"notes.txt", "--help"}, 0, "Usage: verbatix", ""},
        {{"-x"}, 2, "", "verbatix: unknown option '-x'\nUsage: verbatix"},
        {{"--bogus", "notes.txt"}, 2, "", "verbatix: unknown option '--bogus'\nUsage: verbatix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess start;
        // No display at all: an answer needs none.
        QProcessEnvironment bare = environment;
        bare.remove(QStringLiteral("QT_QPA_PLATFORM"));
        bare.remove(QStringLiteral("DISPLAY"));
        bare.remove(QStringLiteral("WAYLAND_DISPLAY"));
        start.setProcessEnvironment(bare);
        start.start(QStringLiteral(VERBATIX_PROGRAM), c.arguments);
        ASSERT_TRUE(start.waitForFinished(patience));
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), c.status);
        const QString output = QString::fromUtf8(start.readAllStandardOutput());
        const QString error = QString::fromUtf8(start.readAllStandardError());
        // An empty expectation: nothing at all.
        EXPECT_TRUE(c.output.isEmpty() ? output.isEmpty() : output.startsWith(c.output)) << output.toStdString();
        EXPECT_TRUE(c.error.isEmpty() ? error.isEmpty() : error.startsWith(c.error)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(library)) << "the library was opened";
    }
}

TEST_F(ProgramArguments, AFileNamedLikeAnOptionIsOpenedAfterTheEndOfOptions) {
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);

    QFile file(home.filePath(QStringLiteral("-x")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a file named like an option");
    file.close();

    second.setWorkingDirectory(home.path());
    start(second, {QStringLiteral("--"), QStringLiteral("-x")});
    ASSERT_TRUE(second.waitForFinished(patience)) << "a second program kept running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return storedText(QStringLiteral("a file named like an option")) == QLatin1String("1"); }, patience))
        << "the running program made the snippet";
}

} // namespace

namespace {

// Later starts that cannot hand over at once: the program's socket is in a folder whose path is too long for a
// socket address, or no socket can be made at all, or every connection of the running program is taken.

const QString notAnswered = QStringLiteral("Verbatix is already running for this library, but it did not answer.");
const QString unreachable = QStringLiteral(
    "Verbatix is already running for this library, but it cannot be reached from here. Use the running Verbatix, "
    "or quit it and start again.");

// Holds every connection the running program allows, as a process of the same user can: each one asks, is
// answered and never says to go on, so the program keeps it until its time is up. Takes each one back the moment
// the program drops it, until told to let go.
class Squatter {
public:
    explicit Squatter(const QString& socket) : m_socket(QFile::encodeName(socket)) {
        for (size_t i = 0; i < m_held.size(); ++i)
            take(i);
        m_thread = std::thread([this] { holdOn(); });
    }
    ~Squatter() {
        letGo();
        m_thread.join();
        for (const int fd : m_held)
            ::close(fd);
    }
    // The program has answered every connection held: it has no place left for another.
    bool holdsAll() const {
        return QTest::qWaitFor(
            [this] {
                return std::all_of(m_answered.begin(), m_answered.end(), [](const auto& a) { return a.load(); });
            },
            patience);
    }
    // Keeps what it holds until the program drops it, and takes nothing back.
    void letGo() { m_holding = false; }

private:
    void take(size_t i) {
        m_answered[i] = false;
        m_held[i] = connectToSocket(m_socket);
        const QByteArray request = "[\"/tmp/squatted.txt\"]\n";
        if (m_held[i] >= 0)
            (void)::send(m_held[i], request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    }
    void holdOn() {
        while (m_holding) {
            std::array<pollfd, SingleInstance::connectionLimit> watched{};
            for (size_t i = 0; i < watched.size(); ++i)
                watched[i] = {m_held[i], POLLIN, 0};
            if (::poll(watched.data(), watched.size(), 50) <= 0)
                continue;
            for (size_t i = 0; i < watched.size() && m_holding; ++i) {
                char bytes[16];
                if (watched[i].revents == 0)
                    continue;
                if (::recv(m_held[i], bytes, sizeof(bytes), MSG_DONTWAIT) > 0) {
                    m_answered[i] = true;
                } else {
                    ::close(m_held[i]);
                    take(i);
                }
            }
        }
    }

    QByteArray m_socket;
    std::array<int, SingleInstance::connectionLimit> m_held{};
    std::array<std::atomic<bool>, SingleInstance::connectionLimit> m_answered{};
    std::atomic<bool> m_holding{true};
    std::thread m_thread;
};

// The library file is among the files the process has open.
bool hasLibraryOpen(qint64 pid, const QString& library) {
    const QString canonical = QFileInfo(library).canonicalFilePath();
    const QFileInfoList open = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System);
    return std::any_of(open.begin(), open.end(),
                       [&](const QFileInfo& fd) { return fd.symLinkTarget().startsWith(canonical); });
}

struct BlockedStarts : TwoStarts {
    // The later start shows its windows on a display of the test's own, where the test finds them.
    void SetUp() override {
        TwoStarts::SetUp();
        display.emplace();
    }
    void startLater(const QStringList& arguments) {
        QProcessEnvironment later = environment;
        later.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        later.insert(QStringLiteral("DISPLAY"), display->name());
        second.setProcessEnvironment(later);
        second.start(QStringLiteral(VERBATIX_PROGRAM), arguments);
        ASSERT_TRUE(second.waitForStarted(patience));
    }
    // The message box the later start shows once it has given up; none when it ended without one.
    std::optional<TestDisplay::Window> messageBox() {
        std::optional<TestDisplay::Window> shown;
        (void)QTest::qWaitFor(
            [&] {
                const QList<TestDisplay::Window> dialogs = dialogsShownBy(second.processId());
                if (!dialogs.isEmpty())
                    shown = dialogs.last();
                return shown || second.state() == QProcess::NotRunning;
            },
            patience);
        return shown;
    }
    // The later start's line on standard error (the toolkit's warnings among its lines) is there while its box
    // still waits for the user: a script or a log sees it at once.
    bool toldWhileTheBoxIsUp(const QString& line) {
        QString told;
        const bool found = QTest::qWaitFor(
            [&] {
                told += QString::fromUtf8(second.readAllStandardError());
                return told.split(QLatin1Char('\n')).contains(line);
            },
            patience);
        EXPECT_TRUE(found) << told.toStdString();
        return found;
    }
};

TEST_F(TwoStarts, WithoutARuntimeFolderASocketFolderOfAnyLengthTakesTheHandOver) {
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // The cache folder alone is longer than a socket address can be.
    QString cache = home.filePath(QStringLiteral("XDG_CACHE_HOME"));
    while (cache.size() < 120)
        cache += QStringLiteral("/a-folder-with-a-long-name");
    ASSERT_TRUE(QDir().mkpath(cache));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);

    // Whatever starts the program may have SIGCHLD ignored, and exec keeps it so: the kernel then reaps
    // children on its own.
    for (const bool childSignalIgnored : {false, true}) {
        SCOPED_TRACE(childSignalIgnored ? "SIGCHLD ignored" : "SIGCHLD as by default");
        for (QProcess* start : {&first, &second}) {
            start->setChildProcessModifier([childSignalIgnored] {
                if (childSignalIgnored)
                    ::signal(SIGCHLD, SIG_IGN);
            });
        }
        start(first, {});
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return libraryMade() || first.state() == QProcess::NotRunning; }, patience));
        ASSERT_EQ(first.state(), QProcess::Running);
        const QString text = QStringLiteral("through a long folder, ") +
                             QString::fromLatin1(childSignalIgnored ? "SIGCHLD ignored" : "SIGCHLD by default");
        start(second, {writeDocument(QStringLiteral("long.txt"), text.toUtf8())});
        ASSERT_TRUE(second.waitForFinished(patience)) << "a second program runs on the same library";
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return storedText(text) == QLatin1String("1"); }, patience));
        EXPECT_EQ(first.state(), QProcess::Running);
        // Nor does the program keep it ignored: its converters' and shell's results would be lost.
        EXPECT_FALSE(ignoresChildSignal(first.processId()));
        first.kill();
        first.waitForFinished(patience);
        // The next round waits for a library made afresh, which the program makes only once it listens.
        ASSERT_TRUE(QDir(QFileInfo(library).path()).removeRecursively());
    }
}

TEST_F(BlockedStarts, WhereNoSocketCanBeMadeALaterStartLeavesTheLibraryAloneAndSaysSoInAWindow) {
    if (!display->isRunning())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(display->isConnected());
    // Files where the program's own socket folders belong: it has nowhere to listen.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    for (const char* base : {"XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        QFile file(QDir(home.filePath(QString::fromLatin1(base))).filePath(QStringLiteral(VERBATIX_IDENTIFIER)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);

    startLater({writeDocument(QStringLiteral("unreached.txt"), "never reached")});
    const std::optional<TestDisplay::Window> box = messageBox();
    ASSERT_TRUE(box) << "no window told of it: " << second.readAllStandardError().toStdString();
    EXPECT_EQ(box->title, QStringLiteral("Verbatix"));
    EXPECT_FALSE(hasLibraryOpen(second.processId(), library)) << "the later start opened the library";
    EXPECT_TRUE(toldWhileTheBoxIsUp(unreachable));
    ASSERT_TRUE(display->close(box->id));
    ASSERT_TRUE(second.waitForFinished(patience));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(storedText(QStringLiteral("never reached")), QStringLiteral("0"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A start that finds every connection of the running program taken waits in its queue, and is served when one
// frees before the process that holds them can take it back.
TEST_F(TwoStarts, ALaterStartWaitsForAConnectionOfTheRunningProgramToFree) {
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);
    Squatter squatter(socketFile());
    ASSERT_TRUE(squatter.holdsAll());

    start(second, {writeDocument(QStringLiteral("waited.txt"), "handed over after a wait")});
    ASSERT_TRUE(second.waitForFinished(patience));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return storedText(QStringLiteral("handed over after a wait")) == QLatin1String("1"); }, patience));
}

// Many starts at once while the program runs, each with its own file: every one hands its file over, and every
// file becomes one snippet.
TEST_F(TwoStarts, ManyStartsAtOnceAllHandTheirFilesOverEachFileOnce) {
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));

    // Sanitizer-built starts are heavy: forty at once stand in for the hundreds a release build takes.
    constexpr int starts = 40;
    std::vector<std::unique_ptr<QProcess>> later;
    QStringList documents;
    for (int i = 0; i < starts; ++i)
        documents << writeDocument(QStringLiteral("many-%1.txt").arg(i),
                                   QStringLiteral("many at once %1").arg(i).toUtf8());
    for (const QString& document : std::as_const(documents)) {
        later.push_back(std::make_unique<QProcess>());
        later.back()->setProcessEnvironment(environment);
        later.back()->start(QStringLiteral(VERBATIX_PROGRAM), {document});
    }
    // A start that gives up says so on standard error, then waits in its window for a user who is not there.
    std::vector<QByteArray> told(starts);
    const auto over = [&](size_t i) {
        told[i] += later[i]->readAllStandardError();
        return later[i]->state() == QProcess::NotRunning || told[i].contains("Verbatix is already running");
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            bool all = true;
            for (size_t i = 0; i < later.size(); ++i)
                all = over(i) && all;
            return all;
        },
        patience));
    int handed = 0;
    for (size_t i = 0; i < later.size(); ++i) {
        if (later[i]->state() == QProcess::NotRunning && later[i]->exitStatus() == QProcess::NormalExit &&
            later[i]->exitCode() == 0) {
            ++handed;
        } else {
            ADD_FAILURE() << "start " << i << " did not hand over: " << told[i].toStdString();
            later[i]->kill();
            later[i]->waitForFinished(patience);
        }
    }
    EXPECT_EQ(handed, starts);
    const auto stored = [this] {
        return read(QStringLiteral("select count(*) from snippets where snippet like 'many at once %'")).toInt();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored() >= handed; }, patience));
    EXPECT_EQ(stored(), handed);
    EXPECT_EQ(read(QStringLiteral("select count(distinct snippet) from snippets where snippet like 'many at once %'")),
              QString::number(handed))
        << "a file became two snippets";
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(BlockedStarts, ALaterStartThatCannotHandOverInTimeSaysSoInAWindow) {
    if (!display->isRunning())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(display->isConnected());
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));
    // Every connection taken, and none freed: the program no longer runs to drop them.
    Squatter squatter(socketFile());
    ASSERT_TRUE(squatter.holdsAll());
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);

    startLater({writeDocument(QStringLiteral("untaken.txt"), "not taken")});
    const std::optional<TestDisplay::Window> box = messageBox();
    ASSERT_TRUE(box) << "no window told of it: " << second.readAllStandardError().toStdString();
    EXPECT_EQ(box->title, QStringLiteral("Verbatix"));
    EXPECT_TRUE(toldWhileTheBoxIsUp(notAnswered));
    ASSERT_TRUE(display->close(box->id));
    ASSERT_TRUE(second.waitForFinished(patience));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(storedText(QStringLiteral("not taken")), QStringLiteral("0"));
}

// The program stops (a debugger, a suspended session) while a later start waits for it; the start gives up and
// says so. When the program goes on, that start's files are not made snippets after all, so trying again does
// not make them twice.
TEST_F(BlockedStarts, TheFilesOfALaterStartThatGaveUpAreNotTakenWhenTheProgramGoesOn) {
    if (!display->isRunning())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(display->isConnected());
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);

    startLater({writeDocument(QStringLiteral("withdrawn.txt"), "given up on")});
    const std::optional<TestDisplay::Window> box = messageBox();
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGCONT), 0);
    ASSERT_TRUE(box) << "no window told of it: " << second.readAllStandardError().toStdString();
    EXPECT_TRUE(toldWhileTheBoxIsUp(notAnswered));
    ASSERT_TRUE(display->close(box->id));
    ASSERT_TRUE(second.waitForFinished(patience));
    EXPECT_EQ(second.exitCode(), 1);

    // A start after it is served once the program has read what the one before left on its socket.
    start(second, {writeDocument(QStringLiteral("retried.txt"), "handed over again")});
    ASSERT_TRUE(second.waitForFinished(patience));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return storedText(QStringLiteral("handed over again")) == QLatin1String("1"); }, patience));
    EXPECT_EQ(storedText(QStringLiteral("given up on")), QStringLiteral("0")) << "a withdrawn file became a snippet";
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace

// A dock ties the program's windows to its launcher by the class the windows carry: on X11, Qt names them
// after the program file.
TEST(DesktopFile, StartsTheProgramAndNamesTheClassOfItsWindows) {
    QFile file(QStringLiteral(VERBATIX_DESKTOP_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> entries;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            entries.insert(line.left(equals), line.mid(equals + 1));
    }
    const QString program = QFileInfo(QStringLiteral(VERBATIX_PROGRAM)).fileName();
    EXPECT_EQ(entries.value(QStringLiteral("Exec")), program + QStringLiteral(" %F"));
    EXPECT_EQ(entries.value(QStringLiteral("StartupWMClass")), program);
    EXPECT_EQ(entries.value(QStringLiteral("Icon")), QStringLiteral(VERBATIX_IDENTIFIER));
}

namespace {

TEST_F(TwoStarts, TheRunningProgramWritesNoCoreDump) {
    // Run as root, the program would own its /proc entries either way: it runs as another user then.
    const uid_t user = ::geteuid() == 0 ? AnotherUser::uid : ::geteuid();
    if (user != ::geteuid()) {
        QDirIterator files(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            ASSERT_EQ(::lchown(QFile::encodeName(files.next()).constData(), user, user), 0);
        ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), user, user), 0);
        first.setChildProcessModifier([user] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(126);
        });
    }
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);

    QFile limits(QStringLiteral("/proc/%1/limits").arg(first.processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QString table = QString::fromLatin1(limits.readAll());
    const QRegularExpressionMatch core =
        QRegularExpression(QStringLiteral("^Max core file size +(\\S+) +(\\S+)"), QRegularExpression::MultilineOption)
            .match(table);
    ASSERT_TRUE(core.hasMatch()) << table.toStdString();
    EXPECT_EQ(core.captured(1), QStringLiteral("0"));
    EXPECT_EQ(core.captured(2), QStringLiteral("0")) << "nothing in the program may raise it again";
    EXPECT_EQ(procOwner(first.processId()), 0u) << "the program is not dumpable";
}

} // namespace

namespace {

// The data folder reached once directly and once through a link is one library with one program.
TEST_F(TwoStarts, AStartThroughALinkedFolderHandsOverToTheProgramOfTheSameLibrary) {
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);

    const QString linked = home.filePath(QStringLiteral("linked-data"));
    ASSERT_TRUE(QFile::link(environment.value(QStringLiteral("XDG_DATA_HOME")), linked));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), linked);
    start(second, {writeDocument(QStringLiteral("linked.txt"), "through the link")});
    ASSERT_TRUE(second.waitForFinished(patience)) << "a second program runs on the same library";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return storedText(QStringLiteral("through the link")) == QLatin1String("1"); },
                                patience));
}

// Another user listening where the program's socket belongs gets no paths; the start runs the program itself.
TEST_F(TwoStarts, AStartIgnoresASocketOfAnotherUserAndRunsTheProgram) {
    if (!AnotherUser::available())
        GTEST_SKIP() << "making another user's process needs root";
    for (const bool fileOwnedByUs : {false, true}) {
        SCOPED_TRACE(fileOwnedByUs ? "our socket file, another user's peer" : "another user's socket file");
        // A run killed without removing its socket shows where the socket belongs.
        start(first, {});
        ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
        const QString socket = socketFile();
        ASSERT_FALSE(socket.isEmpty());
        first.kill();
        first.waitForFinished(patience);

        AnotherUser::Listener listener(socket, fileOwnedByUs);
        ASSERT_TRUE(listener.isListening());
        const QByteArray text = fileOwnedByUs ? "kept from the peer" : "kept from the file";
        start(first, {writeDocument(QStringLiteral("secret.txt"), text)});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return storedText(QString::fromLatin1(text)) == QLatin1String("1"); }, patience))
            << "the program made the snippet itself";
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_EQ(listener.requests(), 0);
        first.kill();
        first.waitForFinished(patience);
    }
}

} // namespace

namespace {

// Hands one path to the running program as a later start does; true once it answered and was told to go on.
bool handOverThroughSocket(const QString& socket, const QString& path) {
    QLocalSocket connection;
    connection.connectToServer(socket);
    if (!connection.waitForConnected(patience))
        return false;
    connection.write(QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact) + '\n');
    while (!connection.canReadLine()) {
        if (!connection.waitForReadyRead(patience))
            return false;
    }
    if (connection.readLine() != "ok\n")
        return false;
    connection.write("go\n");
    return connection.waitForBytesWritten(patience) || connection.bytesToWrite() == 0;
}

TEST_F(TwoStarts, TheProgramTakesAThousandMissingFilesHandedOverAndLivesOn) {
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    const QString socket = socketFile();
    ASSERT_FALSE(socket.isEmpty());
    int handed = 0;
    for (int i = 0; i < 1000 && first.state() == QProcess::Running; ++i)
        handed += handOverThroughSocket(socket, home.filePath(QStringLiteral("missing-%1.txt").arg(i))) ? 1 : 0;
    EXPECT_EQ(handed, 1000);
    EXPECT_EQ(first.state(), QProcess::Running);
    // It still answers: the message about the first file is open, the others wait for it.
    EXPECT_TRUE(handOverThroughSocket(socket, home.filePath(QStringLiteral("one-more.txt"))));
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace

namespace {

// As root, a file of mode 000 is read all the same: the program then runs as another user, for whom it is closed.
// A /proc file whose first read fails is closed to every user.
TEST_F(TwoStarts, AHandedOverFileThatCannotBeReadIsToldNotDropped) {
    if (!startDisplay())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(display->isConnected());
    const QString closed = writeDocument(QStringLiteral("closed.txt"), "kept from the program");
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0), 0);
    if (::geteuid() == 0) {
        const uid_t user = AnotherUser::uid;
        QDirIterator files(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            ASSERT_EQ(::lchown(QFile::encodeName(files.next()).constData(), user, user), 0);
        ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), user, user), 0);
        for (QProcess* start : {&first, &second}) {
            start->setChildProcessModifier([user] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                    ::_exit(126);
            });
        }
    }
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));
    ASSERT_TRUE(dialogsShownBy(first.processId()).isEmpty());

    start(second, {closed, QStringLiteral("/proc/self/mem")});
    ASSERT_TRUE(second.waitForFinished(patience)) << "a second program kept running";
    EXPECT_EQ(second.exitCode(), 0) << "the running program took the files";

    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogsShownBy(first.processId()).size() == 1; }, patience))
        << "the running program tells the files it could not read";
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(read(QStringLiteral("select count(*) from snippets")), QStringLiteral("0"));
    // Ended before its display goes.
    first.kill();
    first.waitForFinished(patience);
}

} // namespace

namespace {

// The lock that keeps a second program off the library is a file of the library's own, beside it.
QString lockFileOf(const QString& library) {
    const QFileInfo file(library);
    return QDir(file.absolutePath()).filePath(QLatin1Char('.') + file.fileName() + QStringLiteral(".lock"));
}

// A process of another user that takes an exclusive lock on each path it can open, and holds them until it is
// ended. held() tells, path by path, whether it got one ('y') or not ('n').
class OtherUsersLocks {
public:
    explicit OtherUsersLocks(const QStringList& paths) {
        for (const QString& path : paths)
            m_names << QFile::encodeName(path);
        std::vector<const char*> names;
        for (const QByteArray& name : std::as_const(m_names))
            names.push_back(name.constData());
        int answer[2];
        if (::pipe2(answer, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Between fork and _exit only system calls: the test process has threads.
            if (::setgroups(0, nullptr) != 0 || ::setgid(AnotherUser::uid) != 0 || ::setuid(AnotherUser::uid) != 0)
                ::_exit(2);
            for (const char* name : names) {
                const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
                const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                ::write(answer[1], locked ? "y" : "n", 1);
            }
            for (;;)
                ::pause();
        }
        ::close(answer[1]);
        char byte;
        while (m_pid > 0 && m_held.size() < paths.size() && ::read(answer[0], &byte, 1) == 1)
            m_held += QLatin1Char(byte);
        ::close(answer[0]);
    }
    ~OtherUsersLocks() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    OtherUsersLocks(const OtherUsersLocks&) = delete;
    OtherUsersLocks& operator=(const OtherUsersLocks&) = delete;

    QString held() const { return m_held; }

private:
    QList<QByteArray> m_names;
    pid_t m_pid = -1;
    QString m_held;
};

// Another user could enter the library's folder and lock it, which kept the owner's program from starting.
TEST_F(TwoStarts, AnotherUserCannotKeepTheOwnerFromTheLibrary) {
    if (!AnotherUser::available())
        GTEST_SKIP() << "making another user's process needs root";
    // The library's folder made by an earlier version, open for others to enter, on the way to it too.
    const QString folder = QFileInfo(library).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {home.path(), environment.value(QStringLiteral("XDG_DATA_HOME")), folder})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    const QString lockFile = lockFileOf(library);
    const OtherUsersLocks before({folder, lockFile});
    ASSERT_EQ(before.held(), QStringLiteral("yn")) << "the other user holds the folder and nothing else";

    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "the user's own library folder is closed to others";
    ASSERT_EQ(::lstat(QFile::encodeName(lockFile).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(OtherUsersLocks({lockFile}).held(), QStringLiteral("n"));

    // Kept when the program ends; opening the library again leaves it too.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(patience));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(lockFile));
    start(first, {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return listening() || first.state() == QProcess::NotRunning; }, patience));
    ASSERT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience));
    EXPECT_TRUE(QFileInfo::exists(lockFile));
}

// Two libraries whose files are links into one folder are two libraries, each with a program of its own.
TEST_F(TwoStarts, TwoLibrariesWhoseFilesLieInOneFolderRunSideBySide) {
    const QString shared = home.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    QList<QString> libraries;
    QList<QProcessEnvironment> environments;
    for (const QString& name : {QStringLiteral("first.sql"), QStringLiteral("second.sql")}) {
        const QString data = home.filePath(QStringLiteral("data-") + name);
        const QString file = QDir(data).filePath(App::libraryFolderName() + QLatin1Char('/') + App::libraryFileName());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        // An empty file gets the tables.
        QFile target(QDir(shared).filePath(name));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(target.fileName(), file));
        libraries << file;
        environments << environment;
        environments.last().insert(QStringLiteral("XDG_DATA_HOME"), data);
    }
    environment = environments.at(0);
    start(first, {});
    environment = environments.at(1);
    start(second, {});
    const QDir runtime(environment.value(QStringLiteral("XDG_RUNTIME_DIR")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return runtime.entryList({QStringLiteral("verbatix-*")}, QDir::System)
                           .filter(QRegularExpression(QStringLiteral("^verbatix-[0-9a-f]+$")))
                           .size() == 2 ||
                   first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning;
        },
        patience))
        << "both programs listen";
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(second.state(), QProcess::Running);
    for (const QString& file : libraries) {
        library = file;
        EXPECT_TRUE(QTest::qWaitFor([this] { return libraryMade(); }, patience)) << file.toStdString();
    }
}

// A lock file that is not the user's own may be held by anyone; a link may lead anywhere; a folder or a FIFO of the
// user's is no file to lock. The program does not trust it, does not run on the library, and says which file is in
// the way, truly for each.
TEST_F(BlockedStarts, ALockFileThatIsNotARegularFileOfTheUsersKeepsTheProgramOffTheLibraryAndIsNamed) {
    if (!display->isRunning())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(display->isConnected());
    const QString folder = QFileInfo(library).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lockFile = lockFileOf(library);
    const QByteArray lockName = QFile::encodeName(lockFile);
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
    const QString nowhere = home.filePath(QStringLiteral("nowhere"));
    const struct {
        const char* name;
        bool needsRoot;
        std::function<bool()> make;
        // The program runs as another user, for whom the test's own file is another user's.
        bool programAsOtherUser = false;
    } cases[] = {
        {"a link to a file of the user's", false,
         [&] {
             QFile file(elsewhere);
             return file.open(QIODevice::WriteOnly) && file.write("untouched") == 9 && QFile::link(elsewhere, lockFile);
         }},
        {"a link to nothing", false,
         [&] {
             return QFile::link(nowhere, lockFile);
         }},
        {"a folder of the user's", false,
         [&] {
             return ::mkdir(lockName.constData(), 0700) == 0;
         }},
        {"a FIFO of the user's", false,
         [&] {
             return ::mkfifo(lockName.constData(), 0600) == 0;
         }},
        {"another user's file", true,
         [&] {
             QFile file(lockFile);
             return file.open(QIODevice::WriteOnly) && ::chmod(lockName.constData(), 0600) == 0 &&
                    ::chown(lockName.constData(), AnotherUser::uid, AnotherUser::uid) == 0;
         }},
        // Last: the home becomes the other user's.
        {"another user's file the user cannot open", true,
         [&] {
             QFile file(lockFile);
             if (!file.open(QIODevice::WriteOnly) || ::chmod(lockName.constData(), 0600) != 0)
                 return false;
             QDirIterator files(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
             while (files.hasNext()) {
                 const QString path = files.next();
                 if (path != lockFile &&
                     ::lchown(QFile::encodeName(path).constData(), AnotherUser::uid, AnotherUser::uid) != 0)
                     return false;
             }
             return ::chown(QFile::encodeName(home.path()).constData(), AnotherUser::uid, AnotherUser::uid) == 0;
         },
         true},
    };
    const QString refusal =
        QStringLiteral("Verbatix cannot start on this library: its lock file %1 is not a regular file of yours. "
                       "Remove that file and start again.")
            .arg(QDir(QFileInfo(folder).canonicalFilePath()).filePath(QFileInfo(lockFile).fileName()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !AnotherUser::available())
            continue;
        ASSERT_TRUE(c.make());
        struct stat before {};
        ASSERT_EQ(::lstat(lockName.constData(), &before), 0);
        if (c.programAsOtherUser) {
            second.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(AnotherUser::uid) != 0 || ::setuid(AnotherUser::uid) != 0)
                    ::_exit(126);
            });
        }
        startLater({writeDocument(QStringLiteral("kept.txt"), "not opened")});
        const std::optional<TestDisplay::Window> box = messageBox();
        ASSERT_TRUE(box) << "no window told of it: " << second.readAllStandardError().toStdString();
        EXPECT_EQ(box->title, QStringLiteral("Verbatix"));
        EXPECT_TRUE(toldWhileTheBoxIsUp(refusal));
        ASSERT_TRUE(display->close(box->id));
        ASSERT_TRUE(second.waitForFinished(patience));
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_FALSE(QFile::exists(library)) << "the library was made";
        QFile kept(elsewhere);
        EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == "untouched");
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        struct stat after {};
        ASSERT_EQ(::lstat(lockName.constData(), &after), 0);
        EXPECT_TRUE(after.st_ino == before.st_ino && after.st_mode == before.st_mode && after.st_uid == before.st_uid)
            << "the file in the way is left as it was";
        ASSERT_TRUE(S_ISDIR(after.st_mode) ? QDir().rmdir(lockFile) : QFile::remove(lockFile));
    }
}

} // namespace
