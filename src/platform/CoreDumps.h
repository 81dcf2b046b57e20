#pragma once

// A core dump of this program would hold the library key and decrypted snippets.
namespace CoreDumps {

// Turns core dumps off for the rest of the run (core size limit 0, not dumpable); true when both held.
bool disable();

} // namespace CoreDumps
