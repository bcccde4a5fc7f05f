// Writer of the game's records inside a layout binary, following GameLayoutRecordFormat.txt
// (src/app/common/scene/layout): base-object parameter records, instance infos and shared-
// folder infos, all big-endian as stored, including the tagged link-folder form whose GENP
// block the caller supplies. Each call gives the record's bytes; LybWriter places them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace laytest {

class GameRecordWriter {
public:
    explicit GameRecordWriter(std::size_t size) : bytes(size, 0) {}

    GameRecordWriter& be32(std::size_t at, std::uint32_t v) {
        grow(at + 4);
        bytes[at] = std::uint8_t(v >> 24);
        bytes[at + 1] = std::uint8_t(v >> 16);
        bytes[at + 2] = std::uint8_t(v >> 8);
        bytes[at + 3] = std::uint8_t(v);
        return *this;
    }
    GameRecordWriter& f32(std::size_t at, float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return be32(at, bits);
    }
    GameRecordWriter& u8(std::size_t at, std::uint8_t v) {
        grow(at + 1);
        bytes[at] = v;
        return *this;
    }
    // The text in a 16-byte field, cut to 16 bytes (a full field has no terminator).
    GameRecordWriter& name(std::size_t at, const char* text) {
        grow(at + 16);
        std::memset(&bytes[at], 0, 16);
        for (std::size_t i = 0; i < 16 && text[i] != '\0'; ++i) bytes[at + i] = std::uint8_t(text[i]);
        return *this;
    }
    GameRecordWriter& raw(std::size_t at, const std::vector<std::uint8_t>& data) {
        grow(at + data.size());
        if (!data.empty()) std::memcpy(&bytes[at], data.data(), data.size());
        return *this;
    }

    std::vector<std::uint8_t> bytes;

private:
    void grow(std::size_t n) {
        if (bytes.size() < n) bytes.resize(n, 0);
    }
};

// The folder kind word: low byte kind, high 16 bits sub-kind.
inline std::uint32_t FolderKindWord(std::uint32_t kind, std::uint32_t subKind) {
    return subKind << 16 | (kind & 0xFF);
}

// A folder info with its name and kind word, size bytes in all.
inline GameRecordWriter FolderInfo(const char* name, std::uint32_t kind, std::uint32_t subKind, std::size_t size) {
    GameRecordWriter w(size);
    w.name(0, name).be32(16, FolderKindWord(kind, subKind));
    return w;
}

// Folder 4 / 12: count points of four words, then the closing record. A declared count other
// than the points given writes a damaged record (for the refusal tests).
inline GameRecordWriter PointFolderInfo(const char* name, const std::vector<std::vector<std::uint32_t>>& points,
                                        const std::uint32_t closing[4], std::int64_t declaredCount = -1) {
    GameRecordWriter w = FolderInfo(name, 4, 12, 92 + points.size() * 16 + 16);
    w.be32(88, declaredCount < 0 ? std::uint32_t(points.size()) : std::uint32_t(declaredCount));
    std::size_t at = 92;
    for (const auto& p : points) {
        for (std::size_t i = 0; i < 4; ++i) w.be32(at + 4 * i, i < p.size() ? p[i] : 0);
        at += 16;
    }
    for (std::size_t i = 0; i < 4; ++i) w.be32(at + 4 * i, closing[i]);
    return w;
}

// Folder 4 / 11 in its fixed 160-byte form.
struct LinkFolderFields {
    const char* name = "";
    const char* route = "";
    std::uint8_t level = 0;
    std::uint32_t id = 0;
    std::int32_t value44 = 0;
    std::int32_t value48 = 0;
    const char* name56 = "";
    float scale = 1.0f;
    std::uint32_t word76 = 0;
    const char* links[4] = {"", "", "", ""};
    const char* name144 = "";
};
inline GameRecordWriter LinkFolderInfo(const LinkFolderFields& f) {
    GameRecordWriter w = FolderInfo(f.name, 4, 11, 160);
    w.name(24, f.route).u8(23, f.level).be32(40, f.id).be32(44, std::uint32_t(f.value44));
    w.be32(48, std::uint32_t(f.value48)).name(56, f.name56).f32(72, f.scale).be32(76, f.word76);
    for (std::size_t i = 0; i < 4; ++i) w.name(80 + 16 * i, f.links[i]);
    w.name(144, f.name144);
    return w;
}

// Folder 4 / 11 in its tagged form: the GENP block at 20, the record padded to 160 bytes.
inline GameRecordWriter TaggedLinkFolderInfo(const char* name, const std::vector<std::uint8_t>& genpBlock,
                                             std::size_t size = 160) {
    GameRecordWriter w = FolderInfo(name, 4, 11, size);
    w.raw(20, genpBlock);
    return w;
}

// A base-object parameter record: the kind word at 0 and the given words (offset, value).
struct RecordWord {
    std::size_t offset;
    std::uint32_t value;
};
inline GameRecordWriter ParamRecord(std::int32_t kind, const std::vector<RecordWord>& words, std::size_t size) {
    GameRecordWriter w(size);
    w.be32(0, std::uint32_t(kind));
    for (const RecordWord& word : words) w.be32(word.offset, word.value);
    return w;
}

// An instance info: id at 0, folder name at 16, flags at 32, then the kind's words.
inline GameRecordWriter InstanceInfo(const char* id, const char* folder, std::uint32_t flags,
                                     const std::vector<RecordWord>& words, std::size_t size) {
    GameRecordWriter w(size);
    w.name(0, id).name(16, folder).be32(32, flags);
    for (const RecordWord& word : words) w.be32(word.offset, word.value);
    return w;
}

// A map-area information box's instance info (100 bytes): area name at 36, map id at 52, sub
// index at 56, the visit flag in bit 0 of the word at 60, the format byte at 67 (3: the map
// name at 84 is read).
inline GameRecordWriter MapAreaInfo(const char* id, const char* areaName, const char* mapName, std::int32_t mapId,
                                    std::int32_t subIndex, bool recordsVisit) {
    GameRecordWriter w = InstanceInfo(id, "", 0,
                                      {{52, std::uint32_t(mapId)}, {56, std::uint32_t(subIndex)},
                                       {60, recordsVisit ? 1u : 0u}},
                                      100);
    w.name(36, areaName).name(84, mapName).u8(67, 3);
    return w;
}

}  // namespace laytest
