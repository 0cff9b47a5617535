// varnhold: program entry point. Reads the command line, loads the settings
// file from the program folder (writing it with its defaults on the first
// run) and saves it again on the way out.
#include "core/command_line.h"
#include "core/settings.h"

int main(int argc, char** argv) {
  ParseCommandLine(argc, argv);
  LoadSettings();
  SaveSettings();
  return 0;
}
