/*
 * Runs four commands that each read one input file, work on it in memory and return 0 or 1 as the
 * exit code. The two manifest commands parse text into lists and hand these to the builders in
 * ResourcePackageWriter, txbCommand puts a fixed header before an image, and reslistCommand prints
 * a package to stdout through the engine's reader. writeFile is reached only after the input has
 * been accepted, so a bad input leaves the output path untouched.
 */
#include "ResourceCommands.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>

#include "PackWriter.h"
#include "ResourcePackageWriter.h"

namespace vireo::pack {

namespace {

// A folder or an unreadable file is refused, never read as empty.
bool readFile(const std::string& path, std::string* out, std::uint64_t limit = kDataInputLimit) {
    // A failed read returns before out is assigned, so out keeps what it held.
    std::vector<std::uint8_t> bytes;
    if (!readFileBytes(path, &bytes, limit)) return false;
    out->assign(bytes.begin(), bytes.end());
    return true;
}

// Through a part file beside it, moved into place once whole: a full disk leaves nothing.
int writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (writeFilesWhole({{path, &bytes}}, &error)) return 0;
    std::fprintf(stderr, "vireo-pack: %s\n", error.c_str());
    return 1;
}

// The part before the last slash, which a manifest's relative sources are resolved against:
// "a/b/list.txt" gives "a/b", and a bare "list.txt" gives ".".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Reads the code from its high byte down and skips zero bytes, so 0x00746578 prints as "tex". A
// code of zero prints "-", which keeps the number of columns in a listing line the same.
std::string typeText(std::uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (const char c = char((code >> shift) & 0xFF)) text += c;
    return text.empty() ? "-" : text;
}

}  // namespace

void noteEmptyOutput(const std::string& input, const std::string& output) {
    std::fprintf(stderr, "vireo-pack: %s holds no entries: %s is empty\n", input.c_str(), output.c_str());
}

int resourcesCommand(const char* manifest, const char* out) {
    std::string text, error;
    if (!readFile(manifest, &text, kTextInputLimit)) {
        std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(manifest).c_str());
        return 1;
    }
    std::vector<ResourceEntry> entries;
    PackageOptions options;
    if (!readResourceManifest(text, folderOf(manifest), &entries, &options, &error)) {
        std::fprintf(stderr, "vireo-pack: %s: %s\n", manifest, error.c_str());
        return 1;
    }
    // An empty manifest is no error: the package is still written, and the exit code depends on
    // the write alone.
    if (entries.empty()) noteEmptyOutput(manifest, out);
    return writeFile(out, buildResourcePackage(entries, options));
}

int depbCommand(const char* manifest, const char* out) {
    std::string text, error;
    if (!readFile(manifest, &text, kTextInputLimit)) {
        std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(manifest).c_str());
        return 1;
    }
    std::vector<Dependency> dependencies;
    std::vector<IdRemap> remaps;
    if (!readDependencyManifest(text, &dependencies, &remaps, &error)) {
        std::fprintf(stderr, "vireo-pack: %s: %s\n", manifest, error.c_str());
        return 1;
    }
    // A list that has only remaps is not empty, so both must be missing before the note is
    // printed.
    if (dependencies.empty() && remaps.empty()) noteEmptyOutput(manifest, out);
    return writeFile(out, buildDependencyList(dependencies, remaps));
}

int txbCommand(const char* image, const char* out) {
    std::string text;
    // The cap leaves room for the 48 header bytes, so the finished size still fits in 32 bits.
    if (!readFile(image, &text) || text.size() > 0xFFFFFFFFu - 48) {
        std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(image).c_str());
        return 1;
    }
    // A DDS file holds at least its 128-byte header; a PNG file can be smaller than that.
    static const char kPng[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    const bool dds = text.size() >= 128 && text.compare(0, 4, "DDS ") == 0;
    // The length is passed to compare because kPng has no terminating zero.
    const bool png = text.size() >= 8 && text.compare(0, 8, kPng, 8) == 0;
    if (!dds && !png) {
        std::fprintf(stderr, "vireo-pack: %s is neither a DDS nor a PNG file\n", image);
        return 1;
    }
    // One image, little-endian count, no extra header: the payload follows at 48.
    std::vector<std::uint8_t> bytes(48 + text.size(), 0);
    const char kMagic[8] = {'V', 'R', 'K', 'T', 't', 'x', 'b', 0};
    std::copy(kMagic, kMagic + 8, bytes.begin());
    // The low byte of the count; the rest of the header stays zero from the vector's fill.
    bytes[8] = 1;
    std::copy(text.begin(), text.end(), bytes.begin() + 48);
    return writeFile(out, bytes);
}

int reslistCommand(const char* package) {
    std::string text;
    if (!readFile(package, &text) || text.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(package).c_str());
        return 1;
    }
    ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData data(text.data(), std::uint32_t(text.size()));
    // The getters below are called only once the reader has accepted the package.
    if (!data.IsValid()) {
        std::fprintf(stderr, "vireo-pack: %s is not a readable resource package\n", package);
        return 1;
    }
    std::printf("root %s\n", typeText(data.GetRootType()).c_str());
    for (std::uint32_t i = 0; i < data.GetCount(); ++i)
        std::printf("%s %s 0x%016" PRIx64 " 0x%016" PRIx64 " %u\n", data.GetEntryName(i), typeText(data.GetType(i)).c_str(),
                    data.GetIdHalf(i, 0), data.GetIdHalf(i, 1), data.GetSize(i));
    return 0;
}

}  // namespace vireo::pack
