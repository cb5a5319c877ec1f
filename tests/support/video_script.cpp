// The video tests' scripted shows and the reading back of their files.
#include "tests/support/video_script.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

namespace lumo::testing {

namespace fs = std::filesystem;

// Builds scripted shows as draw callbacks with chapter marks, records them retrace by retrace and
// reads the finished file back through libavformat. RecordScript keeps one pixel buffer and one
// palette for the whole run, so each drawing adds to what earlier ones left. ProbeVideo converts
// chapter and packet times to a tick grid chosen by the caller; with kVideoHz ticks they line up
// with retrace numbers.
uint64_t RetraceMicros(int64_t index) {
  return static_cast<uint64_t>(index) * 1000000u / kVideoHz;
}

fs::path VideoTempPath(const std::string& test, const std::string& name) {
  // The process id keeps test processes running at the same time from writing to the same file.
  return fs::temp_directory_path() / ("lumo_" + test + "_" + std::to_string(getpid()) + "_" + name);
}

std::vector<char> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PaletteType ShowPalette() {
  PaletteType palette;
  palette.colors = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  return palette;
}

VideoScript MovingBarScript(int64_t lastRetrace) {
  VideoScript script;
  script.chapters = {{0, "first"}, {40, "second"}, {950, "third"}};
  script.lastRetrace = lastRetrace;
  script.endRetrace = lastRetrace + 10;
  script.draw = [](int64_t retrace, std::vector<uint8_t>& pixels, PaletteType& palette) {
    // Every third retrace (2, 5, 8, ...) draws nothing, so its pixels equal the frame before.
    // Otherwise a one-pixel column is added: retrace 100 gives x = 700 % 600 = 100.
    if (retrace % 3 != 2) {
      const int x = static_cast<int>(retrace * 7 % 600);
      for (int y = 100; y < 140; ++y) pixels[static_cast<size_t>(y * 640 + x)] = 14;
    }
    // 500 % 3 is 2, so no column is drawn on this retrace and the palette alone changes; the new
    // colour stays for the rest of the run.
    if (retrace == 500) palette.colors[1] = 9;
  };
  return script;
}

VideoScript ItemsScript(int frames, int framesPerItem, bool noise) {
  VideoScript script;
  // With 10 frames and 4 per item, chapters start at 1, 5 and 9. framesPerItem must be positive or
  // the loop does not advance.
  for (int64_t retrace = 1; retrace <= frames; retrace += framesPerItem) {
    script.chapters.emplace_back(retrace, "item " + std::to_string(retrace));
  }
  script.firstRetrace = 1;
  script.lastRetrace = frames;
  script.endRetrace = frames + 1;
  // Copies of the draw callback share this generator, so recording one script twice continues the
  // noise; a newly built script starts it over from the same seed.
  auto random = std::make_shared<std::mt19937>(7);
  script.draw = [noise, random](int64_t retrace, std::vector<uint8_t>& pixels, PaletteType&) {
    if (noise) {
      for (uint8_t& pixel : pixels) pixel = static_cast<uint8_t>((*random)() & 15);
    } else {
      // One pixel in column 320 moves down a row per retrace; after 350 retraces it returns to
      // rows already set, and the picture stops changing.
      pixels[static_cast<size_t>(retrace % 350) * 640 + 320] = 12;
    }
  };
  return script;
}

Status RecordScript(const VideoSettings& settings, const VideoScript& script) {
  VideoRecorder recorder;
  if (Status opened = recorder.Open(settings); !opened) return opened;
  std::vector<uint8_t> pixels(640 * 350, 0);
  PaletteType palette = ShowPalette();
  size_t next = 0;
  for (int64_t retrace = script.firstRetrace; retrace <= script.lastRetrace; ++retrace) {
    // Chapters must be in ascending order and fall on retraces that are played: one that is never
    // matched holds back all those after it. The chapter opens before its first frame is handed
    // over.
    if (next < script.chapters.size() && script.chapters[next].first == retrace) {
      recorder.StartChapter(script.chapters[next].second, RetraceMicros(retrace));
      ++next;
    }
    script.draw(retrace, pixels, palette);
    recorder.OnRetrace(FrameView{pixels.data(), 640, 350, palette}, RetraceMicros(retrace));
  }
  return recorder.Finish(RetraceMicros(script.endRetrace));
}

namespace {

void ReadChapters(const AVFormatContext& container, const AVRational grid, VideoProbe& probe) {
  for (unsigned i = 0; i < container.nb_chapters; ++i) {
    const AVChapter* chapter = container.chapters[i];
    const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
    probe.chapters.emplace_back(av_rescale_q(chapter->start, chapter->time_base, grid),
                                title != nullptr ? title->value : "");
  }
}

void ReadPackets(AVFormatContext& container, int index, const AVRational grid, VideoProbe& probe) {
  const AVStream* stream = container.streams[index];
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(&container, packet) >= 0) {
    if (packet->stream_index == index) {
      const int64_t tick = av_rescale_q(packet->pts, stream->time_base, grid);
      probe.pts.push_back(tick);
      if (packet->flags & AV_PKT_FLAG_KEY) probe.keyframes.push_back(tick);
      // Seconds come from the decode time, which follows packet order; presentation times may run
      // out of order when frames are reordered.
      probe.seconds.push_back(static_cast<double>(packet->dts) * av_q2d(stream->time_base));
      probe.bits.push_back(int64_t{8} * packet->size);
    }
    // Each packet read holds a reference to its data, so it is released for skipped streams as
    // well.
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
}

}  // namespace

VideoProbe ProbeVideo(const fs::path& path, int ticksPerSecond) {
  VideoProbe probe;
  AVFormatContext* container = nullptr;
  // On failure libavformat has already freed the context, and the caller gets a probe with nothing
  // filled in.
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return probe;
  avformat_find_stream_info(container, nullptr);
  const AVRational grid{1, ticksPerSecond};
  ReadChapters(*container, grid, probe);
  const int index = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // A negative index means there is no video stream; the chapters read above are still returned.
  if (index >= 0) {
    AVStream* stream = container->streams[index];
    probe.rate = stream->avg_frame_rate;
    // The container's word for it: the WebM keeps it as a display size, beside the codec.
    probe.sampleAspect = av_guess_sample_aspect_ratio(container, stream, nullptr);
    probe.level = stream->codecpar->level;
    probe.startTime = stream->start_time;
    ReadPackets(*container, index, grid, probe);
  }
  avformat_close_input(&container);
  return probe;
}

}  // namespace lumo::testing
