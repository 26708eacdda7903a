#include "app/RunDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace app {
namespace fs = std::filesystem;

std::string EnterRunDirectory(Options& options) {
    ExperimentOptions& x = options.experiments;
    if (x.dir.empty()) return {};
    std::error_code ec;
    const fs::path launch = fs::current_path(ec);
    if (ec) return "option --dir: the current directory cannot be read: " + ec.message();
    auto anchor = [&](std::string& file) {
        if (!file.empty() && file != "-" && fs::path(file).is_relative()) file = (launch / file).string();
    };
    anchor(options.platform.scriptFile);
    anchor(options.shot);
    anchor(x.log);
    anchor(x.historyCsv);
    anchor(x.braDot);
    anchor(x.dotOut);

    const fs::path dir = x.dir;
    if (!x.Export()) {
        fs::create_directories(dir, ec);
        if (ec && !fs::is_directory(dir))
            return "option --dir: cannot make " + x.dir + ": " + ec.message();
    }
    if (!fs::is_directory(dir, ec))
        return "option --dir: " + x.dir + (fs::exists(dir) ? " is not a directory" : " does not exist");
    if (::chdir(dir.c_str()) != 0) return "option --dir: cannot enter " + x.dir + ": " + std::strerror(errno);
    platform::SetLaunchDirectory(launch);
    return {};
}

}  // namespace app
