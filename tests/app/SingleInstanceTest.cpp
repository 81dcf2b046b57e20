#include "app/SingleInstance.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/socket.h>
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

    // Another library has a program of its own.
    SingleInstance other(folder.filePath(QStringLiteral("Other.sql")));
    EXPECT_TRUE(other.claim());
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

// Several starts at once: exactly one becomes the program, every other hands over to it.
TEST(SingleInstance, StartsAtTheSameTimeAgreeOnOneProgram) {
    TempFolder folder;
    const QString library = folder.filePath(QStringLiteral("Snippets.sql"));
    constexpr int starts = 4;
    std::atomic<int> claimed{0};
    std::atomic<int> finished{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < starts; ++i) {
        // A QThread, since the one that wins listens and needs an event loop of its own.
        threads.emplace_back(QThread::create([&] {
            SingleInstance start(library);
            if (start.claim()) {
                ++claimed;
                // Runs until every other start has handed over.
                int received = 0;
                QEventLoop running;
                QObject::connect(&start, &SingleInstance::documentsReceived, &running, [&] {
                    if (++received == starts - 1)
                        running.quit();
                });
                QTimer::singleShot(2 * SingleInstance::answerMilliseconds, &running, &QEventLoop::quit);
                running.exec();
                EXPECT_EQ(received, starts - 1);
            } else {
                EXPECT_TRUE(start.handOver({}));
            }
            ++finished;
        }));
        threads.back()->start();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.load() == starts; }, 3 * SingleInstance::answerMilliseconds));
    for (const auto& thread : threads)
        thread->wait();
    EXPECT_EQ(claimed.load(), 1);
}

} // namespace
