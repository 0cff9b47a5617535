// The .k7p readers, binary and text, over arbitrary bytes. A model that
// reads must survive its own text form.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/k7_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzK7Readers(2, data, size); }
