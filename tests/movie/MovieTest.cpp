#include "movie/Movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "tests/app/TestDir.h"
#include "tests/movie/DecodeMovie.h"

namespace {

using movie::Format;
using movie::kFrameHeight;
using movie::kFrameWidth;
using movie::Palette;
using testing_support::DecodedMovie;
using testing_support::RgbPicture;
using testing_support::TestDir;
using Pixels = std::vector<std::uint8_t>;

Palette RandomPalette(unsigned seed) {
    std::mt19937 random(seed);
    Palette p{};
    for (auto& level : p) level = static_cast<std::uint8_t>(random() & 0xFF);
    return p;
}

// A ground of colour bands with a few moving blocks: changes in a part of the picture, as turns make.
Pixels Scene(int step) {
    Pixels pixels(static_cast<std::size_t>(kFrameWidth * kFrameHeight));
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) pixels[static_cast<std::size_t>(y * kFrameWidth + x)] = static_cast<std::uint8_t>(16 + y / 25);
    for (int b = 0; b < 6; ++b) {
        const int bx = (40 * b + 7 * step) % (kFrameWidth - 12), by = (30 * b + 3 * step) % (kFrameHeight - 12);
        for (int y = by; y < by + 12; ++y)
            for (int x = bx; x < bx + 12; ++x) pixels[static_cast<std::size_t>(y * kFrameWidth + x)] = static_cast<std::uint8_t>(100 + b * 20);
    }
    return pixels;
}

RgbPicture Expected(const Pixels& pixels, const Palette& palette, int scale) {
    RgbPicture picture{kFrameWidth * scale, kFrameHeight * scale, {}};
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int index = pixels[static_cast<std::size_t>((y / scale) * kFrameWidth + x / scale)];
            for (int c = 0; c < 3; ++c)
                picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3 + c] = palette[static_cast<std::size_t>(index * 3 + c)];
        }
    return picture;
}

struct Frame {
    Pixels pixels;
    Palette palette;
    std::int32_t turn = 0;
};

void Write(const std::filesystem::path& file, const movie::Settings& settings, bool continuing,
           const std::vector<Frame>& frames) {
    auto m = movie::OpenMovie(file, settings, continuing);
    for (const Frame& f : frames) m->AddFrame(f.pixels, f.palette, f.turn);
    m->Finish();
}

void ExpectFrames(const DecodedMovie& decoded, const std::vector<Frame>& frames, int scale) {
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(decoded.frames[i].rgb == Expected(frames[i].pixels, frames[i].palette, scale).rgb) << "frame " << i;
}

TEST(MovieFormat, ExtensionPicksTheFormat) {
    EXPECT_EQ(movie::FormatOfFile("run.gif"), Format::Gif);
    EXPECT_EQ(movie::FormatOfFile("a/RUN.GIF"), Format::Gif);
    EXPECT_EQ(movie::FormatOfFile("run.Mp4"), Format::Mp4);
    EXPECT_EQ(movie::FormatOfFile("run.webm"), Format::WebM);
    for (const char* name : {"run", "run.avi", "gif", "run.gif.bak", ".gif/x"})
        EXPECT_FALSE(movie::FormatOfFile(name)) << name;
}

// Each kind of change between frames decodes to exactly the frame given: the first, a small
// change, no change, a change everywhere, a palette change, every index in use in the changed part.
TEST(GifMovie, EveryFrameDecodesExactly) {
    const Palette world = RandomPalette(1);
    Palette tinted = world;
    tinted[300] ^= 0x55;
    Pixels allIndices = Scene(3);
    for (int i = 0; i < 256 * 4; ++i) allIndices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    Pixels everywhere(kFrameWidth * kFrameHeight, 7);
    const std::vector<Frame> frames = {{Scene(0), world},     {Scene(1), world}, {Scene(1), world},
                                       {everywhere, world},   {Scene(2), world}, {Scene(2), tinted},
                                       {Scene(3), tinted},    {allIndices, world}, {Scene(4), world}};
    for (const int scale : {1, 3}) {
        TestDir dir;
        Write(dir / "m.gif", {Format::Gif, 30, scale}, false, frames);
        SCOPED_TRACE(scale);
        ExpectFrames(testing_support::DecodeGif(dir / "m.gif"), frames, scale);
    }
}

TEST(GifMovie, SmallChangesStaySmall) {
    TestDir dir;
    const Palette world = RandomPalette(2);
    auto m = movie::OpenMovie(dir / "m.gif", {Format::Gif, 30, 1}, false);
    m->AddFrame(Scene(0), world, 0);
    const auto first = std::filesystem::file_size(dir / "m.gif");
    Pixels one = Scene(0);
    one[12345] ^= 1;
    m->AddFrame(one, world, 1);
    EXPECT_LT(std::filesystem::file_size(dir / "m.gif") - first, 60u);
}

TEST(GifMovie, DelaysAddUpToTheFrameRate) {
    TestDir dir;
    std::vector<Frame> frames(30, Frame{Scene(0), RandomPalette(3)});
    Write(dir / "m.gif", {Format::Gif, 30, 1}, false, frames);
    const DecodedMovie decoded = testing_support::DecodeGif(dir / "m.gif");
    ASSERT_EQ(decoded.delays.size(), 30u);
    int sum = 0;
    for (int d : decoded.delays) {
        EXPECT_GE(d, 3);
        EXPECT_LE(d, 4);
        sum += d;
    }
    EXPECT_EQ(sum, 100);
}

// After every frame the file is a whole GIF: a kill at any moment leaves one that plays.
TEST(GifMovie, EndsInATrailerAfterEveryFrame) {
    TestDir dir;
    const Palette world = RandomPalette(4);
    auto m = movie::OpenMovie(dir / "m.gif", {Format::Gif, 30, 1}, false);
    for (int i = 0; i < 4; ++i) {
        m->AddFrame(Scene(i), world, i);
        const std::string bytes = testing_support::ReadFile(dir / "m.gif");
        ASSERT_EQ(bytes.back(), '\x3B');
        const DecodedMovie decoded = testing_support::DecodeGif(dir / "m.gif");
        EXPECT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.frames.size(), static_cast<std::size_t>(i + 1));
    }
}

// A continued run goes on in the same file: after a clean end, after a kill that cut the file
// inside a frame, and after a kill that left only the head.
TEST(GifMovie, ContinuesAfterTheLastWholeFrame) {
    const Palette world = RandomPalette(5);
    const std::vector<Frame> before = {{Scene(0), world, 0}, {Scene(1), world, 10}, {Scene(2), world, 20}};
    const std::vector<Frame> after = {{Scene(5), world, 50}, {Scene(6), world, 60}};
    struct Case {
        const char* name;
        std::size_t cutBytes;  // taken off the end of the first run's file
        std::size_t kept;      // frames of the first run left
    };
    for (const Case c : {Case{"whole", 0, 3}, Case{"trailer gone", 1, 3}, Case{"inside the last frame", 40, 2}}) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        Write(dir / "m.gif", {Format::Gif, 30, 2}, false, before);
        std::string bytes = testing_support::ReadFile(dir / "m.gif");
        bytes.resize(bytes.size() - c.cutBytes);
        testing_support::WriteFile(dir / "m.gif", bytes);
        // The turn of the last whole frame, which a continued world does not take again.
        EXPECT_EQ(movie::OpenMovie(dir / "m.gif", {Format::Gif, 30, 2}, true)->LastTurn(), before[c.kept - 1].turn);
        Write(dir / "m.gif", {Format::Gif, 30, 2}, true, after);
        std::vector<Frame> all(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(c.kept));
        all.insert(all.end(), after.begin(), after.end());
        ExpectFrames(testing_support::DecodeGif(dir / "m.gif"), all, 2);
    }
}

// What cannot go on is named, and the file is left as it was.
TEST(GifMovie, RefusesToContinueAnotherFile) {
    const Palette world = RandomPalette(6);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    TestDir other;
    Write(other / "m.gif", {Format::Gif, 30, 1}, false, {{Scene(0), world}});
    for (const Case& c : {Case{"not a GIF", "PNG and more", "not a GIF file"},
                          Case{"another size", testing_support::ReadFile(other / "m.gif"), "--movie-scale 1, not 2"}}) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        testing_support::WriteFile(dir / "m.gif", c.bytes);
        try {
            movie::OpenMovie(dir / "m.gif", {Format::Gif, 30, 2}, true);
            ADD_FAILURE() << "opened";
        } catch (const movie::MovieError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("m.gif"), std::string::npos) << e.what();
        }
        EXPECT_EQ(testing_support::ReadFile(dir / "m.gif"), c.bytes);
    }
}

TEST(MovieFile, ASecondRunCannotWriteTheSameMovie) {
    TestDir dir;
    auto first = movie::OpenMovie(dir / "m.gif", {Format::Gif, 30, 1}, false);
    first->AddFrame(Scene(0), RandomPalette(7), 0);
    const std::string bytes = testing_support::ReadFile(dir / "m.gif");
    for (const Format format : {Format::Gif, Format::Mp4}) {
        EXPECT_THROW(movie::OpenMovie(dir / "m.gif", {format, 30, 1}, false), movie::MovieError);
    }
    EXPECT_EQ(testing_support::ReadFile(dir / "m.gif"), bytes);
}

TEST(MovieFile, AFolderOrADeviceIsNamed) {
    TestDir dir;
    std::filesystem::create_directory(dir / "sub.gif");
    for (const std::filesystem::path& file : {dir / "sub.gif", std::filesystem::path("/dev/null"), dir / "none" / "m.gif"}) {
        try {
            movie::OpenMovie(file, {Format::Gif, 30, 1}, false);
            ADD_FAILURE() << file;
        } catch (const movie::MovieError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(file.string() + ": ", 0), 0u) << e.what();
        }
    }
}

// The lossy formats: every frame comes back, at the 4:3 pixel aspect, within the PSNR bound of
// the exact picture (the README states the same bound).
constexpr double kMinPsnr = 35.0;

class VideoMovieTest : public ::testing::TestWithParam<Format> {};

TEST_P(VideoMovieTest, FramesComeBackWithinThePsnrBound) {
    if (!movie::HasEncoder(GetParam())) GTEST_SKIP() << movie::EncoderName(GetParam()) << " missing";
    TestDir dir;
    const std::filesystem::path file = dir / (GetParam() == Format::Mp4 ? "m.mp4" : "m.webm");
    const Palette world = RandomPalette(8);
    std::vector<Frame> frames;
    for (int i = 0; i < 40; ++i) frames.push_back({Scene(i), world});
    Write(file, {GetParam(), 25, 2}, false, frames);
    const DecodedMovie decoded = testing_support::DecodeVideo(file);
    ASSERT_EQ(decoded.frames.size(), frames.size()) << decoded.error;
    // 4:3 shown; Matroska keeps the shown width in whole pixels (533 of 640).
    ASSERT_GT(decoded.sarDen, 0);
    EXPECT_NEAR(static_cast<double>(decoded.sarNum) / decoded.sarDen, 5.0 / 6.0, 0.002) << decoded.sarNum << ":" << decoded.sarDen;
    EXPECT_NEAR(decoded.fps, 25.0, 0.01);
    double worst = 1000;
    for (std::size_t i = 0; i < frames.size(); ++i)
        worst = std::min(worst, testing_support::Psnr(decoded.frames[i], Expected(frames[i].pixels, world, 2)));
    EXPECT_GE(worst, kMinPsnr);
    RecordProperty("worst_psnr_db", std::to_string(worst));
}

// A kill loses at most the frames since the last flush: a copy of the file taken while the movie
// is still open plays every frame of the closed fragments or clusters.
TEST_P(VideoMovieTest, AnOpenMoviePlaysUpToTheLastFlush) {
    if (!movie::HasEncoder(GetParam())) GTEST_SKIP() << movie::EncoderName(GetParam()) << " missing";
    TestDir dir;
    const std::filesystem::path file = dir / (GetParam() == Format::Mp4 ? "m.mp4" : "m.webm");
    const Palette world = RandomPalette(9);
    constexpr int kFps = 10;
    auto m = movie::OpenMovie(file, {GetParam(), kFps, 1}, false);
    for (int i = 0; i < 5 * kFps; ++i) m->AddFrame(Scene(i), world, i);
    std::filesystem::copy_file(file, dir / ("copy" + file.extension().string()));
    const DecodedMovie decoded = testing_support::DecodeVideo(dir / ("copy" + file.extension().string()));
    // The encoder holds a few frames back; all but the last second or two are in the file.
    EXPECT_GE(decoded.frames.size(), static_cast<std::size_t>(3 * kFps)) << decoded.error;
    m->Finish();
}

TEST_P(VideoMovieTest, CannotContinueAndSaysSo) {
    TestDir dir;
    const std::filesystem::path file = dir / (GetParam() == Format::Mp4 ? "m.mp4" : "m.webm");
    testing_support::WriteFile(file, "an earlier movie");
    try {
        movie::OpenMovie(file, {GetParam(), 30, 2}, true);
        ADD_FAILURE() << "opened";
    } catch (const movie::MovieError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be continued"), std::string::npos) << e.what();
    }
    EXPECT_EQ(testing_support::ReadFile(file), "an earlier movie");
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoMovieTest, ::testing::Values(Format::Mp4, Format::WebM),
                         [](const auto& info) { return info.param == Format::Mp4 ? std::string("Mp4") : std::string("WebM"); });

