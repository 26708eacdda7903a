/*
 * Loads image-set files. ParseImageSet checks the 7-byte file head and the data length it gives,
 * reads a set head of seven words, then takes frames either unpacked, at a fixed stride of words
 * per frame, or packed as KWOM records found through a table of word offsets and expanded by
 * ExpandRecord. All parsing goes into a fresh ImageSet of the same capacity that is moved into the
 * caller's set only at the end, so any DataError leaves that set as it was. The LoadImageSet
 * overloads read the named file with the .MFI extension through the data-file search, and
 * DrawImageFrame lays one frame down as a sprite with colour 0 transparent.
 */
#include "gfx/ImageSet.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "gfx/DataError.h"
#include "gfx/DataFiles.h"
#include "gfx/Draw.h"

namespace gfx {
namespace {

// File head: byte 0 is the FD mark and bytes 5 and 6 hold the data length as an unsigned word; the
// bytes between are not read here.
constexpr std::size_t kFileHeadBytes = 7;
constexpr std::uint8_t kMemoryImageMark = 0xFD;
// Record head: "KWOM" at byte 0, a flags word at byte 10, and the stored width and height words at
// bytes 12 and 14.
constexpr std::size_t kRecordHeadBytes = 16;
// With this flag bit set, the pixels follow the record head unpacked, one byte each.
constexpr int kRawFrameFlag = 2;
// Frame positions were 16-bit signed byte offsets: every frame starts in the first 32,767 bytes.
constexpr std::int64_t kLargestFrameStart = 32767;

std::string Words(std::int64_t n) { return std::to_string(n) + (n == 1 ? " word" : " words"); }
std::string Bytes(std::int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }
// UnpackFrame passes -1, which gives a plain "frame" in its messages.
std::string FrameName(int frame) { return frame >= 0 ? "frame " + std::to_string(frame) : "frame"; }

// Expands a frame record into pixels (already sized and zeroed); returns the record's stored size.
void ExpandRecord(std::span<const std::uint8_t> record, std::span<std::uint8_t> pixels, int frame,
                  const std::string& name, int& storedWidth, int& storedHeight) {
    if (record.size() < kRecordHeadBytes) {
        throw DataError(name, FrameName(frame) + ": packed record cut short (" + Bytes(record.size()) + ", its head alone takes 16)");
    }
    if (std::memcmp(record.data(), "KWOM", 4) != 0) throw DataError(name, FrameName(frame) + ": packed record lacks its KWOM mark");
    const unsigned flags = ReadUWord(record.data() + 10);
    storedWidth = ReadWord(record.data() + 12);
    storedHeight = ReadWord(record.data() + 14);
    const std::span<const std::uint8_t> data = record.subspan(kRecordHeadBytes);
    if ((flags & kRawFrameFlag) != 0) {
        if (data.size() < pixels.size()) {
            throw DataError(name, FrameName(frame) + ": raw pixels cut short (" + Bytes(data.size()) + " of " +
                                      Bytes(static_cast<std::int64_t>(pixels.size())) + ")");
        }
        // Exactly one frame of bytes is taken; any bytes after them are ignored.
        std::copy_n(data.begin(), pixels.size(), pixels.begin());
        return;
    }
    // Groups: a length byte L (0 ends), L - 1 literal bytes, then a count n and a value written n + 1 times.
    std::size_t in = 0;
    std::size_t out = 0;
    auto cutShort = [&] { return DataError(name, FrameName(frame) + ": packed pixels run past the end of the file"); };
    auto tooMany = [&] {
        return DataError(name, FrameName(frame) + ": packed pixels unpack to more than the frame's " +
                                   Bytes(static_cast<std::int64_t>(pixels.size())));
    };
    for (;;) {
        // Without a 0 length byte before the data ends, the record counts as cut short.
        if (in >= data.size()) throw cutShort();
        const std::size_t length = data[in++];
        if (length == 0) break;
        const std::size_t literals = length - 1;
        // The literals and both run bytes must all be present, so the two reads after the copy
        // stay inside the data.
        if (data.size() - in < literals + 2) throw cutShort();
        // Written as a remaining-space test so that out, which never exceeds pixels.size(), cannot
        // overflow.
        if (pixels.size() - out < literals) throw tooMany();
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(in), literals, pixels.begin() + static_cast<std::ptrdiff_t>(out));
        in += literals;
        out += literals;
        const std::size_t run = static_cast<std::size_t>(data[in]) + 1;
        const std::uint8_t value = data[in + 1];
        in += 2;
        if (pixels.size() - out < run) throw tooMany();
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(out), run, value);
        out += run;
    }
}

}  // namespace

