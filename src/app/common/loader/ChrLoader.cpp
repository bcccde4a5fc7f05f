/*
 * Loads and releases what a character spec's sheet row names: models, action packs, sounds, battle
 * data and a quest pack. A request counts the spec in specs_, brings in the row's dependents
 * first, then runs some parts on the calling thread and queues others on loader threads, which
 * come back through runSpecPart; a release undoes this when the last user is gone. Models are
 * counted apart in modelRefs_, since several specs may share one, and their entries sit in the
 * base table under lock(). setLock_ covers changes to the spec counts, and spareLock_ guards the
 * single uncounted spare model. Without loader threads the queued parts run in place, and a
 * missing hook or service turns its step into nothing.
 */
#include "ChrLoader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BattleDataLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <app/common/loader/ChrListedBanks.h>
#include <app/common/loader/SoundLoader.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

// Categories for reportDebugError's fourth argument; they affect the report and not the loading.
constexpr std::uint32_t kRoleChara = 18;
constexpr std::uint32_t kRoleWeapon = 21;
constexpr std::uint32_t kRoleActor = 23;
constexpr std::uint32_t kRoleSound = 37;
// Size of the name arrays that the walks over specs_ put on the stack. NameCollector stops there,
// so a 149th distinct spec would be left out of a report, a sound reload or unloadAllSpecs.
constexpr std::int32_t kSpecCapacity = 148;
// Indices for AsyncLoaderManager::loader(). Sound parts (2 and 5) are queued on loader 2, parts 1,
// 4 and 6 on loader 1, and quest packs on loader 6.
constexpr std::int32_t kSecondLoader = 1;
constexpr std::int32_t kSoundLoader = 2;
constexpr std::int32_t kQuestLoader = 6;

// Atomic because hasLoadedResource reads it without taking a lock. It does not own the loader; the
// destructor takes its own pointer out.
std::atomic<ChrLoader*> gInstance{nullptr};
Varn::Kiva::Engine::SaidOnce gNoActionLoader;

FixedName generalGroup() { return FixedName::fromText("general"); }

// Takes width bits starting at bit low: bits(0xA0000000, 29, 3) is 5. The width has to stay below
// 32, as shifting a 32-bit 1 by 32 is undefined.
std::uint32_t bits(std::uint32_t word, std::uint32_t low, std::uint32_t width) {
    return (word >> low) & ((1u << width) - 1);
}

// A row stores small indices in place of text. The manager turns a column and an index into the
// name, and that column number is unrelated to the word the index was packed in: the model's index
// is in word 5, its column is 1. Without a manager the name is empty, which callers read as "not
// set".
FixedName text(const std::uint8_t* record, std::int32_t column, std::uint32_t index) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (!manager) return FixedName{};
    return FixedName::fromText(manager->getString(record, column, std::int32_t(index)));
}

// Null stands alike for no manager, an empty name, a missing sheet and a missing row, so callers
// have one "no row" case to handle.
const std::uint8_t* findRow(const char* sheet, const FixedName& row) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (!manager || row.isEmpty()) return nullptr;
    ds::Datasheet* s = manager->find(FixedName::fromText(sheet));
    return s ? s->findRecord(row) : nullptr;
}

bool startsWith(const FixedName& name, const char* prefix) {
    return std::strncmp(name.chars, prefix, std::strlen(prefix)) == 0;
}

// The text after the name's last "_" (with it), or "".
const char* lastPart(const FixedName& name) {
    const char* at = std::strrchr(name.chars, '_');
    return at ? at : "";
}

// One exception to the rule that a spec's battle data is named by its first four characters.
struct NamePair {
    const char* spec;
    const char* data;
};
// Keys are complete spec names, so variants of one monster can differ: "m080_bar" uses "m161",
// "m080_baz" uses "m229", and another "m080" spec keeps "m080".
constexpr NamePair kMonsterData[] = {
    {"m082_bar", "m163"}, {"m082_bhg", "m163"}, {"m081_bar", "m162"}, {"m157_bar", "m158"},
    {"m017_bar", "m062"}, {"m155_bar", "m156"}, {"m080_bar", "m161"}, {"m080_baz", "m229"},
    {"m083_bar", "m164"}, {"m083_baz", "m230"}, {"m159_bar", "m160"}, {"m084_bar", "m165"},
    {"m084_baz", "m231"},
};
// Gives the second battle data name of an 's' spec; the first stays its own head. A spec without a
// row here gets its head for both.
constexpr NamePair kSummonData[] = {
    {"s201", "s251"}, {"s203", "s253"}, {"s101", "s151"}, {"s401", "s451"},
    {"s601", "s651"}, {"s301", "s351"}, {"s501", "s551"},
};

// Compares whole names, not prefixes. Null tells chrBattleDataNames to fall back to the
// four-character head.
const char* lookUp(const NamePair* table, std::size_t count, const FixedName& spec) {
    for (std::size_t i = 0; i < count; ++i)
        if (std::strcmp(spec.chars, table[i].spec) == 0) return table[i].data;
    return nullptr;
}

// Gathers distinct names during a forEach over the counters. The caller owns the array, which must
// hold capacity names; what comes after it is full is dropped without a report.
class NameCollector : public IReferenceCounterVisitor {
public:
    NameCollector(FixedName* out, std::int32_t capacity) : out_(out), capacity_(capacity) {}
    void visit(ResourceReferenceCounter* counter) override {
        if (count_ >= capacity_) return;
        // One name can sit in more than one counter, and the callers act once per name, so a
        // repeat is skipped.
        for (std::int32_t i = 0; i < count_; ++i)
            if (out_[i] == counter->name()) return;
        out_[count_++] = counter->name();
    }
    std::int32_t count() const { return count_; }

private:
    FixedName* out_;
    std::int32_t capacity_;
    std::int32_t count_ = 0;
};

// Fits the three-word signature callOnMainThread takes, with the entry's address passed as an
// integer. The entry has to stay in place until the call has run; the third word is unused.
std::uintptr_t releaseEntryOnMain(std::uintptr_t entry, std::uintptr_t category, std::uintptr_t) {
    return std::uintptr_t(delegateFuncReleaseEntry(reinterpret_cast<LoaderEntry*>(entry), std::int32_t(category)));
}

