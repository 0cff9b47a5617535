// Reads arbitrary bytes as a key-map file, then writes and reads the result
// again: the reader must neither crash nor lose the round trip.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/input/key_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = "/tmp/vrnkeys_fuzz_" + std::to_string(getpid()) + ".txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    LoadKeyMapFrom(path.c_str());
    std::string first = KeyMapText();
    SaveKeyMapTo(path.c_str());
    LoadKeyMapFrom(path.c_str());
    if (KeyMapText() != first) std::abort();
    std::remove(path.c_str());
    return 0;
}
