/*
 * Presents one scene actor, with its model and motions, as a layout drawable. A drawable either
 * makes its own actor or joins a geometry instance group, where it has no actor and places itself
 * through the model of the group's first drawable. Motions take two routes: "bcm" resources become
 * objects of the special motion controller, others become numbered layers of the motion
 * controller, and a motion handle stands for either. The handles belong to this object, while what
 * they refer to lives in the actor's controllers, so motion calls look the actor up again and do
 * nothing once it is gone.
 */
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultModelObject.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Default::External::Dw {

namespace {

constexpr std::uint32_t kTypeBcm = 0x0062636D;  // "bcm"
// "bcm" motions count time in 1/300000 s; layouts count frames at 30 a second.
constexpr float kTimePerFrame = 300000.0f / 30.0f;

// The handle must not be null. One without a resource counts as a layer motion.
bool IsBcm(const CD::MotionHandle* handle) {
    return handle->resource && handle->resource->GetResourceType() == kTypeBcm;
}

::Varn::Kiva::Engine::SaidOnce gNoActorContainer;
::Varn::Kiva::Engine::SaidOnce gNoSpecialController;

// Looked up at each use and not kept, so a layout system or scene that is absent simply gives
// null.
SO::IWorld* Scene() {
    Calyra::API::Interfaces::ILayoutSystem* system = Calyra::GetLayoutSystem();
    return system ? system->GetScene() : nullptr;
}

SO::IActorContainer* ActorContainer() {
    SO::IWorld* scene = Scene();
    return scene ? scene->GetActorContainer() : nullptr;
}

}  // namespace

// The handles go first because both motion controllers are reached through the actor. Emptying the
// list also matters to Release, which walks it in ForgetSpecialMotions and must not meet deleted
// handles.
LayDefaultModelObject::~LayDefaultModelObject() {
    ReleaseMotionHandles();
    Release();
    handles_.Reset();
}

// Fails only on a null resource or a missing scene, and then leaves the present actor and group as
// they were. True does not promise a model: the actor container may be absent or may make no
// actor.
bool LayDefaultModelObject::Create(ResourceNode* resource, const char* name, std::int32_t creationArgument,
                                   bool visible, const char* groupName, std::uint32_t groupValue) {
    if (!resource || !Scene()) return false;
    // Leaving before the lookup below keeps a drawable that is created again under its old group
    // name from finding itself as that group's first drawable.
    LeaveGroup();
    DestroyActor();

    char formatted[256];
    // A null name becomes an empty one, and a name longer than 255 characters is cut.
    std::snprintf(formatted, sizeof formatted, "%s", name ? name : "");

    Calyra::External::ILayDrawManager* draw = Calyra::GetLayoutDrawManager();
    Calyra::External::GeometryInstanceGroup* group = nullptr;
    // A group whose first drawable has left carries no model: it is not joined.
    if (groupName && draw) {
        group = draw->FindGeometryInstanceGroupByName(groupName);
        if (group && !group->Prototype) group = nullptr;
    }
    // Only a drawable that found no group to join makes an actor. For one that joined, actor_
    // stays null, so its model and motion calls have nothing to act on.
    if (!group) {
        if (SO::IActorContainer* actors = ActorContainer()) {
            actor_ = actors->CreateActor(formatted, creationArgument);
            if (actor_) {
                actor_->CreateModel(resource);
                // Listening is what lets OnActorReleased clear actor_ when the actor goes away
                // from the scene's side.
                actor_->AddListener(static_cast<SO::IActorListener*>(this));
                actor_->SetVisible(visible);
            }
        } else {
            gNoActorContainer.Log("[Lay:ModelObject] the scene has no actor container: models are not made\n",
                                  2);
        }
        // Without a group name or a draw manager the drawable stands alone, and groupId_ stays
        // negative after LeaveGroup.
        if (!groupName) return true;
        if (!draw) return true;
        group = draw->CreateGeometryInstanceGroup(this, groupName, groupValue);
        if (!group) return true;
    }
    groupId_ = group->Id;
    // The index is the count before joining: a group of three members gives the newcomer index 3
    // and then counts four.
    instanceIndex_ = group->MemberCount++;
    return true;
}

// Can be called repeatedly: each half returns at once when there is no actor or no group.
void LayDefaultModelObject::Release() {
    DestroyActor();
    LeaveGroup();
}

void LayDefaultModelObject::DestroyActor() {
    if (!actor_) return;
    SO::IActor* actor = actor_;
    // Cleared before the calls below, so a release notice arriving during them no longer matches
    // actor_ and is ignored.
    actor_ = nullptr;
    ForgetSpecialMotions();
    actor->RemoveListener(static_cast<SO::IActorListener*>(this));
    if (SO::IActorContainer* actors = ActorContainer()) actors->DestroyActor(actor);
}

void LayDefaultModelObject::LeaveGroup() {
    if (groupId_ < 0) return;
    if (Calyra::External::ILayDrawManager* draw = Calyra::GetLayoutDrawManager()) {
        // The group's first drawable carries the model the others place themselves through:
        // once it leaves, the group keeps no pointer to it.
        Calyra::External::GeometryInstanceGroup* group = draw->FindGeometryInstanceGroup(groupId_);
        if (group && group->Prototype == this) group->Prototype = nullptr;
        draw->ReleaseGeometryInstanceGroupMember(groupId_);
    }
    // Reset even when the draw manager is gone, so the membership is not given back a second time.
    groupId_ = -1;
    instanceIndex_ = -1;
}

// A group member is stored as an instance matrix relative to the first drawable, while a lone or
// first drawable takes the matrix itself. The relative matrix is computed from the first
// drawable's world_ as it stands now, so the first must be placed before the others.
void LayDefaultModelObject::SetWorldMatrix(const Math::Matrix44& source) {
    Calyra::External::ILayDrawManager* draw = Calyra::GetLayoutDrawManager();
    Calyra::External::GeometryInstanceGroup* group =
        groupId_ >= 0 && draw ? draw->FindGeometryInstanceGroup(groupId_) : nullptr;
    if (group && group->Prototype && group->Prototype != this) {
        // Only this class makes groups, with itself as their first drawable.
        auto* first = static_cast<LayDefaultModelObject*>(group->Prototype);
        Math::Matrix44 relative;
        relative.setIdentity();
        // With the first drawable at x = 10 and this one at x = 15, both unrotated, the relative
        // matrix moves by 5. Index 0 keeps the identity, and so does any member when the first
        // drawable's matrix cannot be inverted.
        if (instanceIndex_ != 0) {
            Math::Matrix44 inverse;
            if (first->world_.inverseGeneral(inverse)) inverse.multiply(relative, source);
        }
        float rows[3][4];
        // The matrix is indexed by column and the instance data by row, hence the swapped indices.
        // The translation in relative[3] lands in the fourth value of each row, and the matrix's
        // bottom row is dropped.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) rows[r][c] = relative[c][r];
        first->SetInstanceMatrix(instanceIndex_, rows);
        if (instanceIndex_ != 0) return;
    }
    // Kept even without a drawable: group members take their relative place from it, and the
    // bounds and transform queries fall back on it.
    world_ = source;
    if (::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = Drawable()) {
        drawable->SetMatrix(source);
        drawable->UpdateWorldBounds();
    }
}

SO::IModelObject* LayDefaultModelObject::Model() const {
    return actor_ ? actor_->GetModelObjectInterface() : nullptr;
}

::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* LayDefaultModelObject::Drawable() const {
    SO::IModelObject* model = Model();
    return model ? model->GetDrawable() : nullptr;
}

std::uintptr_t LayDefaultModelObject::GetDrawValue() const {
    const ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = Drawable();
    return drawable ? drawable->drawValue : 0;
}

// The cast selects the const overload; without it this method would call itself.
std::uintptr_t LayDefaultModelObject::GetDrawValue() {
    return static_cast<const LayDefaultModelObject*>(this)->GetDrawValue();
}

// Picks one value and does not blend: first 5 and second 9 give 9 at weight 0.25, but 5 at weight
// 0. A second value of zero counts as absent.
void LayDefaultModelObject::SetDrawValue(std::uintptr_t first, std::uintptr_t second, std::uint32_t, float weight) {
    if (::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = Drawable())
        drawable->drawValue = second != 0 && weight > 0.0f ? second : first;
}

// The argument is a mask, not a bit number: 4 changes the third bit, and a mask with several bits
// changes them together.
void LayDefaultModelObject::SetDrawableFlag(std::uint32_t bit, bool on) {
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = Drawable();
    if (!drawable) return;
    if (on) drawable->flags |= bit;
    else drawable->flags &= ~bit;
}

void LayDefaultModelObject::SetDrawableSelector(std::int32_t value) {
    if (::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = Drawable()) drawable->selector = value;
}

std::int32_t LayDefaultModelObject::GetDrawableSelector() {
    const ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = Drawable();
    return drawable ? drawable->selector : -1;
}

void LayDefaultModelObject::GetWorldBounds(Math::Vector out[2]) {
    if (SO::IModelObject* model = Model(); model && model->GetDrawable()) {
        Math::Aabb box;
        model->GetWorldBounds(box);
        out[0] = box.min;
        out[1] = box.max;
        return;
    }
    // Without a drawable the box shrinks to a single point at the translation of world_.
    out[0] = out[1] = Math::Vector(world_[3].x, world_[3].y, world_[3].z, 1.0f);
}

void LayDefaultModelObject::GetTransform(Math::Vector out[2]) {
    if (SO::IModelObject* model = Model()) {
        out[0] = model->GetPosition();
        out[1] = model->GetRotation();
        return;
    }
    out[0] = Math::Vector(world_[3].x, world_[3].y, world_[3].z, 1.0f);
    out[1] = Math::Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void LayDefaultModelObject::SetVisible(bool visible) {
    if (actor_) actor_->SetVisible(visible);
}

// The actor is already being released, so it is only forgotten here, with no call back into it or
// its container. A notice for another actor is ignored, and the group membership stays.
void LayDefaultModelObject::OnActorReleased(SO::IActor* actor) {
    if (!actor || actor != actor_) return;
    actor_ = nullptr;
    ForgetSpecialMotions();
}

void LayDefaultModelObject::ForgetSpecialMotions() {
    // "bcm" motion objects live in the actor's controller and go with the actor: their
    // handles stay but answer as invalid from then on.
    for (std::size_t i = 0; i < handles_.GetCount(); ++i)
        if (IsBcm(handles_[i])) handles_[i]->special = nullptr;
}

SO::IMotionController* LayDefaultModelObject::Motions() const {
    return actor_ ? actor_->GetMotionController() : nullptr;
}

SO::ISpecialMotionController* LayDefaultModelObject::SpecialMotions() const {
    return actor_ ? actor_->GetSpecialMotionController() : nullptr;
}

// Null for a layer handle and also for a "bcm" handle whose object went with the actor. In the
// second case callers fall through to Layer, which refuses "bcm" handles, so the call ends without
// effect.
SO::ISpecialMotion* LayDefaultModelObject::Special(CD::MotionHandle* handle) const {
    return IsValid(handle) && IsBcm(handle) ? handle->special : nullptr;
}

SO::IMotionLayerController* LayDefaultModelObject::Layer(CD::MotionHandle* handle) const {
    if (!IsValid(handle) || IsBcm(handle)) return nullptr;
    // A layer handle counts as valid by its number alone, even after the actor has gone, so the
    // controller still has to be checked.
    SO::IMotionController* motions = Motions();
    return motions ? motions->GetLayerController(handle->number) : nullptr;
}

// Each route loads the motion first, then makes the handle, then lists it. A failure on the way
// hands the motion back to its controller, because without a listed handle DestroyMotionHandle
// could not reach it.
CD::MotionHandle* LayDefaultModelObject::CreateMotionHandle(ResourceNode* motion) {
    if (!motion) return nullptr;
    if (motion->GetResourceType() == kTypeBcm) {
        SO::ISpecialMotionController* special = SpecialMotions();
        if (!special) {
            if (actor_)
                gNoSpecialController.Log(
                    "[Lay:ModelObject] no special motion controller: \"bcm\" motions are not made\n", 2);
            return nullptr;
        }
        SO::ISpecialMotion* object = special->CreateMotion(motion);
        if (!object) return nullptr;
        auto* handle = new (Calyra::LayTag("Kiva.Lay")) CD::MotionHandle();
        if (!handle) {
            special->ReleaseMotion(object);
            return nullptr;
        }
        handle->special = object;
        handle->resource = motion;
        if (!handles_.PushBack(handle)) {
            special->ReleaseMotion(object);
            delete handle;
            return nullptr;
        }
        return handle;
    }
    SO::IMotionController* motions = Motions();
    // A missing controller and a failed load both end as a negative number. Past the check below
    // motions is therefore not null, and the cleanup paths use it without testing.
    const std::int32_t number = motions ? motions->LoadMotion(motion) : -1;
    if (number < 0) return nullptr;
    auto* handle = new (Calyra::LayTag("Kiva.Lay")) CD::MotionHandle();
    if (!handle) {
        motions->RemoveLayer(number);
        return nullptr;
    }
    handle->number = number;
    handle->resource = motion;
    if (!handles_.PushBack(handle)) {
        motions->RemoveLayer(number);
        delete handle;
        return nullptr;
    }
    return handle;
}

// The pointer is compared with the list before anything is read through it, so an unknown handle
// just gives false. Later handles move down: destroying index 1 of four turns indices 2 and 3 into
// 1 and 2.
bool LayDefaultModelObject::DestroyMotionHandle(CD::MotionHandle* handle) {
    const std::size_t n = handles_.GetCount();
    for (std::size_t i = 0; i < n; ++i) {
        if (handles_[i] != handle) continue;
        for (std::size_t j = i + 1; j < n; ++j) handles_[j - 1] = handles_[j];
        handles_.Resize(n - 1);
        if (IsBcm(handle)) {
            if (SO::ISpecialMotionController* special = SpecialMotions(); special && handle->special)
                special->ReleaseMotion(handle->special);
        } else if (SO::IMotionController* motions = Motions(); motions && handle->number >= 0) {
            motions->RemoveLayer(handle->number);
        }
        delete handle;
        return true;
    }
    return false;
}

// The handles are deleted without returning their motions one by one, since Reset and
// RemoveAllLayers then empty the controllers as a whole.
void LayDefaultModelObject::ReleaseMotionHandles() {
    for (std::size_t i = 0; i < handles_.GetCount(); ++i) delete handles_[i];
    handles_.Resize(0);
    if (SO::ISpecialMotionController* special = SpecialMotions()) special->Reset();
    if (SO::IMotionController* motions = Motions()) motions->RemoveAllLayers();
}

// The index must lie between 0 and the count less one. A bad one is reported as fatal, unlike a
// failed search in FindMotionHandle, which gives null.
CD::MotionHandle* LayDefaultModelObject::GetMotionHandle(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= handles_.GetCount())
        plat::os::fatal("[Lay:Animation] motion handle %d of %zu asked", int(index), handles_.GetCount());
    return handles_[std::size_t(index)];
}

// Both names are reduced the same way and then compared over the whole fixed buffer, including
// what follows the name's end. The first handle that matches in list order wins.
CD::MotionHandle* LayDefaultModelObject::FindMotionHandle(std::uint32_t type, const char* name) {
    const ::FixedName key = Calyra::Layout::ReduceResourceName(name);
    for (std::size_t i = 0; i < handles_.GetCount(); ++i) {
        ResourceNode* r = handles_[i]->resource;
        if (!r || r->GetResourceType() != type) continue;
        const ::FixedName own = Calyra::Layout::ReduceResourceName(r->GetName());
        if (std::memcmp(own.chars, key.chars, sizeof key.chars) == 0) return handles_[i];
    }
    return nullptr;
}

// Membership is settled by address before IsBcm reads the handle, so a pointer that is not in the
// list is rejected without being followed.
bool LayDefaultModelObject::IsValid(CD::MotionHandle* handle) const {
    if (!handle) return false;
    bool held = false;
    for (std::size_t i = 0; i < handles_.GetCount() && !held; ++i) held = handles_[i] == handle;
    if (!held) return false;
    return IsBcm(handle) ? handle->special != nullptr : handle->number >= 0;
}

// Starting and stopping a motion report a bad handle through here; the frame, flag and playing
// calls go through Special and Layer and stay silent.
bool LayDefaultModelObject::CheckHandle(CD::MotionHandle* handle) const {
    if (IsValid(handle)) return true;
    char line[160];
    std::snprintf(line, sizeof line,
                  "[Lay:Animation]Error: MotionHandle(%d)が不正。データ出力されてないかも？\n",
                  handle ? int(handle->number) : -1);
    EngineLog(line, 2);
    return false;
}

void LayDefaultModelObject::PlayMotion(CD::MotionHandle* handle, float start) {
    if (!CheckHandle(handle)) return;
    if (IsBcm(handle)) {
        handle->special->Start(start);
        handle->special->ApplyStartStep(0);
        handle->special->ApplyStartStep(1);
        return;
    }
    SO::IMotionController* motions = Motions();
    if (!motions) return;
    // The frame is set before the layer is played, so playback begins at the requested frame.
    if (SO::IMotionLayerController* layer = motions->GetLayerController(handle->number)) layer->SetFrame(start);
    motions->PlayLayer(handle->number, 0);
}

bool LayDefaultModelObject::IsMotionPlaying(CD::MotionHandle* handle) {
    if (SO::ISpecialMotion* motion = Special(handle)) {
        SO::ISpecialMotionController* special = SpecialMotions();
        // The controller is asked whether it still holds the motion before the motion's own state
        // is read.
        if (!special || !special->HasMotion(motion)) return false;
        if (motion->GetState() != 1 || !motion->IsPlaybackReady()) return false;
        // Without looping, a motion whose time equals its end time no longer counts as playing.
        return motion->IsLooping() || motion->GetCurrentTime() < motion->GetEndTime();
    }
    SO::IMotionLayerController* layer = Layer(handle);
    // A looping layer plays on; another one until it ends.
    return layer && layer->IsPlaying() && (layer->IsLoop() || !layer->IsEnded());
}

void LayDefaultModelObject::StopMotion(CD::MotionHandle* handle) {
    if (!CheckHandle(handle)) return;
    if (IsBcm(handle)) handle->special->Stop();
    else if (SO::IMotionController* motions = Motions()) motions->StopLayer(handle->number);
}

void LayDefaultModelObject::StopAllMotions() {
    if (SO::ISpecialMotionController* special = SpecialMotions()) special->StopAllMotions();
    if (SO::IMotionController* motions = Motions()) motions->StopAllLayers();
}

void LayDefaultModelObject::SetMotionFrame(CD::MotionHandle* handle, float frame) {
    if (SO::ISpecialMotion* motion = Special(handle)) {
        // Frame 15 becomes 15 * 10000 = 150000 time units, half a second. A negative frame asks
        // for the end of the motion, here and for layers alike.
        if (frame >= 0.0f) motion->SetCurrentTime(frame * kTimePerFrame);
        else motion->MoveToEnd();
        return;
    }
    SO::IMotionLayerController* layer = Layer(handle);
    if (!layer) return;
    // Motions() needs no check here, as Layer found the layer through that same controller.
    Motions()->SetLayerFrame(handle->number, frame < 0.0f ? layer->GetEndFrame() : frame);
}

// A "bcm" motion receives the value unchanged, while a layer only learns whether it is zero: both
// 1 and 2 turn looping on.
void LayDefaultModelObject::SetMotionLayerFlag(CD::MotionHandle* handle, std::uint32_t value) {
    if (SO::ISpecialMotion* motion = Special(handle)) {
        motion->SetLayerFlag(value);
        return;
    }
    if (SO::IMotionLayerController* layer = Layer(handle)) layer->SetLoop(value != 0);
}

// Layers share one speed on their controller, but "bcm" motions are set one by one, so a "bcm"
// motion created later does not receive this value.
void LayDefaultModelObject::SetMotionControllerValue(float value) {
    for (std::size_t i = 0; i < handles_.GetCount(); ++i)
        if (IsBcm(handles_[i]) && handles_[i]->special) handles_[i]->special->SetControllerValue(value);
    if (SO::IMotionController* motions = Motions()) motions->SetSpeed(value);
}

// Reads the layer controller only. Zero can mean a speed of zero or that there is no controller.
float LayDefaultModelObject::GetMotionControllerValue() {
    SO::IMotionController* motions = Motions();
    return motions ? motions->GetSpeed() : 0.0f;
}

void LayDefaultModelObject::SetMotionActive(bool active) {
    if (SO::IMotionController* motions = Motions()) motions->SetEnabled(active);
    if (SO::ISpecialMotionController* special = SpecialMotions()) special->SetActive(active);
}

// Reverses the conversion in SetMotionFrame: 150000 time units read back as frame 15. An invalid
// handle gives 0, the same as a motion at its start.
float LayDefaultModelObject::GetMotionFrame(CD::MotionHandle* handle) {
    if (SO::ISpecialMotion* motion = Special(handle)) return motion->GetCurrentTime() / kTimePerFrame;
    SO::IMotionLayerController* layer = Layer(handle);
    return layer ? layer->GetFrame() : 0.0f;
}

// The drawable comes without a model; its Create has to be called before it can show anything.
CD::ILayoutDrawable* LayDefaultModelObjectFactory::CreateDrawable() {
    return new (Calyra::LayTag("Kiva.Lay")) LayDefaultModelObject();
}

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw
