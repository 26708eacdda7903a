#include "app/RunDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/WorldFiles.h"
#include "lab/Lineage.h"
#include "platform/Platform.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// Where writing to `file` lands: links followed to the end (a dangling one to the name it points
// at, which the write would create), then made absolute and canonical as far as it exists.
fs::path WrittenPath(const fs::path& file) {
    std::error_code ec;
    fs::path path = fs::absolute(file, ec);
    if (ec) path = file;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : canonical;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    if (WrittenPath(a) == WrittenPath(b)) return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// One line when the output named for `option` would write over a file of the world in the current
// directory or over one of `inputs`; empty otherwise.
std::string OverwriteProblem(const std::string& option, const std::string& file, const std::vector<std::string>& inputs) {
    if (file.empty() || file == "-") return {};
    for (const char* name : {kBrainsFile, kBiostatFile, kEnvironFile, kHistoryFile, lab::kLineageFile}) {
        for (const fs::path& worldFile : {fs::path(name), SpareFile(name)}) {
            if (SameFile(file, worldFile))
                return "option " + option + ": " + file + " would write over the world file " + worldFile.string() +
                       " (choose another file name)";
        }
    }
    for (const std::string& input : inputs) {
        if (!input.empty() && input != "-" && SameFile(file, input))
            return "option " + option + ": " + file + " is also this command's input " + input +
                   " (choose another file name)";
    }
    return {};
}

}  // namespace

std::string EnterRunDirectory(Options& options) {
    lab::ExperimentOptions& x = options.experiments;
    if (x.dir.empty()) return {};
    std::error_code ec;
    const fs::path launch = fs::current_path(ec);
    if (ec) return "option --dir: the current directory cannot be read: " + ec.message();
    auto anchor = [&](std::string& file) {
        if (!file.empty() && file != "-" && fs::path(file).is_relative()) file = (launch / file).string();
    };
    anchor(options.platform.scriptFile);
    anchor(options.shot);
    anchor(options.movie.file);
    anchor(x.log);
    anchor(x.historyCsv);
    anchor(x.braDot);
    anchor(x.dotOut);
    anchor(x.phylogenyCsv);
    anchor(x.newick);
    anchor(x.implant);

    // Every check takes an error code: a link loop or a name too long for the file system is this
    // option's one line, never an exception.
    const fs::path dir = x.dir;
    // Refused before a folder is made: the parents of a path too long would be made and left.
    for (const fs::path& part : dir)
        if (part.native().size() > NAME_MAX)
            return "option --dir: the name " + part.native().substr(0, 20) + "... is longer than a file name may be (" +
                   std::to_string(NAME_MAX) + " bytes)";
    if ((launch / dir).native().size() >= PATH_MAX)
        return "option --dir: the path is longer than a path may be (" + std::to_string(PATH_MAX) + " bytes)";
    if (!x.Export()) {
        fs::create_directories(dir, ec);
        std::error_code ignored;
        if (ec && !fs::is_directory(dir, ignored)) return "option --dir: cannot make " + x.dir + ": " + ec.message();
    }
    const fs::file_status status = fs::status(dir, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return "option --dir: " + x.dir + " cannot be used: " + ec.message();
    if (!fs::is_directory(status))
        return "option --dir: " + x.dir + (fs::exists(status) ? " is not a directory" : " does not exist");
    if (::chdir(dir.c_str()) != 0) return "option --dir: cannot enter " + x.dir + ": " + std::strerror(errno);
    platform::SetLaunchDirectory(launch);
    return {};
}

std::string CheckOutputsSpareTheWorld(const Options& options) {
    const lab::ExperimentOptions& x = options.experiments;
    std::string problem = OverwriteProblem("--history-csv", x.historyCsv, {});
    if (problem.empty()) problem = OverwriteProblem("--phylogeny-csv", x.phylogenyCsv, {});
    if (problem.empty()) problem = OverwriteProblem("--newick", x.newick, {});
    if (problem.empty()) problem = OverwriteProblem(x.brainDotUnit ? "--brain-dot" : "--bra-dot", x.dotOut, {x.braDot});
    if (problem.empty() && !x.Export()) problem = OverwriteProblem("--log", x.log, {options.platform.scriptFile});
    if (problem.empty() && !x.Export())
        problem = OverwriteProblem("--shot", options.shot, {options.platform.scriptFile, x.log});
    return problem;
}

WorldLock::~WorldLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string WorldLock::Take(const std::string& shownFolder) {
    // The folder itself is locked, not a file in it: every spelling and link of the folder reaches
    // the same inode, and nothing is left behind in it.
    fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return "the world's folder " + shownFolder + " cannot be opened: " + std::strerror(errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return {};
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK)
        return "the world in " + shownFolder + " is in use by another terravox run (one run at a time on a world)";
    return "the world's folder " + shownFolder + " cannot be locked: " + std::strerror(error);
}

}  // namespace app
