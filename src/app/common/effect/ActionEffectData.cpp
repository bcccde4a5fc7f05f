/*
 * Keeps named tables of effect items in the effect manager's list and turns action-effect names
 * into a resource and leaf. Raw bytes pass checkActionEffectTable before addActionEffectData
 * copies them into a table that the list then owns; removal and teardown unlink a table before
 * deleting it. Registering, removing and finding all cut the name to four characters the same way,
 * so they agree on which table is meant. resolveActionEffect takes a separate path: it leaves
 * those tables alone and asks the effect services for attach entries and records.
 */
#include "ActionEffectData.h"

#include "EffectApiLocal.h"
#include "EffectServices.h"

#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::effect {

namespace {

constexpr const char* kReportFile = "src/app/common/effect/ActionEffectData";
constexpr std::uint32_t kRoleEffectProgrammer = 11;

// Assembles the word byte by byte, lowest byte first, so the source needs no alignment and the
// host's byte order does not matter. Bytes 10 01 00 00 (hex) give 0x110, which is 272.
std::uint32_t readWord(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Takes the whole field, so a name that fills it arrives without a terminator.
FixedName readName(const std::uint8_t* p) {
    FixedName n{};
    std::memcpy(n.chars, p, FixedName::kSize);
    return n;
}

// The first four characters of a name, zero filled.
FixedName tableName(const char* text) {
    FixedName n{};
    for (std::size_t i = 0; i < 4 && text[i]; ++i) n.chars[i] = text[i];
    return n;
}

}  // namespace

ActionEffectData::~ActionEffectData() { delete[] items; }

const char* checkActionEffectTable(const void* source, std::size_t size) {
    if (!source) return "no bytes";
    if (size < kActionEffectHeaderSize) return "shorter than its header";
    const std::uint32_t count = readWord(static_cast<const std::uint8_t*>(source) + 4);
    // Dividing the space left, instead of multiplying the count, keeps a huge count from
    // overflowing past the test. With 112 bytes, (112 - 16) / 48 = 2, so a count of 3 is refused;
    // with 111 bytes only 1 item fits.
    if (count == 0) return "no items";
    // The count comes from the data: it must fit what the source holds.
    if (count > (size - kActionEffectHeaderSize) / kActionEffectItemSize) return "its items run past its end";
    return "";
}

bool addActionEffectData(const FixedName& name, const void* source, std::size_t size) {
    api_detail::Locked l;
    if (!l.manager || !source) return false;
    // The extra byte guarantees a terminator even when the name fills its field.
    char text[FixedName::kSize + 1] = {};
    std::memcpy(text, name.chars, FixedName::kSize);
    const FixedName table = tableName(text);
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    const char* why = checkActionEffectTable(source, size);
    // The size test comes first because the check also fails for sources too short to hold a
    // count.
    if (*why) {
        // An empty table is refused quietly, as the loaders hand those over too.
        if (size >= kActionEffectHeaderSize && readWord(bytes + 4) == 0) return false;
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleEffectProgrammer, "action effect table %s: %s (%zu bytes)",
                         table.c_str(), why, size);
        return false;
    }
    const std::uint32_t count = readWord(bytes + 4);
    auto* data = new (std::nothrow) ActionEffectData;
    if (!data) return false;
    // The check above has bounded the count by the source's real size, so bad data cannot ask for
    // an arbitrarily large array.
    data->items = new (std::nothrow) ActionEffectItem[count];
    if (!data->items) {
        delete data;
        return false;
    }
    data->name = table;
    data->headerWord0 = readWord(bytes);
    data->itemCount = count;
    data->headerWord2 = readWord(bytes + 8);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each item is 48 bytes: key at 0, resource at 16, leaf at 32. The last 12 bytes are not
        // read.
        const std::uint8_t* item = bytes + kActionEffectHeaderSize + kActionEffectItemSize * i;
        data->items[i].key = readName(item);
        data->items[i].resource = readName(item + 16);
        data->items[i].leaf = readWord(item + 32);
    }
    // The list owns the table from here on. A second table of the same name is not merged or
    // refused: it goes behind the first, which findActionEffect keeps using.
    l.manager->actionEffectList().pushBack(data);
    return true;
}

void removeActionEffectData(const FixedName& name) {
    api_detail::Locked l;
    if (!l.manager) return;
    char text[FixedName::kSize + 1] = {};
    std::memcpy(text, name.chars, FixedName::kSize);
    const FixedName table = tableName(text);
    Gf::GfList& list = l.manager->actionEffectList();
    for (Gf::GfListNode* n = list.head; n;) {
        Gf::GfListNode* next = n->next;  // n may be unlinked and deleted below
        auto* data = static_cast<ActionEffectData*>(n);
        if (data->name == table) {
            list.remove(data);
            delete data;
        }
        n = next;
    }
}

