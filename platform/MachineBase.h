// What both backends share: video memory and palette, the text screen, the character output,
// the type-ahead buffer.
#pragma once

#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/TextScreen.h"

namespace platform {

class MachineBase : public Machine {
public:
    MachineBase(std::ostream& textOut, TextStyle textStyle, std::size_t keyCapacity);

    void SetVideoMode(int mode) override;
    int VideoMode() const override { return mode_; }
    int VideoWidth() const override { return width_; }
    int VideoHeight() const override { return height_; }
    void LoadPalette(const Palette& palette) override;
    const Palette& CurrentPalette() const override { return palette_; }
    std::uint8_t* VideoMemory() override { return memory_.data(); }
    const std::uint8_t* VideoMemory() const override { return memory_.data(); }
    void WriteText(int row, int column, std::string_view text, int colour) override;
    std::string ReadKey() override;
    void PushKey(std::string_view key) override;

    std::size_t KeysWaiting() const { return keys_.size(); }
    TextScreen& Text() { return text_; }

    // Driver units across the picture of a mode: 640 columns for the 320-pixel mode, one a pixel
    // otherwise.
    static int MouseColumns(int width) { return width == kScreenWidth ? 640 : width; }

protected:
    // Backend work due at every poll (events, script, presenting).
    virtual void Poll() = 0;
    virtual void OnVideoModeChanged() {}
    virtual void OnPaletteChanged() {}
    bool KeysFull() const { return keys_.size() >= keyCapacity_; }
    // Adds a key at the back; false (key dropped) when the buffer is full.
    bool AppendKey(std::string key);
    bool IsGraphicsMode() const { return mode_ != 0; }

private:
    int mode_ = 0;
    int width_ = kScreenWidth;
    int height_ = kScreenHeight;
    std::vector<std::uint8_t> memory_;
    Palette palette_{};
    TextScreen text_;
    int textRow_ = 0;  // where the graphics character output continues
    int textColumn_ = 0;
    std::deque<std::string> keys_;
    std::size_t keyCapacity_;
};

// Makes SIGINT and SIGTERM ask the program to end (QuitRequested) instead of killing it; a
// second signal a second or more after the first kills as usual. Only handlers left at their
// default are replaced.
void CatchQuitSignals();
bool QuitSignalled();

}  // namespace platform
