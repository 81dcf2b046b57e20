#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

// The program's folder that only the user can enter: XDG_RUNTIME_DIR when it is set and private; otherwise a
// folder made 0700 in the user's own cache (or data) folder. Empty when there is none.
namespace PrivateFolder {

// whyNone, when given, is told why there is none: each place tried, and what is wrong with it.
QString path(QString* whyNone = nullptr);

// A folder of its own inside the private folder, for files that must not outlive the run (decrypted pages for
// a converter): removed with everything in it when the object goes, and by the next start after a killed run.
// It is held for as long as it lives, so a start that clears leftovers never takes a running program's folder.
class WorkFolder {
public:
    // kind names the folders: "verbatix-<kind>-" and six random letters or digits.
    explicit WorkFolder(const QString& kind);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isValid() const;
    // Why the folder could not be had; empty when it is valid.
    QString problem() const;
    QString path() const;
    QString filePath(const QString& name) const;

    // Removes the folders of this kind that no living program holds.
    static void removeLeftovers(const QString& kind);

private:
    int m_hold = -1;
    QString m_problem;
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace PrivateFolder
