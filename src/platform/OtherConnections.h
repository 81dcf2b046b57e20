#pragma once

#include <functional>

// Connections the program keeps open to its library beside the main one (the search thread's). Leaving the
// write-ahead log, as a rewrite or a backup does, needs the library alone: they have these closed first, and each
// opens again when it is next needed.
class OtherConnections {
public:
    using Close = std::function<void()>;
    // `close` returns once its connection is closed (or will be, as soon as what runs on it ends).
    static int add(Close close);
    static void remove(int id);
    static void closeAll();
};
