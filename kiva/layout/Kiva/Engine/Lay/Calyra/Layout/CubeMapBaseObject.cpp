/*
 * Holds the cube map textures named by a record and reports when they change. Setup sizes one slot
 * per record entry and requests the nodes by name; BindResources and UnbindResources later fill or
 * empty the same slots. Each filled slot owns one reference. Both of those calls notify the
 * listeners, and the listener installed by the constructor passes this on to the draw environments
 * that use the same record data.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/CubeMapBaseObject.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/External/Dw/DrawEnv/LayoutDrawEnv.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>

#include <new>
#include <vector>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

// The record holds the entry array's pointer at 28 and its count at 32. Each entry is a word
// followed by a name pointer, so entry 2 starts 16 bytes into the array and its name pointer is at
// 20.
constexpr std::uint32_t kEntries = 28;
constexpr std::uint32_t kEntryCount = 32;
constexpr std::uint32_t kEntrySize = 8;
constexpr std::uint32_t kTypeBxt = 0x00747862;  // "bxt"

const Memory::AllocTag kRendererTag = Memory::MakeTag("Kiva.Lay.Extrn.Dw");

namespace DrawEnv = External::Dw::DrawEnv;

// Tells the draw environments of the cube map's layout when its textures change.
class CubeMapUpdateListener : public LayoutMemoryObject, public ILayoutBaseObjectListener {
public:
    void OnBaseObjectNotify0(ILayoutBaseObject**) override {}
    // BindResources raises this notification and UnbindResources the next one; both mean that the
    // textures changed, so they share one handler.
    void OnBaseObjectNotify1(ILayoutBaseObject** owner) override { OnBaseObjectUpdated(owner ? *owner : nullptr); }
    void OnBaseObjectNotify2(ILayoutBaseObject** owner) override { OnBaseObjectUpdated(owner ? *owner : nullptr); }
    bool IsInstanceObjectListener() override { return false; }
    ILayoutInstanceObject* GetInstanceObject() override { return nullptr; }

private:
    static void OnBaseObjectUpdated(ILayoutBaseObject* base) {
        // The type is checked before the user data is cast, because the cast relies on a cube
        // map's user data being its object manager.
        if (!base || base->GetType() != kCubeMapBaseType || !base->GetData()) return;
        auto* objects = reinterpret_cast<ILayoutBaseObjectManager*>(base->GetUserData());
        ILayoutManager* layout = objects ? objects->GetLayoutManager() : nullptr;
        DrawEnv::ILayoutDrawEnvContainer* container = layout ? layout->GetDrawEnvContainer() : nullptr;
        DrawEnv::ILayoutDrawEnvObjectIterator* it = container ? container->CreateIterator() : nullptr;
        if (!it) return;
        // Collected first: a told object may change the container.
        std::vector<DrawEnv::ILayoutDrawEnvObject*> told;
        told.reserve(16);
        TLayAddress_ key = 0;
        DrawEnv::ILayoutDrawEnvObject* object = nullptr;
        // A draw environment belongs to this cube map when its pair table equals the base object's
        // data; a pair table of 0 never matches.
        for (it->Rewind(); it->Current(&key, &object); it->Next())
            if (object && object->GetPairTable() != 0 && object->GetPairTable() == base->GetData()) told.push_back(object);
        it->Release();
        for (DrawEnv::ILayoutDrawEnvObject* o : told) o->OnCubeMapUpdated(base);
    }
};

}  // namespace

CubeMapBaseObject::CubeMapBaseObject() {
    updateListener_ = new (kRendererTag) CubeMapUpdateListener;
    // If the allocation gives null, the object still works but no draw environment is told of
    // changes.
    if (updateListener_) AddListener(updateListener_);
}

CubeMapBaseObject::~CubeMapBaseObject() {
    if (updateListener_) {
        // The listener is removed before it is deleted, so no notification can reach it
        // afterwards.
        RemoveListener(updateListener_);
        delete static_cast<CubeMapUpdateListener*>(updateListener_);
        updateListener_ = nullptr;
    }
    for (std::size_t i = 0; i < nodes_.GetCount(); ++i)
        if (nodes_[i]) nodes_[i]->Release();
    nodes_.Reset();
}

// Entry lookups and Setup both take their range from this checked count.
std::uint32_t CubeMapBaseObject::GetCubeMapCount() {
    std::uint32_t n = 0;
    if (!core_.record || !core_.chunk.U32(core_.record + kEntryCount, &n) || n == 0) return 0;
    // An entry array that does not lie inside the chunk counts as empty.
    return core_.chunk.Array(core_.chunk.Pointer(core_.record + kEntries), n, kEntrySize) ? n : 0;
}

// Returns 0 for an index out of range, which the callers test before reading.
std::uint32_t CubeMapBaseObject::Entry(std::int32_t index) {
    if (index < 0 || std::uint32_t(index) >= GetCubeMapCount()) return 0;
    return core_.chunk.Pointer(core_.record + kEntries) + kEntrySize * std::uint32_t(index);
}

const ::FixedName* CubeMapBaseObject::GetCubeMapResourceName(std::int32_t index) {
    const std::uint32_t entry = Entry(index);
    if (!entry) return nullptr;
    return reinterpret_cast<const ::FixedName*>(core_.chunk.At(core_.chunk.Pointer(entry + 4), sizeof(::FixedName)));
}

std::uint32_t CubeMapBaseObject::GetCubeMapWord(std::int32_t index) {
    const std::uint32_t entry = Entry(index);
    std::uint32_t v = 0;
    if (entry) core_.chunk.U32(entry, &v);
    return v;
}

std::uint32_t CubeMapBaseObject::GetResourceTypeCode(std::int32_t) { return kTypeBxt; }

const CubeMapBaseObject::ResourceNode* CubeMapBaseObject::GetTextureNode(std::int32_t index) const {
    // Shares the range check of the other overload, which changes nothing in the object.
    return const_cast<CubeMapBaseObject*>(this)->GetTextureNode(index);
}

CubeMapBaseObject::ResourceNode* CubeMapBaseObject::GetTextureNode(std::int32_t index) {
    return index >= 0 && std::size_t(index) < nodes_.GetCount() ? nodes_[std::size_t(index)] : nullptr;
}

void CubeMapBaseObject::SetTextureNode(std::int32_t index, ResourceNode* node) {
    if (index < 0 || std::size_t(index) >= nodes_.GetCount()) return;
    ResourceNode*& slot = nodes_[std::size_t(index)];
    // The new node is referenced before the old one is released, so setting the same node again
    // cannot drop its last reference.
    if (node) node->AddRef();
    if (slot) slot->Release();
    slot = node;
}

void CubeMapBaseObject::Setup(const LayoutSetupContext& context) {
    const std::uint32_t count = GetCubeMapCount();
    // The old references are given up while the slots still exist; resizing first could lose
    // pointers that were never released.
    for (std::size_t i = 0; i < nodes_.GetCount(); ++i) SetTextureNode(std::int32_t(i), nullptr);
    if (!nodes_.Resize(count)) return;
    // SetTextureNode releases whatever a slot holds, so new slots must be null before it is used
    // on them.
    for (std::uint32_t i = 0; i < count; ++i) nodes_[i] = nullptr;
    // Above the limit nothing is requested, as the key array has a fixed size. The slots stay
    // empty but keep their count, so BindResources can still fill them.
    if (count == 0 || count > kCubeMapRequestLimit) return;
    LayoutResourceKey keys[kCubeMapRequestLimit];
    // Key i belongs to slot i, which lets the results be stored by position. Slots beyond a
    // shorter result list stay null.
    for (std::uint32_t i = 0; i < count; ++i) keys[i] = LayoutResourceKey{kTypeBxt, GetCubeMapResourceName(std::int32_t(i))};
    LayoutResourceResults results;
    if (RequestResources(context, keys, count, &results))
        for (std::uint32_t i = 0; i < count && i < results.GetCount(); ++i) SetTextureNode(std::int32_t(i), results[i]);
    results.Reset();
}

bool CubeMapBaseObject::BindResources(ILayoutResourceBindInfo* info) {
    if (!info || info->GetBoundNodeCount() == 0) return false;
    bool changed = false;
    for (std::size_t i = 0; i < nodes_.GetCount(); ++i) {
        // Without usable info a filled slot keeps its node and only empty slots are filled. With
        // usable info, slots A and B and a single bound node A, slot 0 is left alone and slot 1
        // becomes null.
        if (nodes_[i] && !info->IsUsable()) continue;
        ResourceNode* node = i < info->GetBoundNodeCount() ? info->GetBoundNode(std::uint32_t(i)) : nullptr;
        if (node == nodes_[i]) continue;
        SetTextureNode(std::int32_t(i), node);
        changed = true;
    }
    // Sent once after all slots are settled, so listeners never see a half-bound set.
    if (changed) core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify1);
    return true;
}

// Null slots are pushed too, so the array's new entries keep the slot order.
bool CubeMapBaseObject::UnbindResources(LayoutResourceResults* releaseArray) {
    for (std::size_t i = 0; i < nodes_.GetCount(); ++i) {
        // The release array's owner takes this object's reference with the node.
        if (releaseArray) releaseArray->PushBack(nodes_[i]);
        else if (nodes_[i]) nodes_[i]->Release();
        // Cleared directly: the reference has already been released or handed over, and
        // SetTextureNode would release it a second time.
        nodes_[i] = nullptr;
    }
    core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify2);
    return true;
}

// The first matching slot wins. No reference is added for the caller.
CubeMapBaseObject::ResourceNode* CubeMapBaseObject::FindBoundResource(const std::uint32_t* typeCode,
                                                                     const ::FixedName* name) {
    if (!typeCode || !name) return nullptr;
    for (std::size_t i = 0; i < nodes_.GetCount(); ++i)
        if (nodes_[i] && ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MatchesResource(nodes_[i], typeCode, *name))
            return nodes_[i];
    return nullptr;
}

// The box type needs no behaviour of its own here, so the general base object is created with its
// interface.
ILayoutBaseObject* CubeMapBoxBaseObjectCreator::CreateBaseObject() {
    return new (LayTag("Kiva.Lay.Layout.BaseObj")) LayoutBaseObject<ICubeMapBoxBaseObject>;
}

ILayoutBaseObject* DrawEnvObjectCubeMapBaseObjectCreator::CreateBaseObject() {
    return new (LayTag("Kiva.Lay.Layout.BaseObj")) CubeMapBaseObject;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
