// The help viewer: its chapter index, its two layouts, the page it reads from the file, how keys
// and buttons move it, and whole runs of the viewer on a fake machine.
#include "gui/HelpViewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <random>
#include <fstream>
#include <sstream>

#include "../gfx/FakeMachine.h"
#include "../gfx/Files.h"
#include "gfx/DataError.h"
#include "gfx/Quit.h"
#include "platform/Keys.h"
#include "tests/support/Raised.h"

namespace {

using testing_support::Raised;

using gui::HelpAction;
using gui::HelpView;

constexpr int kHue = 6;

// Pen advance 6 and glyph height 5, as the text font; every glyph but the space is a solid block
// in colour 15, so the recoloured text is easy to find.
gfx::Font TextFont(int advance = 6, int height = 5) {
    gfx::Font font;
    font.Reset(95, advance + 1, height + 1);
    for (int f = 1; f < font.FrameCount(); ++f) {
        auto pixels = font.FramePixels(f);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < advance - 1; ++x) pixels[static_cast<std::size_t>(y * (advance + 1) + x)] = 15;
    }
    return font;
}

std::string Title(const std::string& t) { return "\x01" + t + "\r\n"; }
std::string Line(const std::string& t) { return t + "\r\n"; }

gui::ChapterIndex Index(const std::string& text) {
    std::istringstream in(text);
    return gui::IndexChapters(in, "T.TXT");
}

TEST(ChapterIndex, CountsTitleLinesUpToFifty) {
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += Title("Chapter " + std::to_string(i)) + Line("text");
    struct Case {
        const char* what;
        std::string text;
        int count;
        std::vector<int> lines;  // entries 1 .. count
    };
    const Case cases[] = {
        {"no titles", Line("just") + Line("text"), 0, {}},
        {"empty file", "", 0, {}},
        {"titles and text", Title("One") + Line("a") + Line("") + Title("Two"), 2, {0, 3}},
        {"last line without CR LF", Line("a") + "\x01Last", 1, {1}},
        {"bare line feeds", "\x01One\nb\n\x01Two\n", 2, {0, 2}},
        {"a mark alone is a title; a mark later is text", Line("x\x01") + "\x01\r\n", 1, {1}},
        {"more than fifty", sixty, 50, {}},
    };
    for (const Case& c : cases) {
        const gui::ChapterIndex index = Index(c.text);
        EXPECT_EQ(index.Count(), c.count) << c.what;
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(index.StartLine(static_cast<int>(i) + 1), c.lines[i]) << c.what;
    }
    const gui::ChapterIndex many = Index(sixty);
    EXPECT_EQ(many.StartLine(50), 98);  // the 50th title; the ten after it are left out
    EXPECT_EQ(many.StartLine(0), 0);
    EXPECT_EQ(many.StartLine(51), 0);
}

TEST(ChapterIndex, ABinaryFileIsRefusedNamingIt) {
    const std::string message = Raised<gfx::DataError>([] { Index(Title("One") + std::string("bin\0ary", 7)); });
    EXPECT_NE(message.find("T.TXT: line 2"), std::string::npos) << message;
}

TEST(HelpLayout, ColumnsAndRowsFollowTheFont) {
    gfx::GraphicsContext context;  // 320 x 200
    struct Case {
        int advance, height;
        int normCols, normRows, maxCols, maxRows;
    };
    // The normal window is the application's (20, 15) 280 x 170.
    for (const Case& c : {Case{6, 5, 46, 32, 52, 36}, Case{8, 8, 35, 19, 38, 21}, Case{4, 6, 70, 26, 78, 30}}) {
        const gfx::Font font = TextFont(c.advance, c.height);
        HelpView v;
        gui::SetNormalWindow(v, {20, 15, 280, 170}, font);
        EXPECT_EQ(v.x, 20);
        EXPECT_EQ(v.h, 170);
        EXPECT_EQ(v.cols, c.normCols) << c.advance;
        EXPECT_EQ(v.rows, c.normRows) << c.height;
        gui::SetFullScreen(v, context, font);
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.w, 319);
        EXPECT_EQ(v.cols, c.maxCols) << c.advance;
        EXPECT_EQ(v.rows, c.maxRows) << c.height;
    }
    // A window too small for a line leaves an empty page, never a negative one.
    HelpView tiny;
    gui::SetNormalWindow(tiny, {0, 0, 3, 4}, TextFont());
    EXPECT_EQ(tiny.cols, 0);
    EXPECT_EQ(tiny.rows, 0);
}

