// --movie through the real program: what the movie holds against --shot, continuation, and
// every wrong request told in one line before the first turn.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <iostream>

#include "app/WorldFiles.h"
#include "tests/app/RunTerravox.h"
#include "tests/movie/DecodeMovie.h"

namespace {

using testing_support::DecodedMovie;
using testing_support::ReadFile;
using testing_support::RgbPicture;
using testing_support::RunTerravox;
using testing_support::TestDir;

const char* const kWorld = "--headless --units 300 --seed 7 --no-intro";
const char* const kWorldFiles[] = {app::kBrainsFile, app::kBiostatFile, app::kEnvironFile, app::kHistoryFile};

RgbPicture ShotPicture(const std::filesystem::path& file, int scale) {
    const platform::PngPicture png = platform::ReadPng(file);
    RgbPicture picture{png.width * scale, png.height * scale, {}};
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = png.Rgb(x / scale, y / scale);
            std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            p[0] = static_cast<std::uint8_t>(rgb >> 16);
            p[1] = static_cast<std::uint8_t>(rgb >> 8);
            p[2] = static_cast<std::uint8_t>(rgb);
        }
    return picture;
}

// The panel's turn time and phase shares measure real time, so two runs differ there and only there.
bool OutsidePhaseShares(int x, int y) { return !(x >= 256 && y >= 92 && y < 118); }

// The pixels that differ outside the phase shares, as "x,y" words.
std::string DifferencesOutsidePhaseShares(const RgbPicture& a, const RgbPicture& b) {
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    std::string differences;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 3;
            if (OutsidePhaseShares(x, y) && !std::equal(&a.rgb[at], &a.rgb[at] + 3, &b.rgb[at]))
                differences += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    return differences;
}

// The first frame is the world as the run found it; each other GIF frame is the picture --shot
// writes after that many turns (but for the phase shares),
// though a run that shows nothing but its movie draws only the turns it takes: what a turn not
// drawn leaves to the next drawn one (the counts it compares with, the sprites' tint) is kept.
// The world files are those of the same run without a movie.
TEST(MovieRun, GifFramesAreTheShotsOfTheirTurns) {
    TestDir filmed, plain;
    std::string out;
    ASSERT_EQ(RunTerravox(filmed, std::string(kWorld) + " --turns 30 --movie m.gif --movie-every 10", &out), 0) << out;
    ASSERT_EQ(RunTerravox(plain, std::string(kWorld) + " --turns 30", &out), 0) << out;
    for (const char* name : kWorldFiles) EXPECT_EQ(ReadFile(filmed / name), ReadFile(plain / name)) << name;
    const DecodedMovie decoded = testing_support::DecodeGif(filmed / "m.gif");
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.frames.size(), 4u) << "turns 0, 10, 20, 30";
    for (int turns : {10, 20, 30}) {
        TestDir shot;
        ASSERT_EQ(RunTerravox(shot, std::string(kWorld) + " --turns " + std::to_string(turns) + " --shot s.png", &out), 0)
            << out;
        EXPECT_EQ(DifferencesOutsidePhaseShares(decoded.frames[static_cast<std::size_t>(turns / 10)],
                                                ShotPicture(shot / "s.png", 1)),
                  "")
            << "turn " << turns;
    }
}

// A world stored in the graph view is filmed as the graph grows, each frame the picture --shot
// writes at that turn (the graph is drawn every turn, the frames only every tenth).
TEST(MovieRun, AGraphViewIsFilmedAsItGrows) {
    TestDir filmed, shot;
    std::string out;
    ASSERT_EQ(RunTerravox(filmed, std::string(kWorld) + " --turns 14", &out), 0) << out;
    std::string environ = ReadFile(filmed / app::kEnvironFile);
    const std::string world = "-1 \r\n", graph = " 0 \r\n";
    std::size_t at = 0;
    for (int line = 0; line < 3; ++line) at = environ.find('\n', at) + 1;
    ASSERT_EQ(environ.compare(at, world.size(), world), 0) << environ;
    environ.replace(at, world.size(), graph);
    testing_support::WriteFile(filmed / app::kEnvironFile, environ);
    for (const char* name : kWorldFiles) std::filesystem::copy_file(filmed / name, shot / name);
    ASSERT_EQ(RunTerravox(filmed, "--headless --seed 9 --turns 16 --movie m.gif", &out), 0) << out;
    ASSERT_EQ(RunTerravox(shot, "--headless --seed 9 --turns 16 --shot s.png", &out), 0) << out;
    for (const char* name : kWorldFiles) EXPECT_EQ(ReadFile(filmed / name), ReadFile(shot / name)) << name;
    const DecodedMovie decoded = testing_support::DecodeGif(filmed / "m.gif");
    ASSERT_EQ(decoded.frames.size(), 3u) << "turns 14, 20, 30";
    EXPECT_EQ(DifferencesOutsidePhaseShares(decoded.frames[2], ShotPicture(shot / "s.png", 1)), "");
    EXPECT_NE(decoded.frames[1].rgb, decoded.frames[2].rgb) << "the graph grew";
}

