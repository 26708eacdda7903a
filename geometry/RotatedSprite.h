// Frames of an image set drawn turned by an arbitrary angle, for animals facing their heading.
#pragma once

#include <array>
#include <cstdint>

#include "gfx/Image.h"
#include "gfx/ImageSet.h"

namespace geometry {

// Entry u = round(100 x sin((u + 180) x 0.0174)) (and cos), u = 0..359, halves to even.
using Table100 = std::array<std::int16_t, 360>;
const Table100& SineTable100();
const Table100& CosineTable100();

// Draws the frame turned by angle degrees, centred on (cx, cy), colour 0 transparent, clipped.
// An angle of exactly 0 draws it upright through the plain frame copier; any other angle goes
// through the turning path (360 also comes out upright). Except on right-angle turns each pixel
// is also written one column to its right, so that the turned sprite shows no holes.
void DrawRotatedFrame(int cx, int cy, float angle, int frame, const gfx::ImageSet& set, const Table100& sine,
                      const Table100& cosine, gfx::Image& image);

}  // namespace geometry
