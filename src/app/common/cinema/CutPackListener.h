// The game's cutscene pack listener: a cutscene's resource packs load and unload through the
// game's pack loader (the schedule's pack inquiry), and an unload first takes the pack's
// resources from the clip's scheduler. The short forms name the pack alone and belong to the
// cinema that plays the clip's schedule; such a clip in a schedule without cinema stops the
// program.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>

namespace vireo::cinema {

class CinemaServices;

class CutPackListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutPackListener {
public:
    // services: null reaches the program's cinema controller's services when called.
    explicit CutPackListener(CinemaServices* services = nullptr) : services_(services) {}

    // The direct forms' load and its check keep the engine's behaviour; the short forms
    // check for their cinema first.
    std::int32_t QueryPack0Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* pack,
                                 ResourceNode* node) override;
    std::int32_t QueryPack2Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* pack,
                                 ResourceNode* node) override;
    // The pack's resources leave the clip's scheduler before the pack is unloaded.
    std::int32_t QueryPack1(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* folder,
                            const char* pack, ResourceNode* node) override;
    std::int32_t QueryPack1Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* pack,
                                 ResourceNode* node) override;

private:
    using Base = ::Varn::Kiva::Engine::Cut::Listeners::CutPackListener;
    CinemaServices* services();
    static FixedName cinemaFolder(IClip* clip);
    std::int32_t unload(IClip* clip, ResourceReference* reference, const char* pack, const FixedName& folder);
    CinemaServices* services_;
};

}  // namespace vireo::cinema
