/*
 * Validates loaded text files, keeps them as plain tables or packed resources in two linked lists,
 * and looks ids up in them. Registration picks the form from the first two words, builds a fully
 * checked record and appends it, so lookups walk from the oldest record to the newest. Plain
 * lookups return pointers into the file data, while packed lookups expand the text through a
 * byte-pair reader into a buffer. Records borrow the file data, apart from the copied plain
 * "mission" table, so that data must stay loaded until its record is removed.
 */
#include <app/common/gui/text/GuiTextTables.h>

#include <app/common/gui/manager/GuiManager.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include <Kiva/Engine/Memory/Space.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

namespace Mem = Varn::Kiva::Engine::Memory;

namespace {

[[maybe_unused]] constexpr std::uint32_t kReportRole = 10;  // quiet in the fuzz build
constexpr std::uint32_t kIdUnitOutput = 4096;
constexpr std::uint32_t kPackedVersion = 1;
constexpr std::size_t kPackedHeader = 20;
// No text is longer; a pair table whose expansion never ends stops here.
constexpr std::int32_t kMaxTextLength = 65536;
Mem::Space* gSpace = nullptr;

void* allocate(std::size_t size) {
    Mem::Space* space = gSpace ? gSpace : Mem::GetGlobalSpace();
    // A request for zero bytes is raised to one, so an empty size still asks for a real block.
    return space->Allocate(size == 0 ? 1 : size, "Vireo.GuiObj");
}

template <class T>
T* make() {
    void* memory = allocate(sizeof(T));
    return memory ? new (memory) T() : nullptr;
}

template <class T>
void destroy(T* object) {
    if (!object) return;
    // Counterpart of make(): the destructor releases what the object owns before its own block
    // goes back.
    object->~T();
    Mem::FreeBlock(object);
}

void refuse(const FixedName& name, const char* why) {
#ifndef VIREO_FUZZ_BUILD  // quiet there: the fuzz build refuses most of its inputs
    reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "[GUI] text table <%s> refused: %s", name.c_str(), why);
#else
    (void)name;
    (void)why;
#endif
}

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// Unsigned byte order of two terminated strings.
int compareIds(const char* a, const char* b) {
    return std::strcmp(a, b);  // strcmp compares as unsigned char
}

// Length of a terminated string that starts at offset and ends inside size; -1 when it does not.
std::int64_t boundedLength(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    // Rejecting offset >= size first keeps size - offset from wrapping, and memchr then never
    // looks past the data.
    if (offset >= size) return -1;
    const void* zero = std::memchr(data + offset, 0, size - offset);
    return zero ? static_cast<const std::uint8_t*>(zero) - (data + offset) : -1;
}

// The expansion of one packed unit: a pair table and a code stream read through a bounded
// stack. A byte that cannot be produced (the stream left the data, or pairs nest deeper than
// the stack, as a pair mapping a code to itself does) ends the reader.
class UnitReader {
public:
    // Nothing can be read until open() has succeeded.
    UnitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Opens the unit at offset; the stream starts skip bytes behind its pair table and ends
    // at end (clamped to the data).
    bool open(std::size_t offset, std::size_t skip, std::size_t end) {
        // A unit is a big-endian byte length, that many bytes of three-byte pairs, then the code
        // stream. With offset 100 and length 6, the pairs start at 104, there are 2 of them, and
        // the stream starts at 110, or at 115 with skip 5. Resetting the depth drops bytes still
        // pending from a previously opened unit.
        depth_ = 0;
        if (offset > size_ || size_ - offset < 4) return false;
        const std::uint32_t length = be32(data_ + offset);
        // Compared by subtraction, because adding a length taken from the file to offset could
        // overflow.
        if (length > size_ - offset - 4) return false;
        pairs_ = offset + 4;
        pairCount_ = length / 3;
        pos_ = pairs_ + length;
        if (skip > size_ - pos_) return false;
        pos_ += skip;
        // The end may lie before pos_; the reader then counts as exhausted at once.
        end_ = std::min(end, size_);
        return true;
    }

