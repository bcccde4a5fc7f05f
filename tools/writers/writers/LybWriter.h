// Test-tree writer of layout binaries, following LayoutBinaryFormat.txt: records by class
// path with their class-node chains, texts, pointer fields, the header object as root 0,
// the relocation groups in form 0, 1 or 2 (RelocationTableWriter), and the 48-byte file header in either byte order.
// Offsets below are chunk offsets (image offset - 48).
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include <writers/RelocationTableWriter.h>

namespace laytest {

// The five texts of the header object; null leaves one absent.
struct LybTexts {
    const char* package = "pkg";
    const char* text = "text";
    const char* group = "group";
    const char* project = "project";
    const char* projectVersion = "1.0";
};

class LybWriter {
public:
    static constexpr std::uint32_t kFileHeader = 48;

    LybWriter() = default;

    // size zeroed bytes, 4-aligned; the chunk offset.
    std::uint32_t Alloc(std::uint32_t size) { return table_.Alloc(size); }
    void U8(std::uint32_t at, std::uint8_t v) { table_.U8(at, v); }
    void U16(std::uint32_t at, std::uint16_t v) { table_.U16(at, v); }
    void U32(std::uint32_t at, std::uint32_t v) { table_.U32(at, v); }
    void F32(std::uint32_t at, float f) { table_.F32(at, f); }
    std::uint32_t Text(const char* text) { return table_.Text(text); }
    // A pointer member of the object at object (object size objectSize): the word at
    // object + member gets target and is listed for relocation.
    void Pointer(std::uint32_t object, std::uint32_t objectSize, std::uint32_t member, std::uint32_t target) {
        table_.Pointer(object, objectSize, member, target);
    }
    // The class node of chain[0], whose bases are chain[1], chain[2]...; nodes are shared by path.
    std::uint32_t Class(const std::vector<std::string>& chain) {
        std::uint32_t base = 0;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            auto found = classes_.find(*it);
            if (found != classes_.end()) {
                base = found->second;
                continue;
            }
            const std::uint32_t node = Alloc(24);
            U32(node + 4, Crc32(it->c_str()));
            Pointer(node, 24, 12, Text(it->c_str()));
            if (base) Pointer(node, 24, 20, base);
            classes_[*it] = node;
            base = node;
        }
        return base;
    }
    // A record of size bytes (at least 32) of class chain[0], named name (null: none); listed in
    // the header object's array in the order added.
    std::uint32_t Record(const std::vector<std::string>& chain, const char* name, std::uint32_t size = 32) {
        const std::uint32_t record = Alloc(size);
        Pointer(record, size, 8, Class(chain));
        if (name) Pointer(record, size, 12, Text(name));
        else table_.Element(record, size);
        records_.push_back(record);
        return record;
    }
    // An instance record ("RefObjects/InstanceObject", 76 bytes) placing baseRecord: the
    // id's CRC at 4, the type-data reference (user data, base-type data, flags) at 20 and
    // the position, rotation and scale.
    struct Placement {
        float position[3] = {0, 0, 0};
        float rotation[3] = {0, 0, 0};
        float scale[3] = {1, 1, 1};
    };
    std::uint32_t Instance(const char* name, std::uint32_t baseRecord, const Placement& placement, std::uint8_t flags,
                           std::uint32_t userData = 0, std::uint32_t typeData = 0, std::uint32_t size = 76) {
        const std::uint32_t record = Record({"RefObjects/InstanceObject"}, name, size);
        if (name) U32(record + 4, Crc32(name));
        if (userData) Pointer(record, size, 20, userData);
        if (typeData) Pointer(record, size, 24, typeData);
        U32(record + 28, flags);
        for (std::uint32_t i = 0; i < 3; ++i) {
            F32(record + 32 + 4 * i, placement.position[i]);
            F32(record + 48 + 4 * i, placement.rotation[i]);
            F32(record + 64 + 4 * i, placement.scale[i]);
        }
        if (baseRecord) Pointer(record, size, 44, baseRecord);
        return record;
    }