void ImageSet::Reset(int frameCount, int frameWidth, int frameHeight, int versionMajor, int versionMinor) {
    // A set with no frames is allowed, but each frame must be at least 1 x 1.
    if (frameCount < 0 || frameWidth < 1 || frameHeight < 1) throw std::invalid_argument("ImageSet: bad frame size");
    const std::int64_t words =
        kUnpackedHeadWords + static_cast<std::int64_t>(FrameWords(frameWidth - 1, frameHeight - 1)) * frameCount;
    // Checked before any member changes, so a set too large for its array throws and stays as it
    // was.
    if (words > static_cast<std::int64_t>(capacityWords_)) {
        throw std::length_error("ImageSet: " + Words(words) + " do not fit an array of " + Words(static_cast<std::int64_t>(capacityWords_)));
    }
    frameCount_ = frameCount;
    // The width and height are kept as last index (size minus 1), as the file head stores them.
    widthWord_ = frameWidth - 1;
    heightWord_ = frameHeight - 1;
    versionMajor_ = versionMajor;
    versionMinor_ = versionMinor;
    frameBytes_ = static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(frameHeight);
    pixels_.assign(frameBytes_ * static_cast<std::size_t>(frameCount), 0);
    // Two 16-bit stored-size words per frame, width first; each starts as the frame's real size.
    heads_.assign(static_cast<std::size_t>(frameCount) * 2, 0);
    for (int i = 0; i < frameCount; ++i) SetFrameStoredSize(i, frameWidth, frameHeight);
}

std::size_t ImageSet::UsedWords() const noexcept {
    // An empty set still uses its head words.
    if (frameCount_ == 0) return kUnpackedHeadWords;
    return static_cast<std::size_t>(kUnpackedHeadWords + FrameWords(widthWord_, heightWord_) * frameCount_);
}

std::string ImageSet::VersionText() const { return std::to_string(versionMajor_) + "." + std::to_string(versionMinor_); }

std::span<std::uint8_t> ImageSet::FramePixels(int frame) noexcept {
    // An out-of-range frame gives an empty span.
    if (!HasFrame(frame)) return {};
    return std::span<std::uint8_t>(pixels_).subspan(frameBytes_ * static_cast<std::size_t>(frame), frameBytes_);
}

std::span<const std::uint8_t> ImageSet::FramePixels(int frame) const noexcept {
    if (!HasFrame(frame)) return {};
    return std::span<const std::uint8_t>(pixels_).subspan(frameBytes_ * static_cast<std::size_t>(frame), frameBytes_);
}

int ImageSet::FrameStoredWidth(int frame) const noexcept {
    return HasFrame(frame) ? heads_[static_cast<std::size_t>(frame) * 2] : 0;
}

int ImageSet::FrameStoredHeight(int frame) const noexcept {
    return HasFrame(frame) ? heads_[static_cast<std::size_t>(frame) * 2 + 1] : 0;
}

void ImageSet::SetFrameStoredSize(int frame, int width, int height) noexcept {
    if (!HasFrame(frame)) return;
    // Kept as 16-bit words, so values outside that range are not kept as given.
    heads_[static_cast<std::size_t>(frame) * 2] = static_cast<std::int16_t>(width);
    heads_[static_cast<std::size_t>(frame) * 2 + 1] = static_cast<std::int16_t>(height);
}

// For an out-of-range frame the result is a frame-sized image of zeros with stored size 0 x 0.
Image ImageSet::FrameImage(int frame) const {
    Image image(FrameWidth(), FrameHeight());
    const auto pixels = FramePixels(frame);
    std::copy(pixels.begin(), pixels.end(), image.Pixels().begin());
    image.SetStoredSize(FrameStoredWidth(frame), FrameStoredHeight(frame));
    return image;
}

