/*
 * Paints the 320 x 200 ground picture from a seed, using integer arithmetic only. Coordinate
 * hashing gives value noise and fractal noise, which choose where grass and soil lie; a seeded
 * xorshift generator scatters grit, leaves, grass blades and stones. Each pass paints over the
 * previous ones in a Picture that keeps hue and shade apart, so later passes can darken a pixel
 * without changing its hue. At the end each pixel becomes hue * 16 + shade.
 */
#include "tools/Ground.h"

#include <algorithm>
#include <vector>

namespace tools {

namespace {

constexpr int kGrey = 0;
constexpr int kGreen = 4;
constexpr int kBrown = 6;
constexpr int kGold = 11;

// An integer bit mixer: shifts and multiplies spread every input bit over the whole result, so
// nearby inputs give unrelated outputs.
std::uint32_t Mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

std::uint32_t Hash(int x, int y, std::uint32_t seed) {
    // The same (x, y, seed) always gives the same value, so noise can be sampled in any order.
    return Mix(static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ Mix(static_cast<std::uint32_t>(y) + seed * 0x85EBCA77u));
}

class Rng {
public:
    // The state is forced odd because an xorshift state of zero would stay zero for ever.
    explicit Rng(std::uint32_t seed) : state_(Mix(seed) | 1u) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // n must be positive; the result is 0..n-1. Between is inclusive at both ends, so Between(2,
    // 4) gives 2, 3 or 4.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

private:
    std::uint32_t state_;
};

// Smoothly interpolated lattice noise, 0..255.
int ValueNoise(int x, int y, int cell, std::uint32_t seed) {
    const int ix = x / cell, iy = y / cell;
    // tx and ty are the position inside the lattice cell scaled to 0..255; for example x = 10 with
    // cell 6 gives tx = 4 * 256 / 6 = 170.
    const int tx = (x % cell) * 256 / cell, ty = (y % cell) * 256 / cell;
    // Smoothstep 3t² - 2t³ on a 0..256 scale: t = 0, 128 and 256 give 0, 128 and 256, and the
    // slope is flat at both ends, so cell edges do not show.
    auto smooth = [](int t) { return t * t * (768 - 2 * t) / 65536; };
    const int sx = smooth(tx), sy = smooth(ty);
    auto at = [&](int gx, int gy) { return static_cast<int>(Hash(gx, gy, seed) & 0xFF); };
    const int top = at(ix, iy) * (256 - sx) + at(ix + 1, iy) * sx;
    const int bottom = at(ix, iy + 1) * (256 - sx) + at(ix + 1, iy + 1) * sx;
    // top and bottom each carry a factor 256 from sx; sy adds another, so dividing by 65536 brings
    // the blend back to 0..255.
    return (top * (256 - sy) + bottom * sy) / 65536;
}

// Several octaves, coarse ones weighing most; 0..255.
int Fractal(int x, int y, int coarsest, std::uint32_t seed) {
    int sum = 0, weight = 0, w = 16;
    // With coarsest 64 the cells are 64, 32, 16, 8 and 4 with weights 16, 8, 4, 2 and 1, so the
    // sum is divided by 31. Each octave offsets the seed by its cell size, so the octaves are not
    // copies of each other.
    for (int cell = coarsest; cell >= 4 && w > 0; cell /= 2, w /= 2) {
        sum += ValueNoise(x, y, cell, seed + static_cast<std::uint32_t>(cell)) * w;
        weight += w;
    }
    return sum / weight;
}

struct Picture {
    std::vector<std::uint8_t> hue = std::vector<std::uint8_t>(kGroundWidth * kGroundHeight);
    std::vector<std::int8_t> shade = std::vector<std::int8_t>(kGroundWidth * kGroundHeight);

    static bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kGroundWidth && y < kGroundHeight; }
    void Set(int x, int y, int h, int s) {
        if (!Inside(x, y)) return;
        hue[static_cast<std::size_t>(y * kGroundWidth + x)] = static_cast<std::uint8_t>(h);
        // Shades are kept in 1..15, so a dark pixel never becomes shade 0 of its hue.
        shade[static_cast<std::size_t>(y * kGroundWidth + x)] = static_cast<std::int8_t>(std::clamp(s, 1, 15));
    }
    void Darken(int x, int y, int steps) {
        if (!Inside(x, y)) return;
        auto& s = shade[static_cast<std::size_t>(y * kGroundWidth + x)];
        // Darkening floors at shade 1 and leaves the hue as it is.
        s = static_cast<std::int8_t>(std::max(1, s - steps));
    }
    int ShadeAt(int x, int y) const { return shade[static_cast<std::size_t>(y * kGroundWidth + x)]; }
};

}  // namespace

