// The walk over a PHB image that both checks it and lists what its byte-order conversion
// changes. The walk reads the image in its stored order and changes nothing: every field it
// would turn around is checked to lie inside the image and marked, so a record reached twice
// (or two records overlapping) is refused, and so is a nesting that repeats or runs deep.
// Only a walk that passed is applied, so no byte changes in an image that is refused.
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshBinary.h>

namespace Varn::Kiva::Engine::Kinet::Controller {
namespace {

// Limits the recursion of IKObject: sixteen records inside one another pass, a seventeenth fails
// the walk.
constexpr int kMaxNesting = 16;
constexpr std::uint16_t kGridCountVersion = 529;  // older mesh blocks carry no item count

// One change: count fields of width bytes turned around, a flag byte set to 1 minus itself,
// a 16-bit field cleared, or the header's flag set to the order converted to.
struct Change {
    // Counted from the start of the image.
    std::uint32_t offset;
    std::uint32_t count;
    // For kind 3 this holds the flag value to store, not a width.
    std::uint8_t width;
    std::uint8_t kind;  // 0 reverse, 1 flip, 2 clear, 3 set to width
};

// Run checks the image and, when collecting, lists the changes; Apply then makes them and must
// follow only a Run that returned true. An object serves one walk, since its marks would make a
// second Run fail at once.
class PhbWalk {
public:
    // swapped means the image is stored in the order opposite to this machine's, so U32 and U16
    // turn what they read. Without collect the walk only checks.
    PhbWalk(unsigned char* image, std::size_t size, bool swapped, bool collect)
        : m_(image), size_(size), swapped_(swapped), collect_(collect) {}

    // False when the image fails; what() names the first fault.
    bool Run() {
        // One bit for each byte of the image, rounded up: 100 bytes of image need 13 bytes of
        // marks.
        if (!marks_.Resize(size_ / 8 + 1, 0)) return Fail("no memory for the check");
        if (size_ < kPhbHeaderSize) return Fail("image shorter than its header");
        // The header's flag is set outright: 1 minus a flag other than 1 would still read as
        // big-endian and have the image converted again on its next use.
        if (!Rev(8, 4) || !Rev(14, 2) || !Rev(16, 8) || !Rev(24, 8) || !Reach(12, 1)) return false;
        // Stores 0 when a big-endian image becomes native and 1 the other way. The flag byte was
        // already marked by Reach above, so the change is added directly; Note would find it
        // reached twice.
        if (collect_ && !changes_.PushBack(Change{12, 1, std::uint8_t(swapped_ ? 0 : 1), 3}))
            return Fail("no memory for the check");
        // The list of objects at 60 is the root from which the rest of the image is reached.
        return RefList(60, [this](std::size_t at) { return Object(at); });
    }
    // The listed ranges were checked and do not overlap, so their order does not matter. A second
    // call would turn the fields back.
    void Apply() {
        for (const Change& c : changes_) {
            unsigned char* p = m_ + c.offset;
            // Turns 0 into 1 and 1 into 0.
            if (c.kind == 1) {
                *p = std::uint8_t(1 - *p);
            } else if (c.kind == 2) {
                p[0] = p[1] = 0;
            } else if (c.kind == 3) {
                *p = c.width;
            } else {
                // Swaps from both ends towards the middle: 11 22 33 44 becomes 44 33 22 11.
                for (std::uint32_t i = 0; i < c.count; ++i, p += c.width)
                    for (int a = 0, b = c.width - 1; a < b; ++a, --b) std::swap(p[a], p[b]);
            }
        }
    }
    // Null while nothing has failed.
    const char* what() const { return what_; }
    std::size_t where() const { return where_; }
    // The triangle-mesh blocks reached, each once (a block reached twice fails the walk).
    const Base::Memory::Array<std::uint32_t>& meshes() const { return meshes_; }

private:
    // Keeps only the first fault, so callers further out cannot hide where it began. It returns
    // false so that a check can end with it, and it stores the pointer, so the text must outlive
    // the walk.
    bool Fail(const char* what, std::size_t at = 0) {
        if (!what_) {
            what_ = what;
            where_ = at;
        }
        return false;
    }
    // Subtracts instead of adding, so a huge length cannot wrap: with size 100, a length of 8 at
    // 96 is compared with the 4 bytes left and fails.
    bool Inside(std::size_t at, std::uint64_t length) const { return at <= size_ && length <= size_ - at; }