// The caller gives the frame size; the record's own size words only become the stored size.
Image UnpackFrame(std::span<const std::uint8_t> record, int frameWidth, int frameHeight, std::string_view fileName) {
    Image image(frameWidth, frameHeight);
    int storedWidth = 0;
    int storedHeight = 0;
    ExpandRecord(record, image.Pixels(), -1, std::string(fileName), storedWidth, storedHeight);
    image.SetStoredSize(storedWidth, storedHeight);
    return image;
}

void ParseImageSet(std::span<const std::uint8_t> file, std::string_view fileName, ImageSet& set) {
    const std::string name(fileName);
    if (file.empty()) throw DataError(name, "file is empty");
    // The mark is tested before the length, so a short file with another first byte is reported as
    // not an image set.
    if (file[0] != kMemoryImageMark) throw DataError(name, "not an image set file (first byte is not FD)");
    if (file.size() < kFileHeadBytes) throw DataError(name, "file cut short in its 7-byte head");
    const std::size_t length = ReadUWord(file.data() + 5);
    // The size is at least 7 here, so the subtraction cannot wrap; bytes beyond the stated length
    // are ignored.
    if (file.size() - kFileHeadBytes < length) {
        throw DataError(name, "holds " + Bytes(static_cast<std::int64_t>(file.size() - kFileHeadBytes)) +
                                  " of data, its head says " + Bytes(static_cast<std::int64_t>(length)));
    }
    const std::int64_t capacity = static_cast<std::int64_t>(set.CapacityWords());
    // The length counts bytes and the capacity counts words, hence the factor 2.
    if (static_cast<std::int64_t>(length) > capacity * 2) {
        throw DataError(name, Bytes(static_cast<std::int64_t>(length)) + " of data do not fit the set's array of " +
                                  Words(capacity));
    }
    const std::span<const std::uint8_t> data = file.subspan(kFileHeadBytes, length);
    if (data.size() < 2 * kUnpackedHeadWords) throw DataError(name, "too short for an image set head (" + Bytes(data.size()) + ")");
    auto word = [&](std::size_t index) { return ReadWord(data.data() + 2 * index); };
    const int headWords = word(0);
    const int versionMajor = word(1);
    const int versionMinor = word(2);
    const int lastFrame = word(3);
    const int frameWords = word(4);
    // The head stores the height's last index before the width's.
    const int h = word(5);
    const int w = word(6);
    // A last index of at least 0 means every accepted set holds at least one frame.
    if (lastFrame < 0) throw DataError(name, "last frame index is " + std::to_string(lastFrame));
    if (w < 0 || h < 0) throw DataError(name, "frame size words are " + std::to_string(w) + " and " + std::to_string(h));
    const int frameCount = lastFrame + 1;
    const std::int64_t pixelCount = static_cast<std::int64_t>(w + 1) * (h + 1);
    const std::int64_t needWords = kUnpackedHeadWords + static_cast<std::int64_t>(FrameWords(w, h)) * frameCount;
    const std::string shape = std::to_string(frameCount) + (frameCount == 1 ? " frame of " : " frames of ") +
                              std::to_string(w + 1) + " x " + std::to_string(h + 1);
    if (needWords > capacity) {
        throw DataError(name, shape + " take " + Words(needWords) + ", the set's array holds " + Words(capacity));
    }
    // Frame starts were 16-bit offsets, so the last frame's start byte must not go past 32,767.
    if ((kUnpackedHeadWords + static_cast<std::int64_t>(FrameWords(w, h)) * lastFrame) * 2 > kLargestFrameStart) {
        throw DataError(name, shape + ": the last frame would start beyond byte 32,767 of the set");
    }

    // Parsed into a separate set so that a DataError thrown below leaves the caller's set
    // untouched.
    ImageSet loaded(set.CapacityWords());
    loaded.Reset(frameCount, w + 1, h + 1, versionMajor, versionMinor);
    // A non-negative word count per frame marks an unpacked set; -1 marks a packed set with a
    // table of record positions.
    if (frameWords >= 0) {
        if (headWords != kUnpackedHeadWords) {
            throw DataError(name, "head length is " + std::to_string(headWords) + " words, an unpacked set has 7");
        }
        if (frameWords != FrameWords(w, h)) {
            throw DataError(name, "words per frame is " + std::to_string(frameWords) + ", frames of " + std::to_string(w + 1) +
                                      " x " + std::to_string(h + 1) + " take " + std::to_string(FrameWords(w, h)));
        }
        // Bytes through the end of the last frame: its start, its 4 bytes of size words, then its
        // pixels. Frames start further in as the index grows, so this one test covers every frame.
        const std::int64_t need = (kUnpackedHeadWords + static_cast<std::int64_t>(frameWords) * lastFrame) * 2 + 4 + pixelCount;
        if (need > static_cast<std::int64_t>(data.size())) {
            throw DataError(name, "holds " + Bytes(static_cast<std::int64_t>(data.size())) + " of set data, " + shape +
                                      " need " + Bytes(need));
        }
        for (int i = 0; i < frameCount; ++i) {
            // Each unpacked frame is its two stored-size words followed by its pixels.
            const std::size_t start = static_cast<std::size_t>(kUnpackedHeadWords + frameWords * i) * 2;
            loaded.SetFrameStoredSize(i, ReadWord(data.data() + start), ReadWord(data.data() + start + 2));
            const auto pixels = data.subspan(start + 4, static_cast<std::size_t>(pixelCount));
            std::copy(pixels.begin(), pixels.end(), loaded.FramePixels(i).begin());
        }
    } else if (frameWords == -1) {
        // The table holds one word per frame, right after the seven head words.
        const std::size_t tableEnd = (kUnpackedHeadWords + static_cast<std::size_t>(frameCount)) * 2;
        if (tableEnd > data.size()) {
            throw DataError(name, "frame table of " + std::to_string(frameCount) + " entries runs past the data (" +
                                      Bytes(static_cast<std::int64_t>(data.size())) + ")");
        }
        for (int i = 0; i < frameCount; ++i) {
            // Each entry is a word offset counted from the start of the set data, head included.
            const std::size_t record = ReadUWord(data.data() + 2 * (kUnpackedHeadWords + static_cast<std::size_t>(i)));
            // Only the start of a record is tested here; ExpandRecord gets every byte from there
            // to the end of the data and checks the record's length itself.
            if (record * 2 >= data.size()) {
                throw DataError(name, "frame " + std::to_string(i) + " record at word " + std::to_string(record) +
                                          " lies beyond the data (" + Bytes(static_cast<std::int64_t>(data.size())) + ")");
            }
            int storedWidth = 0;
            int storedHeight = 0;
            ExpandRecord(data.subspan(record * 2), loaded.FramePixels(i), i, name, storedWidth, storedHeight);
            loaded.SetFrameStoredSize(i, storedWidth, storedHeight);
        }
    } else {
        // Negative values other than -1 are rejected.
        throw DataError(name, "words per frame is " + std::to_string(frameWords) + " (neither a size nor -1 for packed)");
    }
    // Reached only when every frame has been read.
    set = std::move(loaded);
}

