// Writers of the bank and WAV layouts (see soundlib_bank.h).
#include <cstring>

#include "arkpress/SQS.h"
#include "audio/library/soundlib_bank.h"

namespace {

// Builds bank and WAV files in memory by appending to a byte vector. The Put helpers write
// little-endian numbers and four-letter tags at the end, so the order of calls is the file layout.
// The bank writer instead reserves its directory first and fills the entries in as each member's
// offset becomes known.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutText(std::vector<uint8_t>& out, const char* four) { out.insert(out.end(), four, four + 4); }

}  // namespace

std::vector<uint8_t> SoundLibEncodeBank(const std::vector<SoundLibBankInput>& members) {
  std::vector<uint8_t> out = arkpress::encodeSQSHeader(static_cast<int32_t>(members.size()));
  const size_t directory = out.size();
  // Reserved before the members' bytes, so that out.size() is already a true file offset in the
  // loop.
  out.resize(directory + arkpress::kSQSEntrySize * members.size());
  // Members with the same bytes (one sound under several names) share one
  // copy of them.
  std::vector<size_t> offsets(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    offsets[i] = out.size();
    for (size_t j = 0; j < i; ++j)
      if (members[j].bytes == members[i].bytes) {
        offsets[i] = offsets[j];
        break;
      }
    // Still equal to the end means no earlier twin was found, so the bytes are appended now.
    if (offsets[i] == out.size()) out.insert(out.end(), members[i].bytes.begin(), members[i].bytes.end());
    arkpress::SQSEntity e;
    e.name = members[i].name;
    e.offset = static_cast<int32_t>(offsets[i]);
    e.storedSize = e.unpackedSize = static_cast<int32_t>(members[i].bytes.size());
    e.compressionType = arkpress::kStored;
    // The address is taken afresh each time, because the insert above may have moved the vector's
    // storage.
    arkpress::encodeSQSEntity(e, out.data() + directory + arkpress::kSQSEntrySize * i);
  }
  return out;
}

std::vector<uint8_t> SoundLibEncodeWav(const std::vector<int16_t>& samples, int rate) {
  std::vector<uint8_t> out;
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  PutText(out, "RIFF");
  // The file length less 8: 100 samples make 200 data bytes, 236 here and a file of 244.
  Put32(out, 36 + bytes);
  PutText(out, "WAVE");
  PutText(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, 1);
  Put32(out, static_cast<uint32_t>(rate));
  Put32(out, static_cast<uint32_t>(rate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutText(out, "data");
  Put32(out, bytes);
  for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}
