#pragma once

#include "expansion/TextExpanderHelper.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <optional>

class PlaceholderPrompter;
class ShellCommandTarget;
class TextExpanderDataSource;

// Plays a Shell Run into a shell window's shell: one command per timer step, and only while the shell has
// been quiet since its output was last read, no placeholder prompt is open anywhere and no wait directive
// runs. Each command is expanded first (a shortcut becomes its filled-in expansion) and then handled as if
// typed, so directives work. Every entry is played, enabled or not.
class ShellRunPlayer : public QObject {
    Q_OBJECT
public:
    // Longer than the output poll's 100 ms, so "quiet since the last read" spans at least one poll.
    static constexpr int defaultStepInterval = 250;

    ShellRunPlayer(ShellCommandTarget& target, TextExpanderDataSource* expansions,
                   PlaceholderPrompter* prompter = nullptr, QObject* parent = nullptr);
    ~ShellRunPlayer() override;

    // Plays the encoded Shell Run from its first command, also when a playback is under way. Without a run
    // (no current Shell Run, or one that has left the store) nothing starts, and a playback under way ends
    // at its next step.
    void runShell(const std::optional<QString>& encodedRun);
    // Ends the playback at once (the window is closing).
    void stop();
    // One playback step: what the timer runs.
    void donextruncommand();

    bool isPlaying() const { return m_timer.isActive(); }
    QStringList runShellCommands() const { return m_runShellCommands; }
    int runShellIndex() const { return m_runShellIndex; }

    void setStepInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    void setClock(TextExpanderHelper::Clock clock) { m_clock = std::move(clock); }

signals:
    // Every step, whether it sent anything or not (playback counts as activity for the idle lock).
    void stepped();
    // The last command has been sent and no wait runs any more.
    void finished();

private:
    ShellCommandTarget& m_target;
    TextExpanderDataSource* m_expansions;
    PlaceholderPrompter* m_prompter;
    TextExpanderHelper::Clock m_clock;

    QStringList m_runShellCommands;
    int m_runShellIndex = 0;
    QTimer m_timer;
    // Changes whenever a playback starts or stops, so a step that waited in a prompt can tell.
    quint64 m_generation = 0;
};
