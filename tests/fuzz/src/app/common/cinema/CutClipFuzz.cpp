// libFuzzer entry over the game's cutscene and action clip records: the first byte picks a
// registered game class, the second the data revision, the third how many of the remaining bytes are the
// clip record after its 16-byte head; the rest follows the header of the schedule's proxy
// actor (the game's, whose names the bind clips read).
// The record goes through the sizing and construction calls of its class (a misfit must
// construct nothing), then, as the one clip of a written schedule, through a few frames and a
// reset with the engine's default listeners installed; the schedule carries a curve table
// with one "Shake" entry for the clips that read curves. Nothing may read past the record.
// The clips that act on a character's scene actor (and the physics switches the scene would
// make for the cutscene form, under a name of their own here) run on an actor linked to a
// scene actor, so that their lists and fields are read.
#include <app/common/accclip/AccClipRegistry.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/VireoFaceClips.h>
#include <app/common/cinema/cutclip/VireoActionEffectClip.h>
#include <app/common/cinema/cutclip/VireoPhysicsOnOffClip.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObject.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/ListenerInstances.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Plugins/CameraClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "../../../../../kiva/memory/MovableTestSupport.h"
#include <writers/ClipCurvesWriter.h>
#include "../../../../../kiva/common/NullActor.h"
#include <writers/GameClipWriter.h>

namespace {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace L = ::Varn::Kiva::Engine::Cut::Listeners;
namespace cc = vireo::cinema::cutclip;

int Quiet(const char*, int) { return 0; }

// An engine actor linked to the scene's one actor, as a bound character's is.
class LinkedActor final : public kivatest::NullActor, public vireo::scene::ISceneObjectLinkProvider {
public:
    const vireo::scene::SceneObjectLink* sceneLink() const override { return &link; }
    vireo::scene::SceneObjectLink link{};
};
LinkedActor* gLinked = nullptr;
class BoundActor final : public S::BaseActorImpl<S::CommonActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
    IActor* GetIActor() const override { return gLinked; }
};

// Every effect name has a definition, so the action effect clip goes the whole way.
class EffectWorld final : public vireo::cinema::clip::ActionEffectWorld {
public:
    bool findEffectDefinition(const FixedName&, vireo::cinema::clip::ActionEffectDefinition* out) override {
        out->resource = FixedName::fromText("ef_fuzz");
        out->slotMask = 0x3FF;
        out->sound = FixedName::fromText("se_fuzz");
        return true;
    }
    FixedName soundMotionName(const FixedName&) override { return FixedName::fromText("abcde4"); }
    bool heldItemName(std::int32_t, std::int32_t slot, FixedName* out) override {
        if (slot < 0 || slot > 3) return false;
        *out = FixedName::fromText("swd01");
        return true;
    }
};
EffectWorld gEffectWorld;

constexpr const char* kDirectPhysics = "FuzzPhysicsOnOffDirect";
constexpr const char* kDirectEmote = "FuzzFacialEmoteDirect";

