// Files handed over by later starts, through the real socket, to the running program.
#include "app/SingleInstance.h"
#include "support/AppFixture.h"
#include "support/TempFolder.h"
#include "ui/UserMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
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
    QStringList told;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        const QList<QMessageBox*> open = visibleMessages();
        mostAtOnce = std::max(mostAtOnce, int(open.size()));
        if (done && received.size() == handed && !open.isEmpty()) {
            told << open.constLast()->text();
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
    // Every file is told once: named in its message, or counted among the others there.
    const QRegularExpression heading(QStringLiteral("^(?:A file was|(\\d+) files were) not opened$"));
    const QRegularExpression fileLine(QStringLiteral("^\"%1/missing-(\\d+)\\.txt\" does not exist\\.$")
                                          .arg(QRegularExpression::escape(folder.path())));
    const QRegularExpression others(QStringLiteral("^\u2026 and (\\d+) more\\.$"));
    QSet<int> named;
    int namedLines = 0;
    int toldOf = 0;
    for (const QString& message : std::as_const(told)) {
        SCOPED_TRACE(message.left(300).toStdString());
        const QStringList lines = message.split(QLatin1Char('\n'));
        const QRegularExpressionMatch head = heading.match(lines.value(0));
        ASSERT_TRUE(head.hasMatch());
        const int files = head.captured(1).isEmpty() ? 1 : head.captured(1).toInt();
        int listed = 0;
        for (const QString& line : lines.mid(2)) {
            if (const QRegularExpressionMatch file = fileLine.match(line); file.hasMatch()) {
                named.insert(file.captured(1).toInt());
                ++namedLines;
                ++listed;
            } else if (const QRegularExpressionMatch rest = others.match(line); rest.hasMatch()) {
                listed += rest.captured(1).toInt();
            } else {
                ADD_FAILURE() << line.toStdString();
            }
        }
        EXPECT_EQ(listed, files);
        toldOf += files;
    }
    EXPECT_EQ(toldOf, starts);
    EXPECT_EQ(named.size(), namedLines) << "a file named twice";
}

} // namespace
