/*
 * Three pages over the character population manager: its population entries, its resource sets
 * with their memory, and its single resources. Each update copies a bounded list into the page's
 * own array, and draw prints one page of that copy without asking the manager for the list again.
 * The first two can sort by weight, and the resource page narrows its list by the entry selected
 * on the population page. All of them reach the manager through population(), so one override
 * redirects the three together.
 */
#include <app/common/debug/LoadViewer/CharaPopViewers.h>

#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/debug/LoadViewer/ViewerManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/ai/MissionNpcManager.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vireo::debug::LoadViewer {
namespace {

void* gCharaPopInfo = nullptr;
void* gCharaPopResource = nullptr;
void* gCharaSimpleResource = nullptr;
// Not owned: whoever sets it keeps the manager alive until it is set back to null.
const field::FieldCharaPopManager* gPopOverride = nullptr;

const field::FieldCharaPopManager& population() {
    return gPopOverride != nullptr ? *gPopOverride : field::FieldCharaPopManager::instance();
}

template <std::size_t N>
const char* nameOf(const char* const (&table)[N], std::int32_t i) {
    // A value outside the table prints as an empty column instead of reading past the end.
    return i >= 0 && std::size_t(i) < N ? table[i] : "";
}

// Indexed directly by the entry's step value, so the order of the names is part of their meaning;
// the same holds for the tables below.
constexpr const char* kPopSteps[] = {"None",    "LoadResWait", "BtLdResWait", "Activ",      "ActivEnd", "Exist",
                                     "Fade",    "FadeEnd",     "Deactiv",     "DeactivEnd", "ResRemRef"};
constexpr const char* kSlotKinds[] = {"OBJ", "NPC", "MON"};
constexpr const char* kResourceTypes[] = {"None", "Mdl", "Act", "Eff"};
constexpr const char* kResourceSteps[] = {"None",        "StackLoadRes",      "LoadRes",   "LoadResWait",  "LoadResEnd",
                                          "UnloadResDeacWait", "UnloadRes", "UnloadResWait", "UnloadResEnd"};

// A terminated copy of a name for printf. Used as a temporary in a call's arguments, it lives
// until the whole call has finished, so its text pointer stays valid there.
struct Text16 {
    char text[FixedName::kSize] = {};
    explicit Text16(const FixedName& name) { std::memcpy(text, name.chars, FixedName::kMaxLength); }
};

// Largest weight first: each position in turn takes every later entry of larger weight.
template <class T>
void sortByWeight(T* entries, std::int32_t count) {
    // Weights 3, 5, 9 become 5, 3, 9, then 9, 3, 5 in the first pass and 9, 5, 3 in the second.
    // Entries of equal weight may change their order: with 2a, 2b, 3 the first swap gives 3, 2b,
    // 2a. The cost is quadratic, which suits only short lists.
    for (std::int32_t i = 0; i < count; ++i)
        for (std::int32_t j = i + 1; j < count; ++j)
            if (entries[j].weight > entries[i].weight) std::swap(entries[i], entries[j]);
}

// Division drops the fraction toward zero (1536 gives 1), and the clamp keeps the narrowing cast
// in range.
std::int32_t kib(std::int64_t bytes) { return std::int32_t(std::clamp<std::int64_t>(bytes / 1024, INT32_MIN, INT32_MAX)); }

const char* mark(std::int32_t yes) { return yes != 0 ? kMarkYes : kMarkNo; }

}  // namespace

// ---- CharaPopInfo ----

CharaPopInfo::CharaPopInfo() { claimInstance(gCharaPopInfo, this, "CharaPopInfo"); }
CharaPopInfo::~CharaPopInfo() { releaseInstance(gCharaPopInfo, this, "CharaPopInfo"); }

void CharaPopInfo::update() {
    Component::update();
    // Bit 1 comes from listFlag and bit 0 from mode 2, so both together pass 3.
    const std::int32_t flags = (listFlag != 0 ? 2 : 0) + (mode == 2 ? 1 : 0);
    // The clamp keeps the sort and draw inside entries_ whatever count comes back.
    count_ = std::clamp(population().listPopEntries(flags, selectedName, entries_, kEntries), 0, kEntries);
    if (mode == 1 && count_ >= 2) sortByWeight(entries_, count_);
    // The height follows the page's capacity, not the entries found, so the pane does not jump as
    // characters come and go.
    setSize(739, std::uint32_t(12 * rowsPerPage + 16));
}

