/*
 * Loads a run's commands into a list and sends them on timer steps, at most one per step. A step
 * that finds unread output or an open prompt changes nothing and leaves the work to the next one.
 * Playback ends only when the list is used up and the target no longer waits, so a run without
 * commands finishes on its first free step.
 */
#include "shell/ShellRunPlayer.h"

#include "expansion/PlaceholderPrompter.h"
#include "shell/ShellCommandTarget.h"
#include "shell/ShellRunFormat.h"

#include <QPointer>

ShellRunPlayer::ShellRunPlayer(ShellCommandTarget& target, TextExpanderDataSource* expansions,
                               PlaceholderPrompter* prompter, QObject* parent)
    : QObject(parent), m_target(target), m_expansions(expansions), m_prompter(prompter) {
    m_timer.setInterval(defaultStepInterval);
    connect(&m_timer, &QTimer::timeout, this, &ShellRunPlayer::donextruncommand);
}

ShellRunPlayer::~ShellRunPlayer() = default;

void ShellRunPlayer::runShell(const std::optional<QString>& encodedRun) {
    m_runShellCommands.clear();
    if (!encodedRun)
        return;
    for (const ShellRunEntry& entry : ShellRunFormat::decode(*encodedRun))
        m_runShellCommands.append(entry.command);
    m_runShellIndex = 0;
    ++m_generation;
    m_timer.start();
}

void ShellRunPlayer::stop() {
    ++m_generation;
    m_runShellCommands.clear();
    m_runShellIndex = 0;
    m_timer.stop();
}

void ShellRunPlayer::donextruncommand() {
    emit stepped();
    const bool promptOpen = PlaceholderPrompter::anyOpen();
    const bool commandsRemain = m_runShellIndex < m_runShellCommands.size();
    // The output is read even when no command remains, but it holds up the step only while one
    // does.
    const bool outputPending = !m_target.readOutput().isEmpty() && commandsRemain;
    if (outputPending || promptOpen)
        return;

    if (commandsRemain && !m_target.waitingStatus()) {
        const quint64 generation = m_generation;
        const QPointer<ShellRunPlayer> self(this);
        TextExpanderHelper expander(m_expansions, m_prompter, m_clock);
        const QString command = expander.expandWithString(m_runShellCommands.at(m_runShellIndex));
        // The prompt runs its own event loop, in which the window may have closed or the playback stopped.
        if (!self || generation != m_generation)
            return;
        m_target.doShellCommand(command);
        if (!self || generation != m_generation)
            return;
        // Reached only if the same playback is still current. Had the command started a new one,
        // its index would be 0, and advancing it to 1 would skip its first command.
        ++m_runShellIndex;
    } else if (!m_target.waitingStatus()) {
        m_runShellIndex = 0;
        m_timer.stop();
        emit finished();
    }
}
