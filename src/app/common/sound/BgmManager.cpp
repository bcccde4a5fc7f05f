/*
 * Keeps the list of music tracks in play as a stack whose last entry is the current one, with
 * volumes, handles and paused names stored beside it by track name. Playing starts a track through
 * the sound service, or hands it to the lazy player, and pushes it; stopping removes the name from
 * every list, which makes the track below current again. A lazily started track reports back
 * through onLazyStarted, where the lists decide whether it goes on, pauses or stops. A shared lock
 * guards the lists, and the helpers that take no lock rely on their caller holding it.
 */
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/sound/driver/SoundService.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace vireo::sound {

namespace {

std::mutex gInstanceLock;
BgmManager* gInstance = nullptr;

constexpr std::uint32_t kRoleQuiet = kRoleSoundPlanner | kRoleSecondColour;


// Appends text to the buffer, cut at size - 1 characters; false once it is full.
bool append(char* buffer, std::size_t size, std::size_t* used, const char* text) {
    const std::size_t length = std::strlen(text);
    // Needs size to be at least 1 and used to stay at or below size - 1, or the subtraction would
    // wrap. With size 16 and used 12 there is room for 3, so a text of 5 characters is cut to 3
    // and the result is false.
    const std::size_t room = size - 1 - *used;
    const std::size_t n = length < room ? length : room;
    std::memcpy(buffer + *used, text, n);
    *used += n;
    buffer[*used] = '\0';
    return n == length;
}

}  // namespace

BgmManager* BgmManager::getInstance() {
    std::lock_guard<std::mutex> g(gInstanceLock);
    // Created on first use, and again on the next call after setInstance(nullptr).
    if (!gInstance) gInstance = new BgmManager;
    return gInstance;
}

void BgmManager::setInstance(BgmManager* manager) {
    std::lock_guard<std::mutex> g(gInstanceLock);
    // The manager takes ownership of the new instance and deletes the old one, so installing the
    // same pointer again has to be a no-op. Pointers obtained earlier from getInstance are invalid
    // after a replacement.
    if (gInstance == manager) return;
    delete gInstance;
    gInstance = manager;
}

void* BgmManager::operator new(std::size_t size) { return allocateSoundHeapBlock(size, "vireo::sound::BgmManager"); }
void BgmManager::operator delete(void* block, std::size_t size) { freeSoundHeapBlock(block, size); }

BgmManager::BgmManager() = default;
BgmManager::~BgmManager() = default;

// Takes no lock, like isPausedName: the caller holds it, shared or exclusive.
bool BgmManager::onStack(const FixedName& name) const {
    for (std::int32_t i = 0; i < stackCount_; ++i)
        if (stack_[i] == name) return true;
    return false;
}

bool BgmManager::isPausedName(const FixedName& name) const {
    for (std::int32_t i = 0; i < pausedCount_; ++i)
        if (paused_[i] == name) return true;
    return false;
}

bool BgmManager::isCurrent(const FixedName& name) {
    // Takes the lock itself, so it must not be called from code that already holds it exclusively.
    thread::SharedLock g(lock_);
    return stackCount_ > 0 && stack_[stackCount_ - 1] == name;
}

void BgmManager::levelOf(const FixedName& name, float level) {
    // Without a service, or with an empty name, the level is dropped silently.
    if (service_ && !name.isEmpty()) service_->setLevel(kGeneralGroup, name, level);
}

SoundHandle BgmManager::play(const FixedName& name, float fadeIn, float startOffset, std::uint8_t createFlag) {
    if (!isMusicName(name)) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: BGM素材ではない [%.16s] を、 BGMとしてplayしようとした", name.chars);
        return SoundHandle();
    }
    // The current track is not restarted. The caller gets an empty handle, the same answer as for
    // a failed start.
    if (isCurrent(name)) {
        VIREO_SOUND_REPORT(kRoleQuiet, "サウンド: 再生中のBGM[%.16s]が再度再生リクエストされたので、本リクエストを無視します",
                           name.chars);
        return SoundHandle();
    }
    SoundHandle handle;
    if (service_) service_->play2dFrom(&handle, kGeneralGroup, name, fadeIn, startOffset, createFlag);
    // Only a track that really started goes on the stack, so a failed request leaves the current
    // track unchanged.
    if (!handle.isStarted())
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: BGM[%.16s]が再生リクエストが失敗", name.chars);
    else
        push(name, handle);
    return handle;
}

