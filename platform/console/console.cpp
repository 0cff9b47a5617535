#include "platform/console/console.h"

#include <unistd.h>

namespace console {

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace console