    // Bytes still on the stack belong to the text even after the last stream byte has been read,
    // so both conditions are needed.
    bool exhausted() const { return depth_ == 0 && pos_ >= end_; }
    std::size_t position() const { return pos_; }

    // Follows the first half of each pair and stacks the second half for later calls. With the
    // pairs 80 -> 'a' 81 and 81 -> 'b' 'c' (codes in hex), the single stream byte 80 gives 'a' and
    // stacks 81; the next call pops 81, gives 'b' and stacks 'c'; the third gives 'c'.
    bool next(std::uint8_t* out) {
        std::uint8_t byte;
        if (depth_ > 0) {
            byte = stack_[--depth_];
        } else if (pos_ < end_) {
            byte = data_[pos_++];
        } else {
            return false;
        }
        for (;;) {
            const std::uint8_t* pair = find(byte);
            if (!pair) break;
            // A pair that leads back to its own code would loop here forever; the full stack turns
            // that into a failure.
            if (depth_ >= GuiTxtResManager::PackedTextResource::kStackSize) return false;
            stack_[depth_++] = pair[2];
            byte = pair[1];
        }
        *out = byte;
        return true;
    }

private:
    const std::uint8_t* find(std::uint8_t code) const {
        const std::uint8_t* p = data_ + pairs_;
        // A code listed twice uses its first pair.
        for (std::uint32_t i = 0; i < pairCount_; ++i, p += 3)
            if (p[0] == code) return p;
        return nullptr;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pairs_ = 0;
    std::uint32_t pairCount_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint8_t stack_[GuiTxtResManager::PackedTextResource::kStackSize];
    std::uint32_t depth_ = 0;
};

}  // namespace

void setTextTableSpace(Mem::Space* space) { gSpace = space; }

// --- Plain tables ---

GuiTxtResManager::PlainTextTable* GuiTxtResManager::PlainTextTable::create(const FixedName& name,
                                                                            const std::uint8_t* data,
                                                                            std::size_t size) {
    if (!data || size < 4) {
        refuse(name, "shorter than its count");
        return nullptr;
    }
    const std::uint32_t count = le32(data);
    // Dividing the size avoids the overflow that 8 * count could cause: 20 bytes leave (20 - 4) /
    // 8 = 2 entries, so a count of 3 is refused.
    if (count == 0 || (size - 4) / 8 < count) {
        refuse(name, "its entries do not fit");
        return nullptr;
    }
    PlainTextTable* table = make<PlainTextTable>();
    // Stays null when the table itself could not be made, so one test below covers both
    // allocations.
    TextEntry* entries = table ? static_cast<TextEntry*>(allocate(sizeof(TextEntry) * count)) : nullptr;
    if (!entries) {
        destroy(table);
        refuse(name, "no memory");
        return nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t idOffset = le32(data + 4 + 8 * i);
        const std::uint32_t textOffset = le32(data + 8 + 8 * i);
        // Proving here that both strings end inside the data is what lets the sort, find() and
        // later readers use plain C string functions on them.
        if (boundedLength(data, size, idOffset) < 0 || boundedLength(data, size, textOffset) < 0) {
            Mem::FreeBlock(entries);
            destroy(table);
            refuse(name, "an id or text lies outside the data");
            return nullptr;
        }
        entries[i] = {reinterpret_cast<const char*>(data + idOffset), reinterpret_cast<const char*>(data + textOffset)};
    }
    // find() searches by halves and needs this same order. std::sort is not stable, so when an id
    // occurs twice in one table, file order does not decide which entry is found.
    std::sort(entries, entries + count, [](const TextEntry& a, const TextEntry& b) { return compareIds(a.id, b.id) < 0; });
    table->name_ = name;
    table->entries_ = entries;
    table->count_ = count;
    return table;
}

