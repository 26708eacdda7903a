// Reads movies back for the tests: GIF frames composed as a player shows them (giflib), MP4 and
// WebM frames decoded to RGB (libavformat, libavcodec), and the PSNR between two pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A picture of 8-bit red, green, blue per pixel.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

struct DecodedMovie {
    std::vector<RgbPicture> frames;
    std::vector<int> delays;        // GIF: hundredths of a second per frame
    int sarNum = 0, sarDen = 0;     // MP4/WebM: pixel aspect of the stream
    double fps = 0;                 // MP4/WebM: frames a second of the stream
    std::string error;              // why decoding stopped early, if it did
};

// Every whole frame of a GIF, each composed over the ones before it.
DecodedMovie DecodeGif(const std::filesystem::path& file);
// Every frame an MP4 or WebM file yields, up to the first damage.
DecodedMovie DecodeVideo(const std::filesystem::path& file);
// Peak signal-to-noise ratio in dB over all channels; infinity for equal pictures.
double Psnr(const RgbPicture& a, const RgbPicture& b);

}  // namespace testing_support
