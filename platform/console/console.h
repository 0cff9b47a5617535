// Console queries for the command-line tools.
#pragma once

namespace console {

// True when the standard input is an interactive terminal.
bool StdinIsTerminal();

}  // namespace console
