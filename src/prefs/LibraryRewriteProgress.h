#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;

// Shows a change of the whole library file (encrypting or decrypting it) under way. The change runs on a thread
// of its own while the program waits here, painting and with a busy cursor, so a large library does not freeze
// it without a sign of work. No window takes input meanwhile: the library is in no state to be used, and the
// change cannot be stopped halfway (its file takes the library's place in one step at the end).
class LibraryRewriteProgress : public QDialog {
    Q_OBJECT
public:
    // Runs change with the sheet shown over parent and answers what change answered (false when it threw).
    static bool run(QWidget* parent, const QString& label, const std::function<bool()>& change);
    // A change runs: the library's connection belongs to its thread, and nothing else may use it.
    static bool isRunning();

    QLabel* lMessage;
    QProgressBar* ProgressBar1;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit LibraryRewriteProgress(QWidget* parent);
    bool m_finished = false;
};
