/*
 * Turns play, stop, pause and volume calls on a (group, name) pair into driver calls on the bank
 * that the resource storage returns for it, where bank id 0 means not loaded. The play variants
 * fill a PlayRequest and meet in play(), which creates, sets up and starts one driver sound and
 * hands back its handle. The other calls act on a whole bank, so they reach every sound playing
 * from it. play3dByKey also enters its handle in a key table guarded by lock_, whose live entries
 * are the first keyCount_ slots. Fades arrive in seconds and go to the driver as ticks.
 */
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/sound/driver/SoundService.h>
#include <plat/os/Process.h>
#include <util/lib_sys/GameHeapService.h>

#include <cstring>
#include <new>

namespace vireo::sound::driver {

namespace Sd = Varn::Kiva::Engine::Sd;

namespace {

constexpr std::uint32_t kRoleDriver = 7;
// 128 * 8 / 10 is 102 in integer arithmetic, so the warning in play3dByKey starts with the 103rd
// key.
constexpr std::int32_t kKeyWarnCount = SoundService::kKeyCapacity * 8 / 10;

bool isSuccessCode(std::int32_t code) { return code == 0 || code == 1 || code == 5 || code == 8; }

// Zero and negative offsets become 0 and fractions of a millisecond are cut off: 1.5 gives 1500,
// -2.0 gives 0.
std::int32_t secondsToMs(float seconds) { return seconds <= 0.0f ? 0 : std::int32_t(seconds * 1000.0f); }

// Each caller has either turned bank id 0 away already or took the id from GetBankIds.
Sd::Driver::BankController bankController(std::uint32_t bankId) {
    Sd::Driver::BankController controller;
    Sd::SoundSystem::GetBankController(controller, bankId);
    return controller;
}

// The driver's messages (the Ogg decoder's) without their "[sd]" head.
void reportDriverMessage(const Sd::Driver::ErrorRecord* record) {
    if (!record) return;
    const std::size_t length = strnlen(record->text, sizeof record->text);
    // A text shorter than the head is skipped whole, so the printed length can't go negative: 7
    // characters print the last 3, 2 characters print none. The precision also bounds the read
    // when the text fills its buffer without a terminator.
    const std::size_t skip = length < 4 ? length : 4;
    VIREO_SOUND_REPORT(kRoleSoundEditor, "%.*s", int(length - skip), record->text + skip);
}

}  // namespace

// The code is reported before the failed step, so the two lines belong together in the log. Names
// are printed with a limit of 16 because a name may fill its array and have no terminator.
FixedName readStartOutcome(std::int32_t code, const FixedName& name, bool fadeIn) {
    if (isSuccessCode(code)) return FixedName::fromText("success");
    VIREO_SOUND_REPORT(kRoleDriver, "エラーコード: 0x%x(%d)", unsigned(code), code);
    if (fadeIn)
        VIREO_SOUND_REPORT(kRoleDriver, "[%.16s]のSoundController#FadeInが失敗", name.chars);
    else
        VIREO_SOUND_REPORT(kRoleDriver, "[%.16s]の SoundController#Start()が失敗", name.chars);
    return FixedName::fromText("fail");
}

void* SoundService::operator new(std::size_t size) { return allocateSoundPoolObject(size); }
void SoundService::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

// The key table is one raw block for all 128 entries and no KeyEntry is constructed here. Slots
// come alive one at a time in play3dByKey and are destroyed in removeKeyAt or the destructor.
// Without the block the service can't run, so a missing heap or a failed allocation is fatal.
SoundService::SoundService(ResourceStorage* storage, bool silentMissing)
    : storage_(storage), silentMissing_(silentMissing) {
    GameHeapService* service = getGameHeapService();
    void* block = service ? service->soundHeap().allocate(sizeof(KeyEntry) * kKeyCapacity) : nullptr;
    if (!block) plat::os::fatal("vireo::sound::driver::SoundService: no sound heap room for the key table");
    keys_ = static_cast<KeyEntry*>(block);
    Sd::SoundSystem::SetErrorCallback(&reportDriverMessage);
}

SoundService::~SoundService() {
    // Only the first keyCount_ slots hold objects; the rest is raw memory and must not be
    // destroyed.
    for (std::int32_t i = 0; i < keyCount_; ++i) keys_[i].~KeyEntry();
    if (GameHeapService* service = getGameHeapService())
        service->soundHeap().free(keys_, sizeof(KeyEntry) * kKeyCapacity);
}

void SoundService::update() { Sd::SoundSystem::UpdateVSYNC(0); }

bool SoundService::isLoaded(const FixedName& group, const FixedName& name) {
    return storage_->getDataId(group, name) != 0;
}

// Common end of all play variants. The handle is emptied first and filled only after a successful
// start, so on each early return the caller holds an empty one. request.position must point to a
// real position, since it is read before anything else is checked.
void SoundService::play(SoundHandle* out, const PlayRequest& request) {
    *out = SoundHandle();
    const float* p = request.position;
    // Exactly (0,0,0) is taken as a position nobody set. It is only reported, and the sound still
    // plays.
    if (p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f && request.name.chars[0] != 'f')
        VIREO_SOUND_REPORT(kRoleSoundPlanner | kRoleSecondColour,
                           "サウンド: [%.16s]が座標(0,0,0)で再生されています。座標の設定忘れ、もしくは座標を設定する前に音を"
                           "バインドしています",
                           request.name.chars);
    const std::uint32_t bankId = storage_->getDataId(request.group, request.name);
    if (bankId == 0) {
        if (request.group != kErrorGroup)
            VIREO_SOUND_REPORT(kRoleSoundPlanner | kRoleSecondColour,
                               "サウンド: Sound素材 [%.16s] がグループ[%.16s]に読み込まれていない", request.name.chars,
                               request.group.chars);
        // The name test ends the recursion. A missing "door" calls play() once more for
        // kMissingSound, and if that isn't loaded either, the second call stops here instead of
        // calling itself again.
        if (!silentMissing_ && request.name != kMissingSound) {
            PlayRequest substitute = request;
            substitute.group = kResidentGroup;
            substitute.name = kMissingSound;
            substitute.startOffset = 0.0f;
            SoundHandle dropped;
            play(&dropped, substitute);
        }
        return;
    }
    Sd::Driver::SoundController controller;
    Sd::SoundSystem::PlaySound(controller, bankId, 0, 0, request.createFlag);
    if (controller.IsEmpty()) return;
    // A 2-D sound keeps its full volume wherever it is (the driver marks placed objects only).
    if (request.twoD) controller.SetFullVolume(true);
    // A range of 0 means none was given and leaves the controller's own range alone.
    if (request.range > 0.0f) controller.SetRange(0.0f, request.range);
    controller.SetPosition(request.position);
    std::int32_t code;
    // The two ways to start take different units: the plain start wants its offset in
    // milliseconds, the fading one wants both fade and offset in ticks, passed by address.
    if (request.fadeIn == 0.0f) {
        controller.SetVolume(1.0f, 0);
        code = controller.Start(secondsToMs(request.startOffset), 0);
    } else {
        const std::uint32_t fade = secondsToTicks(request.fadeIn), seek = secondsToTicks(request.startOffset);
        code = controller.StartWithFadeTicks(&fade, 1.0f, 0.0f, &seek, 0);
    }
    if (readStartOutcome(code, request.name, request.fadeIn != 0.0f) != FixedName::fromText("success")) return;
    *out = SoundHandle(createSoundControllerProxy(controller.GetId()), request.name);
}

void SoundService::play2d(SoundHandle* out, const FixedName& group, const FixedName& name, float fadeIn,
                          std::uint8_t createFlag) {
    play2dFrom(out, group, name, fadeIn, 0.0f, createFlag);
}

void SoundService::play2dFrom(SoundHandle* out, const FixedName& group, const FixedName& name, float fadeIn,
                              float startOffset, std::uint8_t createFlag) {
    // The small z keeps 2-D sounds clear of the (0,0,0) report in play().
    static const float kNearListener[4] = {0.0f, 0.0f, 0.01f, 1.0f};
    PlayRequest request;
    request.group = group;
    request.name = name;
    request.position = kNearListener;
    request.fadeIn = fadeIn;
    request.startOffset = startOffset;
    request.twoD = true;
    request.createFlag = createFlag;
    play(out, request);
}

void SoundService::play3d(SoundHandle* out, const FixedName& group, const FixedName& name, const float position[4],
                          float fadeIn, std::uint8_t createFlag, float startOffset, float range) {
    PlayRequest request;
    request.group = group;
    request.name = name;
    request.position = position;
    request.fadeIn = fadeIn;
    request.startOffset = startOffset;
    request.range = range;
    request.createFlag = createFlag;
    play(out, request);
}

void SoundService::play3dBound(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint32_t owner,
                               std::uint32_t ownerDetail, const float position[4], float fadeIn,
                               std::uint8_t createFlag) {
    PlayRequest request;
    request.group = group;
    request.name = name;
    request.owner = owner;
    request.ownerDetail = ownerDetail;
    request.position = position;
    request.fadeIn = fadeIn;
    request.createFlag = createFlag;
    play(out, request);
}

// Stops every sound playing from the bank, not just the latest one. Stopping music that isn't
// loaded is let through without a report, unlike other sounds.
void SoundService::stop(const FixedName& group, const FixedName& name, float fadeSeconds) {
    const std::uint32_t bankId = storage_->getDataId(group, name);
    if (bankId == 0) {
        if (!isMusicName(name))
            VIREO_SOUND_REPORT(kRoleSoundPlanner | kRoleSecondColour,
                               "サウンド: 読み込まれていないSound素材 [%.16s] (グループ[%.16s])を停止しようとした",
                               name.chars, group.chars);
        return;
    }
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    bankController(bankId).StopAllSoundsTicks(&ticks);
}

// Unlike stopEverything, this also forgets the keys, so they can be used again at once. Removing
// from the end means no entry has to be shifted.
void SoundService::stopAll(float fadeSeconds) {
    stopEverything(fadeSeconds);
    plat::os::ScopedCriticalSection hold(lock_);
    while (keyCount_ > 0) removeKeyAt(keyCount_ - 1);
}

// The caller must hold lock_ and pass an index below keyCount_. Later entries move down one slot,
// keeping their order, and the last slot, now a duplicate, is destroyed: removing 1 of 4 moves 2
// and 3 to 1 and 2, then destroys slot 3.
void SoundService::removeKeyAt(std::int32_t index) {
    for (std::int32_t i = index; i + 1 < keyCount_; ++i) keys_[i] = keys_[i + 1];
    keys_[--keyCount_].~KeyEntry();
}

// The sound is started before the table is locked, and stopped again if its key is refused. True
// means that the key was entered; it doesn't tell whether the sound started.
bool SoundService::play3dByKey(const FixedName& key, const FixedName& group, const FixedName& name,
                               const float position[4], float fadeIn, std::uint8_t createFlag) {
    SoundHandle handle;
    play3d(&handle, group, name, position, fadeIn, createFlag, 0.0f, 0.0f);
    plat::os::ScopedCriticalSection hold(lock_);
    // Entries whose sound has ended are cleared first, so that they neither fill the table nor
    // block their key. Going backwards, removeKeyAt only shifts entries that were already checked.
    for (std::int32_t i = keyCount_ - 1; i >= 0; --i)
        if (!keys_[i].handle.isValid()) removeKeyAt(i);
    if (keyCount_ >= kKeyCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 'キー'[%.16s]の記憶容量が不足のため、再生をキャンセルします",
                           key.chars);
        handle.stop(0.0f);
        return false;
    }
    for (std::int32_t i = 0; i < keyCount_; ++i) {
        if (keys_[i].key == key) {
            VIREO_SOUND_REPORT(kRoleSoundPlanner,
                               "サウンド: 重複した'キー'[%.16s]で [%.16s]を再生したので、再生をキャンセルします", key.chars,
                               name.chars);
            handle.stop(0.0f);
            return false;
        }
    }
    // The slot is raw memory, so the entry is constructed in place rather than assigned.
    new (&keys_[keyCount_++]) KeyEntry{key, handle};
    if (keyCount_ > kKeyWarnCount)
        VIREO_SOUND_REPORT(kRoleSoundPlanner,
                           "%s():  サウンド: キーによる再生の容量が上限を越えつつあります。このままでは、再生出来なくなりま"
                           "す。(%d/%d)",
                           "vireo::sound::driver::SoundService::play3dByKey", keyCount_, kKeyCapacity);
    return true;
}

