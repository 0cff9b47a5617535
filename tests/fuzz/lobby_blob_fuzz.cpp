// Lobby blobs as a peer may send them, and the mission transfer they carry.
// The input is a run of records: u16 length, u8 sender slot, then that many
// blob bytes. Each blob is read and checked for its direction on a joiner
// (host slot 0); chunks go to a receiver writing into a folder of the
// process's own. Nothing may read or write out of bounds, and the receiver
// never holds more than the caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gui/network/lobby_blob.h"
#include "gui/network/mission_transfer.h"
#include "tests/fuzz/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = (fuzzfiles::Folder("lobby_blob") / "MultiPlayer.mis").string();
  MissionReceiver receiver;
  size_t at = 0;
  while (at + 3 <= size) {
    size_t n = static_cast<size_t>(data[at] | data[at + 1] << 8);
    int sender = data[at + 2] % 9 - 1;
    at += 3;
    if (n > size - at) n = size - at;
    LobbyBlob blob{};
    if (LobbyBlobParse(data + at, n, &blob)) {
      LobbyBlobAccepted(blob.code, sender, 0, 2, 0);
      LobbyBlobAccepted(blob.code, sender, 1, 0, 0);
      if (blob.code == BlobMissionChunk) MpReceiveMissionChunk(&receiver, blob, sender, 0, path.c_str());
      if (receiver.stream.size() > MissionImplodedCap) std::abort();
    }
    at += n;
  }
  return 0;
}
