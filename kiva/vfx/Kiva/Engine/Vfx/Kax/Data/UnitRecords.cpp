/*
 * Decodes fixed-size records from a loaded data block into structs that hold borrowed pointers
 * into that block. Each Read first resets its struct, has Range check the record's extent,
 * resolves list fields through List, then copies scalars from fixed byte offsets. A list that
 * fails its check ends with a null pointer and a zero count. Relocate slides the stored pointers
 * when the block moves; the copied scalars need no change.
 */
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>

#include <cstring>
#include <initializer_list>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

// Rejecting offset > size first keeps size - offset from wrapping, and the 64-bit product keeps a
// huge count from wrapping to a small length. With size 100 and offset 60, one 56-byte record
// fails because 56 > 40.
const std::uint8_t* RecordBlock::Range(std::uint32_t offset, std::uint32_t count, std::uint32_t stride) const {
    if (!bytes || offset > size) return nullptr;
    const std::uint64_t length = std::uint64_t(count) * stride;
    if (length > size - offset) return nullptr;
    return bytes + offset;
}

// Copied with memcpy because a record may sit at an address not aligned for the type.
std::uint16_t ReadU16(const std::uint8_t* at) {
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::int16_t ReadS16(const std::uint8_t* at) { return static_cast<std::int16_t>(ReadU16(at)); }

std::uint32_t ReadU32(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::int32_t ReadS32(const std::uint8_t* at) { return static_cast<std::int32_t>(ReadU32(at)); }

namespace {

// A list field: offset at +at, count at +at + 4. An empty list needs no valid offset.
bool List(const RecordBlock& block, const std::uint8_t* record, std::uint32_t at, std::uint32_t stride,
          const std::uint8_t** list, std::uint32_t* count) {
    *count = ReadU32(record + at + 4);
    *list = nullptr;
    if (*count == 0) return true;
    *list = block.Range(ReadU32(record + at), *count, stride);
    if (*list) return true;
    *count = 0;
    return false;
}

}  // namespace

bool UnitRecord::Read(const RecordBlock& block, std::uint32_t offset) {
    *this = UnitRecord{};
    record = block.Range(offset, 1, kUnitRecordSize);
    if (!record) return false;
    // List stands left of && so that it runs even after an earlier failure; every list is then
    // either resolved or emptied before false is returned.
    bool ok = List(block, record, 0x00, 2, &controls, &controlCount);
    ok = List(block, record, 0x08, 2, &slots, &slotCount) && ok;
    ok = List(block, record, 0x10, kGenerationKeySize, &keys, &keyCount) && ok;
    ok = List(block, record, 0x18, kGraphReferenceSize, &graphs[0], &graphCount[0]) && ok;
    ok = List(block, record, 0x20, kGraphReferenceSize, &graphs[1], &graphCount[1]) && ok;
    endTime = ReadS32(record + 0x28);
    repeatStart = ReadS32(record + 0x2C);
    repeatLength = ReadS32(record + 0x30);
    repeatCount = record[0x34];
    flags = record[0x35];
    return ok;
}

// Does not check i, which must be below keyCount.
GenerationKey UnitRecord::Key(std::uint32_t i) const {
    const std::uint8_t* at = keys + std::size_t(i) * kGenerationKeySize;
    return {ReadS32(at), ReadU16(at + 4)};
}

// Needs kind 0 or 1 and i below graphCount[kind]; entry 2 starts at byte 24, so its count is read
// at byte 32.
GraphReference UnitRecord::Graph(std::uint32_t kind, std::uint32_t i) const {
    const std::uint8_t* at = graphs[kind] + std::size_t(i) * kGraphReferenceSize;
    return {ReadU16(at), ReadU16(at + 8)};
}

bool UnitInstanceRecord::Read(const RecordBlock& block, std::uint32_t offset) {
    *this = UnitInstanceRecord{};
    record = block.Range(offset, 1, kUnitInstanceRecordSize);
    if (!record) return false;
    unitRecord = ReadU16(record);
    drawLayer = record[0x08];
    orderingType = record[0x09];
    drawValue = ReadS16(record + 0x0A);
    order = ReadU16(record + 0x0C);
    flags = record[0x0F];
    randomLifeType = record[0x10];
    stretchRange = ReadS32(record + 0x14);
    levelsUp = record[0x18];
    drawPriority = record[0x0E];
    for (int i = 0; i < 7; ++i) drawSettings[i] = record[0x19 + i];
    return true;
}

bool ControlRecord::Read(const RecordBlock& block, std::uint32_t offset) {
    *this = ControlRecord{};
    record = block.Range(offset, 1, kControlRecordSize);
    if (!record) return false;
    // A failed first list skips the second, whose fields then keep the null and 0 of the reset.
    const bool ok = List(block, record, 0x00, 4, &values, &valueCount) &&
                    List(block, record, 0x08, 1, &parameters, &parameterSize);
    moduleReference = ReadU16(record + 0x14);
    rootOnly = ReadS16(record + 0x16);
    return ok;
}

namespace {

void Shift(const std::uint8_t** at, std::intptr_t delta) {
    // Null stays null, so an empty list does not turn into a stray address.
    if (*at) *at += delta;
}

}  // namespace

void UnitRecord::Relocate(std::intptr_t delta) {
    for (const std::uint8_t** at : {&record, &controls, &slots, &keys, &graphs[0], &graphs[1]}) Shift(at, delta);
}

void UnitInstanceRecord::Relocate(std::intptr_t delta) { Shift(&record, delta); }

void ControlRecord::Relocate(std::intptr_t delta) {
    Shift(&record, delta);
    Shift(&values, delta);
    Shift(&parameters, delta);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
