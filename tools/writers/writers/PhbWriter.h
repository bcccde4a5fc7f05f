// Writes PHB images for the tests and the fuzz seeds, in either byte order, field by field
// (layout in kiva/phy/.../Controller/PhbFormat.txt): a header, objects of every kind with
// every record kind, and triangle-mesh blocks from the layout's grid builder (turned to
// big-endian here by their own layout, MeshBinary.txt).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace phbtest {

// Builds a binary image in one growing byte vector and lays object, shape, IK and cloth records
// into it. Take appends zeroed room and returns its offset, the writers fill fields at fixed
// distances from that offset, and Ref, List and RefList tie records together by distances measured
// from the referring field. Records are handled by offset and not by pointer because an append may
// move the vector's storage. Header comes first on an empty writer, child records exist before the
// list that names them, and Objects completes the image by filling the header's table. The byte
// order is fixed at construction and applied as values are put; mesh blocks alone are copied first
// and turned afterwards.
class PhbWriter {
public:
    explicit PhbWriter(bool bigEndian) : big_(bigEndian) {}

    std::vector<unsigned char> bytes;

    // Room for n zero bytes at the end, aligned; its offset.
    std::size_t Take(std::size_t n, std::size_t align = 4) {
        while (bytes.size() % align) bytes.push_back(0);
        // Read after the padding, so the offset is a multiple of align. With 70 bytes present and
        // align 4, two zeros are added, Take(8) returns 72 and the size becomes 80. Because the
        // room is zeroed, a writer may skip a field: a skipped reference reads as null and a
        // skipped list as empty.
        const std::size_t at = bytes.size();
        bytes.resize(at + n, 0);
        return at;
    }
    // Overwrites bytes that an earlier Take must already have made; it neither grows the vector
    // nor checks the range. The value is read as a little-endian host holds it, so big-endian
    // output is the same bytes reversed: 0x01020304 is stored as 01 02 03 04 in a big image and as
    // 04 03 02 01 in a little one.
    void Put(std::size_t at, const void* v, std::size_t width) {
        const auto* p = static_cast<const unsigned char*>(v);
        for (std::size_t i = 0; i < width; ++i) bytes[at + i] = big_ ? p[width - 1 - i] : p[i];
    }
    void U64(std::size_t at, std::uint64_t v) { Put(at, &v, 8); }
    void U32(std::size_t at, std::uint32_t v) { Put(at, &v, 4); }
    void F32(std::size_t at, float v) { Put(at, &v, 4); }
    void U16(std::size_t at, std::uint16_t v) { Put(at, &v, 2); }
    void Byte(std::size_t at, std::uint8_t v) { bytes[at] = v; }
    // count words of distinct values from seed.
    void Words(std::size_t at, int count, std::uint32_t seed) {
        // Each byte of the step is 1, so neighbouring words differ: seed 0x3A000000 with count 3
        // gives 3A000000, 3B010101 and 3C020202. The sum is unsigned and wraps.
        for (int i = 0; i < count; ++i) U32(at + 4 * std::size_t(i), seed + 0x01010101u * std::uint32_t(i));
    }
    // The 16-bit counterpart of Words: seed 0x1300 with count 4 gives 1300, 1401, 1502 and 1603,
    // each cut to 16 bits by the cast.
    void Halves(std::size_t at, int count, std::uint16_t seed) {
        for (int i = 0; i < count; ++i) U16(at + 2 * std::size_t(i), std::uint16_t(seed + 0x0101 * i));
    }
    // Stores target minus field as a signed 32-bit distance, so a backward reference is negative:
    // field 100 to target 40 stores -60, which is 0xFFFFFFC4. Target 0 stands for null. That
    // leaves offset 0 unusable as a target, which costs nothing once the header occupies it.
    void Ref(std::size_t field, std::size_t target) {
        U32(field, target ? std::uint32_t(std::int32_t(std::int64_t(target) - std::int64_t(field))) : 0);
    }
    // Fills eight bytes: the distance to the first element, measured from field itself, then the
    // count. With a count of 0 the distance is also 0, whatever first holds. The elements must lie
    // back to back from first, as records from a single Take do.
    void List(std::size_t field, std::size_t first, std::uint32_t count) {
        U32(field, count ? std::uint32_t(std::int32_t(std::int64_t(first) - std::int64_t(field))) : 0);
        U32(field + 4, count);
    }
    // Alignment 1 packs the text directly behind whatever was written last; the next Take with a
    // wider alignment restores it. The extra byte is the terminator, already zero from Take, so
    // only the characters are copied. Equal names are not shared: each call appends another copy.
    std::size_t Name(const std::string& text) {
        const std::size_t at = Take(text.size() + 1, 1);
        std::memcpy(bytes.data() + at, text.c_str(), text.size());
        return at;
    }
    // A reference list of the records; its elements are laid out now.
    void RefList(std::size_t field, const std::vector<std::size_t>& records) {
        // The list holds references and not the records, so the records may be scattered and of
        // different sizes. Each element's distance is measured from that element, not from the
        // list field. A record offset of 0 becomes a null element, and an empty vector leaves
        // distance and count at 0.
        const std::size_t first = Take(4 * records.size());
        for (std::size_t i = 0; i < records.size(); ++i) Ref(first + 4 * i, records[i]);
        List(field, first, std::uint32_t(records.size()));
    }
    // The header; the object table is filled by Objects.
    void Header(std::uint32_t version) {
        // Has to be the first Take on an empty writer, since everything below uses absolute
        // offsets from 0. The 68 bytes end with the eight-byte object list at 60, which reads as
        // an empty list until Objects fills it.
        Take(68);
        // Copied as characters, so the tag reads the same in both byte orders; byte 7 stays zero.
        std::memcpy(bytes.data(), "VRKTPHB", 7);
        U32(8, version);
        // A single byte, so a reader can pick the byte order before it reads any wider field other
        // than the version.
        Byte(12, big_ ? 1 : 0);
        // Filler whose bytes equal their own offsets in a big-endian image: 14 and 15 hold 0E 0F,
        // 16 to 23 hold 10 to 17, and so on. In a little-endian image each of these wide values is
        // reversed within its field, while the single bytes from 32 to 59 still equal their
        // offsets.
        U16(14, 0x0E0F);
        U64(16, 0x1011121314151617ull);
        U64(24, 0x18191A1B1C1D1E1Full);
        for (int i = 32; i < 60; ++i) Byte(std::size_t(i), std::uint8_t(i));
    }
    // Call it once all objects are laid out, because it needs their offsets; the order given is
    // the order in the table.
    void Objects(const std::vector<std::size_t>& objects) { RefList(60, objects); }
    // Writes the head shared by all object kinds and returns the record's offset. Size covers the
    // whole record, head included, and the callers here place their kind's own fields from offset
    // 24. The name is appended after the record, and an empty one still gets a reference, to an
    // empty string, where Shape would store null.
    std::size_t Object(std::uint32_t kind, const std::string& name, bool enabled, std::uint8_t lists,
                       std::size_t size) {
        const std::size_t o = Take(size);
        U32(o, kind);
        Ref(o + 4, Name(name));
        U32(o + 8, 0xA0A1A2A3u);
        Byte(o + 12, enabled ? 1 : 0);
        Byte(o + 13, lists);
        U32(o + 16, 0xB0B1B2B3u);
        return o;
    }
    // The common part of a shape record and room for its type's part.
    std::size_t Shape(std::uint32_t type, const std::string& name, const std::string& joint, std::size_t size,
                      const float position[3], const float angles[3]) {
        // The head takes 40 bytes, so size must be at least that and the type's own fields start
        // at 40. An empty name or joint becomes a null reference.
        const std::size_t s = Take(size);
        U32(s, type);
        Ref(s + 4, name.empty() ? 0 : Name(name));
        Ref(s + 8, joint.empty() ? 0 : Name(joint));
        U32(s + 12, 0xC0C1C2C3u);
        // Position fills 16 to 27 and the angles 28 to 39.
        for (int i = 0; i < 3; ++i) {
            F32(s + 16 + 4 * std::size_t(i), position[i]);
            F32(s + 28 + 4 * std::size_t(i), angles[i]);
        }
        return s;
    }
    // A grid binary (little-endian, from the builder) placed 16-aligned, in this writer's order.
    std::size_t Mesh(const unsigned char* grid, std::size_t size) {
        // The source must lie outside this writer's own vector, since Take may move the storage
        // before the copy. The offsets inside the block count from the block or its parts, so it
        // can be placed anywhere without being patched.
        const std::size_t g = Take(size, 16);
        std::memcpy(bytes.data() + g, grid, size);
        if (big_) MeshToBig(g);
        return g;
    }

private:
    // Reads in host order, so it gives the right number only for mesh fields that are still
    // little-endian. Calling it on a field that Swap has already turned would yield a wrong count
    // or offset.
    std::uint32_t Le32(std::size_t at) const {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    // Reverses each of count elements of width bytes in place. Doing it twice restores the
    // element, so every field has to be covered exactly once.
    void Swap(std::size_t at, int width, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i)
            for (int a = 0, b = width - 1; a < b; ++a, --b)
                std::swap(bytes[at + i * std::size_t(width) + std::size_t(a)], bytes[at + i * std::size_t(width) + std::size_t(b)]);
    }
    // Reads every count in little-endian before turning anything around.
    void MeshToBig(std::size_t g) {
        // These offsets and counts are kept in locals because the header words holding them are
        // reversed at the end, and the table swaps in between still need them.
        const std::uint32_t cellStarts = Le32(g + 20), cellBytes = Le32(g + 24), lists = Le32(g + 28),
                            listBytes = Le32(g + 32), table = Le32(g + 36), tableBytes = Le32(g + 40),
                            base = Le32(g + 44), collections = Le32(g + 52), vertexAt = Le32(g + 56),
                            vertices = Le32(g + 60), triangleAt = Le32(g + 96), triangles = Le32(g + 100);
        std::uint16_t items;
        std::memcpy(&items, bytes.data() + g + 108, 2);
        const std::uint32_t kinds = Le32(g + 112), sizes = Le32(g + 116), offsets = Le32(g + 120);
        for (std::uint32_t c = 0; c < collections; ++c) {
            // The table has 16 bytes per collection, and the first word is the collection's
            // distance from the base area. It is read here, inside the loop, so the table itself
            // must stay unturned until the loop is over.
            const std::size_t col = g + base + Le32(g + table + 16 * std::size_t(c));
            const std::uint32_t trees = Le32(col + 48), treeOffsets = Le32(col + 52), treeSizes = Le32(col + 56);
            for (std::uint32_t t = 0; t < trees; ++t) {
                // Tree offsets count from the collection. Their table is turned only after this
                // loop, for the same reason.
                const std::size_t tree = col + Le32(col + treeOffsets + 4 * std::size_t(t));
                const std::uint32_t nodes = Le32(tree + 12), nodeAt = Le32(tree + 16), ids = Le32(tree + 20),
                                    idAt = Le32(tree + 24);
                // Eight half-words per node, with one node more than the count: 3 nodes give 32
                // half-words, or 64 bytes.
                Swap(tree + nodeAt, 2, 8ull * (nodes + 1));
                Swap(tree + idAt, 2, ids);
                // Covers the words at 8 to 27, among them the four just read, which is why the
                // node and id arrays are located first.
                Swap(tree + 8, 4, 5);
                // Set only when a block is turned to big-endian, as are the bytes at 10 of a
                // collection and 14 of the block. Single bytes need no swap.
                bytes[tree + 28] = 1;
                Swap(tree + 32, 4, 8);
                Swap(tree + 64, 2, 2);
            }
            Swap(col + treeOffsets, 4, trees);
            Swap(col + treeSizes, 4, trees);
            Swap(col + 8, 2, 1);
            bytes[col + 10] = 1;
            Swap(col + 12, 4, 1);
            Swap(col + 16, 4, 8);
            // The tree count and the two table offsets themselves; from here on this collection
            // can no longer be walked with Le32.
            Swap(col + 48, 4, 3);
            Swap(col + 60, 2, 2);
        }
        // Sizes stored in bytes become element counts by dividing by the element width, so 40
        // bytes of cell starts are 10 words.
        Swap(g + cellStarts, 4, cellBytes / 4);
        Swap(g + lists, 2, listBytes / 2);
        Swap(g + table, 4, tableBytes / 4);
        // Four half-words per triangle and three floats per vertex: 2 triangles are 8 half-words,
        // 2 vertices are 6 words.
        Swap(g + triangleAt, 2, 4ull * triangles);
        Swap(g + vertexAt, 4, 3ull * vertices);
        if (items) {
            Swap(g + kinds, 2, items);
            Swap(g + sizes, 4, items);
            Swap(g + offsets, 4, items);
        }
        // The block's header goes last, in runs of equal width that follow its layout without
        // overlap. The run at 104 includes the item count at 108, and the twelve words from 16
        // include most of the offsets read at the start.
        Swap(g + 8, 4, 1);
        Swap(g + 12, 2, 1);
        bytes[g + 14] = 1;
        Swap(g + 16, 4, 12);
        Swap(g + 64, 4, 8);
        Swap(g + 96, 4, 2);
        Swap(g + 104, 2, 3);
        Swap(g + 112, 4, 3);
    }

