#include "app/SingleInstance.h"

#include "platform/PrivateFolder.h"
#include "support/AnotherUser.h"
#include "support/SocketConnect.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

struct Start {
    bool claimed = true;
    bool handed = false;
};

// A later start, on its own thread as in its own process: it blocks until the running program answers.
Start laterStart(const QString& library, const QStringList& documents) {
    Start start;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        SingleInstance later(library);
        start.claimed = later.claim();
        if (!start.claimed)
            start.handed = later.handOver(documents);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 2 * SingleInstance::answerMilliseconds));
    thread.join();
    return start;
}

// Sets environment variables for its lifetime (an empty value unsets one).
class Environment {
public:
    explicit Environment(const QList<std::pair<const char*, QString>>& values) {
        for (const auto& [name, value] : values) {
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        }
    }
    ~Environment() {
        for (const auto& saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Saved> m_saved;
};

int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A raw connection to a socket that sends nothing by itself.
int connectTo(const QString& path) {
    return connectToSocket(QFile::encodeName(path));
}

// What the other end has sent so far, left to be read; "closed" when it closed the connection sending nothing.
QByteArray answerOf(int fd) {
    char bytes[16];
    const ssize_t size = ::recv(fd, bytes, sizeof(bytes), MSG_DONTWAIT | MSG_PEEK);
    return size > 0 ? QByteArray(bytes, size) : size == 0 ? QByteArrayLiteral("closed") : QByteArray();
}

// The other end has closed the connection.
bool closedByPeer(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(SingleInstance, ALaterStartHandsItsAbsolutePathsToTheRunningProgram) {
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("Snippets.sql"));
    SingleInstance first(library);
    ASSERT_TRUE(first.claim());
    QSignalSpy received(&first, &SingleInstance::documentsReceived);
    const struct {
        QStringList sent;
        QStringList arrived;
    } cases[] = {
        {{}, {}},
        {{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/ü\n.md")},
         {QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/ü\n.md")}},
        {{QStringLiteral("relative.txt")}, {QDir::current().absoluteFilePath(QStringLiteral("relative.txt"))}},
    };
    for (const auto& c : cases) {
        received.clear();
        const Start start = laterStart(library, c.sent);
        EXPECT_FALSE(start.claimed) << "it does not run a program of its own";
        EXPECT_TRUE(start.handed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 10000));
        EXPECT_EQ(received.takeFirst().value(0).toStringList(), c.arrived);
    }

    // Another library, even one in the same folder, has a program of its own.
    SingleInstance other(folder.filePath(QStringLiteral("Other.sql")));
    other.setAnswerTimeout(300);
    EXPECT_TRUE(other.claim());
}

// A later start that gave up waiting has told its user the files did not open: the program takes only the files
// of a start that is still there for the answer and says to go on.
TEST(SingleInstance, OnlyAStartStillWaitingForTheAnswerHasItsFilesTaken) {
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("Snippets.sql"));
    SingleInstance running(library);
    ASSERT_TRUE(running.claim());
    QSignalSpy received(&running, &SingleInstance::documentsReceived);
    const QString path = SingleInstance::socketPath(library);
    // Reads the program's answer while the program runs on this thread.
    const auto answer = [](int fd) {
        QByteArray line;
        (void)QTest::qWaitFor(
            [&] {
                char byte;
                while (!line.endsWith('\n') && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 1)
                    line += byte;
                return line.endsWith('\n');
            },
            10000);
        return line;
    };
    const struct {
        const char* name;
        std::function<void(int fd)> afterRequest;
    } cases[] = {
        {"closed before the answer",
         [](int) {
         }},
        {"closed after the answer",
         [&](int fd) {
             EXPECT_EQ(answer(fd), "ok\n");
         }},
        {"answered with something else",
         [&](int fd) {
             EXPECT_EQ(answer(fd), "ok\n");
             EXPECT_EQ(::send(fd, "no\n", 3, MSG_NOSIGNAL), 3);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = connectTo(path);
        ASSERT_GE(fd, 0);
        const QByteArray request = "[\"/tmp/withdrawn.txt\"]\n";
        ASSERT_EQ(::write(fd, request.constData(), size_t(request.size())), request.size());
        c.afterRequest(fd);
        ::close(fd);
    }
    // Served after what the ones before left on the socket has been read.
    const Start later = laterStart(library, {QStringLiteral("/tmp/taken.txt")});
    EXPECT_TRUE(later.handed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.takeFirst().value(0).toStringList(), QStringList{QStringLiteral("/tmp/taken.txt")});
}

TEST(SingleInstance, ASocketLeftByAKilledRunIsRemoved) {
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("Snippets.sql"));
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath(library));
    // A socket file with nobody listening, as a killed run leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

    SingleInstance first(library);
    EXPECT_TRUE(first.claim());
    QSignalSpy received(&first, &SingleInstance::documentsReceived);
    const Start start = laterStart(library, {QStringLiteral("/tmp/x.txt")});
    EXPECT_FALSE(start.claimed);
    EXPECT_TRUE(start.handed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 10000));
}

// Many starts at once, none of them a program yet: exactly one becomes the program, every other waits its turn to
// decide and hands its own file over to it, once.
TEST(SingleInstance, StartsAtTheSameTimeAgreeOnOneProgram) {
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("Snippets.sql"));
    constexpr int starts = 100;
    std::atomic<int> claimed{0};
    std::atomic<int> handed{0};
    std::atomic<int> finished{0};
    QStringList arrived;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < starts; ++i) {
        const QString document = QStringLiteral("/tmp/start-%1.txt").arg(i);
        // A QThread, since the one that wins listens and needs an event loop of its own.
        threads.emplace_back(QThread::create([&, document] {
            SingleInstance start(library);
            if (start.claim()) {
                ++claimed;
                // Runs until every other start has finished.
                QEventLoop running;
                QObject::connect(&start, &SingleInstance::documentsReceived, &running,
                                 [&](const QStringList& documents) { arrived += documents; });
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, &running, [&] {
                    if (finished.load() == starts - 1 && arrived.size() >= handed.load())
                        running.quit();
                });
                poll.start(10);
                QTimer::singleShot(3 * SingleInstance::answerMilliseconds, &running, &QEventLoop::quit);
                running.exec();
            } else if (start.handOver({document})) {
                ++handed;
            }
            ++finished;
        }));
        threads.back()->start();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.load() == starts; }, 4 * SingleInstance::answerMilliseconds));
    for (const auto& thread : threads)
        thread->wait();
    EXPECT_EQ(claimed.load(), 1);
    EXPECT_EQ(handed.load(), starts - 1);
    EXPECT_EQ(arrived.size(), QSet<QString>(arrived.begin(), arrived.end()).size()) << "a file arrived twice";
    EXPECT_EQ(arrived.size(), starts - 1);
}

// The program runs; many starts come at once, each with its own file. Every one is served in its turn within its
// time, and every file arrives once.
TEST(SingleInstance, TwoHundredStartsAtOnceAllHandTheirFilesOver) {
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("Snippets.sql"));
    SingleInstance running(library);
    ASSERT_TRUE(running.claim());
    QStringList arrived;
    QObject::connect(&running, &SingleInstance::documentsReceived,
                     [&](const QStringList& documents) { arrived += documents; });
    constexpr int starts = 200;
    std::atomic<int> handed{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < starts; ++i) {
        threads.emplace_back([&, i] {
            SingleInstance later(library);
            if (!later.claim() && later.handOver({QStringLiteral("/tmp/start-%1.txt").arg(i)}))
                ++handed;
            ++finished;
        });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.load() == starts; }, 3 * SingleInstance::answerMilliseconds));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(handed.load(), starts);
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived.size() >= handed.load(); }, 10000));
    QCoreApplication::processEvents();
    QStringList expected;
    for (int i = 0; i < starts; ++i)
        expected << QStringLiteral("/tmp/start-%1.txt").arg(i);
    arrived.sort();
    expected.sort();
    EXPECT_EQ(arrived, expected);
}

} // namespace

namespace {

TEST(SingleInstance, TheSocketIsOnlyInAFolderThatIsTheUsersOwn) {
    TempFolder home;
    const QString cache = home.filePath(QStringLiteral("cache"));
    const QString data = home.filePath(QStringLiteral("data"));
    const QString ownFolder = QDir(cache).filePath(QStringLiteral(VERBATIX_IDENTIFIER));
    QDir().mkpath(home.filePath(QStringLiteral("open")));
    ::chmod(QFile::encodeName(home.filePath(QStringLiteral("open"))).constData(), 0755);
    QDir().mkpath(home.filePath(QStringLiteral("private")));
    ::chmod(QFile::encodeName(home.filePath(QStringLiteral("private"))).constData(), 0700);
    const struct {
        const char* name;
        QString runtime;
        QString expected;
    } cases[] = {
        {"no runtime folder", QString(), ownFolder},
        {"a runtime folder others can enter", home.filePath(QStringLiteral("open")), ownFolder},
        {"a runtime folder that does not exist", home.filePath(QStringLiteral("gone")), ownFolder},
        {"a private runtime folder", home.filePath(QStringLiteral("private")),
         home.filePath(QStringLiteral("private"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(cache).removeRecursively();
        Environment environment({{"XDG_RUNTIME_DIR", c.runtime}, {"XDG_CACHE_HOME", cache}, {"XDG_DATA_HOME", data}});
        const QString socket = SingleInstance::socketPath(home.filePath(QStringLiteral("Snippets.sql")));
        EXPECT_EQ(QFileInfo(socket).absolutePath(), c.expected);
        EXPECT_EQ(modeOf(c.expected), 0700);
    }

    Environment environment({{"XDG_RUNTIME_DIR", QString()}, {"XDG_CACHE_HOME", cache}, {"XDG_DATA_HOME", data}});
    // Our folder opened up by someone is closed again.
    ::chmod(QFile::encodeName(ownFolder).constData(), 0777);
    EXPECT_EQ(PrivateFolder::path(), ownFolder);
    EXPECT_EQ(modeOf(ownFolder), 0700);
    // A cache folder others can write to is not the user's own: the data folder is used.
    ::chmod(QFile::encodeName(cache).constData(), 0777);
    EXPECT_EQ(PrivateFolder::path(), QDir(data).filePath(QStringLiteral(VERBATIX_IDENTIFIER)));
    ::chmod(QFile::encodeName(cache).constData(), 0700);

    if (AnotherUser::available()) {
        // A runtime folder or our folder that belongs to another user is never used.
        const QString foreign = home.filePath(QStringLiteral("foreign"));
        QDir().mkpath(foreign);
        ::chmod(QFile::encodeName(foreign).constData(), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), AnotherUser::uid, AnotherUser::uid), 0);
        ASSERT_EQ(::chown(QFile::encodeName(ownFolder).constData(), AnotherUser::uid, AnotherUser::uid), 0);
        Environment runtime({{"XDG_RUNTIME_DIR", foreign}});
        EXPECT_EQ(PrivateFolder::path(), QDir(data).filePath(QStringLiteral(VERBATIX_IDENTIFIER)));
    }
}

TEST(SingleInstance, EveryPathToOneLibraryGivesOneSocket) {
    TempFolder folder;
    const QString real = folder.filePath(QStringLiteral("real"));
    const QString link = folder.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, link));
    const struct {
        const char* name;
        const char* path; // below real/ and link/
        bool made;
    } cases[] = {
        {"an existing library", "Snippets.sql", true},
        {"a library not made yet", "new.sql", false},
        {"a library whose folder is not made yet", "later/Snippets.sql", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString direct = QDir(real).filePath(QString::fromUtf8(c.path));
        if (c.made) {
            QFile file(direct);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QString throughLink = QDir(link).filePath(QString::fromUtf8(c.path));
        EXPECT_EQ(SingleInstance::socketPath(throughLink), SingleInstance::socketPath(direct));
        EXPECT_EQ(
            SingleInstance::socketPath(QDir(link).filePath(QStringLiteral("../real/")) + QString::fromUtf8(c.path)),
            SingleInstance::socketPath(direct));
        EXPECT_NE(SingleInstance::socketPath(direct), SingleInstance::socketPath(direct + QStringLiteral("x")));
    }
}

// Another user listening where our socket belongs gets nothing: the start becomes the program itself.
TEST(SingleInstance, ASocketOfAnotherUserIsNeverTalkedTo) {
    if (!AnotherUser::available())
        GTEST_SKIP() << "making another user's process needs root";
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("Snippets.sql"));
    for (const bool fileOwnedByUs : {false, true}) {
        SCOPED_TRACE(fileOwnedByUs ? "our socket file, another user's peer" : "another user's socket file");
        AnotherUser::Listener listener(SingleInstance::socketPath(library), fileOwnedByUs);
        ASSERT_TRUE(listener.isListening());
        SingleInstance start(library);
        EXPECT_TRUE(start.claim()) << "it runs the program itself";
        EXPECT_FALSE(start.handOver({QStringLiteral("/tmp/secret.txt")}));
        EXPECT_EQ(listener.requests(), 0);
        // And later starts reach it.
        QSignalSpy received(&start, &SingleInstance::documentsReceived);
        const Start later = laterStart(library, {QStringLiteral("/tmp/x.txt")});
        EXPECT_FALSE(later.claimed);
        EXPECT_TRUE(later.handed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 10000));
        EXPECT_EQ(listener.requests(), 0);
    }
}

TEST(SingleInstance, ThePeerOfAnotherUserIsNotServed) {
    if (!AnotherUser::available())
        GTEST_SKIP() << "making another user's process needs root";
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("Snippets.sql"));
    SingleInstance running(library);
    ASSERT_TRUE(running.claim());
    QSignalSpy received(&running, &SingleInstance::documentsReceived);
    std::atomic<bool> answered{true};
    std::atomic<bool> done{false};
    std::thread other([&] {
        answered = AnotherUser::connectAndSend(SingleInstance::socketPath(library), "[\"/tmp/x.txt\"]\n");
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 2 * SingleInstance::answerMilliseconds));
    other.join();
    EXPECT_FALSE(answered.load());
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 0);
}

TEST(SingleInstance, IdleConnectionsAreClosedAndOnlyAFewAreOpenAtOnce) {
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("Snippets.sql"));
    const QString path = SingleInstance::socketPath(library);

    // Connections that never send a request are closed after a while, one with half a request too.
    {
        SingleInstance running(library);
        running.setRequestTimeout(100);
        ASSERT_TRUE(running.claim());
        std::vector<int> idle;
        for (int i = 0; i < 5; ++i)
            idle.push_back(connectTo(path));
        ASSERT_EQ(::write(idle.back(), "[\"/tmp/", 7), 7);
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::all_of(idle.begin(), idle.end(), closedByPeer); }, 20000));
        for (const int fd : idle)
            ::close(fd);
    }

    // Many at once, each asking and then staying silent: only a few are open in the program at a time. The others
    // wait in the socket's queue, neither closed nor answered, and are served in the order they came as places free.
    SingleInstance running(library);
    running.setRequestTimeout(10 * 60 * 1000);
    ASSERT_TRUE(running.claim());
    QSignalSpy received(&running, &SingleInstance::documentsReceived);
    constexpr int attempts = 300;
    std::vector<int> waiting(attempts, -1);
    const QByteArray request = "[\"/tmp/never.txt\"]\n";
    std::atomic<bool> connected{false};
    std::thread opener([&] {
        for (int& fd : waiting) {
            fd = connectTo(path);
            if (fd >= 0)
                (void)::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        }
        connected = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return connected.load(); }, 20000));
    opener.join();
    ASSERT_TRUE(std::none_of(waiting.begin(), waiting.end(), [](int fd) { return fd < 0; })) << "a start turned away";
    const auto answered = [&] {
        return int(std::count_if(waiting.begin(), waiting.end(), [](int fd) { return answerOf(fd) == "ok\n"; }));
    };
    for (int served = 0; served < attempts;) {
        const int turn = std::min(SingleInstance::connectionLimit, attempts - served);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered() == turn; }, 20000)) << answered() << " answered";
        // Each time, the next ones in the queue and no more.
        QCoreApplication::processEvents();
        for (int i = served; i < attempts; ++i)
            ASSERT_EQ(answerOf(waiting[size_t(i)]), i < served + turn ? "ok\n" : "") << i;
        for (int i = served; i < served + turn; ++i)
            ::close(std::exchange(waiting[size_t(i)], -1));
        served += turn;
    }
    EXPECT_EQ(received.size(), 0) << "files of starts that never said to go on were taken";
    // Once they are gone, a later start is served at once.
    const Start later = laterStart(library, {QStringLiteral("/tmp/x.txt")});
    EXPECT_TRUE(later.handed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 10000));
}

} // namespace

