/*
 * Checks, byte-swaps and plays compact per-joint animation records. The data is nested: a header,
 * a table of groups, each group's entries, and behind each entry a run of records. Records carry
 * no length, so the check, the conversion, the map and the evaluation each step through a run with
 * RecordSize. The order of calls is fixed: check against the size, convert once, build the map,
 * then evaluate entries. Record bounds are tested in the check alone; later steps pass SIZE_MAX
 * and rely on it. The map holds joint indices in the order the records are walked.
 */
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionBinary.h>
#include <Kiva/Engine/Dw/Animation/MotionComponent.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Animation/PackedJointStream.h>
#include <Kiva/Engine/Dw/Animation/SkeletonPose.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Mem = ::Varn::Kiva::Engine::Memory;
using Byte = unsigned char;

namespace {

// Header byte 0 is the group count and bit 0 of byte 1 the layout. A group is a 32-bit offset and
// a 32-bit entry count. An entry is a 32-bit record offset, a 16-bit field, the record count less
// one in byte 6 and, in bit 0 of byte 7, whether its records are rotations.
constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kEntryBytes = 8;
constexpr std::size_t kRecordHeader = 8;

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
std::size_t Round4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// Lets one walk read the stream both as stored and after conversion.
struct Order {
    bool big;
    std::uint16_t U16(const Byte* p) const { return big ? std::uint16_t((p[0] << 8) | p[1]) : ReadLE16(p); }
    std::uint32_t U32(const Byte* p) const { return big ? ReadBE32(p) : ReadLE32(p); }
};

// Layout A opens a record with a 32-bit id, layout B with a 16-bit one, so type and count lie two
// bytes earlier in B.
std::size_t TypeAt(bool layoutA) { return layoutA ? 5 : 3; }
std::size_t CountAt(bool layoutA) { return layoutA ? 6 : 4; }

bool IsRotationType(std::uint8_t type) { return type <= 1 || type == 27; }
// Has to list the same types as the switch in RecordSize. The check uses it to tell an unknown
// type from a record that is too long, since both give size 0.
bool IsKnownType(std::uint8_t type) {
    return type <= 1 || (type >= 4 && type <= 9) || (type >= 11 && type <= 19) || (type >= 21 && type <= 27);
}

// Block count and w-mode of a quantised rotation record's count field.
std::uint32_t QuantisedBlocks(std::uint16_t count) { return (count & 0x7Fu) | ((count >> 1) & 0x3F80u); }
// Bit 7 is cut out of the block count, so the bits above it move down by one. Count 0x0183 gives 3
// | 0x80 = 131 blocks with w-mode on.
bool QuantisedWMode(std::uint16_t count) { return (count & 0x80u) != 0; }

// Byte size of the record at r, or 0 when its type is unknown or it does not fit in avail.
std::size_t RecordSize(const Byte* r, std::size_t avail, bool layoutA, Order order) {
    // Type and count may be read only after this, and the subtractions from avail below cannot
    // wrap once it holds.
    if (avail < kRecordHeader) return 0;
    const std::uint8_t type = r[TypeAt(layoutA)];
    const std::uint16_t count = order.U16(r + CountAt(layoutA));
    std::size_t size = 0;
    switch (type) {
    case 0:
    case 1: {
        const std::size_t blocks = QuantisedBlocks(count);
        // The size depends on per-block key counts stored in the record itself, so that table must
        // fit before the loop reads it.
        if (avail - kRecordHeader < blocks) return 0;
        std::size_t keys = 0;
        for (std::size_t b = 0; b < blocks; ++b) keys += r[kRecordHeader + b];
        // Three blocks of 4, 4 and 2 keys: 8 + 4 (three counts, padded) + 60 = 72 bytes.
        size = kRecordHeader + Round4(blocks) + 6 * keys;
        break;
    }
    case 4: case 5: case 6: case 7: case 8: case 9: {
        const std::size_t blocks = count & 0x7FFFu;
        // Bit 15 of the count selects 16-bit samples; the other 15 bits are the block count.
        const std::size_t sampleBytes = (count & 0x8000u) ? 2 : 1;
        if (avail < 16 || avail - 16 < blocks) return 0;
        std::size_t bytes = blocks;
        // Each key costs one offset byte plus its sample. Two blocks of 5 and 3 keys with 16-bit
        // samples: 2 + 15 + 9 = 26, padded to 28, so the record takes 44 bytes.
        for (std::size_t b = 0; b < blocks; ++b) bytes += std::size_t(r[16 + b]) * (1 + sampleBytes);
        size = 16 + Round4(bytes);
        break;
    }
    case 11: case 12: case 13: case 14: case 15: case 16: size = 12; break;
    // A 4-byte and a 2-byte part for each key, without padding: 3 keys make 26 bytes.
    case 17: case 18: case 19: size = kRecordHeader + 6 * std::size_t(count); break;
    case 21: case 22: case 23: case 24: case 25: case 26: case 27: size = kRecordHeader; break;
    default: return 0;
    }
    return size <= avail ? size : 0;
}

// Marks [from, from + n) as taken; false when a byte already was.
bool Take(std::vector<std::uint8_t>& taken, std::size_t from, std::size_t n) {
    // The range must already be known to lie inside taken, as nothing is tested here. After a
    // clash the bytes before it stay marked, which does no harm because the check gives up at
    // once.
    for (std::size_t i = from; i < from + n; ++i) {
        if (taken[i]) return false;
        taken[i] = 1;
    }
    return true;
}

// A format with a single %u leaves b unused, which printf permits; longer text is cut to fit the
// buffer.
std::string Why(const char* format, unsigned a, unsigned b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void Swap16(Byte* p) { std::swap(p[0], p[1]); }
void Swap32(Byte* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// The count is swapped before the payload because the loops below depend on it. The type and the
// per-block key counts are single bytes and read the same in either order.
void ConvertRecord(Byte* r, bool layoutA) {
    if (layoutA) Swap32(r);
    else Swap16(r);
    Byte* countField = r + CountAt(layoutA);
    Swap16(countField);
    const std::uint16_t count = ReadLE16(countField);
    switch (r[TypeAt(layoutA)]) {
    case 0:
    case 1: {
        const std::size_t blocks = QuantisedBlocks(count);
        std::size_t keys = 0;
        for (std::size_t b = 0; b < blocks; ++b) keys += r[kRecordHeader + b];
        Byte* key = r + kRecordHeader + Round4(blocks);
        // A key is swapped as one 6-byte number, so all six bytes are reversed rather than three
        // pairs.
        for (std::size_t k = 0; k < keys; ++k, key += 6) std::reverse(key, key + 6);
        break;
    }
    case 4: case 5: case 6: case 7: case 8: case 9: {
        Swap32(r + 8);
        Swap32(r + 12);
        // 8-bit samples have no byte order, so only the two floats needed swapping.
        if (!(count & 0x8000u)) break;
        const std::size_t blocks = count & 0x7FFFu;
        Byte* p = r + 16 + blocks;
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::size_t n = r[16 + b];
            p += n;  // frame offsets stay
            for (std::size_t k = 0; k < n; ++k, p += 2) Swap16(p);
        }
        break;
    }
    case 11: case 12: case 13: case 14: case 15: case 16: Swap32(r + 8); break;
    case 17: case 18: case 19:
        // All the 4-byte parts come first, then all the 2-byte parts, so they take two passes.
        for (std::size_t k = 0; k < count; ++k) Swap32(r + 8 + 4 * k);
        for (std::size_t k = 0; k < count; ++k) Swap16(r + 8 + 4 * std::size_t(count) + 2 * k);
        break;
    default: break;  // nothing to swap
    }
}

// Each level is swapped before it is followed: the group gives the entry offset, the entry gives
// the record offset. That is why the reads here are little-endian, and why a second run would swap
// the offsets back and then follow wrong ones.
void Convert(Byte* stream, bool layoutA) {
    const Order le{false};
    const std::uint32_t groups = stream[0];
    for (std::uint32_t g = 0; g < groups; ++g) {
        Byte* group = stream + kHeaderBytes + kEntryBytes * g;
        Swap32(group);
        Swap32(group + 4);
        Byte* entry = stream + ReadLE32(group);
        for (std::uint32_t e = 0; e < ReadLE32(group + 4); ++e, entry += kEntryBytes) {
            Swap32(entry);
            Swap16(entry + 4);
            Byte* record = stream + ReadLE32(entry);
            for (std::uint32_t k = 0; k <= entry[6]; ++k) {
                ConvertRecord(record, layoutA);
                // Measured after the swap, since RecordSize is told to read the count as
                // little-endian.
                record += RecordSize(record, SIZE_MAX, layoutA, le);
            }
        }
    }
}

Math::Quaternion ToQuat(const Math::Vector& v) { return Math::Quaternion(v.x, v.y, v.z, v.w); }
Math::Vector ToVector(const Math::Quaternion& q) { return Math::Vector(q.x, q.y, q.z, q.w); }

enum class Mode { kBlend, kReplace, kAdditive };

// Additive wins over the weight: an additive entry at weight 1 still adds and does not replace.
Mode ModeOf(float weight, bool additive) {
    if (additive) return Mode::kAdditive;
    return weight >= 1.0f ? Mode::kReplace : Mode::kBlend;
}

// Each record holds a whole rotation, so a joint is written at once, without the gathering that
// EvaluateTranslations needs. last is the index of the final record, not a count.
void EvaluateRotations(const Byte* record, std::uint32_t last, AnimJointRecord* records, float time, float w,
                       Mode mode, bool layoutA, const std::uint16_t* slots) {
    const Order le{false};
    for (std::uint32_t k = 0; k <= last; ++k) {
        const std::size_t size = RecordSize(record, SIZE_MAX, layoutA, le);
        const std::uint16_t slot = slots[k];
        // A record without a joint is not decoded, but its size is still added below so that the
        // next record is found.
        if (slot != kNoJointSlot && records[slot].IsJoint()) {
            JointPose& pose = records[slot].Pose();
            const std::uint8_t type = record[TypeAt(layoutA)];
            Math::Quaternion d;
            if (type == 27) {
                d = ToQuat(pose.restRotation);
            } else {
                const std::uint16_t count = ReadLE16(record + CountAt(layoutA));
                const std::uint32_t blocks = QuantisedBlocks(count);
                d = EvaluateQuantizedBlocks(blocks, QuantisedWMode(count), record + kRecordHeader,
                                            record + kRecordHeader + Round4(blocks), time);
            }
            // Starts from what is in the pose now, so results of entries evaluated earlier are
            // blended over or added to, and the order of evaluation matters.
            const Math::Quaternion r = ToQuat(pose.rotation);
            switch (mode) {
            case Mode::kBlend: pose.rotation = ToVector(Math::Quaternion::slerp(r, d, w)); break;
            case Mode::kReplace: pose.rotation = ToVector(d); break;
            case Mode::kAdditive:
                // The delta is first scaled by moving from no rotation towards d by w, then
                // applied after the present rotation in the product.
                pose.rotation = ToVector(r.multiply(Math::Quaternion::slerp(Math::Quaternion(), d, w)));
                break;
            }
        }
        record += size;
    }
}

// The joint being posed by a translation-and-scale entry and its two accumulators.
struct Posing {
    // t and c are the joint's translation and scale before the entry; accT and accS collect what
    // its records say. A null record means that no joint is open.
    AnimJointRecord* record = nullptr;
    Math::Vector t, c, accT, accS;
};

// Gives one component. The caller handles the rest-pose types 21 to 26 first, so what reaches the
// last line is 17 to 19. For 4 to 9 the count goes on whole, with its sample-width bit.
float RecordValue(const Byte* record, std::uint8_t type, bool layoutA, float time) {
    const std::uint16_t count = ReadLE16(record + CountAt(layoutA));
    if (type >= 4 && type <= 9)
        return EvaluateCompressedBlocks(count, ReadF32(record + 8), ReadF32(record + 12), record + 16, time);
    if (type >= 11 && type <= 16) return ReadF32(record + 8);
    return EvaluateLinearKeys(record + 8, record + 8 + 4 * std::size_t(count), count, time);
}

// Writes the gathered joint once all its components are known, because blending and the setters
// work on whole vectors.
void Finish(Posing& p, float w, Mode mode, bool layoutA, bool deferred) {
    if (!p.record) return;
    JointPose& pose = p.record->Pose();
    Math::Vector t;
    switch (mode) {
    case Mode::kBlend: t.lerp(p.t, p.accT, w); break;
    case Mode::kReplace: t = p.accT; break;
    case Mode::kAdditive: t = Math::Vector(p.t.x + w * p.accT.x, p.t.y + w * p.accT.y, p.t.z + w * p.accT.z, 1.0f); break;
    }
    SceneGraph::Detail::SetJointTranslation(*p.record->joint, t);
    // Layout A passes the unblended scale with its weight; the mixing below is for layout B alone.
    if (layoutA) {
        SetJointScale(*p.record, p.accS, w, mode == Mode::kAdditive, deferred);
    } else {
        const Math::Vector& c = p.c;
        const Math::Vector& s = p.accS;
        switch (mode) {
        case Mode::kBlend: pose.scale.lerp(c, s, w); break;
        case Mode::kReplace: pose.scale = s; break;
        case Mode::kAdditive:
            // An additive scale is an offset from one, so 0 leaves the joint as it is. With c = 2,
            // s = 0.5 and w = 0.5 the result is 2 * 1.25 = 2.5.
            pose.scale = Math::Vector(c.x * (1 + w * s.x), c.y * (1 + w * s.y), c.z * (1 + w * s.z), c.w * (1 + w * s.w));
            break;
        }
    }
    // Closes the joint. Without this, following records that have no joint would be gathered into
    // it and written again.
    p.record = nullptr;
}

// A record here carries one component, so a joint is spread over neighbouring records with the
// same slot. A change of slot finishes the open joint and opens the next.
void EvaluateTranslations(const Byte* record, std::uint32_t last, AnimJointRecord* records, float time, float w,
                          Mode mode, bool layoutA, bool deferred, const std::uint16_t* slots) {
    const Order le{false};
    Posing p;
    std::uint32_t posed = kNoJointSlot;
    for (std::uint32_t k = 0; k <= last; ++k) {
        const std::size_t size = RecordSize(record, SIZE_MAX, layoutA, le);
        const std::uint16_t slot = slots[k];
        if (slot != posed) {
            Finish(p, w, mode, layoutA, deferred);
            posed = slot;
            if (slot != kNoJointSlot && records[slot].IsJoint()) {
                p.record = &records[slot];
                const JointPose& pose = p.record->Pose();
                // While the override is on, the translation is taken from it, so blending starts
                // from the overridden position.
                p.t = pose.override == 1 ? pose.overrideTranslation : pose.translation;
                p.c = pose.scale;
                switch (mode) {
                // Sets what a component without a record ends up as: blending draws it towards the
                // rest pose, replacing keeps its present value, and adding leaves it unchanged
                // through a zero delta.
                case Mode::kBlend: p.accT = pose.restTranslation, p.accS = pose.restScale; break;
                case Mode::kReplace: p.accT = p.t, p.accS = p.c; break;
                case Mode::kAdditive: p.accT = Math::Vector(0, 0, 0, 0), p.accS = Math::Vector(0, 0, 0, 0); break;
                }
            }
        }
        if (p.record) {
            const std::uint8_t type = record[TypeAt(layoutA)];
            const JointPose& pose = p.record->Pose();
            // Types 21 to 23 pick x, y or z of the rest translation, 24 to 26 of the rest scale;
            // they have no payload.
            if (type >= 21 && type <= 23) {
                p.accT[type - 21] = pose.restTranslation[type - 21];
            } else if (type >= 24 && type <= 26) {
                p.accS[type - 24] = pose.restScale[type - 24];
            } else {
                // 4-6, 11-13 and 17-19 are translations; 7-9 and 14-16 scales.
                const int base = type <= 9 ? 4 : (type <= 16 ? 11 : 17);
                // Both ranges run x, y, z and repeat for scales: type 15 gives (15 - 11) % 3 = 1,
                // the y scale.
                const int component = (type - base) % 3;
                const bool scale = (type >= 7 && type <= 9) || (type >= 14 && type <= 16);
                (scale ? p.accS : p.accT)[component] = RecordValue(record, type, layoutA, time);
            }
        }
        record += size;
    }
    // No slot change follows the last joint, so it is written here.
    Finish(p, w, mode, layoutA, deferred);
}

void EvaluateEntry(const Byte* stream, const Byte* entry, AnimJointRecord* records, float time, float w, bool additive,
                   bool deferred, const std::uint16_t* slots, bool layoutA) {
    if (!records) return;
    const Mode mode = ModeOf(w, additive);
    const Byte* record = stream + ReadLE32(entry);
    if (entry[7] & 1) EvaluateRotations(record, entry[6], records, time, w, mode, layoutA, slots);
    else EvaluateTranslations(record, entry[6], records, time, w, mode, layoutA, deferred, slots);
}

}  // namespace

// Walks the stream exactly as Convert will, marking every byte it claims. Sharing must be refused
// because conversion works in place: a record reached twice would be swapped back.
std::string CheckPackedJointStream(const unsigned char* stream, std::size_t size, bool layoutA, bool bigEndian) {
    const Order order{bigEndian};
    if (!stream || size < kHeaderBytes) return "shorter than its header";
    if (((stream[1] & 1) != 0) != layoutA) return "its layout bit disagrees with the Header";
    const std::uint32_t groups = stream[0];
    if (kHeaderBytes + kEntryBytes * groups > size) return "its group table runs past the end";
    std::vector<std::uint8_t> taken(size, 0);
    // The result can be ignored, as nothing is marked yet; later data that reaches into the header
    // or table will clash with it.
    Take(taken, 0, kHeaderBytes + kEntryBytes * groups);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const Byte* group = stream + kHeaderBytes + kEntryBytes * g;
        const std::size_t offset = order.U32(group), entries = order.U32(group + 4);
        // Testing the offset first keeps the subtraction from wrapping, and dividing the room left
        // avoids multiplying an entry count taken from the stream.
        if (offset > size || entries > (size - offset) / kEntryBytes) return Why("group %u runs past the end", g);
        if (!Take(taken, offset, kEntryBytes * entries)) return Why("group %u overlaps other data", g);
        for (std::size_t e = 0; e < entries; ++e) {
            const Byte* entry = stream + offset + kEntryBytes * e;
            const bool rotation = (entry[7] & 1) != 0;
            std::size_t at = order.U32(entry);
            // Byte 6 holds the count less one, so an entry has from 1 to 256 records.
            for (std::uint32_t k = 0; k <= entry[6]; ++k) {
                if (at > size) return Why("a record of group %u lies past the end", g);
                const Byte* record = stream + at;
                const std::size_t length = RecordSize(record, size - at, layoutA, order);
                if (length == 0) {
                    // Size 0 has two causes. The type may be read for the message only if the
                    // record's header still fits.
                    if (size - at >= kRecordHeader && !IsKnownType(record[TypeAt(layoutA)]))
                        return Why("the record at %u has type %u", unsigned(at), record[TypeAt(layoutA)]);
                    return Why("the record at %u runs past the end", unsigned(at));
                }
                if (IsRotationType(record[TypeAt(layoutA)]) != rotation)
                    return Why("the record at %u does not fit its entry's kind", unsigned(at));
                if (layoutA) {
                    if (order.U32(record) & 0x80000000u) return Why("the record at %u has bit 31 of its id set", unsigned(at));
                    // Layout A needs a nonzero count even for types whose size does not depend on
                    // it.
                    if (record[4] != 0 || order.U16(record + CountAt(true)) == 0)
                        return Why("the record at %u breaks the layout rules", unsigned(at));
                }
                if (!Take(taken, at, length)) return Why("the record at %u overlaps other data", unsigned(at));
                at += length;
            }
        }
    }
    return {};
}