// Frees only the entry array; the ids and texts it points to belong to the file data.
GuiTxtResManager::PlainTextTable::~PlainTextTable() { Mem::FreeBlock(entries_); }

const TextEntry* GuiTxtResManager::PlainTextTable::find(const char* id) const {
    if (!id) return nullptr;
    const TextEntry* begin = entries_;
    const TextEntry* end = entries_ + count_;
    const TextEntry* it =
        std::lower_bound(begin, end, id, [](const TextEntry& e, const char* key) { return compareIds(e.id, key) < 0; });
    // lower_bound gives the first id not below the key, which may be a larger one, so equality is
    // still checked.
    return it != end && compareIds(it->id, id) == 0 ? it : nullptr;
}

// --- Packed resources ---

GuiTxtResManager::PackedTextResource* GuiTxtResManager::PackedTextResource::create(const FixedName& name,
                                                                                    const std::uint8_t* data,
                                                                                    std::size_t size) {
    if (!data || size < kPackedHeader) {
        refuse(name, "shorter than its header");
        return nullptr;
    }
    // n is the number of ids, b the total size of the expanded ids with their terminators, and c
    // the number of text blocks.
    const std::uint32_t n = be32(data + 8);
    const std::uint32_t b = be32(data + 12);
    const std::uint32_t c = be32(data + 16);
    // Block offsets and the index must lie inside the data.
    const std::uint64_t indexAt = kPackedHeader + 4ull * c;
    // Computed in 64 bits so that huge counts cannot wrap past the size check. With c = 2 and n =
    // 3, the index starts at 20 + 8 = 28 and the id units at 28 + 12 = 40.
    const std::uint64_t unitsAt = indexAt + 4ull * n;
    // The last test ties the id buffer to the file size before anything is allocated: a 1,000-byte
    // file may ask for at most 257,000 bytes.
    if (c == 0 || unitsAt > size || (n > 0 && b == 0) || b > size * 257ull) {
        refuse(name, "its tables do not fit");
        return nullptr;
    }
    PackedTextResource* r = make<PackedTextResource>();
    if (!r) {
        refuse(name, "no memory");
        return nullptr;
    }
    r->name_ = name;
    r->data_ = data;
    r->size_ = size;
    r->blockCount_ = c;
    r->blockTable_ = kPackedHeader;
    r->index_ = std::uint32_t(indexAt);
    r->idCount_ = n;
    r->ids_ = static_cast<char*>(allocate(b + 1));
    r->idPointers_ = static_cast<const char**>(allocate(sizeof(char*) * (n == 0 ? 1 : n)));
    if (!r->ids_ || !r->idPointers_) {
        destroy(r);
        refuse(name, "no memory");
        return nullptr;
    }
    // Expand the ids, one unit per 4,096 bytes of output; the text base follows the last unit.
    std::size_t at = std::size_t(unitsAt);
    std::uint32_t produced = 0;
    while (produced < b) {
        UnitReader reader(data, size);
        // An id unit does not record where its stream ends, so it may read up to the end of the
        // data; the number of bytes wanted stops it.
        if (!reader.open(at, 0, size)) {
            destroy(r);
            refuse(name, "an id unit lies outside the data");
            return nullptr;
        }
        // For b = 5000 the first unit yields 4096 bytes and the second the remaining 904.
        const std::uint32_t want = std::min(kIdUnitOutput, b - produced);
        for (std::uint32_t i = 0; i < want; ++i) {
            std::uint8_t byte;
            if (!reader.next(&byte)) {
                destroy(r);
                refuse(name, "its ids do not expand");
                return nullptr;
            }
            r->ids_[produced++] = char(byte);
        }
        // The next unit, or the text base after the last one, begins at the first stream byte this
        // unit did not read.
        at = reader.position();
    }
    // This extra byte stops strlen in the loop below when the last id has no terminator of its
    // own.
    r->ids_[b] = 0;
    r->textBase_ = std::uint32_t(at);
    // n terminated ids, one behind the other, inside the b bytes.
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (offset >= b) {
            destroy(r);
            refuse(name, "fewer ids than its count");
            return nullptr;
        }
        // The ids keep the file's order, because an id's position also selects its index word.
        // findIndex therefore depends on the file listing them in ascending byte order.
        r->idPointers_[i] = r->ids_ + offset;
        offset += std::uint32_t(std::strlen(r->ids_ + offset)) + 1;
    }
    // Every block offset must lie inside the data behind the text base.
    for (std::uint32_t i = 0; i < c; ++i) {
        const std::uint64_t block = std::uint64_t(r->textBase_) + be32(data + kPackedHeader + 4 * i);
        // Only the four length bytes of a block are guaranteed here; its pair table is checked
        // when the unit is opened.
        if (block + 4 > size) {
            destroy(r);
            refuse(name, "a text block lies outside the data");
            return nullptr;
        }
    }
    return r;
}

