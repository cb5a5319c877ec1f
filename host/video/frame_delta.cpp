// Frame changes as XOR runs of packed pixels: a record is the number of unchanged chunks, the
// number of changed ones that follow, and their packed bytes, both numbers as base-128 varints.
#include "host/video/frame_delta.h"

#include <array>
#include <cstring>

namespace lumo {

namespace {

// PackFrameDelta alternates two scans over the chunks, one counting the unchanged and one
// gathering the changed, and ChunkXor decides for both. ApplyFrameDelta reads the records back in
// one pass and XORs them into the picture in place, so each change must go onto exactly the
// picture it was made from.
constexpr size_t kChunkPixels = 16;
constexpr size_t kChunkBytes = kChunkPixels / 2;
constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full;

void PutVarint(uint64_t value, std::vector<uint8_t>& out) {
  while (value >= 0x80) {
    // The cast keeps the low seven bits and the set top bit, which says that more follow: 300 goes
    // out as 0xAC, 0x02.
    out.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<uint8_t>(value));
}

bool TakeVarint(const std::vector<uint8_t>& in, size_t& at, uint64_t& value) {
  value = 0;
  // Ten bytes at most, which keeps the shift below 64; a number still unfinished then is refused,
  // like one cut off by the end of the input.
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= in.size()) return false;
    const uint8_t byte = in[at++];
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// Eight pixels, one a byte, into four bytes of two pixels each (the first in the low nibble).
uint32_t PackEight(uint64_t pixels) {
  // Relies on clear high nibbles, which ChunkXor's mask ensures. Pixels 1 and 2 come in as 0x0201,
  // and the first step joins them to 0x21.
  uint64_t pairs = (pixels | (pixels >> 4)) & 0x00FF00FF00FF00FFull;
  pairs = (pairs | (pairs >> 8)) & 0x0000FFFF0000FFFFull;
  return static_cast<uint32_t>(pairs | (pairs >> 16));
}

// The XOR of one chunk of `now` and `before`, chunk `index`; the pixels past `count` read as 0.
std::array<uint64_t, 2> ChunkXor(const uint8_t* now, const uint8_t* before, size_t count,
                                 size_t index) {
  std::array<uint8_t, kChunkPixels> a{}, b{};
  const size_t first = index * kChunkPixels;
  // With 20 pixels, chunk 1 starts at 16 and copies only 4, so nothing past the end is read.
  const size_t length = count - first < kChunkPixels ? count - first : kChunkPixels;
  std::memcpy(a.data(), now + first, length);
  if (before != nullptr) std::memcpy(b.data(), before + first, length);
  std::array<uint64_t, 2> words{}, old{};
  std::memcpy(words.data(), a.data(), kChunkPixels);
  std::memcpy(old.data(), b.data(), kChunkPixels);
  return {(words[0] ^ old[0]) & kLowNibbles, (words[1] ^ old[1]) & kLowNibbles};
}

}  // namespace

void PackFrameDelta(const uint8_t* now, const uint8_t* before, size_t count,
                    std::vector<uint8_t>& out) {
  const size_t chunks = (count + kChunkPixels - 1) / kChunkPixels;
  size_t index = 0;
  while (index < chunks) {
    size_t same = 0;
    while (index < chunks) {
      const std::array<uint64_t, 2> change = ChunkXor(now, before, count, index);
      if ((change[0] | change[1]) != 0) break;
      ++same;
      ++index;
    }
    if (index == chunks) {
      if (same > 0) {
        PutVarint(same, out);
        // An unchanged tail is a record with no bytes; two equal pictures of 48 pixels give just
        // 3, 0.
        PutVarint(0, out);
      }
      return;
    }
    std::vector<uint8_t> literal;
    while (index < chunks) {
      const std::array<uint64_t, 2> change = ChunkXor(now, before, count, index);
      if ((change[0] | change[1]) == 0) break;
      const uint32_t low = PackEight(change[0]);
      const uint32_t high = PackEight(change[1]);
      const size_t at = literal.size();
      literal.resize(at + kChunkBytes);
      std::memcpy(literal.data() + at, &low, 4);
      std::memcpy(literal.data() + at + 4, &high, 4);
      ++index;
    }
    // If only pixel 17 of 48 goes from 0 to 5, this writes 1, 1, then 0x50 and seven zero bytes;
    // the tail adds 1, 0.
    PutVarint(same, out);
    PutVarint(literal.size() / kChunkBytes, out);
    out.insert(out.end(), literal.begin(), literal.end());
  }
}

bool ApplyFrameDelta(const std::vector<uint8_t>& packed, uint8_t* pixels, size_t count) {
  const size_t chunks = (count + kChunkPixels - 1) / kChunkPixels;
  size_t at = 0;
  size_t index = 0;
  while (at < packed.size()) {
    uint64_t same = 0, changed = 0;
    if (!TakeVarint(packed, at, same) || !TakeVarint(packed, at, changed)) return false;
    // Subtracting and dividing, rather than adding and multiplying, keeps huge counts from
    // wrapping past the checks; the second test needs the first to have passed.
    if (same > chunks - index || changed > chunks - index - same ||
        changed > (packed.size() - at) / kChunkBytes) {
      return false;
    }
    index += same;
    for (uint64_t chunk = 0; chunk < changed; ++chunk, ++index) {
      const size_t first = index * kChunkPixels;
      for (size_t byte = 0; byte < kChunkBytes; ++byte) {
        const uint8_t pair = packed[at++];
        const size_t x = first + 2 * byte;
        // A short last chunk still takes all its eight bytes, but its padding pixels are not
        // written.
        if (x < count) pixels[x] ^= pair & 0x0F;
        if (x + 1 < count) pixels[x + 1] ^= pair >> 4;
      }
    }
  }
  return true;
}

}  // namespace lumo