    // Does no bounds check; the caller must already have shown that the four bytes are inside. The
    // copy allows any alignment.
    std::uint32_t U32(std::size_t at) const {
        std::uint32_t v;
        std::memcpy(&v, m_ + at, 4);
        return swapped_ ? __builtin_bswap32(v) : v;
    }
    std::uint16_t U16(std::size_t at) const {
        std::uint16_t v;
        std::memcpy(&v, m_ + at, 2);
        return swapped_ ? __builtin_bswap16(v) : v;
    }
    // A single byte has no order to turn, so it is read without being marked and may lie in a
    // field that is marked elsewhere.
    bool Byte(std::size_t at, std::uint8_t& out) {
        if (!Inside(at, 1)) return Fail("record past the end", at);
        out = m_[at];
        return true;
    }
    // Marks each byte of the range and fails on one already marked, since a field listed twice
    // would be turned back by Apply. Byte 13 is bit 5 of marks_[1]. It also ends any loop of
    // references through records that mark fields.
    bool Reach(std::size_t at, std::uint64_t length) {
        if (!Inside(at, length)) return Fail("field past the end", at);
        for (std::size_t i = at; i < at + length; ++i) {
            const std::uint8_t bit = std::uint8_t(1u << (i & 7));
            if (marks_[i >> 3] & bit) return Fail("record reached twice", at);
            marks_[i >> 3] |= bit;
        }
        return true;
    }
    // Checks and marks even when no changes are collected, so a plain check refuses the same
    // overlaps as a conversion. The byte length is worked out in 64 bits.
    bool Note(std::size_t at, std::uint64_t count, std::uint8_t width, std::uint8_t kind) {
        if (!Reach(at, count * width)) return false;
        if (!collect_ || count == 0) return true;
        if (!changes_.PushBack(Change{std::uint32_t(at), std::uint32_t(count), width, kind}))
            return Fail("no memory for the check");
        return true;
    }
    bool Rev(std::size_t at, std::uint8_t width, std::uint64_t count = 1) { return Note(at, count, width, 0); }
    bool Flip(std::size_t at) { return Note(at, 1, 1, 1); }
    bool Clear16(std::size_t at) { return Note(at, 1, 2, 2); }

    // A reference field: turned around, then followed; 0 is no record.
    bool Ref(std::size_t field, std::size_t& target, bool& present) {
        // Must come before U32, because it is what proves that the field is inside the image.
        if (!Rev(field, 4)) return false;
        const std::int32_t v = std::int32_t(U32(field));
        present = v != 0;
        if (!present) return true;
        // The offset is signed and counts from the field itself: -20 stored at 100 leads to 80.
        const std::int64_t at = std::int64_t(field) + v;
        // Only the first byte of the target is checked here; the visitor checks the length of its
        // own record.
        if (at < 0 || std::uint64_t(at) >= size_) return Fail("reference past the end", field);
        target = std::size_t(at);
        return true;
    }
    template <class Visit>
    bool FollowRef(std::size_t field, Visit visit) {
        std::size_t at = 0;
        bool present = false;
        if (!Ref(field, at, present)) return false;
        // A missing record is no fault; otherwise the visitor's answer is the result.
        return !present || visit(at);
    }
    // A name: a reference to a zero-terminated string inside the image.
    bool Name(std::size_t field) {
        return FollowRef(field, [this, field](std::size_t at) {
            // The text itself is not marked, so several names may share one string.
            return std::memchr(m_ + at, 0, size_ - at) ? true : Fail("name without its end", field);
        });
    }
    // A list header (offset, count), turned around; elements of elementSize inside the image.
    bool List(std::size_t field, std::size_t elementSize, std::size_t& first, std::uint32_t& count) {
        // Turns only the eight header bytes. The elements are checked to be inside but left
        // unmarked, for the caller to mark field by field.
        if (!Rev(field, 4, 2)) return false;
        count = U32(field + 4);
        first = 0;
        if (count == 0) return true;  // may point anywhere
        const std::int64_t at = std::int64_t(field) + std::int32_t(U32(field));
        // A negative position is refused before the cast, which would make it a huge unsigned one.
        if (at < 0 || !Inside(std::size_t(at), std::uint64_t(count) * elementSize))
            return Fail("list past the end", field);
        first = std::size_t(at);
        return true;
    }
    template <class Visit>
    bool Records(std::size_t field, std::size_t elementSize, Visit visit) {
        std::size_t first;
        std::uint32_t count;
        if (!List(field, elementSize, first, count)) return false;
        // elementSize is the step between elements; the visitor may turn fewer bytes than that.
        // The first failure ends the list.
        for (std::uint32_t i = 0; i < count; ++i)
            if (!visit(first + std::size_t(i) * elementSize)) return false;
        return true;
    }
    template <class Visit>
    bool RefList(std::size_t field, Visit visit) {
        // The elements are references, each counted from its own place, and a zero element is
        // passed over.
        return Records(field, 4, [&](std::size_t element) { return FollowRef(element, visit); });
    }
    bool Words(std::size_t field, std::uint8_t width) {
        std::size_t first;
        std::uint32_t count;
        // The whole array becomes one change instead of one for each element. An empty list has no
        // usable start, so nothing more is checked.
        return List(field, width, first, count) && (count == 0 || Rev(first, width, count));
    }
    bool Shapes(std::size_t field) {
        return RefList(field, [this](std::size_t at) { return Shape(at); });
    }
    bool Forces(std::size_t field) {
        return RefList(field, [this](std::size_t at) { return Force(at); });
    }
    bool Pose(std::size_t field) {
        return FollowRef(field, [this](std::size_t at) { return Rev(at, 4, 7); });
    }