void ConvertPackedJointStreamA(unsigned char* stream) { Convert(stream, true); }
void ConvertPackedJointStreamB(unsigned char* stream) { Convert(stream, false); }

std::uint32_t GetPackedGroupCount(const unsigned char* stream) { return stream[0]; }

// Needs a converted stream and a group below the group count; neither is tested.
const unsigned char* GetPackedGroupEntries(const unsigned char* stream, std::uint32_t group, std::uint32_t& count) {
    const Byte* record = stream + kHeaderBytes + kEntryBytes * group;
    count = ReadLE32(record + 4);
    return stream + ReadLE32(record);
}

// Byte 6 of 0 to 7 gives 8 slots, 8 gives 16. Whoever walks the map must step by this number, not
// by the record count.
std::uint32_t GetPackedEntrySlots(const unsigned char* entry) { return (std::uint32_t(entry[6]) + 1 + 7) & ~7u; }

// Goes over the entries twice, first to size the map and then to fill it, so both loops must visit
// the same groups. Null also comes back for a null stream.
PackedStreamWorkspace* BuildPackedJointMap(const unsigned char* stream, SkeletonPose& pose,
                                           const IMotionCurveContainer& container) {
    if (!stream) return nullptr;
    pose.ResetLookup();
    const bool layoutA = container.QueryHeaderBit4();
    // A stream may hold fewer groups than the container has tracks: the rest have no entries.
    const std::uint32_t groups = std::min<std::uint32_t>(GetPackedGroupCount(stream), container.GetTrackCount());
    std::uint32_t count = 0;
    for (std::uint32_t t = 0; t < groups; ++t) {
        std::uint32_t entries = 0;
        const Byte* entry = GetPackedGroupEntries(stream, t, entries);
        for (std::uint32_t e = 0; e < entries; ++e, entry += kEntryBytes) count += GetPackedEntrySlots(entry);
    }
    Mem::Space* space = Mem::CurrentSpace();
    // The slots lie directly behind the struct in one block, so one free releases both.
    const std::size_t bytes = sizeof(PackedStreamWorkspace) + sizeof(std::uint16_t) * count;
    void* block = space ? space->Allocate(bytes, kAnimationTag) : nullptr;
    if (!block) return nullptr;
    auto* map = static_cast<PackedStreamWorkspace*>(block);
    map->slots = reinterpret_cast<std::uint16_t*>(map + 1);
    map->count = count;
    // The padding slots at the end of an entry are not written below and keep this value.
    std::fill(map->slots, map->slots + count, kNoJointSlot);
    const Order le{false};
    std::uint16_t* slot = map->slots;
    for (std::uint32_t t = 0; t < groups; ++t) {
        std::uint32_t entries = 0;
        const Byte* entry = GetPackedGroupEntries(stream, t, entries);
        for (std::uint32_t e = 0; e < entries; ++e, entry += kEntryBytes) {
            const Byte* record = stream + ReadLE32(entry);
            for (std::uint32_t k = 0; k <= entry[6]; ++k) {
                std::uint16_t index;
                // Layout A looks joints up by id. Layout B stores a name id that has to be turned
                // into a name through the container's track t first.
                if (layoutA) {
                    index = pose.FindJointIndexById(ReadLE32(record));
                } else {
                    const std::uint16_t nameId = ReadLE16(record);
                    index = pose.FindJointIndexByNameWithOffset(container.FindTargetSubName(t, nameId), nameId);
                }
                // An index outside the pose becomes kNoJointSlot, so evaluation can index the
                // joint records with any other slot.
                slot[k] = index < pose.GetJointCount() ? index : kNoJointSlot;
                record += RecordSize(record, SIZE_MAX, layoutA, le);
            }
            slot += GetPackedEntrySlots(entry);
        }
    }
    return map;
}

// map->slots points into the same block and must not be freed by itself.
void FreePackedJointMap(PackedStreamWorkspace* map) {
    if (map) Mem::FreeBlock(map);
}

void EvaluatePackedJointEntryA(const unsigned char* stream, const unsigned char* entry, AnimJointRecord* records,
                               float time, float weight, bool additive, bool deferred, const std::uint16_t* slots) {
    EvaluateEntry(stream, entry, records, time, weight, additive, deferred, slots, true);
}

// Layout B writes its own scales and does not use deferred, so false is passed.
void EvaluatePackedJointEntryB(const unsigned char* stream, const unsigned char* entry, AnimJointRecord* records,
                               float time, float weight, bool additive, const std::uint16_t* slots) {
    EvaluateEntry(stream, entry, records, time, weight, additive, false, slots, false);
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
