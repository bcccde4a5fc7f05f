// ILayoutInstanceSharedFolder: a named, reference-counted group of instances (one
// reference each) with child folders (one reference each), made from folder records or by
// the game. Operations in slot order; LayoutInstanceSharedFolder implements them and the
// game derives its own kinds from it. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutStringList.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutInstanceObject;
class ILayoutInstanceObjectPredicate;
class ILayoutInstanceSharedFolder;

// Folders keep a plain pointer to a listener and never delete it, so a listener that dies before
// the folder must remove itself first.
class ILayoutInstanceSharedFolderListener {
public:
    virtual ~ILayoutInstanceSharedFolderListener() = default;
    // Runs just before the folder is destroyed. The folder can still be read inside the call, but
    // the pointer must not be kept after it.
    virtual void OnSharedFolderReleased(ILayoutInstanceSharedFolder* folder) = 0;
};

class ILayoutInstanceSharedFolder {
public:
    using InstanceList = Common::TDynamicPointerArray<ILayoutInstanceObject>;

    virtual ~ILayoutInstanceSharedFolder() = default;
    virtual void Reset() = 0;
    virtual const char* GetName() = 0;
    // The parent link is separate from the child list: AddChildFolder does not set it, so a caller
    // that wants both directions also calls SetParentFolder on the child.
    virtual ILayoutInstanceSharedFolder* GetParentFolder() = 0;
    virtual void SetName(const char* name) = 0;  // kept, not copied
    virtual void SetParentFolder(ILayoutInstanceSharedFolder* folder) = 0;
    virtual const LayoutRecordRef& GetBinary() = 0;
    virtual std::uint32_t GetBinaryAttribute() = 0;
    virtual std::uint32_t GetBinaryMemberCount() = 0;
    virtual std::uint32_t GetBinaryMemberValue(std::uint32_t index) = 0;
    virtual bool AddInstanceObject(ILayoutInstanceObject* instance) = 0;
    virtual bool RemoveInstanceObject(ILayoutInstanceObject* instance) = 0;
    virtual void RemoveAllInstanceObjects() = 0;
    virtual bool ContainsInstanceObject(ILayoutInstanceObject* instance) = 0;
    virtual std::uint32_t GetInstanceObjectCount() = 0;
    virtual const ILayoutInstanceObject* GetInstanceObject(std::uint32_t index) const = 0;
    virtual ILayoutInstanceObject* GetInstanceObject(std::uint32_t index) = 0;
    virtual const ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) const = 0;
    virtual ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) = 0;
    virtual const ILayoutInstanceObject* FindInstanceObjectById(const char* id) const = 0;
    virtual ILayoutInstanceObject* FindInstanceObjectById(const char* id) = 0;
    virtual void CollectInstanceObjects(InstanceList* list) = 0;  // replaces the list's contents
    // Appends, so one list can gather the busy instances of several folders, as the layout
    // manager's update does. The list must not be null.
    virtual void CollectBusyInstanceObjects(InstanceList* list) = 0;
    virtual void AddChildFolder(ILayoutInstanceSharedFolder* folder) = 0;
    virtual void RemoveChildFolder(ILayoutInstanceSharedFolder* folder) = 0;
    virtual void RemoveAllChildFolders() = 0;
    virtual std::uint32_t GetChildFolderCount() = 0;
    virtual const ILayoutInstanceSharedFolder* GetChildFolder(std::uint32_t index) const = 0;
    virtual ILayoutInstanceSharedFolder* GetChildFolder(std::uint32_t index) = 0;
    virtual void AddListener(ILayoutInstanceSharedFolderListener* listener) = 0;
    virtual void RemoveListener(ILayoutInstanceSharedFolderListener* listener) = 0;
    virtual void ClearListeners() = 0;
    virtual std::uint32_t GetListenerCount() = 0;
    virtual const ILayoutInstanceSharedFolderListener* GetListener(std::uint32_t index) const = 0;
    virtual ILayoutInstanceSharedFolderListener* GetListener(std::uint32_t index) = 0;
    virtual void SetBinary(const LayoutRecordRef& record) = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;  // at 0: listeners told, the object factory destroys the folder
    virtual std::int32_t GetRefCount() = 0;
    virtual void Dump(Common::ILayoutStringList* lines) = 0;
};

// Its arrays hold plain pointers and the references are counted by hand: an entry added to the
// instances or children costs one AddRef, an entry removed gives one Release. Listeners and the
// parent are not counted. A subclass that touches the arrays has to keep this balance.
class LayoutInstanceSharedFolder : public LayoutMemoryObject, public ILayoutInstanceSharedFolder {
public:
    LayoutInstanceSharedFolder() = default;
    ~LayoutInstanceSharedFolder() override;
    // A copied folder would hold the same pointers without references of its own and release them
    // a second time, so copying is ruled out.
    LayoutInstanceSharedFolder(const LayoutInstanceSharedFolder&) = delete;
    LayoutInstanceSharedFolder& operator=(const LayoutInstanceSharedFolder&) = delete;

