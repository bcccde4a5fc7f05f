// ILayoutInstanceSharedFolder: a named, reference-counted group of instances (one
// reference each) with child folders, made from folder records or by the game. Operations
// in slot order; the folder class joins this header with them. Until then the object
// factory can make one only through a core that provides it. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutStringList.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutInstanceObject;
class ILayoutInstanceObjectPredicate;
class ILayoutInstanceSharedFolder;

class ILayoutInstanceSharedFolderListener {
public:
    virtual ~ILayoutInstanceSharedFolderListener() = default;
    virtual void OnSharedFolderReleased(ILayoutInstanceSharedFolder* folder) = 0;
};

class ILayoutInstanceSharedFolder {
public:
    using InstanceList = Common::TDynamicPointerArray<ILayoutInstanceObject>;

    virtual ~ILayoutInstanceSharedFolder() = default;
    virtual void Reset() = 0;
    virtual const char* GetName() = 0;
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

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
