// Shows the erase confirmation over a given picture on the headless machine and saves what the
// screen shows while it waits, for the pixel check against the independent renderer.
//   gui_confirm_shot BACKDROP.png SHOT.png
// Data files (palette, fonts, cursor) come from the usual data-file search.
#include <exception>
#include <iostream>
#include <string>

#include "gfx/Display.h"
#include "gfx/ImageSet.h"
#include "gui/MessageBox.h"
#include "platform/Headless.h"
#include "platform/Png.h"
#include "platform/Script.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gui_confirm_shot BACKDROP.png SHOT.png\n";
        return 2;
    }
    try {
        const platform::PngPicture backdrop = platform::ReadPng(argv[1]);
        platform::HeadlessOptions options;
        options.virtualClock = true;
        options.script = platform::ParseScript("wait 3\nshot " + std::string(argv[2]) + "\nkey n\n", "confirm");
        platform::HeadlessMachine machine(std::move(options));
        auto graphics = gfx::StartGraphics(machine);
        gfx::GraphicsContext& context = graphics->context;
        if (backdrop.width != graphics->frameImage.Width() || backdrop.height != graphics->frameImage.Height()) {
            std::cerr << argv[1] << ": not a picture of the whole screen\n";
            return 1;
        }
        std::copy(backdrop.pixels.begin(), backdrop.pixels.end(), graphics->frameImage.Pixels().begin());
        graphics->sceneImage = graphics->frameImage;
        gfx::ImageSet cursor(gfx::set_capacity::kCursor);
        gfx::ImageSet font(gfx::set_capacity::kTextFont);
        gfx::LoadImageSet("MouseCur", cursor);
        gfx::LoadImageSet("FNT5X5", font);
        const int answer = gui::ConfirmBox(context, "Do you confirm 'ERASE SIMULATION'?", {223, 216, 213, 211}, cursor, font);
        return answer == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "gui_confirm_shot: " << e.what() << '\n';
        return 1;
    }
}
