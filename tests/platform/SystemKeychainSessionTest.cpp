// Run through tests/keychain-session.sh: a private session bus with an unlocked keyring.
#include "platform/SystemKeychain.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the secret-tool program and answers its standard output followed by its standard error, so
// an error text also makes the comparisons fail.
QString secretTool(const QStringList& arguments) {
    QProcess tool;
    // With the null device as input, the tool cannot sit waiting for something to be typed.
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

} // namespace

TEST(SystemKeychain, StoresReplacesAndRemovesTheKeyInTheSecretService) {
    SystemKeychain keychain;
    EXPECT_TRUE(keychain.readPassword().isEmpty());

    const QString first = QStringLiteral("s3cr3t-Grüße 'quoted'");
    ASSERT_TRUE(keychain.writePassword(SecretKey(first)).ok());
    // A new object does the reading, so the key must come from the service and not from the
    // writer's memory.
    EXPECT_TRUE(SystemKeychain().readPassword().matches(first));
    // Other programs find it under the service name, labelled with it, as plain text.
    EXPECT_EQ(secretTool({QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Verbatix")}), first);

    const QString second = QStringLiteral("another key");
    ASSERT_TRUE(keychain.writePassword(SecretKey(second)).ok());
    EXPECT_TRUE(keychain.readPassword().matches(second));
    const QString items = secretTool(
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), QStringLiteral("Verbatix")});
    // A write that added an item instead of replacing the first would give 2 here.
    EXPECT_EQ(items.count(QStringLiteral("label = Verbatix\n")), 1) << items.toStdString();

    EXPECT_TRUE(keychain.deletePassword().ok());
    EXPECT_TRUE(keychain.readPassword().isEmpty());
    // Removing a key that is no longer there still counts as success.
    EXPECT_TRUE(keychain.deletePassword().ok());
}
