// The video's memory budget. The figures are peak resident sizes of whole-show runs; the queues
// take a fixed share of the budget, and the encoders what is left after the rest of the process.
#include "host/video/pool_budget.h"

#include <sys/mman.h>

#include <algorithm>

namespace lumo {

namespace {

// Memory each encoder takes for each pixel of the picture, measured on the whole show at
// 1280x700 (peak resident size over the encoders at work): x264, on one thread with its
// three-frame look-ahead and its share of the packets waiting for the writer, 56 bytes; libvpx's
// VP9 on four threads 122; and FFV1 170, nearly all of it the lossless packets of a finished
// segment waiting for the writer; and the encoder's own screen, picture and converted frame about 6
// more.
constexpr size_t kOwnBytesPerPixel = 6;
constexpr size_t kH264BytesPerPixel = 56;
constexpr size_t kVp9BytesPerPixel = 122;
constexpr size_t kFfv1BytesPerPixel = 170;
constexpr size_t kEncoderFixedBytes = size_t{8} << 20;  // the codec's tables, the thread stacks

// Addresses a budget needs beside itself.
constexpr size_t kAddressSpaceFactor = 3;

// The rest of the process within the budget: the show, its screens, the libraries' code.
constexpr size_t kProcessBytes = size_t{160} << 20;
// Each of the two queues gets this share of the budget.
constexpr size_t kQueueShare = 16;

}  // namespace

size_t EncoderMemory(VideoFormat format, int width, int height) {
  size_t perPixel = kOwnBytesPerPixel;
  switch (format) {
    case VideoFormat::Mp4:
      perPixel += kH264BytesPerPixel;
      break;
    case VideoFormat::WebM:
      perPixel += kVp9BytesPerPixel;
      break;
    case VideoFormat::Mkv:
      perPixel += kFfv1BytesPerPixel;
      break;
  }
  return kEncoderFixedBytes + perPixel * static_cast<size_t>(std::max(width, 0)) *
                                  static_cast<size_t>(std::max(height, 0));
}

PoolLimits LimitsForMemory(VideoFormat format, int width, int height, size_t memoryBytes,
                           int coresAllowed) {
  PoolLimits limits;
  limits.queuedBytes = std::max(memoryBytes / kQueueShare, kMinQueueBytes);
  limits.outputBytes = limits.queuedBytes;
  const size_t taken = kProcessBytes + limits.queuedBytes + limits.outputBytes;
  const size_t left = memoryBytes > taken ? memoryBytes - taken : 0;
  const size_t fit = left / EncoderMemory(format, width, height);
  limits.workers =
      static_cast<int>(std::clamp<size_t>(fit, 1, static_cast<size_t>(std::max(coresAllowed, 1))));
  return limits;
}

size_t BudgetThatFits(size_t wanted) {
  // A run under a small address-space limit fails here, in one sentence, rather than in a
  // library that prints its own complaint when an allocation fails halfway through the show.
  for (size_t budget = wanted; budget >= kMinVideoMemoryBytes; budget /= 2) {
    const size_t reserve = budget * kAddressSpaceFactor;
    void* probe =
        mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe != MAP_FAILED) {
      munmap(probe, reserve);
      return budget;
    }
  }
  return 0;
}

}  // namespace lumo
