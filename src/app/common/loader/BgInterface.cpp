/*
 * Tracks the background blocks in use and finds which location a map set belongs to. BgManager
 * registers one block at a time: registerBlock is called with the same pair until it returns true,
 * each call moving a small state machine on. Visibility changes are marked in mapSetChanging_ and
 * carried out by update, which BgInterface calls from onUpdateEnd. lock_ guards the records and
 * area tables and must be re-enterable, because applyVisibility calls setBlockShown while holding
 * it. Waits for the main thread happen without it, since work there takes it too.
 */
#include <app/common/loader/BgInterface.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>

#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::bg {

namespace {

using ThreadUtil::MutexEx;

BgManager* gManager = nullptr;
BgInstanceSource gInstanceSource = nullptr;
BattleRowSource gBattleRowSource = nullptr;
BgPhysicsCast gPhysicsCast = nullptr;
bool gPhysicsAbsentLogged = false;
BgInstanceOps gInstanceOps;

bool blockHasNode(std::int32_t location, std::int32_t block) {
    if (gInstanceOps.hasNode) return gInstanceOps.hasNode(location, block);
    loader::BgLoader* bgLoader = loader::getBgLoader();
    return bgLoader && bgLoader->findBlockNode(location, block, false) != nullptr;
}

// Tested after a piece of work, never before, so even a very short slice makes progress on each
// call.
bool sliceUsed(std::uint64_t start) { return plat::os::microseconds() - start > kBgRegisterSliceUs; }

// A released record's created instances, deactivated on the main thread.
struct Deactivation {
    std::int16_t location;
    std::int16_t block;
    std::int32_t count;
};

// Takes over the Deactivation allocated in unregisterBlock and frees it, so each one must be run
// exactly once.
std::uintptr_t runDeactivation(std::uintptr_t work, std::uintptr_t, std::uintptr_t) {
    auto* d = reinterpret_cast<Deactivation*>(work);
    for (std::int32_t i = 0; i < d->count; ++i) {
        if (gInstanceOps.deactivate) gInstanceOps.deactivate(d->location, d->block, i);
    }
    delete d;
    return 0;
}

// Sign-extends an 11-bit field: flipping bit 10 and subtracting 1024 leaves 5 as 5 (1029 - 1024)
// and turns 0x7FF into -1 (1023 - 1024). The result lies in -1024 to 1023.
std::int32_t signed11(std::uint32_t value) {
    value &= 0x7FF;
    return std::int32_t(value ^ 0x400) - 0x400;
}

bool finiteBox(const BgInstanceBox& b) {
    for (float v : b.box) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

}  // namespace

void setBgInstanceSource(BgInstanceSource source) { gInstanceSource = source; }
void setBgInstanceOps(const BgInstanceOps& ops) { gInstanceOps = ops; }
void setBattleRowSource(BattleRowSource source) { gBattleRowSource = source; }
void setBgPhysicsCast(BgPhysicsCast cast) { gPhysicsCast = cast; }

namespace {

// The hit goes into a local first, so out is left untouched on a miss. Without a cast callback
// each cast is a miss, and the debug line is printed just the first time.
bool castThroughWorld(const Vector& from, const Vector& to, GfCollisionResultRaycast* out, std::int32_t filter,
                      bool sweep) {
    if (!gPhysicsCast) {
        if (!gPhysicsAbsentLogged) {
            gPhysicsAbsentLogged = true;
            debugPrintf("BgManager: no physics world, casts hit nothing\n");
        }
        return false;
    }
    GfCollisionResultRaycast hit{};
    if (!gPhysicsCast(from, to, filter, sweep, &hit)) return false;
    if (out) *out = hit;
    return true;
}

}  // namespace

bool BgManager::raycast(const Vector& from, const Vector& to, GfCollisionResultRaycast* out, std::int32_t filter) {
    return castThroughWorld(from, to, out, filter, false);
}

bool BgManager::sweep(const Vector& from, const Vector& to, GfCollisionResultRaycast* out, std::int32_t filter) {
    return castThroughWorld(from, to, out, filter, true);
}

// Five signed 11-bit fields, none crossing a word boundary; the first starts at bit 10 of
// words[1]. With words[2] = 69644, which is 12 + 34 * 2048, out[2] is 12 and out[3] is 34.
void battleRowBlocks(const BattleBlockRow& row, std::int32_t out[5]) {
    out[0] = signed11(row.words[1] >> 10);
    out[1] = signed11(row.words[1] >> 21);
    out[2] = signed11(row.words[2]);
    out[3] = signed11(row.words[2] >> 11);
    out[4] = signed11(row.words[3]);
}

// --- BgManager ---

BgManager::BgManager() {
    for (std::int32_t& b : layoutBlocks_) b = -1;
    MutexEx::prepare(&lock_);
    MutexEx::create(&lock_);
}

BgManager::~BgManager() { MutexEx::destroy(&lock_); }

// Takes no lock itself; registerBlock holds lock_ across the search and the claim, so a slot
// cannot be taken twice.
std::int32_t BgManager::findFree_() const {
    for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
        if (!used_(i)) return i;
    }
    return -1;
}