    // Fixed for the whole image, since the header's flag byte speaks for all of it; Put, Header
    // and Mesh consult it.
    bool big_;
};

// IK object records by their kind fields (IkRecordFormat.txt beside the IK objects).
struct FootPlacementFields {
    // In these field structs an empty joint or object name is written as a null reference, as
    // fourth is by default.
    std::string name = "foot", hip = "hip", knee = "knee", ankle = "ankle", fourth = "";
    float hinge[3] = {0, 0, 1}, endOffset[3] = {0, -0.5f, 0}, ankleOffset[3] = {0, 0.1f, 0},
          probeOffset[3] = {0.1f, 0.05f, 0}, footUp[3] = {0, 1, 0}, upper[3] = {30, 30, 30},
          lower[3] = {-30, -30, -30};
    float rayStart = 0.5f, rayLength = 1.0f, blendTime = 0.1f, kept[2] = {0.25f, 0.75f}, heightStep = 0.2f;
    bool hasScale = false;
    float scale[3] = {1, 1, 1};
};
struct FootFixationFields {
    std::string name = "fix", hip = "hip", knee = "knee", ankle = "ankle";
    float hinge[3] = {0, 0, 1};
};
// The head of an IK record differs from that of Object: the name reference comes first and the
// kind is a byte at 8. Bytes 9 to 11 are left for the caller's flags, and the kind's own fields
// start at 12. An empty name gives a null reference.
inline std::size_t IKObjectHead(PhbWriter& w, std::uint8_t kind, const std::string& name, std::size_t size) {
    const std::size_t o = w.Take(size);
    w.Ref(o, name.empty() ? 0 : w.Name(name));
    w.U32(o + 4, 0x1C1C1C1Cu);
    w.Byte(o + 8, kind);
    return o;
}
inline void Vec3(PhbWriter& w, std::size_t at, const float v[3]) {
    for (int i = 0; i < 3; ++i) w.F32(at + 4 * std::size_t(i), v[i]);
}
// Appends the joint's name and points field at it, or stores null for an empty name. The record
// holding field must already be taken, because the name lands behind it.
inline void JointRef(PhbWriter& w, std::size_t field, const std::string& joint) {
    w.Ref(field, joint.empty() ? 0 : w.Name(joint));
}
inline std::size_t WriteFootPlacement(PhbWriter& w, const FootPlacementFields& f) {
    // The scale decides both the record's length and the flag byte at 9, so the two have to agree:
    // the vector at 148 to 159 exists only in the 160-byte form. Words not set here, such as the
    // one at 116, stay zero.
    const std::size_t o = IKObjectHead(w, 6, f.name, f.hasScale ? 160 : 140);
    w.Byte(o + 9, f.hasScale ? 1 : 0);
    JointRef(w, o + 12, f.hip), JointRef(w, o + 16, f.knee), JointRef(w, o + 20, f.ankle), JointRef(w, o + 24, f.fourth);
    Vec3(w, o + 28, f.hinge), Vec3(w, o + 40, f.endOffset), Vec3(w, o + 52, f.ankleOffset);
    Vec3(w, o + 64, f.probeOffset), Vec3(w, o + 76, f.footUp), Vec3(w, o + 88, f.upper), Vec3(w, o + 100, f.lower);
    w.F32(o + 112, f.rayStart), w.F32(o + 120, f.rayLength), w.F32(o + 124, f.blendTime);
    w.F32(o + 128, f.kept[0]), w.F32(o + 132, f.kept[1]), w.F32(o + 136, f.heightStep);
    if (f.hasScale) Vec3(w, o + 148, f.scale);
    return o;
}
inline std::size_t WriteFootFixation(PhbWriter& w, const FootFixationFields& f) {
    const std::size_t o = IKObjectHead(w, 7, f.name, 36);
    JointRef(w, o + 12, f.hip), JointRef(w, o + 16, f.knee), JointRef(w, o + 20, f.ankle);
    Vec3(w, o + 24, f.hinge);
    return o;
}

