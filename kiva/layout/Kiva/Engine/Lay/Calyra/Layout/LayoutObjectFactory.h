// The process-wide object factory: every layout object that may differ between
// applications is made here. It counts what it makes per category, delegates the making
// to an exchangeable core (owned) and keeps the registry of base-object creators (owned),
// one per type number. Used from the thread that drives the layout system.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LaySTLAllocator.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/StatisticsInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>

#include <cstdint>
#include <functional>
#include <map>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutBaseObjectCreator;
class ILayoutBaseObjectManager;
class ILayoutBlock;
class ILayoutBlockManager;
class ILayoutInstanceObject;
class ILayoutInstanceObjectProperty;
class ILayoutInstanceSharedFolder;
class ILayoutManager;
class ILayoutUnitInfo;
class ILayoutWorld;

// Every creation answers the new object's interface or null; every destruction ignores null.
class ILayoutObjectFactoryCore {
public:
    virtual ~ILayoutObjectFactoryCore() = default;
    // record: the instance's record in the layout resource.
    virtual ILayoutInstanceObject* CreateInstanceObject(const LayoutRecordRef& record) = 0;
    virtual void DestroyInstanceObject(ILayoutInstanceObject* object) = 0;
    virtual ILayoutInstanceObjectProperty* CreateInstanceObjectProperty(std::int32_t type) = 0;
    virtual void DestroyInstanceObjectProperty(ILayoutInstanceObjectProperty* property) = 0;
    virtual ILayoutUnitInfo* CreateUnitInfo() = 0;
    virtual void DestroyUnitInfo(ILayoutUnitInfo* info) = 0;
    virtual ILayoutInstanceSharedFolder* CreateSharedFolder() = 0;
    virtual void DestroySharedFolder(ILayoutInstanceSharedFolder* folder) = 0;
    virtual ILayoutBaseObject* CreateBaseObject(std::int32_t type) = 0;
    virtual void DestroyBaseObject(ILayoutBaseObject* object) = 0;
    virtual ILayoutBaseObjectManager* CreateBaseObjectManager() = 0;
    virtual void DestroyBaseObjectManager(ILayoutBaseObjectManager* manager) = 0;
    virtual ILayoutBlock* CreateBlock() = 0;
    virtual void DestroyBlock(ILayoutBlock* block) = 0;
    virtual ILayoutBlockManager* CreateBlockManager() = 0;
    virtual void DestroyBlockManager(ILayoutBlockManager* manager) = 0;
    virtual ILayoutManager* CreateLayout(ILayoutWorld* world) = 0;
    virtual void DestroyLayout(ILayoutManager* layout) = 0;
};

struct LayoutFactoryStatistics {
    std::int32_t live = 0;
    std::int32_t highest = 0;
    std::uint32_t creations = 0;
    std::uint32_t destructions = 0;
};

// Statistics categories, in table order.
enum LayoutFactoryCategory : int {
    kFactoryInstObj,
    kFactoryInstProp,
    kFactoryUnitInfo,
    kFactorySharedFolder,
    kFactoryBaseObj,
    kFactoryBaseObjMgr,
    kFactoryBlock,
    kFactoryBlockMgr,
    kFactoryLayoutMgr,
    kFactoryCategoryCount
};

class ILayoutObjectFactory : public ILayoutObjectFactoryCore {
public:
    // Deletes the previous core and keeps this one (owned; null leaves no core).
    virtual void SetCore(ILayoutObjectFactoryCore* core) = 0;
    virtual ILayoutObjectFactoryCore* GetCore() = 0;
    virtual const ILayoutObjectFactoryCore* GetCore() const = 0;
    // Takes ownership; false (creator not taken) when its type number is registered already.
    virtual bool RegisterCreator(ILayoutBaseObjectCreator* creator) = 0;
    virtual ILayoutBaseObjectCreator* FindCreator(std::int32_t type) = 0;
    // Hands the creator back to the caller, undeleted; false when absent.
    virtual bool UnregisterCreator(std::int32_t type) = 0;
    virtual void RemoveAllCreators() = 0;  // deletes them
    // First creator in type-number order that accepts the class path hash; null when none.
    virtual ILayoutBaseObjectCreator* FindCreatorForClass(std::uint32_t classHash) = 0;
    virtual ILayoutBaseObjectCreator* FindCreatorForClassPath(const char* classPath) = 0;
    virtual bool GetTypeForClass(std::uint32_t classHash, std::int32_t* type) = 0;
    virtual bool GetTypeForClassPath(const char* classPath, std::int32_t* type) = 0;
    // False, out untouched, for null or a name that is not a category.
    virtual bool GetStatistics(const char* category, LayoutFactoryStatistics* out) = 0;
    virtual void GetStatisticsCategories(Common::TDynamicArray<const char*>* names) = 0;
};

