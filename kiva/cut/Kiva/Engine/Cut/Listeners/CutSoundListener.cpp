/*
 * Turns a cutscene's sound requests into calls on the sound driver and its controllers.
 * CreateSound asks the driver to fill a new controller, and the other calls act on the controller
 * they are given, since nothing is kept here between calls. Starting, stopping and volume changes
 * first bring the fade into range and then go through the virtual Play, Stop and SetVolume, so a
 * derived class can replace the driver call alone. Position and pitch go straight to the
 * controller.
 */
#include <Kiva/Engine/Cut/Listeners/CutSoundListener.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>
#include <Kiva/Engine/Sd/SoundSystem.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

CutSoundListener::SoundController CutSoundListener::CreateSound(IClip*, IScheduleActor*, CutSceneObject*,
                                                                ResourceReference*, ResourceNode* node,
                                                                std::int32_t sound) {
    namespace Sd = ::Varn::Kiva::Engine::Sd;
    SoundController made;
    const auto* bank = ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Sd::Driver::SoundResourceNode>(node);
    // Bank id 0 counts as no bank: such a node gets the same default-made controller as a node of
    // another type.
    if (!bank || bank->GetBankId() == 0) return made;
    if (auto* driver = Sd::SoundSystem::GetSoundDriver())
        driver->PlaySoundUnplaced(made, bank->GetBankId(), sound, nullptr, 0, 0, 0);
    return made;
}

bool CutSoundListener::StartSound(IClip*, IScheduleActor*, CutSceneObject*, const SoundController& controller,
                                  ResourceNode*, float, float volume, std::int32_t fadeInTicks, std::int32_t,
                                  std::int32_t, bool, bool) {
    // A fade of no time would start at full volume with a click; one tick is the shortest fade.
    Play(controller, volume, fadeInTicks > 0 ? static_cast<std::uint32_t>(fadeInTicks) : 1u);
    return true;
}

void CutSoundListener::StopSound(IClip*, IScheduleActor*, CutSceneObject*, const SoundController& controller,
                                 ResourceNode*, std::int32_t fadeOutTicks, bool) {
    // Zero or less means no fade at all here, while StartSound raises it to one tick.
    Stop(controller, fadeOutTicks > 0 ? static_cast<std::uint32_t>(fadeOutTicks) : 0u);
}

void CutSoundListener::SetSoundPosition(IClip*, IScheduleActor*, CutSceneObject*,
                                        const SoundController& controller, const Vector& position) {
    const float at[4] = {position.x, position.y, position.z, position.w};
    controller.SetPosition(at);
}

void CutSoundListener::SetSoundVolume(IClip*, IScheduleActor*, CutSceneObject*,
                                      const SoundController& controller, float volume,
                                      std::int32_t fadeTicks) {
    // 300 ticks make a millisecond and the division rounds down: 3000 ticks give 10 ms, 299 give
    // 0.
    SetVolume(controller, volume, fadeTicks > 0 ? fadeTicks / 300 : 0);
}

void CutSoundListener::SetSoundTimedValue(IClip*, IScheduleActor*, CutSceneObject*,
                                          const SoundController& controller, float value, std::int32_t fadeTicks) {
    // Negative times are caught before the cast, since -1 as unsigned would be a fade of
    // 4294967295 ticks.
    const std::uint32_t ticks = fadeTicks > 0 ? static_cast<std::uint32_t>(fadeTicks) : 0u;
    controller.SetPitchTicks(value, &ticks);
}

void CutSoundListener::Play(const SoundController& controller, float volume, std::uint32_t fadeTicks) {
    const std::uint32_t fromStart = 0;
    controller.StartWithFadeTicks(&fadeTicks, volume, 0.0f, &fromStart, 0);
}

void CutSoundListener::Stop(const SoundController& controller, std::uint32_t fadeTicks) {
    controller.StopTicks(&fadeTicks);
}

void CutSoundListener::SetVolume(const SoundController& controller, float volume, std::int32_t fadeMs) {
    controller.SetVolume(volume, fadeMs);
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