// Takes six calls at least: one claims a record, three go through steps 0 to 2, one ends the steps
// and the last returns true. The pair is read again in steps 0 and 2, so it must not change
// between calls, and a second block has to wait until the first is through.
bool BgManager::registerBlock(std::int32_t location, std::int32_t block) {
    if (registerState_ == 0) {
        ThreadUtil::MutexExLock hold(&lock_);
        const std::int32_t index = findFree_();
        if (index < 0) plat::os::fatal("BgManager: no free block record for loc%03d m%03d", location, block);
        usedBits_[index / 32] |= 1u << (index % 32);
        ++usedCount_;
        records_[index] = Record{};
        // While registerRecord_ names this record, unregisterBlock, clearInstanceContents and
        // registerLayoutObjectsStep pass over it, so a half-built record is not freed or emptied
        // midway.
        registerRecord_ = index;
        registerState_ = 1;
        return false;
    }
    if (registerState_ == 1) {
        Record& r = records_[registerRecord_];
        switch (r.step) {
        case 0: {
            std::vector<BgInstanceBox> range =
                gInstanceSource ? gInstanceSource(location, block) : std::vector<BgInstanceBox>{};
            ThreadUtil::MutexExLock hold(&lock_);
            r = Record{};
            r.location = std::int16_t(location);
            r.block = std::int16_t(block);
            r.recordFlags = kRegistered;
            instances_[registerRecord_] = std::move(range);
            created_[registerRecord_] = 0;
            r.step = 1;
            break;
        }
        case 1: {
            // Instances are created on the main thread, a slice per call, resuming where it stopped.
            bool done = true;
            // A block without instances skips the trip to the main thread and is done at once.
            // Otherwise lock_ must stay free during the wait, as other work on the main thread may
            // want it.
            if (!instances_[registerRecord_].empty()) {
                done = loader::callOnMainThread(
                           [](std::uintptr_t self, std::uintptr_t index, std::uintptr_t) -> std::uintptr_t {
                               return reinterpret_cast<BgManager*>(self)->createInstancesStep_(std::int32_t(index));
                           },
                           reinterpret_cast<std::uintptr_t>(this), std::uintptr_t(registerRecord_)) != 0;
            }
            if (done) {
                ThreadUtil::MutexExLock hold(&lock_);
                r.recordFlags |= kFollowsInstances;
                r.step = 2;
            }
            break;
        }
        case 2: {
            // The boxes as the instances created in step 1 have them now.
            std::vector<BgInstanceBox> fresh =
                gInstanceSource ? gInstanceSource(location, block) : std::vector<BgInstanceBox>{};
            // A changed count would break the match between created_ and the list's indices, so
            // the old boxes are kept in that case.
            if (fresh.size() == instances_[registerRecord_].size()) {
                ThreadUtil::MutexExLock hold(&lock_);
                instances_[registerRecord_] = std::move(fresh);
            }
            bool any = false;
            float box[6] = {};
            const std::vector<BgInstanceBox>& range = instances_[registerRecord_];
            const std::int32_t created = created_[registerRecord_];
            for (std::int32_t i = 0; i < created; ++i) {
                const BgInstanceBox& instance = range[std::size_t(i)];
                // Boxes of another kind are left out, and so are those with NaN or infinity, since
                // one infinite side would stretch the block's bounds to the clamp limit.
                if (instance.kind != 1 || !finiteBox(instance)) continue;
                for (int k = 0; k < 3; ++k) {
                    // The first box replaces the zeros instead of merging with them, so a block
                    // far from the origin does not stretch back to it. With no box taken the
                    // bounds stay zero.
                    box[k] = any ? std::fmin(box[k], instance.box[k]) : instance.box[k];
                    box[k + 3] = any ? std::fmax(box[k + 3], instance.box[k + 3]) : instance.box[k + 3];
                }
                any = true;
            }
            ThreadUtil::MutexExLock hold(&lock_);
            for (int k = 0; k < 6; ++k) {
                // Converting a float outside the 16-bit range is undefined, so 40000 is first held
                // at 32767. The cast then drops the fraction: -12.7 becomes -12.
                const float clamped = std::fmax(-32768.0f, std::fmin(32767.0f, box[k]));
                r.bounds[k] = std::int16_t(clamped);
            }
            // The first instance speaks for the block: with bit 0x10 clear in its dataFlags, the
            // record is marked for registerLayoutObjectsStep. The count test guards range[0].
            if (created > 0 && (range[0].dataFlags & 0x10u) == 0) r.recordFlags |= kLateObjects;
            r.recordFlags |= kBoundsComputed;
            r.step = 3;
            break;
        }
        default: registerState_ = 2; break;
        }
        return false;
    }
    registerState_ = 0;
    registerRecord_ = -1;
    computeMapRadius_();
    return true;
}

