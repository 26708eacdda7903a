#include "movie/GifMovie.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "movie/MovieFile.h"

namespace movie {
namespace {

constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kGraphicsControlLabel = 0xF9;
constexpr std::uint8_t kCommentLabel = 0xFE;
// Each frame is followed by a comment naming its turn: a continued world knows whether the movie
// already shows the turn it starts from.
constexpr char kTurnComment[] = "turn ";

// What a movie left by an earlier run holds that the next frames need.
struct ExistingGif {
    int width = 0;
    int height = 0;
    std::optional<Palette> globalPalette;  // only a full 256-colour table
    std::int64_t appendAt = 0;             // just after the last whole frame (or the head)
    std::optional<std::int32_t> lastTurn;  // the turn the last whole frame's comment names
};

// The turn a comment names ("turn 120"); nothing for another comment.
std::optional<std::int32_t> TurnOfComment(const std::string& text) {
    const std::size_t prefix = sizeof kTurnComment - 1;
    if (text.size() <= prefix || text.size() > prefix + 9 || text.compare(0, prefix, kTurnComment) != 0)
        return std::nullopt;
    std::int32_t turn = 0;
    for (std::size_t i = prefix; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        turn = turn * 10 + (text[i] - '0');
    }
    return turn;
}

// Reads the blocks of a GIF just far enough to know where its last whole frame ends. A file
// cut short by a kill keeps its whole frames; what follows them is written over.
ExistingGif ReadExistingGif(const MovieFile& file) {
    ExistingGif gif;
    std::int64_t at = 0;
    auto read = [&](std::span<std::uint8_t> into) {
        const bool whole = file.ReadAt(at, into) == into.size();
        at += static_cast<std::int64_t>(into.size());
        return whole;
    };
    auto byte = [&](int& value) {
        std::uint8_t b = 0;
        if (!read({&b, 1})) return false;
        value = b;
        return true;
    };
    // Sub-blocks up to the empty one; false when the file ends first.
    const std::int64_t size = file.Size();
    auto skipSubBlocks = [&]() {
        for (;;) {
            int length = 0;
            if (!byte(length)) return false;
            if (length == 0) return true;
            at += length;
            if (at > size) return false;
        }
    };
    std::array<std::uint8_t, 13> head{};
    if (!read(head) || std::memcmp(head.data(), "GIF8", 4) != 0 || (head[4] != '7' && head[4] != '9') ||
        head[5] != 'a')
        throw MovieError(file.Name() + ": not a GIF file; give another name, or remove it to start afresh");
    gif.width = head[6] | (head[7] << 8);
    gif.height = head[8] | (head[9] << 8);
    if (head[10] & 0x80) {
        const int colours = 2 << (head[10] & 7);
        std::vector<std::uint8_t> table(static_cast<std::size_t>(colours) * 3);
        if (!read(table)) throw MovieError(file.Name() + ": the GIF file ends in its colour table");
        if (colours == 256) {
            gif.globalPalette.emplace();
            std::copy(table.begin(), table.end(), gif.globalPalette->begin());
        }
    }
    gif.appendAt = at;
    for (;;) {
        int kind = 0;
        if (!byte(kind) || kind == kTrailer) break;
        if (kind == kExtensionIntroducer) {
            int label = 0;
            if (!byte(label)) break;
            const std::int64_t textAt = at;
            if (!skipSubBlocks()) break;
            // A graphics control block belongs to the frame after it: kept only with that frame.
            if (label != kGraphicsControlLabel) gif.appendAt = at;
            if (label == kCommentLabel) {
                // One short sub-block: "turn N".
                std::array<std::uint8_t, 16> text{};
                const std::size_t length = static_cast<std::size_t>(at - textAt);
                if (length >= 3 && length <= text.size() && file.ReadAt(textAt, {text.data(), length}) == length &&
                    text[0] == length - 2) {
                    gif.lastTurn = TurnOfComment(std::string(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(length - 1)));
                }
            }
        } else if (kind == kImageSeparator) {
            std::array<std::uint8_t, 9> descriptor{};
            if (!read(descriptor)) break;
            if (descriptor[8] & 0x80) at += 3 * (2 << (descriptor[8] & 7));
            int codeSize = 0;
            if (!byte(codeSize) || !skipSubBlocks()) break;
            gif.appendAt = at;
            gif.lastTurn.reset();
        } else {
            break;  // damaged from here on
        }
    }
    return gif;
}

ColorMapObject* MakeColourMap(const Palette& palette) {
    std::array<GifColorType, 256> colours{};
    for (int i = 0; i < 256; ++i)
        colours[static_cast<std::size_t>(i)] = {palette[static_cast<std::size_t>(3 * i)],
                                                palette[static_cast<std::size_t>(3 * i + 1)],
                                                palette[static_cast<std::size_t>(3 * i + 2)]};
    return GifMakeMapObject(256, colours.data());
}

struct ColourMapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, ColourMapDeleter>;

// giflib writes through this: the bytes of one frame gather here and reach the file in one write.
int Gather(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* into = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    into->insert(into->end(), bytes, bytes + length);
    return length;
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool Empty() const { return right <= left || bottom <= top; }
};

class GifMovie final : public Movie {
public:
    GifMovie(const std::filesystem::path& path, const Settings& settings, bool continuing)
        : file_(path, continuing), settings_(settings) {
        const int width = kFrameWidth * settings.scale;
        const int height = kFrameHeight * settings.scale;
        if (continuing && file_.Size() > 0) {
            const ExistingGif existing = ReadExistingGif(file_);
            if (existing.width != width || existing.height != height) {
                throw MovieError(file_.Name() + ": a movie of " + std::to_string(existing.width) + " x " +
                                 std::to_string(existing.height) + " pixels goes on at --movie-scale " +
                                 std::to_string(existing.width / kFrameWidth) + ", not " +
                                 std::to_string(settings.scale));
            }
            globalPalette_ = existing.globalPalette;
            lastTurn_ = existing.lastTurn;
            end_ = existing.appendAt;
            cutOnNextWrite_ = true;
        }
        int error = 0;
        gif_.reset(EGifOpen(&pending_, Gather, &error));
        if (!gif_) throw MovieError(file_.Name() + ": cannot start the GIF: " + GifErrorString(error));
        EGifSetGifVersion(gif_.get(), true);
        // giflib wants a screen before frames; an existing movie keeps the head it has.
        const Palette head = globalPalette_.value_or(Palette{});
        const ColourMap map(MakeColourMap(head));
        if (EGifPutScreenDesc(gif_.get(), width, height, 8, 0, map.get()) == GIF_ERROR)
            throw MovieError(file_.Name() + ": cannot start the GIF");
        if (end_ > 0) {
            pending_.clear();
        } else {
            headPending_ = true;
        }
    }

