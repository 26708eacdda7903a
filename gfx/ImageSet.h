// Image sets: several equally sized frames loaded from an .MFI file (cursor, sprites, fonts),
// drawn frame by frame with colour 0 transparent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/Image.h"

namespace gfx {

// Words reserved for one unpacked frame of (w + 1) x (h + 1) pixels, its two head words included.
constexpr std::int32_t FrameWords(std::int32_t w, std::int32_t h) { return ((w + 1) * (h + 1) + 4) / 2 + 1; }

// Length of the head of an unpacked set in words: frame 0 starts here.
constexpr int kUnpackedHeadWords = 7;

// The sizes of the arrays the program loads its sets into, in 16-bit words.
namespace set_capacity {
constexpr std::size_t kCursor = 301;     // "MouseCur"
constexpr std::size_t kPanelFont = 3101; // "FNT5X5", "FNT6x8B", "FNTLED", "FNTMicro"
constexpr std::size_t kTextFont = 2501;  // "FNT5X5"
constexpr std::size_t kSprites = 4151;   // "Bio" and its recoloured copies
constexpr std::size_t kIntroMark = 2861; // "KWOM"
constexpr std::size_t kIntroFont = 2501; // "ZANTONEW"
constexpr std::size_t kLargest = 32767;  // the largest array a set may fill
}  // namespace set_capacity

class ImageSet {
public:
    // An empty set whose unpacked form may take at most capacityWords 16-bit words, like the
    // fixed array it stands for.
    explicit ImageSet(std::size_t capacityWords = set_capacity::kLargest) : capacityWords_(capacityWords) {}

    // Makes frameCount blank frames of frameWidth x frameHeight pixels. Raises std::length_error
    // if they do not fit the capacity.
    void Reset(int frameCount, int frameWidth, int frameHeight, int versionMajor = 0, int versionMinor = 0);

    std::size_t CapacityWords() const noexcept { return capacityWords_; }
    // Words the unpacked set takes: the head and every frame.
    std::size_t UsedWords() const noexcept;

    bool Empty() const noexcept { return frameCount_ == 0; }
    int FrameCount() const noexcept { return frameCount_; }
    int LastFrame() const noexcept { return frameCount_ - 1; }  // head word 3
    int FrameWidth() const noexcept { return widthWord_ + 1; }
    int FrameHeight() const noexcept { return heightWord_ + 1; }
    int WidthWord() const noexcept { return widthWord_; }    // head word 6: frame width - 1
    int HeightWord() const noexcept { return heightWord_; }  // head word 5: frame height - 1
    int VersionMajor() const noexcept { return versionMajor_; }
    int VersionMinor() const noexcept { return versionMinor_; }
    std::string VersionText() const;  // e.g. "2.0"
    // Word index of frame i's head in the unpacked layout.
    std::int32_t FrameWordIndex(int frame) const noexcept {
        return kUnpackedHeadWords + FrameWords(widthWord_, heightWord_) * frame;
    }

    bool HasFrame(int frame) const noexcept { return frame >= 0 && frame < frameCount_; }
    // Pixels of one frame, FrameWidth() x FrameHeight(), row after row. Empty for a frame not in the set.
    std::span<std::uint8_t> FramePixels(int frame) noexcept;
    std::span<const std::uint8_t> FramePixels(int frame) const noexcept;
    // Every frame's pixels, frame after frame.
    std::span<std::uint8_t> AllPixels() noexcept { return pixels_; }
    std::span<const std::uint8_t> AllPixels() const noexcept { return pixels_; }

    // The two size words a frame carries in its own head (as the file stored them; a capture
    // writes the width in bits). Drawing uses the set's size, never these.
    int FrameStoredWidth(int frame) const noexcept;
    int FrameStoredHeight(int frame) const noexcept;
    void SetFrameStoredSize(int frame, int width, int height) noexcept;

    // A copy of one frame as an image.
    Image FrameImage(int frame) const;

    friend bool operator==(const ImageSet& a, const ImageSet& b) noexcept {
        return a.frameCount_ == b.frameCount_ && a.widthWord_ == b.widthWord_ && a.heightWord_ == b.heightWord_ &&
               a.pixels_ == b.pixels_;
    }

private:
    std::size_t capacityWords_;
    int frameCount_ = 0;
    int widthWord_ = -1;
    int heightWord_ = -1;
    int versionMajor_ = 0;
    int versionMinor_ = 0;
    std::size_t frameBytes_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::int16_t> heads_;  // two words per frame
};

// Reads name + ".MFI" (found with the data-file search) into the set, unpacking packed frames.
// version receives the set's version text ("2.0"). A missing or bad file, or one whose set does
// not fit the set's capacity, raises DataError naming the file; the set is then left as it was.
void LoadImageSet(std::string_view name, std::string& version, ImageSet& set);
void LoadImageSet(std::string_view name, ImageSet& set);
// The same for a set whose frames 0 .. framesNeeded - 1 the caller draws: a set of fewer frames
// raises DataError naming the file, and the set is left as it was.
void LoadImageSet(std::string_view name, ImageSet& set, int framesNeeded);
// The same for the bytes of a whole .MFI file; fileName only names them in errors.
void ParseImageSet(std::span<const std::uint8_t> file, std::string_view fileName, ImageSet& set);

// Expands one packed frame record (starting with its "KWOM" mark) into an image of
// frameWidth x frameHeight pixels whose stored size is the record's. Pixels the data leaves out
// stay 0. Data running past the record's bytes or past the frame raises DataError.
Image UnpackFrame(std::span<const std::uint8_t> record, int frameWidth, int frameHeight, std::string_view fileName);

// Draws a frame with its top-left corner at (x, y), colour 0 transparent, clipped.
// A frame the set does not hold draws nothing.
void DrawImageFrame(int x, int y, int frame, const ImageSet& set, Image& image);

}  // namespace gfx