struct World {
    World() {
        vireo::initDebugLog();
        vireo::main::initScriptTaskIds(1);
        ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
        // The schedule is loaded as a resource node: the curve clips carve from its block.
        ::Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(heap.Get());
        controller = std::make_unique<vireo::cinema::CinemaController>();
        vireo::cinema::setCinemaController(controller.get());
        ::Varn::Kiva::Engine::Cut::Plugins::RegistActorClips(clips);
        ::Varn::Kiva::Engine::Cut::Plugins::RegistCameraClips(clips);
        cc::registerGameClips(clips);
        cc::registerProxyActor(actors);
        vireo::accclip::registerActionClips(clips);
        for (const cc::GameClipClass& row : cc::gameClipClasses())
            if (row.create) names.push_back(row.name);
        for (const vireo::accclip::ActionClipClass& row : vireo::accclip::actionClipClasses())
            if (row.create && !row.replacesEngine) names.push_back(row.name);
        listeners.CreateDefaultListeners();
        curves = cuttest::CurveTable({cuttest::WriteClipCurves(
            {cuttest::CurveGroup{"Shake", {{"tx", {0, 1}}, {"ty", {1, 0}}, {"tz", {0, -1}}}}})});
        scene = new vireo::scene::Scene;
        linked.link.handle = scene->createObject(vireo::scene::kSceneObjectActor);
        gLinked = &linked;
        actors.Regist("BoundActor", &S::CreateActor<BoundActor>);
        clips.Regist(kDirectPhysics, &S::CreateClip<vireo::cinema::clip::VireoPhysicsOnOffClip>);
        names.push_back(kDirectPhysics);
        clips.Regist(kDirectEmote, &S::CreateClip<vireo::clip::VireoFacialEmoteClip>);
        names.push_back(kDirectEmote);
        vireo::cinema::clip::setActionEffectWorld(&gEffectWorld);
    }
    cuttest::Bytes curves;
    memtest::SeparateHeap heap{1 << 20, 0, 16, 16};
    std::unique_ptr<vireo::cinema::CinemaController> controller;
    S::RegistClassFactory<S::IClip> clips;
    S::ActorFactory actors;
    std::vector<std::string> names;
    L::ListenerInstances listeners;
    L::ClipListenerHolder holder{&listeners};
    S::ClipListenerHolderContainer holders{&holder};
    vireo::scene::Scene* scene = nullptr;
    LinkedActor linked;
    const std::set<std::string> bound = {kDirectPhysics,
                                         kDirectEmote,
                                         "VireoPhysicsOnOffClip",
                                         "VireoWindClip",
                                         "VireoBonePhysicsNoiseGeneratorClip",
                                         "VireoFacialEmoteClip",
                                         "VireoExpressionVariableEditClip",
                                         "VireoPoseIKTargetClip",
                                         "VireoJointConstraintClip",
                                         "VireoLookAtClip",
                                         "VireoFootAdjustmentClip",
                                         "VireoResourceClip",
                                         "VireoGeneralClip",
                                         "VireoActionEffectClip",
                                         "IKTargetClip"};
};

World& world() {
    static World w;
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    if (size < 3 || size > 4000) return 0;
    const std::string& name = w.names[data[0] % w.names.size()];
    const std::uint8_t revision = data[1];
    const std::size_t split = 3 + std::min<std::size_t>(data[2], size - 3);
    cuttest::Bytes fields(data + 3, data + split);
    cuttest::Bytes proxy(data + split, data + size);
    cuttest::Bytes record = cuttest::GameClipRecord(0, 0, 0, 0, fields);

    // The two calls alone, on a copy holding exactly the record.
    std::vector<std::uint8_t> exact(record);
    std::uint32_t room = 0;
    const ::Varn::Kiva::Engine::Cut::ClipCreate create = w.clips.Find(name.c_str());
    create(exact.data(), S::TypeEntry{}, nullptr, &room);
    if (room != ::Varn::Kiva::Engine::Cut::kRecordMisfit) {
        std::vector<std::uint8_t> block(room);
        S::ScheduleArena arena{room, block.data(), block.data()};
        S::ClipBase* clip = create(exact.data(), S::TypeEntry{}, &arena, nullptr);
        if (!clip || arena.Used() != room) __builtin_trap();
        clip->~ClipBase();
    }

    // The record played as the one clip of a schedule.
    cuttest::ScheduleSpec spec;
    spec.strings = {w.bound.count(name) ? "BoundActor" : "ProxyActor", name};
    spec.actorTypes = {{0, 1}};
    spec.actors = {cuttest::ActorRecord(0, 5, 0, proxy)};
    spec.clipTypes = {{1, revision}};
    cuttest::BlockSpec block;
    block.length = 4 * 10010;
    block.clips = {record};
    spec.blocks = {block};
    spec.extraResources = {{"@FCURVE", w.curves}};
    const cuttest::Bytes image = cuttest::WriteSchedule(spec);
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<S::CutSceneResourceNode> node(S::CutSceneResourceNode::CreateCopy(
        ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("scb"), image.data(),
        std::uint32_t(image.size()), "fuzz"));
    if (!node || !node->GetBinary()) return 0;
    S::SchedulerFactory factory(node.Get(), w.actors, w.clips);
    std::unique_ptr<S::Scheduler> scheduler(factory.Create(-1));
    if (!scheduler) return 0;
    ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject object(scheduler.get());
    scheduler->SetOwner(&object);
    scheduler->SetClipListenerHolders(&w.holders);
    scheduler->SetStatus(S::kPlaying);
    for (int frame = 0; frame < 6; ++frame) scheduler->Execute();
    scheduler->Reset();
    scheduler.reset();  // it tells its owner, which must still exist
    return 0;
}
