// Writes "VRKTRES " resource packages and "VRKTdepb" dependency lists, the formats of
// kiva/dw/Kiva/Engine/Dw/ResourceLoader/ResourcePackage.txt and
// kiva/dw/Kiva/Engine/Dw/SceneGraph/Resource/DependencyList.txt, from entries or from a plain
// manifest. Packages are written big-endian with RESOURCE_TYPE and RESOURCE_ID as the last
// two descriptors, as the game's data is.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

using ResourceId = std::array<std::uint8_t, 16>;

// Two 64-bit halves, each big-endian.
ResourceId makeResourceId(std::uint64_t high, std::uint64_t low);
// A short name (at most 15 characters, zero padded) as an id.
ResourceId makeResourceIdFromName(const std::string& name);
// Up to four characters packed big-endian ("tex" is 0x00746578).
std::uint32_t makeTypeCode(const std::string& text);

struct ResourceEntry {
    std::string name;  // path with "/" or "\" separators
    std::uint32_t type = 0;
    std::uint64_t idHigh = 0, idLow = 0;
    std::vector<std::uint8_t> data;
};

struct PackageOptions {
    std::uint32_t rootType = 0;
    std::uint32_t version = 4000;
    bool bigEndian = true;
    bool withTypes = true;  // the RESOURCE_TYPE descriptor
    bool withIds = true;    // the RESOURCE_ID descriptor
};

std::vector<std::uint8_t> buildResourcePackage(const std::vector<ResourceEntry>& entries,
                                               const PackageOptions& options = {});

struct Dependency {
    ResourceId id{};
    std::uint32_t type = 0;
    ResourceId parentId{};
    std::uint32_t parentType = 0;
};
struct IdRemap {
    ResourceId from{}, to{};
};

std::vector<std::uint8_t> buildDependencyList(const std::vector<Dependency>& dependencies,
                                              const std::vector<IdRemap>& remaps);

// Package manifest, one item a line ('#' starts a comment; sources relative to baseDir):
//   root TYPE                          type code of the package's root
//   NAME TYPE HIGH LOW [SOURCE]        one resource; no SOURCE: no data
// Dependency-list manifest:
//   dep ID TYPE PARENTID PARENTTYPE    ID: HIGH:LOW numbers or a name of at most 15 characters
//   remap FROMID TOID
// Numbers are decimal or 0x hex. False with "line N: ..." in error.
bool readResourceManifest(const std::string& text, const std::string& baseDir, std::vector<ResourceEntry>* entries,
                          PackageOptions* options, std::string* error);
bool readDependencyManifest(const std::string& text, std::vector<Dependency>* dependencies,
                            std::vector<IdRemap>* remaps, std::string* error);

}  // namespace vireo::pack
