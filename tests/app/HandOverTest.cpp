// Files handed over by later starts, through the real socket, to the running program.
#include "app/SingleInstance.h"
#include "support/AppFixture.h"
#include "support/ProgramHome.h"
#include "support/TempFolder.h"
#include "ui/UserMessage.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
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

// Windows of ours stacked as the user meets them, a message over a dialog, each in a loop of its own, and one that
// runs none. A file handed over under them waits for the last to close and for the code that opened it to go on.
TEST_F(HandOver, AFileHandedOverUnderWaitingWindowsOpensOnceTheLastHasClosedAndItsOpenerHasGoneOn) {
    startApp();
    TempFolder folder;
    const QString file = folder.filePath(QStringLiteral("handed.txt"));
    QFile document(file);
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write("handed under windows");
    document.close();
    const auto made = [] {
        return readLibrary(libraryFile(),
                           QStringLiteral("select count(*) from snippets where snippet = 'handed under windows'")) ==
               QLatin1String("1");
    };
    // Long enough for a program that took the file at once to have made its snippet.
    constexpr int moment = 500;

    {
        SCOPED_TRACE("a message over a dialog");
        QDialog dialog(qobject_cast<QWidget*>(app->mainWindowIfOpen()));
        dialog.setWindowModality(Qt::ApplicationModal);
        bool madeUnderTheDialog = true;
        bool madeUnderTheMessage = true;
        QTimer::singleShot(0, &dialog, [&] {
            QMessageBox message(&dialog);
            message.setText(QStringLiteral("over the dialog"));
            QTimer::singleShot(0, &message, [&] {
                app->receiveDocuments({file});
                madeUnderTheMessage = QTest::qWaitFor(made, moment);
                message.done(QMessageBox::Ok);
            });
            message.exec();
            madeUnderTheDialog = QTest::qWaitFor(made, moment);
            dialog.done(QDialog::Accepted);
        });
        dialog.exec();
        EXPECT_FALSE(madeUnderTheMessage);
        EXPECT_FALSE(madeUnderTheDialog);
        EXPECT_FALSE(made()) << "made before the code that opened the dialog went on";
        EXPECT_TRUE(QTest::qWaitFor(made, 10000));
    }
    ASSERT_TRUE(writeLibrary(libraryFile(), QStringLiteral("delete from snippets")));

    {
        SCOPED_TRACE("a dialog that runs no loop of its own");
        QDialog dialog(qobject_cast<QWidget*>(app->mainWindowIfOpen()));
        dialog.open();
        app->receiveDocuments({file});
        EXPECT_FALSE(QTest::qWaitFor(made, moment));
        dialog.done(QDialog::Rejected);
        EXPECT_TRUE(QTest::qWaitFor(made, 10000));
    }
}

} // namespace
