// The listener holder the clip tests hand their scheduler: it answers the character and effect
// listeners a test sets and no others.
#pragma once
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>

namespace cliptest {

// Hands a scheduler the listeners of one test: the character and effect getters return whatever
// pointers stand in the two public fields at the time of the call, and the other getters answer
// null. Nothing is cached here, so a test can set, swap or clear a field between runs and the next
// request sees the change.
class ListenerHolder : public ::Varn::Kiva::Engine::Cut::Plugins::IClipListenerHolder {
public:
    using ICutCharacterListener = ::Varn::Kiva::Engine::Cut::Plugins::ICutCharacterListener;
    using ICutEffectListener = ::Varn::Kiva::Engine::Cut::Plugins::ICutEffectListener;

    // Not owned: the holder never deletes it, so the test's listener must outlive the scheduler's
    // use of it. Null until a test sets it, and the getter passes that null on.
    ICutCharacterListener* characters = nullptr;
    ICutEffectListener* effects = nullptr;

    ::Varn::Kiva::Engine::Cut::Plugins::ICutBGListener* GetBGListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutCameraListener* GetCameraListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutDrawEnvListener* GetDrawEnvListener() override { return nullptr; }
    ICutEffectListener* GetEffectListener() override { return effects; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutLightListener* GetLightListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPostEffectListener* GetPostEffectListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutScheduleListener* GetScheduleListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutSoundListener* GetSoundListener() override { return nullptr; }
    ICutCharacterListener* GetCharacterListener() override { return characters; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPackListener* GetPackListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutMotionListener* GetMotionListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener* GetResourceListener() override { return nullptr; }
};

}  // namespace cliptest