    bool Object(std::size_t o) {
        // Covers the kind at 0 and the bytes at 12 and 13, which are read before or without a mark
        // of their own.
        if (!Inside(o, 24)) return Fail("object past the end", o);
        const std::uint32_t kind = U32(o);
        // An unknown kind passes with its record left as stored, so it does not make the rest of
        // the image unusable.
        if (kind < 1 || kind > 9) return true;
        std::uint8_t lists = 0;
        if (!Rev(o, 4) || !Name(o + 4) || !Rev(o + 8, 4) || !Rev(o + 16, 4) || !Byte(o + 13, lists)) return false;
        switch (kind) {
        case 1:
        case 2:
            // Entries of 12 bytes: a shape reference, a name and a word. CreateShapeFromPhb steps
            // through them with the same size.
            if (!Records(o + 24, 12, [this](std::size_t e) {
                    return FollowRef(e, [this](std::size_t at) { return Shape(at); }) && Name(e + 4) && Rev(e + 8, 4);
                }))
                return false;
            // Byte 13 tells how many further lists the object has: one adds the words at 32, two
            // add the records at 40, which only kind 1 has.
            if (lists >= 1 && !Words(o + 32, 4)) return false;
            if (kind == 1 && lists >= 2 && !Records(o + 40, 32, [this](std::size_t e) { return Rev(e, 4); }))
                return false;
            return true;
        case 3:
            // Nineteen words fill bytes 0 to 75 of the element, and its shape list starts right
            // after them at 76.
            return Records(o + 24, 92, [this](std::size_t e) { return Rev(e, 4, 19) && Shapes(e + 76); }) &&
                   RefList(o + 32, [this](std::size_t at) { return LinkItem(at); });
        case 4: {
            std::uint8_t count;
            return Records(o + 24, 68, [this](std::size_t c) { return Chain(c); }) && Forces(o + 32) &&
                   RefList(o + 40, [this](std::size_t at) { return Constraint(at); }) && Byte(o + 48, count) &&
                   Records(o + 52, 112, [this](std::size_t c) { return CapsuleChain(c); });
        }
        case 5: return Records(o + 24, 124, [this](std::size_t e) { return Kind5Element(e); }) && Forces(o + 32);
        case 6: return Shapes(o + 24) && Rev(o + 32, 4) && Words(o + 40, 4) && Words(o + 48, 4);
        case 7: return RefList(o + 24, [this](std::size_t at) { return IKObject(at); }) && Rev(o + 32, 4);
        case 8: return Shapes(o + 24);
        default: return RefList(o + 24, [this](std::size_t at) { return WindElement(at); });
        }
    }