// Lines 0 .. 8 of a small help text.
const std::string kText = Title("Intro") + Line("first line") + Line("-") + Line("") + Title("Second chapter") +
                          Line(std::string(60, 'L')) + Line("abcd") + Line("end") + "no line end";

std::vector<gui::HelpRow> Page(HelpView& v, const std::string& text = kText) {
    std::istringstream in(text);
    const gui::ChapterIndex index = Index(text);
    return gui::ReadPage(in, v, index);
}

std::vector<std::string> Texts(const std::vector<gui::HelpRow>& rows) {
    std::vector<std::string> texts;
    for (const auto& r : rows) texts.push_back(r.text);
    return texts;
}

TEST(HelpPage, TheSummaryShowsTheTitlesAsButtons) {
    HelpView v;
    v.rows = 10;
    v.cols = 46;
    const auto rows = Page(v);
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"Intro", "Second chapter"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].title);
    EXPECT_EQ(rows[0].chapter, 1);
    EXPECT_EQ(rows[1].chapter, 2);
    EXPECT_EQ(rows[1].titleLength, 14);
    EXPECT_TRUE(v.atEnd);

    // A text without titles has an empty summary.
    HelpView plain;
    plain.rows = 10;
    EXPECT_TRUE(Page(plain, Line("one") + Line("two")).empty());
}

TEST(HelpPage, TheTextIsCutToThePageAndScrolledSideways) {
    HelpView v;
    v.summary = false;
    v.cols = 46;
    v.rows = 4;
    auto rows = Page(v);
    // The one-character line shows as an empty row.
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"Intro", "first line", "", ""}));
    EXPECT_TRUE(rows[0].title);
    EXPECT_FALSE(v.atEnd);

    v.top = 4;
    v.rows = 10;
    rows = Page(v);
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"Second chapter", std::string(46, 'L'), "abcd", "end", "no line end"}));
    EXPECT_EQ(rows[0].chapter, 2);
    EXPECT_TRUE(v.atEnd);

    // Three characters cut from the left: a line of exactly four shows empty, titles are cut
    // after their mark but keep their whole length for the underline and the button.
    v.hScroll = 3;
    rows = Page(v);
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"ond chapter", std::string(46, 'L'), "", "", "line end"}));
    EXPECT_EQ(rows[0].titleLength, 14);

    // Past the end of the file: no rows.
    v.top = 40;
    EXPECT_TRUE(Page(v).empty());
    EXPECT_TRUE(v.atEnd);
}

// Whatever the text holds and wherever the view stands, a page has at most its rows, each cut to
// its columns, and reading it never reaches outside the text.
TEST(HelpPageFuzz, AnyTextAndViewGiveAPageThatFits) {
    std::mt19937 random(20261213);
    const char alphabet[] = {'\x01', '\r', '\n', '\0', 'a', ' ', '\xff', '-'};
    for (int round = 0; round < 400; ++round) {
        std::string text(random() % 400, ' ');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        HelpView v;
        v.summary = random() % 2 == 0;
        v.rows = static_cast<int>(random() % 40);
        v.cols = static_cast<int>(random() % 60);
        v.top = static_cast<int>(random() % 300);
        v.hScroll = random() % 4 == 0 ? 1 << 24 : static_cast<int>(random() % 30);
        std::istringstream in(text);
        gui::ChapterIndex index;
        index.entry[0] = static_cast<int>(random() % (gui::kHelpChapters + 1));  // an index of another text
        for (int c = 1; c <= gui::kHelpChapters; ++c) index.entry[static_cast<std::size_t>(c)] = static_cast<int>(random() % 500);
        const auto rows = gui::ReadPage(in, v, index);
        EXPECT_LE(static_cast<int>(rows.size()), v.rows);
        for (const auto& row : rows) EXPECT_LE(static_cast<int>(row.text.size()), v.cols);
    }
}