bool BgmManager::playLazy(const FixedName& name, float fade) {
    if (!isMusicName(name)) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: BGM素材ではない [%.16s] を、 BGMとしてplayしようとした", name.chars);
        return false;
    }
    if (isCurrent(name)) {
        VIREO_SOUND_REPORT(kRoleQuiet,
                           "サウンド: 再生中のBGM[%.16s]が再度遅延再生リクエストされたので、本リクエストを無視します",
                           name.chars);
        return false;
    }
    // Pushed before the request is made, because onLazyStarted stops a track whose name is not on
    // the stack. The empty handle is a placeholder which that callback replaces.
    push(name, SoundHandle());
    if (lazyPlayer_) lazyPlayer_->requestPlay2d(name, &listener_, fade, false, 1);
    return true;
}

void BgmManager::dropOldest() {
    // Shifts each list down by one. Names, volumes and handles are pushed together, so dropping
    // index 0 from all three keeps them in step.
    for (std::int32_t i = 1; i < stackCount_; ++i) stack_[i - 1] = stack_[i];
    stack_[--stackCount_] = FixedName{};
    if (volumeCount_ > 0) {
        for (std::int32_t i = 1; i < volumeCount_; ++i) volumes_[i - 1] = volumes_[i];
        --volumeCount_;
    }
    if (handleCount_ > 0) {
        for (std::int32_t i = 1; i < handleCount_; ++i) handles_[i - 1] = handles_[i];
        handles_[--handleCount_] = Handle{};
    }
}

void BgmManager::push(const FixedName& name, const SoundHandle& handle) {
    thread::ExclusiveLock g(lock_);
    if (stackCount_ >= kCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner,
                           "サウンド: Bgm[%.16s] の停止を忘れていませんか。BgmStopClip(CUT)やSound.StopBgm(script),"
                           "PauseBgmで明示的に停止してください",
                           stack_[0].chars);
        dropOldest();
    }
    // A name already on the stack keeps its place, its stored volume and its stored handle, so
    // each name appears at most once.
    if (onStack(name)) {
        VIREO_SOUND_REPORT(kRoleQuiet, "サウンド: 同じBGMを複数回再生しようとしました[%.16s]\n", name.chars);
        return;
    }
    stack_[stackCount_++] = name;
    volumes_[volumeCount_++] = Volume{name, 1.0f};
    handles_[handleCount_++] = Handle{name, handle};
    // While the all-music flag is on, a new track joins at level 1 like those already on the
    // stack.
    if (allMusic_) levelOf(name, 1.0f);
}

// The caller holds the lock exclusively. Removes the name from all four lists, keeping the order
// of the rest.
void BgmManager::forget(const FixedName& name) {
    levelOf(name, 0.0f);
    auto removeName = [&](FixedName* names, std::int32_t* count) {
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < *count; ++i)
            if (names[i] != name) names[kept++] = names[i];
        // Blanks the slots left behind: forgetting B in [A, B, C] gives [A, C] and an empty third
        // slot.
        for (std::int32_t i = kept; i < *count; ++i) names[i] = FixedName{};
        *count = kept;
    };
    removeName(stack_, &stackCount_);
    removeName(paused_, &pausedCount_);
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < volumeCount_; ++i)
        if (volumes_[i].name != name) volumes_[kept++] = volumes_[i];
    volumeCount_ = kept;
    kept = 0;
    for (std::int32_t i = 0; i < handleCount_; ++i)
        if (handles_[i].name != name) handles_[kept++] = handles_[i];
    // Resets the leftover slots so that no old handle copies stay behind the count.
    for (std::int32_t i = kept; i < handleCount_; ++i) handles_[i] = Handle{};
    handleCount_ = kept;
}

