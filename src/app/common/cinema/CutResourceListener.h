// The game's cutscene resource listener: cutscene sounds come from the game sound's cutscene
// resources, clips marked for some languages only play in the language (and area) the game
// runs in, and an alias name keeps its last 15 characters. Every other slot keeps the
// engine's behaviour.
#pragma once
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>
#include <app/common/sound/cut/CutSoundPlan.h>

#include <cstdint>

namespace vireo::cinema {

class CutResourceListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutResourceListener {
public:
    // Settings 1-7 select mask bits 1-7, any other setting up to 10 bit 0; above 10 is logged
    // and answers false. In area 3 bit 0 reads the mask's bit 1.
    static bool languageAllows(std::uint32_t mask, std::int32_t language, std::int32_t area);

    // The type code of a cutscene sound.
    static constexpr std::uint32_t kTypeCutSound = sound::cut::kCutSoundType;

    // A cutscene sound: the game sound's resource of that name for the cinema of the clip's
    // schedule (none: the sound's own), in an envelope that lives as long as its references.
    ResourceNode* FindResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                               const ::FixedName& name, std::uint32_t typeCode) override;
    ResourceNode* FindResourceAlias(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                    const ::FixedName& name, std::uint32_t typeCode) override;
    // The clip's language mask against the game's language and area settings.
    bool IsResourceReady(IClip* clip, IScheduleActor* actor, const ::FixedName& name, std::uint32_t* word,
                         std::uint32_t mask) override;
};

}  // namespace vireo::cinema
