/*
 * Keeps one ResourceScheduler per loaded cut and routes sound lookups, releases and playback
 * events to it by cut name. addCutData() reads the plan and starts the scheduler, setup()
 * subscribes to the cut scene, OnUpdate() and OnBlockChange() then drive the route, and
 * onEventEnd() and removeCutData() wind it up. Names asked for under a cut without a scheduler go
 * through extras_, a counted list of single loads. lock_ guards schedulers_ and extraLock_ guards
 * extras_; where both are held, extraLock_ is taken first.
 */
#include <app/common/sound/cut/CutResourceManager.h>

#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/SoundUtil.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <plat/os/Process.h>

#include <atomic>

namespace vireo::sound::cut {

using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;

namespace {
constexpr std::uint32_t kRoleCutData = 20;
const FixedName kCutAccGroup = FixedName::fromText("cutACC");
std::mutex gHostLock;
CutSoundHost gHost;
std::atomic<CutResourceManager*> gManager{nullptr};

// Hands back a copy, so gHostLock is free again before any of the host's functions is called.
CutSoundHost host() {
    std::lock_guard<std::mutex> guard(gHostLock);
    return gHost;
}
}  // namespace

void setCutSoundHost(const CutSoundHost& h) {
    std::lock_guard<std::mutex> guard(gHostLock);
    gHost = h;
}

CutResourceManager* getCutResourceManager() { return gManager.load(); }
void setCutResourceManager(CutResourceManager* manager) { gManager.store(manager); }

CutResourceManager::CutResourceManager(IAsyncRegistrant* registrant, ISoundLoadQueue* loader, std::int64_t window)
    : registrant_(registrant), loader_(loader), window_(window) {}

CutResourceManager::~CutResourceManager() {
    // Only the registered manager clears the pointer; one that has been replaced leaves its
    // successor in place.
    if (gManager.load() == this) gManager.store(nullptr);
    thread::ExclusiveLock hold(lock_);
    if (!schedulers_.empty())
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  CutResource is not released specifying it.",
                           "vireo::sound::cut::CutResourceManager::~CutResourceManager");
    for (auto& s : schedulers_)
        if (registrant_ != nullptr) registrant_->releaseGroup(s->cutName());
    schedulers_.clear();
}

// Call with lock_ held, shared or exclusive, and keep the result no longer than the lock, since
// removeCutData() destroys the scheduler under the exclusive one. The first match is the only one,
// because addCutData() refuses a second cut of the same name.
ResourceScheduler* CutResourceManager::find_(const FixedName& cut) {
    for (auto& s : schedulers_)
        if (s->cutName() == cut) return s.get();
    return nullptr;
}

// The duplicate check, the capacity check and the insertion share one exclusive lock, so two
// threads adding the same cut cannot both pass. Only kOk builds a scheduler; the other results
// report and leave added false.
bool CutResourceManager::addCutData(const FixedName& cut, const std::uint8_t* data, std::uint32_t size,
                                    bool noPrefetch) {
    bool added = false;
    {
        thread::ExclusiveLock hold(lock_);
        if (find_(cut) != nullptr) {
            VIREO_SOUND_REPORT(kRoleCutData,
                               "サウンド: Cutデータ[%s] は既に読み込み済み。複数回の読み込みは、音資源の解放漏れを引き起こします。",
                               cut.c_str());
            return false;
        }
        Plan plan;
        std::string why;
        switch (readPlan(data, size, &plan, &why)) {
            case PlanResult::kVersion1:
                VIREO_SOUND_REPORT(kRoleCutData,
                                   "サウンド: カット[%s]のサウンドデータのバージョンが古い。このバージョンはメモリを大量消費するので、"
                                   "大至急カットツールで出力し直してください。リンースの読み込みでハングする危険性が高いです。",
                                   cut.c_str());
                break;
            case PlanResult::kVersion2:
                VIREO_SOUND_REPORT(kRoleCutData,
                                   "カット[%s]のサウンドデータが多言語化未対応のバージョンです、至急カットツールで出力し直してください。",
                                   cut.c_str());
                break;
            case PlanResult::kDamaged:
                VIREO_SOUND_REPORT(kRoleCutData, "サウンド: カット[%s]のサウンドデータが壊れているので使わない (%s)",
                                   cut.c_str(), why.c_str());
                break;
            case PlanResult::kOk:
                // A good plan is refused too once 32 schedulers exist; the report then shows
                // 33/32.
                if (std::int32_t(schedulers_.size()) >= kSchedulerCapacity) {
                    VIREO_SOUND_REPORT(kRoleCutData, "サウンド: スケジューラの同時再生数が MAX を越えつつあります。 (%d/%d)",
                                       std::int32_t(schedulers_.size()) + 1, kSchedulerCapacity);
                    break;
                }
                {
                    const CutSoundHost h = host();
                    // The language is fixed here: a later change of the area setting does not
                    // reach a scheduler already built.
                    const std::int32_t language = ResourceScheduler::languageOf(h.areaSetting ? h.areaSetting() : 0);
                    schedulers_.push_back(
                        std::make_unique<ResourceScheduler>(cut, window_, language, plan, noPrefetch, registrant_));
                }
                // Warns above 80 per cent in whole numbers: 25 schedulers give 250 against 256 and
                // stay quiet, 26 give 260 and report.
                if (std::int32_t(schedulers_.size()) * 10 > kSchedulerCapacity * 8)
                    VIREO_SOUND_REPORT(kRoleCutData, "サウンド: スケジューラの同時再生数が MAX を越えつつあります。 (%d/%d)",
                                       std::int32_t(schedulers_.size()), kSchedulerCapacity);
                // Started before the exclusive lock is dropped, so no other thread can find a
                // scheduler whose route is not yet laid.
                schedulers_.back()->start();
                added = true;
                break;
        }
    }
    // Reached after a refused plan too, but not for a duplicate. The lock is released by now, so
    // other threads can use their cuts while this runs; 20 is the value start() passes for
    // resident and preload entries.
    if (registrant_ != nullptr) registrant_->waitForLoads(cut, 20);
    return added;
}

