// The container of a video. The header waits for the first packet, and the chapters go in with the
// index at the end, when their ends are known: the MP4 muxer would otherwise make its chapter track
// of the few known at the start. No random identifiers or library versions go into the file, so
// the same run gives the same bytes.
#include "host/video/video_muxer.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <algorithm>

namespace lumo {

Status VideoMuxer::Open(const std::string& path, const char* muxer) {
  Result<OutputFile> opened = OutputFile::Open(path);
  if (!opened) return Fail(opened.error());
  return Open(std::move(opened).value(), muxer);
}

Status VideoMuxer::Open(OutputFile file, const char* muxer) {
  path_ = file.path();
  output_ = std::move(file);
  // A device, FIFO or standard output is written through its descriptor and cannot be read
  // back or seeked: the MP4 goes as fragments then, with its index at the front of each.
  straightThrough_ = output_->straightThrough();
  url_ = straightThrough_ ? "pipe:" + std::to_string(output_->fd()) : output_->writePath();
  AVFormatContext* rawContainer = nullptr;
  const int code = avformat_alloc_output_context2(&rawContainer, nullptr, muxer, url_.c_str());
  container_.reset(rawContainer);
  if (code < 0) return AvFailure("cannot make the container", code);
  container_->flags |= AVFMT_FLAG_BITEXACT;
  return {};
}

bool VideoMuxer::GlobalHeader() const {
  return (container_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

Status VideoMuxer::AddStream(const EncoderPlan& plan) {
  Result<CodecPtr> headerCodec = OpenEncoder(plan);
  if (!headerCodec) return Fail(headerCodec.error());
  format_ = plan.format;
  tickHz_ = plan.tickHz;
  stream_ = avformat_new_stream(container_.get(), nullptr);
  if (stream_ == nullptr) return AvFailure("cannot add the stream", AVERROR(ENOMEM));
  stream_->time_base = (*headerCodec)->time_base;
  stream_->avg_frame_rate = (*headerCodec)->framerate;
  stream_->sample_aspect_ratio = (*headerCodec)->sample_aspect_ratio;
  int code = avcodec_parameters_from_context(stream_->codecpar, headerCodec->get());
  if (code < 0) return AvFailure("cannot describe the stream", code);
  code = avio_open(&container_->pb, url_.c_str(), AVIO_FLAG_WRITE);
  if (code < 0) return AvFailure("cannot write " + path_, code);
  return {};
}

Status VideoMuxer::Write(AVPacket& packet) {
  if (!headerWritten_) {
    if (Status header = WriteHeader(); !header) return header;
  }
  av_packet_rescale_ts(&packet, AVRational{1, tickHz_}, stream_->time_base);
  packet.stream_index = stream_->index;
  const int written = av_write_frame(container_.get(), &packet);
  if (written < 0) return AvFailure("writing the video failed", written);
  return {};
}

Status VideoMuxer::Finish(const std::vector<VideoChapter>& chapters, int64_t endTick) {
  Status status = headerWritten_ ? Status() : WriteHeader();
  if (status) {
    AddChapters(chapters, endTick);
    const int code = av_write_trailer(container_.get());
    if (code < 0) status = AvFailure("writing the index failed", code);
  }
  if (Status closed = Close(); status && !closed) status = closed;
  // The file takes its name only now, with its index and chapters written and on the disk.
  if (status) status = output_->Commit();
  if (!status) output_->Abandon();
  return status;
}

void VideoMuxer::Abandon() {
  (void)Close();
  if (output_) output_->Abandon();
}

// Only the header's first attempt counts: a header that failed is not tried again.
Status VideoMuxer::WriteHeader() {
  headerWritten_ = true;
  AVDictionary* options = nullptr;
  if (format_ == VideoFormat::Mp4) {
    // A named file gets its index in front, so that it plays while it downloads: the muxer
    // moves it there in a second pass over the finished file, which needs the file by name. A
    // stream cannot be read back, so it goes as fragments, each with its own index.
    av_dict_set(&options, "movflags",
                straightThrough_ ? "frag_keyframe+empty_moov+default_base_moof" : "+faststart", 0);
  }
  const int code = avformat_write_header(container_.get(), &options);
  av_dict_free(&options);
  if (code < 0) return AvFailure("cannot write the header", code);
  return {};
}

// Chapters count in thousandths of a tick: an item that ended before the next retrace (so shows
// no frame of its own) gets the last thousandths before the chapter it shares that retrace with,
// since demuxers drop a chapter that starts where the one before it does.
void VideoMuxer::AddChapters(const std::vector<VideoChapter>& chapters, int64_t endTick) {
  constexpr int64_t kParts = 1000;
  std::vector<int64_t> starts(chapters.size());
  for (size_t i = chapters.size(); i-- > 0;) {
    starts[i] = chapters[i].start * kParts;
    if (i + 1 < chapters.size() && starts[i] >= starts[i + 1]) starts[i] = starts[i + 1] - 1;
  }
  for (size_t i = 0; i < chapters.size(); ++i) {
    auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (chapter == nullptr) return;
    chapter->id = static_cast<int64_t>(i) + 1;
    chapter->time_base = AVRational{1, tickHz_ * static_cast<int>(kParts)};
    av_dict_set(&chapter->metadata, "title", chapters[i].title.c_str(), 0);
    chapter->start = std::max<int64_t>(starts[i], 0);
    chapter->end =
        i + 1 < chapters.size() ? starts[i + 1] : std::max(endTick * kParts, chapter->start);
    int count = static_cast<int>(container_->nb_chapters);
    av_dynarray_add(&container_->chapters, &count, chapter);
    container_->nb_chapters = static_cast<unsigned>(count);
    if (container_->nb_chapters <= i) return;
  }
}

Status VideoMuxer::Close() {
  if (!container_ || container_->pb == nullptr) return {};
  const int code = avio_closep(&container_->pb);
  if (code < 0) return AvFailure("closing the video failed", code);
  return {};
}

}  // namespace lumo
