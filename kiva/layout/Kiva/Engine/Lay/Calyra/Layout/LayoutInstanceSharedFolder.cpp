/*
 * Keeps instances and child folders alive by reference counts and answers searches and listings
 * over the instances. Adding takes a reference and removing gives it back, with the list entry
 * always unlinked before the reference is dropped. When the folder's own count reaches 0, its
 * listeners are told and it goes to the object factory, whose destruction of it gives back
 * whatever it still holds. A folder made from a layout record also reads a few values straight
 * from that record's bytes. The free functions at the end do a separate job: they walk the world's
 * layouts and gather base objects by a record flag.
 */
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>

#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

// Gives back the references still held on instances and child folders. Listeners are not told from
// here: Release does that before the folder gets this far, so they must still be registered at
// that point.
LayoutInstanceSharedFolder::~LayoutInstanceSharedFolder() {
    RemoveAllInstanceObjects();
    RemoveAllChildFolders();
    ClearListeners();
    instances_.Reset();
    children_.Reset();
}

void LayoutInstanceSharedFolder::Reset() {
    RemoveAllChildFolders();
    RemoveAllInstanceObjects();
}

std::uint32_t LayoutInstanceSharedFolder::GetBinaryAttribute() {
    std::uint32_t v = 0;
    if (!binary_.IsNull()) binary_.chunk.U32(binary_.offset + 32, &v);
    return v;
}

std::uint32_t LayoutInstanceSharedFolder::GetBinaryMemberCount() {
    std::uint32_t v = 0;
    if (!binary_.IsNull()) binary_.chunk.U32(binary_.offset + 24, &v);
    return v;
}

// The record points to a list of 4-byte pointers, and the value sits 4 bytes into the entry
// pointed to. For index 2 the list must hold 3 entries (12 bytes); the pointer is read at list + 8
// and the value at entry + 4. The count test also keeps index + 1 from wrapping.
std::uint32_t LayoutInstanceSharedFolder::GetBinaryMemberValue(std::uint32_t index) {
    if (binary_.IsNull() || index >= GetBinaryMemberCount()) return 0;
    const ChunkView& chunk = binary_.chunk;
    const std::uint32_t list = chunk.Pointer(binary_.offset + 20);
    if (!chunk.Array(list, index + 1, 4)) return 0;
    const std::uint32_t entry = chunk.Pointer(list + index * 4);
    std::uint32_t v = 0;
    if (entry) chunk.U32(entry + 4, &v);
    return v;
}

// The reference is taken after the insertion has succeeded, so a failed insertion leaves the
// instance's count as it was. A null or already held instance gives false.
bool LayoutInstanceSharedFolder::AddInstanceObject(ILayoutInstanceObject* instance) {
    if (!instance || instances_.Contains(instance)) return false;
    if (!instances_.PushBack(instance)) return false;
    instance->AddRef();
    return true;
}

bool LayoutInstanceSharedFolder::RemoveInstanceObject(ILayoutInstanceObject* instance) {
    const std::ptrdiff_t at = instance ? instances_.Find(instance) : -1;
    if (at < 0) return false;
    instances_.RemoveSwap(std::size_t(at));
    // Comes last because it may destroy the instance, and by then the list no longer points to it.
    instance->Release();
    return true;
}

void LayoutInstanceSharedFolder::RemoveAllInstanceObjects() {
    InstanceList copy;
    for (ILayoutInstanceObject* instance : instances_) copy.PushBack(instance);
    // Emptied before the first Release, so that code run by an instance's destruction finds an
    // empty folder and not entries already released.
    instances_.Reset();
    for (ILayoutInstanceObject* instance : copy) instance->Release();
}

const ILayoutInstanceObject* LayoutInstanceSharedFolder::FindInstanceObject(
    ILayoutInstanceObjectPredicate* predicate) const {
    return const_cast<LayoutInstanceSharedFolder*>(this)->FindInstanceObject(predicate);
}

ILayoutInstanceObject* LayoutInstanceSharedFolder::FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) {
    if (!predicate) return nullptr;
    for (ILayoutInstanceObject* instance : instances_)
        if (predicate->Test(instance)) return instance;
    return nullptr;
}

const ILayoutInstanceObject* LayoutInstanceSharedFolder::FindInstanceObjectById(const char* id) const {
    return const_cast<LayoutInstanceSharedFolder*>(this)->FindInstanceObjectById(id);
}

