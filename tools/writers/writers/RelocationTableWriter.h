// Writer of relocatable images (RelocatableImageFormat.txt beside the relocator): an image
// of plain bytes whose pointer fields hold offsets from its start, with the header fields at
// 8-23, the root table and the pointer groups in form 0, 1 or 2. The layout binaries and the
// effects resource binaries both build their images with it. Little-endian.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace fixtures {

class RelocationTableWriter {
public:
    static constexpr std::uint32_t kHeaderSize = 24;

    RelocationTableWriter() : image_(kHeaderSize, 0) {}

    // size zeroed bytes, 4-aligned; the image offset.
    std::uint32_t Alloc(std::uint32_t size) {
        while (image_.size() % 4) image_.push_back(0);
        const auto at = std::uint32_t(image_.size());
        image_.resize(image_.size() + size, 0);
        return at;
    }
    void U8(std::uint32_t at, std::uint8_t v) { image_[at] = v; }
    void U16(std::uint32_t at, std::uint16_t v) {
        image_[at] = std::uint8_t(v);
        image_[at + 1] = std::uint8_t(v >> 8);
    }
    void U32(std::uint32_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) image_[at + std::uint32_t(i)] = std::uint8_t(v >> (8 * i));
    }
    void F32(std::uint32_t at, float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(at, v);
    }
    std::uint32_t Bytes(const void* data, std::uint32_t size) {
        const std::uint32_t at = Alloc(size);
        if (size) std::memcpy(&image_[at], data, size);
        return at;
    }
    std::uint32_t Text(const char* text) { return Bytes(text, std::uint32_t(std::strlen(text) + 1)); }
    // A pointer field of the element at element (elementSize bytes): the word at element +
    // field gets target and is listed for relocation. Elements of equal size and fields that
    // lie end to end share one group (or one run table in form 2).
    void Pointer(std::uint32_t element, std::uint32_t elementSize, std::uint32_t field, std::uint32_t target) {
        U32(element + field, target);
        auto& e = elements_[element];
        e.size = elementSize;
        e.fields.push_back(field);
    }
    // An element without pointer fields yet (so that runs of equal elements stay adjacent).
    void Element(std::uint32_t element, std::uint32_t elementSize) { elements_[element].size = elementSize; }
    void Root(std::uint32_t target) { roots_.push_back(target); }

    struct Tables {
        std::uint32_t groupTable = 0, rootTable = 0, groupCount = 0;
    };
    // Appends the root table and the groups in form (0, 1, other: form 2) and fills the header
    // fields 8-23 (length at 4, flag byte 13 clear). Form-1 field entries carry a tag in their
    // unread upper half, so a reader that takes the whole word shows.
    Tables Finish(std::uint8_t form) {
        Tables t;
        t.rootTable = Alloc(4 * std::uint32_t(roots_.size()));
        for (std::uint32_t i = 0; i < roots_.size(); ++i) U32(t.rootTable + 4 * i, roots_[i]);
        struct Run {
            std::uint32_t first, count, stride;
            std::vector<std::uint32_t> fields;
        };
        std::vector<Run> runs;
        for (auto& [at, e] : elements_) {
            if (e.fields.empty()) continue;
            if (!runs.empty()) {
                Run& r = runs.back();
                if (r.stride == e.size && r.fields == e.fields && r.first + r.count * r.stride == at) {
                    ++r.count;
                    continue;
                }
            }
            runs.push_back({at, 1, e.size, e.fields});
        }
        if (form == 0 || form == 1) {
            t.groupTable = Alloc(16 * std::uint32_t(runs.size()));
            for (std::uint32_t g = 0; g < runs.size(); ++g) {
                const Run& r = runs[g];
                const std::uint32_t at = t.groupTable + 16 * g;
                const auto p = std::uint32_t(r.fields.size());
                const std::uint32_t list = Alloc(p * (form == 0 ? 2 : 4));
                for (std::uint32_t i = 0; i < p; ++i) {
                    if (form == 0) U16(list + 2 * i, std::uint16_t(r.fields[i]));
                    else U32(list + 4 * i, r.fields[i] | 0x00010000u);
                }
                U32(at, r.count);
                U32(at + 4, r.first);
                U16(at + 8, std::uint16_t(r.stride));
                U16(at + 10, std::uint16_t(p));
                U32(at + 12, list);
            }
            t.groupCount = std::uint32_t(runs.size());
        } else {
            std::map<std::vector<std::uint32_t>, std::vector<const Run*>> byFields;
            for (const Run& r : runs) byFields[r.fields].push_back(&r);
            t.groupTable = Alloc(16 * std::uint32_t(byFields.size()));
            std::uint32_t g = 0;
            for (auto& [fields, list] : byFields) {
                const std::uint32_t at = t.groupTable + 16 * g++;
                const auto p = std::uint32_t(fields.size());
                const std::uint32_t fieldList = Alloc(4 * p);
                for (std::uint32_t i = 0; i < p; ++i) U32(fieldList + 4 * i, fields[i]);
                const std::uint32_t runTable = Alloc(12 * std::uint32_t(list.size()));
                for (std::uint32_t i = 0; i < list.size(); ++i) {
                    U32(runTable + 12 * i, list[i]->first);
                    U32(runTable + 12 * i + 4, list[i]->count);
                    U16(runTable + 12 * i + 8, std::uint16_t(list[i]->stride));
                }
                U32(at, runTable);
                U32(at + 4, fieldList);
                U32(at + 8, std::uint32_t(list.size()));
                U16(at + 12, std::uint16_t(p));
            }
            t.groupCount = std::uint32_t(byFields.size());
        }
        U32(4, std::uint32_t(image_.size()));
        U16(8, std::uint16_t(t.groupCount));
        U16(10, std::uint16_t(roots_.size()));
        U8(14, form);
        U32(16, t.groupTable);
        U32(20, t.rootTable);
        return t;
    }

    std::vector<std::uint8_t>& Image() { return image_; }
    const std::vector<std::uint8_t>& Image() const { return image_; }
    std::uint32_t Size() const { return std::uint32_t(image_.size()); }

private:
    struct ElementInfo {
        std::uint32_t size = 0;
        std::vector<std::uint32_t> fields;
    };
    std::vector<std::uint8_t> image_;
    std::map<std::uint32_t, ElementInfo> elements_;  // by offset, so runs come out in address order
    std::vector<std::uint32_t> roots_;
};

}  // namespace fixtures
