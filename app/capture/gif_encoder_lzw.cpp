// The GIF's LZW compressor. giflib finds each string in a hash table; with 4- or 8-bit pixels the
// table here is a plain array indexed by the string's code and its next pixel, so a step is one
// load. A recorded frame is mostly long runs of one index (the transparent one over whatever did
// not change), and a run would still cost a dependent load per pixel; but the strings of a run
// are the same pixel repeated, made in order of length, so the table keeps each pixel's run codes
// by length and the compressor jumps along a run as far as the table knows it in one step. The
// codes are packed into one buffer, eight bytes stored at a time, and cut into sub-blocks at the
// end. The output is the same, code for code.
#include "app/capture/gif_encoder_lzw.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace lumo::capture {

namespace {

constexpr int kMaxCode = 4096;
constexpr int kLastCode = 4095;  // giflib clears the table on reaching it
constexpr size_t kBlockBytes = 255;

struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

// Codes packed low bit first into a buffer of BufferBytes(most codes). Each code is stored with
// an eight-byte write, so the buffer keeps eight bytes of slack past the last whole byte.
class BitPacker {
 public:
  static size_t BufferBytes(size_t mostCodes) { return mostCodes * 12 / 8 + 16; }

  explicit BitPacker(uint8_t* buffer) : bytes_(buffer), write_(buffer) {}

  void Put(int code, int width) {
    static_assert(std::endian::native == std::endian::little);
    bits_ |= static_cast<uint64_t>(code) << bitCount_;
    bitCount_ += width;
    std::memcpy(write_, &bits_, sizeof bits_);
    write_ += bitCount_ >> 3;
    bits_ >>= bitCount_ & ~7;
    bitCount_ &= 7;
  }

  // The packed bytes, the last partial one included, in sub-blocks closed by an empty one.
  void AppendBlocks(std::vector<uint8_t>& out) {
    if (bitCount_ > 0) *write_++ = static_cast<uint8_t>(bits_);
    const uint8_t* at = bytes_;
    while (at < write_) {
      const size_t size = std::min(kBlockBytes, static_cast<size_t>(write_ - at));
      out.push_back(static_cast<uint8_t>(size));
      out.insert(out.end(), at, at + size);
      at += size;
    }
    out.push_back(0);
  }

 private:
  uint8_t* bytes_;
  uint8_t* write_;
  uint64_t bits_ = 0;
  int bitCount_ = 0;
};

class LzwCompressor {
 public:
  explicit LzwCompressor(int bitsPerPixel)
      : bitsPerPixel_(bitsPerPixel),
        pixelValues_(1 << bitsPerPixel),
        clearCode_(1 << bitsPerPixel),
        endCode_(clearCode_ + 1),
        // Zero is no string: every code the table stores is above the end code. calloc's zeros
        // cost nothing until a page is touched, and a reset clears only the slots it filled.
        next_(static_cast<uint16_t*>(
            std::calloc(static_cast<size_t>(kMaxCode) * pixelValues_, sizeof(uint16_t)))),
        runCodes_(new uint16_t[static_cast<size_t>(kMaxCode + 1) * pixelValues_]) {
    if (next_ == nullptr) throw std::bad_alloc();
  }

  void Compress(const uint8_t* pixels, size_t count, std::vector<uint8_t>& out);
  int BitsPerPixel() const { return bitsPerPixel_; }

 private:
  // Where a string's code is found: the slot of its prefix's code and its last pixel.
  size_t SlotOf(int code, int pixel) const {
    return static_cast<size_t>(code) * static_cast<size_t>(pixelValues_) +
           static_cast<size_t>(pixel);
  }
  uint16_t& RunCode(int pixel, int length) {
    return runCodes_[static_cast<size_t>(pixel) * (kMaxCode + 1) + static_cast<size_t>(length)];
  }

  void Reset();
  void Put(BitPacker& packer, int code);
  void AddString(int prefix, int pixel, int runLength, int runPixel);