// Runs on the main thread. True means finished: the list is complete, or the block has no node, in
// which case created_ can stay short of the list. created_ lives on between calls and is where the
// next slice resumes.
bool BgManager::createInstancesStep_(std::int32_t index) {
    const Record& r = records_[index];
    if (!blockHasNode(r.location, r.block)) return true;
    const std::uint64_t start = plat::os::microseconds();
    const std::int32_t total = std::int32_t(instances_[index].size());
    std::int32_t made = 0;
    while (created_[index] < total) {
        if (gInstanceOps.activate) gInstanceOps.activate(r.location, r.block, created_[index]);
        ++created_[index];
        ++made;
        if (sliceUsed(start)) break;
    }
    return made == 0 || created_[index] == total;
}

// A resumable walk over the records marked kLateObjects. The caller keeps work and passes it back
// until the result is true: position is the record in hand, count the objects done in it, and a
// negative position starts over.
bool BgManager::registerLayoutObjectsStep(BgLayoutWork* work) {
    const std::uint64_t start = plat::os::microseconds();
    if (work->position < 0) {
        *work = BgLayoutWork{};
        work->position = 0;
    }
    ThreadUtil::MutexExLock hold(&lock_);
    for (; work->position < loader::kBgMaxBlocks; ++work->position) {
        const std::int32_t i = work->position;
        if (!used_(i) || i == registerRecord_ || (records_[i].recordFlags & kLateObjects) == 0) continue;
        Record& r = records_[i];
        // The mark stays on a block whose node is not there, so a later walk from the start can
        // still pick it up.
        if (!blockHasNode(r.location, r.block)) continue;
        const std::int32_t total = std::min(std::int32_t(instances_[i].size()), std::int32_t(std::size(work->done)));
        // A block's collision boxes go on as its late objects start.
        if (work->count == 0) loader::switchBlockCollisionBoxes(r.block, false);
        while (work->count < total) {
            if (gInstanceOps.registerObjects) gInstanceOps.registerObjects(r.location, r.block, work->count);
            work->done[work->count] = work->count;
            ++work->count;
            // Leaving here keeps position, so the next call goes on inside this record. After the
            // last object the time is not tested until the record is finished, so its flags are
            // cleared in the same call.
            if (work->count < total && sliceUsed(start)) return false;
        }
        // Registered once: a later request must not register the same objects again.
        r.recordFlags &= ~(kFollowsInstances | kLateObjects);
        effect::onCreateBgBlock(r.location, r.block, "");
        work->count = 0;
        if (sliceUsed(start)) {
            // The return skips the loop's own increment, so the cursor is moved by hand.
            ++work->position;
            return false;
        }
    }
    return true;
}

std::int32_t BgManager::createdInstanceCount(std::int32_t location, std::int32_t block) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
        if (used_(i) && records_[i].location == location && records_[i].block == block) return created_[i];
    }
    return 0;
}

