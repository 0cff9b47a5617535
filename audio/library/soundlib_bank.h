// Sample banks (.elb).
//
// A bank is an archive in the game's archive format (arkpress/SQS.h): a
// 16-byte header (16, 1, 1, member count N > 0), N directory entries of 48
// bytes {unpackedSize, storedSize, compressionType, offset, name[32]}, then
// the members' bytes. Every member is a WAV file, stored or imploded; names
// are compared without regard to case. A bank whose header, directory or
// member sizes do not fit the file is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SoundLibBankMember {
  std::string name;  // upper-cased
  uint32_t offset;
  uint32_t storedSize;
  uint32_t unpackedSize;
  int32_t compressionType;
};

// Reads a bank directory from the first bytes of a bank file (at least
// 16 + 48N, or all of a shorter file) whose whole size is fileSize. 1 with
// the members in file order; 0 with the reason in *why.
int SoundLibReadBankDirectory(const uint8_t* data, size_t size, uint64_t fileSize,
                            std::vector<SoundLibBankMember>* members, const char** why);
// A member's WAV bytes from its stored bytes (expanded when imploded); 0
// when the stored bytes do not expand to the recorded size.
int SoundLibMemberBytes(const SoundLibBankMember& member, const uint8_t* stored, std::vector<uint8_t>* out);

// A bank file's bytes from named members, stored in the given order.
struct SoundLibBankInput {
  std::string name;
  std::vector<uint8_t> bytes;
};
std::vector<uint8_t> SoundLibEncodeBank(const std::vector<SoundLibBankInput>& members);

// A WAV file (RIFF, PCM) of 16-bit mono samples at `rate`:
//   0 "RIFF" size-8 "WAVE"   12 "fmt " 16 {1, 1, rate, 2*rate, 2, 16}
//   36 "data" bytes          44 the samples, little-endian
std::vector<uint8_t> SoundLibEncodeWav(const std::vector<int16_t>& samples, int rate);