// The text is read again on every pass and may have grown without end meanwhile: a line keeps
// its first kLargestHelpText bytes and the next line is read after it.
TEST(HelpPage, AnEndlessLineIsCut) {
    const std::string text = Line("a") + std::string(gui::kLargestHelpText + 5000, 'x') + "\r\n" + Line("b");
    std::istringstream in(text);
    std::string line;
    ASSERT_TRUE(gui::ReadHelpLine(in, line));
    EXPECT_EQ(line, "a");
    ASSERT_TRUE(gui::ReadHelpLine(in, line));
    EXPECT_EQ(line.size(), static_cast<std::size_t>(gui::kLargestHelpText));
    ASSERT_TRUE(gui::ReadHelpLine(in, line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(gui::ReadHelpLine(in, line));
}

TEST(HelpPage, TitlesPastTheFiftiethOpenNothing) {
    std::string text;
    for (int i = 1; i <= 52; ++i) text += Title("C" + std::to_string(i));
    HelpView v;
    v.top = 49;
    v.rows = 5;
    const auto rows = Page(v, text);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].chapter, 50);
    EXPECT_TRUE(rows[1].title);
    EXPECT_EQ(rows[1].chapter, 0);
    EXPECT_EQ(rows[2].chapter, 0);
}

TEST(HelpKeys, EveryKeyOfTheTable) {
    using platform::ExtendedKey;
    namespace scan = platform::scan;
    const std::pair<std::string, HelpAction> keys[] = {
        {ExtendedKey(scan::kCtrlPgUp), HelpAction::PreviousChapter},
        {ExtendedKey(scan::kCtrlPgDn), HelpAction::NextChapter},
        {"\r", HelpAction::ToggleSummary},
        {ExtendedKey(scan::kLeft), HelpAction::Left},
        {ExtendedKey(scan::kRight), HelpAction::Right},
        {ExtendedKey(scan::kUp), HelpAction::Up},
        {ExtendedKey(scan::kDown), HelpAction::Down},
        {ExtendedKey(scan::kPgUp), HelpAction::PageUp},
        {ExtendedKey(scan::kPgDn), HelpAction::PageDown},
        {ExtendedKey(scan::kCtrlHome), HelpAction::FirstLine},
        {ExtendedKey(scan::kHome), HelpAction::LeftMargin},
        {"\x1b", HelpAction::Close},
        {"", HelpAction::None},
        {"q", HelpAction::None},
        {ExtendedKey(scan::kEnd), HelpAction::None},
    };
    for (const auto& [key, action] : keys) EXPECT_EQ(gui::ActionForKey(key), action) << platform::KeyName(key);

    const HelpAction buttons[] = {HelpAction::Close, HelpAction::FullScreen, HelpAction::NormalWindow,
                                  HelpAction::ToggleSummary, HelpAction::Up, HelpAction::Down,
                                  HelpAction::Left, HelpAction::Right};
    for (int b = 0; b < 8; ++b) EXPECT_EQ(gui::ActionForButton(b), buttons[b]) << b;
    EXPECT_EQ(gui::ActionForButton(8), HelpAction::OpenChapter);
    EXPECT_EQ(gui::ActionForButton(57), HelpAction::OpenChapter);
    EXPECT_EQ(gui::ActionForButton(58), HelpAction::None);
    EXPECT_EQ(gui::ActionForButton(-1), HelpAction::None);
}

