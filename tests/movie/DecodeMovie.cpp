/*
 * Decodes the movies the program writes so tests can compare them with --shot pictures. DecodeGif
 * reads a whole GIF with giflib and paints each frame onto one running RGB canvas, so later frames
 * show what earlier ones left. DecodeVideo demuxes the single stream with libavformat, decodes it
 * with libavcodec and converts each frame to RGB24 with libswscale. Both return the frames they
 * got and put any failure into error instead of throwing, and Psnr scores two pictures against
 * each other.
 */
#include "tests/movie/DecodeMovie.h"

#include <gif_lib.h>

#include <cmath>
#include <limits>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace testing_support {

DecodedMovie DecodeGif(const std::filesystem::path& file) {
    DecodedMovie movie;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif) {
        movie.error = GifErrorString(error);
        return movie;
    }
    // DGifSlurp can fail partway; the images it read are kept and the error text recorded.
    if (DGifSlurp(gif) == GIF_ERROR) movie.error = GifErrorString(gif->Error);
    // Starts black and is reused for every frame, so each frame is drawn over the ones before it.
    RgbPicture canvas{gif->SWidth, gif->SHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 3)};
    // A frame cut short by an error is not whole: only the ones before the failing one count.
    const int whole = movie.error.empty() ? gif->ImageCount : std::max(0, gif->ImageCount - 1);
    for (int i = 0; i < whole; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        // Set before the lookup so a frame with no graphics control block has no transparent index
        // and a delay of 0.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        // A frame's own colour map wins over the global one; with neither, the frame changes no
        // pixel.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                const int cx = d.Left + x, cy = d.Top + y;
                // Transparent pixels, pixels past the canvas and indices outside the map are
                // skipped, leaving the earlier frame's pixel showing.
                if (index == control.TransparentColor || cx >= canvas.width || cy >= canvas.height || !map ||
                    index >= map->ColorCount)
                    continue;
                std::uint8_t* p = &canvas.rgb[(static_cast<std::size_t>(cy) * canvas.width + cx) * 3];
                p[0] = map->Colors[index].Red;
                p[1] = map->Colors[index].Green;
                p[2] = map->Colors[index].Blue;
            }
        // Pushes a copy, so the canvas keeps composing the next frame.
        movie.frames.push_back(canvas);
        movie.delays.push_back(control.DelayTime);
    }
    DGifCloseFile(gif, &error);
    return movie;
}

DecodedMovie DecodeVideo(const std::filesystem::path& file) {
    DecodedMovie movie;
    AVFormatContext* format = nullptr;
    // The file: prefix makes libavformat treat the path as a local file even if it contains a
    // colon.
    if (avformat_open_input(&format, ("file:" + file.string()).c_str(), nullptr, nullptr) < 0) {
        movie.error = "cannot open";
        return movie;
    }
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatOwner(format, [](AVFormatContext* f) {
        avformat_close_input(&f);
    });
    // Only files holding exactly one stream are decoded.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        movie.error = "no stream";
        return movie;
    }
    AVStream* stream = format->streams[0];
    const AVRational sar = av_guess_sample_aspect_ratio(format, stream, nullptr);
    movie.sarNum = sar.num;
    movie.sarDen = sar.den;
    // Uses the average frame rate when it is known, else the stream's real base frame rate.
    movie.fps = av_q2d(stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate);
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(avcodec_alloc_context3(codec),
                                                                        [](AVCodecContext* c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (!codec || avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        movie.error = "no decoder";
        return movie;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    // Drains every frame the decoder has ready; the scaler keeps the size with SWS_POINT and only
    // converts the pixel format to packed RGB24.
    auto receive = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame) == 0) {
            RgbPicture picture{frame->width, frame->height,
                               std::vector<std::uint8_t>(static_cast<std::size_t>(frame->width) * frame->height * 3)};
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
            std::uint8_t* out[4] = {picture.rgb.data(), nullptr, nullptr, nullptr};
            const int stride[4] = {frame->width * 3, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out, stride);
            movie.frames.push_back(std::move(picture));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        // A rejected packet is recorded in error, but reading and decoding go on.
        if (avcodec_send_packet(decoder.get(), packet) < 0) movie.error = "bad packet";
        av_packet_unref(packet);
        receive();
    }
    // A null packet tells the decoder no more input follows, so the last receive gets the frames
    // it still holds.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return movie;
}

double Psnr(const RgbPicture& a, const RgbPicture& b) {
    // Pictures of different sizes score 0.
    if (a.width != b.width || a.height != b.height) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
        sum += d * d;
    }
    if (sum == 0) return std::numeric_limits<double>::infinity();
    // e.g. if every byte differs by 1, sum equals the byte count and the result is 10 *
    // log10(65025), about 48.1 dB.
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.rgb.size()) / sum);
}

}  // namespace testing_support
