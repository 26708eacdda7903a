// Reads the text sources of image sets: frames and glyphs drawn one character per pixel.
//
//   # a comment (outside pixel blocks)
//   name FNT5X5           set name, for messages
//   frame 7 6             frame width and height in pixels
//   cell 6 5              part of each frame drawn in the blocks below (default: the frame);
//                         the rest of the frame is colour 0
//   version 1 0           version words of the set
//   pack yes              store the frames packed with the byte-run code (a frame that does
//                         not shrink is stored raw); "pack raw" stores every frame in a raw
//                         frame record
//   font yes              frames are the glyphs of codes 32..126; frame 0 (space) stays blank
//   count 28              number of frames (not for fonts)
//   blank 24              frames left empty on purpose
//   legend # 15           pixel character and its colour: 0..255 or hue:shade
//   frames 0 1 2          a block of these frames side by side, one cell wide each and
//   chars ABC             separated by one blank; "chars" names glyphs by their character
//   <cell-height rows>
//
// Character '.' is colour 0 unless the legend says otherwise.
#pragma once

#include <string>

#include "tools/ImageFiles.h"

namespace tools {

ImageSetSpec ParseImageSetText(const std::string& text, const std::string& sourceName);
ImageSetSpec LoadImageSetText(const std::string& path);

}  // namespace tools