namespace {

// A socket's path holds at most 107 bytes; the folder it lives in may be longer.
TEST(SingleInstance, ASocketFolderOfAnyLengthTakesTheHandOver) {
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("library/Snippets.sql"));
    const qsizetype name = QStringLiteral("/verbatix-").size() + 24;
    for (const qsizetype length : {100, 107, 108, 300}) {
        SCOPED_TRACE(length);
        // A private runtime folder whose path makes the socket's path this long.
        QString runtime = folder.filePath(QStringLiteral("runtime-%1").arg(length));
        while (runtime.size() < length - name)
            runtime += QLatin1Char('/') + QString(std::min<qsizetype>(100, length - name - runtime.size() - 1), 'r');
        ASSERT_TRUE(QDir().mkpath(runtime));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        Environment environment({{"XDG_RUNTIME_DIR", runtime}});
        ASSERT_EQ(SingleInstance::socketPath(library).size(), length);

        SingleInstance first(library);
        ASSERT_TRUE(first.claim());
        QSignalSpy received(&first, &SingleInstance::documentsReceived);
        const Start later = laterStart(library, {QStringLiteral("/tmp/long.txt")});
        EXPECT_FALSE(later.claimed);
        EXPECT_TRUE(later.handed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 10000));
    }
    // Removed when the program ends, however long its path.
    for (const QString& socket : QDir(folder.path()).entryList({QStringLiteral("runtime-*")}, QDir::Dirs)) {
        QDirIterator left(folder.filePath(socket), {QStringLiteral("verbatix-*")}, QDir::System,
                          QDirIterator::Subdirectories);
        EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
    }
}