    ~GifMovie() override {
        // The trailer that giflib adds on closing is already in the file.
        pending_.clear();
    }

    void AddFrame(std::span<const std::uint8_t> pixels, const Palette& palette, std::int32_t turn) override {
        if (pixels.size() != static_cast<std::size_t>(kFrameWidth * kFrameHeight))
            throw MovieError(file_.Name() + ": a frame of " + std::to_string(pixels.size()) + " pixels");
        if (headPending_) {
            // A new movie: the first frame's palette becomes the global colour table. The head
            // giflib wrote held no colours yet; it is made again with them.
            pending_.clear();
            globalPalette_ = palette;
            WriteHead(palette);
        }
        const bool full = !previous_ || palette != previousPalette_;
        Rect rect{0, 0, kFrameWidth, kFrameHeight};
        if (!full) rect = ChangedRect(pixels);
        // Nothing changed: one transparent pixel keeps the frame's time.
        const bool nothing = rect.Empty();
        if (nothing) rect = {0, 0, 1, 1};
        int transparent = -1;
        if (!full) transparent = nothing ? previous_->at(0) : TransparentIndex(pixels, rect);

        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = NextDelay();
        control.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
        GifByteType extension[4] = {};
        EGifGCBToExtension(&control, extension);
        const int scale = nothing ? 1 : settings_.scale;
        const ColourMap local(!globalPalette_ || palette != *globalPalette_ ? MakeColourMap(palette) : nullptr);
        // giflib forgets, without freeing, the copy it keeps of the last frame's own colours when
        // a frame has none.
        if (!local && gif_->Image.ColorMap) {
            GifFreeMapObject(gif_->Image.ColorMap);
            gif_->Image.ColorMap = nullptr;
        }
        const int outWidth = (rect.right - rect.left) * scale;
        line_.resize(static_cast<std::size_t>(outWidth));
        bool ok = EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
                  EGifPutImageDesc(gif_.get(), rect.left * scale, rect.top * scale, outWidth,
                                   (rect.bottom - rect.top) * scale, false, local.get()) != GIF_ERROR;
        for (int y = rect.top; ok && y < rect.bottom; ++y) {
            const std::uint8_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * kFrameWidth;
            const std::uint8_t* before =
                previous_ ? previous_->data() + static_cast<std::ptrdiff_t>(y) * kFrameWidth : nullptr;
            for (int x = rect.left; x < rect.right; ++x) {
                const std::uint8_t value =
                    transparent >= 0 && before && before[x] == row[x] ? static_cast<std::uint8_t>(transparent) : row[x];
                // One pixel is one byte: a call to fill one byte cost more than the rest of the frame.
                if (scale == 1) line_[static_cast<std::size_t>(x - rect.left)] = value;
                else std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>((x - rect.left) * scale), scale, value);
            }
            for (int copy = 0; ok && copy < scale; ++copy)
                ok = EGifPutLine(gif_.get(), line_.data(), outWidth) != GIF_ERROR;
        }
        if (!ok) throw MovieError(file_.Name() + ": cannot encode a frame: " + GifErrorString(gif_->Error));
        const std::string comment = kTurnComment + std::to_string(turn);
        pending_.insert(pending_.end(), {kExtensionIntroducer, kCommentLabel, static_cast<std::uint8_t>(comment.size())});
        pending_.insert(pending_.end(), comment.begin(), comment.end());
        pending_.push_back(0);
        Flush();
        if (!previous_) previous_.emplace();
        std::copy(pixels.begin(), pixels.end(), previous_->begin());
        previousPalette_ = palette;
        ++frames_;
    }