class LayoutObjectFactory : public LayoutMemoryObject, public ILayoutObjectFactory {
public:
    // Installs a default core and the built-in creators.
    LayoutObjectFactory();
    // Reports categories with live objects left (level 2), deletes the creators and the core.
    ~LayoutObjectFactory() override;

    ILayoutInstanceObject* CreateInstanceObject(const LayoutRecordRef& record) override;
    void DestroyInstanceObject(ILayoutInstanceObject* object) override;
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty(std::int32_t type) override;
    void DestroyInstanceObjectProperty(ILayoutInstanceObjectProperty* property) override;
    ILayoutUnitInfo* CreateUnitInfo() override;
    void DestroyUnitInfo(ILayoutUnitInfo* info) override;
    ILayoutInstanceSharedFolder* CreateSharedFolder() override;
    void DestroySharedFolder(ILayoutInstanceSharedFolder* folder) override;
    ILayoutBaseObject* CreateBaseObject(std::int32_t type) override;
    void DestroyBaseObject(ILayoutBaseObject* object) override;
    ILayoutBaseObjectManager* CreateBaseObjectManager() override;
    void DestroyBaseObjectManager(ILayoutBaseObjectManager* manager) override;
    ILayoutBlock* CreateBlock() override;
    void DestroyBlock(ILayoutBlock* block) override;
    ILayoutBlockManager* CreateBlockManager() override;
    void DestroyBlockManager(ILayoutBlockManager* manager) override;
    ILayoutManager* CreateLayout(ILayoutWorld* world) override;
    void DestroyLayout(ILayoutManager* layout) override;

    void SetCore(ILayoutObjectFactoryCore* core) override;
    ILayoutObjectFactoryCore* GetCore() override { return core_; }
    const ILayoutObjectFactoryCore* GetCore() const override { return core_; }
    bool RegisterCreator(ILayoutBaseObjectCreator* creator) override;
    ILayoutBaseObjectCreator* FindCreator(std::int32_t type) override;
    bool UnregisterCreator(std::int32_t type) override;
    void RemoveAllCreators() override;
    ILayoutBaseObjectCreator* FindCreatorForClass(std::uint32_t classHash) override;
    ILayoutBaseObjectCreator* FindCreatorForClassPath(const char* classPath) override;
    bool GetTypeForClass(std::uint32_t classHash, std::int32_t* type) override;
    bool GetTypeForClassPath(const char* classPath, std::int32_t* type) override;
    bool GetStatistics(const char* category, LayoutFactoryStatistics* out) override;
    void GetStatisticsCategories(Common::TDynamicArray<const char*>* names) override;

    // Freezes or thaws one category's counting.
    void SetStatisticsFrozen(LayoutFactoryCategory category, bool frozen);

private:
    using CreatorMap = std::map<std::int32_t, ILayoutBaseObjectCreator*, std::less<std::int32_t>,
                                LaySTLAllocator<std::pair<const std::int32_t, ILayoutBaseObjectCreator*>>>;

    template <class T>
    T* Counted(T* object, LayoutFactoryCategory category) {
        if (object) statistics_.Created(category);
        return object;
    }

    ILayoutObjectFactoryCore* core_ = nullptr;
    CreatorMap creators_;
    Common::StatisticsInfo statistics_;
};

// The library's own core: makes the layout objects of this library and the base objects and
// properties through the factory's creators. Kinds whose class is not in this build answer
// null, said once per kind at level 2.
class DefaultLayoutObjectFactoryCore : public LayoutMemoryObject, public ILayoutObjectFactoryCore {
public:
    explicit DefaultLayoutObjectFactoryCore(ILayoutObjectFactory* factory) : factory_(factory) {}

    ILayoutInstanceObject* CreateInstanceObject(const LayoutRecordRef& record) override;
    void DestroyInstanceObject(ILayoutInstanceObject* object) override;
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty(std::int32_t type) override;
    void DestroyInstanceObjectProperty(ILayoutInstanceObjectProperty* property) override;
    ILayoutUnitInfo* CreateUnitInfo() override;
    void DestroyUnitInfo(ILayoutUnitInfo* info) override;
    ILayoutInstanceSharedFolder* CreateSharedFolder() override;
    void DestroySharedFolder(ILayoutInstanceSharedFolder* folder) override;
    ILayoutBaseObject* CreateBaseObject(std::int32_t type) override;
    void DestroyBaseObject(ILayoutBaseObject* object) override;
    ILayoutBaseObjectManager* CreateBaseObjectManager() override;
    void DestroyBaseObjectManager(ILayoutBaseObjectManager* manager) override;
    ILayoutBlock* CreateBlock() override;
    void DestroyBlock(ILayoutBlock* block) override;
    ILayoutBlockManager* CreateBlockManager() override;
    void DestroyBlockManager(ILayoutBlockManager* manager) override;
    ILayoutManager* CreateLayout(ILayoutWorld* world) override;
    void DestroyLayout(ILayoutManager* layout) override;

private:
    ILayoutObjectFactory* factory_;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