void CharaPopInfo::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const std::int32_t sudden = objects != nullptr ? objects->missionNpcs().activeNpcs().count : 0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "  CharaName       CharaSpecId     ResCharaSpecId  Weight PopStep     TaskID     Ena For AAB Mob Slot "
                  "Flag Len (Sud=%d/Max=%d)",
                  int(sudden), int(field::FieldCharaPopManager::kMaxPopulation));
    printText(line, x + 4, y + 2, colors::kLightGrey);
    // Packed with red in the lowest byte: the first entry is (255, 182, 193).
    static constexpr std::uint32_t kKindColours[6] = {0xFFC1B6FFu, 0xFF90EE90u, 0xFFE6D8ADu,
                                                      0xFFD2FAFAu, 0xFF7AA0FFu, 0xFFFACE87u};
    for (std::int32_t i = 0; i < rowsPerPage; ++i) {
        // Pages count from 0, and a page before the first or past the last entry prints only the
        // header.
        const std::int32_t at = page * rowsPerPage + i;
        if (at < 0 || at >= count_) break;
        const field::CharaPopEntry& e = entries_[at];
        // snprintf returns the length the full text would need, not what was stored. A negative
        // error result turns into a huge size_t, so the one test n < sizeof line covers both
        // failure and truncation before more is appended.
        const std::size_t n = std::size_t(std::snprintf(
            line, sizeof line, "%s %-16s%-16s%-16s%-7d%-12s0x%08x%3s %3s %3s %3s  %3s  0x%02x %4.1f",
            mode == 2 && i == selectedRow ? "o" : " ", Text16(e.name).text, Text16(e.spec).text,
            Text16(e.resourceSpec).text, int(e.weight), nameOf(kPopSteps, e.popStep), unsigned(e.taskId),
            mark(e.enabled), mark(e.forced), mark(e.aab), mark(e.mob), nameOf(kSlotKinds, e.slotKind),
            unsigned(e.flags), double(e.length)));
        if (e.colourKind == 5 && n < sizeof line)
            std::snprintf(line + n, sizeof line - n, " %3d[%.1f]", int(e.extraValue), double(e.extraFloat));
        // A colour kind outside the table is light grey.
        const std::uint32_t colour =
            e.colourKind >= 0 && e.colourKind < 6 ? kKindColours[e.colourKind] : colors::kLightGrey;
        printText(line, x + 4, y + 14 + 12 * i, colour);
    }
}

// ---- TempResourceList ----

const TempResourceList::Entry* TempResourceList::find(const FixedName& name, std::int32_t type) const {
    // Name and type together form the key: the same name under two types is two resources. The
    // pointer returned points into this list and lives only as long as it does.
    for (std::int32_t i = 0; i < count_; ++i)
        if (entries_[i].type == type && entries_[i].name == name) return &entries_[i];
    return nullptr;
}

bool TempResourceList::add(const FixedName& name, std::int32_t type, std::int32_t mainBytes, std::int32_t videoBytes) {
    // Duplicates are not looked for here; the caller calls find first. False means the table is
    // full and nothing was stored.
    if (count_ >= kEntries) return false;
    entries_[count_++] = {mainBytes, videoBytes, type, name};
    return true;
}

// ---- CharaPopResource ----

CharaPopResource::CharaPopResource() { claimInstance(gCharaPopResource, this, "CharaPopResource"); }
CharaPopResource::~CharaPopResource() { releaseInstance(gCharaPopResource, this, "CharaPopResource"); }