// Releases each record with this pair, since the loop does not stop at the first. A record still
// being registered is left alone.
void BgManager::unregisterBlock(std::int32_t location, std::int32_t block) {
    effect::onReleaseBgBlock(location, block, "");
    {
        ThreadUtil::MutexExLock hold(&lock_);
        for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
            if (!used_(i) || i == registerRecord_) continue;
            if (records_[i].location != location || records_[i].block != block) continue;
            if (created_[i] > 0 && gInstanceOps.deactivate) {
                // Handed to the main thread without waiting.
                auto* work = new Deactivation{records_[i].location, records_[i].block, created_[i]};
                // The work holds copies of the pair and count, because the record is wiped below
                // without waiting for it. With no queue it runs right here, so the allocation is
                // freed either way.
                if (DelegateQueue* queue = loader::loaderMainQueue())
                    queue->postQueued(&runDeactivation, nullptr, reinterpret_cast<std::uintptr_t>(work));
                else
                    runDeactivation(reinterpret_cast<std::uintptr_t>(work), 0, 0);
            }
            instances_[i].clear();
            created_[i] = 0;
            records_[i] = Record{};
            usedBits_[i / 32] &= ~(1u << (i % 32));
            --usedCount_;
        }
    }
    computeMapRadius_();
}

// Passes the new state to the instances created so far; the effect side is told afterwards, even
// when no record matched.
void BgManager::setBlockShown(std::int32_t location, std::int32_t block, bool shown) {
    {
        ThreadUtil::MutexExLock hold(&lock_);
        for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
            if (!used_(i) || records_[i].location != location || records_[i].block != block) continue;
            if (shown)
                records_[i].recordFlags |= kShown | kFollowsInstances;
            else
                records_[i].recordFlags &= ~(kShown | kFollowsInstances);
            if (gInstanceOps.setVisible) {
                for (std::int32_t k = 0; k < created_[i]; ++k) gInstanceOps.setVisible(location, block, k, shown);
            }
        }
    }
    if (shown)
        effect::onShowBgBlock(location, block, "");
    else
        effect::onHideBgBlock(location, block, "");
}

void BgManager::setBlockEffects(bool on) {
    std::int32_t pairs[loader::kBgMaxBlocks][2];
    const std::int32_t count = listBlocks(pairs, loader::kBgMaxBlocks);
    for (std::int32_t i = 0; i < count; ++i) {
        // listBlocks gives hidden blocks as negative numbers; the sign is dropped so that hidden
        // and shown blocks both get the command.
        const std::int32_t block = pairs[i][1] < 0 ? -pairs[i][1] : pairs[i][1];
        effect::queueBgBlockCommand(on ? effect::kBgBlockEffectsOn : effect::kBgBlockEffectsOff, pairs[i][0], block);
    }
}

// Changes flags and nothing else: unlike setBlockShown it makes no setVisible call and sends no
// effect notice.
void BgManager::showAllBlocks() {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
        if (used_(i)) records_[i].recordFlags |= kShown | kFollowsInstances;
    }
    flags_ |= 1u;
}

void BgManager::hideAllBlocks() {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
        if (used_(i)) records_[i].recordFlags &= ~(kShown | kFollowsInstances);
    }
    flags_ &= ~1u;
}

bool BgManager::hasBlock(std::int32_t block) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
        if (used_(i) && records_[i].block == block) return true;
    }
    return false;
}

// A hidden block is reported as its negated number: block 12 comes out as 12 when shown and -12
// when hidden. Blocks beyond max are dropped.
std::int32_t BgManager::listBlocks(std::int32_t (*pairs)[2], std::int32_t max) {
    ThreadUtil::MutexExLock hold(&lock_);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < loader::kBgMaxBlocks && n < max; ++i) {
        if (!used_(i)) continue;
        pairs[n][0] = records_[i].location;
        pairs[n][1] = (records_[i].recordFlags & kShown) ? records_[i].block : -records_[i].block;
        ++n;
    }
    return n;
}

// The name and the change mark are set under one lock, so an update that sees this mark also reads
// the new name.
void BgManager::setBattleBlockSet(FixedName name) {
    ThreadUtil::MutexExLock hold(&lock_);
    battleBlockSet_ = name;
    mapSetChanging_ = 1;
}

