/*
 * Checks that the offsets stored in a chunk stay inside it, so that readers can follow them from
 * the chunk's base; the image itself is never rewritten. Relocate hands the bytes to a Checker,
 * which walks the header, then each group's objects and their pointer members, then the root
 * table, and stops at the first refusal. ChunkView supplies the bounded little-endian reads used
 * throughout. RelocateOnce adds a caller-held flag to skip repeated walks, and RootOffset looks up
 * one root entry.
 */
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::KivaVfx::Resource {

// Offset 0 stands for no text. The terminator must lie inside the chunk, so a string cut off by
// the end gives null rather than a pointer that would be read past it.
const char* ChunkView::Text(std::uint32_t offset) const {
    if (offset == 0 || !Contains(offset, 1)) return nullptr;
    const void* end = std::memchr(base_ + offset, 0, length_ - offset);
    return end ? reinterpret_cast<const char*>(base_ + offset) : nullptr;
}

bool ChunkView::U8(std::uint32_t offset, std::uint8_t* out) const {
    if (!Contains(offset, 1)) return false;
    *out = base_[offset];
    return true;
}

// Built byte by byte, so the offset needs no alignment and the host's byte order does not matter:
// bytes 34 12 read as 0x1234. On failure the output is left untouched, which is why callers
// initialise their variables first.
bool ChunkView::U16(std::uint32_t offset, std::uint16_t* out) const {
    if (!Contains(offset, 2)) return false;
    *out = std::uint16_t(base_[offset] | base_[offset + 1] << 8);
    return true;
}

bool ChunkView::U32(std::uint32_t offset, std::uint32_t* out) const {
    if (!Contains(offset, 4)) return false;
    const std::uint8_t* p = base_ + offset;
    *out = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    return true;
}

bool ChunkView::F32(std::uint32_t offset, float* out) const {
    std::uint32_t bits;
    if (!U32(offset, &bits)) return false;
    std::memcpy(out, &bits, sizeof bits);
    return true;
}

// Gives 0 alike for a stored zero, an unreadable field and a target outside the chunk. Only the
// target's first byte is known to be inside; the size of what lies there is still the reader's to
// check.
std::uint32_t ChunkView::Pointer(std::uint32_t field) const {
    std::uint32_t target = 0;
    if (!U32(field, &target) || target >= length_) return 0;
    return target;
}

namespace {

// Header words.
constexpr std::uint32_t kGroupCountField = 8;
constexpr std::uint32_t kRootCountField = 10;
constexpr std::uint32_t kFormField = 14;
constexpr std::uint32_t kGroupTableField = 16;
constexpr std::uint32_t kRootTableField = 20;
constexpr std::uint32_t kGroupSize = 16;
constexpr std::uint32_t kRunSize = 12;

// Always returns false, so a check can refuse and return in one statement. The text is cut to fit
// its buffer, and a null record just drops the message.
bool Refuse(ChunkRefusal* why, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Refuse(ChunkRefusal* why, const char* format, ...) {
    if (why) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why->text, sizeof why->text, format, args);
        va_end(args);
    }
    return false;
}

class Checker {
public:
    Checker(const std::uint8_t* chunk, std::uint32_t length, ChunkRefusal* why)
        : view_(chunk, length), why_(why) {}

    bool Run() {
        std::uint16_t groups = 0, roots = 0;
        std::uint8_t form = 0;
        std::uint32_t groupTable = 0, rootTable = 0;
        // This is the last header field used, ending at byte 24. Once it reads, the lower fields
        // must fit too, so their results are not tested.
        if (!view_.U32(kRootTableField, &rootTable)) return Refuse(why_, "chunk header past the end");
        view_.U16(kGroupCountField, &groups);
        view_.U16(kRootCountField, &roots);
        view_.U8(kFormField, &form);
        view_.U32(kGroupTableField, &groupTable);
        if (groups != 0 && !view_.Contains(groupTable, std::uint64_t(groups) * kGroupSize))
            return Refuse(why_, "group table past the end");
        for (std::uint32_t g = 0; g < groups; ++g)
            if (!CheckGroup(g, groupTable + g * kGroupSize, form)) return false;
        if (roots != 0 && !view_.Contains(rootTable, std::uint64_t(roots) * 4))
            return Refuse(why_, "root table past the end");
        for (std::uint32_t r = 0; r < roots; ++r) {
            std::uint32_t entry = 0;
            view_.U32(rootTable + r * 4, &entry);
            if (entry >= view_.Length()) return Refuse(why_, "root entry %u past the end", r);
        }
        return true;
    }

private:
    // Forms 0 and 1 describe one object array in the group record itself and differ only in the
    // width of a member entry, 2 or 4 bytes. Any other form points to a table of runs, each an
    // object array of its own, all sharing the group's member list. The record's own reads need no
    // test because Run has already bounded the group table.
    bool CheckGroup(std::uint32_t g, std::uint32_t at, std::uint8_t form) {
        std::uint32_t members = 0, memberList = 0;
        std::uint16_t memberCount = 0;
        if (form == 0 || form == 1) {
            std::uint32_t count = 0, first = 0;
            std::uint16_t stride = 0;
            view_.U32(at, &count);
            view_.U32(at + 4, &first);
            view_.U16(at + 8, &stride);
            view_.U16(at + 10, &memberCount);
            view_.U32(at + 12, &memberList);
            const std::uint32_t entrySize = form == 0 ? 2 : 4;
            if (memberCount != 0 && !view_.Contains(memberList, std::uint64_t(memberCount) * entrySize))
                return Refuse(why_, "group %u member list past the end", g);
            members = memberCount;
            return CheckObjects(g, first, count, stride, memberList, members, entrySize);
        }
        std::uint32_t runTable = 0, runs = 0;
        view_.U32(at, &runTable);
        view_.U32(at + 4, &memberList);
        view_.U32(at + 8, &runs);
        view_.U16(at + 12, &memberCount);
        if (memberCount != 0 && !view_.Contains(memberList, std::uint64_t(memberCount) * 4))
            return Refuse(why_, "group %u member list past the end", g);
        // The run count is signed as well, so 0xFFFFFFFF means no runs rather than four billion.
        if (std::int32_t(runs) <= 0) return true;
        if (!view_.Contains(runTable, std::uint64_t(runs) * kRunSize))
            return Refuse(why_, "group %u run table past the end", g);
        for (std::uint32_t r = 0; r < runs; ++r) {
            std::uint32_t first = 0, count = 0;
            std::uint16_t stride = 0;
            const std::uint32_t run = runTable + r * kRunSize;
            view_.U32(run, &first);
            view_.U32(run + 4, &count);
            view_.U16(run + 8, &stride);
            if (!CheckObjects(g, first, count, stride, memberList, memberCount, 4)) return false;
        }
        return true;
    }

    // count objects from first, stride apart, each with the listed pointer members.
    bool CheckObjects(std::uint32_t g, std::uint32_t first, std::uint32_t count, std::uint16_t stride,
                      std::uint32_t memberList, std::uint32_t members, std::uint32_t entrySize) {
        // Counts are signed in the format: 0 or less lists nothing.
        if (std::int32_t(count) <= 0 || members == 0) return true;
        // Overlapping objects would have one pointer word relocated more than once.
        if (stride == 0 && count > 1) return Refuse(why_, "group %u has %u objects at stride 0", g, count);
        std::uint32_t largest = 0;
        for (std::uint32_t i = 0; i < members; ++i) {
            const std::uint32_t m = Member(memberList, i, entrySize);
            // A pointer word must end within its own object, or it would run into the next one.
            // With stride 16, member 12 passes and 13 is refused. Stride 0 gets here only with a
            // single object, which the bounds test below covers.
            if (stride != 0 && m + 4u > stride) return Refuse(why_, "group %u member %u past its object's stride", g, i);
            if (m > largest) largest = m;
        }
        // Objects lie at increasing addresses, so the last one bounds them all.
        const std::uint64_t last = std::uint64_t(first) + std::uint64_t(count - 1) * stride;
        // With first 100, count 3, stride 16 and largest member 12, the last object starts at 132
        // and its word ends at 148, so the chunk needs at least 148 bytes. The 64-bit sum cannot
        // wrap, and passing here also keeps the 32-bit offsets in the loop below from wrapping.
        if (!view_.Contains(last + largest, 4)) return Refuse(why_, "group %u objects past the end", g);
        for (std::uint32_t o = 0; o < count; ++o)
            for (std::uint32_t i = 0; i < members; ++i) {
                std::uint32_t value = 0;
                view_.U32(first + o * stride + Member(memberList, i, entrySize), &value);
                // Zero passes, since it is below any accepted length; a value equal to the length
                // is already outside.
                if (value >= view_.Length())
                    return Refuse(why_, "group %u object %u member %u points past the end", g, o, i);
            }
        return true;
    }

    // Entries of 4 bytes carry the member offset in their low 16 bits, and the upper half is
    // ignored: 0x0002000C gives 12. The list must have been bounded beforehand, because a failed
    // read would pass for member 0.
    std::uint32_t Member(std::uint32_t list, std::uint32_t i, std::uint32_t entrySize) const {
        if (entrySize == 2) {
            std::uint16_t m = 0;
            view_.U16(list + i * 2, &m);
            return m;
        }
        std::uint32_t m = 0;
        view_.U32(list + i * 4, &m);
        return m & 0xFFFFu;
    }

    ChunkView view_;
    ChunkRefusal* why_;
};

}  // namespace

