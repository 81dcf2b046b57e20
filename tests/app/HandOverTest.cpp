// Files handed over by later starts, through the real socket, to the running program.
#include "app/SingleInstance.h"
#include "support/AppFixture.h"
#include "support/TempFolder.h"
#include "ui/UserMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using HandOver = AppFixture;

QList<QMessageBox*> visibleMessages() {
    QList<QMessageBox*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// Each later start names one missing file. The first message stays open while the others arrive: they wait
// for it or join it, and never open a message inside it.
TEST_F(HandOver, AThousandMissingFilesHandedOverOpenOneMessageAtATime) {
    startApp();
    SingleInstance running(libraryFile());
    ASSERT_TRUE(running.claim());
    // Counted before the program takes them: taking them may open a message whose loop runs on.
    QSignalSpy received(&running, &SingleInstance::documentsReceived);
    QObject::connect(&running, &SingleInstance::documentsReceived, app.get(), &App::receiveDocuments);
    // Real message boxes, each with its own modal loop as the user meets them.
    const UserMessage::Presenter catcher = UserMessage::setPresenter({});

    TempFolder folder;
    constexpr int starts = 1000;
    std::atomic<int> handed{0};
    std::atomic<bool> done{false};
    std::thread laterStarts([&] {
        for (int i = 0; i < starts; ++i) {
            SingleInstance later(libraryFile());
            if (!later.claim() && later.handOver({folder.filePath(QStringLiteral("missing-%1.txt").arg(i))}))
                ++handed;
        }
        done = true;
    });

    // Looks at the open messages from inside whatever modal loop runs; once every start has handed over, it
    // answers each message as the user would.
    int mostAtOnce = 0;
    QString told;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        const QList<QMessageBox*> open = visibleMessages();
        mostAtOnce = std::max(mostAtOnce, int(open.size()));
        if (done && received.size() == handed && !open.isEmpty()) {
            told += open.constLast()->text();
            open.constLast()->done(QMessageBox::Ok);
        }
    });
    user.start();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return done && received.size() == handed && visibleMessages().isEmpty(); }, 300000));
    user.stop();
    laterStarts.join();
    UserMessage::setPresenter(catcher);

    EXPECT_EQ(handed.load(), starts);
    EXPECT_EQ(mostAtOnce, 1);
    for (int i = 0; i < starts; ++i) {
        const QString name = QStringLiteral("missing-%1.txt\" does not exist.").arg(i);
        EXPECT_TRUE(told.contains(name)) << name.toStdString();
    }
}

} // namespace