    // The type, two names, a word and six words of position and angles make the common 40 bytes;
    // what follows depends on the type. These lengths must cover what PhbBuilders.cpp reads,
    // because the builders check no bounds.
    bool Shape(std::size_t s) {
        if (!Inside(s, 4)) return Fail("shape past the end", s);
        const std::uint32_t type = U32(s);
        if (type < 1 || type > 12) return true;
        if (!Rev(s, 4) || !Name(s + 4) || !Name(s + 8) || !Rev(s + 12, 4) || !Rev(s + 16, 4, 6)) return false;
        std::uint8_t b;
        switch (type) {
        // Sixteen bytes of words, then the byte at 56 by which MakeSphere picks the inside form.
        case 1: return Rev(s + 40, 4, 4) && Byte(s + 56, b);
        case 2: return Rev(s + 40, 4, 3);
        case 3: return Rev(s + 40, 4, 5) && Byte(s + 60, b);
        case 4: return Rev(s + 40, 4, 2);
        case 5: return Rev(s + 40, 4, 6) && Byte(s + 64, b);
        case 6: return Rev(s + 40, 4, 3);
        // The word at 56 belongs to the record only when bit 1 of byte 52 is set; a shorter record
        // without it passes.
        case 7: return Rev(s + 40, 4, 3) && Byte(s + 52, b) && (!(b & 2) || Rev(s + 56, 4));
        // A block is marked as it is walked, so two shapes cannot refer to the same one.
        case 10: return FollowRef(s + 40, [this](std::size_t at) { return MeshBlock(at); });
        case 11: return Name(s + 40) && Rev(s + 44, 4, 3) && Rev(s + 56, 4, 4) && Byte(s + 72, b);
        case 12:
            return Name(s + 40) && Rev(s + 44, 4, 3) && Name(s + 56) && Rev(s + 60, 4, 6) && Byte(s + 84, b);
        default: return true;  // 8, 9: the common part only
        }
    }

