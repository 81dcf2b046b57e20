/*
 * Checks that icons can be fetched by accessor or by name, are cached for the whole process, and
 * stay visible on light and dark backgrounds. A successful load is kept and handed out by
 * reference, while a failed one is tried again at the next request. The cache and the resource
 * folder path are shared state, so the tests measure differences in the load count and put the
 * path back after changing it.
 */
#include "ui/Pictures.h"

#include "support/QtPrinters.h"
#include "support/TempFolder.h"
#include "ui/ResourceFolder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(Pictures, EveryNameYieldsAPicture) {
    // The accessors carry no name at run time, so a failure reports the position counted from
    // zero: "picture 12" is ImportFile.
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
        // An icon that isn't null may still fail to render, so a pixmap is requested as well.
        EXPECT_FALSE(picture.pixmap(32, 32).isNull()) << "picture " << index;
        ++index;
    }
    EXPECT_FALSE(Pictures::named(QStringLiteral("VerbatixA-1024.png")).isNull()) << "names that carry .png";
}

TEST(Pictures, APictureIsReadOnceAndSharedByEveryUser) {
    // Another test in the same process may already have loaded this picture. The count is
    // therefore compared with its earlier value, and the first use may add one load or none.
    const int before = Pictures::loadCount();
    const QIcon& first = Pictures::Stamp();
    const int afterFirst = Pictures::loadCount();
    const QIcon& second = Pictures::named(QStringLiteral("Stamp"));
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(Pictures::loadCount(), afterFirst) << "the second use reads nothing";
    EXPECT_LE(afterFirst - before, 1);
}

TEST(Pictures, AMissingPictureIsLookedForAgainAtItsNextUse) {
    TempFolder folder;
    ResourceFolder::setPath(folder.path());
    EXPECT_TRUE(Pictures::named(QStringLiteral("LaterArrival")).isNull());

    // The same name that just failed now has a file behind it. A remembered failure would keep the
    // icon null below.
    QFile::copy(QStringLiteral(VERBATIX_SOURCE_RESOURCES "/Lock.svg"),
                folder.filePath(QStringLiteral("LaterArrival.svg")));
    const QIcon& arrived = Pictures::named(QStringLiteral("LaterArrival"));
    EXPECT_FALSE(arrived.isNull());

    // Once loaded it is kept, even when the file goes away.
    QFile::remove(folder.filePath(QStringLiteral("LaterArrival.svg")));
    EXPECT_EQ(&Pictures::named(QStringLiteral("LaterArrival")), &arrived);
    // The path is static and outlives this test, so later lookups must not keep searching the
    // temporary folder.
    ResourceFolder::setPath({});
}

// The filter bar's and the date dialog's pictures sit on whatever the theme paints behind them.
TEST(Pictures, ControlPicturesStandOutOnALightAndADarkBackground) {
    const std::pair<const char*, std::function<const QIcon&()>> pictures[] = {
        {"ArrowUp", Pictures::ArrowUp},   {"ArrowDown", Pictures::ArrowDown},
        {"Close", Pictures::Close},       {"CloseSelected", Pictures::CloseSelected},
        {"Calendar", Pictures::Calendar},
    };
    const QColor backgrounds[] = {QColor(Qt::white), QColor(236, 236, 236), QColor(160, 160, 172), QColor(49, 54, 59),
                                  QColor(Qt::black)};
    for (const auto& [name, picture] : pictures) {
        for (const QColor& background : backgrounds) {
            // The picture is blended onto an opaque, already filled image, so translucent edges
            // count with the grey they really show.
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(background);
            QPainter painter(&image);
            picture().paint(&painter, image.rect());
            painter.end();
            // Visible: a stroke's worth of pixels far in lightness from the background.
            int standingOut = 0;
            // A pixel counts when its grey differs from the background's by at least 90.
            // QColor(160, 160, 172) has grey 161, so there only values up to 71 or from 251 count.
            // Twelve of the 400 pixels are enough, which lets thin strokes pass.
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    standingOut += std::abs(qGray(image.pixel(x, y)) - qGray(background.rgb())) >= 90 ? 1 : 0;
            }
            EXPECT_GE(standingOut, 12) << name << " on " << background.name().toStdString();
        }
    }
}

} // namespace