// Looks at the parts as well as the node, because a read that failed can leave parts behind with
// no node.
bool entryHoldsAnything(const LoaderEntry& e) {
    if (e.node) return true;
    for (MovableHandle* part : e.parts)
        if (part) return true;
    return false;
}

}  // namespace

// Unpacks the bit fields of a "r_charaspec" row. The output is reset first, so after a false
// return it holds defaults and not an earlier row. Fields share words: in word 17, bits 14-23 are
// the action pack's text index and bits 24-31 its first number.
bool readCharaSpecRow(const FixedName& spec, CharaSpecRow* out) {
    *out = CharaSpecRow{};
    const std::uint8_t* r = findRow("r_charaspec", spec);
    if (!r) return false;
    auto w = [r](std::uint32_t i) { return ds::readRecordWord(r, i); };
    out->record = r;
    out->weaponEx = bits(w(3), 28, 1) != 0;
    // Three bits each, so 0 to 7, which loadSpecModels can use directly as shift counts.
    out->effectPacks[0] = std::int32_t(bits(w(4), 29, 3));
    out->effectPacks[1] = std::int32_t(bits(w(6), 28, 3));
    out->effectPacks[2] = std::int32_t(bits(w(9), 28, 3));
    out->effectPacks[3] = std::int32_t(bits(w(11), 28, 3));
    out->model = text(r, 1, bits(w(5), 0, 12));
    // Seven bits, 0 to 127; loadSpecQuestPack takes 0 as no quest pack.
    out->questPack = std::int32_t(bits(w(6), 0, 7));
    // Where each dependent's index is packed and which column holds its text. {8, 20, 6, 8} reads
    // bits 20-25 of word 8, giving 0 to 63, and looks that up in column 8. The order here is the
    // order in which requestSpec loads them.
    const struct {
        std::uint32_t word, low, width;
        std::int32_t column;
    } dependents[8] = {{7, 7, 10, 4}, {7, 17, 10, 5}, {8, 0, 10, 6}, {8, 10, 10, 7},
                       {8, 20, 6, 8}, {9, 0, 10, 9}, {11, 6, 8, 18}, {11, 14, 8, 19}};
    for (std::int32_t i = 0; i < 8; ++i) {
        const auto& d = dependents[i];
        out->dependents[i] = text(r, d.column, bits(w(d.word), d.low, d.width));
    }
    out->actionPack = text(r, 23, bits(w(17), 14, 10));
    out->actionPackNumbers[0] = std::int32_t(bits(w(17), 24, 8));
    // Word 20 holds four numbers, lowest byte first: 0x04030201 puts 1, 2, 3, 4 into slots 1 to 4,
    // behind the number taken from word 17.
    for (std::int32_t i = 0; i < 4; ++i) out->actionPackNumbers[1 + i] = std::int32_t(bits(w(20), 8 * i, 8));
    out->sounds[0] = text(r, 26, bits(w(18), 20, 10));
    // Slots 1 to 3 come from three neighbouring 10-bit fields of word 19 (bits 0, 10 and 20) and
    // from columns 27, 28 and 29.
    for (std::int32_t i = 0; i < 3; ++i) out->sounds[1 + i] = text(r, 27 + i, bits(w(19), 10 * i, 10));
    out->secondActionPack = text(r, 30, bits(w(21), 0, 6));
    out->secondActionNumbers[0] = std::int32_t(bits(w(21), 6, 8));
    out->secondActionNumbers[1] = std::int32_t(bits(w(21), 14, 8));
    out->footstepAttr = text(r, 33, bits(w(22), 14, 10));
    return true;
}

// Word 0 packs both text indices, 12 bits each. True means that the row exists; either name may
// still be empty, so loadSpecModels tests each one. Both are cleared first in case there is no
// row.
bool readCharaExInfo(const FixedName& model, FixedName* second, FixedName* third) {
    *second = FixedName{};
    *third = FixedName{};
    const std::uint8_t* r = findRow("r_charaexinfo", model);
    if (!r) return false;
    const std::uint32_t w = ds::readRecordWord(r, 0);
    *second = text(r, 0, bits(w, 0, 12));
    *third = text(r, 1, bits(w, 12, 12));
    return true;
}

// The name's prefix decides before zone and user do: "p_hy" and "w_hy" specs get the Hy category
// even in zone 110. Other specs get it for user type 2 outside zone 110. A zone of -1, used when
// there is no zone hook, counts as outside.
std::int32_t chrModelCategory(const FixedName& spec, std::int32_t zoneId, std::uint32_t userType) {
    if (startsWith(spec, "p_hy") || startsWith(spec, "w_hy")) return kChrCategoryHy;
    if (zoneId != 110 && userType == 2) return kChrCategoryHy;
    return kChrCategoryPop;
}

// Fills out and returns how many names are valid, 0 to 2. "m082_bar" gives "m163", "m082_baz"
// gives "m082", a 'k' spec gives its head, and "s201" gives "s201" and "s251".
std::int32_t chrBattleDataNames(const FixedName& spec, FixedName out[2]) {
    const char kind = spec.chars[0];
    if (kind != 'k' && kind != 'm' && kind != 's') return 0;
    // Requires three digits after the letter. A shorter name fails at its terminator, which is not
    // a digit, so the loop does not read past it.
    for (std::int32_t i = 1; i <= 3; ++i)
        if (spec.chars[i] < '0' || spec.chars[i] > '9') return 0;
    const FixedName head = FixedName::fromText(spec.chars, 4);
    if (kind == 'm') {
        const char* mapped = lookUp(kMonsterData, std::size(kMonsterData), spec);
        out[0] = mapped ? FixedName::fromText(mapped) : head;
        return 1;
    }
    out[0] = head;
    if (kind == 'k') return 1;
    const char* second = lookUp(kSummonData, std::size(kSummonData), spec);
    out[1] = second ? FixedName::fromText(second) : head;
    return 2;
}

