// Writer of "veff" effect resource binaries (VeffFormat.txt beside the effect data): a
// resource binary (ResourceBinaryWriter) whose main record is the veff header, with the
// tables a short description names. Every pointer is listed for relocation.
#pragma once
#include <writers/LeafTableWriter.h>
#include <writers/ResourceBinaryWriter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Turns a plain description of an effect into a binary image: a fixed header, the tables it points
// at, and the lists those tables point at. The description holds values only. The writer's
// constructor lays out the whole image from it in one pass, and the build call then hands that
// image on as file bytes. Tables, lists and header are addressed by offsets into one shared image,
// so later allocations do not disturb offsets already taken. Indices between tables are written as
// given, with no range check, so a description can also express broken references.
struct VeffDescription {
    std::uint16_t version = 28;
    std::string rid = "effect";
    std::int32_t length = 60000;
    std::uint8_t flags = 0, screen = 0, culling = 0;
    float min[3] = {-2, -2, -2}, max[3] = {2, 2, 2};
    std::vector<std::string> models, textures;  // reference names ("vmdl", "vtex")
    std::vector<std::string> moduleNames;       // the control-module name table
    struct Module {
        std::uint16_t name = 0;
        std::vector<std::uint16_t> dependencies;
    };
    std::vector<Module> modules;
    struct Control {
        std::vector<std::uint32_t> values;
        std::uint16_t module = 0;
        std::int16_t id = 0;
    };
    std::vector<Control> controls;
    // A control's parameter block (record 0x08/0x0C): its bytes as the control reads them, and
    // the pointer words inside it, each written at byte at of the block to its own bytes.
    struct Pointee {
        std::uint32_t at = 0;
        std::vector<std::uint8_t> bytes;
    };
    struct ParameterBlock {
        std::uint16_t control = 0;
        std::vector<std::uint8_t> bytes;
        std::vector<Pointee> pointees;
    };
    std::vector<ParameterBlock> parameterBlocks;
    struct Key {
        std::int32_t time = 0;
        std::uint16_t instance = 0;
    };
    struct Unit {
        std::vector<std::uint16_t> controls;
        std::vector<Key> keys;
        // The pair is stored in a 12-byte entry, first at byte 0 and second at byte 8.
        std::vector<std::pair<std::uint16_t, std::uint16_t>> graphs;  // first kind: graph set, graph count
        std::int32_t repeatLength = 0;
        std::int32_t repeatStart = 0;
        std::uint8_t repeatCount = 0;  // 255 endless
        std::uint8_t flags = 0;        // bit 0 born by generation keys, bit 1 has a drawable
        std::int32_t endTime = 0;      // ticks
        std::vector<std::pair<std::uint16_t, std::uint16_t>> graphsAfter;  // second kind: as graphs
    };
    // A fresh description already holds one unit and, below, one instance whose unit is 0. A
    // push_back therefore adds index 1; assign or clear the list to control index 0 or to leave
    // the table out.
    std::vector<Unit> units{Unit{}};
    struct Instance {
        std::uint16_t unit = 0;
        std::uint8_t layer = 0, ordering = 0, life = 0;
        std::uint8_t flags = 0;  // bit 1 repeats, bit 3 drawn through a shared effect drawable
        std::uint16_t order = 0;  // ordering types 2 and 3
        std::uint8_t priority = 0;
        std::uint8_t drawSettings[7] = {};
    };
    // Graph sets (header 0xE4): a type code and per graph its key times and Float32 values.
    struct Graph {
        std::vector<std::int32_t> times;
        // The key count stored for a graph comes from times, not from here, so this list may have
        // a different length, such as several floats per key. With no times the values are not
        // written at all.
        std::vector<float> values;
    };
    struct GraphSet {
        std::uint8_t code = 0x01;
        std::vector<Graph> graphs;
    };
    std::vector<GraphSet> graphSets;
    // The leaf's tables: the control-tables record at 0x94 of the header, the leaf data
    // record at the pointer in 0xCC (none when absent).
    bool hasLeaf = false;
    LeafTables leaf;
    std::vector<Instance> instances{Instance{}};
    std::vector<std::pair<std::string, std::uint32_t>> names;
    std::vector<std::string> shaderParameters;
};