Bytes MakeGround(std::uint32_t seed) {
    Picture pic;
    Rng rng(seed);

    // Grass grows in broad patches where the ground is moist; a ragged edge between them.
    std::vector<int> grassiness(kGroundWidth * kGroundHeight);
    for (int y = 0; y < kGroundHeight; ++y)
        for (int x = 0; x < kGroundWidth; ++x)
            grassiness[static_cast<std::size_t>(y * kGroundWidth + x)] =
                (Fractal(x, y, 64, seed + 101) * 3 + ValueNoise(x, y, 6, seed + 7)) / 4;
    auto grassAt = [&](int x, int y) { return grassiness[static_cast<std::size_t>(y * kGroundWidth + x)]; };

    // Soil: low, uneven shades of brown with grain; grass patches on a dark green floor.
    for (int y = 0; y < kGroundHeight; ++y) {
        for (int x = 0; x < kGroundWidth; ++x) {
            const int lump = Fractal(x, y, 32, seed + 11);
            const std::uint32_t grain = Hash(x, y, seed + 3) & 31;
            // lump 0..255 gives a soil shade of 3..6. grain is 0..31, so 1 pixel in 32 is one step
            // lighter and 2 in 32 one step darker.
            int s = 3 + lump * 4 / 256;
            if (grain == 0) s += 1;
            if (grain == 1 || grain == 2) s -= 1;
            const int g = grassAt(x, y);
            // Above 150 is always grass; from 139 to 150 a per-pixel hash keeps about three in
            // four as grass, which makes the edge ragged.
            if (g > 150 || (g > 138 && (Hash(x, y, seed + 5) & 3) != 0))
                pic.Set(x, y, kGreen, 2 + lump * 3 / 256 + static_cast<int>(grain & 1));
            else
                pic.Set(x, y, kBrown, s);
        }
    }

    // Grit: small light pebbles with a dark side, and dark crumbs.
    for (int i = 0; i < 900; ++i) {
        const int x = rng.Below(kGroundWidth), y = rng.Below(kGroundHeight);
        // Grit and leaves go only on soil and near-soil, not into the thick grass.
        if (grassAt(x, y) > 140) continue;
        const int kind = rng.Below(10);
        if (kind < 6) {
            // kinds 0..2 are grey pebbles and 3..5 brown ones; kind 0 is two pixels wide; kinds
            // 6..9 are dark crumbs.
            const int h = kind < 3 ? kGrey : kBrown;
            pic.Set(x, y, h, rng.Between(6, 9));
            if (kind == 0) pic.Set(x + 1, y, h, rng.Between(5, 7));
            pic.Darken(x, y + 1, 2);
        } else {
            pic.Darken(x, y, 2);
        }
    }

    // A little litter: dry leaves on the soil.
    for (int i = 0; i < 70; ++i) {
        const int x = rng.Below(kGroundWidth), y = rng.Below(kGroundHeight);
        if (grassAt(x, y) > 140) continue;
        const int h = rng.Below(3) == 0 ? kGold : kBrown;
        const int s = h == kGold ? rng.Between(4, 6) : rng.Between(7, 9);
        pic.Set(x, y, h, s);
        // Each leaf is two pixels, the second one step darker and to the right, either level or
        // one row down.
        pic.Set(x + 1, y + (rng.Below(2)), h, s - 1);
        pic.Darken(x + 1, y + 2, 1);
    }

    // Blades of grass, thick in the patches and straying a little beyond them; each one a few
    // pixels long, leaning, brightening towards its tip.
    for (int i = 0; i < 16000; ++i) {
        // y reaches up to 2 rows below the picture so blades rooted there can still grow into the
        // bottom rows; grassAt clamps the lookup and Set drops pixels outside.
        const int x = rng.Below(kGroundWidth), y = rng.Below(kGroundHeight + 3);
        const int g = grassAt(std::min(x, kGroundWidth - 1), std::min(y, kGroundHeight - 1));
        // Nothing below 120; above it the chance rises with grassiness. For example g = 130 keeps
        // a blade when Below(60) is at most 20, 21 chances in 60, and from g = 169 up every blade
        // is kept.
        if (g < 120 || rng.Below(60) > g - 110) continue;
        const int length = rng.Between(2, 4) + (g > 170 ? 1 : 0);
        const int lean = rng.Between(-1, 1);
        const int tip = rng.Between(5, 8);
        for (int k = 0; k < length; ++k) {
            const int bx = x + (k * lean + (lean > 0 ? 1 : 0)) / 2;
            const int by = y - k;
            // The top pixel gets the tip shade and each step down is darker; for length 4 and tip
            // 6 the shades from root to tip are 2, 3, 5 and 6.
            pic.Set(bx, by, kGreen, tip - (length - 1 - k) * 3 / 2);
        }
    }

    // Stones, lit from the upper left, each casting a short shadow to the lower right. The
    // status panel covers the right edge, so its stones stay small.
    struct Stone {
        int x, y, rx, ry, base, hue;
    };
    std::vector<Stone> stones;
    // Up to 34 stones, giving up after 2000 tries so the loop ends even when no free spot is left.
    for (int tries = 0; stones.size() < 34 && tries < 2000; ++tries) {
        Stone st{};
        st.x = rng.Between(6, kGroundWidth - 7);
        st.y = rng.Between(6, kGroundHeight - 7);
        const bool big = rng.Below(3) == 0 && st.x < 240;
        st.rx = big ? rng.Between(6, 9) : rng.Between(2, 5);
        if (st.x > 250) st.rx = std::min(st.rx, 3);
        // ry is 55..85% of rx but at least 2, so insideStone never divides by zero.
        st.ry = std::max(2, st.rx * rng.Between(55, 85) / 100);
        st.hue = rng.Below(4) == 0 ? kBrown : kGrey;
        st.base = st.hue == kBrown ? rng.Between(7, 8) : rng.Between(6, 8);
        bool clear = true;
        for (const Stone& o : stones) {
            const int dx = o.x - st.x, dy = o.y - st.y, r = o.rx + st.rx + 4;
            // Two stones must have centres farther apart than both radii plus 4.
            if (dx * dx + dy * dy < r * r) clear = false;
        }
        if (clear) stones.push_back(st);
    }
    auto insideStone = [&](const Stone& st, int dx, int dy) {
        // Ellipse with a lumpy rim.
        const int d = dx * dx * 256 / (st.rx * st.rx) + dy * dy * 256 / (st.ry * st.ry);
        // Offsets are halved, so neighbouring pixels share a lump value and the rim bulges in
        // steps rather than speckling; the threshold then ranges 226..285 against an ellipse value
        // of 256 at the edge.
        const int lump = static_cast<int>(Hash(st.x + dx / 2, st.y + dy / 2, seed + 77) % 60);
        return d < 226 + lump;
    };
    // All shadows are drawn before any stone, so a stone painted later covers shadow that falls on
    // it instead of being darkened by it.
    for (const Stone& st : stones)
        for (int dy = -st.ry - 1; dy <= st.ry + 1; ++dy)
            for (int dx = -st.rx - 1; dx <= st.rx + 1; ++dx)
                if (insideStone(st, dx, dy)) {
                    pic.Darken(st.x + dx + 1, st.y + dy + 2, 3);
                    pic.Darken(st.x + dx + 2, st.y + dy + 1, 1);
                }
    for (const Stone& st : stones)
        for (int dy = -st.ry - 1; dy <= st.ry + 1; ++dy)
            for (int dx = -st.rx - 1; dx <= st.rx + 1; ++dx) {
                if (!insideStone(st, dx, dy)) continue;
                // Points towards the upper left come out positive: at (-rx, -ry) the value is 512,
                // and on the rim in that direction about 362.
                const int lit = -(dx * 256 / st.rx) - (dy * 256 / st.ry);  // about -362..362
                // The lighting moves the shade up to about three steps either side of the base.
                int s = st.base + lit * 3 / 362;
                // A pixel whose lower-right neighbour is outside the stone is on the shaded rim;
                // one whose upper-left neighbour is outside catches the light.
                const bool rim = !insideStone(st, dx + 1, dy + 1);
                const bool edgeLit = !insideStone(st, dx - 1, dy - 1);
                if (rim) s -= 2;
                if (edgeLit) s += 1;
                const std::uint32_t grain = Hash(st.x + dx, st.y + dy, seed + 9) & 15;
                if (grain == 0) s -= 1;
                if (grain == 1) s += 1;
                // Shade is capped at 12 so stones never reach the brightest shades.
                pic.Set(st.x + dx, st.y + dy, st.hue, std::min(s, 12));
            }
    // A few blades in front of the stones' feet, so they sit in the grass and not on it.
    for (const Stone& st : stones) {
        // Only stones whose foot lies in fairly dense grass get blades in front of them.
        if (grassAt(st.x, std::min(st.y + st.ry, kGroundHeight - 1)) < 135) continue;
        for (int k = 0; k < st.rx; ++k) {
            const int x = st.x - st.rx + rng.Below(2 * st.rx + 1);
            const int y = st.y + st.ry + rng.Between(0, 2);
            const int len = rng.Between(2, 3);
            for (int j = 0; j < len; ++j) pic.Set(x, y - j, kGreen, rng.Between(6, 8) - (len - 1 - j));
        }
    }

    Bytes out(kGroundWidth * kGroundHeight);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(pic.hue[i] * 16 + pic.shade[i]);
    return out;
}

}  // namespace tools
