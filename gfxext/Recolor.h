// Recolouring pictures by hue, keeping transparency.
#pragma once

#include <span>

#include "gfx/Image.h"
#include "gfx/ImageSet.h"

namespace gfxext {

// Pixels of hue fromHue become hue toHue, their shade lowered by shadeShift (raised when it is
// negative) and held within 0..15.
struct RecolorRule {
    int fromHue;
    int shadeShift;
    int toHue;
};

// Recolours every frame of the set, or the one image. Each pixel is tested against the rules in
// order by the value it had before; when several match, the last one wins. Colour 0 stays 0.
void RecolorImageSet(gfx::ImageSet& set, std::span<const RecolorRule> rules);
void RecolorImageSet(gfx::Image& image, std::span<const RecolorRule> rules);

}  // namespace gfxext
