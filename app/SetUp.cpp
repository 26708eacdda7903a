#include "app/SetUp.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "gfx/Mouse.h"
#include "gfxext/Format.h"
#include "gui/MessageBox.h"
#include "sim/World.h"

namespace app {
namespace {

// Read until the line that holds only "-".
constexpr std::array<const char*, 11> kSetUpText = {
    "BIO SETUP: ARTIFICIAL LIFE ENVIRONMENT",
    "   Terravox  can simulate up to 3600 bio",
    "units, but a lover number speed up your",
    "simulation and needs less drive space.",
    "   Also a numerous population guarantees",
    "a better genetic exchange and evolution",
    "and lover the risk of extinction",
    "   A disk cache or a RAM disk drive (see",
    "help for more details) is warmly recommended.",
    "",
    "-",
};

constexpr const char* kQuestion = "How many bio units do you want to simulate?";
constexpr const char* kDefaultAnswer = "[7#1]199";
// back negative: background 3 and no tint of the screen behind.
constexpr gui::WindowColours kBoxColours{.back = -3, .light = 5, .face = 3, .shadow = 1};

// The count goes straight to the screen through the display's own character output.
constexpr int kProgressRow = 24;
constexpr int kProgressColumn = 1;
constexpr int kProgressColour = 15;

// Straight onto the screen: the display's own character output shows it at once.
class ProgressCount : public sim::CreateProgress {
public:
    explicit ProgressCount(platform::Machine& machine) : machine_(machine) {}
    void Slot(int index) override {
        machine_.WriteText(kProgressRow, kProgressColumn, gfxext::IntToText(index), kProgressColour);
    }

private:
    platform::Machine& machine_;
};

}  // namespace

int UnitsFromAnswer(std::string_view answer) {
    std::size_t i = 0;
    while (i < answer.size() && (answer[i] == ' ' || answer[i] == '\t')) ++i;
    // Only what looks like a number is handed to strtod: no "inf", "nan" or hexadecimal.
    std::string number;
    auto take = [&](auto accept) {
        while (i < answer.size() && accept(answer[i])) number += answer[i++];
    };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) number += answer[i++];
    take(digit);
    if (i < answer.size() && answer[i] == '.') {
        number += answer[i++];
        take(digit);
    }
    if (i < answer.size() && (answer[i] == 'e' || answer[i] == 'E' || answer[i] == 'd' || answer[i] == 'D')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < answer.size() && (answer[j] == '+' || answer[j] == '-')) exponent += answer[j++];
        if (j < answer.size() && digit(answer[j])) {
            while (j < answer.size() && digit(answer[j])) exponent += answer[j++];
            number += exponent;
        }
    }
    const double value = std::strtod(number.c_str(), nullptr);  // 0 when nothing was taken
    if (!(value >= sim::kMinUnits)) return sim::kMinUnits;        // also for a NaN
    if (value > sim::kMaxUnits) return sim::kMaxUnits;
    return sim::ClampUnits(static_cast<long long>(std::nearbyint(value)));
}

void SetUpWorld(Screen& screen, WorldSession& session) {
    gfx::GraphicsContext& context = screen.Context();
    gfx::Image& frame = screen.Frame();
    const gfx::Font& textFont = screen.resources.textFont;
    const int charH = gfx::CharHeight(textFont);

    // Over the main screen, which frameImage holds at this moment.
    for (int line = 0; std::string_view(kSetUpText[static_cast<std::size_t>(line)]) != "-"; ++line)
        gfx::DrawText(kSetUpText[static_cast<std::size_t>(line)], 0, line * charH, textFont, frame);
    context.cursorFrame = -1;
    gfx::PresentWithCursor(context, screen.resources.cursor, frame);

    const std::string answer = gui::InputBox(context, kDefaultAnswer, kQuestion, kBoxColours, screen.resources.cursor,
                                             screen.resources.panelFont);
    const int maxUnit = UnitsFromAnswer(answer);
    context.cursorFrame = 0;

    gfx::DrawText("File structure for " + gfxext::IntToText(maxUnit) + " units in creation...", 0,
                  10 * charH + gfx::CharHeight(screen.resources.panelFont), textFont, frame);
    gfx::PresentWithCursor(context, screen.resources.cursor, frame);

    ProgressCount progress(gfx::MachineOf(context));
    session.CreateNew(maxUnit, &progress);
}

}  // namespace app