GuiTxtResManager::PackedTextResource::~PackedTextResource() {
    Mem::FreeBlock(ids_);
    Mem::FreeBlock(idPointers_);
}

std::int32_t GuiTxtResManager::PackedTextResource::findIndex(const char* id) const {
    if (!id || idCount_ == 0) return -1;
    const char* const* begin = idPointers_;
    const char* const* end = idPointers_ + idCount_;
    const char* const* it =
        std::lower_bound(begin, end, id, [](const char* e, const char* key) { return compareIds(e, key) < 0; });
    return it != end && compareIds(*it, id) == 0 ? std::int32_t(it - begin) : -1;
}

// Serves both to measure and to copy. It finds the text's block through the index word, discards
// the expanded bytes before the text, then expands until two zeros in a row, the limit or the end
// of the data. The count includes the closing zeros, so "A" gives 3.
std::int32_t GuiTxtResManager::PackedTextResource::readText(std::uint32_t index, char* buffer, std::int32_t size) const {
    // A size of zero would make the forced terminator at limit - 1 land in front of the buffer.
    if (index >= idCount_ || (buffer && size <= 0)) return 0;
    // The word packs three fields: 0x02050010 means block 2, stream offset 16 and skip 5. The
    // offset counts packed bytes, whereas skip counts expanded ones, since a text can start in the
    // middle of an expanded code.
    const std::uint32_t word = be32(data_ + index_ + 4 * index);
    std::uint32_t block = word >> 24;
    const std::uint32_t skip = (word >> 16) & 0xFF;
    const std::uint32_t offset = word & 0xFFFF;
    if (block >= blockCount_) return 0;
    auto blockStart = [this](std::uint32_t i) { return std::size_t(textBase_) + be32(data_ + blockTable_ + 4 * i); };
    // A block ends where the next one starts, and the last block ends with the data.
    auto blockEnd = [&](std::uint32_t i) { return i + 1 < blockCount_ ? blockStart(i + 1) : size_; };
    UnitReader reader(data_, size_);
    if (!reader.open(blockStart(block), offset, blockEnd(block))) return 0;
    std::uint8_t byte = 0;
    for (std::uint32_t i = 0; i < skip; ++i)
        if (!reader.next(&byte)) return 0;
    const std::int32_t limit = buffer ? std::min(size, kMaxTextLength) : kMaxTextLength;
    std::int32_t count = 0;
    bool lastZero = false;
    for (;;) {
        // Checked before next() so that running out of a block moves on to the following one. A
        // next() that fails afterwards means there is nothing more to produce, and the text ends.
        if (reader.exhausted()) {
            // A text may run on into the next block.
            if (++block >= blockCount_ || !reader.open(blockStart(block), 0, blockEnd(block))) break;
        }
        if (!reader.next(&byte)) break;
        if (buffer) buffer[count] = char(byte);
        ++count;
        // A single zero only separates two parts of the text. This test comes before the limit
        // test, so a text that fits the buffer exactly keeps both of its own zeros.
        if (byte == 0 && lastZero) break;
        lastZero = byte == 0;
        if (count >= limit) {
            if (buffer) buffer[limit - 1] = 0;
            return limit;
        }
    }
    // A text cut short by the end of the data ends there, terminated when there is room.
    if (buffer && !(count >= 2 && buffer[count - 1] == 0 && buffer[count - 2] == 0)) {
        if (count < limit) {
            buffer[count++] = 0;
        } else {
            buffer[limit - 1] = 0;
        }
    } else if (!buffer && !(lastZero && byte == 0 && count >= 2)) {
        // Counts the closing zero that a copying call adds: a text cut off after "ab" measures 3,
        // and a second call with a 3-byte buffer stores 'a', 'b' and 0.
        ++count;
    }
    return count;
}

