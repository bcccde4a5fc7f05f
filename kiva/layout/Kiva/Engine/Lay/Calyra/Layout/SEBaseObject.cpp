/*
 * Places sounds in a layout: the base object holds a reference to one sound resource and asks the
 * sound manager for sound objects, and each instance's property owns one such object by a page and
 * an object id. The page comes from the block in PropagateContext and must be known before
 * PlaySound, which hands it to the manager. Sounds start there for the switched kinds, or in
 * OnBaseObjectNotify1 once the resource is bound and the record asks for it. Parent rows kept by
 * UpdateWorldMatrix place sounds that are made later.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

constexpr std::uint32_t kSoundCode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("hxqf");

External::ILaySoundManager* Sound() {
    External::ILayExternalObjectManager* external = GetLayExternalObjectManager();
    return external ? external->GetSoundManager() : nullptr;
}

// Kinds made from set-up on, which take the switch operations.
bool IsSwitchedKind(std::uint8_t kind) { return kind == 8 || kind == 9 || kind == 11; }

}  // namespace

std::uint8_t SEBaseObject::GetRecordByte(std::uint32_t at) {
    std::uint8_t value = 0;
    if (core_.record) core_.chunk.U8(core_.record + at, &value);
    return value;
}

std::uint32_t SEBaseObject::GetResourceTypeCode(std::int32_t) { return kSoundCode; }
std::uint8_t SEBaseObject::GetPlayMode() { return GetRecordByte(40); }

// Follows the chunk pointer at record byte 28. The result points into the chunk's own bytes, so it
// must not outlive them.
const ::FixedName* SEBaseObject::GetSoundResourceName() {
    if (!core_.record) return nullptr;
    return reinterpret_cast<const ::FixedName*>(
        core_.chunk.At(core_.chunk.Pointer(core_.record + 28), sizeof(::FixedName)));
}

void SEBaseObject::SetSoundResource(ResourceNode* node) {
    // The new node is referenced before the old one is released, so setting the node already held
    // cannot drop its last reference in between.
    if (node) node->AddRef();
    if (sound_) sound_->Release();
    sound_ = node;
}

std::uint32_t SEBaseObject::GetSoundResourceId() {
    External::ILaySoundManager* sound = Sound();
    if (!sound) return 0;
    // Without a bound node the manager's Query23 supplies the answer; this method's own 0 means
    // that there is no manager.
    return sound_ ? sound->Forward(sound_) : std::uint32_t(sound->Query23());
}

bool SEBaseObject::CreateSoundObject(const External::SoundObjectRequest* request, std::int32_t* id) {
    External::ILaySoundManager* sound = Sound();
    if (!sound || !core_.record) return false;
    std::uint32_t data = 0;
    core_.chunk.U32(core_.record + 36, &data);
    const std::int32_t made = sound->AddLayoutSound(GetPlayMode(), request, this, core_.chunk, data);
    // 0 is a valid id and only negative ones mean refusal. The caller's id is written on success
    // alone, so PlaySound can keep its own value when nothing was made.
    if (made < 0) return false;
    *id = made;
    return true;
}

void SEBaseObject::Setup(const LayoutSetupContext& context) {
    if (!context.layout || !context.listener) {
        SetSoundResource(nullptr);
        return;
    }
    const LayoutResourceKey key{kSoundCode, GetSoundResourceName()};
    LayoutResourceResults results;
    RequestResources(context, &key, 1, &results);
    // An empty result drops the node held so far. The node is taken over before the results are
    // reset, while they still list it.
    SetSoundResource(results.GetCount() ? results[0] : nullptr);
    results.Reset();
}

bool SEBaseObject::BindResources(ILayoutResourceBindInfo* info) {
    if (!info || info->GetBoundNodeCount() == 0) return false;
    ResourceNode* node = info->GetBoundNode(0);
    if (!node) return false;
    SetSoundResource(node);
    // Sent after the node is stored, so a listener that reads the resource during the call finds
    // the new one. The failing paths above keep the old node and send nothing.
    core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify1);
    return true;
}

bool SEBaseObject::UnbindResources(LayoutResourceResults* releaseArray) {
    // The release array's owner takes this object's reference with the node.
    if (releaseArray) releaseArray->PushBack(sound_);
    else if (sound_) sound_->Release();
    // Cleared directly and not through SetSoundResource, which would release the reference a
    // second time after it was handed over or released above.
    sound_ = nullptr;
    core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify2);
    return true;
}

// Inside a destructor the call resolves to this class's own TerminateTypeSpec, which removes a
// sound that still exists.
SEInstanceObjectProperty::~SEInstanceObjectProperty() { TerminateTypeSpec(); }

// Looks the base object up anew on each call and answers null unless its type is 6, which is what
// makes the cast valid.
SEBaseObject* SEInstanceObjectProperty::Base() {
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    return base && base->GetType() == SEBaseObject::kType ? static_cast<SEBaseObject*>(base) : nullptr;
}

void SEInstanceObjectProperty::World(Math::Matrix44* out) {
    Math::Matrix44 local, parent;
    local.setIdentity();
    if (ILayoutInstanceObject* instance = GetInstanceObject()) instance->GetLocalMatrix(&local);
    ParentRowsToMatrix(parent_, &parent);
    // Gives local x parent. With plain translations, a local (1, 0, 0) under a parent (0, 0, 5)
    // lands at (1, 0, 5).
    parent.multiply(*out, local);
}

void SEInstanceObjectProperty::GetParentMatrix(Math::Matrix44* out) { ParentRowsToMatrix(parent_, out); }

std::uint8_t SEInstanceObjectProperty::GetBaseRecordByte21() {
    SEBaseObject* base = Base();
    return base ? base->GetRecordByte(21) : 0;
}

void SEInstanceObjectProperty::PropagateContext(std::uintptr_t word, ILayoutBlock* block,
                                                ILayoutInstanceObject* instance) {
    base_.PropagateContext(word, block, instance);
    External::ILaySoundManager* sound = Sound();
    if (!block || !sound) return;
    const auto page = std::int32_t(block->GetId());
    // The block's id serves as page number, so the sounds of one block share a page and only the
    // first to arrive creates it.
    if (!sound->PageExists(page)) sound->CreatePageWithNumber(page);
    page_ = page;
    const std::uint32_t key = 0, value = std::uint32_t(page);
    block->SetPropertyValue(key, value);
    SEBaseObject* base = Base();
    // Kinds 8, 9 and 11 start here, after page_ is set, because PlaySound copies page_ into its
    // request.
    if (base && IsSwitchedKind(base->GetPlayMode())) PlaySound();
}

// True says that both ids were held, not that the manager removed anything.
bool SEInstanceObjectProperty::StopSound() {
    if (page_ < 0 || object_ < 0) return false;
    if (External::ILaySoundManager* sound = Sound()) sound->RemoveSoundObject(page_, object_);
    return true;
}

bool SEInstanceObjectProperty::PlaySound() {
    // The removed object's id would otherwise stay and answer for a sound that no longer exists.
    if (StopSound()) object_ = -1;
    SEBaseObject* base = Base();
    if (!base) return false;
    External::SoundObjectRequest request;
    request.page = page_;
    World(&request.matrix);
    std::int32_t id = -1;
    if (base->CreateSoundObject(&request, &id)) object_ = id;
    return object_ >= 0;
}

void SEInstanceObjectProperty::SendSoundValue(float value) {
    if (page_ < 0 || object_ < 0) return;
    if (External::ILaySoundManager* sound = Sound())
        sound->SetObjectValues(page_, object_, value, 0.0f);
}

void SEInstanceObjectProperty::SetSoundSwitchOn() {
    SEBaseObject* base = Base();
    // Other kinds ignore the switch, as does a property that has no sound object yet.
    if (page_ < 0 || object_ < 0 || !base || !IsSwitchedKind(base->GetPlayMode())) return;
    if (External::ILaySoundManager* sound = Sound()) sound->EnableObject(page_, object_);
}

void SEInstanceObjectProperty::SetSoundSwitchOff() {
    SEBaseObject* base = Base();
    if (page_ < 0 || object_ < 0 || !base || !IsSwitchedKind(base->GetPlayMode())) return;
    if (External::ILaySoundManager* sound = Sound()) sound->DisableObject(page_, object_);
}

void SEInstanceObjectProperty::UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject*) {
    // Must come first: World reads parent_. Only the translation row goes to the manager, so
    // rotation and scale do not reach a sound that is already playing.
    MatrixToParentRows(parent, parent_);
    Math::Matrix44 world;
    World(&world);
    const float position[4] = {world.row[3].x, world.row[3].y, world.row[3].z, world.row[3].w};
    if (External::ILaySoundManager* sound = Sound()) sound->SetObjectPosition(page_, object_, position);
}

void SEInstanceObjectProperty::OnBaseObjectNotify1(ILayoutBaseObject* object) {
    base_.OnBaseObjectNotify1(object);
    ILayoutInstanceObject* instance = GetInstanceObject();
    SEBaseObject* base = Base();
    if (!instance || !base) return;
    Math::Matrix44 parent;
    ParentRowsToMatrix(parent_, &parent);
    base->OnInstanceSetup(instance, &parent);
    // Bit 0 of record byte 41 asks for the sound to start by itself: 3 starts it, 2 does not.
    // PlaySound stands last in the condition, so it runs only for a visible instance with that
    // bit, and the error is logged only when it was tried.
    if (instance->IsVisible() && (base->GetRecordByte(41) & 1) && !PlaySound())
        EngineLog("[Lay][SEInstObjProp]Error: PlaySound failed.\n", 2);
}

bool SEInstanceObjectProperty::InitializeTypeSpec() {
    // A property that already has its sound refuses a second set-up; TerminateTypeSpec clears the
    // ids and makes it possible again.
    if (page_ >= 0 && object_ >= 0) return false;
    ILayoutInstanceObject* instance = GetInstanceObject();
    if (SEBaseObject* base = Base()) {
        Math::Matrix44 parent;
        ParentRowsToMatrix(parent_, &parent);
        base->SetupInstance(instance, &parent);
    }
    return true;
}

void SEInstanceObjectProperty::TerminateTypeSpec() {
    // Comes before the ids are cleared, since StopSound needs both of them to name the object.
    if (page_ >= 0 && object_ >= 0) StopSound();
    page_ = -1;
    object_ = -1;
}

void SEInstanceObjectProperty::Dump(Common::ILayoutStringList* lines) {
    Common::AppendLine(lines, "Sound PageID: %d", page_);
    Common::AppendLine(lines, "Sound ObjectID: %d", object_);
    Common::AppendLine(lines, "Parent Transform:");
    Math::Matrix44 parent;
    ParentRowsToMatrix(parent_, &parent);
    for (int i = 0; i < 4; ++i)
        Common::AppendLine(lines, "  %.2f, %.2f, %.2f, %.2f", double(parent.row[i].x), double(parent.row[i].y),
                           double(parent.row[i].z), double(parent.row[i].w));
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