// MP4 and WebM: the last frame is the picture of the run's --shot, within the stated PSNR.
TEST(MovieRun, VideoFramesAreCloseToTheShot) {
    for (const char* name : {"m.mp4", "m.webm"}) {
        SCOPED_TRACE(name);
        TestDir dir;
        std::string out;
        ASSERT_EQ(RunTerravox(dir, std::string(kWorld) + " --turns 20 --movie-every 5 --shot s.png --movie " + name, &out), 0)
            << out;
        const DecodedMovie decoded = testing_support::DecodeVideo(dir / name);
        ASSERT_EQ(decoded.frames.size(), 5u) << decoded.error;
        const double psnr = testing_support::Psnr(decoded.frames.back(), ShotPicture(dir / "s.png", 2));
        EXPECT_GE(psnr, 35.0);
        std::cout << name << ": " << psnr << " dB\n";
    }
}

// A continued world goes on in its GIF: the turn it starts from is not taken again when the last
// frame shows it, and is taken when the world ran on without the movie.
TEST(MovieRun, AContinuedWorldGoesOnInItsGif) {
    TestDir dir;
    std::string out;
    ASSERT_EQ(RunTerravox(dir, std::string(kWorld) + " --turns 20 --movie m.gif", &out), 0) << out;
    const DecodedMovie first = testing_support::DecodeGif(dir / "m.gif");
    ASSERT_EQ(first.frames.size(), 3u) << "turns 0, 10, 20";
    ASSERT_EQ(RunTerravox(dir, "--headless --turns 15 --movie m.gif", &out), 0) << out;
    EXPECT_EQ(out.find("m.gif"), std::string::npos) << out;
    const DecodedMovie both = testing_support::DecodeGif(dir / "m.gif");
    ASSERT_EQ(both.frames.size(), 4u) << "turns 0, 10, 20, 30";
    EXPECT_TRUE(both.frames[2].rgb == first.frames[2].rgb);
    ASSERT_EQ(RunTerravox(dir, "--headless --turns 2", &out), 0) << out;
    ASSERT_EQ(RunTerravox(dir, "--headless --turns 1 --movie m.gif", &out), 0) << out;
    EXPECT_EQ(testing_support::DecodeGif(dir / "m.gif").frames.size(), 5u) << "and turn 37";
}

// A run that ends before its first turn that is taken still leaves a movie that plays: its
// first frame is the world as the run found it.
TEST(MovieRun, ARunEndingBeforeItsFirstTurnTakenLeavesAMovie) {
    for (const char* args : {"--turns 0 --movie m.gif", "--turns 4 --movie m.gif", "--turns 3 --movie m.mp4",
                             "--turns 3 --movie m.webm"}) {
        SCOPED_TRACE(args);
        TestDir dir;
        std::string out;
        ASSERT_EQ(RunTerravox(dir, std::string(kWorld) + " " + args, &out), 0) << out;
        const std::string name = std::string(args).substr(std::string(args).find("m."));
        const DecodedMovie decoded = name == "m.gif" ? testing_support::DecodeGif(dir / name)
                                                     : testing_support::DecodeVideo(dir / name);
        EXPECT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.frames.size(), 1u);
    }
}

// The first frame of a continued world is the world as the last run left it: its units where
// --shot showed them at the end of that run, but for what the end of the turn changed after they
// were drawn (a unit eaten, a bar shortened, a seedling sown).
TEST(MovieRun, TheFirstFrameIsTheWorldAsItStands) {
    TestDir dir;
    std::string out;
    ASSERT_EQ(RunTerravox(dir, std::string(kWorld) + " --turns 30 --shot s.png", &out), 0) << out;
    ASSERT_EQ(RunTerravox(dir, "--headless --turns 0 --movie m.gif", &out), 0) << out;
    const DecodedMovie decoded = testing_support::DecodeGif(dir / "m.gif");
    ASSERT_EQ(decoded.frames.size(), 1u);
    const RgbPicture shot = ShotPicture(dir / "s.png", 1);
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * 320 + x) * 3;
            differing += !std::equal(&shot.rgb[at], &shot.rgb[at] + 3, &decoded.frames[0].rgb[at]);
        }
    EXPECT_LT(differing, 256 * 200 / 50);
}

