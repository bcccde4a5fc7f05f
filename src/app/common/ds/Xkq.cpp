/*
 * Validates, converts and searches XKQ packages directly in the caller's buffer, keeping no state
 * of its own. The relocation pass must come first: it checks the table and each entry range, then
 * leaves the header fields little-endian and marks the package. Lookups read only marked packages,
 * going from name to index, then to a checked offset and size, and finally to a pointer into the
 * buffer. That pointer lives no longer than the buffer does.
 */
#include <app/common/ds/Xkq.h>

#include <cstring>

#include <app/common/ds/DsBytes.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::ds {
namespace {
constexpr std::uint32_t kRoleFramework = 1;

// Read as little-endian before the package's byte order is known, so the low half is bytes 8 and
// 9. Callers check the magic first, which also proves the header is there.
std::uint32_t stateWord(const std::uint8_t* p) { return readLe32(p + 8); }
}  // namespace

bool XkqPackage::hasMagic(const std::uint8_t* package, std::uint32_t size) {
    return package != nullptr && size >= kXkqHeaderSize && std::memcmp(package, "XKQ", 3) == 0;
}

bool XkqPackage::isRelocated(const std::uint8_t* package, std::uint32_t size) {
    return hasMagic(package, size) && (stateWord(package) & 0xFFFFu) != 0;
}

std::uint32_t XkqPackage::entryCount(const std::uint8_t* package, std::uint32_t size) {
    if (!isRelocated(package, size)) return 0;
    // The magic check has already proved size is at least 16, so the subtraction below cannot
    // wrap.
    std::uint32_t count = readLe32(package + 4);
    // The table must fit: a damaged relocated package answers as empty.
    if (count > (size - kXkqHeaderSize) / kXkqEntrySize) return 0;
    return count;
}

bool XkqPackage::relocate(std::uint8_t* package, std::uint32_t size) {
    if (!hasMagic(package, size)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework, "[Xkq] no package magic (%u bytes)", size);
        return false;
    }
    const std::uint32_t state = stateWord(package);
    const bool relocated = (state & 0xFFFFu) != 0;
    // Fields are big-endian only while the whole state word is zero in both halves. A set upper
    // half with a clear lower half means little-endian fields that are not yet marked.
    const bool swap = !relocated && (state >> 16) == 0;
    auto read = [swap](const std::uint8_t* p) { return swap ? readBe32(p) : readLe32(p); };
    // A package that says it is relocated is checked as well: damage to the state word must
    // not let a count or an entry that does not fit through.
    const std::uint32_t count = read(package + 4);
    // Dividing the room left avoids overflow in count * 32: in 80 bytes, (80 - 16) / 32 allows 2
    // entries.
    if (count > (size - kXkqHeaderSize) / kXkqEntrySize) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework, "[Xkq] %u entries do not fit %u bytes", count,
                         size);
        return false;
    }
    // Check everything before touching anything, so a refused package stays as it was.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = package + kXkqHeaderSize + i * kXkqEntrySize;
        std::uint32_t offset = read(e + 16), length = read(e + 20);
        // Subtracting instead of adding offset and length keeps huge values from wrapping: with
        // size 80, offset 70 and length 20, 20 > 10 refuses the entry.
        if (offset > size || length > size - offset) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework,
                             "[Xkq] entry %u (%.16s) at %u, %u bytes, outside %u bytes", i,
                             reinterpret_cast<const char*>(e), offset, length, size);
            return false;
        }
    }
    // A marked package leaves here unwritten; swapping it again would undo the conversion.
    if (relocated) return true;
    writeLe32(package + 4, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* e = package + kXkqHeaderSize + i * kXkqEntrySize;
        writeLe32(e + 16, read(e + 16));
        writeLe32(e + 20, read(e + 20));
    }
    // Written last, since this mark makes later calls read the fields as little-endian.
    writeLe32(package + 8, kXkqStateRelocated);
    return true;
}

bool XkqPackage::entryAt(const std::uint8_t* package, std::uint32_t size, std::uint32_t index, FixedName* name,
                         std::uint32_t* offset, std::uint32_t* dataSize) {
    if (index >= entryCount(package, size)) return false;
    const std::uint8_t* e = package + kXkqHeaderSize + index * kXkqEntrySize;
    std::uint32_t at = readLe32(e + 16), length = readLe32(e + 20);
    // The entry count only proves that the table fits, so each data range is checked again on
    // access.
    if (at > size || length > size - at) return false;
    if (name) std::memcpy(name->chars, e, FixedName::kSize);
    if (offset) *offset = at;
    if (dataSize) *dataSize = length;
    return true;
}

// Binary search over all name bytes compared as unsigned, so the table must be sorted that way,
// padding included. With duplicate names, whichever one is probed first wins.
std::int32_t XkqPackage::findEntryIndex(const std::uint8_t* package, std::uint32_t size, const FixedName& name) {
    const std::uint32_t count = entryCount(package, size);
    std::int32_t lo = 0, hi = std::int32_t(count) - 1;
    while (lo <= hi) {
        // The count is bounded by the package size divided by 32, so lo + hi stays within a signed
        // 32-bit value.
        std::int32_t mid = (lo + hi) >> 1;
        int c = std::memcmp(package + kXkqHeaderSize + std::uint32_t(mid) * kXkqEntrySize, name.chars,
                            FixedName::kSize);
        if (c == 0) return mid;
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

const std::uint8_t* XkqPackage::findEntry(const std::uint8_t* package, std::uint32_t size, const FixedName& name,
                                          std::uint32_t* outSize) {
    // Cleared first so that each failing path reports size 0.
    if (outSize) *outSize = 0;
    std::int32_t index = findEntryIndex(package, size, name);
    std::uint32_t offset = 0, length = 0;
    if (index < 0 || !entryAt(package, size, std::uint32_t(index), nullptr, &offset, &length)) return nullptr;
    if (outSize) *outSize = length;
    return package + offset;
}

const std::uint8_t* XkqPackage::findEntryByText(const std::uint8_t* package, std::uint32_t size, const char* text,
                                                std::uint32_t* outSize) {
    return findEntry(package, size, FixedName::fromText(text), outSize);
}

}  // namespace vireo::ds
