// The movie service's FFmpeg decoder (core/movie_decoder.h): libavformat reads the movie's byte
// range through a bounded reader (no other file or address is ever opened: the demuxers' own
// opening of further resources is refused), libavcodec decodes the first video stream and the
// first audio stream, libswscale turns pictures other than PAL8 and RGB 5-6-5 into 5-6-5, and
// libswresample turns sound other than 16-bit samples into them (at most two channels).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/movie_decoder.h"
#include "plat/wav.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat::detail {

namespace {

constexpr int kIoBufferSize = 16384;
// Bounds the packet count in start(), so a very long stream cannot keep the opening busy without
// end.
constexpr uint32_t kMaxFrames = 1000000;

int read_packet(void* opaque, uint8_t* out, int size);
int64_t seek(void* opaque, int64_t offset, int whence);

// Installed as the format context's io_open hook, which demuxers call for further resources; the
// negative result makes that request fail.
int refuse_io_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// One movie being decoded. start() must succeed before decode() is called; rewind() tears the
// FFmpeg objects down and builds them again. The I/O callbacks receive `this` as their opaque
// pointer, so the object has to stay at one address while it is open.
class FfmpegDecoder final : public MovieDecoder {
 public:
  FfmpegDecoder(const MovieSource& source, const char* name) : source_(source), name_(name) {}
  // The scaler is freed here and not in close(), because it depends on the picture size and format
  // alone and can be reused after a rewind.
  ~FfmpegDecoder() override {
    close();
    sws_freeContext(scale_);
  }

  // Opens, learns the picture's format from the first frame and counts the frames.
  bool start() {
    if (!open()) return false;
    info_.width = video_->width;
    info_.height = video_->height;
    // These limits hold before any picture is decoded; decode() later writes width times height
    // elements into the caller's buffers.
    if (info_.width <= 0 || info_.height <= 0 || info_.width > kMovieMaxSide || info_.height > kMovieMaxSide)
      return false;
    // The first frame decides whether the movie is paletted.
    const int got = receive_video();
    if (got <= 0) return false;
    info_.paletted = frame_->format == AV_PIX_FMT_PAL8;
    if (frame_->width != info_.width || frame_->height != info_.height) return false;
    // Count the video packets: those sent so far and the rest.
    uint32_t frames = std::max<uint32_t>(video_packets_, 1);
    AVPacket* packet = av_packet_alloc();
    if (!packet) return false;
    while (frames < kMaxFrames && av_read_frame(format_, packet) >= 0) {
      if (packet->stream_index == video_index_) ++frames;
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    info_.frames = frames;
    // The first picture and its sound have been consumed and the count has read on through the
    // file, so the movie is opened afresh for the first decode().
    return rewind();
  }

  const MovieInfo& info() const override { return info_; }

  // Delivers the next picture as tightly packed rows, in `indices` and `palette` for a paletted
  // movie or in `pixels` otherwise. Sound met on the way is appended to `sound`, which may be
  // null. False means the end of the movie as well as an error.
  bool decode(uint8_t* indices, uint16_t* pixels, uint8_t* palette, std::vector<int16_t>* sound) override {
    sound_ = sound;
    const int got = receive_video();
    // Cleared at once, so no pointer to the caller's vector outlives the call.
    sound_ = nullptr;
    if (got <= 0) return false;
    // The caller's buffers follow the size in info_, so a stream that changes its size midway is
    // refused.
    if (frame_->width != info_.width || frame_->height != info_.height) return false;
    const int w = info_.width, h = info_.height;
    if (info_.paletted) {
      if (frame_->format != AV_PIX_FMT_PAL8 || !indices) return false;
      // linesize may be larger than the width because of padding, hence a copy per row instead of
      // one block.
      for (int y = 0; y < h; ++y) std::memcpy(indices + static_cast<size_t>(y) * w, frame_->data[0] + y * frame_->linesize[0], w);
      // PAL8 keeps its palette in data[1] as 256 native 32-bit ARGB words: 0xFF102030 yields 0x10,
      // 0x20, 0x30, and alpha is dropped.
      const auto* entries = reinterpret_cast<const uint32_t*>(frame_->data[1]);
      for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<uint8_t>(entries[i] >> 16);
        palette[3 * i + 1] = static_cast<uint8_t>(entries[i] >> 8);
        palette[3 * i + 2] = static_cast<uint8_t>(entries[i]);
      }
      return true;
    }
    if (!pixels) return false;
    if (frame_->format == AV_PIX_FMT_RGB565LE) {
      for (int y = 0; y < h; ++y)
        std::memcpy(pixels + static_cast<size_t>(y) * w, frame_->data[0] + y * frame_->linesize[0], static_cast<size_t>(w) * 2);
      return true;
    }
    // Returns the same context while size and format stay the same and replaces it when they
    // change. Source and target sizes are equal, so point sampling loses nothing.
    scale_ = sws_getCachedContext(scale_, w, h, static_cast<AVPixelFormat>(frame_->format), w, h, AV_PIX_FMT_RGB565LE,
                                  SWS_POINT, nullptr, nullptr, nullptr);
    if (!scale_) return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
    int strides[4] = {w * 2, 0, 0, 0};
    return sws_scale(scale_, frame_->data, frame_->linesize, 0, h, planes, strides) == h;
  }

