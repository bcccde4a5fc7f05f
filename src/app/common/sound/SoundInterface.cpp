/*
 * Routes the game's play, stop and pause calls to the sound service, the lazy player, the bus
 * manager and the driver. Free functions mostly look up the process-wide interface and forward to
 * it. Bound plays find an object or actor through the scene host, start the sound at the joint's
 * position, then bind the handle so that it follows. Pauses nest through three counts guarded by
 * lock_. Resident requests are only queued when made; onUpdate must keep running for them to
 * start, fade and be released.
 */
#include <app/common/sound/SoundInterface.h>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/Listener.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundModule.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/sound/StateSound.h>
#include <app/common/sound/driver/SoundService.h>
#include <app/common/sound/layout/LayoutController.h>
#include <app/common/sound/lazy/LazyPlayer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vireo::sound {

namespace Sd = Varn::Kiva::Engine::Sd;

namespace {

constexpr std::uint32_t kRoleProgrammerNotice = 8;
constexpr std::uint32_t kRoleScene = 9;
// The unit of onUpdate's ticks: 5000 ticks are 5000 / 300000 = 1/60 second.
constexpr float kTicksPerSecond = 300000.0f;

std::atomic<SoundInterface*> gInterface{nullptr};
std::atomic<std::uint32_t> gMaxSeBytes{0};
std::atomic<bool> gReverbLogged{false};

std::mutex gSceneHostLock;
SoundSceneHost gSceneHost;

// Returns a copy so that the hooks run with the mutex released; a hook that called
// setSoundSceneHost while it was held would deadlock, as std::mutex is not recursive.
SoundSceneHost sceneHost() {
    std::lock_guard<std::mutex> g(gSceneHostLock);
    return gSceneHost;
}

SoundInterface* interfaceOrLog(const char* function) {
    SoundInterface* sound = gInterface.load();
    if (!sound) debugPrintf("[Sound] %s: no sound interface\n", function);
    return sound;
}

// The game buses a pause silences, in the order they are paused and resumed.
constexpr std::int32_t kPausedBuses[] = {2, 3, 5, 4, 6};
// Buses 0, 4 and 7 are left out, so a script mute does not change the master, system and menu
// levels.
constexpr std::int32_t kScriptMuteBuses[] = {1, 2, 3, 5, 6};
constexpr std::int32_t kEffectBuses[] = {2, 3, 4, 6};
// Indexed by bus number, so the order matters: kMusicBus 1 is "MUSIC:" and kMenuBus 7 is "MENU:".
const char* const kBusNames[] = {"MASTER:", "MUSIC:", "SE:", "VOICE:", "SYSTEM:", "ENV:", "FOOT:", "MENU:"};

const FixedName kFootstepSubstitute = FixedName::fromText("system_syserr2");

// pauseOn and pauseOff call this while holding lock_, so the order is lock_ first, the driver's
// global lock second. Code that holds the global lock must not call those methods, or two threads
// could wait for each other.
void setLayoutPause(bool pause) {
    if (Sd::Layout::LayoutManager* manager = Sd::SoundSystem::GetLayoutManager()) {
        plat::os::CriticalSection& lock = Sd::SoundSystem::GetGlobalLock();
        lock.Enter();
        manager->SetPause(pause);
        lock.Leave();
    }
}

void driverBus15(float volume, std::int32_t ms) {
    Sd::Driver::BusController bus;
    Sd::SoundSystem::GetBusController(bus, 15);
    bus.SetVolume(volume, ms);
}

// exchange returns the previous value, so only the first caller logs, whichever setter it came
// from. A first call with 1.5 seconds logs 450000 ticks; later values leave no trace.
void reverbTimesAbsent(float seconds) {
    if (!gReverbLogged.exchange(true))
        debugPrintf("[Sound] the driver's reverbs have no time operations: %u ticks not applied\n",
                    unsigned(seconds * kTicksPerSecond));
}

void mustBeMainThread(const char* function) {
    if (!ThreadUtil::isMainThread()) plat::os::fatal("vireo::sound::SoundInterface::%s: called from a worker thread", function);
}

}  // namespace

