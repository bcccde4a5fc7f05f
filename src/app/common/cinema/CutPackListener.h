// The game's cutscene pack listener: a cutscene's resource packs load and unload through the
// game's loaders. The short forms name the pack alone and take the folder from the cinema that
// plays the clip's schedule; such a clip in a schedule without cinema stops the program.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>

namespace vireo::cinema {

class CinemaServices;

class CutPackListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutPackListener {
public:
    // services: null reaches the program's cinema controller's services when called.
    explicit CutPackListener(CinemaServices* services = nullptr) : services_(services) {}

    // The load is asked for and left to the loader: always 1.
    std::int32_t QueryPack0(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* folder,
                            const char* pack, ResourceNode* node) override;
    std::int32_t QueryPack0Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* pack,
                                 ResourceNode* node) override;
    std::int32_t QueryPack2(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* folder,
                            const char* pack, ResourceNode* node) override;
    std::int32_t QueryPack2Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* pack,
                                 ResourceNode* node) override;
    // The pack's resources leave the clip's scheduler before the pack is unloaded.
    std::int32_t QueryPack1(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* folder,
                            const char* pack, ResourceNode* node) override;
    std::int32_t QueryPack1Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference, const char* pack,
                                 ResourceNode* node) override;

private:
    CinemaServices* services();
    static FixedName cinemaFolder(IClip* clip);
    std::int32_t load(const char* pack, const FixedName& folder);
    std::int32_t loaded(const char* pack, const FixedName& folder);
    std::int32_t unload(IClip* clip, const char* pack, const FixedName& folder);
    CinemaServices* services_;
};

}  // namespace vireo::cinema
