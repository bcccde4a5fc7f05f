#include "KvqWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>

namespace vireo::pack {
namespace {

void putBe32(std::vector<std::uint8_t>* v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v->push_back(std::uint8_t(x >> s));
}
void setBe32(std::uint8_t* p, std::uint32_t x) {
    p[0] = std::uint8_t(x >> 24);
    p[1] = std::uint8_t(x >> 16);
    p[2] = std::uint8_t(x >> 8);
    p[3] = std::uint8_t(x);
}
void setLe32(std::uint8_t* p, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(x >> (8 * i));
}

// Splits a row line into words; "..." keeps spaces and may be empty.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) end = line.size();
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos) end = line.size();
            out.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> buildXkq(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries,
                                   bool nativeHeader) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        char na[16] = {}, nb[16] = {};
        std::memcpy(na, a.first.data(), std::min<std::size_t>(a.first.size(), 15));
        std::memcpy(nb, b.first.data(), std::min<std::size_t>(b.first.size(), 15));
        return std::memcmp(na, nb, 16) < 0;
    });
    const std::uint32_t count = std::uint32_t(entries.size());
    std::vector<std::uint8_t> out(16 + 32 * count, 0);
    std::memcpy(out.data(), "XKQ", 3);
    auto put = nativeHeader ? setLe32 : setBe32;
    put(out.data() + 4, count);
    if (nativeHeader) setLe32(out.data() + 8, 0x00010000);
    for (std::uint32_t i = 0; i < count; ++i) {
        while (out.size() % 4) out.push_back(0);
        std::uint8_t* e = out.data() + 16 + 32 * i;
        std::memcpy(e, entries[i].first.data(), std::min<std::size_t>(entries[i].first.size(), 15));
        put(e + 16, std::uint32_t(out.size()));
        put(e + 20, std::uint32_t(entries[i].second.size()));
        out.insert(out.end(), entries[i].second.begin(), entries[i].second.end());
    }
    return out;
}

bool parseKvqText(const std::string& text, KvqSheet* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::size_t space = line.find_first_of(" \t", start);
        std::string key = line.substr(start, space == std::string::npos ? std::string::npos : space - start);
        std::string rest = space == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", space) == std::string::npos ? line.size() : line.find_first_not_of(" \t", space));
        if (key == "sheet") {
            out->name = rest;
        } else if (key == "version") {
            out->hasVersion = true;
            out->version = std::uint32_t(std::strtoul(rest.c_str(), nullptr, 0));
        } else if (key == "title") {
            out->title = rest;
        } else if (key == "typelist") {
            out->typeListWords = rest == "words";
        } else if (key == "field") {
            out->fields.push_back(rest);
        } else if (key == "row") {
            std::vector<std::string> words = splitWords(rest);
            if (words.empty()) return *error = "line " + std::to_string(number) + ": row without a name", false;
            std::string name = words.front();
            words.erase(words.begin());
            out->rows.emplace_back(name, words);
        } else {
            return *error = "line " + std::to_string(number) + ": unknown item \"" + key + "\"", false;
        }
    }
    if (out->name.empty() || out->name.size() > 15) return *error = "sheet name missing or longer than 15", false;
    if (out->fields.empty()) return *error = "sheet " + out->name + " has no fields", false;
    return true;
}

bool buildKvq(const KvqSheet& sheet, bool olderSchema, std::vector<std::uint8_t>* out, std::string* error) {
    using namespace vireo::ds;
    std::vector<const char*> descriptors;
    for (const std::string& f : sheet.fields) descriptors.push_back(f.c_str());
    std::vector<FieldLayout> layouts(descriptors.size());
    std::int32_t words = parseFieldLayouts(descriptors.data(), std::uint32_t(descriptors.size()), layouts.data());
    if (words <= 0) return *error = "sheet " + sheet.name + ": bad field descriptor", false;

    std::uint32_t version = sheet.version;
    if (!sheet.hasVersion) {
        const ResidentSchema* schema = findResidentSchema(sheet.name.c_str());
        version = schema ? schema->version : 0;
    }
    if (olderSchema) version ^= 0x00010000u;

    // String pool, starting with the empty text.
    std::string pool(1, '\0');
    std::map<std::string, std::uint32_t> pooled{{"", 0}};
    auto intern = [&](const std::string& s) {
        auto it = pooled.find(s);
        if (it != pooled.end()) return it->second;
        std::uint32_t at = std::uint32_t(pool.size());
        pool += s;
        pool.push_back('\0');
        pooled[s] = at;
        return at;
    };
    std::vector<std::vector<std::uint32_t>> columns;  // pool offsets per sN column
    for (const FieldLayout& f : layouts)
        if (f.column >= 0) columns.emplace_back();

    std::vector<std::uint8_t> types(std::size_t(words), 0);
    for (const FieldLayout& f : layouts)
        if (f.kind == kFieldText) types[f.word] = 2;

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    for (const auto& [rowName, values] : sheet.rows) {
        if (rowName.empty() || rowName.size() > 15 || rowName[0] == '!')
            return *error = "sheet " + sheet.name + ": bad row name \"" + rowName + "\"", false;
        std::vector<std::uint32_t> record(std::size_t(words), 0);
        for (std::size_t i = 0; i < layouts.size() && i < values.size(); ++i) {
            const FieldLayout& f = layouts[i];
            const std::string& v = values[i];
            std::uint32_t raw = 0;
            if (f.kind == kFieldText) {
                raw = intern(v);
            } else if (f.column >= 0) {
                std::uint32_t offset = intern(v);
                auto& col = columns[std::size_t(f.column)];
                auto it = std::find(col.begin(), col.end(), offset);
                raw = std::uint32_t(it - col.begin());
                if (it == col.end()) col.push_back(offset);
            } else if (f.kind == kFieldFloat && f.width == 32) {
                float x = std::strtof(v.c_str(), nullptr);
                std::memcpy(&raw, &x, 4);
            } else if (f.kind == kFieldFloat) {
                raw = std::uint32_t(std::int32_t(std::lround(std::strtod(v.c_str(), nullptr) * (f.divisor ? f.divisor : 1))));
            } else {
                raw = std::uint32_t(std::strtoll(v.c_str(), nullptr, 0));
            }
            std::uint32_t mask = f.width >= 32 ? 0xFFFFFFFFu : ((1u << f.width) - 1) << f.bit;
            record[f.word] = (record[f.word] & ~mask) | ((raw << (f.width >= 32 ? 0 : f.bit)) & mask);
        }
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t w : record) putBe32(&bytes, w);
        entries.emplace_back(rowName, bytes);
    }

    auto word = [](std::uint32_t x) {
        std::vector<std::uint8_t> v;
        putBe32(&v, x);
        return v;
    };
    entries.emplace_back("!!version", word(version));
    if (!sheet.title.empty()) {
        std::vector<std::uint8_t> t(sheet.title.begin(), sheet.title.end());
        t.push_back(0);
        entries.emplace_back("!!sheetname", t);
    }
    if (sheet.typeListWords) {
        std::vector<std::uint8_t> t;
        for (std::uint8_t x : types) putBe32(&t, x);
        entries.emplace_back("!!typelist", t);
    } else {
        entries.emplace_back("!!strtypelistb", types);
    }
    entries.emplace_back("!!string", std::vector<std::uint8_t>(pool.begin(), pool.end()));
    if (!columns.empty()) {
        std::uint32_t largest = std::uint32_t(pool.size());
        std::uint32_t bits = 1;
        while (bits < 32 && largest >= (1u << bits)) ++bits;
        std::uint32_t perWord = 32 / bits;
        std::vector<std::uint8_t> array, list;
        for (const auto& col : columns) {
            putBe32(&list, std::uint32_t(array.size()));
            std::vector<std::uint32_t> packed((col.size() + perWord - 1) / perWord, 0);
            for (std::size_t i = 0; i < col.size(); ++i) packed[i / perWord] |= col[i] << ((i % perWord) * bits);
            if (packed.empty()) packed.push_back(0);
            for (std::uint32_t w : packed) putBe32(&array, w);
        }
        entries.emplace_back("!!strArray", array);
        entries.emplace_back("!!strArrayList", list);
        entries.emplace_back("!!strArrayInfo", word(bits | perWord << 8));
    }
    entries.emplace_back("!structitemnum", word(std::uint32_t(sheet.fields.size())));
    std::vector<std::uint8_t> items;
    for (const std::string& f : sheet.fields) {
        items.insert(items.end(), f.begin(), f.end());
        items.push_back(0);
    }
    entries.emplace_back("!structitem", items);
    *out = buildXkq(std::move(entries));
    return true;
}

}  // namespace vireo::pack