// Reads the page, then acts, as one pass of the viewer does.
void Pass(HelpView& v, const std::string& text, HelpAction action, int chapter = 0) {
    Page(v, text);
    gui::ApplyHelpAction(v, Index(text), action, chapter);
}

TEST(HelpMoves, DownAndPageDownStopOnceThePageReachesTheEnd) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += Line("line " + std::to_string(i));
    HelpView v;
    v.summary = false;
    v.rows = 4;
    for (int i = 0; i < 10; ++i) Pass(v, text, HelpAction::PageDown);
    EXPECT_EQ(v.top, 8);  // the page from line 8 ran out of lines
    for (int i = 0; i < 10; ++i) Pass(v, text, HelpAction::Down);
    EXPECT_EQ(v.top, 8);
    Pass(v, text, HelpAction::PageUp);
    EXPECT_EQ(v.top, 4);
    Pass(v, text, HelpAction::PageUp);
    Pass(v, text, HelpAction::PageUp);
    EXPECT_EQ(v.top, 0);  // never above the first line
    Pass(v, text, HelpAction::Up);
    EXPECT_EQ(v.top, 0);

    v.top = 0;
    for (int i = 0; i < 20; ++i) Pass(v, text, HelpAction::Down);
    EXPECT_EQ(v.top, 7);  // lines 7 .. 9 and one empty row
}

TEST(HelpMoves, SummaryChaptersAndSideways) {
    const std::string text = Line("preface") + Title("A") + Line("a") + Title("B") + Line("b") + Title("C");
    HelpView v;  // opens on the summary, chapter 1, line 0
    Pass(v, text, HelpAction::Down);
    EXPECT_EQ(v.chapter, 2);
    EXPECT_EQ(v.top, 3);
    Pass(v, text, HelpAction::Down);
    Pass(v, text, HelpAction::Down);
    EXPECT_EQ(v.chapter, 3);
    EXPECT_EQ(v.top, 5);
    Pass(v, text, HelpAction::Up);
    EXPECT_EQ(v.chapter, 2);

    // The summary goes off with the page where it stood, and on again from the top.
    Pass(v, text, HelpAction::ToggleSummary);
    EXPECT_FALSE(v.summary);
    EXPECT_EQ(v.top, 3);
    Pass(v, text, HelpAction::ToggleSummary);
    EXPECT_TRUE(v.summary);
    EXPECT_EQ(v.chapter, 0);
    EXPECT_EQ(v.top, 0);

    Pass(v, text, HelpAction::OpenChapter, 3);
    EXPECT_FALSE(v.summary);
    EXPECT_EQ(v.top, 5);
    Pass(v, text, HelpAction::PreviousChapter);
    EXPECT_EQ(v.top, 3);
    Pass(v, text, HelpAction::NextChapter);
    Pass(v, text, HelpAction::NextChapter);
    EXPECT_EQ(v.chapter, 3);
    Pass(v, text, HelpAction::FirstLine);
    EXPECT_EQ(v.top, 0);

    Pass(v, text, HelpAction::Left);
    EXPECT_EQ(v.hScroll, 0);
    for (int i = 0; i < 70; ++i) Pass(v, text, HelpAction::Right);  // no limit of its own
    EXPECT_EQ(v.hScroll, 70);
    Pass(v, text, HelpAction::LeftMargin);
    EXPECT_EQ(v.hScroll, 0);

    // Without titles the chapter keys go to the first line.
    const std::string plain = Line("x") + Line("y") + Line("z");
    HelpView p;
    p.summary = false;
    p.top = 2;
    Pass(p, plain, HelpAction::NextChapter);
    EXPECT_EQ(p.top, 0);
    p.top = 2;
    Pass(p, plain, HelpAction::PreviousChapter);
    EXPECT_EQ(p.top, 0);
}

// ---- whole runs of the viewer ----