  int bitsPerPixel_;
  int pixelValues_;
  int clearCode_;
  int endCode_;
  int runningCode_ = 0;
  int runningBits_ = 0;
  int maxCode1_ = 0;
  std::unique_ptr<uint16_t, FreeDeleter> next_;
  // The slots filled since the last reset, which the next one empties again.
  uint32_t addedSlots_[kMaxCode] = {};
  size_t addedStrings_ = 0;
  // For each pixel, the codes of its runs by length, 1 to knownRun_[pixel]; only those are read.
  std::unique_ptr<uint16_t[]> runCodes_;
  uint16_t knownRun_[256] = {};
  std::vector<uint8_t> packed_;  // the codes of the image, before they are cut into sub-blocks
};

void LzwCompressor::Reset() {
  uint16_t* next = next_.get();
  for (size_t added = 0; added < addedStrings_; ++added) next[addedSlots_[added]] = 0;
  addedStrings_ = 0;
  for (int pixel = 0; pixel < pixelValues_; ++pixel) {
    RunCode(pixel, 1) = static_cast<uint16_t>(pixel);
    knownRun_[pixel] = 1;
  }
  runningCode_ = endCode_ + 1;
  runningBits_ = bitsPerPixel_ + 1;
  maxCode1_ = 1 << runningBits_;
}

void LzwCompressor::Put(BitPacker& packer, int code) {
  packer.Put(code, runningBits_);
  // Codes widen once the next one would not fit, as giflib checks after every code it writes.
  if (runningCode_ >= maxCode1_ && code <= kLastCode) maxCode1_ = 1 << ++runningBits_;
}

// The string `prefix` + `pixel` gets the next code; when the prefix is the pixel's longest known
// run, the new string is one longer.
void LzwCompressor::AddString(int prefix, int pixel, int runLength, int runPixel) {
  const size_t slot = SlotOf(prefix, pixel);
  next_.get()[slot] = static_cast<uint16_t>(runningCode_);
  addedSlots_[addedStrings_++] = static_cast<uint32_t>(slot);
  if (runLength > 0 && pixel == runPixel) {
    knownRun_[pixel] = static_cast<uint16_t>(runLength + 1);
    RunCode(pixel, runLength + 1) = static_cast<uint16_t>(runningCode_);
  }
  ++runningCode_;
}

// How many of the pixels from `at`, at most `limit`, are `pixel` in their low bits.
size_t RunAhead(const uint8_t* at, const uint8_t* end, uint8_t pixel, uint8_t mask, size_t limit) {
  const uint8_t* stop = at + std::min(limit, static_cast<size_t>(end - at));
  const uint8_t* scan = at;
  constexpr uint64_t kBytes = 0x0101010101010101u;
  while (stop - scan >= 8) {
    uint64_t word;
    std::memcpy(&word, scan, sizeof word);
    const uint64_t differ = (word ^ (pixel * kBytes)) & (mask * kBytes);
    if (differ != 0) return static_cast<size_t>(scan - at) + std::countr_zero(differ) / 8;
    scan += 8;
  }
  while (scan < stop && (*scan & mask) == pixel) ++scan;
  return static_cast<size_t>(scan - at);
}

void LzwCompressor::Compress(const uint8_t* pixels, size_t count, std::vector<uint8_t>& out) {
  if (count == 0) return;  // EncodeGifImage never asks for an empty image
  const auto mask = static_cast<uint8_t>(pixelValues_ - 1);
  // One code for each pixel that ends a string, a clear code each time the table fills, and the
  // first clear, the last string and the end code.
  const size_t bufferBytes = BitPacker::BufferBytes(count + count / 1024 + 4);
  if (packed_.size() < bufferBytes) packed_.resize(bufferBytes);
  BitPacker packer(packed_.data());
  Reset();
  Put(packer, clearCode_);
  const uint8_t* at = pixels;
  const uint8_t* end = pixels + count;
  int current = *at++ & mask;
  // While the current string is one pixel repeated, that pixel and the string's length; else 0.
  int runPixel = current;
  int runLength = 1;
  while (at < end) {
    const int pixel = *at & mask;
    if (runLength > 0 && pixel == runPixel && runLength < knownRun_[pixel]) {
      const size_t ahead = RunAhead(at, end, static_cast<uint8_t>(pixel), mask,
                                    static_cast<size_t>(knownRun_[pixel] - runLength));
      runLength += static_cast<int>(ahead);
      current = RunCode(pixel, runLength);
      at += ahead;
      continue;
    }
    ++at;
    const uint16_t found = next_.get()[SlotOf(current, pixel)];
    if (found != 0) {
      current = found;
      runLength = 0;  // a longer run of runPixel would have been jumped to above
      continue;
    }
    Put(packer, current);
    if (runningCode_ >= kLastCode) {
      Put(packer, clearCode_);
      Reset();
    } else {
      AddString(current, pixel, runLength, runPixel);
    }
    current = pixel;
    runPixel = pixel;
    runLength = 1;
  }
  Put(packer, current);
  Put(packer, endCode_);
  packer.AppendBlocks(out);
}

}  // namespace

void AppendLzwData(std::vector<uint8_t>& out, const uint8_t* pixels, size_t count,
                   int bitsPerPixel) {
  // Each encoding thread keeps its compressors from one image to the next. A fresh one's tables
  // (4 MB with 8-bit codes) were mapped and faulted in again for every image, and the threads'
  // page faults and unmappings then held up one another and the show's thread; a kept one
  // empties only the slots the last image filled.
  thread_local std::unique_ptr<LzwCompressor> compressors[2];
  std::unique_ptr<LzwCompressor>& compressor = compressors[bitsPerPixel > 4 ? 1 : 0];
  if (compressor == nullptr || compressor->BitsPerPixel() != bitsPerPixel) {
    compressor = std::make_unique<LzwCompressor>(bitsPerPixel);
  }
  compressor->Compress(pixels, count, out);
}

}  // namespace lumo::capture
