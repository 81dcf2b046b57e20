/*
 * Checks that the program's icons load, that users of one picture share a single object, and that
 * a failed lookup is not remembered. Accessors and named() lead to the same stored icons, which
 * last for the whole process, so load counts are compared as differences. The last test points the
 * resource folder elsewhere and has to set it back.
 */
#include "app/Pictures.h"

#include "app/ResourceFolder.h"
#include "support/QtPrinters.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(Pictures, EveryNameYieldsAPicture) {
    const std::function<const QIcon&()> accessors[] = {
        Pictures::Preview,       Pictures::PreviewSelected, Pictures::Edit,          Pictures::EditSelected,
        Pictures::Close,         Pictures::CloseSelected,   Pictures::ArrowDown,     Pictures::ArrowUp,
        Pictures::VerbatixB1024, Pictures::VerbatixGeek,    Pictures::VerbatixA1024, Pictures::NewSnippet,
        Pictures::ImportFile,    Pictures::Terminal,        Pictures::Tags,          Pictures::Expand,
        Pictures::Search,        Pictures::ShellDelete,     Pictures::ShellRun,      Pictures::ShellEdit,
        Pictures::Lock,          Pictures::Vault,           Pictures::Calendar,      Pictures::Stamp,
        Pictures::Spider,
    };
    int index = 0;
    for (const auto& accessor : accessors) {
        const QIcon& picture = accessor();
        EXPECT_FALSE(picture.isNull()) << "picture " << index;
        // Asks for a drawn pixmap as well, since an icon can count as filled while its file yields
        // no image.
        EXPECT_FALSE(picture.pixmap(32, 32).isNull()) << "picture " << index;
        ++index;
    }
    EXPECT_FALSE(Pictures::named(QStringLiteral("VerbatixA-1024.png")).isNull()) << "names that carry .png";
}

TEST(Pictures, APictureIsReadOnceAndSharedByEveryUser) {
    const int before = Pictures::loadCount();
    const QIcon& first = Pictures::Stamp();
    const int afterFirst = Pictures::loadCount();
    const QIcon& second = Pictures::named(QStringLiteral("Stamp"));
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(Pictures::loadCount(), afterFirst) << "the second use reads nothing";
    // The difference is 0 if an earlier test in this process already loaded the picture and 1 if
    // this is its first use, so the test does not depend on the order.
    EXPECT_LE(afterFirst - before, 1);
}

TEST(Pictures, AMissingPictureIsLookedForAgainAtItsNextUse) {
    TempFolder folder;
    ResourceFolder::setPath(folder.path());
    EXPECT_TRUE(Pictures::named(QStringLiteral("LaterArrival")).isNull());

    // Any readable picture will do; it is copied under a name that was just looked up in vain.
    QFile::copy(QStringLiteral(VERBATIX_SOURCE_RESOURCES "/Lock.svg"),
                folder.filePath(QStringLiteral("LaterArrival.svg")));
    const QIcon& arrived = Pictures::named(QStringLiteral("LaterArrival"));
    EXPECT_FALSE(arrived.isNull());

    // Once loaded it is kept, even when the file goes away.
    QFile::remove(folder.filePath(QStringLiteral("LaterArrival.svg")));
    EXPECT_EQ(&Pictures::named(QStringLiteral("LaterArrival")), &arrived);
    // The folder is shared by the whole process; left as it is, later lookups would go to a
    // temporary folder that is gone.
    ResourceFolder::setPath({});
}

} // namespace