// One pass of the viewer reads one key; each step gives that key and the mouse for the next pass.
struct Step {
    std::string key;
    int x = -1, y = -1;  // the pointer; -1 keeps it
    bool down = false;
    std::function<void()> meanwhile = {};  // done to the world outside before the next pass
};

class PassMachine : public testing_gfx::FakeMachine {
public:
    std::string ReadKey() override {
        // One more frame with the pointer as it stood, then Esc (its frame is not shown).
        if (next >= steps.size()) return next++ == steps.size() ? "" : std::string(1, platform::kEsc);
        const Step& s = steps[next++];
        if (s.x >= 0) mouse.column = 2 * s.x;
        if (s.y >= 0) mouse.row = s.y;
        mouse.buttons = s.down ? platform::kLeftButton : 0;
        if (s.meanwhile) s.meanwhile();
        return s.key;
    }
    void VideoChanged() override {
        FakeMachine::VideoChanged();
        shown.emplace_back(VideoMemory(), VideoMemory() + 320 * 200);
    }

    std::vector<Step> steps;
    std::size_t next = 0;
    std::vector<std::vector<std::uint8_t>> shown;  // every presented frame
};

class ViewerRun : public testing::Test {
protected:
    ViewerRun() {
        machine.SetVideoMode(320);
        context.machine = &machine;
        context.sceneImage = &scene;
        context.frameImage = &frame;
        context.cursorFrame = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) scene.At(x, y) = static_cast<std::uint8_t>(200 + (x + y) % 7);
    }
    void WriteHelp(const std::string& text) {
        std::ofstream(dir.Path() / "HELP.TXT", std::ios::binary) << text;
    }
    void Run(bool keepScene) {
        gui::HelpViewer(context, (dir.Path() / "HELP.TXT").string(), {20, 15, 280, 170}, kHue, keepScene, font, cursor);
    }
    int Shown(std::size_t frameNo, int x, int y) const { return machine.shown.at(frameNo)[static_cast<std::size_t>(y * 320 + x)]; }
    // Colour of the text at row k of the page (its first glyph's top-left pixel), full screen.
    int RowColour(std::size_t frameNo, int k, int x0 = 0, int y0 = 0) const { return Shown(frameNo, x0 + 1, y0 + 5 + k * 5); }

    testing_gfx::ScratchDirectory dir;
    PassMachine machine;
    gfx::GraphicsContext context;
    gfx::Image scene{320, 200};
    gfx::Image frame{320, 200};
    const gfx::Font font = TextFont();
    const gfx::ImageSet cursor;
};

const std::string kChapters = Title("One") + Line("one text") + Line("more") + Title("Two") + Line("two text");

TEST_F(ViewerRun, OpensOnTheSummaryAndGivesTheSceneAndFontBack) {
    WriteHelp(kChapters);
    const gfx::Image before = scene;
    const gfx::Font fontBefore = font;
    machine.steps = {{""}, {"\r"}};
    Run(true);
    EXPECT_EQ(scene, before);
    EXPECT_TRUE(font == fontBefore);
    ASSERT_GE(machine.shown.size(), 3u);
    // Summary: the two titles in the title colour, underlined; the text area white around them.
    EXPECT_EQ(RowColour(0, 1), kHue * 16 + 10);
    EXPECT_EQ(RowColour(0, 2), kHue * 16 + 10);
    EXPECT_EQ(Shown(0, 1, 5 + 2 * 5), kHue * 16 + 10);  // underline of the first title
    EXPECT_EQ(Shown(0, 1 + 3 * 6 + 1, 5 + 3 * 5), 15);   // just past the second underline
    EXPECT_EQ(Shown(0, 1, 21), 15);
    // Enter: the text, body lines in colour 16.
    EXPECT_EQ(RowColour(2, 1), kHue * 16 + 10);
    EXPECT_EQ(RowColour(2, 2), 16);
    EXPECT_EQ(RowColour(2, 4), kHue * 16 + 10);
    // The saved scene shows behind the frame (its last row) while the viewer runs.
    EXPECT_EQ(Shown(0, 100, 199), before.At(100, 199));
}