// A leg entry of the hip kinds: a foot placement record with the leg's fields.
struct HipLegFields {
    std::string name = "leg", hip = "hip", ankle = "ankle";
    float ankleOffset[3] = {0, 0.1f, 0};
    float rayStart = 0.5f, rayLength = 2.0f;
};
// Goes through the foot placement writer, so a leg has kind 6 and the 140-byte form. The knee is
// emptied explicitly because its default is a real name; the fields not copied, such as the blend
// time and height step, keep the foot placement defaults.
inline std::size_t WriteHipLeg(PhbWriter& w, const HipLegFields& f) {
    FootPlacementFields foot;
    foot.name = f.name, foot.hip = f.hip, foot.knee = "", foot.ankle = f.ankle;
    for (int i = 0; i < 3; ++i) foot.ankleOffset[i] = f.ankleOffset[i];
    foot.rayStart = f.rayStart, foot.rayLength = f.rayLength;
    return WriteFootPlacement(w, foot);
}
struct HipAdjustmentFields {
    std::string name = "hips", hip = "pelvis";
    float blendTime = 0.0f, threshold = 0.0f;
    bool allowRaise = true;
    std::uint8_t flags = 0;
};
// The legs are offsets of records already written, for instance by WriteHipLeg. RefList places the
// reference array behind this record and fills only the eight bytes at 24.
inline std::size_t WriteHipAdjustment(PhbWriter& w, const HipAdjustmentFields& f, const std::vector<std::size_t>& legs) {
    const std::size_t o = IKObjectHead(w, 10, f.name, 36);
    JointRef(w, o + 12, f.hip);
    w.F32(o + 16, f.blendTime), w.F32(o + 20, f.threshold);
    w.RefList(o + 24, legs);
    w.Byte(o + 32, f.allowRaise ? 1 : 0), w.Byte(o + 33, f.flags);
    return o;
}
struct HipRotateFields {
    std::string name = "tilt", hip = "pelvis";
    float factor = 1.0f;
};
// Takes legs in the same way as WriteHipAdjustment, but its list sits at 20 and ends the 28-byte
// record.
inline std::size_t WriteHipRotate(PhbWriter& w, const HipRotateFields& f, const std::vector<std::size_t>& legs) {
    const std::size_t o = IKObjectHead(w, 11, f.name, 28);
    JointRef(w, o + 12, f.hip);
    w.F32(o + 16, f.factor);
    w.RefList(o + 20, legs);
    return o;
}