    void Reset() override;
    const char* GetName() override { return name_; }
    ILayoutInstanceSharedFolder* GetParentFolder() override { return parent_; }
    void SetName(const char* name) override { name_ = name; }
    void SetParentFolder(ILayoutInstanceSharedFolder* folder) override { parent_ = folder; }
    const LayoutRecordRef& GetBinary() override { return binary_; }
    // Record fields; 0 without a record or when they lie outside it.
    std::uint32_t GetBinaryAttribute() override;
    std::uint32_t GetBinaryMemberCount() override;
    std::uint32_t GetBinaryMemberValue(std::uint32_t index) override;
    bool AddInstanceObject(ILayoutInstanceObject* instance) override;
    bool RemoveInstanceObject(ILayoutInstanceObject* instance) override;
    void RemoveAllInstanceObjects() override;
    bool ContainsInstanceObject(ILayoutInstanceObject* instance) override {
        return instance && instances_.Contains(instance);
    }
    std::uint32_t GetInstanceObjectCount() override { return std::uint32_t(instances_.GetCount()); }
    // An index at or past the count gives null. The pointer comes without a new reference, so a
    // caller that keeps it beyond the folder's own hold needs its own AddRef.
    const ILayoutInstanceObject* GetInstanceObject(std::uint32_t index) const override {
        return index < instances_.GetCount() ? instances_[index] : nullptr;
    }
    ILayoutInstanceObject* GetInstanceObject(std::uint32_t index) override {
        return index < instances_.GetCount() ? instances_[index] : nullptr;
    }
    const ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) const override;
    // Returns the first match in list order, or null when nothing matches or the predicate is
    // null. Child folders are not searched.
    ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) override;
    const ILayoutInstanceObject* FindInstanceObjectById(const char* id) const override;
    ILayoutInstanceObject* FindInstanceObjectById(const char* id) override;
    void CollectInstanceObjects(InstanceList* list) override;
    void CollectBusyInstanceObjects(InstanceList* list) override;
    void AddChildFolder(ILayoutInstanceSharedFolder* folder) override;
    void RemoveChildFolder(ILayoutInstanceSharedFolder* folder) override;
    void RemoveAllChildFolders() override;
    std::uint32_t GetChildFolderCount() override { return std::uint32_t(children_.GetCount()); }
    const ILayoutInstanceSharedFolder* GetChildFolder(std::uint32_t index) const override {
        return index < children_.GetCount() ? children_[index] : nullptr;
    }
    ILayoutInstanceSharedFolder* GetChildFolder(std::uint32_t index) override {
        return index < children_.GetCount() ? children_[index] : nullptr;
    }
    // Makes no test for null or duplicates. A listener added twice is told twice and needs two
    // RemoveListener calls; null must not be passed, because Release calls through each entry.
    void AddListener(ILayoutInstanceSharedFolderListener* listener) override { listeners_.PushBack(listener); }
    void RemoveListener(ILayoutInstanceSharedFolderListener* listener) override;
    void ClearListeners() override { listeners_.Reset(); }
    std::uint32_t GetListenerCount() override { return std::uint32_t(listeners_.GetCount()); }
    const ILayoutInstanceSharedFolderListener* GetListener(std::uint32_t index) const override {
        return index < listeners_.GetCount() ? listeners_[index] : nullptr;
    }
    ILayoutInstanceSharedFolderListener* GetListener(std::uint32_t index) override {
        return index < listeners_.GetCount() ? listeners_[index] : nullptr;
    }
    // Stores where the record is, not its bytes. The binary getters read the chunk at each call,
    // so its memory must stay in place as long as the folder refers to it.
    void SetBinary(const LayoutRecordRef& record) override { binary_ = record; }
    void AddRef() override { ++refCount_; }
    void Release() override;
    std::int32_t GetRefCount() override { return refCount_; }
    void Dump(Common::ILayoutStringList* lines) override;

private:
    LayoutRecordRef binary_;
    // One reference per entry and no instance twice, since AddInstanceObject refuses one already
    // held.
    InstanceList instances_;
    Common::TDynamicPointerArray<ILayoutInstanceSharedFolder> children_;
    Common::TDynamicPointerArray<ILayoutInstanceSharedFolderListener> listeners_;
    // Borrowed text. The layout manager passes the name that lies inside the record and destroys
    // its folders before it releases the resource node. SetName also accepts null, and GetName
    // then returns null, so callers have to test for it.
    const char* name_ = "";
    // Not counted: a counted link upwards would form a cycle with the parent's reference on its
    // child, and neither count would reach 0.
    ILayoutInstanceSharedFolder* parent_ = nullptr;
    // Starts at 1 for the creator, so a new folder needs one Release even if nobody called AddRef.
    // After one AddRef the count is 2, and the second Release destroys the folder. It is a plain
    // integer, which is why the folder has to stay on one thread.
    std::int32_t refCount_ = 1;
};

// Over every layout of the layout system's world in index order: the base objects of the
// type whose record has bit 4 of its byte 16 set, appended to list.
void CollectFlaggedBaseObjects(std::int32_t type, Common::TDynamicPointerArray<ILayoutBaseObject>* list);
// The same for the screen environment (type 13).
void CollectFlaggedScreenEnvBaseObjects(Common::TDynamicPointerArray<ILayoutBaseObject>* list);

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