TEST_F(ViewerRun, WithoutKeepingTheSceneItIsLeftCleared) {
    WriteHelp(kChapters);
    machine.steps = {{""}};
    Run(false);
    EXPECT_EQ(scene.At(100, 199), 0);  // below the frame
    EXPECT_EQ(scene.At(5, 50), 15);    // the text area
    EXPECT_EQ(Shown(0, 319, 199), 0);
}

TEST_F(ViewerRun, AClickOnATitleOpensItsChapter) {
    WriteHelp(Line("preface") + kChapters);
    // Row 2 of the summary is chapter 2's title: button at (1, 4 + 2 x 5), 3 x 6 by 8. Its top
    // three rows are also row 1's button, and the lower index wins there.
    machine.steps = {{"", 5, 18, true}, {"", 5, 18, false}, {""}, {""}};
    Run(true);
    ASSERT_GE(machine.shown.size(), 4u);
    EXPECT_EQ(RowColour(3, 1), kHue * 16 + 10);  // "Two" on the first row
    EXPECT_EQ(RowColour(3, 2), 16);              // "two text"
    EXPECT_EQ(RowColour(3, 3), 15);              // then the end of the file
}

TEST_F(ViewerRun, APressReleasedAwayFromTheButtonDoesNothing) {
    WriteHelp(kChapters);
    machine.steps = {{"", 5, 11, true}, {"", 200, 100, true}, {"", 200, 100, false}, {""}};
    Run(true);
    ASSERT_GE(machine.shown.size(), 4u);
    EXPECT_EQ(RowColour(3, 2), kHue * 16 + 10);  // still the summary
}

TEST_F(ViewerRun, TheNormalWindowAndBackToFullScreen) {
    WriteHelp(kChapters);
    // The window button lies at (319 - 2 x 9, 0), 10 x 9; in the window, the full-screen button at
    // (20 + 280 - 9, 15).
    machine.steps = {{"", 305, 3, true}, {"", 305, 3, false}, {"", 295, 18, true}, {"", 295, 18, false}, {""}};
    Run(true);
    ASSERT_GE(machine.shown.size(), 6u);
    const int light = kHue * 16 + 15, face = kHue * 16 + 8, track = kHue * 16 + 5;
    // Window: text area framed at (20, 24) 281 x 161, title bar from (21, 16), scroll tracks at
    // x = 292 and y = 176; the summary's first title at (21, 15 + 5 + 5).
    EXPECT_EQ(Shown(3, 100, 24), light);
    EXPECT_EQ(Shown(3, 300, 184), light);
    EXPECT_EQ(Shown(3, 250, 17), face);
    EXPECT_EQ(Shown(3, 293, 100), track);
    EXPECT_EQ(Shown(3, 100, 177), track);
    EXPECT_EQ(Shown(3, 19, 100), 200 + (19 + 100) % 7);  // the kept scene around it
    EXPECT_EQ(RowColour(3, 1, 20, 15), kHue * 16 + 10);
    // Full screen again: the frame at the screen's edges.
    EXPECT_EQ(Shown(5, 100, 9), light);
    EXPECT_EQ(Shown(5, 319, 100), light);
}

TEST_F(ViewerRun, AHeldScrollButtonStepsOnEveryPass) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += i == 5 ? Title("Five") : Line("line " + std::to_string(i));
    WriteHelp(text);
    // The down button lies at (310, 185), 10 x 9.
    machine.steps = {{"\r"}};
    for (int i = 0; i < 5; ++i) machine.steps.push_back({"", 313, 188, true});
    machine.steps.push_back({"", 313, 188, false});
    machine.steps.push_back({""});
    const double start = machine.clock;
    Run(true);
    ASSERT_GE(machine.shown.size(), 8u);
    EXPECT_EQ(RowColour(1, 1), 16);
    EXPECT_EQ(RowColour(6, 1), 16);              // four lines down
    EXPECT_EQ(RowColour(7, 1), kHue * 16 + 10);  // five: the title on the first row
    EXPECT_EQ(RowColour(8, 1), kHue * 16 + 10);  // the release adds no step
    EXPECT_GE(machine.clock - start, 0.5);       // a tenth of a second a step
}