void setSoundSceneHost(const SoundSceneHost& host) {
    std::lock_guard<std::mutex> g(gSceneHostLock);
    gSceneHost = host;
}

SoundInterface::SoundInterface(ResourceStorage* storage, driver::ISoundService* service, lazy::LazyPlayer* lazyPlayer)
    : service_(service), storage_(storage), lazyPlayer_(lazyPlayer) {}

SoundInterface::~SoundInterface() = default;

SoundInterface* SoundInterface::getInstance() { return gInterface.load(); }
void SoundInterface::setInstance(SoundInterface* instance) { gInterface.store(instance); }

void SoundInterface::onTerminate() {
    if (getSoundLoaderFrame())
        plat::os::fatal("vireo::sound::SoundInterface::onTerminate: the loader's sound frame still exists");
}

SoundInterface::PauseLevels SoundInterface::pauseLevels() {
    lock_.Enter();
    const PauseLevels levels{pauseCount_, menuPauseCount_, bgmPauseCount_};
    lock_.Leave();
    return levels;
}

// A null pointer counts as zero ticks: resident requests are still processed, so a finished load
// can start its sound, but fades do not advance.
void SoundInterface::onUpdate(std::int32_t* ticks) {
    const std::int32_t frame = ticks ? *ticks : 0;
    if (lazyPlayer_) lazyPlayer_->update(std::uint32_t(std::max(frame, 0)), 1);
    updateResidentRequests(float(frame) / kTicksPerSecond);
}

// Each call needs a pauseOff with the same attributes, as the music and menu counts move only when
// their bit is set. For example, pauseOn(0x10) then pauseOn(0) leaves pause 2, bgm 1, menu 0.
void SoundInterface::pauseOn(std::uint32_t attributes) {
    BusManager* buses = BusManager::getInstance();
    lock_.Enter();
    if (attributes & PAUSE_ATR_STOP_BGM) {
        if (bgmPauseCount_ == 0) buses->pauseBus(kPauseLayer, kMusicBus, 0.0f, true);
        ++bgmPauseCount_;
    } else {
        // Without the stop bit the music plays on, lowered to 0.85; the last pauseOff brings it
        // back to 1.
        buses->setVolume(kPauseLayer, kMusicBus, 0.85f, 0.5f);
    }
    if (attributes & PAUSE_ATR_STOP_MENU_BUS) {
        buses->pauseBus(kPauseLayer, kMenuBus, 0.0f, true);
        buses->setVolume(kPauseLayer, kMenuBus, 0.0f, 0.0f);
        ++menuPauseCount_;
    }
    ++pauseCount_;
    // Repeated at every nesting level without checking the count; the matching resumes run once,
    // when pauseCount_ returns to 0.
    for (std::int32_t bus : kPausedBuses) buses->pauseBus(kPauseLayer, bus, 0.0f, true);
    for (std::int32_t bus : kPausedBuses) buses->setVolume(kPauseLayer, bus, 0.0f, 0.0f);
    buses->setVolume(kPauseLayer, kPauseDuckBus, 0.65f, 0.5f);
    setLayoutPause(true);
    lock_.Leave();
}