// Keeps the text up to and including the second underscore: in "ab_cd_ef" that underscore is at
// index 5, so six characters, "ab_cd_", remain. A null name or one with fewer than two underscores
// is reported and gives an empty name, which loadSpecSounds skips.
FixedName chrFootstepBank(const char* resource) {
    const char* first = resource ? std::strchr(resource, '_') : nullptr;
    const char* second = first ? std::strchr(first + 1, '_') : nullptr;
    if (!second) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSound,
                         "サウンド: attrEffect.xlsに書かれているリそース[%s]の命名規則が違う", resource ? resource : "");
        return FixedName{};
    }
    return FixedName::fromText(resource, std::size_t(second - resource + 1));
}

const char* vireoResourceName(const FixedName& name) { return sheetRowText("r_vireo", name, 2); }

// Reads a text reference straight out of a row's word, unlike text() above, which goes through a
// column and an index. Null covers a missing manager, sheet, name, row or owning sheet.
const char* sheetRowText(const char* sheetName, const FixedName& name, std::uint32_t word) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText(sheetName)) : nullptr;
    const std::uint8_t* row = sheet && !name.isEmpty() ? sheet->findRecord(name) : nullptr;
    if (!row) return nullptr;
    // The text lives in the sheet that holds the row: the main sheet or a sub-sheet.
    const ds::Datasheet* owner = sheet->contains(row) ? sheet : nullptr;
    for (std::int32_t i = 0; !owner && i < ds::Datasheet::kMaxSubSheets; ++i)
        if (const ds::Datasheet* sub = sheet->subSheet(i); sub && sub->contains(row)) owner = sub;
    return owner ? owner->text(ds::readRecordWord(row, word)) : nullptr;
}

// Picks the banks that a sound rebuild may release and load again; an empty name is not listed.
bool isListedChrBank(const FixedName& name) {
    if (name.isEmpty()) return false;
    for (const char* listed : kListedChrBanks)
        if (std::strcmp(listed, name.chars) == 0) return true;
    return false;
}

// loaders may be null; queueSpecPart then runs parts on the calling thread, and the services
// reached through it count as absent.
ChrLoader::ChrLoader(AsyncLoaderManager* loaders) : loaders_(loaders) {
    ThreadUtil::MutexEx::prepare(&spareLock_);
    ThreadUtil::MutexEx::create(&spareLock_);
    ThreadUtil::MutexEx::prepare(&setLock_);
    ThreadUtil::MutexEx::create(&setLock_);
}

// Sets the counts to 0 without unloading anything. Resources go back through releaseSpec or
// unloadAllSpecs, which have to run before this.
ChrLoader::~ChrLoader() {
    ChrLoader* self = this;
    // Clears the installed pointer if it is still this loader, so destroying an old one leaves its
    // successor installed. A failed exchange writes into its first argument, hence the local copy
    // of this.
    gInstance.compare_exchange_strong(self, nullptr);
    specs_.lock();
    specs_.setAllCounts(0);
    specs_.unlock();
    modelRefs_.lock();
    modelRefs_.setAllCounts(0);
    modelRefs_.unlock();
    ThreadUtil::MutexEx::destroy(&spareLock_);
    ThreadUtil::MutexEx::destroy(&setLock_);
}

void ChrLoader::install(ChrLoader* loader) { gInstance.store(loader); }

ChrLoader* ChrLoader::installed() { return gInstance.load(); }

// True means that a reference is held, not that the data has arrived: requestSpec counts a spec
// before loading its parts.
bool ChrLoader::hasLoadedResource(const FixedName& spec) {
    ChrLoader* loader = gInstance.load();
    return loader && !spec.isEmpty() && loader->hasResource(spec);
}

// Unloading by name alone would bypass the counts in modelRefs_ and could drop a model another
// spec still uses, so this and the next method stop the program.
void ChrLoader::unloadNoLock(const FixedName&, std::int32_t) {
    plat::os::fatal("ChrLoader: models are unloaded by name through unloadModel");
}

void ChrLoader::unload(const FixedName&, std::int32_t) {
    plat::os::fatal("ChrLoader: models are unloaded by name through unloadModel");
}

// An empty replacement keeps the requested name. requestSpec resolves a name and the part loaders
// resolve it again, so the hook has to leave a name it has already replaced unchanged; otherwise
// the parts would belong to another spec than the one counted.
FixedName ChrLoader::resolveCharaSpec(const FixedName& spec) const {
    if (!hooks_.resolveCharaSpec) return spec;
    const FixedName replaced = hooks_.resolveCharaSpec(spec);
    return replaced.isEmpty() ? spec : replaced;
}

// Returns at once without the hook, so loops that wait for progress between frames must also test
// the hook to be able to end.
void ChrLoader::waitFrame() {
    if (hooks_.waitFrameInterval) hooks_.waitFrameInterval();
}

// With no loader threads there is nothing to wait for, as queueSpecPart has already run the part.
// Quest packs on loader 6 are not covered, so they may still be under way when this returns.
void ChrLoader::waitSpecParts() {
    if (!loaders_) return;
    // Only the part commands: the caller may itself be running on one of these loaders.
    constexpr std::uint64_t kParts = commandBit(21) | commandBit(22) | commandBit(23);
    loaders_->loader(kSoundLoader)->waitIdle(kParts);
    loaders_->loader(kSecondLoader)->waitIdle(kParts);
}

// part is one of runSpecPart's case numbers. With loader threads this returns before the part has
// run; waitSpecParts is how a caller knows it is done.
void ChrLoader::queueSpecPart(std::int32_t loader, const FixedName& spec, std::int32_t part, bool load) {
    // Without loader threads the part runs here.
    if (!loaders_) {
        runSpecPart(spec, part, load);
        return;
    }
    AsyncLoader* l = loaders_->loader(loader);
    if (load)
        l->requestChrSpecLoad(spec, std::uint32_t(part));
    else
        l->requestChrSpecUnload(spec, std::uint32_t(part));
}

