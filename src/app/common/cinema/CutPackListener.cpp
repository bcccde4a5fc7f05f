/*
 * Unloads a cutscene's resource packs in two stages: the clip's scheduler drops its references to
 * the pack's resources, then the schedule's inquiry object releases the pack itself. The two
 * unload slots differ just in where the folder comes from, an argument or the cinema playing the
 * clip's schedule, and meet in one shared routine. The short load forms use the cinema lookup as a
 * check and leave the load to the engine. No result is kept between calls.
 */
#include <app/common/cinema/CutPackListener.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaListeners.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstring>
#include <vector>

namespace vireo::cinema {

namespace {
// A null name becomes the empty FixedName, so fromText is not called with null.
FixedName text(const char* name) { return name ? FixedName::fromText(name) : FixedName{}; }
}  // namespace

// The controller is looked up again at each call, so a listener built before the controller exists
// finds it later. The answer is null while there is none, and callers must test it.
CinemaServices* CutPackListener::services() {
    if (services_) return services_;
    CinemaController* controller = getCinemaController();
    return controller ? &controller->services() : nullptr;
}

FixedName CutPackListener::cinemaFolder(IClip* clip) {
    CinemaContext* context = cinemaContextOfClip(clip);
    if (!context) plat::os::fatal("cutscene pack named without a folder in a schedule without cinema");
    return context->name;
}

// Answers 0 on every path, so the result does not tell whether anything was released. Each stage
// is skipped by itself: without services the resource list stays empty and no reference is
// removed, yet the pack is still released.
std::int32_t CutPackListener::unload(IClip* clip, ResourceReference* reference, const char* pack,
                                     const FixedName& folder) {
    const std::uint64_t start = plat::os::microseconds();
    std::vector<FixedName> resources;
    if (CinemaServices* s = services()) s->cutPackResourceNames(text(pack), folder, &resources);
    if (::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler = clip ? clip->GetScheduler() : nullptr) {
        // Collected first: removing a reference moves the ones after it.
        std::vector<ResourceNode*> released;
        // The count can be read once because this loop removes nothing.
        for (std::int32_t i = 0, n = scheduler->GetReferenceCount(); i < n; ++i) {
            ResourceNode* node = scheduler->GetReference(i);
            const char* nodeName = node ? node->GetName() : nullptr;
            if (!nodeName) continue;
            for (const FixedName& resource : resources) {
                if (std::strncmp(nodeName, resource.c_str(), FixedName::kSize) == 0) {
                    released.push_back(node);
                    // One match is enough; going on could list the node twice if the resource
                    // names held a duplicate, and it would then be removed twice.
                    break;
                }
            }
        }
        for (ResourceNode* node : released) scheduler->RemoveReference(node);
    }
    // The time covers the name lookup and the removal of references, not the release of the pack
    // below.
    debugPrintf("CutPackListener::UnloadResources took %d[us]\n", int(plat::os::microseconds() - start));
    if (::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource* packs = InquiryOf(reference)) {
        if (pack) packs->ReleasePack(pack);
    }
    return 0;
}

std::int32_t CutPackListener::QueryPack0Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                              const char* pack, ResourceNode* node) {
    // The returned name is dropped: the call is here for its fatal stop when the clip has no
    // cinema, which must come before the engine starts the load.
    cinemaFolder(clip);
    return Base::QueryPack0Short(clip, actor, reference, pack, node);
}

std::int32_t CutPackListener::QueryPack2Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                              const char* pack, ResourceNode* node) {
    cinemaFolder(clip);
    return Base::QueryPack2Short(clip, actor, reference, pack, node);
}

std::int32_t CutPackListener::QueryPack1(IClip* clip, IScheduleActor*, ResourceReference* reference,
                                         const char* folder, const char* pack, ResourceNode*) {
    return unload(clip, reference, pack, text(folder));
}

std::int32_t CutPackListener::QueryPack1Short(IClip* clip, IScheduleActor*, ResourceReference* reference,
                                              const char* pack, ResourceNode*) {
    // The folder is worked out before unload runs, so a clip without a cinema stops the program
    // while the scheduler's references are still untouched.
    return unload(clip, reference, pack, cinemaFolder(clip));
}

}  // namespace vireo::cinema