// Lowers the counts and resumes a bus only when its count reaches 0. After two pauseOn(0x10), the
// first pauseOff(0x10) leaves bgm 1 and pause 1 and resumes nothing; the second resumes the music
// bus, then the other buses.
void SoundInterface::pauseOff(std::uint32_t attributes) {
    BusManager* buses = BusManager::getInstance();
    lock_.Enter();
    // An unmatched call ends here, before any count moves, so pauseCount_ cannot go negative. This
    // early return has to release lock_ by hand, as no scope guard holds it.
    if (pauseCount_ == 0) {
        VIREO_SOUND_REPORT(kRoleProgrammerNotice | kRoleSecondColour, "pauseOn を発行しない状態で pauseOff がコールされた");
        lock_.Leave();
        return;
    }
    if (attributes & PAUSE_ATR_STOP_BGM) {
        if (bgmPauseCount_ == 0) {
            VIREO_SOUND_REPORT(kRoleProgrammerNotice | kRoleSecondColour,
                               "BGM停止/解除と、ボリュームダウン/アップの呼び出しのつじつまがあってません。ボリューム設定が"
                               "おかしくなるかもしれないですよ");
        } else if (--bgmPauseCount_ == 0) {
            buses->resumeBus(kPauseLayer, kMusicBus, 0.0f);
            BgmManager::getInstance()->repauseAll();
        }
    }
    if (attributes & PAUSE_ATR_STOP_MENU_BUS) {
        if (menuPauseCount_ == 0) {
            VIREO_SOUND_REPORT(kRoleProgrammerNotice | kRoleSecondColour,
                               "PAUSE_ATR_STOP_MENU_BUS でpauseOn を発行しない状態で pauseOff がコールされた");
        } else if (--menuPauseCount_ == 0) {
            buses->resumeBus(kPauseLayer, kMenuBus, 0.0f);
            buses->setVolume(kPauseLayer, kMenuBus, 1.0f, 0.0f);
        }
    }
    if (--pauseCount_ == 0) {
        if (bgmPauseCount_ != 0) VIREO_SOUND_REPORT(kRoleProgrammerNotice, "BGMのポーズが解除されていません");
        if (menuPauseCount_ != 0) VIREO_SOUND_REPORT(kRoleProgrammerNotice, "MenuBusのポーズが解除されていません");
        // Reached with a count left over when a pauseOff lacked the music bit, as in pauseOn(0x10)
        // then pauseOff(0). The count is reset so that the next pauseOn(0x10) sees 0 and pauses
        // the bus again.
        if (bgmPauseCount_ != 0) {
            buses->resumeBus(kPauseLayer, kMusicBus, 0.0f);
            BgmManager::getInstance()->repauseAll();
            bgmPauseCount_ = 0;
        }
        buses->setVolume(kPauseLayer, kMusicBus, 1.0f, 0.5f);
        for (std::int32_t bus : kPausedBuses) buses->resumeBus(kPauseLayer, bus, 0.0f);
        for (std::int32_t bus : kPausedBuses) buses->setVolume(kPauseLayer, bus, 1.0f, 0.0f);
        buses->setVolume(kPauseLayer, kPauseDuckBus, 1.0f, 0.5f);
        setLayoutPause(false);
    }
    lock_.Leave();
}

