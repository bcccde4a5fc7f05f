// The engine's default listeners, one of each kind, owned together, and a clip listener
// holder that hands them out. The game builds its holders the same way and gives the cutscene
// player a ClipListenerHolderContainer over them.
// Main thread, at start-up and shutdown.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

// Owns whatever its public slots hold: the destructor and CreateDefaultListeners delete it, so an
// object put in a slot must come from new and must not be deleted elsewhere. Code that overwrites
// a filled slot has to delete the old object itself. The slots are null until something fills
// them.
class ListenerInstances : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject {
public:
    ListenerInstances() = default;
    ~ListenerInstances() override;
    // A copy would hold the same raw pointers, and both destructors would then delete them.
    ListenerInstances(const ListenerInstances&) = delete;
    ListenerInstances& operator=(const ListenerInstances&) = delete;

    // Deletes what it held and makes the defaults (under "Kiva.Cut.Listeners").
    virtual void CreateDefaultListeners();

    ::Varn::Kiva::Engine::Cut::Plugins::ICutBGListener* bg = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutCameraListener* camera = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutDrawEnvListener* drawEnv = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutEffectListener* effect = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutLightListener* light = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPostEffectListener* postEffect = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutScheduleListener* schedule = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutSoundListener* sound = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutMotionListener* motion = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutCharacterListener* character = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPackListener* pack = nullptr;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener* resource = nullptr;

private:
    // Not virtual, so it does the same work when the destructor calls it. It leaves every slot
    // null and can be run again.
    void DeleteAll();
};

// Hands out the listeners of one ListenerInstances (not owned; it must outlive the holder).
class ClipListenerHolder : public ::Varn::Kiva::Engine::Cut::Plugins::IClipListenerHolder,
                           public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject {
public:
    // The holder keeps only the pointer, so it can be made before CreateDefaultListeners runs and
    // still hands out the listeners made later. Null is accepted: each getter then returns null.
    explicit ClipListenerHolder(ListenerInstances* instances) : instances_(instances) {}
    ~ClipListenerHolder() override = default;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutBGListener* GetBGListener() override {
        // Names the slot by a pointer to member instead of reading it here, so that Get can test
        // instances_ before anything is read through it.
        return Get(&ListenerInstances::bg);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutCameraListener* GetCameraListener() override {
        return Get(&ListenerInstances::camera);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutDrawEnvListener* GetDrawEnvListener() override {
        return Get(&ListenerInstances::drawEnv);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutEffectListener* GetEffectListener() override {
        return Get(&ListenerInstances::effect);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutLightListener* GetLightListener() override {
        return Get(&ListenerInstances::light);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPostEffectListener* GetPostEffectListener() override {
        return Get(&ListenerInstances::postEffect);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutScheduleListener* GetScheduleListener() override {
        return Get(&ListenerInstances::schedule);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutSoundListener* GetSoundListener() override {
        return Get(&ListenerInstances::sound);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutCharacterListener* GetCharacterListener() override {
        return Get(&ListenerInstances::character);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPackListener* GetPackListener() override {
        return Get(&ListenerInstances::pack);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutMotionListener* GetMotionListener() override {
        return Get(&ListenerInstances::motion);
    }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener* GetResourceListener() override {
        return Get(&ListenerInstances::resource);
    }

private:
    // T is deduced from the slot, so one body serves every getter and each keeps its own interface
    // type without a cast.
    template <class T>
    T* Get(T* ListenerInstances::*slot) const {
        // Null can mean no instances or an empty slot, and the caller cannot tell which. The slot
        // is read anew on each call, so a replaced listener is seen at once.
        return instances_ ? instances_->*slot : nullptr;
    }
    ListenerInstances* instances_;
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