struct JointPlacementFields {
    std::string name = "toe", contactJoint = "", joint = "ankle";
    float hinge[3] = {0, 0, 1}, contactOffset[3] = {0.1f, -0.1f, 0}, raiseOffset[3] = {0, 0.02f, 0},
          probeOffset[3] = {0, 0.05f, 0}, orientation[3] = {0, 0, 0};
    float rayStart = 0.5f, rayLength = 2.0f, upper = 180.0f, lower = 0.0f, blendTime = 0.0f, kept = 0.25f;
    bool acrossHinge = false;
};
inline std::size_t WriteJointPlacement(PhbWriter& w, const JointPlacementFields& f) {
    // The word at 84, between the ray's start and length, stays zero, just as the one at 116 does
    // in a foot placement.
    const std::size_t o = IKObjectHead(w, 9, f.name, 112);
    JointRef(w, o + 12, f.contactJoint), JointRef(w, o + 16, f.joint);
    Vec3(w, o + 20, f.hinge), Vec3(w, o + 32, f.contactOffset), Vec3(w, o + 44, f.raiseOffset);
    Vec3(w, o + 56, f.probeOffset), Vec3(w, o + 68, f.orientation);
    w.F32(o + 80, f.rayStart), w.F32(o + 88, f.rayLength), w.F32(o + 92, f.upper), w.F32(o + 96, f.lower);
    w.F32(o + 100, f.blendTime), w.F32(o + 104, f.kept);
    w.Byte(o + 108, f.acrossHinge ? 1 : 0);
    return o;
}
struct TwoJointFields {
    std::string name = "arm", root = "hip", middle = "knee", end = "ankle";
    float hinge[3] = {0, 0, 1}, endOffset[3] = {0, -0.5f, 0};
};
inline std::size_t WriteTwoJoint(PhbWriter& w, const TwoJointFields& f) {
    const std::size_t o = IKObjectHead(w, 1, f.name, 48);
    JointRef(w, o + 12, f.root), JointRef(w, o + 16, f.middle), JointRef(w, o + 20, f.end);
    Vec3(w, o + 24, f.hinge), Vec3(w, o + 36, f.endOffset);
    return o;
}
struct JointFixationFields {
    std::string name = "hold", aimed = "knee", fixed = "ankle";
    std::uint32_t keepPosition = 0;
};
inline std::size_t WriteJointFixation(PhbWriter& w, const JointFixationFields& f) {
    const std::size_t o = IKObjectHead(w, 8, f.name, 24);
    JointRef(w, o + 12, f.aimed), JointRef(w, o + 16, f.fixed);
    w.U32(o + 20, f.keepPosition);
    return o;
}

// A chain joint of a constraint direction; poses by their record order (corner azimuth +,
// elevation -; azimuth +; corner +, +; corner -, -; azimuth -; corner -, +; elevation -;
// elevation +).
struct DirectionChainFields {
    std::string joint = "jaw";
    float poses[8][3] = {};
    std::int32_t mode = 0;
};
inline std::size_t WriteDirectionChainJoint(PhbWriter& w, const DirectionChainFields& f) {
    // A nested entry is written with kind 0 and no name; the list that refers to it gives it its
    // meaning. Eight poses of 12 bytes run from 16 to 111, which puts the mode at 112.
    const std::size_t o = IKObjectHead(w, 0, "", 116);
    JointRef(w, o + 12, f.joint);
    for (std::size_t i = 0; i < 8; ++i) Vec3(w, o + 16 + 12 * i, f.poses[i]);
    w.U32(o + 112, std::uint32_t(f.mode));
    return o;
}
struct ConstraintDirectionFields {
    std::string name = "aim", aimed = "neck", forward = "head";
    float originOffset[3] = {0, 0, 0};
    float elevationLower = -60, elevationUpper = 60, azimuthLower = -60, azimuthUpper = 60;
    float maxSpeed = 90, acceleration = 100000;
    std::int32_t axis = 2, interval = 0;
    float elevationCornerStart = 1, azimuthCornerStart = 1;
};
inline std::size_t WriteConstraintDirection(PhbWriter& w, const ConstraintDirectionFields& f,
                                            const std::vector<std::size_t>& chain) {
    // The chain holds offsets from WriteDirectionChainJoint, made beforehand. The word at 56,
    // between the azimuth limits and the speed, is left zero.
    const std::size_t o = IKObjectHead(w, 4, f.name, 84);
    w.RefList(o + 12, chain);
    JointRef(w, o + 20, f.aimed), JointRef(w, o + 24, f.forward);
    Vec3(w, o + 28, f.originOffset);
    w.F32(o + 40, f.elevationLower), w.F32(o + 44, f.elevationUpper);
    w.F32(o + 48, f.azimuthLower), w.F32(o + 52, f.azimuthUpper);
    w.F32(o + 60, f.maxSpeed), w.F32(o + 64, f.acceleration);
    w.U32(o + 68, std::uint32_t(f.axis)), w.U32(o + 72, std::uint32_t(f.interval));
    w.F32(o + 76, f.elevationCornerStart), w.F32(o + 80, f.azimuthCornerStart);
    return o;
}

// A cloth chain object (kind 4) of particle chains: each chain's particles follow their
// joints by name, the first one pinned to its joint (a pin constraint) and every next one
// hanging from the one before; link springs and the stretch limit on, no chain-wide
// collisions, options or bones.
struct ClothParticleFields {
    std::string joint;
    float radius = 0.05f, windScale = 1.0f, forceScale = 1.0f;
};
struct ClothChainFields {
    std::uint8_t iterations = 4;
    float gravity = 0.35f, stiffness = 0.5f, damping = 0.4f, stretch = 1.2f, horizontal = 1.0f, maxSpeed = 0.0f;
    std::vector<ClothParticleFields> particles;
};
inline std::size_t WriteClothChainObject(PhbWriter& w, const std::string& name, bool enabled,
                                         const std::vector<ClothChainFields>& chains) {
    const std::size_t o = w.Object(4, name, enabled, 0, 60);
    // All chains come from one Take, because the object's list expects 68-byte records back to
    // back. Particles and names appended during the loop land behind them.
    const std::size_t first = w.Take(68 * chains.size());
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const ClothChainFields& f = chains[c];
        const std::size_t chain = first + 68 * c;
        const std::size_t particles = w.Take(36 * f.particles.size());
        for (std::size_t i = 0; i < f.particles.size(); ++i) {
            const std::size_t p = particles + 36 * i;
            // Bytes 4 to 19 of the particle are left zero, which makes its two reference lists
            // empty.
            JointRef(w, p, f.particles[i].joint);
            w.F32(p + 20, f.particles[i].radius);
            w.F32(p + 24, f.particles[i].windScale);
            w.F32(p + 28, f.particles[i].forceScale);
        }
        w.List(chain + 8, particles, std::uint32_t(f.particles.size()));
        w.F32(chain + 24, f.gravity), w.F32(chain + 28, f.stiffness), w.F32(chain + 32, f.damping);
        w.F32(chain + 36, f.stretch), w.F32(chain + 44, f.horizontal), w.F32(chain + 52, f.maxSpeed);
        // Bytes 48 and 49 are the switches for the link springs and the stretch limit. The chain's
        // lists at 16 and 56 and its reference at 64 are not written, so they stay empty and null.
        w.Byte(chain + 48, 1), w.Byte(chain + 49, 1), w.Byte(chain + 50, f.iterations);
    }
    w.List(o + 24, first, std::uint32_t(chains.size()));
    // Pins (type 1): chain c's particle 0 held on its own joint, no offset.
    std::vector<std::size_t> pins;
    for (std::size_t c = 0; c < chains.size(); ++c) {
        // A chain without particles has nothing to pin, but it still counts in the numbering: with
        // an empty chain 0 and a filled chain 1, the only pin names chain 1.
        if (chains[c].particles.empty()) continue;
        const std::size_t pin = w.Take(32);
        w.U16(pin + 8, 1);
        w.U16(pin + 12, std::uint16_t(c)), w.U16(pin + 14, 0);
        JointRef(w, pin + 16, chains[c].particles[0].joint);
        pins.push_back(pin);
    }
    // Pins are separate records reached through references, unlike the chains, which sit in one
    // array. The list at 32 stays empty.
    w.RefList(o + 40, pins);
    return o;
}

