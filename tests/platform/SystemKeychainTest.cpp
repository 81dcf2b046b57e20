#include "platform/SystemKeychain.h"

#include "LibraryFixture.h"

#include <QDir>
#include <gtest/gtest.h>

// qtkeychain picks its backend once per process, from the desktop variables; the desktop whose
// backend has a plain-text fallback is chosen here, so a fallback switched on would show.
TEST(SystemKeychain, WithoutAKeychainServiceTheKeyIsStoredNowhere) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qputenv("KDE_SESSION_VERSION", "4");

    SystemKeychain keychain(5000);
    const QString key = QStringLiteral("never-stored-key-91c2");
    const Keychain::Result written = keychain.writePassword(SecretKey(key));
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.outcome, Keychain::Outcome::Unavailable) << written.message.toStdString();
    EXPECT_EQ(LibraryFixture::filesContaining(QDir::homePath(), key.toUtf8()), QStringList());
    EXPECT_TRUE(keychain.readPassword().isEmpty());
    EXPECT_FALSE(keychain.deletePassword().ok());
}
