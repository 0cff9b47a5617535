// Console and file-system services for the command-line tools.
#pragma once

#include <cstdio>

namespace console {

// True when the standard input is an interactive terminal.
bool StdinIsTerminal();

// Flushes the stream and waits until its data is on the disk; false when
// either fails (errno says why).
bool SyncToDisk(std::FILE* file);

}  // namespace console
