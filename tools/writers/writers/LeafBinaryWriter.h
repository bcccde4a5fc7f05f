// Writer of leaf ("leaf") and leaf-instance ("vins") resource binaries (LeafBinaryFormat.txt
// beside the leaf resources): a resource binary (ResourceBinaryWriter) whose 72-byte main
// record holds the control list, the leaves' control tables at 8, the version at 28, the id
// at 32, the item table at 56 and, for "vins" version 8, the group table at 64. Items carry a
// leaf-data record at their start (LeafTableWriter). Every pointer is listed for relocation.
#pragma once
#include <writers/LeafTableWriter.h>
#include <writers/ResourceBinaryWriter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct LeafBinaryDescription {
    bool instance = false;  // "vins" rather than "leaf"
    std::uint16_t version = 7;
    std::string rid = "leaves";
    struct ControlReference {
        std::string name;
        std::uint8_t bytes[4] = {};
        std::uint16_t version = 0;
    };
    std::vector<ControlReference> controls;
    // The control tables shared by the items: names only (controlNames, actorNames,
    // secondaryNames are read from here).
    LeafTables names;
    struct Item {
        std::uint32_t binaryId = 0;
        std::string memo = "item";  // empty: no memo
        std::string reference;      // the effect id ("leaf") or the leaf resource id ("vins")
        std::uint32_t leafItem = 0; // "vins": the binary id of the leaf item
        LeafTables data;            // its control lists and index lists
    };
    std::vector<Item> items;
    struct Group {
        std::uint32_t binaryId = 0;
        std::string memo = "group";
        std::vector<std::uint32_t> members;
    };
    std::vector<Group> groups;  // "vins" version 8
};

class LeafBinaryWriter {
public:
    static constexpr std::uint32_t kRecordSize = 72;
    static constexpr std::uint32_t kLeafItemSize = 84;
    static constexpr std::uint32_t kLeafinsItemSize = 80;
    static constexpr std::uint32_t kGroupSize = 52;

    explicit LeafBinaryWriter(const LeafBinaryDescription& d)
        : d_(d), binary_(d.instance ? "vins" : "leaf", d.rid.c_str(), kRecordSize) {}

    RelocationTableWriter& Image() { return binary_.Image(); }
    std::uint32_t MainRecord() const { return binary_.MainRecord(); }
    // Image offsets of what was written (after Write).
    std::uint32_t ItemTable() const { return itemTable_; }
    std::uint32_t GroupTable() const { return groupTable_; }

    // Writes the records into the image; Build calls it when nobody did.
    void Write() {
        if (written_) return;
        written_ = true;
        RelocationTableWriter& m = binary_.Image();
        const std::uint32_t r = binary_.MainRecord();
        m.U16(r + 28, d_.version);
        if (!d_.controls.empty()) {
            const auto n = std::uint32_t(d_.controls.size());
            const std::uint32_t list = m.Alloc(24 * n);
            for (std::uint32_t i = 0; i < n; ++i) {
                const auto& c = d_.controls[i];
                m.Element(list + 24 * i, 24);
                for (std::uint32_t b = 0; b < 4; ++b) m.U8(list + 24 * i + b, c.bytes[b]);
                m.U16(list + 24 * i + 4, c.version);
                m.Pointer(list + 24 * i, 24, 16, m.Text(c.name.c_str()));
            }
            m.Pointer(r, kRecordSize, 0, list);
            m.U32(r + 4, n);
        }
        const std::uint32_t itemSize = d_.instance ? kLeafinsItemSize : kLeafItemSize;
        const auto items = std::uint32_t(d_.items.size());
        if (items) {
            itemTable_ = m.Alloc(itemSize * items);
            for (std::uint32_t i = 0; i < items; ++i) {
                const auto& item = d_.items[i];
                const std::uint32_t at = itemTable_ + itemSize * i;
                // The shared names go into the main record once; later items write theirs to a
                // scratch record nobody reads.
                LeafTables t = item.data;
                t.controlNames = d_.names.controlNames;
                t.actorNames = d_.names.actorNames;
                t.secondaryNames = d_.names.secondaryNames;
                if (i == 0) {
                    WriteLeafTablesAt(m, t, r + 8, at, r, kRecordSize);
                } else {
                    const std::uint32_t scratch = m.Alloc(20);
                    WriteLeafTablesAt(m, t, scratch, at, scratch, 20);
                }
                m.U32(at + 36, item.binaryId);
                for (std::uint32_t b = 0; b < 16 && b < item.reference.size(); ++b)
                    m.U8(at + 44 + b, std::uint8_t(item.reference[b]));
                if (d_.instance) m.U32(at + 76, item.leafItem);
                // Last: the element takes the item's whole size.
                if (!item.memo.empty())
                    m.Pointer(at, itemSize, 40, m.Text(item.memo.c_str()));
                else
                    m.Element(at, itemSize);
            }
            m.Pointer(r, kRecordSize, 56, itemTable_);
            m.U32(r + 60, items);
        }
        if (d_.instance && !d_.groups.empty()) {
            const auto n = std::uint32_t(d_.groups.size());
            groupTable_ = m.Alloc(kGroupSize * n);
            for (std::uint32_t g = 0; g < n; ++g) {
                const auto& group = d_.groups[g];
                const std::uint32_t at = groupTable_ + kGroupSize * g;
                m.Element(at, kGroupSize);
                m.U32(at + 36, group.binaryId);
                if (!group.memo.empty()) m.Pointer(at, kGroupSize, 40, m.Text(group.memo.c_str()));
                if (!group.members.empty()) {
                    const std::uint32_t list = m.Alloc(4 * std::uint32_t(group.members.size()));
                    for (std::uint32_t k = 0; k < group.members.size(); ++k) m.U32(list + 4 * k, group.members[k]);
                    m.Pointer(at, kGroupSize, 44, list);
                }
                m.U32(at + 48, std::uint32_t(group.members.size()));
            }
            m.Pointer(r, kRecordSize, 64, groupTable_);
            m.U32(r + 68, n);
        }
    }

    std::vector<std::uint8_t> Build(std::uint8_t form = 0) {
        Write();
        return binary_.Build(form);
    }

private:
    LeafBinaryDescription d_;
    ResourceBinaryWriter binary_;
    bool written_ = false;
    std::uint32_t itemTable_ = 0, groupTable_ = 0;
};

}  // namespace fixtures