bool findActionEffect(const FixedName& name, FixedName* resource, std::int32_t* leaf) {
    api_detail::Locked l;
    if (!l.manager) return false;
    char text[FixedName::kSize] = {};
    std::memcpy(text, name.chars, FixedName::kMaxLength);  // at most 15 characters
    const FixedName table = tableName(text);
    FixedName key{};
    // Character 4, the separator, is skipped without being checked: "abcd_fire01" searches table
    // "abcd" for "fire01". A name of five characters or fewer leaves the key empty.
    if (std::strlen(text) > 5) std::memcpy(key.chars, text + 5, std::strlen(text) - 5);
    for (Gf::GfListNode* n = l.manager->actionEffectList().head; n; n = n->next) {
        const auto* data = static_cast<const ActionEffectData*>(n);
        if (data->name != table) continue;
        // Only the first table of the name is searched.
        for (std::uint32_t i = 0; i < data->itemCount; ++i) {
            if (data->items[i].key != key) continue;
            if (resource) *resource = data->items[i].resource;
            if (leaf) *leaf = static_cast<std::int32_t>(data->items[i].leaf);
            return true;
        }
        return false;
    }
    return false;
}

std::int32_t countActionEffectData() {
    api_detail::Locked l;
    if (!l.manager) return 0;
    std::int32_t n = 0;
    for (Gf::GfListNode* p = l.manager->actionEffectList().head; p; p = p->next) ++n;
    return n;
}

namespace {

struct CharacterRow {
    const char* code;  // characters 2 and 3 of the name
    const char* object;
};
constexpr CharacterRow kCharacters[] = {{"gl", "grell"},   {"rn", "orrin"},  {"hy", "halcyra"}, {"tk", "tavik"},
                                        {"km", "korrim"},  {"tm", "tobrim"}, {"dl", "idrel"},   {"zv", "zuvela"}};
constexpr std::int32_t kStyleFlagA = 5;
constexpr std::int32_t kStyleFlagB = 6;

}  // namespace

bool resolveActionEffect(const FixedName& name, FixedName* resource, std::int32_t* leaf, FixedName* secondName) {
    api_detail::Locked l;
    if (name.isEmpty()) return false;
    char work[FixedName::kSize] = {};
    std::memcpy(work, name.chars, FixedName::kMaxLength);
    if (work[0] == 'v') return false;
    IEffectServices& services = effectServices();
    std::int32_t suffix = -1;
    if (work[0] == 'p') {
        const CharacterRow* row = nullptr;
        for (const CharacterRow& r : kCharacters)
            if (work[1] == r.code[0] && work[2] == r.code[1]) row = &r;
        if (!row) return false;
        std::int32_t slot;
        bool weapon = false;
        if (work[3] == 'm' && work[4] == 'a') {
            slot = 0;
        } else if (work[3] == 'w' && work[4] >= '0' && work[4] <= '9') {
            // Digits 0 to 9 give slots 1 to 10, leaving slot 0 to "ma".
            slot = work[4] - '0' + 1;
            weapon = true;
        } else {
            return false;
        }
        if (weapon && std::strcmp(row->object, "halcyra") == 0 &&
            (services.testSceneFlag(kStyleFlagA) || services.testSceneFlag(kStyleFlagB))) {
            const std::int32_t b = services.getBattleStyleIndex();
            const std::int32_t st = services.getDatabaseStyleIndex();
            // Each style other than the database one gets its own block of ten slots, numbered
            // without a gap. With database style 1, battle styles 0, 2 and 3 add 10, 20 and 30, so
            // "phyw2" (slot 3) becomes 13, 23 or 33. Equal or negative indices leave the slot
            // alone.
            if (b >= 0 && st >= 0 && b != st) slot += b < st ? (b + 1) * 10 : b * 10;
        }
        FixedName entry{};
        const bool second = std::strcmp(row->object, "korrim") == 0 && slot != 0;
        if (!services.getObjectAttachEntry(row->object, slot, second, &entry) || entry.isEmpty()) return false;
        // Only the first five characters change. If the entry begins "abcd", "pglmafire@2" becomes
        // "abcd_fire@2"; the loop below then cuts it to "abcd_fire" and keeps 2 as the suffix.
        std::memcpy(work, entry.chars, 4);
        work[4] = '_';
        // Stopping at kMaxLength keeps the look at work[i + 1] inside the array. The cut happens
        // at the first '@' even when no digit follows, and just one digit is used.
        for (std::size_t i = 5; i < FixedName::kMaxLength; ++i) {
            if (work[i] != '@') continue;
            if (work[i + 1] >= '0' && work[i + 1] <= '9') suffix = work[i + 1] - '0';
            std::memset(work + i, 0, sizeof work - i);
            break;
        }
    }
    FixedName recordResource{}, recordSecond{};
    std::int32_t recordLeaf = -1;
    if (!services.findActionEffectRecord(FixedName::fromText(work), &recordResource, &recordLeaf, &recordSecond))
        return false;
    // Outputs are written only after the last step that can fail, which is what keeps them
    // untouched on false.
    if (resource) *resource = recordResource;
    if (leaf) *leaf = recordLeaf;
    if (secondName) {
        if (suffix >= 0) {
            char text[FixedName::kSize + 12];
            // The precision of 16 stops the read at the end of the name field even if it holds no
            // terminator.
            std::snprintf(text, sizeof text, "%.16s%d", recordSecond.chars, suffix);
            *secondName = FixedName::fromText(text);
        } else {
            *secondName = recordSecond;
        }
    }
    return true;
}

// Takes no lock itself. The head is read afresh on each pass because the node just handled is
// already gone.
void destroyActionEffectList(Gf::GfList& list) {
    while (list.head) {
        auto* data = static_cast<ActionEffectData*>(list.remove(list.head));
        delete data;
    }
}

}  // namespace vireo::effect