// The first request for a spec does the loading; later ones just add to its counts. Dependents are
// requested before the spec's own parts, and the call returns after the sound part and the effect
// node build.
void ChrLoader::requestSpec(const FixedName& requested, std::uint32_t userType) {
    // "wait" is an instruction in place of a spec name: let one frame pass and load nothing.
    if (std::strcmp(requested.chars, "wait") == 0) {
        waitFrame();
        return;
    }
    const FixedName spec = resolveCharaSpec(requested);
    if (spec.isEmpty()) return;
    debugPrintf("[Loader] load request chrspec <%s>\n", spec.chars);
    CharaSpecRow row;
    const bool hasRow = readCharaSpecRow(spec, &row);
    // A weapon/EX spec is counted up to 64 times, once per holder. Other specs stop at 1 and are
    // kept by user bits instead: requests from types 1 and 2 leave a count of 1 with both bits
    // set, and releaseSpec lets go after both types have released.
    const std::int32_t ceiling = hasRow && row.weaponEx ? 64 : 1;
    bool existed = false;
    std::int32_t count = 0;
    {
        // A set's load rebuilds the table from its own requests when it ends: a reference
        // counted meanwhile (on another loader's thread) would be lost, so it waits for the set.
        // The loads below run outside the lock: the set itself waits for the part loaders.
        ThreadUtil::MutexExLock holdSet(&setLock_);
        specs_.lock();
        // Asked before adding and under the same hold of the lock, so of two threads requesting a
        // new spec exactly one sees it as new and loads it.
        existed = specs_.hasReference(spec, nullptr);
        specs_.addReference(spec, nullptr, ceiling);
        if (ceiling == 1) specs_.addUserBits(spec, nullptr, userType);
        count = specs_.getReferenceCount(spec, nullptr);
        specs_.unlock();
    }
    // The dependents are not counted again here. That matches releaseSpec, which releases them
    // once, when the spec's last reference goes.
    if (existed) {
        debugPrintf("[Loader] already-loaded\n");
        return;
    }
    debugPrintf("ReferenceCount = %d\n", count);
    if (hasRow) {
        // A dependent without a row is skipped, while a missing weapon flag is reported and the
        // dependent still loaded. The recursion ends even if a dependent names this spec, because
        // the spec is already counted and that request returns early.
        for (const FixedName& dependent : row.dependents) {
            if (dependent.isEmpty()) continue;
            CharaSpecRow dependentRow;
            if (!readCharaSpecRow(dependent, &dependentRow)) continue;
            if (!dependentRow.weaponEx)
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleWeapon,
                                 "キャラスペックに武器フラグ _ EXフラグ が抜けています。<%s>", dependent.chars);
            requestSpec(dependent, userType);
        }
    }
    // Queued ahead of the models so that the sound loader works while this thread reads them;
    // waitSpecParts below joins the two.
    queueSpecPart(kSoundLoader, spec, 2, true);
    loadSpecModels(spec, true, userType);
    loadSpecActionPacks(spec, true, userType);
    loadSpecSecondActionPacks(spec, true, userType);
    loadSpecBattleData(spec, true);
    if (hasRow) loadSpecQuestPack(row, true);
    waitSpecParts();
    if (loaders_)
        if (EffectLoader* effects = loaders_->services().effectLoader) effects->waitNodeBuild();
}

// Reports actors that still use a spec about to be unloaded; it does not stop the unload. With
// sceneCount it counts them, otherwise the hook removes them. A weapon still attached gets its own
// report unless the spec's last part is "_ata". The count lets releaseSpec see whether anything
// was removed.
std::int32_t ChrLoader::checkUnloadActors(const FixedName& spec, bool sceneCount) {
    bool attached = false;
    std::int32_t count = 0;
    if (sceneCount) {
        if (hooks_.countActorsOfSpec) count = hooks_.countActorsOfSpec(spec, &attached);
    } else if (hooks_.removeActorsOfSpec) {
        count = hooks_.removeActorsOfSpec(spec, &attached);
    }
    if (count > 0)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleActor,
                         "キャラ<spec %s>がまだ存在しているのにアンロードしようとしました。", spec.chars);
    if (attached && std::strcmp(lastPart(spec), "_ata") != 0)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleActor,
                         "武器<spec %s>がまだアタッチされているのに武器を先にアンロードしようとしました。", spec.chars);
    return count;
}

// Gives back one use of the spec and unloads it when none is left. keepDependents is for
// unloadAllSpecs, which visits the dependents itself.
void ChrLoader::releaseSpec(const FixedName& requested, bool keepDependents, std::uint32_t userType) {
    const FixedName spec = resolveCharaSpec(requested);
    if (spec.isEmpty()) return;
    debugPrintf("[Loader] unload request chrspec <%s>\n", spec.chars);
    CharaSpecRow row;
    const bool hasRow = readCharaSpecRow(spec, &row);
    {
        // As a request: a set being loaded would count the spec again when it ends.
        ThreadUtil::MutexExLock holdSet(&setLock_);
        specs_.lock();
        const bool held = specs_.hasReference(spec, nullptr);
        specs_.unlock();
        if (!held) {
            debugPrintf("[Loader] already-unloaded\n");
            return;
        }
        // User bits decide for specs that are not weapon/EX: with types 1 and 2 set, releasing
        // type 1 leaves 2, so the spec stays loaded and its count untouched.
        if (!hasRow || !row.weaponEx) {
            specs_.lock();
            const std::uint32_t remaining = specs_.removeUserBits(spec, nullptr, userType);
            specs_.unlock();
            if (remaining != 0) {
                debugPrintf("Use Other Type = 0%04x\n", remaining);
                return;
            }
        }
        specs_.lock();
        specs_.release(spec, nullptr);
        const std::int32_t count = specs_.getReferenceCount(spec, nullptr);
        specs_.unlock();
        // Reached by a weapon/EX spec that other holders still count; its parts and dependents
        // stay.
        if (count > 0) {
            debugPrintf("ReferenceCount = %d\n", count);
            return;
        }
    }
    // On the main thread remaining actors are counted and reported, and the unload goes ahead.
    // Another thread removes them and lets frames pass until the scene has none, so the models are
    // not taken from under a living actor.
    if (ThreadUtil::isMainThread()) {
        checkUnloadActors(spec, true);
    } else if (hooks_.sceneHasActorOfSpec) {
        while (hooks_.sceneHasActorOfSpec(spec)) {
            if (std::strcmp(lastPart(spec), "_ata") != 0)
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleWeapon,
                                 "IsExistActorByCharaSpecしちゃいました。<%s>", spec.chars);
            // The hook takes the application lock around its walk.
            const std::int32_t removed = checkUnloadActors(spec, false);
            waitFrame();
            // With nothing removed and no frames to wait for, the scene would not change and the
            // loop would not end.
            if (removed == 0 && !hooks_.waitFrameInterval) break;
        }
    }
    // Done once the spec's own count is gone, so dependents that lead back here find it unloaded
    // and return.
    if (!keepDependents && hasRow)
        for (const FixedName& dependent : row.dependents)
            if (!dependent.isEmpty()) releaseSpec(dependent, false, userType);
    // Part 2 is sounds, 1 action packs and 4 battle data. Nothing waits for them here, so with
    // loader threads they may still be held for a while after the return.
    queueSpecPart(kSoundLoader, spec, 2, false);
    loadSpecModels(spec, false, 1);
    loadSpecSecondActionPacks(spec, false, userType);
    queueSpecPart(kSecondLoader, spec, 1, false);
    queueSpecPart(kSecondLoader, spec, 4, false);
    if (hasRow) loadSpecQuestPack(row, false);
}

