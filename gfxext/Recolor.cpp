/*
 * Builds a 256-entry colour lookup from the hue rules, then runs every pixel of an image set or of
 * one image through it in a single pass.
 */
#include "gfxext/Recolor.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace gfxext {
namespace {

using ColourMap = std::array<std::uint8_t, 256>;

// Each entry starts as itself, and each rule whose hue matches overwrites it, so the last match
// wins. Rules test the original value p, never an earlier rewrite. Example: rule {5, 0, 11} maps
// 87 (hue 5, shade 7) to 11 * 16 + 7 = 183.
ColourMap MakeMap(std::span<const RecolorRule> rules) {
    ColourMap map{};
    for (int p = 0; p < 256; ++p) {
        map[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
        // Colour 0 stays 0, so transparency survives.
        if (p == 0) continue;
        for (const RecolorRule& rule : rules) {
            if (p / 16 != rule.fromHue) continue;
            const int shade = std::clamp(p % 16 - rule.shadeShift, 0, 15);
            map[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>((rule.toHue * 16 + shade) & 0xFF);
        }
    }
    return map;
}

void Apply(const ColourMap& map, std::span<std::uint8_t> pixels) {
    for (std::uint8_t& pixel : pixels) pixel = map[pixel];
}

}  // namespace

void RecolorImageSet(gfx::ImageSet& set, std::span<const RecolorRule> rules) { Apply(MakeMap(rules), set.AllPixels()); }

void RecolorImageSet(gfx::Image& image, std::span<const RecolorRule> rules) { Apply(MakeMap(rules), image.Pixels()); }

}  // namespace gfxext
