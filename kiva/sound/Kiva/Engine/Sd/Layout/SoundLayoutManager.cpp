/*
 * Keeps the process-wide pointer to the registered layout bridge and forwards page and one-shot
 * calls from it. A page controller stores a number, not a page, and looks the page up afresh
 * inside the global lock on each call. The one-shot stop and value calls go first to the bridge,
 * if one is registered, and then to the driver's own sound. Locks nest in one order: the global
 * lock first, the sound container's lock inside it.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Absent.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutManager.h>

#include <plat/os/Sync.h>

#include <atomic>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

// Atomic because the getter and the setter below take no lock.
std::atomic<LayoutBridge*> gManager{nullptr};

class Guard {
public:
    Guard() { Driver::GetGlobalLock().Enter(); }
    ~Guard() { Driver::GetGlobalLock().Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Indexed by kind; entries 0 and 10 hold 0 because those kinds have no record size.
constexpr std::uint32_t kRecordSizes[12] = {0, 80, 64, 128, 128, 112, 336, 160, 112, 128, 0, 144};

}  // namespace

// The kind is unsigned, so one comparison bounds the index: 3 gives 128, while 12 and above give
// 0.
std::uint32_t GetSoundObjectRecordSize(std::uint32_t kind) { return kind < 12 ? kRecordSizes[kind] : 0; }

LayoutPageController LayoutBridge::MakePageController(std::int32_t number) { return LayoutPageController(this, number); }

LayoutBridge* GetSoundLayoutManager() {
    // Loaded once, so the pointer tested is the pointer returned even if another thread registers
    // a manager in between.
    LayoutBridge* manager = gManager.load();
    if (!manager) NoteAbsent(AbsentPart::kLayoutManager);
    return manager;
}

void SetSoundLayoutManager(LayoutBridge* manager) { gManager.store(manager); }

// The page is valid only while the caller's Guard lives, so callers use it at once and do not
// store it.
LayoutPage* LayoutPageController::Page() { return manager_ ? manager_->FindPage(number_) : nullptr; }

bool LayoutPageController::Exists() {
    Guard guard;
    return Page() != nullptr;
}
void LayoutPageController::Switch(std::int32_t on, std::int32_t fade) {
    Guard guard;
    // A missing page makes this a quiet no-op, as in the other operations without a result.
    if (LayoutPage* page = Page()) page->Switch(on, fade);
}
std::int32_t LayoutPageController::AddObject(const void* record, std::int32_t serial, std::int32_t flag) {
    Guard guard;
    LayoutPage* page = Page();
    return page ? page->AddObject(record, serial, flag) : -1;
}
void LayoutPageController::RemoveObject(std::int32_t object, std::int32_t flag) {
    Guard guard;
    if (LayoutPage* page = Page()) page->RemoveObject(object, flag);
}
void LayoutPageController::SetObjectValues(std::int32_t object, float a, float b) {
    Guard guard;
    if (LayoutPage* page = Page()) page->SetObjectValues(object, a, b);
}
void LayoutPageController::SetObjectSwitch(std::int32_t object, std::int32_t on) {
    Guard guard;
    if (LayoutPage* page = Page()) page->SetObjectSwitch(object, on);
}
void LayoutPageController::SetObjectPosition(std::int32_t object, const float position[4]) {
    Guard guard;
    if (LayoutPage* page = Page()) page->SetObjectPosition(object, position);
}
bool LayoutPageController::IsObjectPlaying(std::int32_t object) {
    Guard guard;
    LayoutPage* page = Page();
    return page && page->IsObjectPlaying(object);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout

namespace Varn::Kiva::Engine::Sd {

namespace {
// Runs fn on the one-shot's sound under the sound lock, as the controllers use theirs; false
// when the handle names no live sound.
template <typename Fn>
bool WithOneShot(std::uint32_t handle, Fn fn) {
    // fn runs while the container's lock is held, so the sound pointer must not be kept after it
    // returns. A missing driver or container counts as no live sound.
    Driver::SoundDriver* driver = Driver::GetSoundDriver();
    Driver::SoundContainer* sounds = driver ? driver->GetSoundContainer() : nullptr;
    if (!sounds) return false;
    plat::os::ScopedCriticalSection guard(sounds->Lock());
    Driver::RootSound* sound = sounds->FindSound(std::int32_t(handle));
    if (!sound) return false;
    fn(sound);
    return true;
}
}  // namespace

std::uint32_t PlayOneShotSound(std::uint32_t firstId, std::int32_t secondId, float parameter,
                               const float position[4]) {
    Layout::Guard guard;
    Driver::SoundDriver* driver = Driver::GetSoundDriver();
    if (!driver) return 0;
    static const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Driver::SoundController controller;
    // The sound is made first and reached again by its id below. The origin stands in for a null
    // position here, but the later SetPosition is made only for a position the caller gave.
    driver->PlaySoundUnplaced(controller, firstId, secondId, position ? position : kOrigin, 0, 0, 1);
    const bool played = WithOneShot(std::uint32_t(controller.GetId()), [&](Driver::RootSound* sound) {
        // The value and the position are set before Play, so that the sound starts with them.
        sound->SetControlValue(parameter, 0);
        if (position) sound->SetPosition(position);
        sound->Play();
    });
    return played ? std::uint32_t(controller.GetId()) : 0;
}

void StopOneShotSound(std::uint32_t handle) {
    Layout::Guard guard;
    // Reads the pointer directly instead of calling GetSoundLayoutManager, so running without a
    // layout manager is not noted as an absence; the driver's sound is still stopped.
    if (Layout::LayoutBridge* manager = Layout::gManager.load()) manager->StopOneShotOnPages(handle);
    WithOneShot(handle, [](Driver::RootSound* sound) { sound->StopNow(); });
}

void SetOneShotSoundValue(std::uint32_t handle, float value) {
    Layout::Guard guard;
    if (Layout::LayoutBridge* manager = Layout::gManager.load()) manager->SetOneShotValueOnPages(handle, value);
    WithOneShot(handle, [value](Driver::RootSound* sound) { sound->SetControlValue(value, 0); });
}

}  // namespace Varn::Kiva::Engine::Sd