// Runs a queued part. The request carries a spec, a part number and a direction but no user type,
// so fixed ones are used: 2 for lip sync, 1 for models and action packs. Numbers without a case
// are ignored.
void ChrLoader::runSpecPart(const FixedName& spec, std::int32_t part, bool load) {
    switch (part) {
    case 0: loadSpecModels(spec, load, 1); return;
    case 6: syncSpecLipSync(spec, load, 2); return;
    case 1: loadSpecActionPacks(spec, load, 1); return;
    case 2: loadSpecSounds(spec, load); return;
    case 4: loadSpecBattleData(spec, load); return;
    case 5: loadSpecListedBanks(spec, load); return;
    default: return;
    }
}

// Loads or unloads the row's model and up to two extra models from "r_charaexinfo". Returns -1
// with a report when the spec has no row, and 0 otherwise, even if the row names no model.
std::int32_t ChrLoader::loadSpecModels(const FixedName& requested, bool load, std::uint32_t userType) {
    const FixedName spec = resolveCharaSpec(requested);
    CharaSpecRow row;
    if (!readCharaSpecRow(spec, &row)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleChara, "[Loader] CharaSpecから<%s>が見つかりません。",
                         spec.chars);
        return -1;
    }
    FixedName second, third;
    const bool hasEx = readCharaExInfo(row.model, &second, &third);
    // One bit per pack number: packs 2, 3, 0, 0 give 4 + 8 + 1 = 13. Repeats fall on the same bit.
    // The same mask is built for unloading, so the effects released are those requested.
    std::uint32_t effectMask = 0;
    for (std::int32_t n : row.effectPacks) effectMask |= 1u << n;
    const std::int32_t zone = hooks_.currentZoneId ? hooks_.currentZoneId() : -1;
    const std::int32_t category = chrModelCategory(spec, zone, userType);
    if (hasEx) {
        // Extra models go with an effect mask of 0; the row's effects belong to its main model.
        for (const FixedName* extra : {&third, &second}) {
            if (extra->isEmpty()) continue;
            if (load)
                loadModel(*extra, 0, nullptr, category);
            else
                unloadModel(*extra, 0, nullptr, category);
        }
    }
    if (row.model.isEmpty()) return 0;
    if (load)
        loadModel(row.model, effectMask, nullptr, category);
    else
        unloadModel(row.model, effectMask, nullptr, category);
    return 0;
}

// Has two forms. With a null entry the model is counted and gets an entry in the table; with the
// caller's entry it is neither counted nor entered, and the caller keeps the handles. The spare
// model uses the second form.
void ChrLoader::loadModel(const FixedName& model, std::uint32_t effectMask, LoaderEntry* entry,
                          std::int32_t category) {
    // A name may fill all 16 bytes without a terminator.
    debugPrintf("ChrLoader: load model <c_%.16s>\n", model.chars);
    LoaderEntry* target = entry;
    if (!target) {
        modelRefs_.lock();
        const std::int32_t existed = modelRefs_.addReference(model, nullptr, ChrModelReferenceManager::kCeiling);
        modelRefs_.unlock();
        // A non-zero result means the model was counted before, so its read has been started by an
        // earlier caller.
        if (existed != 0) return;
        ThreadUtil::MutexEx::lock(lock());
        // The name is set under the same lock as the acquire, so findEntry on another thread does
        // not meet a taken entry without its name.
        target = acquireEntry();
        if (target) target->name = model;
        ThreadUtil::MutexEx::unlock(lock());
        if (!target) return;
    } else {
        target->name = model;
    }
    // Category 12 is mapped to the Pop category here and in unloadModel, so both sides use the
    // same one.
    if (category == 12) category = kChrCategoryPop;
    if (hooks_.readModel) hooks_.readModel(ChrModelRead{this, target, model, effectMask, entry != nullptr, category});
}

// Null without loader threads; users in this code test it before locking.
ThreadUtil::MutexEx* ChrLoader::registrationLock() { return loaders_ ? loaders_->registrationLock() : nullptr; }

EffectLoader* ChrLoader::effectLoader() { return loaders_ ? loaders_->services().effectLoader : nullptr; }

// The counted form acts when the last reference goes: effects first, then the entry's handles on
// the main thread, then the table slot. The form with the caller's entry gives back the handles
// and leaves clearing the record to the caller.
void ChrLoader::unloadModel(const FixedName& model, std::uint32_t effectMask, LoaderEntry* entry,
                            std::int32_t category) {
    debugPrintf("ChrLoader: unload model <%.16s>\n", model.chars);
    if (category == 12) category = kChrCategoryPop;
    if (!entry) {
        modelRefs_.lock();
        const std::int32_t gone = modelRefs_.release(model, nullptr);
        modelRefs_.unlock();
        if (gone == 0) return;
        if (loaders_)
            if (EffectLoader* effects = loaders_->services().effectLoader) effects->unloadNumbered(model, std::int32_t(effectMask), false);
        // The table lock covers the lookup alone. Holding it across the main-thread call could
        // block both threads, since the main thread may want the same lock, as in findModel.
        ThreadUtil::MutexEx::lock(lock());
        LoaderEntry* found = findEntry(model, 0);
        ThreadUtil::MutexEx::unlock(lock());
        // A model counted while the table was full has no entry.
        if (!found) return;
        // Every part goes back, node or not: a failed read still holds its texture stream.
        if (entryHoldsAnything(*found))
            callOnMainThread(&releaseEntryOnMain, reinterpret_cast<std::uintptr_t>(found), std::uintptr_t(category));
        ThreadUtil::MutexEx::lock(lock());
        // Looked up again because the table was unlocked in between. The name is cleared before
        // the slot is released, so later lookups do not find the old model.
        if (LoaderEntry* again = findEntry(model, 0)) {
            again->data = nullptr;
            again->name = FixedName{};
            releaseEntry(again);
        }
        ThreadUtil::MutexEx::unlock(lock());
        return;
    }
    if (entryHoldsAnything(*entry))
        callOnMainThread(&releaseEntryOnMain, reinterpret_cast<std::uintptr_t>(entry), std::uintptr_t(category));
}