// A look-at joint entry; poses by their record order (left-up, left, left-down, right-up,
// right, right-down, up, down), degrees.
struct LookAtJointFields {
    std::string joint = "neck";
    float poses[8][3] = {};
    std::int32_t delay = 0;
};
inline std::size_t WriteLookAtJoint(PhbWriter& w, const LookAtJointFields& f) {
    // Same 116-byte layout as a direction chain joint, with the delay in the last word; only the
    // order of the poses differs.
    const std::size_t o = IKObjectHead(w, 0, "", 116);
    JointRef(w, o + 12, f.joint);
    for (std::size_t i = 0; i < 8; ++i) Vec3(w, o + 16 + 12 * i, f.poses[i]);
    w.U32(o + 112, std::uint32_t(f.delay));
    return o;
}
// Angles in degrees; limits and radii signed (up and right negative).
struct LookAtFields {
    std::string name = "look", reference = "head", listed = "";
    float eyeOffset[3] = {0, 0, 0};
    float deadZone[4] = {-2, 2, -2, 2}, arrive[4] = {-10, 10, -10, 10}, limits[4] = {-60, 60, -60, 60};
    float maxSpeed = 180, wrapMargin = 10, acceleration = 100000;
    std::int32_t retargetMax = 0, retargetMin = 0;
    float minSpeed = 0, edgeEase = 0.3f, pitchOffset = 0, yawOffset = 0;
    std::int32_t debugAxis = 2;
    float cornerStartPitch = 1, cornerStartYaw = 1;
    bool options = false;
    std::uint8_t optionBits = 0;
    float centreEase = 1, nearAcceleration = 0, farDistance = 90, nearDistance = 0;
    std::uint8_t reversalMode = 0;
    float reversalThreshold = 1, reversalValue = 0;
};
inline std::size_t WriteLookAt(PhbWriter& w, const LookAtFields& f, const std::vector<std::size_t>& joints) {
    // As with the foot placement's scale, the option block changes both the length and a flag
    // byte, here at 10. Fields from 140 on may be written only in the 168-byte form, since the
    // shorter record ends there.
    const std::size_t o = IKObjectHead(w, 2, f.name, f.options ? 168 : 140);
    w.Byte(o + 10, f.options ? 1 : 0);
    w.RefList(o + 12, joints);
    JointRef(w, o + 20, f.reference);
    Vec3(w, o + 24, f.eyeOffset);
    for (std::size_t i = 0; i < 4; ++i) {
        // Three runs of four floats, at 36, 52 and 68; the last one ends where the speed begins,
        // at 84.
        w.F32(o + 36 + 4 * i, f.deadZone[i]), w.F32(o + 52 + 4 * i, f.arrive[i]), w.F32(o + 68 + 4 * i, f.limits[i]);
    }
    w.F32(o + 84, f.maxSpeed), w.F32(o + 88, f.wrapMargin), w.F32(o + 92, f.acceleration);
    w.U32(o + 96, std::uint32_t(f.retargetMax)), w.U32(o + 100, std::uint32_t(f.retargetMin));
    w.F32(o + 104, f.minSpeed), w.F32(o + 108, f.edgeEase);
    JointRef(w, o + 112, f.listed);
    w.F32(o + 116, f.pitchOffset), w.F32(o + 120, f.yawOffset);
    w.U32(o + 124, std::uint32_t(f.debugAxis));
    w.F32(o + 128, f.cornerStartPitch), w.F32(o + 132, f.cornerStartYaw);
    w.Byte(o + 136, f.optionBits);
    if (f.options) {
        w.F32(o + 140, f.centreEase), w.F32(o + 144, f.nearAcceleration), w.F32(o + 148, f.farDistance);
        w.F32(o + 152, f.nearDistance), w.Byte(o + 156, f.reversalMode);
        w.F32(o + 160, f.reversalThreshold), w.F32(o + 164, f.reversalValue);
    }
    return o;
}

// Offsets of the records the tests look at in the image WriteEveryKind makes.
struct EveryKind {
    // Each is an offset into the writer's bytes; meshBlock is 0 when no grid was given. ikList is
    // the offset of the list field, not of its elements.
    std::size_t sphere, box, capsule, cylinder, plane, mesh, meshBlock, ellipsoid, lockPlane, twoJointCapsule,
        threePointPlane, type6, type9, ikList;
    // Spans of records of unknown kinds or types, which the conversion leaves as written.
    std::vector<std::pair<std::size_t, std::size_t>> untouched;
};

