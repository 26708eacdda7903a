// The help command on the headless machine, driven by scripts as a user drives it: F1 and the
// panel's button open the summary, titles open chapters, keys and held buttons scroll, and the
// main screen and the world come back as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/WorldFiles.h"
#include "platform/Png.h"
#include "RunTerravox.h"
#include "TestDir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestDir;
using testing_support::WriteFile;

constexpr int kTitleColour = 6 * 16 + 10;  // the application's frame hue 6
constexpr int kBodyColour = 16;

int RunTerravox(const TestDir& dir, const std::string& script, const std::string& args, std::string* out = nullptr) {
    WriteFile(dir / "s.txt", script);
    return testing_support::RunTerravox(dir, "--script s.txt --no-intro --clock 10:00 " + args, out);
}

long Turn(const TestDir& dir) {
    std::istringstream in(ReadFile(dir / app::kEnvironFile));
    long turn = -1;
    in >> turn;
    return turn;
}

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

std::string Title(const std::string& t) { return "\x01" + t; }

struct Shot {
    platform::PngPicture picture;

    explicit Shot(const std::filesystem::path& file) : picture(platform::ReadPng(file)) {}
    int At(int x, int y) const { return picture.pixels[static_cast<std::size_t>(y * picture.width + x)]; }
    int Count(int colour, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += At(x, y) == colour;
        return n;
    }
    // What the page shows on rows 1 .. n, one letter a row: T a title, B body text, '.' nothing.
    // Row k lies at y = top + 5 + 5k (the text font is 5 pixels high); its first pixel row may
    // hold the underline of the title above it.
    std::string Rows(int n, int left = 0, int top = 0, int width = 300) const {
        std::string rows;
        for (int k = 1; k <= n; ++k) {
            const int y = top + 5 + 5 * k;
            if (Count(kTitleColour, left + 1, y + 1, left + width, y + 4) > 0) rows += 'T';
            else if (Count(kBodyColour, left + 1, y, left + width, y + 4) > 0) rows += 'B';
            else rows += '.';
        }
        return rows;
    }
};

// Three chapters after a line of preface: lines 1, 4 and 8 are titles.
const std::string kThreeChapters =
    Lines({"Preface line", Title("Alpha"), "a one", "a two", Title("Beta"), "b one", "b two", "b three", Title("Gamma"),
           "g one"});

// A new world, the help opened, and the pointer parked where it draws on no page.
const std::string kOpen = "wait 5\nmove 316 150\nkey F1\nwait 3\n";

TEST(HelpScreen, F1AndTheHelpButtonOpenTheSummaryAndEnterToggles) {
    TestDir dir;
    WriteFile(dir / "TERRAVOX.TXT", kThreeChapters);  // found before the program's own
    ASSERT_EQ(RunTerravox(dir,
                          kOpen + "shot f1.png\nkey Enter\nwait 3\nshot text.png\nkey Enter\nwait 3\nshot again.png\n"
                                  "key Esc\nwait 3\nclick 300 138\nwait 3\nmove 316 150\nwait 3\nshot button.png\n"
                                  "key Esc\nwait 3\nkey Esc\n",
                          "--units 120 --seed 2"),
              0);
    EXPECT_EQ(Shot(dir / "f1.png").Rows(5), "TTT..");
    EXPECT_EQ(Shot(dir / "text.png").Rows(12), "BTBBTBBBTB..");
    EXPECT_EQ(Shot(dir / "again.png").Rows(5), "TTT..");  // on again from the top
    EXPECT_EQ(Shot(dir / "button.png").Rows(5), "TTT..");
}

TEST(HelpScreen, AClickOnATitleOpensItsChapter) {
    TestDir dir;
    WriteFile(dir / "TERRAVOX.TXT", kThreeChapters);
    // Summary row 2 (Beta) at y 15 .. 19; the row above's button reaches down to y 16.
    ASSERT_EQ(RunTerravox(dir, kOpen + "click 8 18\nwait 3\nmove 316 150\nwait 3\nshot beta.png\nkey Esc\nwait 3\nkey Esc\n",
                          "--units 120 --seed 2"),
              0);
    EXPECT_EQ(Shot(dir / "beta.png").Rows(8), "TBBBTB..");
}