// The reason is written only on refusal, so a caller's record keeps its old text on success.
bool Relocator::Relocate(const std::uint8_t* image, std::uint32_t length, ChunkRefusal* why) {
    if (!image || length < kChunkHeaderSize) return Refuse(why, "chunk header past the end");
    return Checker(image, length, why).Run();
}

// The flag is set only after a pass, so a refused chunk is walked again next time. It must belong
// to this one image: when it is already true, neither the bytes nor the length are looked at. A
// null flag means a full check on every call.
bool Relocator::RelocateOnce(const std::uint8_t* image, std::uint32_t length, bool* checked, ChunkRefusal* why) {
    if (checked && *checked) return true;
    if (!Relocate(image, length, why)) return false;
    if (checked) *checked = true;
    return true;
}

// Failure is -1 because 0 can be a stored entry; the 64-bit result holds every 32-bit offset
// beside it. The bounds are tested here again, without relying on an earlier Relocate.
std::int64_t Relocator::RootOffset(const ChunkView& image, std::uint32_t index) {
    std::uint16_t roots = 0;
    std::uint32_t table = 0, entry = 0;
    if (!image.U16(kRootCountField, &roots) || index >= roots || !image.U32(kRootTableField, &table)) return -1;
    if (!image.U32(table + index * 4, &entry) || entry >= image.Length()) return -1;
    return entry;
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Resource
