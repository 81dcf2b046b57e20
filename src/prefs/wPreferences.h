#pragma once

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <functional>

class ColorSelector;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class UpDownArrows;

// "Preferences": the editor's font, text size and colour, whether changed snippets are saved without
// asking, and the minutes of inactivity before the library locks. At most one is open; it is not
// modal. OK stores and applies the values, every other way of closing it discards them.
class wPreferences : public QMainWindow {
    Q_OBJECT
public:
    // How OK hands font, size and colour to the main window's editor. The font is the field's text as
    // typed, "System" standing for the system's standard font.
    using EditorStyleApplier = std::function<void(const QString& font, int textSize, const QColor& color)>;

    // The open window, or a new one showing the stored preferences; not shown by this call.
    static wPreferences* instance();
    // The open window or null.
    static wPreferences* instanceIfOpen();

    // The Preferences command: nothing while the program is locked; otherwise restarts the idle
    // timer and brings the window forward, as the user left it when it is open already.
    static bool _filepreferences_Action();
    // Binds the Preferences command to the application object's menu handlers.
    static void bindPreferencesCommand(QObject* applicationObject);

    // Replaces how OK reaches the editor; answers the applier that was in place.
    static EditorStyleApplier setEditorStyleApplier(EditorStyleApplier applier);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbFont = nullptr;
    QComboBox* cbSize = nullptr;
    QLabel* Label3 = nullptr;
    ColorSelector* cColorSelector = nullptr;
    QFrame* Separator1 = nullptr;
    QPushButton* bResetDefaults = nullptr;
    QCheckBox* cbChangesByDefault = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* tfLockMinutes = nullptr;
    UpDownArrows* UpDownArrows1 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QFrame* Separator2 = nullptr;

    // Puts the controls back to the defaults; stores nothing.
    void resetDefaults();
    // Stores the five preferences, applies font, size and colour to the editor and restarts the idle
    // timer with the new period.
    void saveDefaults();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    wPreferences();

    void cbFont_Open();
    void cbSize_Open();
    bool cbSize_KeyDown(const QKeyEvent* event);
    void bResetDefaults_Action();
    void tfLockMinutes_ValidationError();
    void UpDownArrows1_Down();
    void UpDownArrows1_Up();
    void btnOK_Action();
    void btnCancel_Action();
    void AddMenuHandlers();
    void Event_Open();
    bool _filecloseWindow_Action();
};
