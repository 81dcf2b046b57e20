#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <memory>

// An interactive "/bin/sh -i" fed through its standard input. The shell runs in a session of its own, so it
// never takes over the terminal the program was started from; its prompts (written to standard error) and
// its output come back as one stream, as they would on a terminal. Text from the user reaches it only as
// input lines, never as part of a command line that starts a process.
class InteractiveShell : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView program{"/bin/sh"};
    // The most output bytes one read takes; the rest waits in the pipe, which holds the shell back.
    static constexpr qsizetype readLimit = 1024 * 1024;

    explicit InteractiveShell(QObject* parent = nullptr);
    ~InteractiveShell() override;

    // Starts a new shell; output of an earlier one not yet read stays readable. False when it did not start.
    bool start();
    bool isRunning() const;

    // Writes one command line (UTF-8, then a line feed: a carriage return does not end a line on a pipe).
    // Nothing is written when no shell runs.
    void write(const QString& commandLine);

    // What was printed since the previous call, at most readLimit bytes of it, without waiting; empty
    // when nothing is new. The job-control warning a shell without a terminal starts with is left out.
    QString readAll();

    // Ends the shell: its whole session gets a hang-up, as from a closed terminal, and is killed when the
    // shell lingers.
    void stop();

    // The process id of the running shell, 0 when none runs.
    qint64 processId() const;
    // The program and arguments the shell was started with.
    QStringList arguments() const;

private:
    void keepUnreadOutput();
    QByteArray readPipe();
    void closePipe();
    QByteArray withoutStartWarning(QByteArray bytes);

    std::unique_ptr<QProcess> m_process;
    // The read end of the pipe the shell writes its output and prompts to. Our own rather than
    // QProcess's, which would read everything the shell prints however fast it comes.
    int m_output = -1;
    // Until the shell's first line has been seen, which may be the job-control warning.
    bool m_atStart = false;
    QByteArray m_heldStart;
    QStringDecoder m_decoder;
    QString m_unread;
};