    bool Chain(std::size_t c) {
        std::uint8_t b;
        // Byte 67 is the last byte of the reference at 64. Reading it is no second reach, because
        // Byte leaves no mark.
        return Rev(c, 4, 2) && Records(c + 8, 36, [this](std::size_t p) { return Particle(p); }) && Shapes(c + 16) &&
               Rev(c + 24, 4, 4) && Rev(c + 44, 4) && Rev(c + 52, 4) &&
               Records(c + 56, 32,
                       [this](std::size_t o) {
                           return Rev(o, 4, 4) && Rev(o + 16, 2) && Rev(o + 20, 4) && Pose(o + 24) && Rev(o + 28, 4);
                       }) &&
               FollowRef(c + 64, [this](std::size_t list) { return Bones(list); }) && Byte(c + 67, b);
    }
    // Takes the place of a list header, which a Chain reaches through a reference and a
    // CapsuleChain holds inside itself at 76.
    bool Bones(std::size_t list) {
        return Records(list, 52, [this](std::size_t b) { return Rev(b, 2) && Rev(b + 4, 4, 12); });
    }
    // The 36 bytes that both chain kinds share; a CapsuleChain's particle goes on from 36.
    bool Particle(std::size_t p) { return Name(p) && Shapes(p + 4) && Forces(p + 12) && Rev(p + 20, 4, 4); }
    bool CapsuleChain(std::size_t c) {
        std::uint8_t b;
        return Rev(c, 4, 2) &&
               Records(c + 8, 64,
                       [this](std::size_t p) {
                           std::uint8_t x;
                           return Particle(p) && Rev(p + 36, 4, 3) && Byte(p + 48, x) && Pose(p + 52) && Byte(p + 63, x);
                       }) &&
               Records(c + 16, 36,
                       [this](std::size_t s) {
                           std::uint8_t x;
                           return Rev(s, 4, 5) && Byte(s + 20, x) && Rev(s + 24, 4) && Byte(s + 35, x);
                       }) &&
               Rev(c + 24, 4) && Shapes(c + 28) && Rev(c + 36, 4, 5) && Rev(c + 60, 4, 2) && Words(c + 68, 2) &&
               Bones(c + 76) && Byte(c + 111, b);
    }
    bool Constraint(std::size_t c) {
        // The type at 8 is read before any field is marked, so its bytes have to be checked first.
        if (!Inside(c, 10)) return Fail("constraint past the end", c);
        switch (U16(c + 8)) {
        case 1: return Rev(c, 4, 2) && Rev(c + 8, 2) && Rev(c + 12, 2, 2) && Name(c + 16) && Rev(c + 20, 4, 3);
        case 2: return Rev(c, 4, 2) && Rev(c + 8, 2) && Rev(c + 12, 2, 4) && Rev(c + 20, 4, 2);
        case 3: return Rev(c, 4, 2) && Rev(c + 8, 2) && Rev(c + 12, 2, 2) && Name(c + 16) && Rev(c + 20, 4, 5);
        default: return true;
        }
    }
    bool Force(std::size_t f) {
        std::uint8_t type;
        if (!Byte(f + 12, type)) return false;
        if (type < 1 || type > 3) return true;
        // Type 2 has fourteen words from 16 to 71, types 1 and 3 have four, ending at 31.
        return Rev(f, 4, 2) && Name(f + 8) && Rev(f + 16, 4, type == 2 ? 14 : 4);
    }
    // Does no bounds check of its own; callers test Inside first.
    bool Marked(std::size_t at) const { return marks_[at >> 3] & (1u << (at & 7)); }
    // A name the IK readers follow: the reference and its zero-terminated text inside the
    // image. Reads only; the field itself is turned around by the record's own walk.
    bool NameEnds(std::size_t field) {
        // Differs from Name in marking nothing: the field was turned as part of a longer run of
        // words, and marking it again would fail the walk.
        if (!Inside(field, 4)) return Fail("name field past the end", field);
        const std::int32_t v = std::int32_t(U32(field));
        if (!v) return true;
        const std::int64_t at = std::int64_t(field) + v;
        if (at < 0 || std::uint64_t(at) >= size_) return Fail("reference past the end", field);
        return std::memchr(m_ + at, 0, size_ - std::size_t(at)) ? true : Fail("name without its end", field);
    }
    // An IK object record; entryNames are the joint-name fields its parent reads in it, and
    // entryWords the 32-bit fields.
    bool IKObject(std::size_t k, std::initializer_list<std::uint8_t> entryNames = {},
                  std::initializer_list<std::uint8_t> entryWords = {}) {
        std::uint8_t type, b9, b10, flags;
        if (!Byte(k + 8, type) || !Byte(k + 9, b9) || !Byte(k + 10, b10)) return false;
        // Every kind, known or not, starts with its name and a word: the IK instance names
        // even the records it refuses.
        if (!Rev(k, 4, 2) || !NameEnds(k)) return false;
        // A record that repeats already fails on its marks; this stops a long chain of different
        // records from using up the stack.
        if (++depth_ > kMaxNesting) return Fail("nesting too deep", k);
        // The two lists only view temporaries of the call, so they may be used during the walk of
        // the children but not stored for later.
        const auto nested = [this](std::size_t field, std::initializer_list<std::uint8_t> names,
                                   std::initializer_list<std::uint8_t> words = {}) {
            return RefList(field, [this, names, words](std::size_t at) { return IKObject(at, names, words); });
        };
        // Offsets from the record's start. Most calls come after the Rev that turned these fields;
        // the names are then still read in stored order, since nothing has changed yet.
        const auto names = [this, k](std::initializer_list<std::uint8_t> fields) {
            for (std::uint8_t f : fields)
                if (!NameEnds(k + f)) return false;
            return true;
        };
        bool ok = true;
        switch (type) {
        case 1: ok = Rev(k + 12, 4, 9) && names({12, 16, 20}); break;
        case 2:
            // Joint entries: eight poses (16 to 111) and the delay at 112.
            ok = nested(k + 12, {12}, {16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92,
                                       96, 100, 104, 108, 112}) &&
                 Rev(k + 20, 4, 29) && Byte(k + 136, flags) && names({20, 112});
            // The tail exists only when bit 0 of byte 10 is set, and the bits of byte 136 then
            // choose its parts: 1 for the word at 140, 2 for three words at 144, 16 for a byte at
            // 156 and two words at 160.
            if (ok && (b10 & 1)) {
                std::uint8_t mode;
                ok = (!(flags & 1) || Rev(k + 140, 4)) && (!(flags & 2) || Rev(k + 144, 4, 3)) &&
                     (!(flags & 16) || (Byte(k + 156, mode) && Rev(k + 160, 4, 2)));
            }
            break;
        case 3:
        case 5: ok = Rev(k + 12, 4, 26); break;
        // Chain entries: eight poses (16 to 111) and the mode at 112.
        case 4:
            ok = nested(k + 12, {12}, {16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92,
                                       96, 100, 104, 108, 112}) &&
                 Rev(k + 20, 4, 16) && names({20, 24});
            break;
        // The words run from 12 to 139; a non-zero byte 9 adds three more at 148.
        case 6: ok = Rev(k + 12, 4, 32) && (!b9 || Rev(k + 148, 4, 3)) && names({12, 16, 20, 24}); break;
        case 7: ok = Rev(k + 12, 4, 6) && names({12, 16, 20}); break;
        case 8: ok = Rev(k + 12, 4, 3) && names({12, 16}); break;
        case 9: ok = Rev(k + 12, 4, 24) && Byte(k + 108, flags) && names({12, 16}); break;
        // Leg entries are read as foot placement records: ankle offset, ray start and length.
        case 10:
            ok = Rev(k + 12, 4, 3) && nested(k + 24, {12, 16, 20}, {52, 56, 60, 112, 120}) && Byte(k + 32, flags) &&
                 Byte(k + 33, flags) && names({12});
            break;
        case 11: ok = Rev(k + 12, 4, 2) && nested(k + 20, {12, 16, 20}, {52, 56, 60, 112, 120}) && names({12}); break;
        // An unknown kind keeps its name and second word turned, and nothing else of its own.
        default: break;
        }
        // The parent reads these as names whatever this record's own kind says: turned around
        // here when the record's own walk did not reach them.
        for (std::uint8_t f : entryNames) {
            if (!ok) break;
            if (!Inside(k + f, 4)) ok = Fail("name field past the end", k + f);
            else ok = (Marked(k + f) || Rev(k + f, 4)) && NameEnds(k + f);
        }
        for (std::uint8_t f : entryWords) {
            if (!ok) break;
            if (!Inside(k + f, 4)) ok = Fail("entry field past the end", k + f);
            else ok = Marked(k + f) || Rev(k + f, 4);
        }
        // Matches the increase above. The early failures skip it, which does not matter because a
        // failed walk goes no further.
        --depth_;
        return ok;
    }
    bool WindElement(std::size_t w) {
        return Rev(w, 4, 9) && FollowRef(w + 36, [this](std::size_t s) { return WindShape(s); }) &&
               FollowRef(w + 40, [this](std::size_t p) { return WindPower(p); });
    }
    // The type byte at 0 decides how many words follow at 8; an unknown type passes untouched.
    bool WindShape(std::size_t s) {
        std::uint8_t type;
        if (!Byte(s, type)) return false;
        switch (type) {
        case 1: return Rev(s + 8, 4, 6);
        case 2: return Rev(s + 8, 4, 2);
        case 3:
        case 4: return Rev(s + 8, 4, 4);
        default: return true;
        }
    }
    bool WindPower(std::size_t p) {
        std::uint8_t type, flags;
        if (!Byte(p, type) || !Byte(p + 1, flags)) return false;
        switch (type) {
        case 0: return Rev(p + 4, 4, 3);
        // Eleven words from 4 end at 47, and bit 3 of the flags adds one more at 48.
        case 1: return Rev(p + 4, 4, 11) && (!(flags & 8) || Rev(p + 48, 4));
        case 2: return Rev(p + 4, 4, 24);
        case 3:
        case 4:
        case 5: return Rev(p + 4, 4, 2);
        default: return true;
        }
    }
    bool LinkItem(std::size_t l) {
        if (!Inside(l, 12)) return Fail("record past the end", l);
        // Items of other types are left as stored, and the image still passes.
        if (U32(l + 8) != 1) return true;
        return Rev(l, 4, 3) && Rev(l + 12, 2, 2) && Rev(l + 24, 4, 12);
    }
    // An element of 124 bytes: a reference list, a shape list, five lists of 16-bit values from 16
    // to 55, then single words and 16-bit fields.
    bool Kind5Element(std::size_t e) {
        std::uint8_t b;
        return RefList(e, [this](std::size_t t) { return TypedItem(t); }) && Shapes(e + 8) && Words(e + 16, 2) &&
               Words(e + 24, 2) && Words(e + 32, 2) && Words(e + 40, 2) && Words(e + 48, 2) && Rev(e + 56, 4, 10) &&
               Rev(e + 96, 2, 4) && Byte(e + 123, b);
    }
    bool TypedItem(std::size_t t) {
        std::uint8_t type;
        if (!Byte(t + 12, type)) return false;
        if (type == 1) return Rev(t, 4, 3);
        // Type 2 extends type 1 with a list of 16-bit values at 16 and five words at 24.
        if (type == 2) return Rev(t, 4, 3) && Words(t + 16, 2) && Rev(t + 24, 4, 5);
        return true;
    }