bool SoundService::stopByKey(const FixedName& key, float) {
    plat::os::ScopedCriticalSection hold(lock_);
    // play3dByKey refuses duplicate keys, so the first match is the only one.
    for (std::int32_t i = 0; i < keyCount_; ++i) {
        if (keys_[i].key != key) continue;
        keys_[i].handle.stop(0.0f);
        removeKeyAt(i);
        return true;
    }
    return false;
}

// Counts entries, including those whose sound has ended but which no later play3dByKey has cleared
// yet.
std::int32_t SoundService::keyCount() {
    plat::os::ScopedCriticalSection hold(lock_);
    return keyCount_;
}

// Sets the level for the whole bank. True only means that the bank is loaded; whether anything
// plays from it isn't checked.
bool SoundService::setVolume(const FixedName& group, const FixedName& name, float volume, float fadeSeconds) {
    const std::uint32_t bankId = storage_->getDataId(group, name);
    if (bankId == 0) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner | kRoleSecondColour,
                           "サウンド: 音[%.16s]が再生されていない状態で、ボリュームチェンジを発行した", name.chars);
        return false;
    }
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    bankController(bankId).SetVolume(volume, &ticks);
    return true;
}

bool SoundService::pause(const FixedName& group, const FixedName& name, float fadeSeconds) {
    const std::uint32_t bankId = storage_->getDataId(group, name);
    if (bankId == 0) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner | kRoleSecondColour,
                           "サウンド: pauseしようとした音素材 [%.16s] が読み込まれていない", name.chars);
        return false;
    }
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    bankController(bankId).PauseAllSoundsTicks(&ticks);
    return true;
}

