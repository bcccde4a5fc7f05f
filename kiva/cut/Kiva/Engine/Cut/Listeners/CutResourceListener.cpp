/*
 * Passes cutscene resource and pack calls on to the objects held by the scheduler parameter. The
 * resource listener uses the scene graph to register and release requests and as the last place to
 * search; the pack listener's query methods all funnel into Request, Loaded or Release on the pack
 * inquiry. Neither keeps a graph or inquiry, so each call resolves it again from the reference.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

namespace SO = ::Varn::Kiva::Engine::Common::ISceneObject;

SO::IResourceSceneGraph* CutResourceListener::GraphOf(ResourceReference* reference) {
    const Scheduler::SchedulerParameter* parameter = reference ? reference->GetSchedulerParameter() : nullptr;
    return parameter ? parameter->graph : nullptr;
}

void CutResourceListener::RequestResource(IClip*, IScheduleActor*, ResourceReference* reference,
                                          const std::uint32_t (&words)[4]) {
    if (SO::IResourceSceneGraph* graph = GraphOf(reference)) graph->RegisterRequest(words);
}

// The 0 comes back whether or not a graph was there to take the release, so it says nothing about
// success.
std::int32_t CutResourceListener::ReleaseResource(IClip*, IScheduleActor*, ResourceReference* reference,
                                                  std::int32_t request) {
    if (SO::IResourceSceneGraph* graph = GraphOf(reference)) graph->ReleaseRequest(request);
    return 0;
}

CutResourceListener::ResourceNode* CutResourceListener::FindResource(IClip*, IScheduleActor* actor,
                                                                     ResourceReference* reference,
                                                                     const ::FixedName& name,
                                                                     std::uint32_t typeCode) {
    // A null reference ends the search at once, even though the bound actor could be searched
    // without it.
    if (!reference) return nullptr;
    // The first match wins, so a resource found on the bound actor hides one of the same name and
    // type in the later places.
    if (SO::IActor* bound = actor ? actor->GetIActor() : nullptr)
        if (ResourceNode* node = bound->FindResource(typeCode, name)) return node;
    if (SO::IReferenceResource* resources = reference->GetReferenceResource())
        if (ResourceNode* node = resources->FindResource(typeCode, name)) return node;
    SO::IResourceSceneGraph* graph = GraphOf(reference);
    return graph ? graph->FindNodeBelow(name, typeCode, nullptr) : nullptr;
}

SO::IInquiryPackResource* CutPackListener::InquiryOf(ResourceReference* reference) {
    const Scheduler::SchedulerParameter* parameter = reference ? reference->GetSchedulerParameter() : nullptr;
    return parameter ? parameter->inquiry : nullptr;
}

// The conditional covers the whole && chain: 1 only when there is an inquiry, a path and a true
// answer from RequestPack. Whether the pack has loaded is a separate question, answered by Loaded.
std::int32_t CutPackListener::Request(ResourceReference* reference, const char* path) {
    SO::IInquiryPackResource* inquiry = InquiryOf(reference);
    return inquiry && path && inquiry->RequestPack(path) ? 1 : 0;
}

// A 0 can mean not loaded, but also no inquiry or no path, so a caller that polls cannot tell
// these apart.
std::int32_t CutPackListener::Loaded(ResourceReference* reference, const char* path) {
    SO::IInquiryPackResource* inquiry = InquiryOf(reference);
    return inquiry && path && inquiry->IsPackLoaded(path) ? 1 : 0;
}

std::int32_t CutPackListener::Release(ResourceReference* reference, const char* path) {
    SO::IInquiryPackResource* inquiry = InquiryOf(reference);
    if (inquiry && path) inquiry->ReleasePack(path);
    return 0;
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