// A continued world cannot go on in an MP4: one line, and neither the world nor the movie changes.
// A new world replaces a movie that is there, and says so.
TEST(MovieRun, AnExistingMovieIsNeverLostSilently) {
    TestDir dir;
    std::string out;
    ASSERT_EQ(RunTerravox(dir, std::string(kWorld) + " --turns 10 --movie m.mp4", &out), 0) << out;
    const std::string movieBefore = ReadFile(dir / "m.mp4");
    const std::string environBefore = ReadFile(dir / app::kEnvironFile);
    EXPECT_NE(RunTerravox(dir, "--headless --turns 10 --movie m.mp4", &out), 0);
    EXPECT_NE(out.find("m.mp4"), std::string::npos) << out;
    EXPECT_NE(out.find("cannot be continued"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(ReadFile(dir / "m.mp4"), movieBefore);
    EXPECT_EQ(ReadFile(dir / app::kEnvironFile), environBefore);

    TestDir fresh;
    testing_support::WriteFile(fresh / "m.gif", "an old movie");
    ASSERT_EQ(RunTerravox(fresh, std::string(kWorld) + " --turns 10 --movie m.gif", &out), 0) << out;
    EXPECT_NE(out.find("m.gif: replaced"), std::string::npos) << out;
    EXPECT_EQ(testing_support::DecodeGif(fresh / "m.gif").frames.size(), 2u);
}

TEST(MovieRun, WrongRequestsStopBeforeTheFirstTurn) {
    struct Case {
        std::string args;
        std::string named;
    };
    const Case cases[] = {
        {"--movie m.avi", "m.avi"},
        {"--movie nowhere/m.gif", "nowhere"},
        {"--movie m.gif --movie-every 0", "--movie-every"},
        {"--movie m.gif --movie-every x", "--movie-every"},
        {"--movie m.mp4 --movie-fps 61", "--movie-fps"},
        {"--movie m.gif --movie-fps 60", "--movie-fps"},
        {"--movie m.gif --movie-scale 9", "--movie-scale"},
        {"--movie m.webm --movie-scale 0", "--movie-scale"},
        {"--movie-every 5", "--movie-every"},
        {"--movie", "--movie"},
        {"--movie sub.gif", "sub.gif is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TestDir dir;
        std::filesystem::create_directory(dir / "sub.gif");
        std::string out;
        EXPECT_NE(RunTerravox(dir, std::string(kWorld) + " --turns 5 " + c.args, &out), 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find(c.named), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / app::kEnvironFile));
    }
}

// MP4 and WebM come from a module loaded beside the program; one that is not a module of this
// build is one line before anything is made, and a GIF, which needs none, is still made.
TEST(MovieRun, ADamagedVideoModuleIsOneLineAndGifsStillWork) {
    TestDir program, world;
    std::filesystem::copy_file(TERRAVOX_BINARY, program / "terravox");
    std::filesystem::permissions(program / "terravox", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    testing_support::WriteFile(program / "terravox-video.so", "not a module");
    const std::string run = "'" + (program / "terravox").string() + "' " + kWorld + " --turns 3 ";
    const testing_support::Outcome video = testing_support::Shell(run + "--movie m.mp4", world.path());
    EXPECT_EQ(video.status, 2) << video.Describe();
    EXPECT_EQ(std::count(video.err.begin(), video.err.end(), '\n'), 1) << video.err;
    EXPECT_NE(video.err.find("terravox-video.so"), std::string::npos) << video.err;
    EXPECT_FALSE(std::filesystem::exists(world / app::kEnvironFile));
    const testing_support::Outcome gif = testing_support::Shell(run + "--movie m.gif", world.path());
    EXPECT_EQ(gif.status, 0) << gif.Describe();
    EXPECT_TRUE(std::filesystem::exists(world / "m.gif"));
}

// A movie the disk will not take (here a file size limit) ends the run with one line naming it;
// the world is whole and goes on, and the movie plays up to its last whole frame.
TEST(MovieRun, AMovieThatCannotBeWrittenEndsTheRun) {
    TestDir dir;
    // Each frame is 1,280 x 800 pixels; the world files stay well under the limit (200 kB in the
    // shell's blocks of 512 bytes, 400 kB in blocks of 1,024).
    const std::string command = "cd '" + dir.path().string() + "' && ulimit -f 400 && '" TERRAVOX_BINARY
                                "' --headless --units 80 --seed 7 --turns 300 --movie m.gif --movie-every 1"
                                " --movie-scale 4 >out.txt 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_NE(WEXITSTATUS(raw), 0);
    const std::string out = ReadFile(dir / "out.txt");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("m.gif: cannot write"), std::string::npos) << out;
    EXPECT_LT(testing_support::Environ(dir)[0], 300);
    const DecodedMovie decoded = testing_support::DecodeGif(dir / "m.gif");
    EXPECT_EQ(decoded.error, "");
    EXPECT_GE(decoded.frames.size(), 1u);
    std::string again;
    EXPECT_EQ(RunTerravox(dir, "--headless --turns 2", &again), 0) << again;
}

}  // namespace