    // A triangle-mesh block: its header and arrays, then its collections and their trees,
    // each inside the block's own size.
    bool MeshBlock(std::size_t g) {
        // The header has to be inside before the block's own size can be read from it.
        if (!Inside(g, 128)) return Fail("mesh block past the end", g);
        const std::uint32_t total = U32(g + 8);
        // From here on the block's size is the limit for its arrays, so none can run into the
        // records after it.
        if (total < 128 || !Inside(g, total)) return Fail("mesh block past the end", g);
        // Kept so that CheckPhbHeader can pass the block to the mesh reader's check.
        if (!meshes_.PushBack(std::uint32_t(g))) return Fail("no memory for the check");
        const std::uint16_t version = U16(g + 12);
        // For an older block the field at 108 is not trusted as a count: it is taken as 0, which
        // skips the three item arrays, and a conversion clears it.
        const std::uint32_t items = version < kGridCountVersion ? 0 : U16(g + 108);
        if (!Rev(g + 8, 4) || !Rev(g + 12, 2) || !Flip(g + 14) || !Rev(g + 16, 4, 12) || !Rev(g + 64, 4, 8) ||
            !Rev(g + 96, 4, 2) || !Rev(g + 104, 2, 2) || !(version < kGridCountVersion ? Clear16(g + 108) : Rev(g + 108, 2)) ||
            !Rev(g + 112, 4, 3))
            return false;
        const auto array = [&](std::uint32_t offset, std::uint8_t width, std::uint64_t count) {
            if (count == 0) return true;
            // offset is compared with total first, so the subtraction cannot wrap.
            if (offset > total || count * width > total - offset) return Fail("mesh array past its block", g);
            return Rev(g + offset, width, count);
        };
        // Some sizes are stored in bytes and divided by the element width, so 48 bytes of words
        // give 12; others are counts of groups of four or three, multiplied in 64 bits so they
        // cannot wrap.
        if (!array(U32(g + 20), 4, U32(g + 24) / 4) || !array(U32(g + 28), 2, U32(g + 32) / 2) ||
            !array(U32(g + 36), 4, U32(g + 40) / 4) || !array(U32(g + 96), 2, 4ull * U32(g + 100)) ||
            !array(U32(g + 56), 4, 3ull * U32(g + 60)) || !array(U32(g + 112), 2, items) ||
            !array(U32(g + 116), 4, items) || !array(U32(g + 120), 4, items))
            return false;
        const std::uint32_t table = U32(g + 36), tableBytes = U32(g + 40), base = U32(g + 44);
        const std::uint32_t collections = U32(g + 52);
        // Each collection has a 16-byte table entry, so three need 48 bytes. This is what allows
        // the entries to be read in the loop below.
        if (std::uint64_t(collections) * 16 > tableBytes) return Fail("mesh collection table too short", g);
        for (std::uint32_t i = 0; i < collections; ++i) {
            // An entry's first word is added to the shared base: base 256 and entry 64 give a
            // collection 320 bytes into the block.
            const std::uint64_t at = std::uint64_t(base) + U32(g + table + 16 * std::size_t(i));
            // 64 bytes is the length of the header that Collection turns.
            if (at + 64 > total) return Fail("mesh collection past its block", g);
            if (!Collection(g + std::size_t(at), g + total)) return false;
        }
        return true;
    }
    bool Collection(std::size_t c, std::size_t end) {
        if (!Rev(c + 8, 2) || !Flip(c + 10) || !Rev(c + 12, 4) || !Rev(c + 16, 4, 8) || !Rev(c + 48, 4, 3) ||
            !Rev(c + 60, 2, 2))
            return false;
        const std::uint32_t trees = U32(c + 48), offsets = U32(c + 52), sizes = U32(c + 56);
        const std::uint64_t room = end - c;
        // Two parallel tables of one word for each tree, both placed from the start of the
        // collection and both ending inside the block.
        if (offsets > room || 4ull * trees > room - offsets || sizes > room || 4ull * trees > room - sizes)
            return Fail("mesh tree table past its block", c);
        if (trees && (!Rev(c + offsets, 4, trees) || !Rev(c + sizes, 4, trees))) return false;
        for (std::uint32_t t = 0; t < trees; ++t) {
            // The tree's offset also counts from the collection, not from the block.
            const std::uint32_t at = U32(c + offsets + 4 * std::size_t(t));
            if (std::uint64_t(at) + 80 > room) return Fail("mesh tree past its block", c);
            if (!Tree(c + at, end)) return false;
        }
        return true;
    }
    bool Tree(std::size_t t, std::size_t end) {
        if (!Rev(t + 8, 4, 5) || !Flip(t + 28) || !Rev(t + 32, 4, 8) || !Rev(t + 64, 2, 2)) return false;
        const std::uint64_t room = end - t;
        // The node array carries an end node after the counted ones.
        const std::uint64_t nodes = std::uint64_t(U32(t + 12)) + 1, nodeAt = U32(t + 16);
        // The second array holds 16-bit values, two bytes each, and may be empty.
        const std::uint64_t ids = U32(t + 20), idAt = U32(t + 24);
        if (nodeAt > room || nodes * 16 > room - nodeAt || idAt > room || ids * 2 > room - idAt)
            return Fail("mesh tree array past its block", t);
        // A node is eight 16-bit fields: a stored count of 7 means 8 nodes, 128 bytes and 64
        // fields.
        return Rev(t + nodeAt, 2, nodes * 8) && (ids == 0 || Rev(t + idAt, 2, ids));
    }

