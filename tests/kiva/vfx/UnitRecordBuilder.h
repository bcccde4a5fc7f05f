// Lays out unit, unit-instance and control records of effect data in one block, as a loader
// leaves them in memory (host order, list fields as offsets from the block start).
#pragma once
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vfxtest {

// The fields leave out list offsets and list counts, because UnitRecordBuilder::Unit derives both
// from the vectors. Vector order is the order in the block, and keys are not sorted on the way.
struct UnitFields {
    std::vector<std::uint16_t> controls;
    std::vector<std::pair<std::int32_t, std::uint16_t>> keys;  // time, unit instance
    std::vector<std::pair<std::uint16_t, std::uint16_t>> graphs[2];  // graph set, graph count
    std::int32_t end = 1000;
    std::int32_t repeatStart = 0;
    std::int32_t repeatLength = 0;
    std::uint8_t repeatCount = 0;
    std::uint8_t flags = 0;  // bit 0 created by keys
};

struct InstanceFields {
    std::uint16_t unit = 0;
    std::uint8_t orderingType = 0;
    std::uint16_t order = 0;
    std::uint8_t flags = 0;  // bit 1 repeats
    std::uint8_t randomLifeType = 0;
    std::int32_t stretchRange = 0;
    std::uint8_t levelsUp = 0;
    std::uint8_t layer = 0;
    std::uint8_t drawSettings[7] = {};
};

// The block grows at its end, and each record method returns the offset of the record it appended.
// Whatever a record refers to is appended before it, since its offset has to be known when the
// record is filled in. Offsets stay right when the vector reallocates, whereas pointers into it do
// not.
class UnitRecordBuilder {
public:
    // Pads with zeros up to the alignment, then copies. With 6 bytes in the block and align 4, two
    // zeros go in and the result is 8. Alignment counts from the block start, align must not be 0,
    // and data must not point into the block itself, because the insert may move it.
    std::uint32_t Bytes(const void* data, std::size_t size, std::size_t align = 4) {
        while (bytes_.size() % align) bytes_.push_back(0);
        const auto at = static_cast<std::uint32_t>(bytes_.size());
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
        return at;
    }
    template <class T>
    void Put(std::uint32_t at, T value) {
        // The range must already have been appended. Copying bytes avoids a misaligned store, and
        // callers name T so that the stored width does not hang on the argument's type.
        std::memcpy(&bytes_[at], &value, sizeof value);
    }
    std::uint32_t Unit(const UnitFields& f) {
        // Slot 0 holds the controls, 2 the keys, 3 and 4 the two graph lists. Slot 1 is never set
        // or written out, so bytes 0x08 to 0x0F of the record stay zero.
        std::uint32_t lists[5] = {};
        lists[0] = List(f.controls);
        std::vector<std::uint8_t> keys;
        for (auto [time, instance] : f.keys) {
            // Time at 0, instance at 4, and two zero bytes that keep the stride at 8.
            std::uint8_t key[8] = {};
            std::memcpy(key, &time, 4);
            std::memcpy(key + 4, &instance, 2);
            keys.insert(keys.end(), key, key + 8);
        }
        lists[2] = keys.empty() ? 0 : Bytes(keys.data(), keys.size());
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<std::uint8_t> refs;
            for (auto [set, count] : f.graphs[kind]) {
                std::uint8_t ref[12] = {};
                std::memcpy(ref, &set, 2);
                std::memcpy(ref + 8, &count, 2);
                refs.insert(refs.end(), ref, ref + 12);
            }
            lists[3 + kind] = refs.empty() ? 0 : Bytes(refs.data(), refs.size());
        }
        std::uint8_t zero[56] = {};
        // Reserved after the lists are in, so the 56 bytes stay contiguous and whatever is not set
        // below reads as zero.
        const std::uint32_t at = Bytes(zero, sizeof zero);
        Put<std::uint32_t>(at + 0x00, lists[0]);
        Put<std::uint32_t>(at + 0x04, static_cast<std::uint32_t>(f.controls.size()));
        Put<std::uint32_t>(at + 0x10, lists[2]);
        Put<std::uint32_t>(at + 0x14, static_cast<std::uint32_t>(f.keys.size()));
        Put<std::uint32_t>(at + 0x18, lists[3]);
        Put<std::uint32_t>(at + 0x1C, static_cast<std::uint32_t>(f.graphs[0].size()));
        Put<std::uint32_t>(at + 0x20, lists[4]);
        Put<std::uint32_t>(at + 0x24, static_cast<std::uint32_t>(f.graphs[1].size()));
        Put<std::int32_t>(at + 0x28, f.end);
        Put<std::int32_t>(at + 0x2C, f.repeatStart);
        Put<std::int32_t>(at + 0x30, f.repeatLength);
        bytes_[at + 0x34] = f.repeatCount;
        bytes_[at + 0x35] = f.flags;
        return at;
    }
    std::uint32_t Instance(const InstanceFields& f) {
        std::uint8_t zero[32] = {};
        const std::uint32_t at = Bytes(zero, sizeof zero);
        Put<std::uint16_t>(at, f.unit);
        bytes_[at + 0x09] = f.orderingType;
        Put<std::uint16_t>(at + 0x0C, f.order);
        bytes_[at + 0x0F] = f.flags;
        bytes_[at + 0x10] = f.randomLifeType;
        Put<std::int32_t>(at + 0x14, f.stretchRange);
        bytes_[at + 0x18] = f.levelsUp;
        bytes_[at + 0x08] = f.layer;
        // Bytes 0x19 to 0x1F, which end exactly at the record's 32 bytes.
        for (int i = 0; i < 7; ++i) bytes_[at + 0x19 + i] = f.drawSettings[i];
        return at;
    }
    std::uint32_t Control(std::uint16_t moduleReference, std::int16_t rootOnly = 0) {
        std::uint8_t zero[28] = {};
        const std::uint32_t at = Bytes(zero, sizeof zero);
        Put<std::uint16_t>(at + 0x14, moduleReference);
        Put<std::int16_t>(at + 0x16, rootOnly);
        return at;
    }
    // A graph set: type code, stored overflow id and per graph its key times and key bytes.
    struct GraphFields {
        std::vector<std::int32_t> times;
        std::vector<std::uint8_t> keys;
    };
    // Appends bottom up: key bytes and times of each graph, then the 16-byte graph records as one
    // list, then the 12-byte set that points at the list. Records gather in a local vector because
    // the key data appended in between would otherwise split the list.
    std::uint32_t GraphSet(std::uint8_t code, std::uint8_t overflow, const std::vector<GraphFields>& graphs) {
        std::vector<std::uint8_t> records;
        for (const GraphFields& g : graphs) {
            const std::uint32_t values = g.keys.empty() ? 0 : Bytes(g.keys.data(), g.keys.size(), 16);
            const std::uint32_t times = g.times.empty() ? 0 : Bytes(g.times.data(), g.times.size() * 4);
            std::uint8_t record[16] = {};
            std::memcpy(record, &values, 4);
            std::memcpy(record + 4, &times, 4);
            // The count comes from the times alone, so keys must hold enough bytes for that many
            // keys. One time with 8 key bytes is a single key of 8 bytes.
            const auto count = static_cast<std::uint16_t>(g.times.size());
            std::memcpy(record + 12, &count, 2);
            records.insert(records.end(), record, record + 16);
        }
        const std::uint32_t list = records.empty() ? 0 : Bytes(records.data(), records.size());
        std::uint8_t set[12] = {code, 0, overflow, 0};
        std::memcpy(set + 4, &list, 4);
        const auto count = static_cast<std::uint16_t>(graphs.size());
        std::memcpy(set + 8, &count, 2);
        return Bytes(set, sizeof set);
    }
    // Points into the builder's own storage, so take it after the last append and keep the builder
    // alive while it is in use.
    Varn::Kiva::Engine::Vfx::Kax::Data::RecordBlock Block() const {
        return {bytes_.data(), static_cast<std::uint32_t>(bytes_.size())};
    }

private:
    // An odd number of values leaves the end unaligned, which the next Bytes call pads: 3 values
    // take 6 bytes and the next record starts 8 after the list.
    std::uint32_t List(const std::vector<std::uint16_t>& values) {
        return values.empty() ? 0 : Bytes(values.data(), values.size() * 2);
    }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace vfxtest
