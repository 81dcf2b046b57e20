#pragma once

#include <functional>

class QObject;

// A command's result goes into an editor over several turns of the event loop. Whatever could store or
// replace that editor's text meanwhile (Quit, hand-overs, other windows' commands) waits here for it.
class ResultInsertion {
public:
    // Marks one insertion for the life of the object.
    class Running {
    public:
        Running();
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };

    static bool inProgress();
    // Runs action at once when nothing is going in, else once the result is in or cancelled (never when
    // context is gone by then).
    static void after(QObject* context, std::function<void()> action);
};