    // Borrowed from the caller; only Apply writes through it.
    unsigned char* m_;
    std::size_t size_;
    bool swapped_;
    bool collect_;
    int depth_ = 0;
    const char* what_ = nullptr;
    std::size_t where_ = 0;
    // One bit for each byte of the image, set once the byte belongs to a field.
    Base::Memory::Array<std::uint8_t> marks_;
    // Stays empty when the walk only checks.
    Base::Memory::Array<Change> changes_;
    Base::Memory::Array<std::uint32_t> meshes_;
};

void ReportDamaged(const PhbWalk& walk) {
    Base::Misc::PrintError("[Kinet] PHB image refused: %s (offset %zu)", walk.what() ? walk.what() : "damaged",
                           walk.where());
}

}  // namespace

// Direction 0 turns a big-endian image into this machine's order, any other value turns a native
// image into big-endian. A refused image is left as it was. The start text and version are not
// looked at here.
bool ConvertPhbByteOrder(void* image, std::size_t size, int direction) {
    if (!image) return false;
    PhbWalk walk(static_cast<unsigned char*>(image), size, direction == 0, true);
    if (!walk.Run()) {
        ReportDamaged(walk);
        return false;
    }
    walk.Apply();
    return true;
}

// Returns the image itself, in this machine's order, or null after printing why. The image is
// walked on every call, so a caller that needs many records should keep the result.
void* CheckPhbHeader(void* image, std::size_t size) {
    if (!image) return nullptr;
    auto* m = static_cast<unsigned char*>(image);
    if (size < kPhbHeaderSize) {
        Base::Misc::PrintError("[Kinet] PHB image refused: image shorter than its header (offset 0)");
        return nullptr;
    }
    // Seven characters are compared; the byte at 7 is not.
    if (std::memcmp(m, "VRKTPHB", 7) != 0) {
        Base::Misc::PrintError("[Kinet] PHB image refused: no \"VRKTPHB\" at its start (offset 0)");
        return nullptr;
    }
    // The version is read before any conversion, so it is turned here by hand, and an image
    // outside the supported range is refused before its records are walked.
    std::uint32_t version;
    std::memcpy(&version, m + 8, 4);
    // Any value but 0 counts as big-endian.
    const bool bigEndian = m[12] != 0;
    if (bigEndian) version = __builtin_bswap32(version);
    if (version > kPhbNewestVersion) {
        Base::Misc::PrintError("PHBデータのバージョンが新しすぎます。%0xH\n", version);
        return nullptr;
    }
    if (version < kPhbOldestVersion) {
        Base::Misc::PrintError("PHBデータのバージョンが古くて読み込めません。%0xH\n", version);
        return nullptr;
    }
    // Conversion sets the flag to 0, so a later call on the same image skips this step.
    if (bigEndian && !ConvertPhbByteOrder(image, size, 0)) return nullptr;
    // A converted image is walked again as it now reads, so every name the readers follow is
    // checked at the value they will see.
    PhbWalk walk(m, size, false, false);
    if (!walk.Run()) {
        ReportDamaged(walk);
        return nullptr;
    }
    // Mesh blocks get the mesh reader's own check, now that they read in this machine's order:
    // a block that fails is reported here and again when a shape takes it, which then keeps no
    // mesh data; the rest of the image stays usable.
    for (const std::uint32_t g : walk.meshes()) {
        // Read without turning, because the image is native by now. The walk has shown that the
        // size is at least 128 and ends inside the image.
        std::uint32_t total;
        std::memcpy(&total, m + g + 8, 4);
        RigidDynamics::Detail::CheckGridBinary(m + g, total);
    }
    return image;
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller
