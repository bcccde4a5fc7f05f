/*
 * Builds resource packages and dependency lists as byte vectors and parses the manifests that
 * describe them. Both manifest readers split the text into lines and words, append one record per
 * item and stop at the first bad line with its number in the error. The builders put their output
 * through Writer, which applies one byte order to its multi-byte values, while ids are big-endian
 * in both formats. The builders test no limits, so a caller that fills the records itself must
 * keep counts, offsets and sizes within their fields.
 */
#include "ResourcePackageWriter.h"

#include "PackWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <plat/fs/File.h>

namespace vireo::pack {

namespace {

// A growing byte buffer whose u16, u32 and u64 follow the order given at construction, while be64
// and raw ignore it. For 0x0102, u16 appends 01 02 when big and 02 01 otherwise.
class Writer {
public:
    explicit Writer(bool big) : big_(big) {}
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) { word(v, 2); }
    void u32(std::uint32_t v) { word(v, 4); }
    void u64(std::uint64_t v) { word(v, 8); }
    void be64(std::uint64_t v) {
        for (int i = 7; i >= 0; --i) u8(std::uint8_t(v >> (8 * i)));
    }
    void raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Adds zeros until the length counted from "from" is a multiple of alignment: at length 20 and
    // alignment 16 that is 12 zeros, at 32 none.
    void pad(std::size_t alignment, std::size_t from) {
        while ((bytes.size() - from) % alignment != 0) u8(0);
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * (big_ ? 3 - i : i)));
    }
    std::vector<std::uint8_t> bytes;

private:
    void word(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) u8(std::uint8_t(v >> (8 * (big_ ? n - 1 - i : i))));
    }
    bool big_;
};

bool parseNumber(const std::string& text, std::uint64_t* out) {
    if (text.empty()) return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // strtoull would take "-1" and wrap it to the largest value, so a leading minus is refused. A
    // tail as in "12x" leaves end before the zero byte and is refused too.
    if (errno != 0 || *end != '\0' || text[0] == '-') return false;
    *out = v;
    return true;
}

bool parseType(const std::string& text, std::uint32_t* out) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c <= ' ' || static_cast<unsigned char>(c) > 0x7E) return false;
    *out = makeTypeCode(text);
    return true;
}

bool parseId(const std::string& text, ResourceId* out) {
    // A colon decides the form: "1:2" gives the halves 1 and 2, so byte 7 is 1 and byte 15 is 2,
    // while "hero" gives its four letters and twelve zeros. A name can therefore hold no colon.
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        std::uint64_t high = 0, low = 0;
        if (!parseNumber(text.substr(0, colon), &high) || !parseNumber(text.substr(colon + 1), &low)) return false;
        *out = makeResourceId(high, low);
        return true;
    }
    // makeResourceIdFromName cuts a name after 15 characters, so two longer names could end up
    // with the same id.
    if (text.empty() || text.size() > 15) return false;
    *out = makeResourceIdFromName(text);
    return true;
}

std::vector<std::string> words(const std::string& line) {
    // Everything from the first '#' is dropped, even inside a word. Splitting at white space also
    // removes the carriage return of a CRLF line, and it means that a name or path cannot contain
    // a space.
    std::istringstream in(line.substr(0, line.find('#')));
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

bool fail(std::string* error, int line, const std::string& what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

ResourceId makeResourceId(std::uint64_t high, std::uint64_t low) {
    ResourceId id{};
    for (int i = 0; i < 8; ++i) {
        id[std::size_t(i)] = std::uint8_t(high >> (56 - 8 * i));
        id[std::size_t(8 + i)] = std::uint8_t(low >> (56 - 8 * i));
    }
    return id;
}

ResourceId makeResourceIdFromName(const std::string& name) {
    ResourceId id{};
    std::memcpy(id.data(), name.data(), std::min<std::size_t>(name.size(), 15));
    return id;
}

std::uint32_t makeTypeCode(const std::string& text) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < text.size() && i < 4; ++i) code = code << 8 | static_cast<unsigned char>(text[i]);
    return code;
}

std::vector<std::uint8_t> buildResourcePackage(const std::vector<ResourceEntry>& entries, const PackageOptions& options) {
    struct Descriptor {
        std::string name;
        std::uint32_t offset = 0, size = 0;
    };
    std::vector<Descriptor> descriptors;
    // The two special arrays are descriptors too, so count includes them, and each array has one
    // element per descriptor, zero for the special ones.
    const std::uint32_t count =
        std::uint32_t(entries.size()) + (options.withTypes ? 1 : 0) + (options.withIds ? 1 : 0);

    // The data area: each resource 16-byte aligned, then the two special arrays.
    Writer data(options.bigEndian);
    // Offsets count from the start of data, not of the package. The header is 64 bytes and each
    // descriptor 16, so data starts at a multiple of 16 in the package and the alignment made here
    // still holds there. Entries of 5 and 20 bytes with both arrays give the offsets 0, 16, 48 and
    // 64, and the strings start at 128.
    for (const ResourceEntry& e : entries) {
        data.pad(16, 0);
        descriptors.push_back({e.name, std::uint32_t(data.bytes.size()), std::uint32_t(e.data.size())});
        data.raw(e.data.data(), e.data.size());
    }
    if (options.withTypes) {
        data.pad(16, 0);
        descriptors.push_back({"RESOURCE_TYPE", std::uint32_t(data.bytes.size()), count * 4});
        for (const ResourceEntry& e : entries) data.u32(e.type);
        for (std::uint32_t i = std::uint32_t(entries.size()); i < count; ++i) data.u32(0);
    }
    if (options.withIds) {
        data.pad(16, 0);
        descriptors.push_back({"RESOURCE_ID", std::uint32_t(data.bytes.size()), count * 16});
        for (const ResourceEntry& e : entries) {
            data.be64(e.idHigh);  // ids are big-endian whatever the image's order
            data.be64(e.idLow);
        }
        for (std::uint32_t i = std::uint32_t(entries.size()); i < count; ++i) {
            data.be64(0);
            data.be64(0);
        }
    }
    data.pad(16, 0);
    const std::uint32_t stringOffset = std::uint32_t(data.bytes.size());
    // The names go out in descriptor order, so descriptor i has string i, the index written first
    // in its record below.
    for (const Descriptor& d : descriptors) data.raw(d.name.c_str(), d.name.size() + 1);

    Writer image(options.bigEndian);
    image.raw("VRKTRES ", 8);
    image.u32(options.version);
    image.u8(options.bigEndian ? 1 : 0);
    image.u8(0);
    image.u16(0);
    image.u64(0);
    image.u64(0);
    for (int i = 0; i < 16; ++i) image.u8(0);
    image.u32(count);
    image.u32(stringOffset);
    image.u32(count);  // one string per descriptor
    image.u32(options.rootType);
    for (std::uint32_t i = 0; i < count; ++i) {
        image.u32(i);
        image.u32(descriptors[i].offset);
        image.u32(descriptors[i].size);
        image.u32(0);
    }
    image.raw(data.bytes.data(), data.bytes.size());
    return image.bytes;
}

std::vector<std::uint8_t> buildDependencyList(const std::vector<Dependency>& dependencies,
                                              const std::vector<IdRemap>& remaps) {
    Writer list(false);
    list.raw("VRKTdepb", 8);
    // Zeros fill the header up to byte 48. The counts follow, and the records start at 56, with 40
    // bytes per dependency and 32 per remap.
    for (int i = 8; i < 48; ++i) list.u8(0);
    list.u16(std::uint16_t(dependencies.size()));  // the two counts are little-endian
    list.u16(std::uint16_t(remaps.size()));
    list.u32(0);
    // The types are big-endian although the counts are little-endian, so each is formed in this
    // second writer, which is cleared before every use.
    Writer be(true);
    for (const Dependency& d : dependencies) {
        list.raw(d.id.data(), 16);
        be.bytes.clear();
        be.u32(d.type);
        list.raw(be.bytes.data(), 4);
        list.raw(d.parentId.data(), 16);
        be.bytes.clear();
        be.u32(d.parentType);
        list.raw(be.bytes.data(), 4);
    }
    for (const IdRemap& r : remaps) {
        list.raw(r.from.data(), 16);
        list.raw(r.to.data(), 16);
    }
    return list.bytes;
}

bool readResourceManifest(const std::string& text, const std::string& baseDir, std::vector<ResourceEntry>* entries,
                          PackageOptions* options, std::string* error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        // The word "root" in front makes it a root line, so no resource can have that name. A
        // later root line replaces the type.
        if (w[0] == "root") {
            if (w.size() != 2 || !parseType(w[1], &options->rootType)) return fail(error, number, "root TYPE");
            continue;
        }
        if (w.size() < 4 || w.size() > 5) return fail(error, number, "NAME TYPE HIGH LOW [SOURCE]");
        ResourceEntry e;
        e.name = w[0];
        if (!parseType(w[1], &e.type)) return fail(error, number, "type \"" + w[1] + "\" is not 1-4 characters");
        if (!parseNumber(w[2], &e.idHigh) || !parseNumber(w[3], &e.idLow))
            return fail(error, number, "id halves must be numbers");
        if (w.size() == 5) {
            // An absolute source, or an empty baseDir, leaves the path as written; otherwise
            // "tex/a.dds" under "data" becomes "data/tex/a.dds".
            const std::string path = w[4][0] == '/' || baseDir.empty() ? w[4] : baseDir + "/" + w[4];
            if (plat::fs::isFolder(path.c_str())) return fail(error, number, path + " is a folder, not a file");
            if (!readFileBytes(path, &e.data)) return fail(error, number, readFailure(path));
        }
        entries->push_back(std::move(e));
    }
    return true;
}

bool readDependencyManifest(const std::string& text, std::vector<Dependency>* dependencies,
                            std::vector<IdRemap>* remaps, std::string* error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0] == "dep" && w.size() == 5) {
            Dependency d;
            if (!parseId(w[1], &d.id) || !parseType(w[2], &d.type) || !parseId(w[3], &d.parentId) ||
                !parseType(w[4], &d.parentType))
                return fail(error, number, "dep ID TYPE PARENTID PARENTTYPE");
            dependencies->push_back(d);
        } else if (w[0] == "remap" && w.size() == 3) {
            IdRemap r;
            if (!parseId(w[1], &r.from) || !parseId(w[2], &r.to)) return fail(error, number, "remap FROMID TOID");
            remaps->push_back(r);
        } else {
            return fail(error, number, "expected \"dep\" or \"remap\"");
        }
        // buildDependencyList stores each count in 16 bits, where 65536 entries would be written
        // as 0.
        if (dependencies->size() > 0xFFFF || remaps->size() > 0xFFFF) return fail(error, number, "too many entries");
    }
    return true;
}

}  // namespace vireo::pack