void SoundInterface::onDebugDraw() {
    const SoundSceneHost host = sceneHost();
    const std::uint32_t flags = host.debugFlags ? host.debugFlags() : 0u;
    if (!(flags & kSoundDebugLinesFlag)) return;
    auto draw = [&](const char* text, std::uint32_t colour) {
        if (host.drawDebugLine)
            host.drawDebugLine(text, colour);
        else
            debugPrintf("%s\n", text);
    };
    constexpr std::uint32_t kColour = 0xffadff2f;
    BusManager* buses = BusManager::getInstance();
    const PauseLevels levels = pauseLevels();
    char line[1024];
    std::size_t used = std::size_t(std::snprintf(line, sizeof line, "BUS VOL  "));
    // snprintf returns the length it wanted, so used can pass the end of the buffer on truncation;
    // the check on used stops the loop before sizeof line - used wraps around.
    for (std::int32_t bus = 0; bus < 8 && used < sizeof line; ++bus) {
        // The music and menu buses have counts of their own because a pause stops them only when
        // asked; the others follow the general count.
        const std::int32_t paused = bus == kMusicBus ? levels.bgm : bus == kMenuBus ? levels.menu : levels.pause;
        const int n = std::snprintf(line + used, sizeof line - used, "%s(%f[%f]%s) ", kBusNames[bus],
                                    double(buses->getLayerVolume(3, bus)), double(buses->getEffectiveVolume(bus)),
                                    paused ? "v" : "");
        if (n < 0) break;
        used += std::size_t(n);
    }
    draw(line, kColour);

    // The sound-effect resources are the sound file blocks the memory bank counts.
    const std::uint32_t seBytes = std::uint32_t(std::max(MemoryBank::getInstance()->usedBytes(), 0)) + 204800u;
    std::uint32_t seen = gMaxSeBytes.load();
    // Raises the peak without a lock: when another thread stored first, compare_exchange_weak
    // reloads seen and the test runs again. After a successful store seen still holds the old
    // peak, so the maximum is taken once more below: old peak 3 MB, now 5 MB, maxBytes 5 MB.
    while (seBytes > seen && !gMaxSeBytes.compare_exchange_weak(seen, seBytes)) {}
    const std::uint32_t maxBytes = std::max(seen, seBytes);
    std::snprintf(line, sizeof line, "[Bank %d/%d][AutoSe:%s] SE RESOURCE SIZE: %2.2fM (MAX:%2.2fM)",
                  Sd::SoundSystem::GetBankCountInUse(), int(Sd::SoundSystem::GetBankMemorySize(0)),
                  autoSeEnabled_ ? "Enable" : "Disable", double(seBytes) / 1048576.0, double(maxBytes) / 1048576.0);
    // 0x40000000 bytes is 1024 MB. Once the peak gets there the line keeps the other colour, as
    // the peak never falls.
    draw(line, maxBytes >= 0x40000000u ? 0xff4040ffu : kColour);

    BgmManager::getInstance()->writeDebugText(line, sizeof line);
    draw(line, kColour);

    char text[960];
    DebugInfoCollector streams(text, sizeof text, FixedName::fromText("stream"));
    if (storage_) storage_->collectDebugInfo(&streams);
    std::snprintf(line, sizeof line, "BGM Resources [%s]", text);
    draw(line, kColour);

    std::uint32_t free[5] = {};
    char heapText[64] = "no sound heap";
    if (GameHeapService* heaps = getGameHeapService()) {
        for (int i = 0; i < 5; ++i) free[i] = heaps->pools().freeBlockCount(i);
        if (LockedHeap* heap = heaps->soundHeap().heap())
            std::snprintf(heapText, sizeof heapText, "free %u bytes in %u blocks", heap->freeBytes(),
                          heap->freeBlockCount());
    }
    std::snprintf(line, sizeof line, "Walla [num %d] PoolHeap[%u/%u/%u/%u/%u] / %s", getWallaCount(), free[0], free[1],
                  free[2], free[3], free[4], heapText);
    draw(line, kColour);
}

void SoundInterface::play2d(SoundHandle* out, const FixedName& group, const FixedName& name, float fadeIn,
                            std::uint8_t createFlag) {
    service_->play2d(out, group, name, fadeIn, createFlag);
}

void SoundInterface::play3d(SoundHandle* out, const FixedName& group, const FixedName& name, const float position[4],
                            float fadeIn, std::uint8_t createFlag, float startOffset, float range) {
    service_->play3d(out, group, name, position, fadeIn, createFlag, startOffset, range);
}

void SoundInterface::stop(const FixedName& group, const FixedName& name, float fadeSeconds) {
    service_->stop(group, name, fadeSeconds);
}

void SoundInterface::stopAll(float fadeSeconds) {
    service_->stopAll(fadeSeconds);
    BgmManager::getInstance()->clear();
}

void SoundInterface::stopAllExceptKept(float fadeSeconds) {
    service_->stopAllExceptKept(fadeSeconds);
    BgmManager::getInstance()->clear();
}

void SoundInterface::selectKeptBank(const FixedName& group, const FixedName& name) {
    service_->selectKeptBank(group, name);
}

// Goes straight to the driver: no fade is given, and this call tells neither the service nor the
// BGM manager.
void SoundInterface::stopAllImmediately() { Sd::SoundSystem::StopEverything(); }

bool SoundInterface::isGeneralLoaded(const FixedName& name) { return service_->isLoaded(kGeneralGroup, name); }

bool SoundInterface::requestPlay2d(const FixedName& name, float fadeIn) {
    return lazyPlayer_->requestPlay2d(name, nullptr, fadeIn, true, 1);
}

bool SoundInterface::requestPlay3d(const FixedName& name, const float position[4], float fadeIn) {
    return lazyPlayer_->requestPlay3d(name, position, fadeIn, true, 1);
}