// One object of every kind 1 to 9 (and one of kind 12, which readers skip) holding every
// record kind: shapes of every type, chains, capsule chains, constraints, forces, IK objects
// with nested lists, wind elements, kind 3 and 5 items. grid is a little-endian grid binary.
inline EveryKind WriteEveryKind(PhbWriter& w, std::uint32_t version, const unsigned char* grid, std::size_t gridSize) {
    EveryKind k{};
    // Nothing may be taken before this, because Header writes from offset 0.
    w.Header(version);
    const float at[3] = {0.5f, 1.0f, -0.25f}, turn[3] = {0.1f, 0.2f, 0.3f}, none[3] = {0, 0, 0};
    auto sphere = [&](const std::string& name, std::uint8_t inside) {
        const std::size_t s = w.Shape(1, name, "joint_a", 60, at, turn);
        w.F32(s + 40, 0.75f);
        w.F32(s + 44, 0.3f);
        w.F32(s + 48, 0.6f);
        w.U32(s + 52, 1);
        w.Byte(s + 56, inside);
        return s;
    };
    auto capsule = [&](const std::string& name) {
        const std::size_t s = w.Shape(3, name, "joint_a", 64, at, turn);
        w.F32(s + 40, 0.2f);
        w.F32(s + 44, 2.0f);
        w.Words(s + 48, 3, 0x3A000000u);
        w.Byte(s + 60, 0);
        return s;
    };
    // Kind 1: a static body of every rigid type, the two unbuildable ones and an empty entry.
    k.sphere = sphere("ball", 0);
    k.box = w.Shape(2, "crate", "joint_a", 52, at, turn);
    w.F32(k.box + 40, 1), w.F32(k.box + 44, 2), w.F32(k.box + 48, 3);
    k.capsule = capsule("limb_w");
    k.cylinder = w.Shape(4, "drum", "", 48, at, none);
    w.F32(k.cylinder + 40, 0.5f), w.F32(k.cylinder + 44, 1.5f);
    k.plane = w.Shape(7, "ground", "joint_a", 60, at, turn);
    w.Words(k.plane + 40, 3, 0x07000000u);
    w.Byte(k.plane + 52, 2);
    w.F32(k.plane + 56, 3.5f);
    // Without a grid the offset is 0, so the mesh shape's reference at 40 is written as null.
    k.meshBlock = grid ? w.Mesh(grid, gridSize) : 0;
    k.mesh = w.Shape(10, "terrain", "", 44, none, none);
    w.Ref(k.mesh + 40, k.meshBlock);
    k.type6 = w.Shape(6, "six", "", 52, none, none);
    w.Words(k.type6 + 40, 3, 0x06000000u);
    k.type9 = w.Shape(9, "nine", "", 40, none, none);
    const std::size_t body = w.Object(1, "body", true, 2, 48);
    {
        // The final 0 becomes a null shape reference, yet that ninth entry still gets its group
        // name and word like the other eight.
        const std::size_t shapes[] = {k.sphere, k.box, k.capsule, k.cylinder, k.plane, k.mesh, k.type6, k.type9, 0};
        // The entry table is taken before the names, which the loop appends behind it, so the nine
        // 12-byte entries stay contiguous.
        const std::size_t first = w.Take(12 * 9);
        for (int i = 0; i < 9; ++i) {
            w.Ref(first + 12 * std::size_t(i), shapes[i]);
            w.Ref(first + 12 * std::size_t(i) + 4, w.Name("group"));
            w.U32(first + 12 * std::size_t(i) + 8, 0x0C0C0C00u + std::uint32_t(i));
        }
        w.List(body + 24, first, 9);
        const std::size_t words = w.Take(8);
        w.Words(words, 2, 0x32000000u);
        w.List(body + 32, words, 2);
        const std::size_t extra = w.Take(32);
        w.U32(extra, 0x40404040u);
        for (int i = 4; i < 32; ++i) w.Byte(extra + std::size_t(i), std::uint8_t(i));
        w.List(body + 40, extra, 1);
    }
    // Kind 2: an overlap volume.
    const std::size_t overlap = w.Object(2, "volume", true, 1, 40);
    {
        const std::size_t entry = w.Take(12);
        // Only the shape reference of this entry is set; its other eight bytes stay zero.
        w.Ref(entry, sphere("sensor", 1));
        w.List(overlap + 24, entry, 1);
        const std::size_t words = w.Take(4);
        w.U32(words, 0x22222222u);
        w.List(overlap + 32, words, 1);
    }
    // Kind 3: an element with an ellipsoid and two link items (one of an unknown type).
    const std::size_t three = w.Object(3, "links", false, 0, 40);
    {
        k.ellipsoid = w.Shape(5, "belly", "joint_b", 68, at, turn);
        w.F32(k.ellipsoid + 40, 1), w.F32(k.ellipsoid + 44, 2), w.F32(k.ellipsoid + 48, 0.5f);
        w.Words(k.ellipsoid + 52, 3, 0x05000000u);
        w.Byte(k.ellipsoid + 64, 1);
        const std::size_t e = w.Take(92);
        w.Words(e, 19, 0x03000000u);
        // The 19 words fill 0 to 75, so the shape list follows directly at 76.
        w.RefList(e + 76, {k.ellipsoid});
        w.Byte(e + 84, 0x84);
        w.List(three + 24, e, 1);
        const std::size_t link = w.Take(72);
        w.Words(link, 2, 0x0A000000u);
        w.U32(link + 8, 1);
        w.U16(link + 12, 0x1213), w.U16(link + 14, 0x1415);
        w.Byte(link + 16, 0x16);
        w.Words(link + 24, 12, 0x0B000000u);
        const std::size_t odd = w.Take(16);
        w.U32(odd, 0x99999999u);
        w.U32(odd + 8, 7);
        // Only the type word at 8 is listed, not the whole record. The reader's known item beside
        // it carries type 1 there.
        k.untouched.push_back({odd + 8, 4});
        w.RefList(three + 32, {link, odd});
    }
    // Kind 4: a chain and a capsule chain with their collisions, forces and constraints.
    const std::size_t chains = w.Object(4, "hair", true, 0, 60);
    {
        // The record grows with its type's words after a 16-byte head: force(1, 4) takes 32 bytes
        // and force(2, 14) takes 72.
        auto force = [&](std::uint8_t type, int words) {
            const std::size_t f = w.Take(16 + 4 * std::size_t(words));
            w.Words(f, 2, 0xF0000000u);
            w.Ref(f + 8, w.Name("joint_a"));
            w.Byte(f + 12, type);
            w.Words(f + 16, words, 0xF1000000u + type);
            return f;
        };
        auto pose = [&]() {
            const std::size_t p = w.Take(28);
            w.Words(p, 7, 0x0F000000u);
            return p;
        };
        // Returns a separate eight-byte list header, because the chain refers to its bones through
        // a Ref at 64 and not through a list field of its own.
        auto bones = [&]() {
            const std::size_t list = w.Take(8);
            const std::size_t b = w.Take(52);
            w.U16(b, 1);
            w.Words(b + 4, 12, 0x0B0B0000u);
            w.List(list, b, 1);
            return list;
        };
        k.lockPlane = w.Shape(8, "lock", "joint_b", 40, at, turn);
        k.twoJointCapsule = w.Shape(11, "arm_w", "joint_a", 76, at, none);
        w.Ref(k.twoJointCapsule + 40, w.Name("joint_b"));
        w.F32(k.twoJointCapsule + 44, 0), w.F32(k.twoJointCapsule + 48, -1), w.F32(k.twoJointCapsule + 52, 0);
        w.F32(k.twoJointCapsule + 56, 0.25f);
        w.Words(k.twoJointCapsule + 60, 3, 0x11000000u);
        w.Byte(k.twoJointCapsule + 72, 1);
        k.threePointPlane = w.Shape(12, "_w", "joint_a", 88, at, none);
        w.Ref(k.threePointPlane + 40, w.Name("joint_b"));
        w.F32(k.threePointPlane + 44, 1);
        w.Ref(k.threePointPlane + 56, w.Name("joint_c"));
        w.F32(k.threePointPlane + 68, 1);
        w.Words(k.threePointPlane + 72, 3, 0x12000000u);
        w.Byte(k.threePointPlane + 84, 2);

        const std::size_t chain = w.Take(68);
        w.Words(chain, 2, 0x40000000u);
        const std::size_t particles = w.Take(72);
        for (int i = 0; i < 2; ++i) {
            const std::size_t p = particles + 36 * std::size_t(i);
            w.Ref(p, w.Name(i ? "hair_1" : "hair_0"));
            // Particle 0 carries the lock plane and particle 1 an empty list, so both cases occur
            // in one chain.
            w.RefList(p + 4, i ? std::vector<std::size_t>{} : std::vector<std::size_t>{k.lockPlane});
            w.RefList(p + 12, {force(1, 4)});
            w.Words(p + 20, 4, 0x50000000u);
        }
        w.List(chain + 8, particles, 2);
        w.RefList(chain + 16, {k.twoJointCapsule});
        w.Words(chain + 24, 4, 0x24000000u);
        w.Byte(chain + 40, 0x40);
        w.F32(chain + 44, 4.5f);
        w.Byte(chain + 48, 1), w.Byte(chain + 49, 0), w.Byte(chain + 50, 2), w.Byte(chain + 51, 3);
        w.F32(chain + 52, 5.5f);
        const std::size_t options = w.Take(32);
        w.Words(options, 3, 0x60000000u);
        w.U32(options + 12, 5);
        w.U16(options + 16, 0);
        w.F32(options + 20, 0.5f);
        w.Ref(options + 24, pose());
        w.U32(options + 28, 0x61616161u);
        w.List(chain + 56, options, 1);
        w.Ref(chain + 64, bones());
        w.List(chains + 24, chain, 1);
        w.RefList(chains + 32, {force(2, 14)});
        std::vector<std::size_t> constraints;
        for (std::uint16_t type = 1; type <= 3; ++type) {
            const std::size_t c = w.Take(40);
            w.Words(c, 2, 0xC0000000u);
            w.U16(c + 8, type);
            // Type 2 uses four half-words at 12 to 19. The other types use two and keep 16 to 19
            // for a joint reference, so for them a longer run would be overwritten by the Ref
            // below.
            w.Halves(c + 12, type == 2 ? 4 : 2, 0x1300);
            if (type != 2) w.Ref(c + 16, w.Name("joint_c"));
            // From 20 on, types 1, 2 and 3 have 3, 2 and 5 words and so end at 32, 28 and 40; the
            // 40 bytes taken fit the longest.
            w.Words(c + 20, type == 1 ? 3 : type == 2 ? 2 : 5, 0xC1000000u);
            constraints.push_back(c);
        }
        w.RefList(chains + 40, constraints);
        w.Byte(chains + 48, 2);
        const std::size_t capsuleChain = w.Take(112);
        w.Words(capsuleChain, 2, 0x70000000u);
        const std::size_t cp = w.Take(64);
        w.Ref(cp, w.Name("tail_0"));
        // Empty lists are written on purpose here and give the same zeros as leaving the fields
        // alone.
        w.RefList(cp + 4, {});
        w.RefList(cp + 12, {});
        w.Words(cp + 20, 4, 0x71000000u);
        w.Words(cp + 36, 3, 0x72000000u);
        w.Byte(cp + 48, 1);
        w.Ref(cp + 52, pose());
        w.List(capsuleChain + 8, cp, 1);
        const std::size_t segment = w.Take(36);
        w.Words(segment, 5, 0x73000000u);
        w.Byte(segment + 20, 5);
        w.F32(segment + 24, 0.125f);
        w.List(capsuleChain + 16, segment, 1);
        w.U32(capsuleChain + 24, 1);
        w.RefList(capsuleChain + 28, {k.threePointPlane});
        w.Words(capsuleChain + 36, 5, 0x74000000u);
        w.Byte(capsuleChain + 56, 1);
        w.Words(capsuleChain + 60, 2, 0x75000000u);
        const std::size_t pairs = w.Take(4);
        w.U16(pairs, 0), w.U16(pairs + 2, 1);
        // The count is in half-words, so the single pair 0, 1 is stored as 2.
        w.List(capsuleChain + 68, pairs, 2);
        const std::size_t bone = w.Take(52);
        w.U16(bone, 0xFFFF);
        w.Words(bone + 4, 12, 0x76000000u);
        w.List(capsuleChain + 76, bone, 1);
        w.List(chains + 52, capsuleChain, 1);
    }
    // Kind 5: an element with both item types, a plane, five half-word lists and a force.
    const std::size_t five = w.Object(5, "five", false, 0, 40);
    {
        const std::size_t e = w.Take(124);
        const std::size_t item1 = w.Take(16);
        w.Words(item1, 3, 0x51000000u);
        w.Byte(item1 + 12, 1);
        const std::size_t item2 = w.Take(44);
        w.Words(item2, 3, 0x52000000u);
        w.Byte(item2 + 12, 2);
        const std::size_t halves = w.Take(4);
        w.Halves(halves, 2, 0x5300);
        w.List(item2 + 16, halves, 2);
        w.Words(item2 + 24, 5, 0x54000000u);
        // The items have different lengths, 16 and 44 bytes, told apart by the type byte at 12;
        // references make the mix possible.
        w.RefList(e, {item1, item2});
        const std::size_t plane = w.Shape(7, "floor", "joint_a", 60, at, turn);
        w.Byte(plane + 52, 3);
        w.F32(plane + 56, 2.0f);
        w.RefList(e + 8, {plane});
        for (int l = 0; l < 5; ++l) {
            const std::size_t h = w.Take(4);
            w.Halves(h, 2, std::uint16_t(0x5500 + 0x10 * l));
            // Five lists of eight bytes run from 16 to 55, and the words that follow start right
            // after them at 56.
            w.List(e + 16 + 8 * std::size_t(l), h, 2);
        }
        w.Words(e + 56, 10, 0x56000000u);
        w.Halves(e + 96, 4, 0x5700);
        for (int i = 104; i < 124; ++i) w.Byte(e + std::size_t(i), std::uint8_t(i));
        w.List(five + 24, e, 1);
        const std::size_t f = w.Take(32);
        w.Words(f, 2, 0x58000000u);
        w.Byte(f + 12, 3);
        w.Words(f + 16, 4, 0x59000000u);
        // A force head with type 9 and no words behind it, next to the type 3 force.
        const std::size_t unknown = w.Take(16);
        w.U32(unknown, 0x5A5A5A5Au);
        w.Byte(unknown + 12, 9);
        w.RefList(five + 32, {f, unknown});
    }
    // Kind 6.
    const std::size_t six = w.Object(6, "six", false, 0, 56);
    {
        w.RefList(six + 24, {capsule("spare")});
        w.U32(six + 32, 0x66666666u);
        const std::size_t a = w.Take(8), b = w.Take(4);
        w.Words(a, 2, 0x67000000u);
        w.Words(b, 1, 0x68000000u);
        w.List(six + 40, a, 2);
        w.List(six + 48, b, 1);
    }
    // Kind 7: IK objects of every type, with nested lists.
    const std::size_t ik = w.Object(7, "ik", true, 0, 36);
    {
        auto object = [&](std::uint8_t type, std::size_t size, std::uint8_t b9, std::uint8_t b10) {
            const std::size_t o = w.Take(size);
            // Words fills both head words first and the name reference then replaces the one at 0,
            // so the order matters; the word at 4 keeps its pattern.
            w.Words(o, 2, 0x1C000000u + type);
            w.Ref(o, w.Name("ik_" + std::to_string(type)));
            w.Byte(o + 8, type), w.Byte(o + 9, b9), w.Byte(o + 10, b10);
            return o;
        };
        // Joint names where the kind has them.
        auto joints = [&](std::size_t o, std::initializer_list<std::size_t> fields) {
            // Names come from the field offset, so the reference at 12 leads to joint_12. Call it
            // after the Words that cover the same range, or the pattern would overwrite the
            // references.
            for (std::size_t f : fields) w.Ref(o + f, w.Name("joint_" + std::to_string(f)));
        };
        const std::size_t two = object(1, 48, 0, 0);
        w.Words(two + 12, 9, 0x1D000000u);
        joints(two, {12, 16, 20});
        const std::size_t look = object(2, 168, 0, 1);
        // A joint entry: its joint at 12, eight poses and the delay.
        const std::size_t lookJoint = object(0, 116, 0, 0);
        w.Words(lookJoint + 12, 26, 0x22000000u);
        joints(lookJoint, {12});
        w.RefList(look + 12, {lookJoint});
        // The 29 words run from 20 to 135 and cover the joint fields at 20 and 112, which the next
        // line replaces.
        w.Words(look + 20, 29, 0x1E000000u);
        joints(look, {20, 112});
        w.Byte(look + 136, 0x13);
        w.U32(look + 140, 0x1F1F1F1Fu);
        w.Words(look + 144, 3, 0x20000000u);
        w.Words(look + 160, 2, 0x21000000u);
        const std::size_t t3 = object(3, 116, 0, 0), t5 = object(5, 116, 0, 0);
        w.Words(t3 + 12, 26, 0x23000000u), w.Words(t5 + 12, 26, 0x25000000u);
        const std::size_t t4 = object(4, 84, 0, 0);
        w.RefList(t4 + 12, {});
        w.Words(t4 + 20, 16, 0x26000000u);
        joints(t4, {20, 24});
        // The 1 at byte 9 goes with the 160-byte form, whose last three words start at 148; the
        // leg entries below use 0 and 140.
        const std::size_t foot = object(6, 160, 1, 0);
        w.Words(foot + 12, 32, 0x27000000u);
        joints(foot, {12, 16, 20, 24});
        w.Words(foot + 148, 3, 0x28000000u);
        const std::size_t t7 = object(7, 36, 0, 0), t8 = object(8, 24, 0, 0), t9 = object(9, 112, 0, 0);
        w.Words(t7 + 12, 6, 0x29000000u), w.Words(t8 + 12, 3, 0x2A000000u), w.Words(t9 + 12, 24, 0x2B000000u);
        w.Byte(t9 + 108, 1);
        joints(t7, {12, 16, 20}), joints(t8, {12, 16}), joints(t9, {12, 16});
        const std::size_t hip = object(10, 36, 0, 0);
        w.Words(hip + 12, 3, 0x2C000000u);
        w.Byte(hip + 32, 1), w.Byte(hip + 33, 1);
        joints(hip, {12});
        // Leg entries are laid out as foot placement records.
        const std::size_t hipLeg = object(6, 140, 0, 0);
        w.Words(hipLeg + 12, 32, 0x2F000000u);
        joints(hipLeg, {12, 16, 20, 24});
        w.RefList(hip + 24, {hipLeg});
        const std::size_t rotate = object(11, 28, 0, 0);
        w.Words(rotate + 12, 2, 0x2D000000u);
        joints(rotate, {12});
        // A hip rotate's leg entry: joint names at 12, 16 and 20, the leg fields beyond.
        const std::size_t leg = object(6, 140, 0, 0);
        w.Words(leg + 12, 32, 0x2E000000u);
        joints(leg, {12, 16, 20, 24});
        w.RefList(rotate + 20, {leg});
        // The order is deliberately independent of the type numbers. Nested entries such as
        // lookJoint, hipLeg and leg are absent because they are reached through their parents'
        // lists.
        w.RefList(ik + 24, {look, t3, t4, t5, foot, t9, hip, rotate, t8, t7, two});
        k.ikList = ik + 24;
        w.U32(ik + 32, 0x77777777u);
    }
    // Kind 8: a clipping volume.
    const std::size_t clip = w.Object(8, "clip", true, 0, 32);
    w.RefList(clip + 24, {w.Shape(4, "clip_drum", "joint_c", 48, at, turn)});
    // Kind 9: wind elements with every shape and power type.
    const std::size_t wind = w.Object(9, "wind", true, 0, 32);
    {
        std::vector<std::size_t> elements;
        // Read by column: element 2 has shape type 3 with 4 words and power type 2 with 24 words.
        const int shapeWords[] = {6, 2, 4, 4}, powerTypes[] = {1, 0, 2, 5}, powerWords[] = {11, 3, 24, 2};
        for (int i = 0; i < 4; ++i) {
            const std::size_t e = w.Take(44);
            w.Words(e, 9, 0x90000000u + std::uint32_t(i));
            const std::size_t shape = w.Take(8 + 4 * std::size_t(shapeWords[i]));
            w.Byte(shape, std::uint8_t(i + 1));
            w.Words(shape + 8, shapeWords[i], 0x91000000u);
            // At least 52 bytes are taken, and more where the words need it: 11 words need 48 and
            // get 52, while 24 words get 100. The minimum leaves room for the word at 48 that
            // element 0 sets.
            const std::size_t power = w.Take(std::max<std::size_t>(52, 4 + 4 * std::size_t(powerWords[i])));
            w.Byte(power, std::uint8_t(powerTypes[i]));
            w.Byte(power + 1, i == 0 ? 8 : 0);
            w.Words(power + 4, powerWords[i], 0x92000000u);
            if (i == 0) w.U32(power + 48, 0x93939393u);
            w.Ref(e + 36, shape);
            w.Ref(e + 40, power);
            elements.push_back(e);
        }
        w.RefList(wind + 24, elements);
    }
    const std::size_t unknown = w.Object(12, "later", true, 0, 24);
    // Here the whole 24-byte record is listed; its name lies behind it and is not part of the
    // span.
    k.untouched.push_back({unknown, 24});
    // Done last, when all the offsets are known; until this call the header's object list is
    // empty.
    w.Objects({body, overlap, three, chains, five, six, ik, clip, wind, unknown});
    return k;
}

}  // namespace phbtest
