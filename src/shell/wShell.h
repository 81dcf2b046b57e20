#pragma once

#include "expansion/TextExpanderHelper.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class MyBevelButton;
class PlaceholderPrompter;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class ShellDriver;
class ShellOutputView;
class ShellRunPlayer;
class ShellToolbar;
class SnippetsDatabase;
class wShellRunEditor;

// The shell window's command field: one line, Return and the history keys go to the window first.
class taCommandSource : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit taCommandSource(QWidget* parent = nullptr);

    // The window's key handler; true when it consumed the key.
    std::function<bool(QKeyEvent*)> keyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A window in which the user talks to an interactive shell of its own: commands typed (with history and
// abbreviation expansion) or played from a stored Shell Run, the output collected and turned into a new
// snippet or put on the Clipboard. Any number can be open; each ends its shell when it closes.
class wShell : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int builtWidth = 600;
    static constexpr int builtHeight = 361;

    explicit wShell(QWidget* parent = nullptr);
    ~wShell() override;

    // Every shell window that is open, oldest first.
    static QList<wShell*> openWindows();
    // The windows made so far in this run; never goes down, so titles are not reused.
    static int shellSession();

    // Appends this window's entry to the Window menu, once; the entry goes with the window.
    QAction* addWindowMenuEntry();
    QAction* windowMenuEntry() const { return m_windowMenuEntry; }

    ShellToolbar* MainShellToolbar;
    taCommandSource* tShellCommand;
    QPushButton* bExecute;
    ShellOutputView* tResult;
    QPushButton* PushButton1;
    MyBevelButton* mHistory;
    QLabel* Label3;
    QComboBox* pMenuShellRuns;
    QToolButton* mOutput;
    QPushButton* btnCopyToClipboard;

    QString currentShellRunID;
    QString currentShellRunTitle;

    ShellDriver& driver() { return *m_driver; }
    ShellRunPlayer& player() { return *m_player; }
    // True once the window is on its way out: nothing reaches its shell any more.
    bool isClosing() const { return m_closing; }

    // The command path: directives or a line for the shell.
    void doShellCommand(const QString& command);
    void historyEntry(int delta);
    // The History menu's row texts, separator included (as an empty text).
    QString historyRow(int row) const;
    QStringList historyCommands() const;
    void createSnippet(bool toClipboard);
    void doExpandText(const QString& id);

    bool tShellCommand_KeyDown(QKeyEvent* event);
    void mHistory_Action(QAction* item);
    void mOutput_Action(QAction* item);

    void updateShellRunsMenu();
    void pMenuShellRuns_Change();
    void MainShellToolbar_Action(QAction* item);
    void disableToolbarButtons();
    void addShellRun();
    void editShellRun();
    void deleteShellRun();
    void runShell();
    // The name and the encoded run, or nothing when the user cancelled.
    std::optional<std::pair<QString, QString>> showShellRunEditor(const QString& run);
    void updateShellHistory(const QString& id);

    static void showRunAdded(wShell* origin);
    static void showRunDeleted(wShell* origin);
    static void showRunUpdated(const QString& id, wShell* origin);

    // Lets tests fill in the editor instead of a user; it runs in place of the editor's modal loop.
    static inline std::function<void(wShellRunEditor&)> editorDriver;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls(QWidget* central);
    void placeControls(const QSize& area);
    void bindMenuHandlers();
    void closeLater();
    void resetIdleTimer();
    void showOutput(const QString& text);
    void applyReplacement(const TextReplacement& replacement);
    void resetHistoryMenu();
    static SnippetsDatabase* store();
    static PlaceholderPrompter* prompter();

    ShellDriver* m_driver;
    ShellRunPlayer* m_player;
    // The command field's expander; lives as long as the field, and through a call that outlives the window.
    std::shared_ptr<TextExpanderHelper> m_textexpander;
    QPointer<QAction> m_windowMenuEntry;
    bool m_closing = false;
};