// Where no socket can be made, the library itself tells a later start that a program holds it.
TEST(SingleInstance, ALibraryHeldByAProgramNoSocketReachesIsNotClaimedAgain) {
    TempFolder home;
    // Files where our own socket folders belong: there is nowhere to listen.
    for (const char* base : {"cache", "data"}) {
        ASSERT_TRUE(QDir().mkpath(home.filePath(QString::fromLatin1(base))));
        home.write(QString::fromLatin1(base) + QStringLiteral("/" VERBATIX_IDENTIFIER), "");
    }
    Environment environment({{"XDG_RUNTIME_DIR", QString()},
                             {"XDG_CACHE_HOME", home.filePath(QStringLiteral("cache"))},
                             {"XDG_DATA_HOME", home.filePath(QStringLiteral("data"))}});
    ASSERT_TRUE(PrivateFolder::path().isEmpty());

    const struct {
        const char* name;
        const char* library;
        std::function<void(const QString& library)> meanwhile;
    } cases[] = {
        {"a library not made yet", "new/Snippets.sql",
         [](const QString&) {
         }},
        {"a library replaced by a new file, as Encrypt replaces it", "Snippets.sql",
         [&](const QString& library) {
             home.write(QStringLiteral(".Snippets.sql.rewrite-123456"), "the encrypted copy");
             ASSERT_EQ(::rename(QFile::encodeName(home.filePath(QStringLiteral(".Snippets.sql.rewrite-123456"))),
                                QFile::encodeName(library)),
                       0);
         }},
        {"a library one of whose descriptors was closed", "Snippets.sql",
         [](const QString& library) {
             QFile file(library);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             file.close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString library = home.filePath(QString::fromLatin1(c.library));
        if (QByteArray(c.library) == "Snippets.sql")
            home.write(QStringLiteral("Snippets.sql"), "the library");
        auto running = std::make_unique<SingleInstance>(library);
        ASSERT_TRUE(running->claim());
        c.meanwhile(library);

        SingleInstance later(library);
        later.setAnswerTimeout(300);
        EXPECT_FALSE(later.claim()) << "a second program on the library";
        EXPECT_FALSE(later.reachable());
        EXPECT_FALSE(later.handOver({QStringLiteral("/tmp/x.txt")}));

        // Once the program has ended, the library is free again; its lock file stays for the next one.
        running.reset();
        const QFileInfo file(library);
        EXPECT_TRUE(QFileInfo::exists(
            QDir(file.absolutePath()).filePath(QLatin1Char('.') + file.fileName() + QStringLiteral(".lock"))));
        SingleInstance next(library);
        EXPECT_TRUE(next.claim());
    }

    // One library reached through a link to its folder is held all the same.
    ASSERT_TRUE(QFile::link(home.path(), home.filePath(QStringLiteral("linked"))));
    SingleInstance running(home.filePath(QStringLiteral("Snippets.sql")));
    ASSERT_TRUE(running.claim());
    SingleInstance later(home.filePath(QStringLiteral("linked/Snippets.sql")));
    later.setAnswerTimeout(300);
    EXPECT_FALSE(later.claim());
}

} // namespace