TEST(HelpScreen, DownAndPageDownStopAtTheEnd) {
    TestDir dir;
    std::string text;
    for (int i = 0; i < 49; ++i) text += Lines({"line " + std::to_string(i)});
    text += Lines({Title("The end")});
    WriteFile(dir / "TERRAVOX.TXT", text);
    ASSERT_EQ(RunTerravox(dir,
                          kOpen + "key Enter\nwait 2\nkey PgDn PgDn PgDn PgDn\nwait 6\nshot pgdn.png\n"
                                  "key Down Down Down\nwait 5\nshot down.png\nkey PgUp\nwait 3\nshot pgup.png\n"
                                  "key Esc\nwait 3\nkey Esc\n",
                          "--units 120 --seed 2"),
              0);
    // 36 rows a page: the second page, lines 36 .. 49, is the last.
    const std::string last = std::string(13, 'B') + "T" + std::string(6, '.');
    EXPECT_EQ(Shot(dir / "pgdn.png").Rows(20), last);
    EXPECT_EQ(Shot(dir / "down.png").Rows(20), last);
    EXPECT_EQ(Shot(dir / "pgup.png").Rows(36), std::string(36, 'B'));
}

TEST(HelpScreen, AHeldScrollButtonRepeats) {
    TestDir dir;
    // A title every 20 lines tells how far the page moved.
    std::string text;
    for (int i = 0; i < 100; ++i) text += Lines({i % 20 == 0 ? Title("Part " + std::to_string(i / 20)) : "body " + std::to_string(i)});
    WriteFile(dir / "TERRAVOX.TXT", text);
    // The down button of the full screen lies at (310, 185), 10 x 9.
    ASSERT_EQ(RunTerravox(dir,
                          kOpen + "key Enter\nwait 2\nmove 314 189\npress\nwait 40\nrelease\nmove 316 150\nwait 3\n"
                                  "shot held.png\nkey Esc\nwait 3\nkey Esc\n",
                          "--units 120 --seed 2"),
              0);
    const std::string rows = Shot(dir / "held.png").Rows(36);
    const std::size_t firstTitle = rows.find('T');
    ASSERT_NE(firstTitle, std::string::npos) << rows;
    const int top = static_cast<int>((20 - firstTitle) % 20);
    EXPECT_GE(top, 3) << rows;  // more than a click's single step
    const std::size_t after = std::min<std::size_t>(19, rows.size() - firstTitle - 1);
    EXPECT_EQ(rows.substr(firstTitle + 1, after), std::string(after, 'B')) << rows;
}

TEST(HelpScreen, NormalWindowAndFullScreen) {
    TestDir dir;
    WriteFile(dir / "TERRAVOX.TXT", kThreeChapters);
    // The window button at (301, 0), then, in the window (20, 15) 280 x 170, the full-screen one
    // at (291, 15).
    ASSERT_EQ(RunTerravox(dir,
                          kOpen + "click 305 3\nwait 3\nmove 316 150\nwait 3\nshot norm.png\nclick 295 18\nwait 3\n"
                                  "move 316 150\nwait 3\nshot max.png\nkey Esc\nwait 3\nkey Esc\n",
                          "--units 120 --seed 2"),
              0);
    const Shot norm(dir / "norm.png");
    EXPECT_EQ(norm.Rows(5, 20, 15, 270), "TTT..");
    EXPECT_EQ(norm.Count(0, 0, 0, 19, 199), 20 * 200);  // the scene around the window is cleared
    EXPECT_EQ(norm.At(100, 24), 6 * 16 + 15);          // the text area's frame
    const Shot max(dir / "max.png");
    EXPECT_EQ(max.Rows(5), "TTT..");
    EXPECT_EQ(max.Count(0, 1, 10, 300, 180), 0);
}

