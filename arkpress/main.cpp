// arkpress: unpacks, packs and updates archives and converts model members
// between binary and text.
//
//   arkpress -u archive folder            unpack every member, with catalog
//   arkpress -u -f name archive folder    unpack one member (catalog of all)
//   arkpress -p archive folder            pack the archive from the catalog
//   arkpress -p -f name archive folder    replace one member
//   arkpress -a -f name archive folder    add a member
//   arkpress -t archive folder            write the catalog only
//
// Exit codes: 0 success, 1 failure, -1 usage.
#include <cctype>
#include <cstdio>
#include <string>

#include "arkpress/Tool.h"
#include "platform/console/console.h"

namespace {

std::string Lower(const char* s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int Usage(const char* program) {
  std::fprintf(stderr, "\n\nUsage: %s -u|-p|-a [-f filename] SQSfilename outputDirectory\n\n", program);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage(argv[0]);
  std::string mode = Lower(argv[1]);
  bool single = Lower(argv[2]) == "-f";
  bool ok = false;
  if (mode == "-u") {
    arkpress::UnpackResult r;
    if (single) {
      if (argc < 6) return Usage(argv[0]);
      std::string name = argv[3];
      r = arkpress::unpack(argv[4], argv[5], &name);
    } else {
      if (argc < 4) return Usage(argv[0]);
      r = arkpress::unpack(argv[2], argv[3], nullptr);
    }
    // A named member that is not in the archive: the warning says so, and
    // the run (which wrote the catalog) succeeds.
    ok = r == arkpress::UnpackResult::kDone || r == arkpress::UnpackResult::kNameNotFound;
  } else if (mode == "-p") {
    if (single) {
      if (argc < 6) return Usage(argv[0]);
      ok = arkpress::packSingleFile(argv[4], argv[5], argv[3]);
    } else {
      if (argc < 4) return Usage(argv[0]);
      ok = arkpress::pack(argv[2], argv[3]);
    }
  } else if (mode == "-a") {
    if (!single || argc != 6) return Usage(argv[0]);
    ok = arkpress::addFile(argv[4], argv[5], argv[3]);
  } else if (mode == "-t") {
    if (argc < 4) return Usage(argv[0]);
    ok = arkpress::generateCatalog(argv[2], argv[3]);
  } else {
    return Usage(argv[0]);
  }
  if (ok) return 0;
  // Someone at a terminal gets a chance to read the messages; scripts do not wait.
  if (console::StdinIsTerminal()) {
    std::fputs("\n\nPress any key to continue...", stdout);
    std::fflush(stdout);
    std::getchar();
  }
  return 1;
}
