/*
 * Copies two fixed sets of data files from a data folder to an install folder and reports how far
 * that has come. run() is the entry: a command that copies or removes ends in measure(), which
 * walks the source trees, compares each file's size with its copy and replaces the whole status.
 * During a copy, addDone() moves the done counters between two measurements. The mutex guards only
 * the two paths and the status; the file work uses local copies of the paths, so readers of the
 * status do not wait for it.
 */
#include <app/common/loader/InstallService.h>

#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vireo::loader {
namespace {

// Counted from the set's folder at depth 0: a/b/c/d/file is still listed, a/b/c/d/e/file is not.
constexpr std::int32_t kMaxDepth = 4;

struct SourceFile {
    std::string relative;  // below the set's folder, '/' separated
    std::int64_t size;
};

struct ListContext {
    std::vector<std::pair<std::string, std::uint64_t>> files;
    std::vector<std::string> folders;
};

bool collect(const plat::fs::FolderEntry& entry, void* context) {
    auto* c = static_cast<ListContext*>(context);
    // The filter covers folders too, so "." and ".." never reach the recursion in listTree.
    if (!InstallService::isPlainName(entry.name)) return true;
    if (entry.isFolder)
        c->folders.emplace_back(entry.name);
    else
        c->files.emplace_back(entry.name, entry.size);
    return true;
}

// Every plain file under root/relative, at most kMaxDepth folders deep.
void listTree(const std::string& root, const std::string& relative, std::int32_t depth, std::vector<SourceFile>* out) {
    ListContext context;
    const std::string path = relative.empty() ? root : root + "/" + relative;
    if (plat::fs::listFolder(path.c_str(), &collect, &context) < 0) return;
    for (const auto& f : context.files)
        out->push_back({relative.empty() ? f.first : relative + "/" + f.first, std::int64_t(f.second)});
    if (depth >= kMaxDepth) return;
    // Subfolders are only gathered during the listing, so the recursion starts after listFolder
    // has returned.
    for (const std::string& folder : context.folders)
        listTree(root, relative.empty() ? folder : relative + "/" + folder, depth + 1, out);
}

// Gives an empty string when nothing is left above: "/data/app" becomes "/data", and "/data"
// becomes "". That ends the loop in freeBytesFor.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The free bytes of the volume the folder is (or would be) on: its nearest existing parent's.
std::int64_t freeBytesFor(std::string path) {
    while (!path.empty()) {
        const std::int64_t bytes = plat::fs::freeSpace(path.c_str());
        if (bytes >= 0) return bytes;
        path = parentOf(path);
    }
    return -1;
}

// Copies whole: a temporary file beside the target, renamed over it at the end. The bytes
// written so far go to progress as they are written; false when any step fails.
template <typename Progress>
bool copyFile(const std::string& from, const std::string& to, Progress&& progress) {
    const std::string folder = parentOf(to);
    if (!folder.empty() && !plat::fs::createFolders(folder.c_str())) return false;
    const std::string name = to.substr(folder.size() + 1);
    // The leading dot makes isPlainName refuse the name, so a leftover of a cut-off copy is not
    // listed as a file of the set; the next attempt truncates it.
    const std::string temporary = folder + "/." + name + ".part";
    const plat::fs::Handle in = plat::fs::open(from.c_str(), plat::fs::kOpenRead);
    if (in == plat::fs::kInvalidHandle) return false;
    const plat::fs::Handle out =
        plat::fs::open(temporary.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
    if (out == plat::fs::kInvalidHandle) {
        plat::fs::close(in);
        return false;
    }
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[InstallService::kCopyChunk]);
    bool ok = true;
    for (;;) {
        const std::int64_t got = plat::fs::read(in, buffer.get(), InstallService::kCopyChunk);
        if (got < 0) ok = false;
        if (got <= 0) break;
        // A short write counts as a failure, and its bytes are not reported.
        if (plat::fs::write(out, buffer.get(), got) != got) {
            ok = false;
            break;
        }
        progress(got);
    }
    // flush stands first so that it runs even after a failed read or write; if it fails itself,
    // the file is not renamed.
    ok = plat::fs::flush(out) && ok;
    plat::fs::close(out);
    plat::fs::close(in);
    // Both handles are closed before the rename.
    if (ok) ok = plat::fs::replaceFile(temporary.c_str(), to.c_str());
    if (!ok) plat::fs::remove(temporary.c_str());
    return ok;
}

}  // namespace

bool InstallService::isPlainName(const char* name) {
    if (name == nullptr || name[0] == 0 || name[0] == '.') return false;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 0x20 ||
            static_cast<unsigned char>(*c) > 0x7E)
            return false;
    return true;
}

