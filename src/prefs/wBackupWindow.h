#pragma once

#include "platform/SQLiteBackupInterface.h"

#include <QDialog>

class PictureCanvas;
class QLabel;
class QProgressBar;
class QPushButton;
class SQLiteBackup;

// "Verbatix Backup": the sheet over the main window while a backup runs, with its progress and
// Cancel. It hears the backup's progress and ending, and closes itself when the backup has ended.
class wBackupWindow : public QDialog, public SQLiteBackupInterface {
    Q_OBJECT
public:
    explicit wBackupWindow(QWidget* parent);
    ~wBackupWindow() override;

    QProgressBar* pProgress;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* bCancel;
    PictureCanvas* Canvas1;

    // The user asked to stop; the next progress report hands it to the backup.
    bool cancelState = false;
    // The copy this sheet reports on; it ends with the sheet at the latest.
    SQLiteBackup* backup = nullptr;

    void progress(double percent, bool& cancel) override;
    void complete() override;
    void error(int code) override;
    void checking() override;

public slots:
    // Escape is Cancel.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void bCancel_Action();
};