void CharaPopResource::update() {
    Component::update();
    const field::FieldCharaPopManager& pop = population();
    // The filter keeps its initial value unless the population page is open, has a name selected
    // and the manager still finds that entry.
    FixedName filter{};
    ViewerManager* viewers = ViewerManager::instance();
    if (viewers != nullptr && viewers->isCharaPopInfoOpen()) {
        const auto* info = static_cast<const CharaPopInfo*>(viewers->getCharaPopInfo());
        field::CharaPopEntry found;
        if (info != nullptr && !info->selectedName.isEmpty() && pop.findPopEntry(info->selectedName, &found))
            filter = found.resourceSpec;
    }
    count_ = std::clamp(pop.listResourceSets(filter, sets_, kEntries), 0, kEntries);
    // Sorting has to come before the totals: totals_[i] belongs to sets_[i], and a shared resource
    // is charged to the first set that holds it, here the heaviest.
    if (count_ >= 2) sortByWeight(sets_, count_);
    // One update's table (16 KiB): from the heap rather than the stack.
    auto seen = std::make_unique<TempResourceList>();
    for (std::int32_t i = 0; i < count_; ++i) {
        // The full sums count each resource the set refers to, the own sums only those no earlier
        // reference has paid for. If two sets share 2048 bytes and the second adds 1024 of its
        // own, the first shows 2 full and 2 own, the second 3 full and 1 own.
        Totals& t = totals_[i];
        t = {};
        const field::CharaResourceSet& set = sets_[i];
        for (std::int32_t r = 0; set.resources != nullptr && r < set.resourceCount; ++r) {
            const field::CharaResourceRef& res = set.resources[r];
            // A hit reuses the stored sizes, so the manager is not asked again, and adds nothing
            // to the own sums. That includes a resource repeated within one set.
            if (const TempResourceList::Entry* known = seen->find(res.name, res.type)) {
                t.fullMain += known->mainBytes;
                t.fullVideo += known->videoBytes;
                continue;
            }
            // Starting from zero, a size the manager leaves unwritten adds nothing.
            std::int32_t mainBytes = 0, videoBytes = 0;
            pop.getResourceSize(res.name, res.type, &mainBytes, &videoBytes);
            t.fullMain += mainBytes;
            t.fullVideo += videoBytes;
            t.ownMain += mainBytes;
            t.ownVideo += videoBytes;
            // A full table leaves later resources in the totals only.
            seen->add(res.name, res.type, mainBytes, videoBytes);
        }
    }
    setSize(529, std::uint32_t(12 * rowsPerPage + 16));
}

void CharaPopResource::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    printText("CharaSpecId     Weight ResStep          TaskID     Ref FullM RefM FullV RefV Flag", x + 4, y + 2,
              colors::kLightGrey);
    char line[160];
    for (std::int32_t i = 0; i < 10; ++i) {
        // Page 2 starts at entry 20; with 25 entries it prints five rows and stops.
        const std::int32_t at = page * 10 + i;
        if (at < 0 || at >= count_) break;
        const field::CharaResourceSet& s = sets_[at];
        const Totals& t = totals_[at];
        // The set's resource pointer is not followed here; the sums come from totals_, filled by
        // the last update. The step column is 17 wide, exactly the longest step name.
        std::snprintf(line, sizeof line, "%-16s%-7d%-17s0x%08x %3d %5d %4d %5d %4d 0x%x", Text16(s.spec).text,
                      int(s.weight), nameOf(kResourceSteps, s.step), unsigned(s.taskId), int(s.refCount),
                      kib(t.fullMain), kib(t.ownMain), kib(t.fullVideo), kib(t.ownVideo), unsigned(s.flags));
        printText(line, x + 4, y + 14 + 12 * i, colors::kLightGrey);
    }
}

// ---- CharaSimpleResource ----

CharaSimpleResource::CharaSimpleResource() { claimInstance(gCharaSimpleResource, this, "CharaSimpleResource"); }
CharaSimpleResource::~CharaSimpleResource() { releaseInstance(gCharaSimpleResource, this, "CharaSimpleResource"); }

void CharaSimpleResource::update() {
    Component::update();
    // The entries stay in the order the manager lists them; this page does not sort.
    count_ = std::clamp(population().listResources(entries_, kEntries), 0, kEntries);
    setSize(304, std::uint32_t(12 * rowsPerPage + 16));
}

void CharaSimpleResource::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    printText("ResourceId      Type Ref Main Video Cache", x + 4, y + 2, colors::kLightGrey);
    char line[96];
    for (std::int32_t i = 0; i < 10; ++i) {
        const std::int32_t at = page * 10 + i;
        if (at < 0 || at >= count_) break;
        const field::CharaResourceEntry& e = entries_[at];
        // Signed division: the fraction is dropped toward zero.
        std::snprintf(line, sizeof line, "%-16s %-4s%3d %4d  %4d %5d", Text16(e.id).text, nameOf(kResourceTypes, e.type),
                      int(e.refCount), int(e.mainBytes / 1024), int(e.videoBytes / 1024), int(e.cacheCount));
        printText(line, x + 4, y + 14 + 12 * i, colors::kLightGrey);
    }
}

namespace testing {
// Takes effect at the next update; until then the pages go on showing the entries they copied
// before.
void setCharaPopManager(const field::FieldCharaPopManager* manager) { gPopOverride = manager; }
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
