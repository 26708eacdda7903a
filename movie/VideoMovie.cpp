#include "movie/VideoMovie.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "movie/MovieFile.h"

namespace movie {
namespace {

std::string AvMessage(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Dictionary {
    AVDictionary* entries = nullptr;
    ~Dictionary() { av_dict_free(&entries); }
    void Set(const char* key, const char* value) { av_dict_set(&entries, key, value, 0); }
};

// FFmpeg writes through the movie file's own descriptor: the file is opened and locked once,
// and no file name is read as a protocol.
int WritePacket(void* opaque, std::uint8_t* bytes, int length) {
    const int fd = static_cast<MovieFile*>(opaque)->Descriptor();
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, static_cast<std::size_t>(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(n < 0 ? errno : ENOSPC);
        done += static_cast<int>(n);
    }
    return length;
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<MovieFile*>(opaque);
    if (whence == AVSEEK_SIZE) return file->Size();
    const off_t at = ::lseek(file->Descriptor(), static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

struct FormatDeleter {
    void operator()(AVFormatContext* format) const {
        if (format->pb) {
            av_freep(&format->pb->buffer);
            avio_context_free(&format->pb);
        }
        avformat_free_context(format);
    }
};
struct EncoderDeleter {
    void operator()(AVCodecContext* encoder) const { avcodec_free_context(&encoder); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Each palette index in studio-range BT.601, as the stream's colour tags say.
struct YuvColours {
    std::array<std::uint8_t, 256> y, u, v;
};

YuvColours ToYuv(const Palette& palette) {
    YuvColours yuv;
    auto level = [](double value) { return static_cast<std::uint8_t>(std::lround(value)); };
    for (std::size_t i = 0; i < 256; ++i) {
        const double r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
        yuv.y[i] = level(16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
        yuv.u[i] = level(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
        yuv.v[i] = level(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
    }
    return yuv;
}

// The picture, each pixel scale x scale, into the frame's 4:2:0 planes: a chroma sample is the
// mean of the four pixels it covers, at an even scale one picture pixel's own colour. A row that
// repeats the one above is copied.
void FillPlanes(std::span<const std::uint8_t> pixels, const YuvColours& yuv, int scale, AVFrame& frame) {
    const int width = kFrameWidth * scale, height = kFrameHeight * scale;
    auto pictureRow = [&](int y) { return pixels.data() + static_cast<std::ptrdiff_t>(y / scale) * kFrameWidth; };
    auto planeRow = [&](int plane, int y) {
        return frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
    };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = planeRow(0, y);
        if (y % scale != 0) {
            std::memcpy(row, planeRow(0, y - 1), static_cast<std::size_t>(width));
            continue;
        }
        const std::uint8_t* picture = pictureRow(y);
        // The default scale laid two bytes at a time, not through a call for each pixel.
        if (scale == 2) {
            for (int x = 0; x < kFrameWidth; ++x) row[2 * x] = row[2 * x + 1] = yuv.y[picture[x]];
        } else {
            for (int x = 0; x < width; ++x) row[x] = yuv.y[picture[x / scale]];
        }
    }
    const int chromaWidth = width / 2;
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* u = planeRow(1, y);
        std::uint8_t* v = planeRow(2, y);
        if (scale % 2 == 0) {
            if ((2 * y) % scale != 0) {
                std::memcpy(u, planeRow(1, y - 1), static_cast<std::size_t>(chromaWidth));
                std::memcpy(v, planeRow(2, y - 1), static_cast<std::size_t>(chromaWidth));
                continue;
            }
            const std::uint8_t* picture = pictureRow(2 * y);
            for (int x = 0; x < chromaWidth; ++x) {
                const std::uint8_t index = picture[2 * x / scale];
                u[x] = yuv.u[index];
                v[x] = yuv.v[index];
            }
            continue;
        }
        const std::uint8_t* top = pictureRow(2 * y);
        const std::uint8_t* bottom = pictureRow(2 * y + 1);
        for (int x = 0; x < chromaWidth; ++x) {
            const int left = 2 * x / scale, right = (2 * x + 1) / scale;
            const std::uint8_t a = top[left], b = top[right], c = bottom[left], d = bottom[right];
            u[x] = static_cast<std::uint8_t>((yuv.u[a] + yuv.u[b] + yuv.u[c] + yuv.u[d] + 2) / 4);
            v[x] = static_cast<std::uint8_t>((yuv.v[a] + yuv.v[b] + yuv.v[c] + yuv.v[d] + 2) / 4);
        }
    }
}

class VideoMovie final : public Movie {
public:
    VideoMovie(const std::filesystem::path& path, const Settings& settings) : file_(path, false), settings_(settings) {
        // The encoders' own notes would fill the terminal of every run; errors still come through.
        av_log_set_level(AV_LOG_ERROR);
        const AVCodec* codec = avcodec_find_encoder_by_name(EncoderName(settings.format));
        if (!codec) Fail(std::string("the installed FFmpeg has no ") + EncoderName(settings.format) + " encoder for " +
                         FormatName(settings.format));
        const int width = kFrameWidth * settings.scale;
        const int height = kFrameHeight * settings.scale;
        AVFormatContext* format = nullptr;
        if (avformat_alloc_output_context2(&format, nullptr, settings.format == Format::Mp4 ? "mp4" : "webm",
                                           nullptr) < 0)
            Fail("this FFmpeg cannot write " + std::string(FormatName(settings.format)));
        format_.reset(format);
        encoder_.reset(avcodec_alloc_context3(codec));
        if (!encoder_) Fail("out of memory");
        encoder_->width = width;
        encoder_->height = height;
        encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder_->time_base = {1, settings.fps};
        encoder_->framerate = {settings.fps, 1};
        // A key frame every second of movie: each fragment or cluster starts with one.
        encoder_->gop_size = settings.fps;
        // 320 x 200 shown at 4:3, as on the monitor the program was drawn for.
        encoder_->sample_aspect_ratio = {5, 6};
        encoder_->colorspace = AVCOL_SPC_SMPTE170M;
        encoder_->color_primaries = AVCOL_PRI_SMPTE170M;
        encoder_->color_trc = AVCOL_TRC_SMPTE170M;
        encoder_->color_range = AVCOL_RANGE_MPEG;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Dictionary codecOptions;
        if (settings.format == Format::Mp4) {
            // The cheapest preset, no frames held back (a kill loses none in the encoder) and one
            // thread: x264 keeps up with a frame every few turns on the movie's own thread while
            // the turns run on the other core. Quality comes from the low CRF instead.
            codecOptions.Set("preset", "ultrafast");
            codecOptions.Set("tune", "zerolatency");
            codecOptions.Set("crf", "16");
            codecOptions.Set("threads", "1");
        } else {
            codecOptions.Set("deadline", "realtime");
            codecOptions.Set("cpu-used", "8");
            codecOptions.Set("crf", "16");
            codecOptions.Set("b", "0");
            // VP9 is the slow one even at its fastest: rows on two threads, as the turns mostly
            // wait for it.
            codecOptions.Set("row-mt", "1");
            codecOptions.Set("threads", "2");
            codecOptions.Set("lag-in-frames", "0");  // no frames held back for a kill to lose
        }
        if (const int e = avcodec_open2(encoder_.get(), codec, &codecOptions.entries); e < 0)
            Fail(std::string("cannot start the ") + EncoderName(settings.format) + " encoder: " + AvMessage(e));
        stream_ = avformat_new_stream(format_.get(), nullptr);
        if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, encoder_.get()) < 0) Fail("out of memory");
        stream_->time_base = encoder_->time_base;
        stream_->sample_aspect_ratio = encoder_->sample_aspect_ratio;

        constexpr int kBufferBytes = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
        if (!buffer) Fail("out of memory");
        format_->pb = avio_alloc_context(buffer, kBufferBytes, 1, &file_, nullptr, WritePacket, Seek);
        if (!format_->pb) {
            av_free(buffer);
            Fail("out of memory");
        }
        Dictionary muxerOptions;
        if (settings.format == Format::Mp4) muxerOptions.Set("movflags", "frag_keyframe+empty_moov+default_base_moof");
        if (const int e = avformat_write_header(format_.get(), &muxerOptions.entries); e < 0)
            Fail("cannot write: " + AvMessage(e));
        avio_flush(format_->pb);

        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_) Fail("out of memory");
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = width;
        frame_->height = height;
        if (av_frame_get_buffer(frame_.get(), 0) < 0) Fail("out of memory");
    }

    ~VideoMovie() override {
        if (!finished_ && format_ && format_->pb) {
            try {
                Finish();
            } catch (const MovieError&) {
            }
        }
    }

    void AddFrame(std::span<const std::uint8_t> pixels, const Palette& palette, std::int32_t) override {
        if (pixels.size() != static_cast<std::size_t>(kFrameWidth * kFrameHeight))
            Fail("a frame of " + std::to_string(pixels.size()) + " pixels");
        // The colours are worked out again only when the palette changes.
        if (!yuv_ || palette != yuvPalette_) {
            yuv_ = ToYuv(palette);
            yuvPalette_ = palette;
        }
        if (av_frame_make_writable(frame_.get()) < 0) Fail("out of memory");
        FillPlanes(pixels, *yuv_, settings_.scale, *frame_);
        frame_->pts = frames_;
        Encode(frame_.get());
        ++frames_;
    }

    void Finish() override {
        if (finished_) return;
        finished_ = true;
        Encode(nullptr);
        if (const int e = av_write_trailer(format_.get()); e < 0) Fail("cannot write: " + AvMessage(e));
        avio_flush(format_->pb);
        if (format_->pb->error < 0) Fail("cannot write: " + AvMessage(format_->pb->error));
    }

    std::int64_t Frames() const override { return frames_; }

private:
    [[noreturn]] void Fail(const std::string& problem) const { throw MovieError(file_.Name() + ": " + problem); }

    void Encode(const AVFrame* frame) {
        if (const int e = avcodec_send_frame(encoder_.get(), frame); e < 0) Fail("cannot encode: " + AvMessage(e));
        for (;;) {
            const int e = avcodec_receive_packet(encoder_.get(), packet_.get());
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) break;
            if (e < 0) Fail("cannot encode: " + AvMessage(e));
            // What came before a key frame is closed and flushed: a kill loses at most a second.
            if ((packet_->flags & AV_PKT_FLAG_KEY) && packets_ > 0) av_write_frame(format_.get(), nullptr);
            packet_->duration = 1;
            av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            const int w = av_write_frame(format_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (w < 0) Fail("cannot write: " + AvMessage(w));
            ++packets_;
        }
        avio_flush(format_->pb);
        if (format_->pb->error < 0) Fail("cannot write: " + AvMessage(format_->pb->error));
    }

    MovieFile file_;
    Settings settings_;
    std::unique_ptr<AVFormatContext, FormatDeleter> format_;
    std::unique_ptr<AVCodecContext, EncoderDeleter> encoder_;
    AVStream* stream_ = nullptr;  // owned by format_
    std::optional<YuvColours> yuv_;
    Palette yuvPalette_{};
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    std::int64_t frames_ = 0;
    std::int64_t packets_ = 0;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<Movie> OpenVideoMovie(const std::filesystem::path& file, const Settings& settings) {
    return std::make_unique<VideoMovie>(file, settings);
}

}  // namespace movie
