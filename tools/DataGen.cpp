// Builds the program's data files from the text sources in assets/:
//   terravox_datagen <assets dir> <output dir>
// Any fault in a source stops it with one line naming the file and the fault.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/AssetText.h"
#include "tools/Ground.h"
#include "tools/HelpText.h"
#include "tools/ImageFiles.h"
#include "tools/Palette.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw tools::AssetError(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // Written beside and renamed, so that a half-written file never stands under the real name.
    const fs::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw tools::AssetError(temp.string() + ": cannot be written");
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) throw tools::AssetError(path.string() + ": cannot be written (" + ec.message() + ")");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: terravox_datagen <assets dir> <output dir>\n");
        return 2;
    }
    const fs::path assets = argv[1];
    const fs::path out = argv[2];
    try {
        std::error_code ec;
        fs::create_directories(out, ec);
        if (ec) throw tools::AssetError(out.string() + ": cannot be created (" + ec.message() + ")");

        // Everything is made before anything is written, so a fault leaves the old files alone.
        std::vector<std::pair<std::string, std::string>> files;
        auto add = [&](const std::string& name, const tools::Bytes& bytes) {
            files.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        };
        add("COLORS.PAL", tools::BuildPalette(ReadText(assets / "palette.txt"), (assets / "palette.txt").string()));
        for (const char* name : {"MouseCur", "Bio", "FNT6x8B", "FNT5X5", "FNTLED", "FNTMicro", "KWOM", "ZANTONEW"}) {
            const fs::path source = assets / (std::string(name) + ".txt");
            add(std::string(name) + ".MFI",
                tools::MemoryImageFile(tools::EncodeImageSet(tools::LoadImageSetText(source.string()))));
        }
        add("Ground.BSV", tools::EncodeBsv(tools::kGroundWidth, tools::kGroundHeight, tools::MakeGround(1994)));
        files.emplace_back("TERRAVOX.TXT",
                           tools::BuildHelpText(ReadText(assets / "TERRAVOX.txt"), (assets / "TERRAVOX.txt").string()));
        for (const auto& [name, bytes] : files) WriteFile(out / name, bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "terravox_datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
