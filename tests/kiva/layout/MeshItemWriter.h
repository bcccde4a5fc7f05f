// Mesh collision data with an item directory and a kind-30 attribute table, as the layout's
// collision builder lays it out (header word 8 total size; u16 count at 108; offsets of the
// kind, size and offset arrays at 112, 116, 120), for the physics bridge's tests and seeds.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace meshitems {

struct Column {
    std::string name;
    std::vector<std::uint32_t> values;
    std::uint8_t flags;
};

inline void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }
inline void Put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); }

// An attribute table: header (count at 12, column table at 16), 32-byte columns, then names
// and data.
inline std::vector<unsigned char> AttributeTable(const std::vector<Column>& columns) {
    std::vector<unsigned char> t(32 + 32 * columns.size(), 0);
    Put32(t, 12, std::uint32_t(columns.size()));
    Put32(t, 16, 32);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::size_t c = 32 + 32 * i;
        const std::size_t name = t.size();
        t.insert(t.end(), columns[i].name.begin(), columns[i].name.end());
        t.push_back(0);
        while (t.size() % 4) t.push_back(0);
        const std::size_t data = t.size();
        for (std::uint32_t v : columns[i].values) {
            t.resize(t.size() + 4);
            Put32(t, t.size() - 4, v);
        }
        Put32(t, c, std::uint32_t(data));
        Put32(t, c + 4, std::uint32_t(name));
        Put32(t, c + 8, std::uint32_t(4 * columns[i].values.size()));
        Put32(t, c + 12, 4);
        t[c + 16] = columns[i].flags;
    }
    return t;
}

// Mesh data of items (kind, bytes) after a 128-byte header.
inline std::vector<unsigned char> MeshWithItems(const std::vector<std::pair<std::uint16_t, std::vector<unsigned char>>>& items) {
    const std::size_t n = items.size();
    std::vector<unsigned char> m(128, 0);
    const std::size_t kinds = m.size();
    m.resize(m.size() + ((2 * n + 15) & ~std::size_t(15)));
    const std::size_t sizes = m.size();
    m.resize(m.size() + ((4 * n + 15) & ~std::size_t(15)));
    const std::size_t offsets = m.size();
    m.resize(m.size() + ((4 * n + 15) & ~std::size_t(15)));
    for (std::size_t i = 0; i < n; ++i) {
        while (m.size() % 16) m.push_back(0);
        Put16(m, kinds + 2 * i, items[i].first);
        Put32(m, sizes + 4 * i, std::uint32_t(items[i].second.size()));
        Put32(m, offsets + 4 * i, std::uint32_t(m.size()));
        m.insert(m.end(), items[i].second.begin(), items[i].second.end());
    }
    Put32(m, 8, std::uint32_t(m.size()));
    Put16(m, 108, std::uint16_t(n));
    Put32(m, 112, std::uint32_t(kinds));
    Put32(m, 116, std::uint32_t(sizes));
    Put32(m, 120, std::uint32_t(offsets));
    return m;
}

}  // namespace meshitems