void BgManager::setMapSetChanging() {
    ThreadUtil::MutexExLock hold(&lock_);
    mapSetChanging_ = 1;
}

FixedName BgManager::getDebugBlockSetName() {
    ThreadUtil::MutexExLock hold(&lock_);
    return battleBlockSet_;
}

bool BgManager::mapSetChanging() {
    ThreadUtil::MutexExLock hold(&lock_);
    return mapSetChanging_ != 0;
}

// The mark is dropped once the loader is idle, so during loading the choice is applied again on
// each update and reaches blocks registered late. With no row nothing is shown or hidden, but the
// mark can still clear.
void BgManager::applyVisibility(const loader::MapSetRow* row, const FixedName& mapSetName, const BattleBlockRow* battleRow,
                                bool loaderBusy) {
    ThreadUtil::MutexExLock hold(&lock_);
    if (!mapSetChanging_) return;
    if (row) {
        std::int32_t selected[5] = {};
        if (battleRow) battleRowBlocks(*battleRow, selected);
        const std::int32_t location = loader::mapSetLocation(*row);
        for (std::int32_t i = 0; i < loader::kMapSetBlockCount; ++i) {
            const std::int32_t v = loader::getMapSetBlock(*row, i, mapSetName);
            // Zero is an empty entry; otherwise the sign carries the default visibility.
            if (v == 0) continue;
            const std::int32_t block = loader::blockOfEntry(v);
            bool shown = v > 0;
            // A battle row overrides the sign: with 12 and 34 selected, block 12 is shown and
            // block 50 hidden, whatever their entries say. 460 and 461 are shown regardless of the
            // selection.
            if (battleRow) {
                shown = block == 460 || block == 461;
                for (std::int32_t s : selected) shown = shown || s == block;
            }
            setBlockShown(location, block, shown);
        }
    }
    if (!loaderBusy) mapSetChanging_ = 0;
}

// A battle row counts when a block set is named, a source is set and that source finds the name;
// otherwise the map set's own signs decide. With no loader there is neither a row nor a busy
// state, so the mark clears at once.
void BgManager::update() {
    if (!mapSetChanging()) return;
    loader::BgLoader* bgLoader = loader::getBgLoader();
    loader::MapSetRow row{};
    FixedName name{};
    const bool haveRow = bgLoader && bgLoader->getCurrentMapSetRow(&row, &name);
    const FixedName blockSet = getDebugBlockSetName();
    BattleBlockRow battleRow{};
    const bool selecting = !blockSet.isEmpty() && gBattleRowSource && gBattleRowSource(blockSet, &battleRow);
    applyVisibility(haveRow ? &row : nullptr, name, selecting ? &battleRow : nullptr, bgLoader && bgLoader->isBusy());
}

// The source takes a plain function pointer, so the walker and the tally travel through the
// context pointer. The result counts the instances that passed test, not those visited.
std::int32_t BgManager::walkLayoutInstances(ICountListener* walker) {
    struct Walk {
        ICountListener* walker;
        std::int32_t count;
    } walk{walker, 0};
    const AreaMapSources& sources = areaMapSources();
    if (!sources.walkInstances || !walker) return 0;
    sources.walkInstances(
        [](IAreaMapInstance* instance, void* context) {
            auto* w = static_cast<Walk*>(context);
            if (!w->walker->test(instance)) return;
            w->walker->take(instance);
            ++w->count;
        },
        &walk);
    return walk.count;
}

// Registers each known block afresh before collecting area boxes, so the caller is held for as
// long as the main thread needs. It must not be called with lock_ held.
void BgManager::rebuildAreaMapInfo() {
    setUseMapRadius(true);
    // The lock covers only the collection: the registration steps wait for the main thread.
    std::vector<std::pair<std::int32_t, std::int32_t>> blocks;
    {
        ThreadUtil::MutexExLock hold(&lock_);
        for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i)
            if (used_(i)) blocks.emplace_back(records_[i].location, records_[i].block);
    }
    for (const auto& [location, block] : blocks) {
        unregisterBlock(location, block);
        // registerBlock has one state for the whole manager, so each pair is driven to the end
        // before the next begins.
        while (!registerBlock(location, block)) {
        }
    }
    const AreaMapSources& sources = areaMapSources();
    // In this state the old area tables stay as they are, though the blocks have been registered
    // again.
    if (sources.mainState && sources.mainState() == 11) return;

    class Collector : public ICountListener {
    public:
        bool test(IAreaMapInstance* instance) override { return AreaMapInfo::isAreaMapInfoBox(instance); }
        void take(IAreaMapInstance* instance) override { boxes.push_back(instance); }
        std::vector<IAreaMapInstance*> boxes;
    } collector;
    walkLayoutInstances(&collector);
    ThreadUtil::MutexExLock hold(&lock_);
    areaMapInfo_.build(collector.boxes);
}