char* GuiTxtResManager::PackedTextResource::decodeText(const char* id) const {
    const std::int32_t index = findIndex(id);
    if (index < 0) return nullptr;
    // The first pass measures and the second fills a buffer of that size, so the text is expanded
    // twice for each lookup.
    const std::int32_t length = readText(std::uint32_t(index), nullptr, 0);
    if (length <= 0) return nullptr;
    char* text = static_cast<char*>(allocate(std::size_t(length)));
    if (!text) return nullptr;
    readText(std::uint32_t(index), text, length);
    return text;
}

std::int32_t GuiTxtResManager::PackedTextResource::decodeTextInto(const char* id, char* buffer, std::int32_t size) const {
    const std::int32_t index = findIndex(id);
    return index < 0 ? 0 : readText(std::uint32_t(index), buffer, size);
}

// --- The manager ---

GuiTxtResManager::~GuiTxtResManager() { clear(); }

void GuiTxtResManager::clear() {
    while (plainHead_) {
        // The link is read before the record that holds it is destroyed.
        PlainTextTable* next = plainHead_->next_;
        destroy(plainHead_);
        plainHead_ = next;
    }
    while (packedHead_) {
        PackedTextResource* next = packedHead_->next_;
        destroy(packedHead_);
        packedHead_ = next;
    }
    plainTail_ = nullptr;
    packedTail_ = nullptr;
    plainCount_ = 0;
    packedCount_ = 0;
    Mem::FreeBlock(missionCopy_);
    missionCopy_ = nullptr;
}

std::int32_t GuiTxtResManager::addTextData(const FixedName& name, const std::uint8_t* data, std::size_t size) {
    if (!data || size < 8) {
        // Both forms are told apart by their first two words, so eight bytes are needed before
        // either is read.
        refuse(name, "shorter than any text table");
        return -1;
    }
    // Zero reads the same in either byte order. A plain table cannot have a count of zero, so a
    // nonzero first word marks one.
    if (le32(data) != 0) {
        const bool mission = name == FixedName::fromText("mission");
        // While a copy is held, registering the table again succeeds without replacing it; clear()
        // must run before a new one is taken.
        if (mission && missionCopy_) return 0;
        const std::uint8_t* source = data;
        if (mission) {
            // Kept for the manager's life: the copy runs to the end of the last text's closing
            // empty string, or to the end of the data.
            std::uint8_t* copy = static_cast<std::uint8_t*>(allocate(size));
            if (!copy) {
                refuse(name, "no memory for its copy");
                return -1;
            }
            std::memcpy(copy, data, size);
            // The table has to be built on the copy, because its entries point into whatever data
            // create() is given.
            source = copy;
            missionCopy_ = copy;
        }
        PlainTextTable* table = PlainTextTable::create(name, source, size);
        if (!table) {
            if (mission) {
                // Without this reset, a refused table would leave a copy behind and every later
                // attempt would return 0 without registering anything.
                Mem::FreeBlock(missionCopy_);
                missionCopy_ = nullptr;
            }
            return -1;
        }
        (plainTail_ ? plainTail_->next_ : plainHead_) = table;
        plainTail_ = table;
        ++plainCount_;
        return 0;
    }
    if (be32(data + 4) == kPackedVersion) {
        // A packed resource reads from data on every lookup and is never copied, not even under
        // the name "mission", so data must stay loaded until it is removed.
        PackedTextResource* resource = PackedTextResource::create(name, data, size);
        if (!resource) return -1;
        (packedTail_ ? packedTail_->next_ : packedHead_) = resource;
        packedTail_ = resource;
        ++packedCount_;
        return 0;
    }
    return 1;
}