    // The game's parameter record of a base object (GameLayoutRecordWriter's bytes, stored as
    // given): the bytes in a block of their own, reached from the base record's pointer at 24
    // through a one-word slot. The block's chunk offset.
    std::uint32_t GameParam(std::uint32_t baseRecord, std::uint32_t baseRecordSize,
                            const std::vector<std::uint8_t>& bytes) {
        const std::uint32_t block = Alloc(std::uint32_t(bytes.size()));
        for (std::size_t i = 0; i < bytes.size(); ++i) U8(block + std::uint32_t(i), bytes[i]);
        const std::uint32_t slot = Alloc(4);
        Pointer(slot, 4, 0, block);
        Pointer(baseRecord, baseRecordSize, 24, slot);
        return block;
    }

    // An attribute object's record (72 bytes, class "BaseObjects/Attribute/AttributeBaseObject"):
    // its column table {name, word, offset, shift, bits} with each column's row count, the
    // row data of stride bytes a row, named values, the collision model's name ("bhp", at
    // most 15 characters kept) and collision group. The record's chunk offset.
    struct AttributeColumn {
        const char* name;
        std::uint32_t word, rows;
        std::uint8_t offset, shift, bits;
    };
    static constexpr std::uint32_t kAttributeRecordSize = 72;
    std::uint32_t AttributeRecord(const char* name, const std::vector<AttributeColumn>& columns, std::uint8_t stride,
                                  const std::vector<std::uint8_t>& rowData,
                                  const std::vector<std::pair<const char*, std::uint32_t>>& named,
                                  const char* collision, std::uint8_t group) {
        constexpr std::uint32_t size = kAttributeRecordSize;
        const std::uint32_t r =
            Record({"BaseObjects/Attribute/AttributeBaseObject", "BaseObjects/BaseObject"}, name, size);
        const auto n = std::uint32_t(columns.size());
        if (n) {
            const std::uint32_t counts = Alloc(24 * n), table = Alloc(12 * n);
            for (std::uint32_t i = 0; i < n; ++i) {
                U32(counts + 24 * i + 12, columns[i].rows);
                const std::uint32_t word = Alloc(4);
                U32(word, columns[i].word);
                Pointer(table, 12 * n, 12 * i, Text(columns[i].name));
                Pointer(table, 12 * n, 12 * i + 4, word);
                U8(table + 12 * i + 8, columns[i].offset);
                U8(table + 12 * i + 9, columns[i].shift);
                U8(table + 12 * i + 10, columns[i].bits);
            }
            Pointer(r, size, 28, counts);
            Pointer(r, size, 52, table);
            U32(r + 56, n);
        }
        if (!rowData.empty()) {
            const std::uint32_t rows = Alloc(std::uint32_t(rowData.size()));
            for (std::uint32_t k = 0; k < rowData.size(); ++k) U8(rows + k, rowData[k]);
            Pointer(r, size, 64, rows);
        }
        if (!named.empty()) {
            const auto m = std::uint32_t(named.size());
            const std::uint32_t list = Alloc(16 * m);
            for (std::uint32_t i = 0; i < m; ++i) {
                Pointer(list, 16 * m, 16 * i, Text(named[i].first));
                U32(list + 16 * i + 12, named[i].second);
            }
            Pointer(r, size, 36, list);
            U32(r + 40, m);
        }
        const std::uint32_t text = Alloc(16);
        for (std::uint32_t k = 0; collision && collision[k] && k < 15; ++k) U8(text + k, std::uint8_t(collision[k]));
        Pointer(r, size, 44, text);
        U8(r + 48, group);
        U8(r + 49, stride);
        return r;
    }

    // Unit trees. A member places a base-object record under a key; a unit has its
    // transform, id, name, members and child units.
    struct UnitMember {
        std::uint32_t baseRecord = 0;
        std::uint32_t key = 0;
        const char* id = nullptr;
        Placement placement;
    };
    struct Unit {
        Placement placement;
        std::uint32_t id = 0;
        const char* name = nullptr;
        std::vector<UnitMember> members;
        std::vector<Unit> children;
    };
    // The unit record at `at` inside the object `object` of objectSize bytes (records of an
    // array are objects of their own: pass the record as object, 64 as size).
    void WriteUnit(std::uint32_t object, std::uint32_t objectSize, std::uint32_t at, const Unit& unit) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            F32(at + 4 * i, unit.placement.position[i]);
            F32(at + 16 + 4 * i, unit.placement.rotation[i]);
            F32(at + 32 + 4 * i, unit.placement.scale[i]);
        }
        U32(at + 28, unit.id);
        const std::uint32_t member = at - object;
        if (unit.name) Pointer(object, objectSize, member + 44, Text(unit.name));
        if (!unit.children.empty()) {
            const auto n = std::uint32_t(unit.children.size());
            const std::uint32_t array = Alloc(64 * n);
            for (std::uint32_t i = 0; i < n; ++i) {
                table_.Element(array + 64 * i, 64);
                WriteUnit(array + 64 * i, 64, array + 64 * i, unit.children[i]);
            }
            Pointer(object, objectSize, member + 48, array);
            U32(at + 52, n);
        }
        if (!unit.members.empty()) {
            const auto n = std::uint32_t(unit.members.size());
            const std::uint32_t array = Alloc(64 * n);
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t m = array + 64 * i;
                const UnitMember& spec = unit.members[i];
                table_.Element(m, 64);
                for (std::uint32_t k = 0; k < 3; ++k) {
                    F32(m + 4 * k, spec.placement.position[k]);
                    F32(m + 16 + 4 * k, spec.placement.rotation[k]);
                    F32(m + 32 + 4 * k, spec.placement.scale[k]);
                }
                if (spec.id) Pointer(m, 64, 12, Text(spec.id));
                if (spec.baseRecord) Pointer(m, 64, 28, spec.baseRecord);
                U32(m + 44, spec.key);
            }
            Pointer(object, objectSize, member + 56, array);
            U32(at + 60, n);
        }
    }
    // A unit-tree definition record (104 bytes): its root unit at 32, the type-data word at 100.
    std::uint32_t UnitTree(const char* name, const Unit& root) {
        const std::uint32_t record = Record({"RefObjects/UnitTree/UnitTreeObject"}, name, 104);
        WriteUnit(record, 104, record + 32, root);
        return record;
    }
    // The root instance's type-data table (the instance record must be 96 bytes): 16-byte
    // entries {user data, base-type data, flags, key}.
    void UnitTypeData(std::uint32_t instanceRecord, const std::vector<std::pair<std::uint32_t, std::uint8_t>>& keyFlags) {
        const auto n = std::uint32_t(keyFlags.size());
        const std::uint32_t table = Alloc(16 * n);
        for (std::uint32_t i = 0; i < n; ++i) {
            U8(table + 16 * i + 8, keyFlags[i].second);
            U32(table + 16 * i + 12, keyFlags[i].first);
        }
        Pointer(instanceRecord, 96, 88, table);
        U32(instanceRecord + 92, n);
    }
    // A folder's child list: entries whose first word points to each child.
    void Children(std::uint32_t folder, std::uint32_t folderSize, const std::vector<std::uint32_t>& children) {
        const auto n = std::uint32_t(children.size());
        const std::uint32_t list = Alloc(4 * n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t entry = Alloc(8);
            Pointer(entry, 8, 0, children[i]);
            Pointer(list, 4 * n, 4 * i, entry);
        }
        Pointer(folder, folderSize, 20, list);
        U32(folder + 24, n);
    }

    // Screen-environment records (116 bytes): the record version at 20, the flag word at 16.
    static constexpr std::uint32_t kScreenEnvSize = 116;
    std::uint32_t ScreenEnv(const char* name, std::uint8_t version, std::uint32_t flags = 0) {
        const std::uint32_t record =
            Record({"BaseObjects/ScreenEnv/ScreenEnvBaseObject", "BaseObjects/BaseObject"}, name, kScreenEnvSize);
        U8(record + 20, version);
        U32(record + 16, flags);
        return record;
    }
    // A plain block of size bytes named by the record's pointer at field (28 to 72).
    std::uint32_t ScreenEnvBlock(std::uint32_t record, std::uint32_t field, std::uint32_t size) {
        const std::uint32_t block = Alloc(size);
        table_.Element(block, size);
        Pointer(record, kScreenEnvSize, field, block);
        return block;
    }
    // A tagged view block (field 80, 84 or 88): tag at 20, version at 22; the view data start at 20.
    std::uint32_t ScreenEnvView(std::uint32_t record, std::uint32_t field, std::uint16_t tag, std::uint8_t version,
                                std::uint32_t size = 136) {
        const std::uint32_t block = ScreenEnvBlock(record, field, size);
        U16(block + 20, tag);
        U8(block + 22, version);
        return block;
    }
    // A big-endian parameter block (field 92 to 112): tag at 24, version 1 at 26, its data
    // (sub-version, flag bits, then the values as big-endian floats) `shift` bytes into their
    // allocation, so an odd shift leaves the floats unaligned. Answers the data offset.
    std::uint32_t ScreenEnvParams(std::uint32_t record, std::uint32_t field, std::uint16_t tag, std::uint8_t subVersion,
                                  std::uint8_t flags, const std::vector<float>& values, std::uint32_t shift = 0) {
        const std::uint32_t block = ScreenEnvBlock(record, field, 28);
        U16(block + 24, tag);
        U8(block + 26, 1);
        const std::uint32_t data = Alloc(shift + 2 + 4 * std::uint32_t(values.size())) + shift;
        U8(data, subVersion);
        U8(data + 1, flags);
        for (std::uint32_t i = 0; i < values.size(); ++i) BigF32(data + 2 + 4 * i, values[i]);
        Pointer(block, 28, 20, data);
        return data;
    }
    void BigF32(std::uint32_t at, float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        for (int i = 0; i < 4; ++i) table_.Image()[at + std::uint32_t(i)] = std::uint8_t(v >> (24 - 8 * i));
    }

    using Texts = LybTexts;
    struct Built {
        std::vector<std::uint8_t> image;
        std::uint32_t groupTable = 0, rootTable = 0, headerObject = 0, recordArray = 0;
        std::uint8_t* Chunk() { return image.data() + kFileHeader; }
        std::uint32_t ChunkLength() const { return std::uint32_t(image.size() - kFileHeader); }
        void U32(std::uint32_t chunkAt, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) image[kFileHeader + chunkAt + std::uint32_t(i)] = std::uint8_t(v >> (8 * i));
        }
        void U16(std::uint32_t chunkAt, std::uint16_t v) {
            image[kFileHeader + chunkAt] = std::uint8_t(v);
            image[kFileHeader + chunkAt + 1] = std::uint8_t(v >> 8);
        }
        std::uint32_t Read32(std::uint32_t chunkAt) const {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) v |= std::uint32_t(image[kFileHeader + chunkAt + std::uint32_t(i)]) << (8 * i);
            return v;
        }
    };

    // The image: header object (root 0) with the record array and texts (null members absent),
    // extra roots after it, relocation groups in form (0, 1 or 2), the file header with byte 12
    // = 1 and its fields in big-endian order when bigEndianHeader.
    Built Build(std::uint8_t form, bool bigEndianHeader = false, const LybTexts& texts = LybTexts(),
                const std::vector<std::uint32_t>& extraRoots = {}) {
        Built b;
        const auto count = std::uint32_t(records_.size());
        const std::uint32_t header = Alloc(28);
        if (count) {
            b.recordArray = Alloc(4 * count);
            for (std::uint32_t i = 0; i < count; ++i) Pointer(b.recordArray, 4 * count, 4 * i, records_[i]);
            Pointer(header, 28, 0, b.recordArray);
        }
        U32(header + 4, count);
        const char* t[5] = {texts.package, texts.text, texts.group, texts.project, texts.projectVersion};
        for (std::uint32_t i = 0; i < 5; ++i)
            if (t[i]) Pointer(header, 28, 8 + 4 * i, Text(t[i]));
        table_.Element(header, 28);
        b.headerObject = header;

        table_.Root(header);
        for (std::uint32_t root : extraRoots) table_.Root(root);
        const fixtures::RelocationTableWriter::Tables tables = table_.Finish(form);
        b.rootTable = tables.rootTable;
        b.groupTable = tables.groupTable;

        b.image.assign(kFileHeader, 0);
        std::memcpy(b.image.data(), "VRKTlyb", 8);
        b.image[12] = bigEndianHeader ? 1 : 0;
        auto put = [&](std::uint32_t at, std::uint64_t v, int width) {
            for (int i = 0; i < width; ++i) {
                const int shift = 8 * (bigEndianHeader ? width - 1 - i : i);
                b.image[at + std::uint32_t(i)] = std::uint8_t(v >> shift);
            }
        };
        put(8, 7, 4);
        put(14, 0x1234, 2);
        put(16, 0x0102030405060708ull, 8);
        put(24, 0x1112131415161718ull, 8);
        b.image.insert(b.image.end(), table_.Image().begin(), table_.Image().end());
        return b;
    }

    static std::uint32_t Crc32(const char* text) {
        return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
    }

private:
    fixtures::RelocationTableWriter table_;
    std::map<std::string, std::uint32_t> classes_;
    std::vector<std::uint32_t> records_;
};

}  // namespace laytest