// The group's requests are cancelled before the group is released, and the scheduler goes last. An
// unknown cut is ignored without a report.
void CutResourceManager::removeCutData(const FixedName& cut) {
    thread::ExclusiveLock hold(lock_);
    for (auto it = schedulers_.begin(); it != schedulers_.end(); ++it) {
        if ((*it)->cutName() != cut) continue;
        if (registrant_ != nullptr) {
            registrant_->cancelGroup(cut);
            registrant_->releaseGroup(cut);
        }
        schedulers_.erase(it);
        return;
    }
}

bool CutResourceManager::setup(const FixedName& cut, CutSceneObject* object) {
    thread::SharedLock hold(lock_);
    if (find_(cut) == nullptr) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  [snd] cut-data is not loaded.[%s]",
                           "vireo::sound::cut::CutResourceManager::setup", cut.c_str());
        return false;
    }
    // Without an object, setup() only checks that the cut has a scheduler.
    if (object != nullptr && !object->AddListener(this))
        plat::os::fatal("vireo::sound::cut::CutResourceManager::setup: the cut scene of [%s] refuses its listener",
                        cut.c_str());
    return true;
}

void CutResourceManager::onEventEnd(const FixedName& cut, CutSceneObject* object) {
    // The cut scene goes after its end: it must not call a listener it no longer knows of.
    if (object != nullptr) object->RemoveListener(this);
    thread::SharedLock hold(lock_);
    ResourceScheduler* s = find_(cut);
    if (s == nullptr) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  [snd] cut-data is not loaded.[%s]",
                           "vireo::sound::cut::CutResourceManager::onEventEnd", cut.c_str());
        return;
    }
    // A deactivated scheduler ignores update() and advance() but stays in the list until
    // removeCutData().
    if (s->holdAll()) s->deactivate();
}

std::list<CutResourceManager::Extra>::iterator CutResourceManager::findExtra_(const FixedName& name) {
    for (auto it = extras_.begin(); it != extras_.end(); ++it)
        if (it->name == name) return it;
    return extras_.end();
}

// Returns what is loaded at this moment, perhaps null; a load started here is picked up by a later
// call. For a cut with a scheduler, load has no effect, since the plan does the requesting.
// Otherwise each call with load set on a name in extras_ adds one to its count and needs its own
// releaseResource().
ReferencePtr<SoundResourceNode> CutResourceManager::getResourceNode(const FixedName& cut, const FixedName& name,
                                                                    bool load) {
    // Held to the end, so that two callers cannot both miss the name in extras_ and request it
    // twice.
    std::lock_guard<std::mutex> guard(extraLock_);
    {
        thread::SharedLock hold(lock_);
        if (find_(cut) != nullptr)
            return registrant_ != nullptr ? registrant_->getResourceNode(cut, name) : ReferencePtr<SoundResourceNode>();
    }
    ReferencePtr<SoundResourceNode> node;
    auto extra = findExtra_(name);
    if (extra != extras_.end()) {
        if (registrant_ != nullptr) node = registrant_->getResourceNode(kCutAccGroup, name);
        // An id the loader no longer knows means the load is over; with the node still missing, it
        // failed. Dropping the entry and setting extra to the end lets the code below request the
        // name again in this same call.
        const bool finished = loader_ == nullptr || !loader_->isValidId(extra->taskId);
        if (finished && node.Get() == nullptr) {
            VIREO_SOUND_REPORT(kRoleSoundSide | kRoleSecondColour,
                               "音素材が見つからないというエラーが出てない時にこれが出てる時は、"
                               "読み込みがたまたま失敗(タイムアウトとか）(%s)",
                               name.c_str());
            extras_.erase(extra);
            extra = extras_.end();
        }
    } else if (registrant_ != nullptr) {
        node = registrant_->getResourceNode(kGeneralGroup, name);
    }
    if (load) {
        // A name found in the general group has a node but no entry, so neither branch applies and
        // nothing is counted.
        if (extra != extras_.end()) {
            ++extra->count;
        } else if (node.Get() == nullptr) {
            const CutSoundHost h = host();
            // At 9 free slots the load is put off, at 10 it goes ahead. An id of 0 stands for no
            // request: no entry is made, and a later call can try afresh.
            const std::int32_t free = h.freeLoaderSlots ? h.freeLoaderSlots() : 0;
            const std::uint32_t taskId = free >= kMinFreeSlots && loader_ != nullptr
                                             ? loader_->requestSoundBank(kCutAccGroup, name, 1, false, false)
                                             : 0;
            if (taskId != 0)
                extras_.push_back({name, 1, taskId});
            else
                VIREO_SOUND_REPORT(kRoleSoundPlanner,
                                   "AsyncLoader(sound)のキューがめっちゃ少ないです。読み込みやめときます（rid: %s）",
                                   name.c_str());
        }
    }
    return node;
}

