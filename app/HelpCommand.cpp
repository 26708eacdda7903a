#include "app/HelpCommand.h"

#include "gui/HelpViewer.h"
#include "platform/Keys.h"

namespace app {
namespace {

// The viewer's normal window and the colour family of its frame.
constexpr gui::Rect kNormalWindow{.x = 20, .y = 15, .width = 280, .height = 170};
constexpr int kFrameHue = 6;

}  // namespace

bool IsHelpKey(const std::string& key) { return platform::IsExtendedKey(key, platform::scan::kF1); }

void ShowHelp(Screen& screen, WorldSession& session) {
    screen.Context().cursorFrame = 0;
    SaveHistory(session.World().history, session.Dir());
    // The viewer clears the scene; the main screen is drawn anew after it.
    gui::HelpViewer(screen.Context(), kHelpFile, kNormalWindow, kFrameHue, false, screen.resources.textFont,
                    screen.resources.cursor);
    DrawMainScreen(screen);
}

}  // namespace app
