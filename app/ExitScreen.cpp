#include "app/ExitScreen.h"

#include <array>
#include <cstddef>
#include <string>

#include "gfx/Display.h"

namespace app {
namespace {

constexpr int kHeadingColour = 0x1F;  // bright white on blue
constexpr int kTextColour = 0x07;     // light grey on black
constexpr char kScrambleKey = 0x2A;

// The credit after the product's name is kept scrambled in the program file, so that it is not
// changed there by a simple search and replace; the source keeps it readable.
template <std::size_t N>
class Scrambled {
public:
    consteval Scrambled(const char (&text)[N]) {
        for (std::size_t i = 0; i + 1 < N; ++i) bytes_[i] = static_cast<char>(text[i] ^ kScrambleKey);
    }
    std::string Text() const {
        std::string text(bytes_.begin(), bytes_.end());
        for (char& c : text) c = static_cast<char>(c ^ kScrambleKey);
        return text;
    }

private:
    std::array<char, N - 1> bytes_{};
};

constexpr const char* kProductName = "Terravox";
constexpr Scrambled kCredit(" - an artificial life, grown one turn at a time");

}  // namespace

void ShowExitScreen(gfx::GraphicsContext& context) {
    gfx::SetDisplayMode(context, 0);
    platform::Machine& machine = gfx::MachineOf(context);
    machine.WriteText(0, 0, std::string(kProductName) + kCredit.Text(), kHeadingColour);
    machine.WriteText(-1, -1, "\n", kTextColour);  // the heading line ends in the plain colours
    machine.WriteText(1, 0, std::string(gfx::LibraryBanner()), kTextColour);
    machine.WriteText(2, 0, "Thank you for let live this life", kTextColour);
    machine.WriteText(3, 0, std::string(58, '-'), kTextColour);
}

}  // namespace app