bool SoundInterface::requestBindPlay(const FixedName& name, const FixedName& object, const FixedName& joint,
                                     float fadeIn) {
    // A name that uses all kSize characters has no terminator, so the bytes go into a zeroed
    // buffer one longer, which stays terminated.
    char jointText[FixedName::kSize + 1] = {};
    std::memcpy(jointText, joint.chars, FixedName::kSize);
    return lazyPlayer_->requestBindPlay(name, object, jointText, nullptr, fadeIn, true, 1);
}

// Only queues the sound; updateResidentRequests plays it once the load task ends. Without a loader
// taskId stays 0, which counts as finished, so the sound is tried at the next update.
void SoundInterface::requestResidentSe(const FixedName& pack, const FixedName& sound, float fadeIn) {
    const SoundSceneHost host = sceneHost();
    ResidentRequest request;
    request.pack = pack;
    request.sound = sound;
    request.fadeIn = fadeIn;
    if (host.requestResidentPack)
        request.taskId = host.requestResidentPack(pack);
    else
        debugPrintf("[Sound] requestResidentSe [%.16s]: no loader for resident packs\n", pack.chars);
    residentRequests_.push_back(request);
}

// Starts the fade and leaves the stop and the pack's release to updateResidentRequests. Requests
// are appended, so with two for the same sound the older one is taken. An unknown sound is
// ignored.
void SoundInterface::releaseResidentSe(const FixedName& sound, float fadeSeconds) {
    for (ResidentRequest& request : residentRequests_) {
        if (std::memcmp(request.sound.chars, sound.chars, 16) != 0) continue;
        request.handle.setVolume(0.0f, fadeSeconds);
        request.fadeRemaining = fadeSeconds;
        request.fading = true;
        return;
    }
}

// Takes each request through loading, playing and fading, then erases it. One that is never
// released stays listed even after its sound has ended.
void SoundInterface::updateResidentRequests(float seconds) {
    const SoundSceneHost host = sceneHost();
    for (auto it = residentRequests_.begin(); it != residentRequests_.end();) {
        ResidentRequest& request = *it;
        bool startedNow = false;
        if (!request.played) {
            // A refused load (task 0) counts as done: the sound plays if "resident" holds it.
            if (request.taskId != 0 && host.isLoadRunning && host.isLoadRunning(request.taskId)) {
                // The fade timer stands still during the load. If a 2 second fade was asked for
                // meanwhile, the first update after the load starts the sound and takes off its
                // own 1/60 second, leaving about 1.98 to fade.
                ++it;
                continue;
            }
            request.taskId = 0;
            // Goes through the process-wide interface, not this object. With none set the handle
            // stays empty, yet the request counts as played and is not tried again.
            playResidentSe2d(&request.handle, request.sound, request.fadeIn, 0);
            request.played = true;
            startedNow = true;
        }
        if (request.fading) {
            request.fadeRemaining -= seconds;
            if (request.fadeRemaining <= 0.0f) {
                request.handle.stop(0.0f);
                if (host.releaseResidentPack) host.releaseResidentPack(request.pack);
                // The pack is released before this because request refers into the erased element.
                // erase returns the next element, so this path must not advance it as well.
                it = residentRequests_.erase(it);
                continue;
            }
            // Stopped while its bank still loaded: the fade then went to an empty handle, so
            // the sound would start at full volume and be cut off when the timer ends.
            if (startedNow) request.handle.setVolume(0.0f, request.fadeRemaining);
        }
        ++it;
    }
}

void SoundInterface::setAllMusicFlagOn() { BgmManager::getInstance()->setAllMusicFlagOn(); }
void SoundInterface::setAllMusicFlagOff() { BgmManager::getInstance()->setAllMusicFlagOff(); }

void SoundInterface::setLayoutValue(std::int32_t value) {
    if (layout::LayoutController* controller = layout::getLayoutController()) controller->setMask(value);
}

void SoundInterface::stopEffectBuses() {
    BusManager* buses = BusManager::getInstance();
    for (std::int32_t bus : kEffectBuses) buses->stopBusSounds(bus, 0.0f);
}