// Takes the name before the cut, the reverse of getResourceNode(); both are FixedName, so a swap
// still compiles.
void CutResourceManager::releaseResource(const FixedName& name, const FixedName& cut, bool music) {
    {
        thread::SharedLock hold(lock_);
        if (ResourceScheduler* s = find_(cut)) {
            // With a plan, a music name is kept when music is set, and a hold-all plan keeps every
            // resource until the cut is removed.
            if (music && isMusicName(name)) return;
            if (!s->holdAll() && registrant_ != nullptr) registrant_->release(cut, name);
            return;
        }
    }
    std::lock_guard<std::mutex> guard(extraLock_);
    auto extra = findExtra_(name);
    if (extra == extras_.end()) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "refCounterが0以下になっちゃったけど？(%s)", name.c_str());
        return;
    }
    // Three loading calls need three releases: the count goes 3, 2, 1, 0, and only the last gives
    // the resource back.
    if (--extra->count > 0) return;
    if (registrant_ != nullptr) registrant_->release(kCutAccGroup, name);
    extras_.erase(extra);
}

bool CutResourceManager::isResident(const FixedName& name, const FixedName& cut) {
    thread::SharedLock hold(lock_);
    ResourceScheduler* s = find_(cut);
    return s != nullptr && s->isResident(name);
}

// Moves the route by a length, not to a time, and leaves the time that onFrame() measures from
// unchanged.
void CutResourceManager::advance(const FixedName& cut, std::int64_t ticks) {
    thread::SharedLock hold(lock_);
    if (ResourceScheduler* s = find_(cut)) s->advance(ticks, false);
}

void CutResourceManager::onBlockEnter(const FixedName& cut, std::int32_t block) {
    thread::SharedLock hold(lock_);
    if (ResourceScheduler* s = find_(cut)) s->enterBlock(block);
}

void CutResourceManager::onFrame(const FixedName& cut, std::int64_t time, bool skipping) {
    thread::SharedLock hold(lock_);
    if (ResourceScheduler* s = find_(cut)) s->update(time, skipping);
}

bool CutResourceManager::hasScheduler(const FixedName& cut) {
    thread::SharedLock hold(lock_);
    return find_(cut) != nullptr;
}

std::int32_t CutResourceManager::schedulerCount() {
    thread::SharedLock hold(lock_);
    return std::int32_t(schedulers_.size());
}

std::int32_t CutResourceManager::extraCount(const FixedName& name) {
    std::lock_guard<std::mutex> guard(extraLock_);
    auto extra = findExtra_(name);
    return extra == extras_.end() ? 0 : extra->count;
}

void CutResourceManager::OnBlockChange(CutSceneObject* object, std::uint64_t, std::int32_t block, std::int32_t) {
    const CutSoundHost h = host();
    FixedName cut{};
    std::int64_t ticks = 0;
    bool skipping = false;
    if (h.describe != nullptr && h.describe(object, &cut, &ticks, &skipping)) onBlockEnter(cut, block);
}

// The play time is ticks per frame times the frame: 10000 ticks at frame 90 give 900000, three
// seconds at 300000 ticks each. An object the host cannot describe moves no route.
void CutResourceManager::OnUpdate(CutSceneObject* object, std::uint64_t frame) {
    const CutSoundHost h = host();
    FixedName cut{};
    std::int64_t ticks = 0;
    bool skipping = false;
    if (h.describe != nullptr && h.describe(object, &cut, &ticks, &skipping))
        onFrame(cut, ticks * std::int64_t(frame), skipping);
}

}  // namespace vireo::sound::cut
