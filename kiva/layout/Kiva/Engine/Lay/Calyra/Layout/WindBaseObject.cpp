/*
 * Reads wind animations from a placed record and turns them into one wind manipulator. Setup asks
 * the loader for a node per entry, stores those that arrive in nodes_, and then calls
 * BuildWindManipulator, which prefers a node and falls back to the raw bytes in the chunk.
 * ApplyDrawEnvWind later passes a draw-environment object and its wind vector to that manipulator,
 * so it has an effect only after a build that left one. All record reads go through the chunk's
 * bounds-checked accessors, with offset 0 standing for nothing.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/WindBaseObject.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/External/Dw/DrawEnv/LayoutDrawEnv.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <new>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

constexpr std::uint32_t kEntries = 28;
constexpr std::uint32_t kEntryCount = 32;
constexpr std::uint32_t kWord36 = 36;
constexpr std::uint32_t kSingle = 40;
constexpr std::uint32_t kSingleLength = 44;
// One entry is three 4-byte words: the name pointer at 0, the animation data pointer at 4 and the
// data length at 8.
constexpr std::uint32_t kEntrySize = 12;
constexpr std::uint32_t kTypeBtm = 0x0062746D;  // "btm"

constexpr const char* kNoBinary = "[Error][Lay:Wind] Animation Binaryがない\n";
constexpr const char* kNoManipulator = "[Error][Lay:Wind] WindManipulatorの生成に失敗\n";
constexpr const char* kSetupFailed = "[Error][Lay:Wind] WindManipulatorのセットアップに失敗\n";

}  // namespace

// The manipulator goes before the nodes. It was given them through SetMotionRef, and nodes_ holds
// the references this object took, so the other order could leave it pointing at nodes already
// gone.
WindBaseObject::~WindBaseObject() {
    delete manipulator_;
    ReleaseAnimationNodes();
    nodes_.Reset();
}

std::uint32_t WindBaseObject::GetEntryCount() {
    std::uint32_t n = 0;
    if (core_.record) core_.chunk.U32(core_.record + kEntryCount, &n);
    return n;
}

// Without a record GetEntryCount is 0, so the range test also covers that case and core_.record is
// not used. Index 2 gives entries + 24, returned only when all 12 bytes from there lie inside the
// chunk.
std::uint32_t WindBaseObject::Entry(std::int32_t index) {
    if (index < 0 || std::uint32_t(index) >= GetEntryCount()) return 0;
    const std::uint32_t entries = core_.chunk.Pointer(core_.record + kEntries);
    const std::uint32_t at = entries + kEntrySize * std::uint32_t(index);
    return entries && core_.chunk.At(at, kEntrySize) ? at : 0;
}

// The name is not copied: the pointer leads into the chunk and is good only as long as the chunk
// is.
const ::FixedName* WindBaseObject::GetEntryResourceName(std::int32_t index) {
    const std::uint32_t entry = Entry(index);
    if (!entry) return nullptr;
    return reinterpret_cast<const ::FixedName*>(core_.chunk.At(core_.chunk.Pointer(entry), sizeof(::FixedName)));
}

std::uint32_t WindBaseObject::GetDataWord36() {
    std::uint32_t v = 0;
    if (core_.record) core_.chunk.U32(core_.record + kWord36, &v);
    return v;
}

std::uint32_t WindBaseObject::GetEntryAnimationLength(std::int32_t index) {
    const std::uint32_t entry = Entry(index);
    std::uint32_t v = 0;
    if (entry) core_.chunk.U32(entry + 8, &v);
    return v;
}

const void* WindBaseObject::GetEntryAnimation(std::int32_t index) {
    const std::uint32_t entry = Entry(index);
    if (!entry) return nullptr;
    // The data must lie inside the chunk with its whole length.
    return core_.chunk.At(core_.chunk.Pointer(entry + 4), GetEntryAnimationLength(index));
}

std::uint32_t WindBaseObject::GetSingleAnimationLength() {
    std::uint32_t v = 0;
    if (core_.record) core_.chunk.U32(core_.record + kSingleLength, &v);
    return v;
}

const void* WindBaseObject::GetSingleAnimation() {
    if (!core_.record) return nullptr;
    return core_.chunk.At(core_.chunk.Pointer(core_.record + kSingle), GetSingleAnimationLength());
}

WindBaseObject::ResourceNode* WindBaseObject::GetAnimationNode(std::int32_t index) {
    return index >= 0 && std::size_t(index) < nodes_.GetCount() ? nodes_[std::size_t(index)] : nullptr;
}

// The new node is referenced before the old one is released. If both are the same node with a
// count of one, the other order would destroy it before it was stored again.
void WindBaseObject::SetAnimationNode(std::int32_t index, ResourceNode* node) {
    if (index < 0 || std::size_t(index) >= nodes_.GetCount()) return;
    ResourceNode*& slot = nodes_[std::size_t(index)];
    if (node) node->AddRef();
    if (slot) slot->Release();
    slot = node;
}

void WindBaseObject::ReleaseAnimationNodes() {
    for (std::size_t i = 0; i < nodes_.GetCount(); ++i) {
        if (nodes_[i]) nodes_[i]->Release();
        nodes_[i] = nullptr;
    }
}

// Can run again on the same object: the old references are given back first, because resizing and
// clearing the array would otherwise lose the pointers without releasing them.
void WindBaseObject::Setup(const LayoutSetupContext& context) {
    ReleaseAnimationNodes();
    const std::uint32_t count = GetEntryCount();
    // The slots are cleared by hand so that SetAnimationNode finds null, not a stray pointer to
    // release. If the resize fails, the count test below skips the request and the build uses the
    // raw data.
    if (nodes_.Resize(count))
        for (std::uint32_t i = 0; i < count; ++i) nodes_[i] = nullptr;
    if (context.listener && count && nodes_.GetCount() == count) {
        LayoutResourceKey local[kLocalResourceKeys];
        LayoutResourceKey* keys = local;
        Memory::Space* backing = nullptr;
        // Small requests use the array on the stack; only a count above kLocalResourceKeys takes a
        // block from the layout memory.
        if (count > kLocalResourceKeys) {
            backing = GetLayoutMemoryBackingSpace();
            void* block = backing ? backing->Allocate(sizeof(LayoutResourceKey) * count, "Kiva.Lay") : nullptr;
            keys = block ? new (block) LayoutResourceKey[count] : nullptr;
        }
        // Without room for the keys no request is made.
        if (keys) {
            // Keys are written in entry order, since results are matched back by position:
            // results[i] becomes the node of entry i. A shorter result list leaves the remaining
            // slots null.
            for (std::uint32_t i = 0; i < count; ++i)
                keys[i] = LayoutResourceKey{kTypeBtm, GetEntryResourceName(std::int32_t(i))};
            LayoutResourceResults results;
            if (RequestResources(context, keys, count, &results))
                for (std::uint32_t i = 0; i < count && i < results.GetCount(); ++i)
                    SetAnimationNode(std::int32_t(i), results[i]);
            // SetAnimationNode has taken its own reference on every node by now, so nodes_ does
            // not depend on this array.
            results.Reset();
            // keys differs from local only when the block came from backing, so backing cannot be
            // null here.
            if (keys != local) backing->Free(keys);
        }
    }
    // Runs even when no node was requested or none arrived, because the raw data in the record can
    // be enough.
    if (!BuildWindManipulator()) EngineLog("[Error][Lay:Wind] WindBaseObjectのSetupに失敗\n", 2);
}

// The old manipulator is deleted first, so a failed rebuild does not bring it back. Afterwards
// manipulator_ is null or belongs to the new build, and a false result does not by itself mean
// null.
bool WindBaseObject::BuildWindManipulator() {
    delete manipulator_;
    manipulator_ = nullptr;
    const std::uint32_t count = GetEntryCount();
    // The single animation counts only when there are no entries. With one or more entries it is
    // ignored, even if none of them yields data.
    if (count == 0 && !GetSingleAnimation()) {
        EngineLog(kNoBinary, 2);
        return false;
    }
    External::ILayDrawManager* draw = GetLayoutDrawManager();
    manipulator_ = draw ? draw->CreateWindManipulator() : nullptr;
    if (!manipulator_) {
        EngineLog(kNoManipulator, 2);
        return false;
    }
    if (count == 0) {
        if (!manipulator_->SetBaseMotion(GetSingleAnimation(), GetSingleAnimationLength())) {
            EngineLog(kSetupFailed, 2);
            delete manipulator_;
            manipulator_ = nullptr;
            return false;
        }
        return true;
    }
    // The entry index is also the manipulator's slot index. With two entries where only the first
    // has a node, slot 0 borrows the node and slot 1 is built from the record's bytes.
    for (std::uint32_t i = 0; i < count; ++i) {
        ResourceNode* node = GetAnimationNode(std::int32_t(i));
        if (node && manipulator_->SetMotionRef(i, node)) continue;
        // Reached when there is no node or the manipulator refused it. Missing data ends the build
        // but keeps the slots filled so far, so ApplyDrawEnvWind still works with them; data that
        // SetMotion refuses discards the whole manipulator.
        const void* data = GetEntryAnimation(std::int32_t(i));
        if (!data) {
            EngineLog(kNoBinary, 2);
            return false;  // the manipulator stays
        }
        if (!manipulator_->SetMotion(i, data, GetEntryAnimationLength(std::int32_t(i)))) {
            EngineLog(kSetupFailed, 2);
            delete manipulator_;
            manipulator_ = nullptr;
            return false;
        }
    }
    return true;
}

bool WindBaseObject::ApplyDrawEnvWind(const DrawEnvWindRecord& record) {
    if (!manipulator_ || !record.object) return false;
    // The bridge takes four plain floats, not a Vector, so the components are laid out in x, y, z,
    // w order.
    const float wind[4] = {record.wind.x, record.wind.y, record.wind.z, record.wind.w};
    manipulator_->ApplyWind(record.object, wind);
    return true;
}

ILayoutBaseObject* WindBaseObjectCreator::CreateBaseObject() {
    return new (LayTag("Kiva.Lay.Layout.BaseObj")) WindBaseObject;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