class VeffWriter {
public:
    // The last header field is the pointer at 0x104, and its four bytes end exactly at 0x108.
    static constexpr std::uint32_t kHeaderSize = 0x108;

    explicit VeffWriter(const VeffDescription& d) : w_("veff", d.rid.c_str(), kHeaderSize) {
        RelocationTableWriter& m = w_.Image();
        const std::uint32_t h = w_.MainRecord();
        // Must be set before the first References, Table or HeaderPointer call, since those find
        // the header through h_.
        h_ = h;
        m.U16(h, d.version);
        m.U32(h + 0x50, std::uint32_t(d.length));
        m.U8(h + 0x64, d.flags);
        m.U8(h + 0x65, d.screen);
        m.U8(h + 0x90, d.culling);
        // Each corner takes a 16-byte slot holding three floats: min at 0x70, 0x74 and 0x78, max
        // at 0x80, 0x84 and 0x88. The words at 0x7C and 0x8C are not written.
        for (std::uint32_t a = 0; a < 3; ++a) m.F32(h + 0x70 + 4 * a, d.min[a]), m.F32(h + 0x80 + 4 * a, d.max[a]);
        References(0x20, d.models, "vmdl");
        References(0x28, d.textures, "vtex");
        // Written by hand instead of through Table because the header gets no count for this list,
        // just the pointer at 0x58.
        if (!d.moduleNames.empty()) {
            const auto n = std::uint32_t(d.moduleNames.size());
            const std::uint32_t table = m.Alloc(24 * n);
            for (std::uint32_t i = 0; i < n; ++i) m.Pointer(table + 24 * i, 24, 0x10, m.Text(d.moduleNames[i].c_str()));
            HeaderPointer(0x58, table);
        }
        Table(0x30, 36, std::uint32_t(d.modules.size()), [&](std::uint32_t at, std::uint32_t i) {
            m.U16(at + 0x1C, d.modules[i].name);
            if (d.modules[i].dependencies.empty()) return;
            const auto n = std::uint32_t(d.modules[i].dependencies.size());
            // The list is a count byte, a skipped byte, then the u16 entries from byte 2. Three
            // dependencies take 2 + 2 * 3 = 8 bytes, with entries at 2, 4 and 6. The count has one
            // byte, so a list must stay at 255 entries or fewer to be described correctly.
            const std::uint32_t list = m.Alloc(2 + 2 * n);
            m.U8(list, std::uint8_t(n));
            for (std::uint32_t k = 0; k < n; ++k) m.U16(list + 2 + 2 * k, d.modules[i].dependencies[k]);
            m.Pointer(at, 36, 0x18, list);
        });
        Table(0x38, 28, std::uint32_t(d.controls.size()), [&](std::uint32_t at, std::uint32_t i) {
            m.U16(at + 0x14, d.controls[i].module);
            // The cast keeps the bit pattern of a negative id: -1 is stored as 0xFFFF.
            m.U16(at + 0x18, std::uint16_t(d.controls[i].id));
            // Blocks are matched by control index, so their order in the description need not
            // follow the controls. A block naming an index past the last control matches nothing
            // and is left out, as is one without bytes.
            for (const VeffDescription::ParameterBlock& b : d.parameterBlocks) {
                if (b.control != i || b.bytes.empty()) continue;
                const auto size = std::uint32_t(b.bytes.size());
                const std::uint32_t block = m.Bytes(b.bytes.data(), size);
                // The block's own bytes go in first, so each pointer replaces the word already at
                // p.at. That offset counts from the start of the block and must leave room for a
                // four-byte word.
                for (const VeffDescription::Pointee& p : b.pointees)
                    m.Pointer(block, size, p.at, m.Bytes(p.bytes.data(), std::uint32_t(p.bytes.size())));
                m.Pointer(at, 28, 8, block);
                m.U32(at + 0x0C, size);
            }
            const auto n = std::uint32_t(d.controls[i].values.size());
            // The value count is stored even when it is 0; the list and its pointer exist only for
            // a nonempty one.
            m.U32(at + 4, n);
            if (!n) return;
            const std::uint32_t list = m.Alloc(4 * n);
            for (std::uint32_t k = 0; k < n; ++k) m.U32(list + 4 * k, d.controls[i].values[k]);
            m.Pointer(at, 28, 0, list);
        });
        Table(0x40, 56, std::uint32_t(d.units.size()), [&](std::uint32_t at, std::uint32_t i) {
            const VeffDescription::Unit& u = d.units[i];
            if (!u.controls.empty()) {
                const auto n = std::uint32_t(u.controls.size());
                const std::uint32_t list = m.Alloc(2 * n);
                for (std::uint32_t k = 0; k < n; ++k) m.U16(list + 2 * k, u.controls[k]);
                m.Pointer(at, 56, 0, list);
                m.U32(at + 4, n);
            }
            if (!u.keys.empty()) {
                const auto n = std::uint32_t(u.keys.size());
                const std::uint32_t list = m.Alloc(8 * n);
                // A key takes 8 bytes: the signed time at 0, the instance at 4, and bytes 6 and 7
                // unwritten.
                for (std::uint32_t k = 0; k < n; ++k) m.U32(list + 8 * k, std::uint32_t(u.keys[k].time)), m.U16(list + 8 * k + 4, u.keys[k].instance);
                m.Pointer(at, 56, 0x10, list);
                m.U32(at + 0x14, n);
            }
            // Both graph lists share this form, a pointer at field and its count in the next word.
            // Field 0x18 puts the count at 0x1C, and 0x20 puts it at 0x24, right before the end
            // time at 0x28. An empty list writes neither word.
            const auto graphList = [&](const std::vector<std::pair<std::uint16_t, std::uint16_t>>& graphs,
                                       std::uint32_t field) {
                if (graphs.empty()) return;
                const auto n = std::uint32_t(graphs.size());
                const std::uint32_t list = m.Alloc(12 * n);
                for (std::uint32_t k = 0; k < n; ++k) m.U16(list + 12 * k, graphs[k].first), m.U16(list + 12 * k + 8, graphs[k].second);
                m.Pointer(at, 56, field, list);
                m.U32(at + field + 4, n);
            };
            graphList(u.graphs, 0x18);
            graphList(u.graphsAfter, 0x20);
            m.U32(at + 0x28, std::uint32_t(u.endTime));
            m.U32(at + 0x2C, std::uint32_t(u.repeatStart));
            m.U32(at + 0x30, std::uint32_t(u.repeatLength));
            m.U8(at + 0x34, u.repeatCount);
            m.U8(at + 0x35, u.flags);
        });
        Table(0x48, 32, std::uint32_t(d.instances.size()), [&](std::uint32_t at, std::uint32_t i) {
            m.U16(at, d.instances[i].unit);
            m.U8(at + 8, d.instances[i].layer);
            m.U8(at + 9, d.instances[i].ordering);
            m.U8(at + 0x10, d.instances[i].life);
            m.U8(at + 0x0F, d.instances[i].flags);
            m.U16(at + 0x0C, d.instances[i].order);
            m.U8(at + 0x0E, d.instances[i].priority);
            // The seven bytes fill 0x19 to 0x1F, the end of the 32-byte record; an eighth would
            // land in the next instance.
            for (std::uint32_t b = 0; b < 7; ++b) m.U8(at + 0x19 + b, d.instances[i].drawSettings[b]);
        });
        Table(0xE4, 12, std::uint32_t(d.graphSets.size()), [&](std::uint32_t at, std::uint32_t i) {
            const VeffDescription::GraphSet& set = d.graphSets[i];
            m.U8(at, set.code);
            m.U16(at + 8, std::uint16_t(set.graphs.size()));
            if (set.graphs.empty()) return;
            const auto n = std::uint32_t(set.graphs.size());
            const std::uint32_t records = m.Alloc(16 * n);
            for (std::uint32_t g = 0; g < n; ++g) {
                const VeffDescription::Graph& graph = set.graphs[g];
                const std::uint32_t record = records + 16 * g;
                // Table registers just the records it allocates itself, so these nested 16-byte
                // records have to be registered here.
                m.Element(record, 16);
                m.U16(record + 12, std::uint16_t(graph.times.size()));
                // A graph without times keeps its record with a count of 0 and no pointers, so the
                // indices of the graphs after it do not shift.
                if (graph.times.empty()) continue;
                const std::uint32_t values = m.Alloc(4 * std::uint32_t(graph.values.size()));
                for (std::uint32_t k = 0; k < graph.values.size(); ++k) m.F32(values + 4 * k, graph.values[k]);
                const std::uint32_t times = m.Alloc(4 * std::uint32_t(graph.times.size()));
                for (std::uint32_t k = 0; k < graph.times.size(); ++k) m.U32(times + 4 * k, std::uint32_t(graph.times[k]));
                m.Pointer(record, 16, 0, values);
                m.Pointer(record, 16, 4, times);
            }
            m.Pointer(at, 12, 4, records);
        });
        Table(0xDC, 8, std::uint32_t(d.names.size()), [&](std::uint32_t at, std::uint32_t i) {
            m.Pointer(at, 8, 0, m.Text(d.names[i].first.c_str()));
            m.U32(at + 4, d.names[i].second);
        });
        if (d.hasLeaf) {
            const std::uint32_t data = m.Alloc(32);
            // The record at 0x94 lies inside the header, not in an allocation of its own, so the
            // header's offset and size are passed along with it.
            WriteLeafTablesAt(m, d.leaf, h + 0x94, data, h, kHeaderSize);
            HeaderPointer(0xCC, data);
        }
        if (!d.shaderParameters.empty()) {
            const auto n = std::uint32_t(d.shaderParameters.size());
            const std::uint32_t list = m.Alloc(8 * n);
            for (std::uint32_t k = 0; k < n; ++k) m.Pointer(list + 8 * k, 8, 0, m.Text(d.shaderParameters[k].c_str()));
            // This list departs from the Table form: its count is a u16 that stands before the
            // pointer, at 0x100, so it is written by hand.
            m.U16(h + 0x100, std::uint16_t(n));
            HeaderPointer(0x104, list);
        }
    }

