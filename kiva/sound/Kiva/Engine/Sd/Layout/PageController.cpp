/*
 * Forwards the handle's operations to a sound page through one template, which looks the page up
 * by id on every call, so the handle keeps no page pointer that could go stale. The operations
 * differ in the lambda they pass, which runs with both locks held, and in the fallback returned
 * when there is no page to run it on. The manager is held by plain pointer and has to outlive the
 * handle.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Layout/ILayoutManager.h>
#include <Kiva/Engine/Sd/Layout/PageController.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutObject.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>

namespace Varn::Kiva::Engine::Sd::Layout {

// R is deduced from the fallback alone, so the fallback's type decides what the caller gets back.
template <class R, class F>
R PageController::OnPage(R fallback, F f) const {
    // Answered before either lock is taken, so an empty handle costs no waiting.
    if (pageId_ == 0 || !manager_) return fallback;
    plat::os::CriticalSection& global = Driver::GetGlobalLock();
    global.Enter();
    manager_->Lock();
    SoundPage* page = manager_->FindPage(pageId_);
    R result = page ? f(*page) : fallback;
    // The result is already held in a local, and the locks are released in the reverse of the
    // order they were taken.
    manager_->Unlock();
    global.Leave();
    return result;
}

bool PageController::HasObject(std::int32_t id) const {
    return OnPage(false, [&](SoundPage& p) { return p.HasObject(id); });
}

SoundObject* PageController::GetObject(std::int32_t id) const {
    // The cast makes R a SoundObject pointer; a bare nullptr would deduce its own type.
    return OnPage(static_cast<SoundObject*>(nullptr), [&](SoundPage& p) { return p.FindObject(id); });
}

bool PageController::ReadLayoutObject(std::int32_t id, SoundLayoutObject* out) const {
    return OnPage(false, [&](SoundPage& p) {
        const SoundObject* object = p.FindObject(id);
        // A null out gives the same false as a missing object.
        if (!object || !out) return false;
        *out = SoundLayoutObject::Of(*object);
        return true;
    });
}

void PageController::SetEnable(bool enable, std::int32_t group) const {
    // OnPage has to store a result, so the comma expression gives the lambda the int 0 to return.
    // The other operations without an answer do the same.
    OnPage(0, [&](SoundPage& p) { return p.SetEnable(enable, group), 0; });
}

std::int32_t PageController::RegisterObject(const void* record, std::int32_t id, bool copy) const {
    return OnPage(0, [&](SoundPage& p) { return p.RegisterObject(record, id, copy, 0, 0, 1); });
}

void PageController::RemoveObject(std::int32_t id, std::int32_t fadeMs) const {
    OnPage(0, [&](SoundPage& p) { return p.RemoveObject(id, fadeMs), 0; });
}

void PageController::RemoveGroup(std::int32_t group) const {
    OnPage(0, [&](SoundPage& p) { return p.RemoveGroup(group, 0), 0; });
}

std::int32_t PageController::Play(std::int32_t id, std::int32_t fadeMs, float volume, float startVolume,
                                  std::int32_t seekPass, std::int32_t startValue) const {
    // All three calls run under one hold of the locks, so no other handle's operation comes
    // between the settings and the play. A seek pass of -1 is passed on, while a start value of -1
    // is skipped.
    return OnPage(SoundPage::kNoObjectResult, [&](SoundPage& p) {
        if (seekPass != 0) p.SetSeekPass(id, seekPass);
        if (startValue > 0) p.SetStartValue(id, startValue);
        return p.PlayObject(id, fadeMs, volume, startVolume);
    });
}

void PageController::SetVolume(std::int32_t id, float volume, std::int32_t fadeMs) const {
    OnPage(0, [&](SoundPage& p) { return p.SetObjectVolume(id, volume, fadeMs), 0; });
}

void PageController::SetPos(std::int32_t id, const Math::Vector& position) const {
    OnPage(0, [&](SoundPage& p) { return p.SetObjectPos(id, position), 0; });
}

void PageController::TouchObject(std::int32_t id, std::int32_t value) const {
    OnPage(0, [&](SoundPage& p) { return p.TouchObject(id, value), 0; });
}

float PageController::GetSoundLength(std::int32_t id) const {
    return OnPage(0.0f, [&](SoundPage& p) { return p.GetObjectSoundLength(id); });
}

bool PageController::StopObject(std::int32_t id, std::int32_t fadeMs) const {
    return OnPage(false, [&](SoundPage& p) {
        SoundObject* object = p.FindObject(id);
        if (!object) return false;
        object->StopSound(fadeMs);
        return true;
    });
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