// Plays through the driver directly, with a chosen sound index and volume, instead of through the
// service. out stays empty when the bank is missing, the position is out of hearing or the driver
// gives no sound.
void SoundInterface::playFootstep(SoundHandle* out, const FixedName& name, std::int32_t soundIndex, float volume,
                                  const float position[4], std::uint8_t createFlag) {
    *out = SoundHandle();
    const std::uint32_t bankId = storage_->getDataId(kGeneralGroup, name);
    if (bankId == 0) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner | kRoleSecondColour,
                           "サウンド: 足音の音素材 [%.16s] が読み込まれていない。excel,map-idのミスが考えられます",
                           name.chars);
        // The substitute makes a missing bank audible. It goes to a dropped handle, so the caller
        // still sees an empty one, and the name test keeps a missing substitute from standing in
        // for itself.
        if (!isMissingSoundSilent() && name != kFootstepSubstitute) {
            SoundHandle dropped;
            service_->play3d(&dropped, kResidentGroup, kFootstepSubstitute, position, 0.0f, createFlag, 0.0f, 0.0f);
        }
        return;
    }
    if (!isAudible(position, bankId, 0.0f, soundIndex)) return;
    Sd::Driver::SoundController controller;
    Sd::SoundSystem::PlaySound(controller, bankId, soundIndex, 0, createFlag);
    if (controller.IsEmpty()) return;
    controller.SetPosition(position);
    controller.SetVolume(volume, 0);
    controller.Start(0, 0);  // the outcome is not examined: the handle follows the sound either way
    *out = SoundHandle(driver::createSoundControllerProxy(controller.GetId()), name);
}

// Resolves the joint, starts the sound there, then has the actor carry it along. out is emptied
// first and stays empty when the actor or joint is refused.
void SoundInterface::playBoundToActor(SoundHandle* out, const FixedName& group, const FixedName& name,
                                      ISoundActor* actor, const FixedName& joint, float fadeIn,
                                      std::int32_t bindArgument, std::int32_t jointIndex, std::uint8_t createFlag) {
    *out = SoundHandle();
    if (!actor) {
        VIREO_SOUND_REPORT(kRoleScene, "SubKivaACtorが存在しない。座標が取得できないので[%.16s]の再生をキャンセルします",
                           name.chars);
        // The name is played from the error group instead; the caller's handle stays empty, so it
        // cannot control this sound through it.
        SoundHandle dropped;
        service_->play2d(&dropped, driver::kErrorGroup, name, 0.0f, createFlag);
        return;
    }
    // A joint name wins over jointIndex. An unknown name gives -1 and is refused below; with an
    // empty name the index is used as passed, such as the 0 from playBoundToActorPart.
    if (!joint.isEmpty()) jointIndex = actor->getJointIndex(joint);
    if (jointIndex < 0) {
        VIREO_SOUND_REPORT(kRolePlanner, "不正な階層ＩＤ %d : \"%.16s\"", jointIndex, joint.chars);
        return;
    }
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    actor->getJointPosition(jointIndex, position);
    service_->play3dBound(out, group, name, actor->ownerId(), 0, position, fadeIn, createFlag);
    // Binding needs the handle of a running sound, so it comes after the play and is skipped when
    // nothing started.
    if (out->isStarted()) actor->bindSe(*out, jointIndex, 0, bindArgument);
}

// Looks for a scene object first and falls back to an engine actor. The object path finds the
// joint by name alone; jointIndex and bindArgument count only for an actor.
void SoundInterface::playBoundToObject(SoundHandle* out, const FixedName& group, const FixedName& name,
                                       const FixedName& object, const FixedName& joint, float fadeIn,
                                       std::int32_t bindArgument, std::int32_t jointIndex, std::uint8_t createFlag) {
    mustBeMainThread("playBoundToObject");
    *out = SoundHandle();
    const SoundSceneHost host = sceneHost();
    std::uint32_t owner = 0;
    IBind* bind = host.findSceneObject ? host.findSceneObject(object, &owner) : nullptr;
    if (!bind) {
        ISoundActor* actor = host.findEngineActor ? host.findEngineActor(object) : nullptr;
        playBoundToActor(out, group, name, actor, joint, fadeIn, bindArgument, jointIndex, 1);
        return;
    }
    const Varn::Kiva::Engine::Math::Vector at = bind->getElementPosition(joint);
    const float position[4] = {at.x, at.y, at.z, 1.0f};
    service_->play3dBound(out, group, name, owner, 0, position, fadeIn, createFlag);
    if (out->isStarted()) bind->bind(*out, joint);
}