TEST(HelpScreen, EscGivesBackTheMainScreenAndTheWorldGoesOn) {
    TestDir dir;
    // Paused, so that the picture stands still around the help.
    ASSERT_EQ(RunTerravox(dir,
                          "wait 5\nkey p\nwait 5\nmove 300 60\nwait 3\nshot before.png\nkey F1\nwait 5\nkey PgDn\nwait 3\n"
                          "key Esc\nwait 5\nshot after.png\nkey Esc\n",
                          "--units 120 --seed 2"),
              0);
    const Shot before(dir / "before.png"), after(dir / "after.png");
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool activityMark = x >= 297 && x <= 298 && y >= 96 && y <= 97;  // blinks on its own
            differ += !activityMark && before.At(x, y) != after.At(x, y);
        }
    EXPECT_EQ(differ, 0);

    // Unpaused, the turns go on after the help. (Enter continues the stored world at once.)
    const long pausedAt = Turn(dir);
    ASSERT_EQ(RunTerravox(dir, "key Enter\nwait 3\nkey v\nwait 5\nkey F1\nwait 5\nkey Esc\nwait 20\nkey Esc\n", ""), 0);
    EXPECT_GE(Turn(dir), pausedAt + 10);
}

TEST(HelpScreen, TheGraphViewComesBackAfterTheHelp) {
    TestDir dir;
    ASSERT_EQ(RunTerravox(dir, "wait 5\nkey g\nwait 25\nkey F1\nwait 3\nkey Esc\nwait 4\nshot graph.png\nkey Esc\n",
                          "--units 120 --seed 2"),
              0);
    const Shot graph(dir / "graph.png");
    // The graph's background over the lower half of the world area, not the ground.
    EXPECT_GT(graph.Count(36, 0, 100, 255, 199), 20000);
}

