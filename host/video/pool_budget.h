// The video's memory budget: how much one encoder takes for a kind of file and a picture size,
// and how many encoders and how large queues the segment pool may have so that a video keeps to
// its budget whatever the number of cores. Apart from the encoders, so that it needs no FFmpeg.
#pragma once

#include <cstddef>

#include "host/video_format.h"

namespace lumo {

// How much the pool may hold at once: its encoders, the packed changes queued for them and the
// packets waiting for the writer.
struct PoolLimits {
  int workers = 1;
  size_t queuedBytes = size_t{64} << 20;
  size_t outputBytes = size_t{64} << 20;
};

// The smallest queue of changes any budget gives the pool.
inline constexpr size_t kMinQueueBytes = size_t{4} << 20;

// The memory one encoder of a WIDTHxHEIGHT file of `format` takes while it runs, as measured.
size_t EncoderMemory(VideoFormat format, int width, int height);

// The limits that keep a pool of such encoders within `memoryBytes` (with the rest of the
// process in it), with no more encoders than `coresAllowed`, and never fewer than one.
PoolLimits LimitsForMemory(VideoFormat format, int width, int height, size_t memoryBytes,
                           int coresAllowed);

// The smallest budget a video may have.
inline constexpr size_t kMinVideoMemoryBytes = size_t{64} << 20;

// The largest budget from `wanted` down by halves, to kMinVideoMemoryBytes, whose address space
// the process can still take (three times the budget: beside the memory in use, the threads'
// stacks and the allocator's arenas reserve addresses too); 0 when not even the smallest fits.
// Without a limit on the address space that is `wanted` itself.
size_t BudgetThatFits(size_t wanted);

}  // namespace lumo