void BgManager::resetAreaMapInfo() {
    ThreadUtil::MutexExLock hold(&lock_);
    areaMapInfo_.clear();
}

// This and the area queries below lock, then forward to areaMapInfo_. An index is a position in
// the current tables, so one kept across a rebuild may mean a different box; look the name up
// again instead.
std::int32_t BgManager::findAreaMapInfoBox(const FixedName& name) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.findBox(name);
}

std::int32_t BgManager::lookupAreaMapInfoBox(const FixedName& name) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.lookupBox(name);
}

FixedName BgManager::areaMapInfoBoxName(std::int32_t index) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.boxName(index);
}

bool BgManager::isInsideAreaMapInfo(std::int32_t index, const Vector& point) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.containsAt(index, point);
}

std::int32_t BgManager::collectAreaMapInfoAt(std::int32_t* out, std::int32_t max, const Vector& point) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.collectAt(out, max, point);
}

IAreaMapInstance* BgManager::findAreaMapInfoAt(const Vector& point, std::int32_t* index) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.findAt(point, index);
}

std::int32_t BgManager::findAreaMapInfo(const Vector& point, std::int32_t hint, const void** data) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.find(point, hint, data);
}

std::int32_t BgManager::getAreaMapInfo(std::int32_t index, AreaMapInfoRecord* out) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.getInfo(index, out);
}

// The lock ends with the call, while the entry comes from the layout instance, so the pointer must
// not be kept past that layout.
const AreaMapIdEntry* BgManager::getAreaMapInfoEntry(std::int32_t index) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.getEntry(index);
}

// Mind the return values: 0 means the entry exists and -1 that it does not, the reverse of a truth
// test.
std::int32_t BgManager::hasAreaMapInfo(std::int32_t index) { return getAreaMapInfoEntry(index) ? 0 : -1; }

std::int32_t BgManager::getAreaMapInfoNumber(std::int32_t index) {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.getNumber(index);
}

std::int32_t BgManager::areaMapInfoCount() {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.count();
}

std::int32_t BgManager::areaMapInfoNodePool() {
    ThreadUtil::MutexExLock hold(&lock_);
    return areaMapInfo_.nodePoolSize();
}

void BgManager::setUseMapRadius(bool on) {
    ThreadUtil::MutexExLock hold(&lock_);
    flags_ = on ? (flags_ | 4u) : (flags_ & ~4u);
}

// Gives the computed radius while bit 2 of flags_ is set and the maximum otherwise; mapRadius
// gives the computed one regardless.
float BgManager::getMapRadius() {
    ThreadUtil::MutexExLock hold(&lock_);
    return (flags_ & 4u) ? mapRadius_ : kMaxMapRadius;
}

float BgManager::mapRadius() {
    ThreadUtil::MutexExLock hold(&lock_);
    return mapRadius_;
}

void BgManager::computeMapRadius_() {
    ThreadUtil::MutexExLock hold(&lock_);
    float box[6] = {};  // the zero box: the origin is always inside
    for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
        if (!used_(i)) continue;
        const Record& r = records_[i];
        debugPrintf("loc%03d map%03d <%.3f,%.3f,%.3f> - <%.3f,%.3f,%.3f>\n", r.location, r.block, double(r.bounds[0]),
                    double(r.bounds[1]), double(r.bounds[2]), double(r.bounds[3]), double(r.bounds[4]),
                    double(r.bounds[5]));
        for (int k = 0; k < 3; ++k) {
            box[k] = std::fmin(box[k], float(r.bounds[k]));
            box[k + 3] = std::fmax(box[k + 3], float(r.bounds[k + 3]));
        }
    }
    // The radius is the full diagonal of the joined box, not half. One block from (100, 0, 200) to
    // (400, 50, 600) gives, with the origin, sides of 400, 50 and 600 and a length of about 722.8
    // before the cap.
    const float dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
    mapRadius_ = std::fmin(std::sqrt(dx * dx + dy * dy + dz * dz), kMaxMapRadius);
}