bool SoundService::resume(const FixedName&, const FixedName& name, float fadeSeconds) {
    const std::uint32_t bankId = storage_->getDataId(kGeneralGroup, name);
    if (bankId == 0) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner | kRoleSecondColour,
                           "サウンド: pause解除しようとした 音素材 [%.16s] が読み込まれていない", name.chars);
        return false;
    }
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    bankController(bankId).ResumeAllSoundsTicks(&ticks);
    return true;
}

// The stream's ring: bytes buffered and its size, while it streams.
bool SoundService::getStreamProgress(const FixedName& group, const FixedName& name, std::uint32_t* position,
                                     std::uint32_t* total) {
    const std::uint32_t bankId = storage_->getDataId(group, name);
    if (bankId == 0) return false;
    std::int32_t buffered = 0, ring = 0;
    // False for a sound that isn't loaded or has no stream state; both outputs are then left
    // untouched. Either pointer may be null.
    if (!bankController(bankId).GetStreamBufferState(&buffered, &ring)) return false;
    if (position) *position = std::uint32_t(buffered);
    if (total) *total = std::uint32_t(ring);
    return true;
}

// With no bank chosen this is a plain stopAll, keys included. Otherwise the listed banks are
// stopped one by one around the kept one, and the key table is left as it is.
void SoundService::stopAllExceptKept(float fadeSeconds) {
    if (keptBank_ == -1) {
        stopAll(fadeSeconds);
        return;
    }
    std::uint32_t banks[kBankListCapacity];
    const std::int32_t count = Sd::SoundSystem::GetBankIds(banks, kBankListCapacity);
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    for (std::int32_t i = 0; i < count; ++i)
        if (banks[i] != std::uint32_t(keptBank_)) bankController(banks[i]).StopAllSoundsTicks(&ticks);
    // The choice counts for one call; the next one stops everything unless a bank is selected
    // again.
    keptBank_ = -1;
}

// The bank id is looked up now and the name isn't remembered, so the sound must already be loaded.
void SoundService::selectKeptBank(const FixedName& group, const FixedName& name) {
    keptBank_ = std::int32_t(storage_->getDataId(group, name));
}

void SoundService::stopEverything(float fadeSeconds) {
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    Sd::SoundSystem::StopAllSounds(&ticks);
}

}  // namespace vireo::sound::driver
