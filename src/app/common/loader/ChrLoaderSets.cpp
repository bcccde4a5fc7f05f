// Character sets: the chara-spec table is made to hold exactly the specs of one "r_charaset" row
// (with the styles, the listeners' specs and the specs other kinds of users still hold).
// Leaving specs are released together; new specs load in passes, all models before any
// action pack and all action packs before battle data; the counts are rebuilt at the end
// from the set's own requests.
#include <app/common/loader/ChrLoader.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/SoundLoader.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::loader {

namespace {

constexpr std::uint32_t kRoleSet = 25;
// Matches the capacity of setSpecs_ and setRequests_, so a snapshot of the table and a listener's
// answer can hold as many names as a set can.
constexpr std::int32_t kSpecCapacity = 148;

// Reads the row on each call and gives an empty name when the sheet or row is missing, so a spec
// without a row can still be sorted.
FixedName modelNameOf(const FixedName& spec) {
    CharaSpecRow row;
    return readCharaSpecRow(spec, &row) ? row.model : FixedName{};
}

FixedName actionPackOf(const FixedName& spec) {
    CharaSpecRow row;
    return readCharaSpecRow(spec, &row) ? row.actionPack : FixedName{};
}

// Orders by the 16 raw bytes, not by any number in the name: "c10" comes before "c2".
bool nameLess(const FixedName& a, const FixedName& b) { return std::memcmp(a.chars, b.chars, 16) < 0; }

// The sort is stable, so specs with equal keys keep the order they had. The key is worked out
// twice per comparison, which for the model and action pack keys means two row reads each time.
template <class Key>
void sortSpecs(FixedName* specs, std::uint32_t count, Key key) {
    std::stable_sort(specs, specs + count, [&](const FixedName& a, const FixedName& b) { return key(a) < key(b); });
}

struct NameKey {
    FixedName name;
    bool operator<(const NameKey& o) const { return nameLess(name, o.name); }
};

// Copies the table's names out while the caller holds the table lock. The caller can then lock per
// spec and change the table without disturbing a walk. Names beyond the capacity are dropped.
class TableNames : public IReferenceCounterVisitor {
public:
    void visit(ResourceReferenceCounter* counter) override {
        if (count < kSpecCapacity) names[count++] = counter->name();
    }
    FixedName names[kSpecCapacity];
    std::int32_t count = 0;
};

// Runs on the main thread. The hook and the output array travel as integers because the
// main-thread call passes only such words; the array must hold kStyleSpecCapacity names.
std::uintptr_t collectStylesOnMain(std::uintptr_t hook, std::uintptr_t out, std::uintptr_t) {
    auto fn = reinterpret_cast<std::int32_t (*)(FixedName*, std::int32_t)>(hook);
    return std::uintptr_t(fn(reinterpret_cast<FixedName*>(out), kStyleSpecCapacity));
}

}  // namespace

// Fills two lists: setSpecs_ holds each name once and decides what is loaded, while setRequests_
// keeps repeats, which become reference counts in requestCharaSet. Dependents are followed one
// level only.
void ChrLoader::addSetCandidate(const FixedName& spec) {
    if (spec.isEmpty()) return;
    CharaSpecRow row;
    const bool hasRow = readCharaSpecRow(spec, &row);
    // A repeated ordinary spec adds nothing, so its dependents are not counted again. A weapon/EX
    // spec passes through each time: listed twice, it has one entry in setSpecs_ and two in
    // setRequests_.
    if (hasRow && !row.weaponEx && setSpecs_.contains(spec)) return;
    setSpecs_.addOnce(spec);
    setRequests_.add(spec);
    if (!hasRow) return;
    for (const FixedName& dependent : row.dependents) {
        if (dependent.isEmpty()) continue;
        setSpecs_.addOnce(dependent);
        // Added once per owner, so a dependent shared by two specs ends with two references.
        setRequests_.add(dependent);
    }
}

// Repeats are kept, so a bank shared by two specs is asked for twice in loadSetSounds. A spec
// without a row adds no sounds.
void ChrLoader::collectSetSounds(const FixedName& spec) {
    CharaSpecRow row;
    if (!readCharaSpecRow(spec, &row)) return;
    for (const FixedName& name : row.sounds)
        if (!name.isEmpty()) soundNames_.add(name);
    const FixedName footstep = footstepBankOf(row);
    if (!footstep.isEmpty()) soundNames_.add(footstep);
}