// Specs whose names do not fit the letter-and-three-digits form yield no names, so this does
// nothing for them.
void ChrLoader::loadSpecBattleData(const FixedName& spec, bool load) {
    FixedName names[2];
    const std::int32_t count = chrBattleDataNames(spec, names);
    BattleDataLoader* battle = loaders_ ? loaders_->services().battleLoader : nullptr;
    for (std::int32_t i = 0; i < count; ++i)
        if (battle) battle->requestStaticPack(names[i], load, true, 0, false);
}

// The row's number is an offset from kQuestPackSpecBase; 0 means none. The request is queued and
// not waited for by this class.
void ChrLoader::loadSpecQuestPack(const CharaSpecRow& row, bool load) {
    if (row.questPack <= 0 || !loaders_) return;
    AsyncLoader* quest = loaders_->loader(kQuestLoader);
    const std::uint32_t id = std::uint32_t(kQuestPackSpecBase + row.questPack);
    if (load)
        quest->requestQuestPackLoad(id);
    else
        quest->requestQuestPackUnload(id);
}

// Turns the row's five numbers into short type codes and loads them in sorted order. Returns -1 if
// there is no row; a missing action loader still gives 0.
std::int32_t ChrLoader::loadSpecActionPacks(const FixedName& spec, bool load, std::uint32_t userType) {
    CharaSpecRow row;
    if (!readCharaSpecRow(resolveCharaSpec(spec), &row)) return -1;
    char types[5][3];
    for (std::int32_t i = 0; i < 5; ++i) ds::makeNumberCode(row.actionPackNumbers[i], types[i]);
    runActionPacks(row.actionPack, types, 5, true, load, userType);
    return 0;
}

// As above for the row's second pack, with two numbers that keep the order of the row.
std::int32_t ChrLoader::loadSpecSecondActionPacks(const FixedName& spec, bool load, std::uint32_t userType) {
    CharaSpecRow row;
    if (!readCharaSpecRow(resolveCharaSpec(spec), &row)) return -1;
    char types[2][3];
    for (std::int32_t i = 0; i < 2; ++i) ds::makeNumberCode(row.secondActionNumbers[i], types[i]);
    runActionPacks(row.secondActionPack, types, 2, false, load, userType);
    return 0;
}

namespace {
// Has no effect of its own; runActionPacks uses the fact that it has run as a marker.
std::uintptr_t nothingOnMain(std::uintptr_t, std::uintptr_t, std::uintptr_t) { return 0; }
}  // namespace

// Changes types in place, blanking codes out of range and sorting the rest, so callers pass
// scratch arrays. An empty code means no pack in that slot.
void ChrLoader::runActionPacks(const FixedName& pack, char (*types)[3], std::int32_t count, bool sorted, bool load,
                               std::uint32_t userType) {
    if (pack.isEmpty()) return;
    ActionLoader* actions = actions_;
    if (!actions) {
        if (gNoActionLoader.First()) debugPrintf("[Loader] no action loader: action packs are not loaded\n");
        return;
    }
    // Numbers above 233 make no pack type (the counters would stop the program on them).
    for (std::int32_t i = 0; i < count; ++i) {
        // Accepts an empty code, or one whose first character is at most 'z' and whose second is a
        // digit from 1 to 9. A rejected code is reported and blanked, so the loops below pass over
        // it.
        if (!types[i][0] || (types[i][0] <= 'z' && types[i][1] >= '1' && types[i][1] <= '9')) continue;
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleChara, "[Loader] <%s> action pack type out of range",
                         pack.chars);
        types[i][0] = types[i][1] = 0;
    }
    if (!load) {
        bool started = false;
        for (std::int32_t i = 0; i < count; ++i)
            if (types[i][0] && actions->unloadPack(pack, types[i], false) != 0) started = true;
        // The queued unloads have run once an empty call has.
        if (started) callOnMainThread(&nothingOnMain, 0, 0);
        return;
    }
    if (sorted) {
        // Orders by letter, then digit: "a9" is 97 * 10 + 57 = 1027 and "b1" is 98 * 10 + 49 =
        // 1029. Digits span just 8, so they cannot outweigh a letter. Blank codes have key 0 and
        // move to the front.
        auto key = [](const char* t) { return t[0] * 10 + t[1]; };
        for (std::int32_t i = 1; i < count; ++i)
            for (std::int32_t j = i; j > 0 && key(types[j]) < key(types[j - 1]); --j)
                for (std::int32_t k = 0; k < 3; ++k) std::swap(types[j][k], types[j - 1][k]);
    }
    ThreadUtil::MutexEx* registration = loaders_ ? loaders_->registrationLock() : nullptr;
    if (registration) ThreadUtil::MutexEx::lock(registration);
    ActionRequest* last = nullptr;
    // A null result does not overwrite last, so the wait below still has the latest real request.
    for (std::int32_t i = 0; i < count; ++i)
        if (types[i][0])
            if (ActionRequest* request = actions->loadPack(pack, types[i], std::int32_t(userType))) last = request;
    // Let go before waiting, so that registrations on other threads are not held up for several
    // frames. The wait then watches the last request alone.
    if (registration) ThreadUtil::MutexEx::unlock(registration);
    // Without frames to wait for, nobody would advance the request.
    while (last && ActionLoaderBase::isActionRequestPending(last) && hooks_.waitFrameInterval) waitFrame();
}