  // Reopens instead of seeking, so demuxer, codecs and resampler all start without leftovers of
  // the earlier run.
  bool rewind() override {
    close();
    return open();
  }

  // Byte offset of the next read in the source, moved by read_packet() and seek() alone once
  // open() has set it to zero.
  int64_t position = 0;
  const MovieSource& source() const { return source_; }

 private:
  // A failure may leave some members set; they are not undone here but by close(), which the
  // destructor and rewind() call.
  bool open() {
    position = 0;
    video_packets_ = 0;
    draining_ = false;
    // FFmpeg may free this buffer and put another in its place, for example while probing. It must
    // therefore come from av_malloc, and close() frees io_->buffer instead of this pointer.
    io_buffer_ = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!io_buffer_) return false;
    io_ = avio_alloc_context(io_buffer_, kIoBufferSize, 0, this, read_packet, nullptr, seek);
    if (!io_) {
      av_free(io_buffer_);
      io_buffer_ = nullptr;
      return false;
    }
    io_->seekable = AVIO_SEEKABLE_NORMAL;
    const AVInputFormat* format = nullptr;
    if (av_probe_input_buffer2(io_, &format, name_.c_str(), nullptr, 0, 0) < 0 || !format) return false;
    format_ = avformat_alloc_context();
    if (!format_) return false;
    format_->pb = io_;
    // With this flag avformat_close_input() leaves io_ alone, and close() releases it afterwards.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->io_open = refuse_io_open;
    if (avformat_open_input(&format_, name_.c_str(), format, nullptr) < 0) {
      format_ = nullptr;  // freed by the failed open
      return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) return false;
    video_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video_index_ < 0) return false;
    if (!open_codec(format_->streams[video_index_], &video_)) return false;
    AVRational rate = av_guess_frame_rate(format_, format_->streams[video_index_], nullptr);
    // Accepts about 1 to 120 pictures a second and keeps the exact fraction: 30000/1001 passes
    // with the integer quotient 29, while 1/2 fails because num is below den and becomes 15/1.
    if (rate.num > 0 && rate.den > 0 && rate.num / rate.den <= 120 && rate.num >= rate.den) {
      info_.rate_num = static_cast<uint32_t>(rate.num);
      info_.rate_den = static_cast<uint32_t>(rate.den);
    } else {
      info_.rate_num = 15;
      info_.rate_den = 1;
    }
    audio_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, video_index_, nullptr, 0);
    // Sound that cannot be decoded does not fail the movie: with index -1 its packets are skipped.
    if (audio_index_ >= 0 && !open_audio()) audio_index_ = -1;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    audio_frame_ = av_frame_alloc();
    return packet_ && frame_ && audio_frame_;
  }

  bool open_codec(AVStream* stream, AVCodecContext** out) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return false;
    *out = context;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) return false;
    context->thread_count = 1;
    return avcodec_open2(context, codec, nullptr) >= 0;
  }

  bool open_audio() {
    if (!open_codec(format_->streams[audio_index_], &audio_)) {
      avcodec_free_context(&audio_);
      return false;
    }
    const int rate = audio_->sample_rate;
    const int channels = audio_->ch_layout.nb_channels;
    if (rate < static_cast<int>(kWavMinRate) || rate > static_cast<int>(kWavMaxRate) || channels < 1) {
      avcodec_free_context(&audio_);
      return false;
    }
    info_.has_sound = true;
    info_.sound_rate = static_cast<uint32_t>(rate);
    info_.sound_channels = std::min(channels, 2);
    // Interleaved 16-bit sound with one or two channels is copied as it is, and resample_ stays
    // null to tell decode_audio() so. Planar samples or more channels go through the resampler;
    // six channels come out as two at the same rate.
    const bool packed16 = audio_->sample_fmt == AV_SAMPLE_FMT_S16 && channels <= 2;
    if (!packed16) {
      AVChannelLayout out_layout;
      av_channel_layout_default(&out_layout, info_.sound_channels);
      const int made = swr_alloc_set_opts2(&resample_, &out_layout, AV_SAMPLE_FMT_S16, rate, &audio_->ch_layout,
                                           audio_->sample_fmt, rate, 0, nullptr);
      av_channel_layout_uninit(&out_layout);
      if (made < 0 || swr_init(resample_) < 0) {
        swr_free(&resample_);
        avcodec_free_context(&audio_);
        info_.has_sound = false;
        return false;
      }
    }
    return true;
  }

  // Works on a partly opened object and when called twice, since the pointers are null after
  // freeing. The demuxer goes before io_, which it still refers to.
  void close() {
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    swr_free(&resample_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    av_frame_free(&audio_frame_);
    if (format_) avformat_close_input(&format_);
    format_ = nullptr;
    if (io_) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    } else if (io_buffer_) {
      av_free(io_buffer_);
    }
    io_buffer_ = nullptr;
    video_index_ = audio_index_ = -1;
  }

  // 1 with a frame in frame_, 0 at the end, -1 on an error.
  int receive_video() {
    // Takes a finished picture if there is one and feeds a single packet when the codec asks for
    // more, so a call may read several packets, sound included.
    for (;;) {
      const int r = avcodec_receive_frame(video_, frame_);
      if (r == 0) return 1;
      if (r == AVERROR_EOF) return 0;
      if (r != AVERROR(EAGAIN)) return -1;
      if (draining_) return 0;
      const int read = av_read_frame(format_, packet_);
      if (read < 0) {
        // A failed read counts as the end. The null packet makes the codec release the pictures it
        // still holds back, and later calls return those until none is left.
        draining_ = true;
        if (avcodec_send_packet(video_, nullptr) < 0) return 0;
        continue;
      }
      int sent = 0;
      if (packet_->stream_index == video_index_) {
        sent = avcodec_send_packet(video_, packet_);
        ++video_packets_;
      }
      else if (packet_->stream_index == audio_index_ && audio_)
        decode_audio(packet_);
      av_packet_unref(packet_);
      // The error is reported after the unref, so the packet's data is not leaked.
      if (sent < 0) return -1;
    }
  }

  // Sound errors are dropped here and do not stop the picture. With sound_ null, as during
  // start(), samples are decoded and discarded.
  void decode_audio(const AVPacket* packet) {
    if (avcodec_send_packet(audio_, packet) < 0) return;
    while (avcodec_receive_frame(audio_, audio_frame_) == 0) {
      const int frames = audio_frame_->nb_samples;
      if (sound_ && frames > 0) {
        const size_t channels = static_cast<size_t>(info_.sound_channels);
        if (!resample_) {
          const auto* samples = reinterpret_cast<const int16_t*>(audio_frame_->data[0]);
          // nb_samples counts per channel: 1024 stereo samples append 2048 values.
          sound_->insert(sound_->end(), samples, samples + static_cast<size_t>(frames) * channels);
        } else {
          const size_t at = sound_->size();
          // An upper bound that includes samples buffered in the resampler. The vector grows to
          // it, and shrinks to what was really made; a failed conversion adds nothing.
          const int room = swr_get_out_samples(resample_, frames);
          if (room > 0) {
            sound_->resize(at + static_cast<size_t>(room) * channels);
            uint8_t* out = reinterpret_cast<uint8_t*>(sound_->data() + at);
            const int made = swr_convert(resample_, &out, room, const_cast<const uint8_t**>(audio_frame_->extended_data),
                                         frames);
            sound_->resize(at + static_cast<size_t>(std::max(made, 0)) * channels);
          }
        }
      }
      av_frame_unref(audio_frame_);
    }
  }

  MovieSource source_;
  std::string name_;
  MovieInfo info_;
  uint8_t* io_buffer_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwsContext* scale_ = nullptr;
  SwrContext* resample_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVFrame* audio_frame_ = nullptr;
  int video_index_ = -1, audio_index_ = -1;
  bool draining_ = false;
  uint32_t video_packets_ = 0;
  std::vector<int16_t>* sound_ = nullptr;
};