void ChrLoader::emptySoundGroup() {
    if (SoundLoader* sound = loaders_ ? loaders_->services().soundLoader : nullptr)
        sound->releaseGroup(FixedName::fromText("general"));
}

void ChrLoader::loadSetSounds() {
    // Without the hook every key is 0, and the stable sort leaves the banks in the order they were
    // collected.
    auto number = [this](const FixedName& name) { return hooks_.soundFileNumber ? hooks_.soundFileNumber(name) : 0u; };
    sortSpecs(soundNames_.names, soundNames_.count, number);
    SoundLoader* sound = loaders_ ? loaders_->services().soundLoader : nullptr;
    if (!sound) return;
    const FixedName group = FixedName::fromText("general");
    for (std::uint32_t i = 0; i < soundNames_.count; ++i) sound->loadBank(group, soundNames_.names[i], false);
}

// Returns 0 once the table has been rebuilt, and -1 when load is false, the application is
// shutting down or the sheet is missing. A set name without a row is no failure: styles, listeners
// and specs held by others still make up the set. The lists are cleared before these tests, so a
// request that loads nothing leaves them empty and the table as it was.
std::int32_t ChrLoader::requestCharaSet(const FixedName& setName, bool load, std::int32_t option) {
    ThreadUtil::MutexExLock holdSet(&setLock_);
    keptSpecs_.count = setSpecs_.count = setRequests_.count = soundNames_.count = 0;
    beginSoundLayoutLoad();
    const std::uint64_t started = plat::os::milliseconds();
    // Clears the time but keeps the top bit, so a request that loads nothing reports 0 msec.
    lastSetTime_ &= 0x80000000u;
    // The field population counts the zone's own sets while they load.
    const bool counted = hooks_.changeSetLoadingCounter && hooks_.isZoneCharaSet && hooks_.isZoneCharaSet(setName);
    // The zone test is made once and remembered, so the -1 at the end matches this +1 even if the
    // current zone changes during the load.
    if (counted) hooks_.changeSetLoadingCounter(+1);
    if (hooks_.fieldObjectsBusy)
        while (hooks_.fieldObjectsBusy()) waitFrame();
    std::int32_t result = -1;
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_charaset")) : nullptr;
    if (!load || shuttingDown()) {
        // Nothing changes.
    } else if (!sheet) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSet, "<%s> 指定したキャラセット名が存在しません。",
                         setName.chars);
    } else {
        // 1: the player's styles (option 0 only), read on the main thread.
        if (option == 0 && hooks_.styleSpecs) {
            FixedName styles[kStyleSpecCapacity];
            const std::int32_t n = std::int32_t(callOnMainThread(
                &collectStylesOnMain, reinterpret_cast<std::uintptr_t>(hooks_.styleSpecs),
                reinterpret_cast<std::uintptr_t>(styles)));
            for (std::int32_t i = 0; i < n && i < kStyleSpecCapacity; ++i) addSetCandidate(styles[i]);
        }
        // 2: the set's row, up to its first empty name.
        if (sheet->findRecord(setName)) {
            FixedName names[kCharaSetSpecColumns];
            for (std::int32_t i = 0; i < kCharaSetSpecColumns; ++i) {
                // The 58 names lie in words 2 to 59 of the row.
                const char* text = sheetRowText("r_charaset", setName, 2 + std::uint32_t(i));
                names[i] = FixedName::fromText(text);
            }
            // This set also needs "m891". It takes the first empty column unless the row already
            // lists it; with all 58 columns filled it is not added.
            if (std::strcmp(setName.chars, "chset_edaa_040") == 0) {
                const FixedName extra = FixedName::fromText("m891");
                bool present = false;
                for (const FixedName& n : names) present = present || n == extra;
                for (FixedName& n : names)
                    if (!present && n.isEmpty()) {
                        n = extra;
                        break;
                    }
            }
            for (const FixedName& n : names) {
                // Names behind a gap are ignored: with columns 0, 1 and 3 filled, only the first
                // two are requested.
                if (n.isEmpty()) break;
                addSetCandidate(n);
            }
        }
        // 3: the listeners; what came before is the set's own.
        const SetNameList<148> own = setSpecs_;
        for (Gf::GfListNode* node = listeners_.head; node; node = node->next) {
            FixedName extra[kSpecCapacity];
            const std::int32_t n = static_cast<AdditionalResourceIdListener*>(node)->collect(setName, extra, kSpecCapacity);
            for (std::int32_t i = 0; i < n && i < kSpecCapacity; ++i) addSetCandidate(extra[i]);
        }
        // Keep-alive of specs other kinds of users hold.
        TableNames table;
        specs_.lock();
        specs_.forEach(&table, nullptr, nullptr, nullptr);
        specs_.unlock();
        for (std::int32_t i = 0; i < table.count; ++i) {
            const FixedName& spec = table.names[i];
            if (setSpecs_.contains(spec)) continue;
            specs_.lock();
            // Takes the set's user bit away and looks at what is left. A mask of 0x3 leaves 0x2,
            // so the spec joins the new set and stays; a mask of 0x1 leaves 0, and the spec goes
            // unless something else adds it.
            const std::uint32_t remaining = specs_.removeUserBits(spec, nullptr, 1);
            specs_.unlock();
            if (remaining == 0) continue;
            debugPrintf("Use Other Type = 0x%04x <%s>\n", remaining, spec.chars);
            addSetCandidate(spec);
        }
        sortSpecs(setSpecs_.names, setSpecs_.count, [](const FixedName& s) { return NameKey{modelNameOf(s)}; });
        // Release the leaving specs in one handle batch.
        SetNameList<kSpecCapacity> leaving;
        for (std::int32_t i = 0; i < table.count; ++i)
            if (!setSpecs_.contains(table.names[i])) leaving.add(table.names[i]);
        if (leaving.count > 0) {
            HandleReleaseBatch::beginBatch();
            for (std::uint32_t i = 0; i < leaving.count; ++i) {
                specs_.lock();
                // The loop above took user bit 1 from these specs, so a reference of that user
                // type is added for releaseSpec to give up.
                specs_.addReference(leaving.names[i], nullptr, 1);
                specs_.unlock();
                releaseSpec(leaving.names[i], true, 1);
            }
            HandleReleaseBatch::endBatch();
        }
        for (std::uint32_t i = 0; i < setSpecs_.count; ++i) {
            specs_.lock();
            // Must come after the releases and before the first load: what is still referenced
            // here counts as already loaded, and the passes below skip it.
            const bool held = specs_.hasReference(setSpecs_.names[i], nullptr);
            specs_.unlock();
            if (held) keptSpecs_.add(setSpecs_.names[i]);
        }
        debugPrintf("[Loader] %s request chrset <%s>\n", "load", setName.chars);
        for (std::uint32_t i = 0; i < setSpecs_.count; ++i)
            debugPrintf("\t [Loader] %s request chrspec/set <%s>\n", "load", setSpecs_.names[i].chars);
        waitSpecParts();
        // Passes over the stages: models, then action packs, then battle data.
        for (std::int32_t pass = 0; pass < 3; ++pass) {
            // Few of the 15 visits do work: pass 0 logs and collects sounds, pass 1 loads models
            // and quest packs at stage 0, and pass 2 loads action packs at stage 1 and battle data
            // at stage 4. Each stage finishes the whole list before the next, which keeps the
            // order between kinds.
            for (std::int32_t stage = 0; stage < 5; ++stage) {
                // Sorting reorders setSpecs_ in place, so an index means a different spec from one
                // stage to the next.
                if (stage == 1)
                    sortSpecs(setSpecs_.names, setSpecs_.count, [](const FixedName& s) { return NameKey{actionPackOf(s)}; });
                else if (stage == 2)
                    sortSpecs(setSpecs_.names, setSpecs_.count, [this](const FixedName& s) {
                        return hooks_.soundFileNumber ? hooks_.soundFileNumber(s) : 0u;
                    });
                else
                    sortSpecs(setSpecs_.names, setSpecs_.count, [](const FixedName& s) { return NameKey{modelNameOf(s)}; });
                for (std::uint32_t i = 0; i < setSpecs_.count; ++i) {
                    const FixedName spec = setSpecs_.names[i];
                    if (pass == 0 && stage == 0)
                        debugPrintf("\u3000[Loader] %s request chrspec/run <%s>\n", "load", spec.chars);
                    if (keptSpecs_.contains(spec)) {
                        // Only specs from the styles and the set's row gain the set's user bit.
                        // Those added by listeners or kept for other users keep the mask they had.
                        // Later visits set the same bit again, which changes nothing.
                        if (own.contains(spec)) {
                            specs_.lock();
                            specs_.addUserBits(spec, nullptr, 1);
                            specs_.unlock();
                        }
                        continue;
                    }
                    CharaSpecRow row;
                    const bool hasRow = readCharaSpecRow(spec, &row);
                    // Reached only for specs that were not kept, so the banks of kept specs are
                    // not requested again.
                    if (pass == 0 && stage == 2) collectSetSounds(spec);
                    if (pass == 1 && stage == 0) {
                        loadSpecModels(spec, true, 1);
                        if (hasRow) loadSpecQuestPack(row, true);
                    }
                    if (pass == 2 && stage == 1) loadSpecActionPacks(spec, true, 1);
                    if (pass == 2 && stage == 4) loadSpecBattleData(spec, true);
                }
            }
        }
        loadSetSounds();
        waitSpecParts();
        if (loaders_)
            if (EffectLoader* effects = loaders_->services().effectLoader) effects->waitNodeBuild();
        // Rebuild the table from the set's requests with the recorded masks.
        std::uint32_t masks[148] = {};
        // The lock is held over the whole rebuild, because the counts are zero for a moment and
        // must not be seen that way by other holders of the lock.
        specs_.lock();
        for (std::uint32_t i = 0; i < setSpecs_.count; ++i)
            masks[i] = specs_.removeUserBits(setSpecs_.names[i], nullptr, 0);
        specs_.setAllCounts(0);
        for (std::uint32_t i = 0; i < setRequests_.count; ++i) {
            const FixedName& spec = setRequests_.names[i];
            CharaSpecRow row;
            const bool weapon = readCharaSpecRow(spec, &row) && row.weaponEx;
            // One reference per request, so a spec requested three times ends with a count of 3.
            specs_.addReference(spec, nullptr, weapon ? 64 : 1);
            std::uint32_t mask = 0;
            for (std::uint32_t k = 0; k < setSpecs_.count; ++k)
                if (setSpecs_.names[k] == spec) mask = masks[k];
            // Replaces the low four bits with the mask recorded before the rebuild: a spec held
            // only as 0x2 returns to 0x2 and does not gain bit 1. A recorded mask of 0 becomes 1.
            // The 64 used for weapon/EX specs lies outside these four bits.
            specs_.removeUserBits(spec, nullptr, 0xf);
            specs_.addUserBits(spec, nullptr, mask ? mask : 1);
        }
        specs_.unlock();
        result = 0;
        // The time includes the wait for the field objects, since the clock was read before it.
        lastSetTime_ = (lastSetTime_ & 0x80000000u) | (std::uint32_t(plat::os::milliseconds() - started) & 0x7fffffffu);
    }
    if (loaders_)
        if (EffectLoader* effects = loaders_->services().effectLoader) effects->waitNodeBuild();
    // No path returns early after the counter and the sound layout load were begun, so both are
    // closed here on failure too.
    if (counted) hooks_.changeSetLoadingCounter(-1);
    endSoundLayoutLoad();
    return result;
}

void ChrLoader::onDebugDraw() {
    // Without the name hook there is no set to report, so nothing is drawn even with the flag on.
    // While a set is loading the time shows 0, because it is written at the end.
    if ((debugOptionWord(0) & kChrSetReportFlag) == 0 || !hooks_.currentCharaSetName) return;
    const FixedName set = hooks_.currentCharaSetName();
    if (set.isEmpty()) return;
    char line[96];
    std::snprintf(line, sizeof line, "CHRSET <%s>[%d msec] (%d)", set.c_str(), std::int32_t(lastSetTime()),
                  hooks_.safeActionCinemaScriptCount ? hooks_.safeActionCinemaScriptCount() : 0);
    debug::DebugDraw::printLine(line, std::int32_t(0xff50ff80u));
}

}  // namespace vireo::loader