TEST(HelpScreen, ADamagedHelpTextStopsWithOneLineAndTheWorldWhole) {
    TestDir dir;
    ASSERT_EQ(RunTerravox(dir, "wait 12\nkey Esc\n", "--units 120 --seed 2"), 0);
    // From turn 1 on no tenth turn writes the history before the help is asked for.
    std::string environ = ReadFile(dir / app::kEnvironFile);
    environ.replace(0, environ.find('\r'), " 1 ");
    WriteFile(dir / app::kEnvironFile, environ);
    const std::string historyBefore = ReadFile(dir / app::kHistoryFile);

    // Binary, and far too large to be a help text.
    for (const std::string& damage : {std::string("\x01Help\r\nbroken\0text\r\n", 21), std::string(1100000, 'x')}) {
        SCOPED_TRACE(damage.size());
        WriteFile(dir / "TERRAVOX.TXT", damage);
        std::string out;
        ASSERT_EQ(RunTerravox(dir, "key Enter\nwait 3\nkey F1\nwait 5\nkey Esc\n", "", &out), 1) << out;
        EXPECT_NE(out.find("TERRAVOX.TXT"), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    // The text is read before the run changes anything: the world stays as it was.
    EXPECT_EQ(ReadFile(dir / app::kHistoryFile), historyBefore);

    // The world is whole: it goes on once the text is right again.
    std::filesystem::remove_all(dir / "TERRAVOX.TXT");
    const long turn = Turn(dir);
    ASSERT_EQ(RunTerravox(dir, "key Enter\nwait 5\nkey F1\nwait 3\nkey Esc\nwait 3\nkey Esc\n", ""), 0);
    EXPECT_GT(Turn(dir), turn);
}

TEST(HelpScreen, ClosingTheProgramInTheHelpEndsTheRunAsExitDoes) {
    TestDir dir;
    std::string out;
    ASSERT_EQ(RunTerravox(dir, "wait 5\nkey F1\nwait 3\nkey Enter PgDn\nwait 3\nquit\nwait 50\n",
                          "--keep-running --units 120 --seed 2 RDMODE", &out),
              0)
        << out;
    EXPECT_NE(out.find("Thank you for let live this life"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir / app::kQuitFile));  // as Esc leaves it in RAM-disk mode
    EXPECT_EQ(std::filesystem::file_size(dir / app::kHistoryFile), 15306u);
    const long turn = Turn(dir);
    ASSERT_EQ(RunTerravox(dir, "wait 5\nkey Esc\n", "RDMODE"), 0);  // continued: the files are whole
    EXPECT_GT(Turn(dir), turn);
}

TEST(HelpScreen, OddTextsShowWithoutFault) {
    std::string manyChapters, longLines;
    for (int i = 1; i <= 60; ++i) manyChapters += Lines({Title("Chapter " + std::to_string(i)), "text"});
    for (int i = 0; i < 40; ++i) longLines += Lines({Title(std::string(90, 'T')), std::string(200 + i, 'x'), "-", "y"});
    const std::pair<const char*, std::string> texts[] = {
        {"sixty chapters", manyChapters},
        {"lines longer than the page", longLines},
        {"a line of the longest length", Lines({Title("One"), std::string(255, 'x'), Title(std::string(254, 'T'))})},
        {"last line without CR LF", Lines({Title("One"), "a"}) + "\x01Two"},
    };
    const std::string keys =
        "key Down Down PgDn PgDn\nwait 2\nkey Enter\nwait 2\nkey PgDn PgDn Down Ctrl+PgDn Ctrl+PgDn\nwait 3\n"
        "key Right Right Right Right Right\nwait 2\nkey Left Ctrl+PgUp Up PgUp Home Ctrl+Home\nwait 2\n"
        "click 8 18\nwait 3\nclick 305 3\nwait 3\nkey Right Right PgDn Enter Down\nwait 3\nshot last.png\n"
        "key Esc\nwait 3\nkey Esc\n";
    for (const auto& [what, text] : texts) {
        SCOPED_TRACE(what);
        TestDir dir;
        WriteFile(dir / "TERRAVOX.TXT", text);
        std::string out;
        EXPECT_EQ(RunTerravox(dir, kOpen + keys, "--units 100 --seed 3", &out), 0) << out;
        EXPECT_TRUE(std::filesystem::exists(dir / "last.png"));
    }
}

// What the viewer would show blank or garbled is refused at the start, as every damaged data
// file is: one line naming the file and the fault, and nothing made.
TEST(HelpScreen, ATextTheViewerCannotShowIsRefusedAtTheStart) {
    const struct {
        const char* what;
        std::string text;
        const char* problem;
    } cases[] = {
        {"empty", "", "TERRAVOX.TXT: empty (a chapter title is a line starting with the byte 0x01)"},
        {"no chapters", Lines({"just", "text", "-"}), "TERRAVOX.TXT: no chapter title"},
        {"a control byte", Lines({Title("One"), "tab\there"}), "TERRAVOX.TXT: line 2 holds the byte 0x09"},
        {"an escape sequence", Lines({Title("One"), "a", "\x1b[2J"}), "TERRAVOX.TXT: line 3 holds the byte 0x1B"},
        {"a chapter mark inside a title", Lines({Title("\x01")}), "TERRAVOX.TXT: line 1 holds the byte 0x01"},
        {"a DEL", Lines({Title("One\x7f")}), "TERRAVOX.TXT: line 1 holds the byte 0x7F"},
        {"high bytes", Lines({Title("One"), "caf\xc3\xa9"}), "TERRAVOX.TXT: line 2 holds the byte 0xC3"},
        {"a line of 256 characters", Lines({Title("One"), std::string(256, 'x')}),
         "TERRAVOX.TXT: line 2 is longer than 255 characters"},
        {"a line of 200 kB", Lines({Title("One"), std::string(200'000, 'x')}),
         "TERRAVOX.TXT: line 2 is longer than 255 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        WriteFile(dir / "TERRAVOX.TXT", c.text);
        std::string out;
        EXPECT_EQ(RunTerravox(dir, "wait 5\nkey F1\nwait 3\nkey Esc\nwait 3\nkey Esc\n", "--units 100 --seed 3", &out), 1);
        EXPECT_NE(out.find(c.problem), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / app::kBrainsFile));
        EXPECT_FALSE(std::filesystem::exists(dir / app::kEnvironFile));
    }
}

}  // namespace