// The lock is let go before clearInstanceContents, whose main-thread part takes it; holding it
// while waiting would deadlock. Block records survive a reset.
void BgManager::reset() {
    {
        ThreadUtil::MutexExLock hold(&lock_);
        areaMapInfo_.clear();
        battleFlag_ = 0;
        FixedName::clear(battleBlockSet_);
        mapSetChanging_ = 0;
        layoutBlockCount_ = 0;
        for (std::int32_t& b : layoutBlocks_) b = -1;
    }
    clearInstanceContents();
}

// The count is held within 0 to kBgMaxBlocks and the unused tail is set to -1. values must supply
// at least the clamped count; with a count of 0 it is not read.
void BgManager::setLayoutBlockList(std::int32_t count, const std::int32_t* values) {
    ThreadUtil::MutexExLock hold(&lock_);
    layoutBlockCount_ = count < 0 ? 0 : count > loader::kBgMaxBlocks ? loader::kBgMaxBlocks : count;
    for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) layoutBlocks_[i] = i < layoutBlockCount_ ? values[i] : -1;
}

std::int32_t BgManager::getLayoutBlockList(std::int32_t* out, std::int32_t max) {
    ThreadUtil::MutexExLock hold(&lock_);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < layoutBlockCount_ && n < max; ++i) out[n++] = layoutBlocks_[i];
    return n;
}

// Callers must not hold lock_. The lists are dropped without queuing a deactivation, and a record
// in registration is passed over.
void BgManager::clearInstanceContents() {
    // The records stay; their instances belong to the layout that is going away.
    loader::callOnMainThread(
        [](std::uintptr_t self, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
            auto* m = reinterpret_cast<BgManager*>(self);
            ThreadUtil::MutexExLock hold(&m->lock_);
            for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
                if (!m->used_(i) || i == m->registerRecord_) continue;
                m->instances_[i].clear();
                m->created_[i] = 0;
            }
            return 0;
        },
        reinterpret_cast<std::uintptr_t>(this), 0);
}

std::int32_t BgManager::recordCount() {
    ThreadUtil::MutexExLock hold(&lock_);
    return usedCount_;
}

// out gets a copy, which does not follow later changes, and is not written when the pair is
// unknown.
bool BgManager::findRecord(std::int32_t location, std::int32_t block, Record* out) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int32_t i = 0; i < loader::kBgMaxBlocks; ++i) {
        if (used_(i) && records_[i].location == location && records_[i].block == block) {
            *out = records_[i];
            return true;
        }
    }
    return false;
}

BgManager* getBgManager() { return gManager; }

// --- BgInterface ---

BgInterface::BgInterface() { MutexEx::create(&tableLock_); }

BgInterface::~BgInterface() {
    if (gManager) onTerminate();
    MutexEx::destroy(&tableLock_);
}

void BgInterface::onInitialize() {
    // The manager is one global, so a second interface would overwrite the pointer to the first.
    if (gManager) plat::os::fatal("BgInterface: the block manager exists already");
    gManager = new BgManager();
}

void BgInterface::onUpdateEnd(std::int32_t*) {
    if (gManager) gManager->update();
}

void BgInterface::onTerminate() {
    delete gManager;
    gManager = nullptr;
}

// Packs 15 characters of 7 bits each: nine take 63 bits of the first half, six take 42 bits of the
// second. Those 42 leave 10 bits in out[3], below the location in the upper 22; location 12 adds
// 12 << 10 = 12288. Characters past the fifteenth are dropped, and so is the top bit of each one.
void BgInterface::packMapSet(const FixedName& name, std::int32_t location, std::uint32_t out[4]) {
    std::uint64_t halves[2] = {0, 0};
    for (int i = 0; i < 15; ++i) {
        const std::uint64_t c = std::uint8_t(name.chars[i]) & 0x7Fu;
        if (i < 9)
            halves[0] |= c << (7 * i);
        else
            halves[1] |= c << (7 * (i - 9));
    }
    out[0] = std::uint32_t(halves[0]);
    out[1] = std::uint32_t(halves[0] >> 32);
    out[2] = std::uint32_t(halves[1]);
    out[3] = (std::uint32_t(halves[1] >> 32) & 0x3FFu) | (std::uint32_t(location) << 10);
}

