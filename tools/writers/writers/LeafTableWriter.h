// Writer of the leaf tables of an effect image (the leaf note in VeffFormat.txt): the
// control-tables record (20 bytes: control-name table, actor-name array and its s16 count at
// 8, secondary-name array and its s16 count at 16; name entries {name pointer, s16 length,
// 2 bytes}) and the leaf-data record (32 bytes: first and second control lists with s16
// counts at 4 and 12, actor-index list at 16 with s16 count at 20, secondary-index list at
// 24 with s16 count at 28). A control-list entry is 8 bytes {parameter pointer, s16 control
// id, s16 index into the control-name table}; the control-name table has name entries too.
#pragma once
#include <writers/RelocationTableWriter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct LeafTables {
    std::vector<std::string> actorNames, secondaryNames;  // an empty name has length 0
    std::vector<std::int16_t> actorIndices, secondaryIndices;
    std::vector<std::string> controlNames;
    struct Control {
        std::int16_t id = 0;
        std::int16_t name = 0;  // index into controlNames
        std::vector<std::uint8_t> parameter;  // none: a null parameter
    };
    std::vector<Control> controls, secondControls;
};

// Writes both records at the offsets given; the control-tables record lies inside the element
// at tablesElement of tablesElementSize bytes (itself when it stands alone), so its pointers
// are listed as that element's fields.
inline void WriteLeafTablesAt(RelocationTableWriter& m, const LeafTables& t, std::uint32_t tables, std::uint32_t data,
                              std::uint32_t tablesElement, std::uint32_t tablesElementSize) {
    auto names = [&](const std::vector<std::string>& list) -> std::uint32_t {
        if (list.empty()) return 0;
        const auto n = std::uint32_t(list.size());
        const std::uint32_t array = m.Alloc(8 * n);
        for (std::uint32_t i = 0; i < n; ++i) {
            m.Element(array + 8 * i, 8);
            if (!list[i].empty()) m.Pointer(array + 8 * i, 8, 0, m.Bytes(list[i].data(), std::uint32_t(list[i].size())));
            m.U16(array + 8 * i + 4, std::uint16_t(list[i].size()));
        }
        return array;
    };
    auto indices = [&](const std::vector<std::int16_t>& list) -> std::uint32_t {
        if (list.empty()) return 0;
        const std::uint32_t at = m.Alloc(2 * std::uint32_t(list.size()));
        for (std::uint32_t i = 0; i < list.size(); ++i) m.U16(at + 2 * i, std::uint16_t(list[i]));
        return at;
    };
    auto controls = [&](const std::vector<LeafTables::Control>& list) -> std::uint32_t {
        if (list.empty()) return 0;
        const auto n = std::uint32_t(list.size());
        const std::uint32_t at = m.Alloc(8 * n);
        for (std::uint32_t i = 0; i < n; ++i) {
            m.Element(at + 8 * i, 8);
            if (!list[i].parameter.empty())
                m.Pointer(at + 8 * i, 8, 0, m.Bytes(list[i].parameter.data(), std::uint32_t(list[i].parameter.size())));
            m.U16(at + 8 * i + 4, std::uint16_t(list[i].id));
            m.U16(at + 8 * i + 6, std::uint16_t(list[i].name));
        }
        return at;
    };
    const std::uint32_t inElement = tables - tablesElement;
    if (tablesElement == tables) m.Element(tables, 20);
    m.Element(data, 32);
    if (std::uint32_t a = names(t.actorNames)) m.Pointer(tablesElement, tablesElementSize, inElement + 4, a);
    m.U16(tables + 8, std::uint16_t(t.actorNames.size()));
    if (std::uint32_t s = names(t.secondaryNames)) m.Pointer(tablesElement, tablesElementSize, inElement + 12, s);
    m.U16(tables + 16, std::uint16_t(t.secondaryNames.size()));
    if (std::uint32_t a = indices(t.actorIndices)) m.Pointer(data, 32, 16, a);
    m.U16(data + 20, std::uint16_t(t.actorIndices.size()));
    if (std::uint32_t s = indices(t.secondaryIndices)) m.Pointer(data, 32, 24, s);
    m.U16(data + 28, std::uint16_t(t.secondaryIndices.size()));
    if (std::uint32_t c = names(t.controlNames)) m.Pointer(tablesElement, tablesElementSize, inElement, c);
    if (std::uint32_t c = controls(t.controls)) m.Pointer(data, 32, 0, c);
    m.U16(data + 4, std::uint16_t(t.controls.size()));
    if (std::uint32_t c = controls(t.secondControls)) m.Pointer(data, 32, 8, c);
    m.U16(data + 12, std::uint16_t(t.secondControls.size()));
}

// Writes both records into the image; returns {control tables, leaf data} offsets.
inline std::pair<std::uint32_t, std::uint32_t> WriteLeafTables(RelocationTableWriter& m, const LeafTables& t) {
    const std::uint32_t tables = m.Alloc(20), data = m.Alloc(32);
    WriteLeafTablesAt(m, t, tables, data, tables, 20);
    return {tables, data};
}

}  // namespace fixtures