ILayoutInstanceObject* LayoutInstanceSharedFolder::FindInstanceObjectById(const char* id) {
    if (!id) return nullptr;
    // The CRC is compared first to spare a string compare on ids that cannot match; strcmp then
    // settles two different ids with the same CRC.
    const std::uint32_t crc = NameCrc32(id);
    for (ILayoutInstanceObject* instance : instances_)
        if (instance->GetIdCrc() == crc && std::strcmp(instance->GetId(), id) == 0) return instance;
    return nullptr;
}

void LayoutInstanceSharedFolder::CollectInstanceObjects(InstanceList* list) {
    if (!list) return;
    list->Resize(0);
    for (ILayoutInstanceObject* instance : instances_) list->PushBack(instance);
}

void LayoutInstanceSharedFolder::CollectBusyInstanceObjects(InstanceList* list) {
    for (ILayoutInstanceObject* instance : instances_)
        if (instance->IsTypeSpecBusy()) list->PushBack(instance);
}

void LayoutInstanceSharedFolder::AddChildFolder(ILayoutInstanceSharedFolder* folder) {
    if (!folder || children_.Contains(folder)) return;
    if (!children_.PushBack(folder)) return;
    folder->AddRef();
}

void LayoutInstanceSharedFolder::RemoveChildFolder(ILayoutInstanceSharedFolder* folder) {
    const std::ptrdiff_t at = folder ? children_.Find(folder) : -1;
    if (at < 0) return;
    children_.RemoveSwap(std::size_t(at));
    folder->Release();
}

void LayoutInstanceSharedFolder::RemoveAllChildFolders() {
    Common::TDynamicPointerArray<ILayoutInstanceSharedFolder> copy;
    for (ILayoutInstanceSharedFolder* child : children_) copy.PushBack(child);
    children_.Reset();
    for (ILayoutInstanceSharedFolder* child : copy) child->Release();
}

void LayoutInstanceSharedFolder::RemoveListener(ILayoutInstanceSharedFolderListener* listener) {
    if (!listener) return;
    const std::ptrdiff_t at = listeners_.Find(listener);
    if (at >= 0) listeners_.RemoveSwap(std::size_t(at));
}

void LayoutInstanceSharedFolder::Release() {
    // A count already at 0 stays there, so an extra Release from a listener during the calls below
    // does not destroy the folder twice.
    if (refCount_ <= 0 || --refCount_ != 0) return;
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnSharedFolderReleased(this);
    if (ILayoutObjectFactory* factory = GetLayoutObjectFactory()) factory->DestroySharedFolder(this);
    else delete this;
}

void LayoutInstanceSharedFolder::Dump(Common::ILayoutStringList* lines) {
    if (!lines) return;
    Common::AppendLine(lines, "SharedFolder Addr: 0x%8p", static_cast<void*>(this));
    Common::AppendLine(lines, "Folder Name: %s", name_ ? name_ : "");
    Common::AppendLine(lines, "InstObj Count: %u", unsigned(instances_.GetCount()));
    Common::AppendLine(lines, "Child SharedFolder Count: %u", unsigned(children_.GetCount()));
}

void CollectFlaggedBaseObjects(std::int32_t type, Common::TDynamicPointerArray<ILayoutBaseObject>* list) {
    ILayoutWorld* world = GetLayoutWorld();  // the layout system's world
    if (!world || !list) return;
    LayoutBaseObjectList bases;
    for (std::int32_t i = 0; i < world->GetLayoutCount(); ++i) {
        ILayoutManager* layout = world->GetLayout(i);
        if (!layout) continue;
        // GetBaseObjects appends, so the scratch list is emptied for each layout; otherwise
        // objects of earlier layouts would be added again.
        bases.Resize(0);
        layout->GetBaseObjects(type, &bases);
        for (ILayoutBaseObject* base : bases) {
            std::uint8_t flags = 0;
            // An object without a record, or whose byte 16 cannot be read, is left out. A flag
            // byte of 0x30 passes, 0x0F does not.
            const std::uint32_t record = base->GetData();
            if (record && base->GetChunk().U8(record + 16, &flags) && (flags & 0x10)) list->PushBack(base);
        }
    }
}

void CollectFlaggedScreenEnvBaseObjects(Common::TDynamicPointerArray<ILayoutBaseObject>* list) {
    CollectFlaggedBaseObjects(13, list);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