// Maps the source's result to FFmpeg's rules: negative becomes an I/O error, and zero becomes end
// of file, because a plain zero is not an end marker.
int read_packet(void* opaque, uint8_t* out, int size) {
  auto* decoder = static_cast<FfmpegDecoder*>(opaque);
  if (size <= 0) return 0;
  const int64_t got = decoder->source().read(static_cast<uint64_t>(decoder->position), out, static_cast<uint64_t>(size));
  if (got < 0) return AVERROR(EIO);
  if (got == 0) return AVERROR_EOF;
  decoder->position += got;
  return static_cast<int>(got);
}

int64_t seek(void* opaque, int64_t offset, int whence) {
  auto* decoder = static_cast<FfmpegDecoder*>(opaque);
  const auto size = static_cast<int64_t>(decoder->source().size);
  int64_t target = 0;
  // AVSEEK_FORCE is a hint bit on top of the mode and is masked off before the comparison.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      // A question about the length; the position stays where it is.
      return size;
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = decoder->position + offset;
      break;
    case SEEK_END:
      target = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  // The end itself is a valid target, and the next read there reports end of file. A refused seek
  // leaves the position unchanged.
  if (target < 0 || target > size) return AVERROR(EINVAL);
  decoder->position = target;
  return target;
}

}  // namespace

std::unique_ptr<MovieDecoder> open_ffmpeg_decoder(const MovieSource& source, const char* name) {
  // The static runs its initialiser once, even with several threads. The log level it sets applies
  // to the whole process.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
  auto decoder = std::make_unique<FfmpegDecoder>(source, name);
  if (!decoder->start()) return nullptr;
  return decoder;
}

bool ffmpeg_decoder_built() { return true; }

}  // namespace plat::detail
