/*
 * Turns the text source of an image set into an ImageSetSpec, failing with an AssetError that
 * names the source and the 1-based line. The whole text is split into lines held by a Parser,
 * whose cursor moves past each keyword line and also past the pixel rows of each block. Layout
 * keywords must come before the first "blank", "frames" or "chars" line, because that line calls
 * fixFrames to size all frames once and to freeze the layout. After the last line, every frame
 * must have been drawn or marked blank, and each drawn frame needs a non-zero pixel.
 */
#include "tools/AssetText.h"

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace tools {

namespace {

struct Parser {
    std::string source;
    std::vector<std::string> lines;
    std::size_t at = 0;

    // Takes the 0-based index into lines and reports it 1-based, so index 0 shows as ":1:".
    [[noreturn]] void Fail(std::size_t line, const std::string& what) const {
        throw AssetError(source + ":" + std::to_string(line + 1) + ": " + what);
    }
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Accepts only unsigned decimal digits, so "-1" or "+3" is "not a number". The six-digit cap keeps
// v at most 999999, well inside int.
std::optional<int> ToInt(const std::string& s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "12" or "hue:shade".
std::optional<int> ToColour(const std::string& s) {
    // With a colon the value is hue * 16 + shade, each part 0..15; for example "3:10" gives 3 * 16
    // + 10 = 58. Without one, a plain index 0..255 is taken.
    const auto colon = s.find(':');
    if (colon == std::string::npos) {
        auto v = ToInt(s);
        if (!v || *v > 255) return std::nullopt;
        return v;
    }
    auto hue = ToInt(s.substr(0, colon));
    auto shade = ToInt(s.substr(colon + 1));
    if (!hue || !shade || *hue > 15 || *shade > 15) return std::nullopt;
    return *hue * 16 + *shade;
}

// Files saved with CR LF ends would otherwise carry a '\r' into keywords and pixel rows, and the
// row length check would fail.
std::string StripCr(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

ImageSetSpec ParseImageSetText(const std::string& text, const std::string& sourceName) {
    Parser p;
    p.source = sourceName;
    {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) p.lines.push_back(StripCr(line));
    }
    ImageSetSpec set;
    set.name = sourceName;
    // A cell of -1 means none was given; fixFrames then makes it the whole frame.
    int cellW = -1, cellH = -1;
    bool font = false;
    int count = -1;
    // Both tables are indexed by the pixel character as unsigned char, so any byte value is a
    // valid index.
    std::array<int, 256> legend{};
    std::array<bool, 256> known{};
    legend['.'] = 0;
    known['.'] = true;
    std::vector<bool> defined, blank;
    bool framesFixed = false;

    auto fixFrames = [&](std::size_t line) {
        if (framesFixed) return;
        if (set.width < 1 || set.height < 1) p.Fail(line, "\"frame\" must come before the pixels");
        // A font always has 95 frames for codes 32..126, whatever "count" said.
        if (font) count = 95;
        if (count < 1) p.Fail(line, "\"count\" must come before the pixels");
        if (cellW < 0) { cellW = set.width; cellH = set.height; }
        // Every frame starts as width * height zero pixels, so pixels outside the cell stay colour
        // 0.
        set.frames.assign(static_cast<std::size_t>(count),
                          Bytes(static_cast<std::size_t>(set.width) * static_cast<std::size_t>(set.height), 0));
        defined.assign(static_cast<std::size_t>(count), false);
        blank.assign(static_cast<std::size_t>(count), false);
        // Frame 0 of a font is the space, which counts as drawn without a block.
        if (font) defined[0] = true;  // the space
        framesFixed = true;
    };

    while (p.at < p.lines.size()) {
        const std::size_t lineNo = p.at;
        const std::string line = p.lines[p.at++];
        // Only keyword lines are skipped here; pixel rows are read raw inside a block, so an empty
        // or '#' line there is taken as a pixel row.
        if (line.empty() || line[0] == '#') continue;
        const auto words = Words(line);
        if (words.empty()) continue;
        const std::string& key = words[0];
        auto number = [&](std::size_t i) {
            if (i >= words.size()) p.Fail(lineNo, "\"" + key + "\" needs more values");
            auto v = ToInt(words[i]);
            if (!v) p.Fail(lineNo, "\"" + words[i] + "\" is not a number");
            return *v;
        };
        auto yesNo = [&]() {
            if (words.size() != 2 || (words[1] != "yes" && words[1] != "no"))
                p.Fail(lineNo, "\"" + key + "\" takes yes or no");
            return words[1] == "yes";
        };
        auto beforePixels = [&]() {
            if (framesFixed) p.Fail(lineNo, "\"" + key + "\" must come before the pixels");
        };
        if (key == "name") {
            if (words.size() != 2) p.Fail(lineNo, "\"name\" takes one word");
            // Only the spec's name changes; parser messages still use sourceName.
            set.name = words[1];
        } else if (key == "frame") {
            beforePixels();
            set.width = number(1);
            set.height = number(2);
            // The same limits as the encoder's own check, so a bad size is reported here with its
            // line.
            if (set.width < 1 || set.height < 1 || set.width > 320 || set.height > 200)
                p.Fail(lineNo, "frame size out of range");
        } else if (key == "cell") {
            beforePixels();
            cellW = number(1);
            cellH = number(2);
            if (cellW < 1 || cellH < 1 || cellW > set.width || cellH > set.height)
                p.Fail(lineNo, "cell must lie within the frame");
        } else if (key == "version") {
            set.versionMajor = number(1);
            set.versionMinor = number(2);
        } else if (key == "pack") {
            // "raw": frame records whose pixels are stored as they are.
            if (words.size() != 2 || (words[1] != "yes" && words[1] != "no" && words[1] != "raw"))
                p.Fail(lineNo, "\"pack\" takes yes, no or raw");
            // "raw" also sets packed, so the set still gets the packed layout with its record
            // table.
            set.packed = words[1] != "no";
            set.raw = words[1] == "raw";
        } else if (key == "font") {
            beforePixels();
            font = yesNo();
        } else if (key == "count") {
            beforePixels();
            count = number(1);
            if (count < 1 || count > 1000) p.Fail(lineNo, "count must be 1..1000");
        } else if (key == "legend") {
            // The pixel character is taken literally, so that "#" works too.
            if (line.size() < 10 || line[6] != ' ' || line[8] != ' ') p.Fail(lineNo, "legend needs: legend <char> <colour>");
            const auto c = static_cast<unsigned char>(line[7]);
            auto colour = ToColour(Words(line.substr(9)).empty() ? "" : Words(line.substr(9))[0]);
            if (!colour || c == ' ') p.Fail(lineNo, "bad legend entry");
            legend[c] = *colour;
            known[c] = true;
        } else if (key == "blank") {
            fixFrames(lineNo);
            for (std::size_t i = 1; i < words.size(); ++i) {
                const int f = number(i);
                if (f >= count) p.Fail(lineNo, "frame " + words[i] + " is past the last frame");
                if (defined[static_cast<std::size_t>(f)]) p.Fail(lineNo, "frame " + words[i] + " is defined twice");
                // A blank frame counts as defined, so a later block that draws it fails as defined
                // twice.
                defined[static_cast<std::size_t>(f)] = blank[static_cast<std::size_t>(f)] = true;
            }
        } else if (key == "frames" || key == "chars") {
            fixFrames(lineNo);
            std::vector<int> targets;
            if (key == "frames") {
                if (font) p.Fail(lineNo, "a font names its glyphs with \"chars\"");
                for (std::size_t i = 1; i < words.size(); ++i) {
                    const int f = number(i);
                    if (f >= count) p.Fail(lineNo, "frame " + words[i] + " is past the last frame");
                    targets.push_back(f);
                }
            } else {
                if (!font) p.Fail(lineNo, "\"chars\" is for fonts");
                if (line.size() < 7 || line[5] != ' ') p.Fail(lineNo, "chars needs: chars <characters>");
                // Each character from column 6 on names one glyph, as its code minus 32; for
                // example 'A' (65) is frame 33.
                for (std::size_t i = 6; i < line.size(); ++i) {
                    const auto c = static_cast<unsigned char>(line[i]);
                    if (c <= 32 || c > 126) p.Fail(lineNo, "glyphs are for codes 33..126");
                    targets.push_back(c - 32);
                }
            }
            if (targets.empty()) p.Fail(lineNo, "no frames named");
            for (int f : targets) {
                // Duplicates are checked across the whole file, including twice within this one
                // line.
                if (defined[static_cast<std::size_t>(f)]) p.Fail(lineNo, "frame " + std::to_string(f) + " is defined twice");
                defined[static_cast<std::size_t>(f)] = true;
            }
            const std::size_t k = targets.size();
            // Cells sit side by side with one separator between neighbours; for example 3 cells of
            // width 6 need 3 * 6 + 2 = 20 characters per row.
            const std::size_t wantLength = k * static_cast<std::size_t>(cellW) + (k - 1);
            for (int row = 0; row < cellH; ++row) {
                // At end of text p.at equals the line count, so the message names the line just
                // after the last one.
                if (p.at >= p.lines.size()) p.Fail(p.at, "file ends inside a block of pixels");
                const std::size_t rowLine = p.at;
                const std::string& r = p.lines[p.at++];
                if (r.size() != wantLength)
                    p.Fail(rowLine, "pixel row is " + std::to_string(r.size()) + " characters, not " +
                                        std::to_string(wantLength));
                for (std::size_t b = 0; b < k; ++b) {
                    // Cell b starts after b cells and b separators; with width 6, cell 2 starts at
                    // 14 and the blank before it is at 13.
                    const std::size_t start = b * static_cast<std::size_t>(cellW + 1);
                    if (b > 0 && r[start - 1] != ' ') p.Fail(rowLine, "cells must be separated by one blank");
                    Bytes& frame = set.frames[static_cast<std::size_t>(targets[b])];
                    for (int x = 0; x < cellW; ++x) {
                        const auto c = static_cast<unsigned char>(r[start + static_cast<std::size_t>(x)]);
                        if (!known[c]) p.Fail(rowLine, std::string("pixel character '") + static_cast<char>(c) + "' is not in the legend");
                        const int colour = legend[c];
                        // Colours 0..15 are hue 0; a glyph's pixels must stay within them.
                        if (font && colour >= 16) p.Fail(rowLine, "glyph pixels must be in hue 0");
                        // The cell is placed at the frame's top-left, row by row with a stride of
                        // the full frame width.
                        frame[static_cast<std::size_t>(row) * static_cast<std::size_t>(set.width) +
                              static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(colour);
                    }
                }
            }
        } else {
            p.Fail(lineNo, "unknown keyword \"" + key + "\"");
        }
    }
    // A file with only keyword lines never allocated frames.
    if (!framesFixed) throw AssetError(sourceName + ": no frames");
    for (std::size_t f = 0; f < defined.size(); ++f) {
        if (defined[f]) continue;
        // For a font, frame f is the glyph for character code f + 32.
        if (font) throw AssetError(sourceName + ": no glyph for '" + std::string(1, static_cast<char>(f + 32)) + "'");
        throw AssetError(sourceName + ": frame " + std::to_string(f) + " is not drawn (use \"blank\" to leave it empty)");
    }
    for (std::size_t f = 0; f < set.frames.size(); ++f) {
        // Frames marked blank and a font's space may be all zero; every other frame needs at least
        // one non-zero pixel.
        if (blank[f] || (font && f == 0)) continue;
        bool any = false;
        for (auto v : set.frames[f]) any = any || v != 0;
        if (!any) {
            if (font) throw AssetError(sourceName + ": glyph '" + std::string(1, static_cast<char>(f + 32)) + "' is empty");
            throw AssetError(sourceName + ": frame " + std::to_string(f) + " is empty (use \"blank\")");
        }
    }
    return set;
}

ImageSetSpec LoadImageSetText(const std::string& path) {
    // Read in binary so the text reaches the parser unchanged; StripCr handles the line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseImageSetText(text.str(), path);
}

}  // namespace tools
