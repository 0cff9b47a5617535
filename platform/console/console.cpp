/*
 * Tells whether standard input is a terminal and forces a stream's data to disk.
 */
#include "platform/console/console.h"

#include <unistd.h>

namespace console {

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// fflush must come first: fsync sees just what has left the stream's own buffer. A null file gives
// false.
bool SyncToDisk(std::FILE* file) { return file && std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

}  // namespace console
