#pragma once

#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

// A folder every user may write to, sticky as the system's temporary folder is (1777), holding a folder of the
// other user's own (0755). Giving files to the other user needs root: a test asks AnotherUser::available().
class SharedFolder {
public:
    SharedFolder();
    bool isValid() const { return m_valid; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // A name in the other user's own folder.
    QString othersFilePath(const QString& name) const;

    // A symbolic link at `at` to `target`, owned by `owner` as if that user had made it.
    static bool plantLink(const QString& at, const QString& target, uid_t owner);
    // A file of `owner`'s, readable by everyone.
    static bool plantFile(const QString& at, const QByteArray& bytes, uid_t owner);

    // Where another user's link stands at a chosen name: to a missing file of theirs, to one that exists, or behind
    // a link of the user's own.
    enum class Plant { ToMissingFile, ToExistingFile, BehindOwnLink };
    struct PlantCase {
        Plant plant;
        const char* name;
    };
    static constexpr PlantCase plants[] = {{Plant::ToMissingFile, "to a missing file"},
                                           {Plant::ToExistingFile, "to an existing file"},
                                           {Plant::BehindOwnLink, "behind a link of the user's own"}};
    // Plants the other user's link for `chosen`, to `theirs` (a file of theirs there for ToExistingFile), behind a
    // link of the user's own at `relay` for BehindOwnLink. The other user's link, empty when planting failed.
    static QString plantOthersLink(Plant plant, const QString& chosen, const QString& relay, const QString& theirs);

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// Where the symbolic link at `path` points; empty when there is no link there.
QString linkTarget(const QString& path);
// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);