TEST_F(ViewerRun, AMissingOrBinaryTextIsOneLineNamingIt) {
    const std::string message = Raised<gfx::DataError>([&] { Run(true); });
    EXPECT_NE(message.find("HELP.TXT: file not found"), std::string::npos) << message;
    WriteHelp(std::string("\x01Title\r\n\0\0\0", 11));
    const gfx::Image before = scene;
    EXPECT_THROW(Run(true), gfx::DataError);
    EXPECT_EQ(scene, before);
}

// Anything but a file under the text's name is refused at once: a FIFO nobody writes is not
// waited on, a device not read without end.
TEST_F(ViewerRun, WhatIsNoTextFileIsOneLineAndNoWait) {
    const std::filesystem::path help = dir.Path() / "HELP.TXT";
    const struct {
        std::function<void()> make;
        const char* problem;
    } cases[] = {
        {[&] { std::filesystem::create_directory(help); }, "HELP.TXT: is a directory, not a file"},
        {[&] { ::mkfifo(help.c_str(), 0600); }, "HELP.TXT: is not a regular file"},
        {[&] { std::filesystem::create_symlink("/dev/zero", help); }, "HELP.TXT: is not a regular file"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(help);
        c.make();
        for (const bool viewer : {true, false}) {
            const std::string message = Raised<gfx::DataError>([&] {
                if (viewer) Run(true);
                else gui::CheckHelpFile(help.string());
            });
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
}

// The text is read again on every pass: cut short, spoilt with binary bytes or grown by a line
// without end while it is shown, it is shown as it now stands, and the viewer closes as usual.
TEST_F(ViewerRun, ATextDamagedWhileOpenIsShownAsItNowStands) {
    std::string chapters;
    for (int i = 0; i < 30; ++i) chapters += Title("Chapter " + std::to_string(i)) + Line("text of " + std::to_string(i));
    WriteHelp(chapters);
    const auto down = platform::ExtendedKey(platform::scan::kDown);
    const auto pageDown = platform::ExtendedKey(platform::scan::kPgDn);
    const auto right = platform::ExtendedKey(platform::scan::kRight);
    const auto rewrite = [this](const std::string& text) {
        return [this, text] { std::ofstream(dir.Path() / "HELP.TXT", std::ios::binary | std::ios::trunc) << text; };
    };
    const auto grow = [this] {
        std::ofstream(dir.Path() / "HELP.TXT", std::ios::binary | std::ios::app) << std::string(3 << 20, '\xff');
    };
    machine.steps = {
        {"\r"}, {pageDown}, {pageDown},
        {pageDown, -1, -1, false, rewrite("")},  // the text gone from under the page
        {down}, {"\r"},
        {down, -1, -1, false, rewrite(std::string("\x01\0\0\r\n\xff\xfe\x01", 9))},
        {"\r"}, {right},
        {pageDown, -1, -1, false, grow},
        {pageDown}, {right}, {down},
    };
    const gfx::Image before = scene;
    Run(true);
    EXPECT_EQ(machine.next, machine.steps.size() + 2);  // every step taken, then Esc
    EXPECT_EQ(scene, before);
}

TEST_F(ViewerRun, ClosingTheProgramUnwindsWithTheSceneGivenBack) {
    WriteHelp(kChapters);
    const gfx::Image before = scene;
    machine.quit = true;
    EXPECT_THROW(Run(true), gfx::QuitRequest);
    EXPECT_EQ(scene, before);
}

}  // namespace
