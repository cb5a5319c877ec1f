// Frame changes as XOR runs of packed pixels: a record is the number of unchanged chunks, the
// number of changed ones that follow, and their packed bytes, both numbers as base-128 varints.
// A chunk of palette indices packs into eight bytes, one of colour numbers into sixteen.
#include "host/video/frame_delta.h"

#include <array>
#include <cstring>

namespace lumo {

namespace {

constexpr size_t kChunkPixels = 16;
constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full;
constexpr uint64_t kLowSixBits = 0x3F3F3F3F3F3F3F3Full;

// The bits of a pixel that count, eight at a time, and the bytes a packed chunk takes.
struct ChunkForm {
  uint64_t mask;
  size_t bytes;
};
constexpr ChunkForm FormOf(PixelKind kind) {
  return kind == PixelKind::ColourNumber ? ChunkForm{kLowSixBits, kChunkPixels}
                                         : ChunkForm{kLowNibbles, kChunkPixels / 2};
}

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
                                 size_t index, uint64_t mask) {
  std::array<uint8_t, kChunkPixels> a{}, b{};
  const size_t first = index * kChunkPixels;
  const size_t length = count - first < kChunkPixels ? count - first : kChunkPixels;
  std::memcpy(a.data(), now + first, length);
  if (before != nullptr) std::memcpy(b.data(), before + first, length);
  std::array<uint64_t, 2> words{}, old{};
  std::memcpy(words.data(), a.data(), kChunkPixels);
  std::memcpy(old.data(), b.data(), kChunkPixels);
  return {(words[0] ^ old[0]) & mask, (words[1] ^ old[1]) & mask};
}

// Appends one chunk's change in the form of its kind.
void PutChunk(const std::array<uint64_t, 2>& change, size_t bytes, std::vector<uint8_t>& literal) {
  const size_t at = literal.size();
  literal.resize(at + bytes);
  if (bytes == kChunkPixels) {
    std::memcpy(literal.data() + at, change.data(), kChunkPixels);
    return;
  }
  const uint32_t low = PackEight(change[0]);
  const uint32_t high = PackEight(change[1]);
  std::memcpy(literal.data() + at, &low, 4);
  std::memcpy(literal.data() + at + 4, &high, 4);
}

// XORs one packed chunk from `packed` at `at` into the pixels from `first` on, up to `count`.
void ApplyChunk(const std::vector<uint8_t>& packed, size_t& at, const ChunkForm& form,
                uint8_t* pixels, size_t first, size_t count) {
  if (form.bytes == kChunkPixels) {
    for (size_t x = first; x < first + kChunkPixels; ++x) {
      const uint8_t change = packed[at++] & 0x3F;
      if (x < count) pixels[x] ^= change;
    }
    return;
  }
  for (size_t byte = 0; byte < form.bytes; ++byte) {
    const uint8_t pair = packed[at++];
    const size_t x = first + 2 * byte;
    if (x < count) pixels[x] ^= pair & 0x0F;
    if (x + 1 < count) pixels[x + 1] ^= pair >> 4;
  }
}

}  // namespace

void PackFrameDelta(const uint8_t* now, const uint8_t* before, size_t count,
                    std::vector<uint8_t>& out, PixelKind kind) {
  const ChunkForm form = FormOf(kind);
  const size_t chunks = (count + kChunkPixels - 1) / kChunkPixels;
  size_t index = 0;
  while (index < chunks) {
    size_t same = 0;
    while (index < chunks) {
      const std::array<uint64_t, 2> change = ChunkXor(now, before, count, index, form.mask);
      if ((change[0] | change[1]) != 0) break;
      ++same;
      ++index;
    }
    if (index == chunks) {
      if (same > 0) {
        PutVarint(same, out);
        PutVarint(0, out);
      }
      return;
    }
    std::vector<uint8_t> literal;
    while (index < chunks) {
      const std::array<uint64_t, 2> change = ChunkXor(now, before, count, index, form.mask);
      if ((change[0] | change[1]) == 0) break;
      PutChunk(change, form.bytes, literal);
      ++index;
    }
    PutVarint(same, out);
    PutVarint(literal.size() / form.bytes, out);
    out.insert(out.end(), literal.begin(), literal.end());
  }
}

bool ApplyFrameDelta(const std::vector<uint8_t>& packed, uint8_t* pixels, size_t count,
                     PixelKind kind) {
  const ChunkForm form = FormOf(kind);
  const size_t chunks = (count + kChunkPixels - 1) / kChunkPixels;
  size_t at = 0;
  size_t index = 0;
  while (at < packed.size()) {
    uint64_t same = 0, changed = 0;
    if (!TakeVarint(packed, at, same) || !TakeVarint(packed, at, changed)) return false;
    if (same > chunks - index || changed > chunks - index - same ||
        changed > (packed.size() - at) / form.bytes) {
      return false;
    }
    index += same;
    for (uint64_t chunk = 0; chunk < changed; ++chunk, ++index) {
      ApplyChunk(packed, at, form, pixels, index * kChunkPixels, count);
    }
  }
  return true;
}

}  // namespace lumo