// Loads or releases lip sync data for the action pack when the pack's "r_vireo" text equals one of
// the row's type codes. Both directions walk the same numbers, so loads and releases match in
// number. The registration lock is taken for loading only.
void ChrLoader::syncSpecLipSync(const FixedName& spec, bool load, std::uint32_t userType) {
    CharaSpecRow row;
    if (!readCharaSpecRow(resolveCharaSpec(spec), &row)) return;
    LipSyncResourceLoader* lip = lipSync_;
    if (!lip) return;
    ThreadUtil::MutexEx* registration = load && loaders_ ? loaders_->registrationLock() : nullptr;
    if (registration) ThreadUtil::MutexEx::lock(registration);
    for (std::int32_t number : row.actionPackNumbers) {
        char type[3];
        ds::makeNumberCode(number, type);
        const char* resource = vireoResourceName(row.actionPack);
        if (!resource || std::strcmp(resource, type) != 0) continue;
        if (load)
            lip->load(row.actionPack, false, -1, userType);
        else
            lip->release(row.actionPack);
    }
    if (registration) ThreadUtil::MutexEx::unlock(registration);
}

// Goes from the row's attribute name to a sound resource through the hook, and from there to the
// bank's name. An empty result means no footstep bank; all causes but an attribute left unset
// leave a message.
FixedName ChrLoader::footstepBankOf(const CharaSpecRow& row) {
    if (row.footstepAttr.isEmpty()) return FixedName{};
    if (!hooks_.footstepResourceOf) {
        // No field sheet: no footstep bank, and one line per request says why.
        debugPrintf("[Loader] no attrEffect sheet: no footstep bank for <%s>\n", row.footstepAttr.chars);
        return FixedName{};
    }
    const char* resource = hooks_.footstepResourceOf(row.footstepAttr.chars);
    if (!resource) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSound,
                         "サウンド: attrEffect.xlsに [%s]の項目が無い。足音が再生できないので、項目を追加して下さい",
                         row.footstepAttr.chars);
        return FixedName{};
    }
    if (resource[0] == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSound,
                         "サウンド: attrEffect.xlsの FootSoundResourceNameDrySoilAttr の欄は、空欄にしないでください");
        return FixedName{};
    }
    return chrFootstepBank(resource);
}

// Loads the footstep bank by itself and the row's banks as one list; releasing goes bank by bank,
// with the footstep bank between the second and third.
void ChrLoader::loadSpecSounds(const FixedName& spec, bool load) {
    CharaSpecRow row;
    if (!readCharaSpecRow(resolveCharaSpec(spec), &row)) return;
    SoundLoader* sound = loaders_ ? loaders_->services().soundLoader : nullptr;
    const FixedName group = generalGroup();
    // Worked out before the sound loader is tested, so a wrong attribute is reported even when
    // there is no sound.
    const FixedName footstep = footstepBankOf(row);
    if (!sound) return;
    if (load) {
        if (!footstep.isEmpty()) sound->loadBank(group, footstep, false);
        // Packs the names that are set to the front: set, empty, set, empty becomes a list of 2.
        // Four places are enough because the row has four sound names.
        FixedName list[4];
        std::int32_t count = 0;
        for (const FixedName& name : row.sounds)
            if (!name.isEmpty()) list[count++] = name;
        if (count > 0) sound->loadBankList(group, list, count);
        return;
    }
    const FixedName* order[5] = {&row.sounds[0], &row.sounds[1], &footstep, &row.sounds[2], &row.sounds[3]};
    for (const FixedName* name : order)
        if (!name->isEmpty()) sound->releaseBank(group, *name);
}

// The narrower part used for a sound rebuild: just the row's banks found in kListedChrBanks,
// without the footstep bank.
void ChrLoader::loadSpecListedBanks(const FixedName& spec, bool load) {
    CharaSpecRow row;
    if (!readCharaSpecRow(resolveCharaSpec(spec), &row)) return;
    SoundLoader* sound = loaders_ ? loaders_->services().soundLoader : nullptr;
    if (!sound) return;
    const FixedName group = generalGroup();
    FixedName list[4];
    std::int32_t count = 0;
    for (const FixedName& name : row.sounds)
        if (isListedChrBank(name)) list[count++] = name;
    if (load) {
        if (count > 0) sound->loadBankList(group, list, count);
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) sound->releaseBank(group, list[i]);
}

// Copies the names out under the lock so that callers can then work through them with calls that
// take the same lock.
std::int32_t ChrLoader::collectSpecNames(FixedName* out, std::int32_t capacity) {
    NameCollector collector(out, capacity);
    specs_.lock();
    specs_.forEach(&collector, nullptr, nullptr, nullptr);
    specs_.unlock();
    return collector.count();
}

// One half of a sound rebuild: false releases, true loads again. The loading half passes over
// weapon/EX specs at this level; they are still reached as dependents of the specs that name them.
void ChrLoader::reloadSounds(bool again) {
    FixedName names[kSpecCapacity];
    const std::int32_t count = collectSpecNames(names, kSpecCapacity);
    for (std::int32_t i = 0; i < count; ++i) {
        if (again) {
            CharaSpecRow row;
            if (readCharaSpecRow(resolveCharaSpec(names[i]), &row) && row.weaponEx) continue;
        }
        reloadSoundsOf(names[i], again, 0);
    }
}

void ChrSoundRebuildHost::suspendSoundUsers() {
    debugPrintf("[ChrLoader] no field sound users in this build: nothing suspended\n");
}

// Releases the listed banks and lip sync data of the held specs; models and action packs stay
// loaded.
void ChrSoundRebuildHost::releaseAllCharacterResources() {
    if (chr_) chr_->reloadSounds(false);
}

void ChrSoundRebuildHost::reserveSoundMemory(std::uint32_t bytes) {
    debugPrintf("[ChrLoader] no sound memory bank in this build: %u bytes not reserved\n", unsigned(bytes));
}

void ChrSoundRebuildHost::resumeSoundUsers() {
    debugPrintf("[ChrLoader] no field sound users in this build: nothing resumed\n");
}

void ChrSoundRebuildHost::requestCharacterResourcesAgain(std::uint32_t) {
    // The flag the rebuild passes is the weapon/EX flag, the one reloadSounds skips.
    if (chr_) chr_->reloadSounds(true);
}

