#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <optional>

class PictureCanvas;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class PlaceholderCellDelegate;
class TypeAheadKeeper;

// "Expansion Text": the modal dialog in which the user types a value for each placeholder of an
// expansion. It only collects the values and how it was left; it neither fills in the text nor
// touches the clipboard. Only its two buttons end it.
class wPlaceholdersEditor : public QDialog {
    Q_OBJECT
public:
    explicit wPlaceholdersEditor(QWidget* parent = nullptr);
    ~wPlaceholdersEditor() override;

    // Placeholder ("$1") to the text entered for it. Set by the caller before the dialog is shown;
    // after OK or "Copy to Clipboard" it holds what the user typed.
    std::optional<QMap<QString, QString>> SourceData;
    // The dialog was left with "Copy to Clipboard" rather than OK.
    bool copyToClipboard = false;
    // The list has been filled from SourceData; later activations leave it alone.
    bool procesed = false;

    QTableWidget* lEntries;
    QPushButton* bOk;
    QPlainTextEdit* lsample;
    QPushButton* btCopyToCliboard;
    PictureCanvas* Canvas1;
    QLabel* Label1;

    // Writes the entered texts back into SourceData and hides the dialog, which ends its modal run.
    void updatevalues();

    void bOk_Action();
    void btCopyToCliboard_Action();

    void setVisible(bool visible) override;

public slots:
    // Escape must not dismiss the dialog.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Appends one row per placeholder the first time the dialog becomes active.
    void Activate();
    // Tab and Shift+Tab go from value to value and past the last or first one to the buttons.
    void tabFromValue(bool forward);
    void editValue(int row);
    void lEntries_CellTextChange();
    void lEntries_Change();
    void Resizing();

    PlaceholderCellDelegate* m_cells;
    TypeAheadKeeper* m_typeAhead;
};
