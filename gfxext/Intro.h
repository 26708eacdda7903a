// The graphics library's intro screen, shown once at start-up: a shaded wallpaper, the library's
// banner, the maker's mark zooming in to the centre, a caption, a short wait and a fade to black.
#pragma once

#include <string_view>

#include "gfx/Display.h"
#include "gfx/GraphicsContext.h"
#include "gfx/ImageSet.h"
#include "gfx/Image.h"

namespace gfxext {

// "Ext1.5r2"
std::string_view ExtensionsVersion();

// The caption under the mark.
inline constexpr std::string_view kIntroCaption = "Terravox - artificial life";

// Loads the intro's two image sets, "KWOM.MFI" (at least eight frames) and "ZANTONEW.MFI";
// a missing or bad file raises gfx::DataError naming it.
void LoadIntroSets(gfx::ImageSet& mark, gfx::ImageSet& font);

// Plays the intro on the display. showIntro false shows the mark at once and skips the fade.
// A key or a mouse click cuts the show short: the mark and caption appear at their final places
// and the program goes on without the wait or the fade (one pressed during the fade ends it); the key is used up and a held button is
// waited out, so neither reaches the next screen. Reads "KWOM.MFI" and "ZANTONEW.MFI" (a missing
// or bad file raises gfx::DataError naming it); raises gfx::QuitRequest once the user asks to end
// the run. However it ends, both images are left at the screen's size and all colour 0; the
// palette is not touched.
void GraphicsIntro(gfx::GraphicsContext& context, bool showIntro, gfx::Image& frameImage, gfx::Image& sceneImage);

// The same on the display's own two images: the one call start-up makes, right after
// gfx::StartGraphics and before the program's own fonts and pictures are loaded.
//   gfxext::GraphicsIntro(*graphics);
void GraphicsIntro(gfx::Graphics& graphics, bool showIntro = true);

}  // namespace gfxext
