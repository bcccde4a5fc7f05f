/*
 * Plays fly-by sounds from a fixed table of objects. A caller gets an id from NewId and reports
 * positions under it: the first report claims a slot and later ones are recorded there, while
 * Update, once per frame, starts and refreshes the sounds against the listener's position. lock_
 * guards the table, and the private lookups and Claim expect it to be held.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Zibbet/ZibbetManager.h>

#include <Kiva/Engine/Sd/Driver/ISoundDriver.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Zibbet/ZibbetObject.h>
#include <plat/os/Process.h>

#include <cmath>

namespace Varn::Kiva::Engine::Sd::Zibbet {

ZibbetManager::ZibbetManager() {
    for (ZibbetObject*& object : objects_) {
        object = new (kLabelZibbet) ZibbetObject(this);
        // Nothing can play fly-bys without the table.
        if (!object) plat::os::fatal("[sd][Zibbet] the object table cannot be allocated");
    }
}

ZibbetManager::~ZibbetManager() {
    for (ZibbetObject*& object : objects_) {
        delete object;
        object = nullptr;
    }
}

std::int32_t ZibbetManager::FindSlot(std::int32_t id) const {
    for (std::int32_t i = 0; i < kCapacity; ++i)
        if (objects_[i]->GetId() == id) return i;
    return -1;
}

ZibbetObject* ZibbetManager::GetObject(std::int32_t slot) const {
    // Turns FindSlot's -1 into null, so FindObject needs no test of its own.
    return slot >= 0 && slot < kCapacity ? objects_[slot] : nullptr;
}

ZibbetObject* ZibbetManager::FindObject(std::int32_t id) const { return GetObject(FindSlot(id)); }

std::int32_t ZibbetManager::NewId() {
    plat::os::ScopedCriticalSection held(lock_);
    if (nextId_ > kCapacity) {
        nextId_ = 0;
        // Ids are reused after the wrap. The object still holding 0 is reset, so the new owner
        // does not inherit its state.
        if (ZibbetObject* holder = FindObject(0)) holder->Reset();
    }
    return nextId_++;
}

void ZibbetManager::Claim(std::int32_t id, float range, float reach) {
    // A negative (or NaN) reach has no speed class; the class is its integer part, at most 2.
    if (!(reach >= 0.0f)) return;
    // Reach 0.4 gives class 0, 1.7 gives 1 and 5.0 gives 2. Testing against 2 first keeps huge or
    // infinite values out of the integer conversion.
    const std::int32_t speedClass = reach >= 2.0f ? 2 : std::int32_t(reach);
    std::uint32_t bankId = 0;
    std::int32_t index = -1;
    // Without a matching sound no slot is used up, and the next report for this id tries again.
    if (!driver_ || !driver_->FindSoundByLabelNumber(kLabels[speedClass], &bankId, &index)) return;
    if (nextSlot_ > kCapacity - 1) nextSlot_ = 0;
    objects_[nextSlot_]->Claim(id, range, reach, bankId, index);
    ++nextSlot_;
}

void ZibbetManager::ReportPosition(const Vector& position, std::int32_t id, float value) {
    ReportPositionWithRange(position, id, value, value);
}

void ZibbetManager::ReportPositionWithRange(const Vector& position, std::int32_t id, float range, float reach) {
    // Read before the manager's lock: the frame update holds the global lock and then takes
    // this one, so taking them the other way round here could deadlock.
    // The sound is moved after it for the same reason.
    const float globalPitch = Driver::GetGlobalPitch();
    Driver::SoundController sound;
    bool move = false;
    {
        plat::os::ScopedCriticalSection held(lock_);
        ZibbetObject* object = FindObject(id);
        if (!object) {
            // The first report only claims; its position is not recorded.
            Claim(id, range, reach);
            return;
        }
        move = object->Record(position, lastUpdateMs_, globalPitch, sound);
    }
    if (move) {
        const float p[4] = {position.x, position.y, position.z, position.w};
        sound.SetPosition(p);
    }
}

void ZibbetManager::Release(std::int32_t id) {
    plat::os::ScopedCriticalSection held(lock_);
    if (ZibbetObject* object = FindObject(id)) object->Reset();
}

bool ZibbetManager::Update(std::uint32_t nowMs) {
    plat::os::ScopedCriticalSection held(lock_);
    // Stored before the listener test, because Record needs the frame time even while no listener
    // has a position.
    lastUpdateMs_ = nowMs;
    Vector l(0.0f, 0.0f, 0.0f, 1.0f);
    if (!listeners_ || !listeners_->GetListenerPosition(l)) return false;
    for (ZibbetObject* object : objects_) {
        if (object->GetId() == -1) continue;
        if (driver_ && object->ShouldStart(l)) object->Start(*driver_, listeners_);
        // Tested after Start, so a sound that begins playing now is refreshed in the same frame.
        if (object->IsPlaying()) object->Refresh(listeners_);
    }
    return false;
}

}  // namespace Varn::Kiva::Engine::Sd::Zibbet
