#include "app/StartChecks.h"

#include <filesystem>
#include <system_error>

#include "app/HelpCommand.h"
#include "app/MainScreen.h"
#include "gfx/DataError.h"
#include "gfx/Display.h"
#include "gfx/Image.h"
#include "gfx/ImageSet.h"
#include "gfxext/Intro.h"
#include "gui/HelpViewer.h"
#include "picture/Picture.h"
#include "platform/Platform.h"
#include "platform/Script.h"

namespace app {
namespace {

namespace capacity = gfx::set_capacity;

struct SetFile {
    const char* name;
    std::size_t capacityWords;  // the smallest array the run loads it into
};

// The sets the main screen loads besides the resources, each with the array it must fit.
constexpr SetFile kScreenSets[] = {{"FNT6x8B", capacity::kPanelFont}, {"FNTLED", capacity::kPanelFont}};
// Loaded only when someone is there to open the brain editor.
constexpr SetFile kEditorFont = {"FNTMicro", capacity::kPanelFont};

void CheckSet(const SetFile& file) {
    gfx::ImageSet set(file.capacityWords);
    gfx::LoadImageSet(file.name, set);
}

}  // namespace

std::string CheckRunInputs(const Options& options) {
    const bool screens = options.DrawsScreens();
    try {
        // A script that is a pipe can be read only once: the machine reads it, later.
        const std::string& script = options.platform.scriptFile;
        std::error_code ec;
        if (!script.empty() && !std::filesystem::is_fifo(script, ec)) platform::LoadScript(script);
        if (!screens) return {};
        gfx::LoadPaletteFile("COLORS.PAL");
        if (!options.rdMode && !options.noIntro && !options.Batch()) {
            gfx::ImageSet mark(capacity::kIntroMark);
            gfx::ImageSet font(capacity::kIntroFont);
            gfxext::LoadIntroSets(mark, font);
        }
        Resources().Load();
        for (const SetFile& file : kScreenSets) CheckSet(file);
        gfx::Image ground(platform::kScreenWidth, platform::kScreenHeight);
        picture::LoadBsvBackground("Ground", ground);
        if (!options.Batch()) {
            CheckSet(kEditorFont);
            gui::CheckHelpFile(kHelpFile);
        }
    } catch (const gfx::DataError& e) {
        return e.what();
    } catch (const platform::Error& e) {
        return e.what();
    }
    return {};
}

}  // namespace app