void GuiTxtResManager::removeTextData(const FixedName& name) {
    for (PackedTextResource *r = packedHead_, *previous = nullptr; r; previous = r, r = r->next_) {
        if (!(r->name_ == name)) continue;
        (previous ? previous->next_ : packedHead_) = r->next_;
        // When the removed record was the only one, previous is null and the tail becomes empty
        // together with the head.
        if (packedTail_ == r) packedTail_ = previous;
        --packedCount_;
        destroy(r);
        // The loop has to stop here, since its step would read next_ from the destroyed record. A
        // name registered twice therefore takes two calls to remove.
        break;
    }
    // Placed after the first loop, so a packed resource with this name is still removed while the
    // plain table stays until clear().
    if (name == FixedName::fromText("mission")) return;
    for (PlainTextTable *t = plainHead_, *previous = nullptr; t; previous = t, t = t->next_) {
        if (!(t->name_ == name)) continue;
        (previous ? previous->next_ : plainHead_) = t->next_;
        if (plainTail_ == t) plainTail_ = previous;
        --plainCount_;
        destroy(t);
        break;
    }
}

// The returned entry belongs to its table and is invalid once that table is removed or the manager
// is cleared.
const TextEntry* GuiTxtResManager::findEntry(const char* id) const {
    if (!id || id[0] != '$') return nullptr;
    for (const PlainTextTable* t = plainHead_; t; t = t->next_)
        if (const TextEntry* e = t->find(id)) return e;
    return nullptr;
}

char* GuiTxtResManager::decodeText(const char* id) const {
    for (const PackedTextResource* r = packedHead_; r; r = r->next_)
        if (char* text = r->decodeText(id)) return text;
    return nullptr;
}

std::int32_t GuiTxtResManager::decodeTextInto(const char* id, char* buffer, std::int32_t size) const {
    for (const PackedTextResource* r = packedHead_; r; r = r->next_)
        if (std::int32_t n = r->decodeTextInto(id, buffer, size)) return n;
    return 0;
}

// Buffers from decodeText must come back here rather than to the GUI heap, which did not allocate
// them.
void GuiTxtResManager::freeText(char* text) { Mem::FreeBlock(text); }

namespace api {

std::int32_t loadTextResource(const FixedName& name, const std::uint8_t* data, std::size_t size) {
    return gui::getGuiManager()->addTextData(name, data, size);
}

void unloadTextResource(const FixedName& name) { gui::getGuiManager()->removeTextData(name); }

std::int32_t copyText(const char* id, char* out, std::int32_t size) {
    // With size at least 1, the size - 1 below cannot turn into a huge unsigned length.
    if (!out || size <= 0) return 0;
    GuiManager* manager = gui::getGuiManager();
    // Held through the copy as well as the lookup, because the entry points into a table that
    // another thread could remove in between.
    manager->lock();
    std::int32_t copied = 0;
    if (const TextEntry* e = manager->findTextEntry(id)) {
        // A longer text is cut to fit: with size 8, a 10-character text gives 7 characters and a
        // zero, and 7 is returned.
        const std::size_t length = std::min(std::strlen(e->text), std::size_t(size - 1));
        std::memcpy(out, e->text, length);
        out[length] = 0;
        copied = std::int32_t(length);
    } else {
        copied = manager->decodeTextInto(id, out, size);
    }
    manager->unlock();
    return copied;
}

void resetTextTable() { gui::getGuiManager()->clearTextTable(); }

}  // namespace api

}  // namespace vireo::gui