    // Image offset of the header and of each table written (0 for none).
    std::uint32_t Header() const { return h_; }
    // Takes a header field offset, such as 0x30 for the modules, and joins its four bytes lowest
    // first, whatever the host's byte order: 08 01 00 00 gives 0x108. Since it reads a plain word,
    // field + 4 gives the count of a table written by Table.
    std::uint32_t TableAt(std::uint32_t field) const {
        const std::uint8_t* p = &w_.Image().Image()[h_ + field];
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    std::vector<std::uint8_t> Build(std::uint8_t form = 0) { return w_.Build(form); }
    static constexpr std::uint32_t kImageOffset = ResourceBinaryWriter::kImageOffset;

private:
    void HeaderPointer(std::uint32_t field, std::uint32_t target) { w_.Image().Pointer(h_, kHeaderSize, field, target); }
    void References(std::uint32_t field, const std::vector<std::string>& names, const char* type) {
        RelocationTableWriter& m = w_.Image();
        Table(field, 24, std::uint32_t(names.size()), [&](std::uint32_t at, std::uint32_t i) {
            // The name sits inside the record, not behind a pointer. Longer names are cut to 16
            // bytes, and one of 16 or more leaves no terminator before the type word.
            for (std::uint32_t k = 0; k < 16 && k < names[i].size(); ++k) m.U8(at + k, std::uint8_t(names[i][k]));
            // The first letter goes into the highest byte, so "vmdl" becomes 0x766D646C. The inner
            // casts to uint8_t stop a negative char from spreading its sign over the other
            // letters.
            m.U32(at + 0x10, std::uint32_t(std::uint8_t(type[0])) << 24 | std::uint32_t(std::uint8_t(type[1])) << 16 |
                                 std::uint32_t(std::uint8_t(type[2])) << 8 | std::uint8_t(type[3]));
            m.Element(at, 24);
        });
    }
    // Allocates all records in one run before filling them, so they stay contiguous while fill
    // allocates lists of its own behind them. fill receives a record's image offset and its index:
    // with size 36, record 1 is at table + 36. The header gets the pointer at field and the count
    // at field + 4. A count of 0 leaves both words untouched.
    template <class Fill>
    void Table(std::uint32_t field, std::uint32_t size, std::uint32_t count, Fill fill) {
        if (!count) return;
        RelocationTableWriter& m = w_.Image();
        const std::uint32_t table = m.Alloc(size * count);
        for (std::uint32_t i = 0; i < count; ++i) {
            m.Element(table + size * i, size);
            fill(table + size * i, i);
        }
        HeaderPointer(field, table);
        m.U32(h_ + field + 4, count);
    }

    ResourceBinaryWriter w_;
    std::uint32_t h_ = 0;
};

}  // namespace fixtures