void BgmManager::stop(const FixedName& name, float fade) {
    // An empty name with nothing on the stack returns without a report. The shared lock ends with
    // this block, before the exclusive one is taken below.
    if (name.isEmpty()) {
        thread::SharedLock g(lock_);
        if (stackCount_ == 0) return;
    }
    if (!isMusicName(name)) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: BGM素材ではない [%.16s] を、 BGMとして停止しようとした", name.chars);
        return;
    }
    // The lazy request is cancelled before the name is forgotten. If the load still gets through,
    // onLazyStarted no longer finds the name and stops the track.
    if (lazyPlayer_) lazyPlayer_->cancel(name);
    if (service_) service_->stop(kGeneralGroup, name, fade);
    thread::ExclusiveLock g(lock_);
    forget(name);
}

void BgmManager::stopCurrent(float fade) {
    // Works on a copy of the name, since stop takes the lock itself.
    const FixedName current = getCurrentBgm();
    if (!current.isEmpty()) stop(current, fade);
}

void BgmManager::pause(const FixedName& name, float fade) {
    if (!isMusicName(name)) {
        if (!name.isEmpty())
            VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: BGM素材ではない [%.16s] を、 BGMとしてpauseしようとした",
                               name.chars);
        return;
    }
    if (service_) service_->pause(kGeneralGroup, name, fade);
    thread::ExclusiveLock g(lock_);
    // The service has been asked to pause in any case, but only a track on the stack is
    // remembered, and only once. That record lets onLazyStarted pause a track that was still
    // loading at this point.
    if (!onStack(name) || isPausedName(name)) return;
    if (pausedCount_ >= kCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: Bgm[%.16s] のpauseOn/Offを忘れていませんか。", paused_[0].chars);
        // When the list is full the oldest paused name is forgotten, so repauseAll no longer
        // covers it.
        for (std::int32_t i = 1; i < pausedCount_; ++i) paused_[i - 1] = paused_[i];
        --pausedCount_;
    }
    paused_[pausedCount_++] = name;
}

void BgmManager::resume(const FixedName& name, float fade) {
    if (!isMusicName(name)) {
        if (!name.isEmpty())
            VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: BGM素材ではない [%.16s] を、 BGMとしてpause再開しようとした",
                               name.chars);
        return;
    }
    if (service_) service_->resume(kGeneralGroup, name, fade);
    thread::ExclusiveLock g(lock_);
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < pausedCount_; ++i)
        if (paused_[i] != name) paused_[kept++] = paused_[i];
    // Once its name is gone from the list, a track still loading starts normally and repauseAll
    // skips it.
    pausedCount_ = kept;
}

void BgmManager::repauseAll() {
    thread::SharedLock g(lock_);
    if (!service_) return;
    // Pauses the remembered tracks again with no fade; the list itself does not change.
    for (std::int32_t i = 0; i < pausedCount_; ++i) service_->pause(kGeneralGroup, paused_[i], 0.0f);
}

void BgmManager::setVolume(float volume, float fade) {
    // The name is copied once and used for both the service and the stored value, so both concern
    // the same track even if the stack changes in between.
    const FixedName current = getCurrentBgm();
    if (current.isEmpty()) return;
    if (service_) service_->setVolume(kGeneralGroup, current, volume, fade);
    thread::ExclusiveLock g(lock_);
    // Stores the target volume at once, so getVolume returns it even while the fade is still
    // running.
    for (std::int32_t i = 0; i < volumeCount_; ++i)
        if (volumes_[i].name == current) volumes_[i].volume = volume;
}

float BgmManager::getVolume() {
    thread::SharedLock g(lock_);
    // An empty stack answers 0, which cannot be told apart from a current track set to volume 0.
    if (stackCount_ == 0) return 0.0f;
    for (std::int32_t i = 0; i < volumeCount_; ++i)
        if (volumes_[i].name == stack_[stackCount_ - 1]) return volumes_[i].volume;
    return 0.0f;
}

FixedName BgmManager::getCurrentBgm() {
    thread::SharedLock g(lock_);
    return stackCount_ > 0 ? stack_[stackCount_ - 1] : FixedName{};
}

SoundHandle BgmManager::getHandle(const FixedName& name) {
    thread::SharedLock g(lock_);
    // A lazily requested track yields an empty handle until onLazyStarted has stored the real one.
    for (std::int32_t i = 0; i < handleCount_; ++i)
        if (handles_[i].name == name) return handles_[i].handle;
    return SoundHandle();
}

bool BgmManager::isLoaded(const FixedName& name) { return service_ && service_->isLoaded(kGeneralGroup, name); }

