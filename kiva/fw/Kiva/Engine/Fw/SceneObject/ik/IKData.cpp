/*
 * Decodes a raw byte block into an IKData tree, checking bounds before values are read. ReadIKData
 * hands the work to ReadChecked, which walks the header, layers and solvers; ReadSolver follows a
 * solver's linked constraints and ReadPayload picks the reader for the constraint's kind. They
 * share one Reader, whose plain getters leave bounds to the caller: a range has to pass Has or
 * Table before U32, F32 and the like touch it. A failed check comes back up as a constant text and
 * null means success, so the first failure stops the walk and ReadIKData reports it.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace {

// Positions are block offsets in 64 bits, so that no count or offset can wrap.
class Reader {
public:
    // Nothing is copied: the block must stay in place for as long as the Reader is used.
    Reader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    // Subtracts instead of forming at + length, so a huge length cannot wrap. In a block of 100
    // bytes, at 96 passes with length 4 and fails with length 5; at 100 only length 0 passes.
    bool Has(std::int64_t at, std::int64_t length) const {
        return at >= 0 && length >= 0 && at <= std::int64_t(size_) && length <= std::int64_t(size_) - at;
    }
    std::uint32_t U32(std::int64_t at) const {
        const std::uint8_t* p = bytes_ + at;
        // Built byte by byte, so neither the field's alignment nor the host's byte order matters.
        // The casts come before the shifts because a byte promoted to int would overflow when 0x80
        // or more is shifted by 24.
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    std::int32_t S32(std::int64_t at) const { return std::int32_t(U32(at)); }
    std::int16_t S16(std::int64_t at) const {
        // The 16 bits are gathered unsigned and then read as signed: bytes FE FF give 0xFFFE,
        // which is -2.
        return std::int16_t(std::uint16_t(bytes_[at] | bytes_[at + 1] << 8));
    }
    std::uint8_t U8(std::int64_t at) const { return bytes_[at]; }
    float F32(std::int64_t at) const {
        const std::uint32_t bits = U32(at);
        float value;
        // Copies the bits, since reading the integer through a float pointer would break the
        // aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The table of count records of entrySize bytes at the relative offset in field; an empty
    // table is never read, so its offset is not checked.
    bool Table(std::int64_t field, std::int64_t count, std::int64_t entrySize, std::int64_t* at) const {
        // Refused here because callers turn count into a size_t for resize, where -1 would become
        // an enormous size.
        if (count < 0) return false;
        *at = field + S32(field);
        // This also bounds the callers' resize: 1000 records of 16 bytes must find 16000 bytes in
        // the block from at on, so a damaged count cannot ask for more entries than the block can
        // hold.
        return count == 0 || Has(*at, count * entrySize);
    }
    // The name at the relative offset in field (the field itself must be in the block).
    bool Name(std::int64_t field, const char** name) const {
        const std::int32_t offset = S32(field);
        *name = nullptr;
        // A zero or negative offset means "no name". That is a success with null in name, so
        // callers must expect null, and a real name can only lie after its field.
        if (offset <= 0) return true;
        const std::int64_t at = field + offset;
        if (!Has(at, 1)) return false;
        // The search stops at the end of the block, so a string that lacks its zero byte is
        // refused instead of being read past the last byte.
        const void* end = std::memchr(bytes_ + at, 0, size_ - std::size_t(at));
        if (!end) return false;
        *name = reinterpret_cast<const char*>(bytes_ + at);
        return true;
    }
    const std::uint8_t* At(std::int64_t at) const { return bytes_ + at; }
    std::int64_t Size() const { return std::int64_t(size_); }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
};

void Report(const char* failed, const char* name) {
    IKReport("[IKController] IK data \"%s\" refused: %s", name ? name : "", failed);
}

FixedName TailName(const char* text) { return ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::NameKey(text); }

// The field is an offset followed by a count, 8 bytes that the caller must have checked. Each
// table entry is again an offset counted from its own position, so entry i is resolved from at + 4
// * i.
const char* ReadNameTable(const Reader& r, std::int64_t field, std::vector<const char*>& names) {
    const std::int32_t count = r.S32(field + 4);
    std::int64_t at = 0;
    if (!r.Table(field, count, 4, &at)) return "name table outside the block";
    names.resize(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
        if (!r.Name(at + 4 * i, &names[std::size_t(i)])) return "name without terminator";
    return nullptr;
}

void ReadFloats(const Reader& r, std::int64_t at, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = r.F32(at + 4 * i);
}

// The caller has checked only the 16-byte common header, which is enough for the version at +0.
// The full 28 bytes are required only of versions that carry entries, so the size check follows
// the early return.
const char* ReadRootAdjust(const Reader& r, std::int64_t d, IKDataConstraint& c) {
    c.rootVersion = r.U32(d);
    c.initialSpeed = 1.0f;
    // Version 2 (and the invalid 0) carry no entries.
    if (c.rootVersion == 0 || c.rootVersion == 2) return nullptr;
    if (!r.Has(d, kIKDataRootAdjustSize)) return "root adjust descriptor outside the block";
    c.initialSpeed = r.F32(d + 16);
    const std::int32_t count = r.S32(d + 24);
    // Unlike a count that goes through Table, a negative one is accepted here and means no
    // entries.
    if (count <= 0) return nullptr;
    const bool old = c.rootVersion == 1;
    const std::int64_t size = old ? kIKDataRootEntryV1Size : kIKDataRootEntrySize;
    // Version 1 counts the offset from +24, the others from the offset field itself at +20. With d
    // at 100 and a stored 8, version 1 entries start at 132 and the others at 128.
    const std::int64_t at = (old ? d + 24 : d + 20) + r.S32(d + 20);
    if (!r.Has(at, count * size)) return "root adjust entries outside the block";
    c.rootEntries.resize(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t e = at + i * size;
        IKDataRootEntry& entry = c.rootEntries[std::size_t(i)];
        entry = IKDataRootEntry{};
        if (!r.Name(e, &entry.feet[0]) || !r.Name(e + 4, &entry.feet[1])) return "foot joint name without terminator";
        // A version 1 entry is 16 bytes long. The reads below reach byte 28 and would run into the
        // next entry or past the checked range.
        if (old) continue;
        ReadFloats(r, e + 8, entry.anchor, 3);
        entry.leadThreshold = r.F32(e + 20);
        entry.tiltFactor = r.F32(e + 24);
    }
    return nullptr;
}

// ReadPayload has already taken the reference name from the first 20 bytes. The follower table has
// its offset at +32 and its count at +36; each follower is a 48-byte record of which only some
// fields are kept.
const char* ReadLookAt(const Reader& r, std::int64_t d, IKDataConstraint& c) {
    if (!r.Has(d, kIKDataLookAtSize)) return "look-at descriptor outside the block";
    for (int k = 0; k < 8; ++k) c.lookDegrees[k] = r.S16(d + 40 + 2 * k);
    for (int k = 0; k < 3; ++k) c.lookTimes[k] = r.U8(d + 56 + k);
    const std::int32_t count = r.S32(d + 36);
    std::int64_t at = 0;
    if (!r.Table(d + 32, count, kIKDataFollowerSize, &at)) return "look-at followers outside the block";
    c.followers.resize(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t f = at + std::int64_t(i) * kIKDataFollowerSize;
        IKDataFollower& follower = c.followers[std::size_t(i)];
        follower.flags = r.U32(f + 4);
        if (!r.Name(f + 12, &follower.joint) || !r.Name(f + 16, &follower.reference))
            return "follower joint name without terminator";
        ReadFloats(r, f + 32, follower.maxMove, 3);
        follower.weight = r.F32(f + 44);
    }
    return nullptr;
}

// Two 32-byte records start at +16, so the second ends at 16 + 64 = 80, the checked size. The
// numbers of an absent probe are read as well; only its null joint marks it as absent.
const char* ReadFootPlacement(const Reader& r, std::int64_t d, IKDataConstraint& c) {
    if (!r.Has(d, kIKDataFootPlacementSize)) return "foot placement descriptor outside the block";
    for (int k = 0; k < 2; ++k) {
        const std::int64_t p = d + 16 + 32 * k;
        IKDataFootProbe& probe = c.footProbes[k];
        if (!r.Name(p + 8, &probe.joint)) return "probe joint name without terminator";
        ReadFloats(r, p + 12, probe.offset, 3);
        probe.startHeight = r.F32(p + 24);
        probe.rayLength = r.F32(p + 28);
    }
    return nullptr;
}

// The records are 28 bytes long but 32 apart: the second starts at +48 and ends at +76, so the
// descriptor is 76 bytes and not 80.
const char* ReadJointPlacement(const Reader& r, std::int64_t d, IKDataConstraint& c) {
    if (!r.Has(d, kIKDataJointPlacementSize)) return "joint placement descriptor outside the block";
    for (int k = 0; k < 2; ++k) {
        const std::int64_t p = d + 16 + 32 * k;
        IKDataJointProbe& probe = c.jointProbes[k];
        if (!r.Name(p, &probe.joint)) return "probe joint name without terminator";
        probe.startHeight = r.F32(p + 4);
        probe.rayLength = r.F32(p + 8);
        probe.soleHeight = r.F32(p + 12);
        ReadFloats(r, p + 16, probe.offset, 3);
    }
    return nullptr;
}

// The kind's own bytes after the common header.
const char* ReadPayload(const Reader& r, std::int64_t d, IKDataConstraint& c) {
    // Kinds 0 to 2 have nothing read beyond the common header and succeed through default.
    switch (c.kind) {
    case 3:
        if (!r.Has(d, kIKDataDirectionSize)) return "direction descriptor outside the block";
        if (!r.Name(d + 16, &c.reference)) return "reference joint name without terminator";
        return nullptr;
    case 4:
        return ReadRootAdjust(r, d, c);
    case 5:
        // Covers just the reference name at +16; ReadLookAt checks the full 60 bytes before it
        // reads further.
        if (!r.Has(d, kIKDataDirectionSize)) return "look-at descriptor outside the block";
        if (!r.Name(d + 16, &c.reference)) return "reference joint name without terminator";
        return ReadLookAt(r, d, c);
    case 6:
        return ReadFootPlacement(r, d, c);
    case 7:
        return ReadJointPlacement(r, d, c);
    default:
        return nullptr;
    }
}

// The caller must have checked all 32 bytes of the record at at. Constraints are a linked list and
// not a table: each descriptor holds at +8 the distance to the next one, so descriptors of
// different sizes can follow each other.
const char* ReadSolver(const Reader& r, std::int64_t at, IKDataSolver& solver) {
    solver.twistRatio = r.U8(at + 6);
    solver.type = r.U8(at + 7);
    if (!r.Name(at + 12, &solver.mainJoint)) return "solver joint name without terminator";
    if (const char* failed = ReadNameTable(r, at + 16, solver.chain)) return failed;
    const std::int32_t count = r.S32(at + 28);
    if (count < 0) return "negative constraint count";
    std::int64_t descriptor = at + 24 + r.S32(at + 24);
    // count is only an upper limit and never reserves memory. As descriptor grows with each pass,
    // a huge count ends either at a next offset <= 0 or at the Has check once the walk leaves the
    // block.
    for (std::int32_t i = 0; i < count; ++i) {
        if (!r.Has(descriptor, kIKDataConstraintHeaderSize)) return "constraint descriptor outside the block";
        IKDataConstraint c{};
        c.descriptor = r.At(descriptor);
        c.flags = r.U32(descriptor + 4);
        // The shift binds tighter than the mask. Flags 0x0D000000 give 13, binary 1101: the low
        // three bits make kind 5, and the fourth is bit 27, which sets skipped.
        c.kind = std::int32_t(c.flags >> 24 & 7u);
        c.skipped = (c.flags & (1u << 27)) != 0;
        if (!r.Name(descriptor + 12, &c.joint)) return "constraint joint name without terminator";
        if (const char* failed = ReadPayload(r, descriptor, c)) return failed;
        // Tells users of the raw descriptor pointer how far they may read. It is capped because
        // the block size can exceed 32 bits.
        c.available = std::uint32_t(std::min<std::int64_t>(std::int64_t(UINT32_MAX), r.Size() - descriptor));
        solver.constraints.push_back(c);
        const std::int32_t next = r.S32(descriptor + 8);
        if (next <= 0) break;
        descriptor += next;
    }
    return nullptr;
}

// Declared early because ReadIKData, which calls it, stands before the definition; both unnamed
// namespace parts are the same namespace.
const char* ReadChecked(const void* block, std::size_t size, IKData& out);

}  // namespace

const char* ReadIKData(const void* block, std::size_t size, IKData& out, const char* name) {
    const char* failed = ReadChecked(block, size, out);
    if (failed) Report(failed, name);
    return failed;
}

namespace {

const char* ReadChecked(const void* block, std::size_t size, IKData& out) {
    // Cleared first, so that the early returns below also leave out empty and not holding an
    // earlier result.
    out = IKData{};
    if (!block) return "no data";
    const Reader r(static_cast<const std::uint8_t*>(block), size);
    if (!r.Has(0, 8)) return "header shorter than its version";
    IKData data;
    data.version = r.U32(4);
    if (data.version < 2) return "version below 2";
    // The preset block ends the header: 32 + 36 = 68 bytes for version 2, 48 + 36 = 84 from
    // version 3 on. The one check that follows covers the header fields read below at fixed
    // positions.
    const std::uint32_t presetBlock = IKDataPresetBlockOffset(data.version);
    if (!r.Has(0, presetBlock + kIKDataPresetBlockSize)) return "header shorter than its version";

    const char* failed = nullptr;
    const auto fail = [&out](const char* why) {
        out = IKData{};
        return why;
    };

    const std::int32_t layerCount = r.S32(12);
    std::int64_t layers = 0;
    if (!r.Table(8, layerCount, kIKDataLayerSize, &layers)) return fail("layer table outside the block");
    data.layers.resize(std::size_t(layerCount));
    for (std::int32_t l = 0; l < layerCount; ++l) {
        const std::int64_t layer = layers + std::int64_t(l) * kIKDataLayerSize;
        // Needs no check of its own: the layer table check covered the 16 bytes of each record.
        const std::int32_t solverCount = r.S32(layer + 12);
        std::int64_t solvers = 0;
        if (!r.Table(layer + 8, solverCount, kIKDataSolverSize, &solvers)) return fail("solver table outside the block");
        IKDataLayer& target = data.layers[std::size_t(l)];
        target.solvers.resize(std::size_t(solverCount));
        for (std::int32_t s = 0; s < solverCount; ++s)
            if ((failed = ReadSolver(r, solvers + std::int64_t(s) * kIKDataSolverSize, target.solvers[std::size_t(s)])))
                return fail(failed);
    }
    if ((failed = ReadNameTable(r, 16, data.jointNames))) return fail(failed);
    if ((failed = ReadNameTable(r, 24, data.elementNames))) return fail(failed);

    // Version 2 has its preset block at byte 32, where later versions keep the named point table,
    // so these fields have this meaning only from version 3 on.
    if (data.version >= 3) {
        const std::int32_t count = r.S32(36);
        std::int64_t points = 0;
        if (!r.Table(32, count, kIKDataNamedPointSize, &points)) return fail("named points outside the block");
        data.namedPoints.resize(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int64_t at = points + std::int64_t(i) * kIKDataNamedPointSize;
            IKDataNamedPoint& p = data.namedPoints[std::size_t(i)];
            const char* name = nullptr;
            if (!r.Name(at + 16, &name) || !r.Name(at + 20, &p.joint)) return fail("named point name without terminator");
            p.name = TailName(name);
            p.x = r.F32(at + 4);
            p.y = r.F32(at + 8);
            p.z = r.F32(at + 12);
        }
    }

    // Preset items and fat scales share one 16-byte record, a joint name offset and three floats,
    // so one reader fills both.
    const auto readJointValues = [&r](std::int64_t field, std::vector<IKDataJointValue>& values) -> const char* {
        const std::int32_t count = r.S32(field + 4);
        std::int64_t at = 0;
        if (!r.Table(field, count, kIKDataRecordSize, &at)) return "preset table outside the block";
        values.resize(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int64_t item = at + std::int64_t(i) * kIKDataRecordSize;
            IKDataJointValue& v = values[std::size_t(i)];
            if (!r.Name(item, &v.joint)) return "preset joint name without terminator";
            v.x = r.F32(item + 4);
            v.y = r.F32(item + 8);
            v.z = r.F32(item + 12);
        }
        return nullptr;
    };
    // Items must be read before the presets, whose ranges are checked against presetItems.size().
    if ((failed = readJointValues(presetBlock + 4, data.presetItems))) return fail(failed);
    if ((failed = readJointValues(presetBlock + 28, data.fatScales))) return fail(failed);

    {
        const std::int32_t count = r.S32(presetBlock + 16);
        std::int64_t at = 0;
        if (!r.Table(presetBlock + 12, count, kIKDataRecordSize, &at)) return fail("preset table outside the block");
        data.presets.resize(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int64_t item = at + std::int64_t(i) * kIKDataRecordSize;
            IKDataPreset& p = data.presets[std::size_t(i)];
            const char* name = nullptr;
            if (!r.Name(item + 4, &name)) return fail("preset name without terminator");
            p.name = TailName(name);
            p.firstItem = r.S32(item + 8);
            p.itemCount = r.S32(item + 12);
            // With 10 items, a preset starting at 8 may have 2 items (8 + 2 = 10) but not 3. The
            // sum is made in 64 bits because two large 32-bit values could wrap and pass.
            if (p.firstItem < 0 || p.itemCount < 0 ||
                std::int64_t(p.firstItem) + p.itemCount > std::int64_t(data.presetItems.size()))
                return fail("preset items outside the item table");
        }
    }
    {
        const std::int32_t count = r.S32(presetBlock + 24);
        std::int64_t at = 0;
        if (!r.Table(presetBlock + 20, count, kIKDataRecordSize, &at)) return fail("angle sets outside the block");
        data.angleSets.resize(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int64_t item = at + std::int64_t(i) * kIKDataRecordSize;
            IKDataAngleSet& a = data.angleSets[std::size_t(i)];
            const char* name = nullptr;
            if (!r.Name(item + 4, &name)) return fail("angle set name without terminator");
            a.name = TailName(name);
            for (int k = 0; k < 4; ++k) a.degrees[k] = r.S16(item + 8 + 2 * k);
        }
    }
    // Only a block that was read to the end reaches out. The move leaves the name pointers valid,
    // as they point into the block and not into data.
    out = std::move(data);
    return nullptr;
}

}  // namespace

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
