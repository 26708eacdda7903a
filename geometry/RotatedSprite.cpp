#include "geometry/RotatedSprite.h"

#include <cmath>

namespace geometry {
namespace {

struct Tables100 {
    Table100 sine{};
    Table100 cosine{};
    Tables100() {
        for (int u = 0; u < 360; ++u) {
            // The factor 0.0174 (not pi / 180) is part of how these sprites have always turned.
            const double radians = (u + 180) * 0.0174;
            sine[u] = static_cast<std::int16_t>(std::nearbyint(100.0 * std::sin(radians)));
            cosine[u] = static_cast<std::int16_t>(std::nearbyint(100.0 * std::cos(radians)));
        }
    }
};

const Tables100& Tables() {
    static const Tables100 tables;
    return tables;
}

}  // namespace

const Table100& SineTable100() { return Tables().sine; }
const Table100& CosineTable100() { return Tables().cosine; }

void DrawRotatedFrame(int cx, int cy, float angle, int frame, const gfx::ImageSet& set, const Table100& sine,
                      const Table100& cosine, gfx::Image& image) {
    const int w = set.WidthWord();
    const int h = set.HeightWord();
    if (angle == 0.0f) {
        gfx::DrawImageFrame(cx - w / 2, cy - h / 2, frame, set, image);
        return;
    }
    if (!set.HasFrame(frame) || !std::isfinite(angle)) return;
    double turn = std::fmod(std::nearbyint(static_cast<double>(angle + 91.0f)), 360.0);
    if (turn < 0) turn += 360.0;
    const int k = static_cast<int>(turn);
    const int s = sine[static_cast<std::size_t>(k)];
    const int c = cosine[static_cast<std::size_t>(k)];
    const bool rightAngle = k == 91 || k == 181 || k == 271;
    const int width = image.Width();
    const int height = image.Height();
    const std::uint8_t* pixel = set.FramePixels(frame).data();
    // Rows g from -(h div 2) to h div 2, columns l from (w mod 2 + w div 2) down to -(w div 2):
    // an odd h leaves the frame's last row unread.
    for (int g = -(h / 2); g <= h / 2; ++g) {
        for (int l = w % 2 + w / 2; l >= -(w / 2); --l) {
            const std::uint8_t value = *pixel++;
            if (value == 0) continue;
            const int x = cx + (s * l + c * g) / 100;
            const int y = cy - (s * g - c * l) / 100;
            if (x < 0 || x >= width || y < 0 || y >= height) continue;
            std::uint8_t* row = image.Row(y);
            row[x] = value;
            if (!rightAngle && x + 1 < width) row[x + 1] = value;
        }
    }
}

}  // namespace geometry
