// A rectangle on the screen or in a picture.
#pragma once

namespace gui {

struct Rect {
    int x = 0;  // top-left pixel
    int y = 0;
    int width = 0;
    int height = 0;
};

}  // namespace gui