// Frames handed to the encoder thread: what reached the movie, and a failure on the given frame.
class RecordingMovie final : public movie::Movie {
public:
    RecordingMovie(std::vector<int>& firsts, int failAt) : firsts_(firsts), failAt_(failAt) {}
    void AddFrame(std::span<const std::uint8_t> pixels, const Palette&, std::int32_t) override {
        if (static_cast<int>(firsts_.size()) == failAt_) throw movie::MovieError("m.gif: cannot write: disk full");
        firsts_.push_back(pixels[0]);
    }
    void Finish() override { finished_ = true; }
    std::int64_t Frames() const override { return static_cast<std::int64_t>(firsts_.size()); }
    bool finished_ = false;

private:
    std::vector<int>& firsts_;
    int failAt_;
};

// A queue of two for ten frames: every frame arrives in order, whether the run finishes the
// movie or leaves it to the destructor (a run ended by another failure).
TEST(EncoderThread, EveryFrameArrivesInOrder) {
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish);
        std::vector<int> firsts;
        auto m = movie::EncodeInBackground(std::make_unique<RecordingMovie>(firsts, -1), 2);
        for (int i = 0; i < 10; ++i) m->AddFrame(Pixels(kFrameWidth * kFrameHeight, static_cast<std::uint8_t>(i)), {}, i);
        if (finish) {
            m->Finish();
            EXPECT_EQ(m->Frames(), 10);
        }
        m.reset();
        EXPECT_EQ(firsts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

// Drained before the world's last flush: every frame waiting is encoded when the drain returns and
// the movie is not closed yet; a frame that failed meanwhile is told by the finish, not the drain.
TEST(EncoderThread, DrainEncodesWhatWaitsAndLeavesTheClosingToFinish) {
    for (const int failAt : {-1, 3}) {
        SCOPED_TRACE(failAt);
        std::vector<int> firsts;
        auto recording = std::make_unique<RecordingMovie>(firsts, failAt);
        const RecordingMovie* inner = recording.get();
        auto m = movie::EncodeInBackground(std::move(recording), 4);
        for (int i = 0; i < 4; ++i) m->AddFrame(Pixels(kFrameWidth * kFrameHeight, static_cast<std::uint8_t>(i)), {}, i);
        EXPECT_NO_THROW(m->Drain());
        EXPECT_EQ(firsts, failAt < 0 ? (std::vector<int>{0, 1, 2, 3}) : (std::vector<int>{0, 1, 2}));
        EXPECT_FALSE(inner->finished_);
        if (failAt < 0) {
            m->Finish();
            EXPECT_TRUE(inner->finished_);
        } else {
            EXPECT_THROW(m->Finish(), movie::MovieError);
        }
    }
}

// A frame the encoder cannot write comes back as its own line to the run's thread, from the
// check made every pass, the next frame and the finish alike; the frames after it are dropped.
TEST(EncoderThread, AFailureComesBackToTheRun) {
    std::vector<int> firsts;
    auto m = movie::EncodeInBackground(std::make_unique<RecordingMovie>(firsts, 2), 4);
    for (int i = 0; i < 3; ++i) m->AddFrame(Pixels(kFrameWidth * kFrameHeight, static_cast<std::uint8_t>(i)), {}, i);
    const auto failed = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const movie::MovieError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // Only the thread's own time tells when it reaches the failed frame.
    std::string message;
    for (int wait = 0; wait < 2000 && message.empty(); ++wait) {
        message = failed([&] { m->ThrowIfFailed(); });
        if (message.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(message, "m.gif: cannot write: disk full");
    EXPECT_EQ(failed([&] { m->AddFrame(Pixels(kFrameWidth * kFrameHeight, 9), {}, 9); }), message);
    EXPECT_EQ(failed([&] { m->Finish(); }), message);
    m.reset();
    EXPECT_EQ(firsts, (std::vector<int>{0, 1}));
}

// The GIF written through the thread is the one written directly.
TEST(EncoderThread, WritesTheSameGif) {
    TestDir dir;
    const Palette world = RandomPalette(9);
    auto direct = movie::OpenMovie(dir / "a.gif", {Format::Gif, 30, 1}, false);
    auto queued = movie::EncodeInBackground(movie::OpenMovie(dir / "b.gif", {Format::Gif, 30, 1}, false), 2);
    for (int i = 0; i < 8; ++i) {
        direct->AddFrame(Scene(i), world, i);
        queued->AddFrame(Scene(i), world, i);
    }
    direct->Finish();
    queued->Finish();
    EXPECT_EQ(testing_support::ReadFile(dir / "a.gif"), testing_support::ReadFile(dir / "b.gif"));
}

}  // namespace
