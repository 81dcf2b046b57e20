#pragma once

#include "platform/SQLiteDatabase.h"

#include <QDialog>
#include <optional>

class QLabel;
class QProgressBar;

// Shows the check of a whole library at its opening (a log left beside it that the program does not know as its
// own): the check runs on a thread of its own while the window shows how far it has come, so a large library does
// not leave the screen empty. The user cannot close it; a quit stops the check.
class LibraryCheckProgress : public QDialog {
    Q_OBJECT
public:
    // Runs the check with the window shown and answers what the check answered; stoppedByQuit (when given) is set
    // when a quit stopped it. Off the window's thread it runs there and then, unseen.
    static std::optional<QString> run(const SQLiteDatabase::Check& check, bool* stoppedByQuit = nullptr);

    QLabel* lMessage;
    QProgressBar* ProgressBar1;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LibraryCheckProgress();
    bool m_finished = false;
};
