/*
 * Turns palette text into the 768-byte palette. Each non-comment line names one hue and its anchor
 * colours, which ParseAnchor checks. BuildPalette then fills that hue's 16 shades by integer
 * interpolation between neighbouring anchors. Every hue 0..15 must appear exactly once, and any
 * problem throws AssetError naming the source and line.
 */
#include "tools/Palette.h"

#include <array>
#include <sstream>
#include <vector>

namespace tools {

namespace {

struct Anchor {
    int shade;
    std::array<int, 3> rgb;
};

// Accepts exactly "shade:r,g,b"; the peek check rejects trailing characters, so "3:1,2,3x" fails.
bool ParseAnchor(const std::string& word, Anchor& a) {
    int values[4];
    char sep[3];
    std::istringstream in(word);
    if (!(in >> values[0] >> sep[0] >> values[1] >> sep[1] >> values[2] >> sep[2] >> values[3])) return false;
    if (sep[0] != ':' || sep[1] != ',' || sep[2] != ',' || in.peek() != EOF) return false;
    a.shade = values[0];
    a.rgb = {values[1], values[2], values[3]};
    if (a.shade < 0 || a.shade > 15) return false;
    for (int v : a.rgb)
        if (v < 0 || v > 63) return false;
    return true;
}

}  // namespace

Bytes BuildPalette(const std::string& text, const std::string& sourceName) {
    // Colour i = hue * 16 + shade sits at byte i * 3, so hue 2 shade 5 starts at byte 111.
    Bytes palette(768, 0);
    std::array<bool, 16> seen{};
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        auto fail = [&](const std::string& what) {
            throw AssetError(sourceName + ":" + std::to_string(lineNo) + ": " + what);
        };
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') continue;
        int hue = -1;
        std::string name;
        if (key != "hue" || !(words >> hue >> name) || hue < 0 || hue > 15) fail("expected: hue <0..15> <name> <anchors>");
        if (seen[static_cast<std::size_t>(hue)]) fail("hue " + std::to_string(hue) + " given twice");
        seen[static_cast<std::size_t>(hue)] = true;
        std::vector<Anchor> anchors;
        for (std::string w; words >> w;) {
            if (w[0] == '#') break;
            Anchor a;
            if (!ParseAnchor(w, a)) fail("bad anchor \"" + w + "\" (shade:r,g,b with levels 0..63)");
            // Strictly rising shades rule out duplicate shades and keep span above zero in the
            // interpolation below.
            if (!anchors.empty() && a.shade <= anchors.back().shade) fail("anchors must go up in shade");
            if (!anchors.empty())
                for (int c = 0; c < 3; ++c)
                    if (a.rgb[static_cast<std::size_t>(c)] < anchors.back().rgb[static_cast<std::size_t>(c)])
                        fail("a ramp must not get darker in any channel");
            anchors.push_back(a);
        }
        if (anchors.size() < 2 || anchors.front().shade != 0 || anchors.back().shade != 15)
            fail("anchors must include shades 0 and 15");
        std::size_t k = 0;
        for (int s = 0; s < 16; ++s) {
            while (anchors[k + 1].shade < s) ++k;
            const Anchor& lo = anchors[k];
            const Anchor& hi = anchors[k + 1];
            const int span = hi.shade - lo.shade;
            for (int c = 0; c < 3; ++c) {
                const int a = lo.rgb[static_cast<std::size_t>(c)];
                const int b = hi.rgb[static_cast<std::size_t>(c)];
                // Nearest level, halves rounded up; integers keep the file the same everywhere.
                const int v = a + ((b - a) * (s - lo.shade) * 2 + span) / (2 * span);
                palette[static_cast<std::size_t>((hue * 16 + s) * 3 + c)] = static_cast<std::uint8_t>(v);
            }
        }
    }
    for (int h = 0; h < 16; ++h)
        if (!seen[static_cast<std::size_t>(h)]) throw AssetError(sourceName + ": hue " + std::to_string(h) + " is missing");
    return palette;
}

}  // namespace tools