void LoadImageSet(std::string_view name, std::string& version, ImageSet& set) {
    // Errors name the file as the data-file search found it, taken from file.name.
    const DataFileBytes file = ReadDataFile(std::string(name) + ".MFI");
    ParseImageSet(file.bytes, file.name, set);
    // Gives the version as major and minor joined by a dot.
    version = set.VersionText();
}

void LoadImageSet(std::string_view name, ImageSet& set) {
    std::string version;
    LoadImageSet(name, version, set);
}

void LoadImageSet(std::string_view name, ImageSet& set, int framesNeeded) {
    // Loaded apart so that a set with too few frames leaves the caller's set unchanged.
    ImageSet loaded(set.CapacityWords());
    LoadImageSet(name, loaded);
    if (loaded.FrameCount() < framesNeeded) {
        throw DataError(std::string(name) + ".MFI", "holds " + std::to_string(loaded.FrameCount()) +
                                                      (loaded.FrameCount() == 1 ? " frame" : " frames") +
                                                      ", the program draws " + std::to_string(framesNeeded));
    }
    set = std::move(loaded);
}

void DrawImageFrame(int x, int y, int frame, const ImageSet& set, Image& image) {
    // For an out-of-range frame the span is empty, which is smaller than width x height, so
    // DrawSprite draws nothing.
    DrawSprite(x, y, set.FramePixels(frame), set.FrameWidth(), set.FrameHeight(), image);
}

}  // namespace gfx
