#pragma once

#include "app/App.h"
#include "support/FakeKeychain.h"
#include "support/QtPrinters.h"
#include "ui/UserMessage.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Takes the program's message boxes while it lives: each text is recorded instead of shown, so a
// test never blocks on a modal box.
class MessageCatcher {
public:
    MessageCatcher();
    ~MessageCatcher();
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    QStringList messages;
    // Runs as each message arrives (to look at the program's state at that moment).
    std::function<void(const QString&)> onMessage;
};

// The program's messages as the user meets them while it lives: real message boxes, each in its own modal loop.
class RealMessageBoxes {
public:
    RealMessageBoxes();
    ~RealMessageBoxes();
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

private:
    UserMessage::Presenter m_catcher;
};

// The program started against the default library location of this test process (a private data
// folder), with the source tree's resources. Every test starts without a library; quitting is recorded
// instead of ending the test's event loop.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The application object with its open step run (library, definitions, idle timer).
    App& openApp();
    // The open step, then the main window, as at start-up.
    App& startApp();

    // Where the program keeps its library.
    static QString libraryFile();
    static QString libraryFolder();
    // Writes a file where the library belongs, before the program starts.
    static void putLibraryFile(const QByteArray& bytes);

    // Closes every window and drops the application object.
    void stopApp();

    MessageCatcher messages;
    // The program's keychain: a test never reaches the desktop's own.
    std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
    std::unique_ptr<App> app;
    int quitRequests = 0;
};