// Handles dependents before the spec itself. They are read from the sheet and not from specs_, so
// no reference count changes here.
void ChrLoader::reloadSoundsOf(const FixedName& spec, bool again, std::int32_t depth) {
    // Dependents name dependents; a chain that comes back stops at the table's depth.
    constexpr std::int32_t kMaxDepth = 8;
    CharaSpecRow row;
    // At depth 8 a spec's own sounds are still handled, but its dependents are not followed.
    if (readCharaSpecRow(resolveCharaSpec(spec), &row) && depth < kMaxDepth) {
        for (const FixedName& dependent : row.dependents) {
            CharaSpecRow dependentRow;
            if (!dependent.isEmpty() && readCharaSpecRow(resolveCharaSpec(dependent), &dependentRow))
                reloadSoundsOf(dependent, again, depth + 1);
        }
    }
    // When loading, the banks are queued and lip sync runs on this thread; when releasing, both
    // are queued, on different loaders.
    if (again) {
        queueSpecPart(kSoundLoader, spec, 5, true);
        syncSpecLipSync(spec, true, 2);
    } else {
        queueSpecPart(kSoundLoader, spec, 5, false);
        queueSpecPart(kSecondLoader, spec, 6, false);
    }
    // Waits at each level, so a dependent's queued parts are finished before the spec that names
    // it starts.
    waitSpecParts();
}

// Works from a copied list because releaseSpec changes the table. Dependents are kept by that
// call: they were counted as specs of their own and have their own place in the list.
void ChrLoader::unloadAllSpecs() {
    FixedName names[kSpecCapacity];
    const std::int32_t count = collectSpecNames(names, kSpecCapacity);
    for (std::int32_t i = 0; i < count; ++i) {
        specs_.lock();
        specs_.addReference(names[i], nullptr, 1);
        specs_.unlock();
        releaseSpec(names[i], true, 1);
    }
    specs_.lock();
    specs_.setAllCounts(1);
    specs_.unlock();
    modelRefs_.lock();
    modelRefs_.setAllCounts(1);
    modelRefs_.unlock();
}

// Reads into a local entry and takes the lock just for the copy, so getSpareModelNode is not held
// up by the read. The read hook must be finished with the entry when it returns. A spare already
// held has to be unloaded first, because the copy replaces its handles.
void ChrLoader::loadSpareModel(const FixedName& model) {
    LoaderEntry local = {};
    loadModel(model, 0, &local, kChrCategorySpare);
    ThreadUtil::MutexExLock hold(&spareLock_);
    spareEntry_ = local;
}

// Clearing the name under the lock claims the entry: a second caller returns early and
// getSpareModelNode answers null while the handles are given back outside the lock.
void ChrLoader::unloadSpareModel() {
    LoaderEntry copy;
    {
        ThreadUtil::MutexExLock hold(&spareLock_);
        copy = spareEntry_;
        if (copy.name.isEmpty()) return;
        spareEntry_.name = FixedName{};
    }
    unloadModel(copy.name, 0, &copy, kChrCategorySpare);
    ThreadUtil::MutexExLock hold(&spareLock_);
    // Wipes the old handles unless a new spare model was stored during the unload; its name would
    // then be set and its entry must stay.
    if (spareEntry_.name.isEmpty()) spareEntry_ = LoaderEntry{};
}

// Null when the model has no entry or its entry has no node. The lock covers the lookup and not
// later use of the node, which relies on the model staying referenced.
ResourceNode* ChrLoader::findModel(const FixedName& model) {
    ThreadUtil::MutexExLock hold(lock());
    LoaderEntry* e = findEntry(model, 0);
    return e ? e->node : nullptr;
}

bool ChrLoader::hasResource(const FixedName& spec) {
    const FixedName resolved = resolveCharaSpec(spec);
    specs_.lock();
    const bool held = specs_.hasReference(resolved, nullptr);
    specs_.unlock();
    return held;
}

// The name, not the node, says whether a spare is present: during an unload the old node pointer
// is still in the entry.
ResourceNode* ChrLoader::getSpareModelNode() {
    ThreadUtil::MutexExLock hold(&spareLock_);
    return spareEntry_.name.isEmpty() ? nullptr : spareEntry_.node;
}

// Writes up to capacity records, sorted by name, and returns how many. Each count is read under
// its own short lock, so with loads running the records are not one consistent snapshot.
std::int32_t ChrLoader::getLoadReport(ChrLoadReportRecord* out, std::int32_t capacity) {
    if (capacity <= 0) return 0;
    FixedName names[kSpecCapacity];
    const std::int32_t count = collectSpecNames(names, kSpecCapacity);
    // Sorted before the cut to capacity, so a short buffer gets the first names in order and not
    // an arbitrary selection.
    std::sort(names, names + count,
              [](const FixedName& a, const FixedName& b) { return std::memcmp(a.chars, b.chars, 15) < 0; });
    const std::int32_t written = std::min(count, capacity);
    const FixedName none = FixedName::fromText("none");
    for (std::int32_t i = 0; i < written; ++i) {
        ChrLoadReportRecord& r = out[i];
        r = ChrLoadReportRecord{};
        r.spec = names[i];
        CharaSpecRow row;
        const bool hasRow = readCharaSpecRow(names[i], &row);
        // "none" fills the place of a missing row or extra model and is then looked up like a real
        // name.
        r.model = hasRow ? row.model : none;
        FixedName second, third;
        const bool hasEx = hasRow && readCharaExInfo(row.model, &second, &third);
        r.extraModel1 = hasEx ? second : none;
        r.extraModel2 = hasEx ? third : none;
        specs_.lock();
        r.referenceCount = specs_.getReferenceCount(names[i], nullptr);
        // Removing no bits leaves the mask as it is and returns it, so this reads the user types.
        r.otherTypeMask = std::int32_t(specs_.removeUserBits(names[i], nullptr, 0));
        specs_.unlock();
        const FixedName* models[3] = {&r.model, &r.extraModel1, &r.extraModel2};
        for (std::int32_t m = 0; m < 3; ++m) {
            modelRefs_.lock();
            r.modelCounts[m] = modelRefs_.getReferenceCount(*models[m], nullptr);
            modelRefs_.unlock();
            r.nodes[m] = findModel(*models[m]);
        }
    }
    return written;
}

}  // namespace vireo::loader