    void Finish() override {}
    std::int64_t Frames() const override { return frames_; }
    std::optional<std::int32_t> LastTurn() const override { return lastTurn_; }

private:
    void WriteHead(const Palette& palette) {
        // Written by hand: giflib puts its screen out before the colours are known.
        const int width = kFrameWidth * settings_.scale;
        const int height = kFrameHeight * settings_.scale;
        const std::uint8_t screen[13] = {'G', 'I', 'F', '8', '9', 'a',
                                         static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
                                         static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8),
                                         0xF7, 0, 0};
        pending_.insert(pending_.end(), screen, screen + 13);
        pending_.insert(pending_.end(), palette.begin(), palette.end());
        // Played in a loop, as shared time-lapses are.
        const std::uint8_t loop[19] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                                       3, 1, 0, 0, 0};
        pending_.insert(pending_.end(), loop, loop + 19);
        headPending_ = false;
    }

    // The frame's bytes and the trailer in one write over the old trailer: the file ends in a
    // whole GIF after every frame.
    void Flush() {
        pending_.push_back(kTrailer);
        try {
            file_.WriteAt(end_, pending_, cutOnNextWrite_);
        } catch (const MovieError&) {
            // Part of the frame may have reached the file: it is cut off again, so that the movie
            // still plays up to the frame before (a full disk has room for that much), and a
            // movie with no whole frame yet is empty, to start with its head again.
            pending_.clear();
            const std::uint8_t trailer = kTrailer;
            try {
                file_.WriteAt(end_, end_ > 0 ? std::span<const std::uint8_t>(&trailer, 1) : std::span<const std::uint8_t>(),
                              true);
            } catch (const MovieError&) {
            }
            if (end_ == 0) headPending_ = true;
            throw;
        }
        cutOnNextWrite_ = false;
        end_ += static_cast<std::int64_t>(pending_.size()) - 1;
        pending_.clear();
    }

    Rect ChangedRect(std::span<const std::uint8_t> pixels) const {
        Rect r{kFrameWidth, kFrameHeight, 0, 0};
        for (int y = 0; y < kFrameHeight; ++y) {
            const std::uint8_t* a = pixels.data() + static_cast<std::ptrdiff_t>(y) * kFrameWidth;
            const std::uint8_t* b = previous_->data() + static_cast<std::ptrdiff_t>(y) * kFrameWidth;
            if (std::memcmp(a, b, kFrameWidth) == 0) continue;
            int x0 = 0;
            while (a[x0] == b[x0]) ++x0;
            int x1 = kFrameWidth;
            while (a[x1 - 1] == b[x1 - 1]) --x1;
            r.left = std::min(r.left, x0);
            r.right = std::max(r.right, x1);
            r.top = std::min(r.top, y);
            r.bottom = y + 1;
        }
        return r;
    }

    // An index no changed pixel takes, when enough of the rectangle stays as it was for
    // transparency to pay; -1 otherwise.
    int TransparentIndex(std::span<const std::uint8_t> pixels, const Rect& rect) const {
        std::array<bool, 256> used{};
        int unchanged = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * kFrameWidth;
            for (int x = rect.left; x < rect.right; ++x) {
                const std::uint8_t value = pixels[row + static_cast<std::size_t>(x)];
                if (value == (*previous_)[row + static_cast<std::size_t>(x)]) ++unchanged;
                else used[value] = true;
            }
        }
        const int area = (rect.right - rect.left) * (rect.bottom - rect.top);
        if (unchanged * 4 < area) return -1;
        for (int i = 0; i < 256; ++i)
            if (!used[static_cast<std::size_t>(i)]) return i;
        return -1;
    }

    // Delays in hundredths of a second, rounded so that they add up to the frame rate.
    int NextDelay() const {
        const auto at = [&](std::int64_t frame) { return (frame * 100 + settings_.fps / 2) / settings_.fps; };
        return static_cast<int>(at(frames_ + 1) - at(frames_));
    }

    MovieFile file_;
    Settings settings_;
    std::vector<std::uint8_t> pending_;  // before gif_: giflib still writes into it on closing
    GifHandle gif_;
    std::vector<std::uint8_t> line_;
    std::optional<Palette> globalPalette_;
    std::optional<std::int32_t> lastTurn_;  // of the movie as this run found it
    std::optional<std::array<std::uint8_t, kFrameWidth * kFrameHeight>> previous_;
    Palette previousPalette_{};
    std::int64_t end_ = 0;  // where the trailer is (the next frame goes there)
    bool cutOnNextWrite_ = false;
    bool headPending_ = false;
    std::int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<Movie> OpenGifMovie(const std::filesystem::path& file, const Settings& settings, bool continuing) {
    return std::make_unique<GifMovie>(file, settings, continuing);
}

}  // namespace movie