void SoundInterface::playBoundToActorPart(SoundHandle* out, const FixedName& group, const FixedName& name,
                                          std::uint32_t objectHandle, std::int32_t part, const FixedName& joint,
                                          float fadeIn, std::uint8_t createFlag) {
    const SoundSceneHost host = sceneHost();
    ISoundActor* actor = host.findActorPart ? host.findActorPart(objectHandle, part) : nullptr;
    playBoundToActor(out, group, name, actor, joint, fadeIn, 0, 0, createFlag);
}

// Asks the scene actor first; a false answer or a missing hook leads on to the engine actor. If
// neither is found, the call is reported and nothing is stopped.
void SoundInterface::stopActorSound(const FixedName& sound, const FixedName& owner, float fadeSeconds) {
    mustBeMainThread("stopActorSound");
    const SoundSceneHost host = sceneHost();
    if (host.stopSceneActorSound && host.stopSceneActorSound(owner, sound, fadeSeconds)) return;
    if (ISoundActor* actor = host.findEngineActor ? host.findEngineActor(owner) : nullptr) {
        actor->stopSound(sound, fadeSeconds);
        return;
    }
    VIREO_SOUND_REPORT(kRoleScene,
                       "SceneActorに対応する SceneActorActionPlayerが存在しない。座標が取得できないので[%.16s]の停止を"
                       "キャンセルします",
                       owner.chars);
}

// ---- Free functions

void playResidentSe2d(SoundHandle* out, const FixedName& name, float fadeIn, std::uint8_t createFlag) {
    *out = SoundHandle();
    if (SoundInterface* sound = interfaceOrLog(__func__)) sound->play2d(out, kResidentGroup, name, fadeIn, createFlag);
}

void stopResidentSe(const FixedName& name, float fadeSeconds) {
    if (SoundInterface* sound = interfaceOrLog(__func__)) sound->stop(kResidentGroup, name, fadeSeconds);
}

void playGeneralSe3d(SoundHandle* out, const FixedName& name, const float position[4], float fadeIn,
                     std::uint8_t createFlag, float startOffset, float range) {
    *out = SoundHandle();
    if (SoundInterface* sound = interfaceOrLog(__func__))
        sound->play3d(out, kGeneralGroup, name, position, fadeIn, createFlag, startOffset, range);
}

// Refuses music names before looking up the interface, so the report appears even when there is
// none. The handle is dropped, so such a sound has to be stopped by group and name.
void playSe3d(const FixedName& group, const FixedName& name, const float position[4], float fadeIn) {
    if (isMusicName(name)) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: BGM素材 [%.16s] を SEとして再生しようとした", name.chars);
        return;
    }
    SoundHandle dropped;
    if (SoundInterface* sound = interfaceOrLog(__func__))
        sound->play3d(&dropped, group, name, position, fadeIn, 1, 0.0f, 0.0f);
}

void playSe2d(const FixedName& group, const FixedName& name, float fadeIn) {
    if (isMusicName(name)) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: BGM素材 [%.16s] を 2d-SEとして再生しようとした", name.chars);
        return;
    }
    SoundHandle dropped;
    if (SoundInterface* sound = interfaceOrLog(__func__)) sound->play2d(&dropped, group, name, fadeIn, 1);
}

void stopSe2d(const FixedName& group, const FixedName& name, float fadeSeconds) {
    if (isMusicName(name)) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: BGM素材 [%.16s] を 2d-SEとして停止しようとした", name.chars);
        return;
    }
    if (SoundInterface* sound = interfaceOrLog(__func__)) sound->stop(group, name, fadeSeconds);
}

bool isGeneralSeLoaded(const FixedName& name) {
    SoundInterface* sound = interfaceOrLog(__func__);
    return sound && sound->isGeneralLoaded(name);
}

// The caller's name keeps the change: "abcd_step" becomes "fbtl_step", and that is the name looked
// up in the general group.
bool isBattleFieldSeLoaded(FixedName& name) {
    std::memcpy(name.chars, "fbtl", 4);
    return isGeneralSeLoaded(name);
}