void InstallService::setFolders(const char* dataFolder, const char* installFolder) {
    std::lock_guard<std::mutex> guard(lock_);
    data_ = dataFolder ? dataFolder : "";
    install_ = installFolder ? installFolder : "";
    // "C:\Games\" becomes "C:/Games"; a lone "/" keeps its only character.
    for (std::string* s : {&data_, &install_}) {
        for (char& c : *s)
            if (c == '\\') c = '/';
        while (s->size() > 1 && s->back() == '/') s->pop_back();
    }
}

InstallStatus InstallService::status() const {
    std::lock_guard<std::mutex> guard(lock_);
    return status_;
}

void InstallService::addDone(std::int32_t set, std::int64_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    (set == 0 ? status_.firstDone : status_.secondDone) += bytes;
}

void InstallService::measure() {
    std::string data, install;
    {
        std::lock_guard<std::mutex> guard(lock_);
        data = data_;
        install = install_;
    }
    InstallStatus s;
    std::int64_t sizes[kSetCount] = {}, done[kSetCount] = {};
    bool listed = !data.empty() && !install.empty();
    for (std::int32_t set = 0; set < kSetCount && listed; ++set) {
        const std::string root = data + "/" + kSetFolders[set];
        if (!plat::fs::isFolder(root.c_str())) {
            if (set == 0) listed = false;  // without its first set the data folder is no game's
            // A missing second set is no error: its size stays 0 and it is reported as not
            // installed.
            continue;
        }
        std::vector<SourceFile> files;
        listTree(root, "", 0, &files);
        for (const SourceFile& f : files) {
            sizes[set] += f.size;
            const std::string target = install + "/" + kSetFolders[set] + "/" + f.relative;
            // Only the sizes are compared, not the contents.
            if (plat::fs::fileSize(target.c_str()) == f.size) done[set] += f.size;
        }
    }
    s.freeBytes = listed ? freeBytesFor(install) : 0;
    s.firstSize = sizes[0];
    s.secondSize = sizes[1];
    s.firstDone = done[0];
    s.secondDone = done[1];
    // A set without bytes does not count as installed, although 0 == 0 would hold.
    s.firstInstalled = sizes[0] > 0 && done[0] == sizes[0] ? 1 : 0;
    s.secondInstalled = sizes[1] > 0 && done[1] == sizes[1] ? 1 : 0;
    s.statusCode = listed && s.freeBytes >= 0 ? 1 : 0;
    if (s.freeBytes < 0) s.freeBytes = 0;
    std::lock_guard<std::mutex> guard(lock_);
    status_ = s;
}

bool InstallService::copySet(std::int32_t set) {
    std::string data, install;
    {
        std::lock_guard<std::mutex> guard(lock_);
        data = data_;
        install = install_;
    }
    const std::string root = data + "/" + kSetFolders[set];
    std::vector<SourceFile> files;
    listTree(root, "", 0, &files);
    bool ok = true;
    for (const SourceFile& f : files) {
        const std::string target = install + "/" + kSetFolders[set] + "/" + f.relative;
        // Files already there are skipped, so repeating the command takes up where a stopped copy
        // left off.
        if (plat::fs::fileSize(target.c_str()) == f.size) continue;
        // Progress also counts the chunks of a file that fails later: after two full chunks,
        // 2097152 bytes stay in the counter until run() measures again.
        if (!copyFile(root + "/" + f.relative, target, [&](std::int64_t bytes) { addDone(set, bytes); })) {
            debugPrintf("[Install] could not copy %s/%s\n", kSetFolders[set], f.relative.c_str());
            ok = false;
        }
    }
    return ok;
}

void InstallService::removeSet(std::int32_t set) {
    std::string data, install;
    {
        std::lock_guard<std::mutex> guard(lock_);
        data = data_;
        install = install_;
    }
    // With an empty folder the paths below would start at "/sys" in the root.
    if (install.empty()) return;
    // Only what the set holds is removed: the install folder may hold other files.
    std::vector<SourceFile> files;
    // The install side is listed, so copies go even when their source is missing; the folders
    // themselves stay.
    listTree(install + "/" + kSetFolders[set], "", 0, &files);
    for (const SourceFile& f : files) plat::fs::remove((install + "/" + kSetFolders[set] + "/" + f.relative).c_str());
}

void InstallService::run(std::uint32_t subCode) {
    switch (subCode) {
    case 0: measure(); return;
    case 1:
    case 2:
        measure();
        if (status().statusCode != 1) return;
        // Sub-code 1 stops after set 0, sub-code 2 goes on to set 1. A set that fails does not
        // keep the next one from being tried.
        for (std::int32_t set = 0; set < (subCode == 1 ? 1 : kSetCount); ++set) copySet(set);
        // What is really there now, whatever failed on the way.
        measure();
        return;
    case 3:
        for (std::int32_t set = 0; set < kSetCount; ++set) removeSet(set);
        measure();
        return;
    default: return;
    }
}

}  // namespace vireo::loader