void BgmManager::setLevel(const FixedName& name, float level) { levelOf(name, level); }

void BgmManager::setAllMusicFlagOn() {
    thread::ExclusiveLock g(lock_);
    // Levels are sent only when the flag changes, so repeated calls do not overwrite a level set
    // through setLevel in the meantime.
    if (allMusic_) return;
    allMusic_ = true;
    for (std::int32_t i = 0; i < stackCount_; ++i) levelOf(stack_[i], 1.0f);
}

void BgmManager::setAllMusicFlagOff() {
    thread::ExclusiveLock g(lock_);
    if (!allMusic_) return;
    allMusic_ = false;
    // Sets the level of each stacked track back to 0; tracks pushed from now on are not raised.
    for (std::int32_t i = 0; i < stackCount_; ++i) levelOf(stack_[i], 0.0f);
}

void BgmManager::clear() {
    // Empties the records without calling the service, so playing tracks are not stopped here. Old
    // entries in volumes_ may stay, as its zero count hides them.
    thread::ExclusiveLock g(lock_);
    for (FixedName& n : stack_) n = FixedName{};
    for (FixedName& n : paused_) n = FixedName{};
    for (Handle& h : handles_) h = Handle{};
    stackCount_ = pausedCount_ = volumeCount_ = handleCount_ = 0;
    allMusic_ = false;
}

// A stopped-while-loading track stops at once; a paused one is paused.
void BgmManager::onLazyStarted(const SoundHandle& handle, const FixedName& name) {
    thread::ExclusiveLock g(lock_);
    // The exclusive lock spans both the test and the handle update, so a stop on another thread
    // forgets the name either before or after this whole step.
    if (!onStack(name)) {
        handle.stop(0.0f);
        return;
    }
    // A pause made during loading had no started track to act on, so it is applied now from the
    // remembered name.
    if (isPausedName(name)) handle.pause(0.0f);
    for (std::int32_t i = 0; i < handleCount_; ++i)
        if (handles_[i].name == name) handles_[i].handle = handle;
}

void BgmManager::writeDebugText(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    std::size_t used = 0;
    thread::SharedLock g(lock_);
    // One track at full volume without stream progress gives "BGM [name(1.000000) ]". The first
    // append that is cut clears room and ends all further output, so the text may lack its closing
    // bracket.
    bool room = append(buffer, size, &used, "BGM [");
    for (std::int32_t i = 0; room && i < stackCount_; ++i) {
        char name[17];
        // The precision limits the read to 16 characters, so a name that fills its whole array
        // needs no terminator; the 17th byte holds the one written here.
        std::snprintf(name, sizeof name, "%.16s", stack_[i].chars);
        room = append(buffer, size, &used, name);
        if (room && isPausedName(stack_[i])) room = append(buffer, size, &used, "↓");
        for (std::int32_t v = 0; room && v < volumeCount_; ++v) {
            if (volumes_[v].name != stack_[i]) continue;
            char text[16];
            std::snprintf(text, sizeof text, "(%f)", double(volumes_[v].volume));
            room = append(buffer, size, &used, text);
            break;
        }
        std::uint32_t position = 0, total = 0;
        if (room && service_ && service_->getStreamProgress(kGeneralGroup, stack_[i], &position, &total)) {
            char text[48];
            std::snprintf(text, sizeof text, "(filled %u/%u bytes)", position, total);
            room = append(buffer, size, &used, text);
        }
        if (room) room = append(buffer, size, &used, " ");
    }
    if (room) append(buffer, size, &used, "]");
}

std::int32_t BgmManager::stackCount() {
    thread::SharedLock g(lock_);
    return stackCount_;
}

std::int32_t BgmManager::pausedCount() {
    thread::SharedLock g(lock_);
    return pausedCount_;
}

SoundHandle playBgm(const FixedName& name, float fadeIn, float startOffset, std::uint8_t createFlag) {
    // Goes through getInstance like the two functions below, so the first call creates the manager
    // if none is installed.
    return BgmManager::getInstance()->play(name, fadeIn, startOffset, createFlag);
}
void stopBgm(const FixedName& name, float fade) { BgmManager::getInstance()->stop(name, fade); }
void stopCurrentBgm(float fade) { BgmManager::getInstance()->stopCurrent(fade); }

}  // namespace vireo::sound