bool isTechCode(const char code[4]) { return std::memcmp(code, "tech", 4) == 0; }

// Compares squares to avoid a square root: with a range of 10 and a margin of 2, r * r is 144, so
// an offset of (8, 8, 0), giving 128, is audible and (9, 9, 0), giving 162, is not. position[3] is
// not read. Missing range or listener data counts as audible.
bool isAudible(const float position[4], std::uint32_t bankId, float margin, std::int32_t soundIndex) {
    Sd::Driver::BankController bank;
    Sd::SoundSystem::GetBankController(bank, bankId);
    float distance = 0.0f;
    if (!bank.GetSoundMinRange(soundIndex, &distance)) return true;
    const float r = distance + margin;
    // No root (before start-up or after shutdown): no listener to measure from, and none made.
    if (!SoundModule::peekInstance()) return true;
    Varn::Kiva::Engine::Math::Vector listener;
    SoundModule::getListener()->getPosition(listener);
    const float dx = listener.x - position[0], dy = listener.y - position[1], dz = listener.z - position[2];
    return dx * dx + dy * dy + dz * dz <= r * r;
}

bool isGeneralAudible(const float position[4], const FixedName& name, float margin) {
    if (!SoundModule::peekInstance()) return true;
    const std::uint32_t bankId = SoundModule::getResourceStorage()->getDataId(kGeneralGroup, name);
    return isAudible(position, bankId, margin, 0);
}

void playGeneralBoundToObject(SoundHandle* out, const FixedName& name, const FixedName& object,
                              const FixedName& joint, float fadeIn, std::int32_t bindArgument,
                              std::int32_t jointIndex, std::uint8_t createFlag) {
    *out = SoundHandle();
    if (SoundInterface* sound = interfaceOrLog(__func__))
        sound->playBoundToObject(out, kGeneralGroup, name, object, joint, fadeIn, bindArgument, jointIndex, createFlag);
}

void playGeneralBoundToActorPart(SoundHandle* out, const FixedName& name, std::uint32_t objectHandle,
                                 std::int32_t part, const FixedName& joint, float fadeIn, std::uint8_t createFlag) {
    *out = SoundHandle();
    if (SoundInterface* sound = interfaceOrLog(__func__))
        sound->playBoundToActorPart(out, kGeneralGroup, name, objectHandle, part, joint, fadeIn, createFlag);
}

// Writes to a layer of its own, apart from the pause layer, so ending a mute leaves the pause
// volumes as they are. Calls are not counted: one off ends any number of ons.
void setScriptMute(bool on) {
    for (std::int32_t bus : kScriptMuteBuses)
        setBusVolume(SoundInterface::kScriptMuteLayer, bus, on ? 0.0f : 1.0f, 1.0f);
}

namespace {
std::atomic<std::int32_t> gCrowdCount{0};
std::atomic<float> gCrowdLevel{0.0f};
}  // namespace

// A count of 6 gives 0.4; 30 gives 2.0, cut to 1. Count and level are stored separately, so
// another thread may briefly read the new count with the old level.
void setCrowdCount(std::int32_t count) {
    if (count < 0) count = 0;
    gCrowdCount.store(count);
    const float level = float(count) / 15.0f;
    gCrowdLevel.store(level > 1.0f ? 1.0f : level);
}

std::int32_t crowdCount() { return gCrowdCount.load(); }
float crowdLevel() { return gCrowdLevel.load(); }

void fadeOutDriverBus15() { driverBus15(0.0f, 2000); }
void fadeInDriverBus15() { driverBus15(1.0f, 3000); }
void fadeInDriverBus15Slow() { driverBus15(1.0f, 5000); }

void setReverbTimeA(float seconds) { reverbTimesAbsent(seconds); }
// Times under 1 second are raised to 1, so 0.25 would be logged as 300000 ticks.
void setReverbTimeB(float seconds) { reverbTimesAbsent(std::max(seconds, 1.0f)); }

// Stays 0 until onDebugDraw has run with the debug flag set.
std::uint32_t debugMaxSeResourceBytes() { return gMaxSeBytes.load(); }

}  // namespace vireo::sound
