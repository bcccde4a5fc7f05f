// Reader of layout binaries ("lyb"): the 48-byte file header, then one relocatable chunk
// (see LayoutBinaryFormat.txt). Records are named by their offset in the chunk (0 is none)
// and every field is read through the chunk's checked view, so a damaged image gives
// absent values, never a read outside it. Any thread, one image at a time.
#pragma once
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

using ChunkView = ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView;

// One record of a checked chunk: the chunk and the record's offset in it (0: none). The
// layout keys records by their address (chunk base plus offset).
struct LayoutRecordRef {
    ChunkView chunk;
    std::uint32_t offset = 0;

    bool IsNull() const { return offset == 0 || chunk.IsEmpty(); }
    std::uintptr_t Address() const {
        return IsNull() ? 0 : reinterpret_cast<std::uintptr_t>(chunk.Base() + offset);
    }
};

constexpr std::uint32_t kLayoutFileHeaderSize = 48;
constexpr std::uint32_t kLayoutVersion = 7;
constexpr std::uint32_t kLayoutRecordPrefixSize = 32;
constexpr int kLayoutClassChainLimit = 64;  // longer (or looping) chains match no class

// Class paths the layout reads.
inline constexpr const char* kClassSettings = "MiscObjects/LaySettings/LaySettingsObject";
inline constexpr const char* kClassBaseObject = "BaseObjects/BaseObject";
inline constexpr const char* kClassInstance = "RefObjects/InstanceObject";
inline constexpr const char* kClassUnitTree = "RefObjects/UnitTree/UnitTreeObject";
inline constexpr const char* kClassSharedFolder = "RefObjects/SharedFolder/SharedFolderObject";
inline constexpr const char* kClassDivideMapFolder = "RefObjects/SharedFolder/DivideMap/DivideMapFolderObject";
inline constexpr const char* kClassDrawEnv = "DrawEnvObjects/DrawEnv/DrawEnvObject";

enum class LayoutHeaderStatus { kOk, kTooShort, kBadMagic, kBadVersion };

// Brings the header fields at 8, 14, 16 and 24 to the machine's order when byte 12 is 1
// (byte 12 stays 1; the chunk is never converted). Images shorter than the header are left alone.
void SwapLayoutHeader(std::uint8_t* image, std::uint32_t size);
// kTooShort below the file header plus the chunk header; then "VRKT" at 0, "lyb\0" at 4 and version 7.
LayoutHeaderStatus CheckLayoutHeader(const std::uint8_t* image, std::uint32_t size);
const char* LayoutHeaderStatusText(LayoutHeaderStatus status);

// The chunk of an image whose header passed, relocated once. An empty view when it is
// refused, with one level-2 report naming resourceName and the first failing structure.
ChunkView OpenLayoutChunk(std::uint8_t* image, std::uint32_t size, const char* resourceName);

// Root entry 0 of the chunk.
struct LayoutHeaderObject {
    std::uint32_t recordArray = 0;  // offset of recordCount u32 record offsets
    std::uint32_t recordCount = 0;
    const char* package = nullptr;  // texts: null when absent
    const char* text = nullptr;
    const char* group = nullptr;
    const char* project = nullptr;
    const char* projectVersion = nullptr;
};
// False when there is no header object or its record array does not fit in the chunk.
bool ReadHeaderObject(const ChunkView& chunk, LayoutHeaderObject* out);
// Offset of record index; 0 when out of range, null, or too short for the common prefix.
std::uint32_t GetRecord(const ChunkView& chunk, const LayoutHeaderObject& header, std::uint32_t index);

struct LayoutClassNode {
    std::uint32_t pathCrc = 0;
    const char* path = nullptr;  // null when absent
    std::uint32_t base = 0;      // offset of the base class's node; 0 at the top
};
bool ReadClassNode(const ChunkView& chunk, std::uint32_t node, LayoutClassNode* out);

// The record's own class node, name and class-path hash (the base-object type number).
std::uint32_t GetRecordClassNode(const ChunkView& chunk, std::uint32_t record);
const char* GetRecordName(const ChunkView& chunk, std::uint32_t record);
std::uint32_t GetRecordClassCrc(const ChunkView& chunk, std::uint32_t record);
// True when classPath is the record's class or one on its base chain.
bool RecordIsOfClass(const ChunkView& chunk, std::uint32_t record, const char* classPath);

// Folder records: the child count and the record of child index (0 when absent).
std::uint32_t GetFolderChildCount(const ChunkView& chunk, std::uint32_t record);
std::uint32_t GetFolderChild(const ChunkView& chunk, std::uint32_t record, std::uint32_t index);

constexpr std::uint32_t kInstanceCreateOnBuild = 0x2;  // instance flag bit 1

struct LayoutInstanceRecord {
    std::uint32_t flags = 0;
    float position[3] = {};
    std::uint32_t baseObject = 0;  // record offset
    float rotation[3] = {};
    std::uint32_t folderLink = 0;
    float scale[3] = {};
};
bool ReadInstanceRecord(const ChunkView& chunk, std::uint32_t record, LayoutInstanceRecord* out);

// The divide-map folder's block coordinate (low 16 bits of each word, signed).
bool ReadDivideMapCoordinate(const ChunkView& chunk, std::uint32_t record, std::int16_t out[3]);

struct LayoutSettingsRecord {
    float offset[3] = {};
    std::uint32_t environmentValue = 0;
    float gridOrigin[3] = {};
    float blockSize[3] = {};
    std::uint32_t blockCount[3] = {};
    std::uint32_t table = 0;  // offset of tableCount {u32 key, u32 value}; 0 when absent or not fitting
    std::uint32_t tableCount = 0;
};
bool ReadSettingsRecord(const ChunkView& chunk, std::uint32_t record, LayoutSettingsRecord* out);
bool GetSettingsEntry(const ChunkView& chunk, const LayoutSettingsRecord& settings, std::uint32_t index,
                      std::uint32_t* key, std::uint32_t* value);

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