// Mirrors packMapSet and has to change with it. The mask keeps the location out of the name bits,
// and the unsigned shift brings the location back as a number from 0 to 4194303.
BgInterface::MapSetEntry BgInterface::unpackMapSet(const std::uint32_t in[4]) {
    MapSetEntry entry{};
    const std::uint64_t halves[2] = {std::uint64_t(in[0]) | std::uint64_t(in[1]) << 32,
                                     std::uint64_t(in[2]) | std::uint64_t(in[3] & 0x3FFu) << 32};
    for (int i = 0; i < 15; ++i) {
        const std::uint64_t bits = i < 9 ? halves[0] >> (7 * i) : halves[1] >> (7 * (i - 9));
        entry.name.chars[i] = char(bits & 0x7F);
    }
    entry.location = std::int32_t(in[3] >> 10);
    return entry;
}

// Packing happens before the lock is taken, so readers wait just for the swap. The old entries
// leave with the local table, which is destroyed after the lock is released because it was
// declared first.
void BgInterface::setMapSetTable(const std::vector<MapSetEntry>& sets) {
    std::vector<Packed> table;
    table.reserve(sets.size());
    for (const MapSetEntry& set : sets) {
        Packed packed;
        packMapSet(set.name, set.location, packed.words);
        table.push_back(packed);
    }
    ThreadUtil::MutexExLock hold(&tableLock_);
    table_.swap(table);
}

// Sheets are loaded in one pass and read in a second. Without a loader, schema or sheet manager
// the list stays empty, and the table is replaced by an empty one.
void BgInterface::buildMapSetTable(const std::bitset<1000>& locations, loader::DatasheetLoader* datasheets) {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_mapset");
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    std::vector<MapSetEntry> sets;
    if (datasheets && schema && manager) {
        auto sheetName = [](std::size_t location) {
            char text[16];
            std::snprintf(text, sizeof text, "MapSet%03d", int(location));
            return FixedName::fromText(text);
        };
        // Bit 0 is not looked at; bit 7 loads the sheet MapSet007. Results other than -2 are let
        // through, as the second pass skips a sheet that find does not return.
        for (std::size_t n = 1; n < locations.size(); ++n) {
            if (!locations.test(n)) continue;
            if (datasheets->loadSheet(sheetName(n), FixedName{}, schema->schema()) == -2)
                plat::os::fatal("BgInterface: a map-set sheet was refused");
        }
        for (std::size_t n = 1; n < locations.size(); ++n) {
            if (!locations.test(n)) continue;
            const FixedName name = sheetName(n);
            if (const ds::Datasheet* sheet = manager->find(name)) {
                for (std::int32_t row = 0; row < sheet->getCount(false); ++row) {
                    FixedName rowName{};
                    if (sheet->getRowNameById(&rowName, row, false) == 0) sets.push_back({rowName, std::int32_t(n)});
                }
            }
            datasheets->unload(name);
        }
    }
    setMapSetTable(sets);
}

// Returns the first match. A table from buildMapSetTable is in ascending location order, so a name
// used twice resolves to the lower location.
std::int32_t BgInterface::findMapSetLocation(const FixedName& name) const {
    ThreadUtil::MutexExLock hold(&tableLock_);
    for (const Packed& packed : table_) {
        const MapSetEntry entry = unpackMapSet(packed.words);
        if (entry.name == name) return entry.location;
    }
    return -1;
}

std::int32_t BgInterface::mapSetCount() const {
    ThreadUtil::MutexExLock hold(&tableLock_);
    return std::int32_t(table_.size());
}

// An index out of range gives an empty name with location -1, the value findMapSetLocation returns
// for no match.
BgInterface::MapSetEntry BgInterface::mapSetAt(std::int32_t index) const {
    ThreadUtil::MutexExLock hold(&tableLock_);
    if (index < 0 || std::size_t(index) >= table_.size()) return MapSetEntry{FixedName{}, -1};
    return unpackMapSet(table_[std::size_t(index)].words);
}

}  // namespace vireo::bg
