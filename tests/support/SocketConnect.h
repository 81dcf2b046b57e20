#pragma once

#include <QByteArray>

// A connection to the local socket at the path (file-name encoded), as any process of the user could make one:
// its descriptor, or -1 when there is no socket to reach.
int connectToSocket(const QByteArray& path);
