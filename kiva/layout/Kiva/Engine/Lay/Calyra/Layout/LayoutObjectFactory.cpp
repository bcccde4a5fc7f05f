/*
 * Sends each creation and destruction of a layout object through two layers: LayoutObjectFactory
 * keeps the count per category and passes the call to core_, and the core does the allocating. The
 * default core uses new and delete directly for some kinds, but for base objects and instance
 * properties it comes back to the factory's FindCreator and leaves the work to the creator
 * registered for that type number. Such a creator must therefore be registered before the first
 * object of its type is requested and stay registered until the last one is destroyed. The same
 * creator map also translates class path hashes into type numbers.
 */
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/CollisionBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/CubeMapBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/EnemyPathBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlockManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceSharedFolder.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManagerImpl.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutUnitInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LightInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/NullBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/OcclusionBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/PositionMarkerBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/ScreenEnvBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/VfxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/TriggerBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/UnitTreeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/WindBaseObject.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

// Indexed by LayoutFactoryCategory, so the names must stand in the order of that enum. A new
// category needs its name at the same position; an array given too few names would end in null
// pointers, which FindCategory passes on to strcmp's neighbour NameCrc32 and the destructor
// prints.
constexpr const char* kCategoryNames[kFactoryCategoryCount] = {
    "InstObj", "InstProp", "UnitInfo", "SharedFolder", "BaseObj", "BaseObjMgr", "Block", "BlockMgr", "LayoutMgr"};

// Finds a category by the hash of its name, confirmed by its text: a name that only shares
// the CRC-32 of a category name is no category.
int FindCategory(const char* name) {
    // -1 stands for "no category" here and below; GetStatistics tests for it before it uses the
    // index.
    if (!name) return -1;
    // The comparison is exact, including case: "Block" answers 6, its position in the table and
    // the value of kFactoryBlock, while "block" answers -1.
    const std::uint32_t crc = NameCrc32(name);
    for (int i = 0; i < kFactoryCategoryCount; ++i)
        if (NameCrc32(kCategoryNames[i]) == crc && std::strcmp(kCategoryNames[i], name) == 0) return i;
    return -1;
}

// Registers one creator of every built-in base-object type, in type-table order: background
// chip and parts models, enemy path, light, position marker, sound effect, trigger box,
// collision box, occluder, unit tree, attribute, effect, wind, screen environment,
// draw-environment cube map, null object, cube-map box. Each type adds its creator here,
// in that order, as it joins the library.
void RegisterBuiltInCreators(ILayoutObjectFactory* factory) {
    // The order of these calls has no effect on later lookups, because creators_ is a map sorted
    // by type number. What matters is that each creator reports a number of its own:
    // RegisterCreator refuses a second creator for a number already present, and the first one
    // stays.
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) BGChipBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) BGPartsBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) EnemyPathBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) PositionMarkerBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) SEBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) TriggerBoxBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) CollisionBoxBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) UnitTreeBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) AttributeBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) VfxBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) WindBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) ScreenEnvBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) LightBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) DrawEnvObjectCubeMapBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) NullBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) CubeMapBoxBaseObjectCreator);
    factory->RegisterCreator(new (LayTag("Kiva.Lay.Factory.BaseObjCtr")) OcclusionBaseObjectCreator);
}

}  // namespace

LayoutObjectFactory::LayoutObjectFactory() {
    // Sets up one record per category before anything can be created, since Counted and the
    // Destroy methods address the records by category index.
    statistics_.Reset(kFactoryCategoryCount);
    // The core receives this factory while it is still being constructed. That works because the
    // core's constructor only stores the pointer and first uses it when a base object or property
    // is requested.
    core_ = new (LayTag("Kiva.Lay.Factory.etc")) DefaultLayoutObjectFactoryCore(this);
    // The calls arrive through the interface, but during construction they reach this class's own
    // RegisterCreator, even if a derived class overrides it.
    RegisterBuiltInCreators(this);
}

LayoutObjectFactory::~LayoutObjectFactory() {
    for (int i = 0; i < kFactoryCategoryCount; ++i) {
        const Common::StatisticRecord* r = statistics_.Get(std::size_t(i));
        // A frozen or unbalanced category shows up here too, as the test is for any nonzero count
        // and not for a positive one.
        if (r && r->live != 0) {
            char line[128];
            // With three blocks left, the text reads "[Lay] ObjectFactory: 3 Block still alive at
            // destruction". A longer line would be cut to the buffer, still terminated.
            std::snprintf(line, sizeof line, "[Lay] ObjectFactory: %d %s still alive at destruction\n", r->live,
                          kCategoryNames[i]);
            EngineLog(line, 2);
        }
    }
    // The creators go after the report and before the core. From here on FindCreator answers null,
    // so no base object or property can be made or destroyed through a creator any more.
    RemoveAllCreators();
    delete core_;
    core_ = nullptr;
}

// Creations count when they succeed; destructions of non-null objects count before the core runs.
ILayoutInstanceObject* LayoutObjectFactory::CreateInstanceObject(const LayoutRecordRef& record) {
    // Counted hands the pointer back unchanged and adds to the category only when it is not null.
    // With no core, after SetCore(nullptr), the answer is null and the counters stay as they were.
    // The other Create methods follow the same pattern.
    return Counted(core_ ? core_->CreateInstanceObject(record) : nullptr, kFactoryInstObj);
}
void LayoutObjectFactory::DestroyInstanceObject(ILayoutInstanceObject* object) {
    if (!object) return;
    statistics_.Destroyed(kFactoryInstObj);
    // The object goes to the core installed now, which need not be the one that made it. A core
    // put in place while objects are alive must therefore be able to destroy those of its
    // predecessor; this holds for each Destroy method here.
    if (core_) core_->DestroyInstanceObject(object);
}
ILayoutInstanceObjectProperty* LayoutObjectFactory::CreateInstanceObjectProperty(std::int32_t type) {
    // Under the default core a type without a registered creator gives null, so a refused request
    // does not appear in the statistics.
    return Counted(core_ ? core_->CreateInstanceObjectProperty(type) : nullptr, kFactoryInstProp);
}
void LayoutObjectFactory::DestroyInstanceObjectProperty(ILayoutInstanceObjectProperty* property) {
    if (!property) return;
    statistics_.Destroyed(kFactoryInstProp);
    if (core_) core_->DestroyInstanceObjectProperty(property);
}
ILayoutUnitInfo* LayoutObjectFactory::CreateUnitInfo() {
    return Counted(core_ ? core_->CreateUnitInfo() : nullptr, kFactoryUnitInfo);
}
void LayoutObjectFactory::DestroyUnitInfo(ILayoutUnitInfo* info) {
    if (!info) return;
    statistics_.Destroyed(kFactoryUnitInfo);
    if (core_) core_->DestroyUnitInfo(info);
}
ILayoutInstanceSharedFolder* LayoutObjectFactory::CreateSharedFolder() {
    return Counted(core_ ? core_->CreateSharedFolder() : nullptr, kFactorySharedFolder);
}
void LayoutObjectFactory::DestroySharedFolder(ILayoutInstanceSharedFolder* folder) {
    if (!folder) return;
    statistics_.Destroyed(kFactorySharedFolder);
    if (core_) core_->DestroySharedFolder(folder);
}
ILayoutBaseObject* LayoutObjectFactory::CreateBaseObject(std::int32_t type) {
    return Counted(core_ ? core_->CreateBaseObject(type) : nullptr, kFactoryBaseObj);
}
void LayoutObjectFactory::DestroyBaseObject(ILayoutBaseObject* object) {
    if (!object) return;
    // The count changes while the object still exists; the core needs it intact afterwards,
    // because the default one reads its type number to find the creator.
    statistics_.Destroyed(kFactoryBaseObj);
    if (core_) core_->DestroyBaseObject(object);
}
ILayoutBaseObjectManager* LayoutObjectFactory::CreateBaseObjectManager() {
    return Counted(core_ ? core_->CreateBaseObjectManager() : nullptr, kFactoryBaseObjMgr);
}
void LayoutObjectFactory::DestroyBaseObjectManager(ILayoutBaseObjectManager* manager) {
    if (!manager) return;
    statistics_.Destroyed(kFactoryBaseObjMgr);
    if (core_) core_->DestroyBaseObjectManager(manager);
}
ILayoutBlock* LayoutObjectFactory::CreateBlock() {
    return Counted(core_ ? core_->CreateBlock() : nullptr, kFactoryBlock);
}
void LayoutObjectFactory::DestroyBlock(ILayoutBlock* block) {
    if (!block) return;
    statistics_.Destroyed(kFactoryBlock);
    if (core_) core_->DestroyBlock(block);
}
ILayoutBlockManager* LayoutObjectFactory::CreateBlockManager() {
    return Counted(core_ ? core_->CreateBlockManager() : nullptr, kFactoryBlockMgr);
}
void LayoutObjectFactory::DestroyBlockManager(ILayoutBlockManager* manager) {
    if (!manager) return;
    statistics_.Destroyed(kFactoryBlockMgr);
    if (core_) core_->DestroyBlockManager(manager);
}
ILayoutManager* LayoutObjectFactory::CreateLayout(ILayoutWorld* world) {
    return Counted(core_ ? core_->CreateLayout(world) : nullptr, kFactoryLayoutMgr);
}
void LayoutObjectFactory::DestroyLayout(ILayoutManager* layout) {
    if (!layout) return;
    statistics_.Destroyed(kFactoryLayoutMgr);
    if (core_) core_->DestroyLayout(layout);
}

void LayoutObjectFactory::SetCore(ILayoutObjectFactoryCore* core) {
    // Setting the current core again must do nothing: without this test the core would be deleted
    // and then kept as a dangling pointer.
    if (core == core_) return;
    // Only the core is replaced. The creators and counters belong to the factory and carry over to
    // the new core.
    delete core_;
    core_ = core;
}

bool LayoutObjectFactory::RegisterCreator(ILayoutBaseObjectCreator* creator) {
    if (!creator) return false;
    // The number is read once, here, and becomes the key. emplace leaves an existing entry alone
    // and reports false in second, so after a refusal the caller still owns the creator.
    return creators_.emplace(creator->GetType(), creator).second;
}

ILayoutBaseObjectCreator* LayoutObjectFactory::FindCreator(std::int32_t type) {
    // Uses find and not operator[], which would add a null creator for an unknown type that the
    // loops over creators_ would then dereference.
    const auto it = creators_.find(type);
    return it != creators_.end() ? it->second : nullptr;
}

bool LayoutObjectFactory::UnregisterCreator(std::int32_t type) {
    // Drops only the map entry. The caller gets no pointer from this call, so one who wants the
    // creator must fetch it with FindCreator first.
    return creators_.erase(type) != 0;
}

void LayoutObjectFactory::RemoveAllCreators() {
    // Deletes first and clears after, so the map holds dangling pointers only within this method.
    // Afterwards it is empty and can be filled again.
    for (auto& [type, creator] : creators_) delete creator;
    creators_.clear();
}

ILayoutBaseObjectCreator* LayoutObjectFactory::FindCreatorForClass(std::uint32_t classHash) {
    // A linear walk, since the map is keyed by type number and not by hash. If two creators accept
    // the same hash, the one with the lower number wins: with types 4 and 9 both matching, 4 is
    // returned.
    for (auto& [type, creator] : creators_)
        if (creator->IsTypeNameCrc(classHash)) return creator;
    return nullptr;
}

ILayoutBaseObjectCreator* LayoutObjectFactory::FindCreatorForClassPath(const char* classPath) {
    return FindCreatorForClass(NameCrc32(classPath));
}

bool LayoutObjectFactory::GetTypeForClass(std::uint32_t classHash, std::int32_t* type) {
    ILayoutBaseObjectCreator* creator = FindCreatorForClass(classHash);
    if (!creator) return false;
    // type may be null when the caller only wants to know whether the class is known. On failure
    // it is not written, so its earlier value remains.
    if (type) *type = creator->GetType();
    return true;
}

bool LayoutObjectFactory::GetTypeForClassPath(const char* classPath, std::int32_t* type) {
    return GetTypeForClass(NameCrc32(classPath), type);
}

bool LayoutObjectFactory::GetStatistics(const char* category, LayoutFactoryStatistics* out) {
    const int index = FindCategory(category);
    // Guards the conversion to an unsigned index: -1 turned into std::size_t would become a huge
    // position.
    const Common::StatisticRecord* r = index >= 0 ? statistics_.Get(std::size_t(index)) : nullptr;
    if (!r || !out) return false;
    *out = LayoutFactoryStatistics{r->live, r->highest, r->creations, r->destructions};
    return true;
}

void LayoutObjectFactory::GetStatisticsCategories(Common::TDynamicArray<const char*>* names) {
    if (!names) return;
    // Empties the list first, so a list used before does not keep its old entries.
    names->Resize(0);
    // The entries point at the string literals of the table: they stay valid for the life of the
    // program and must not be freed by the caller. Each can be passed to GetStatistics as it is.
    for (const char* name : kCategoryNames) names->PushBack(name);
}

void LayoutObjectFactory::SetStatisticsFrozen(LayoutFactoryCategory category, bool frozen) {
    // The enum value serves directly as the record index, so kFactoryCategoryCount is not a valid
    // argument.
    statistics_.SetFrozen(std::size_t(category), frozen);
}

ILayoutInstanceObject* DefaultLayoutObjectFactoryCore::CreateInstanceObject(const LayoutRecordRef&) {
    // The record is not read here; the new instance starts out default constructed, whatever the
    // record holds.
    return new (LayTag("Kiva.Lay.Layout.InstObj")) LayoutInstanceObject;
}
void DefaultLayoutObjectFactoryCore::DestroyInstanceObject(ILayoutInstanceObject* object) {
    delete object;
}
ILayoutInstanceObjectProperty* DefaultLayoutObjectFactoryCore::CreateInstanceObjectProperty(std::int32_t type) {
    // The type number alone picks the creator, which then chooses the concrete property class. An
    // unregistered number gives null, not an error.
    ILayoutBaseObjectCreator* creator = factory_->FindCreator(type);
    return creator ? creator->CreateInstanceObjectProperty() : nullptr;
}
void DefaultLayoutObjectFactoryCore::DestroyInstanceObjectProperty(ILayoutInstanceObjectProperty* property) {
    if (!property) return;
    // Only the creator knows how its property was allocated, so the property is handed back and
    // not deleted here. The lookup uses the type the property reports now, which must match the
    // number it was created under.
    if (ILayoutBaseObjectCreator* creator = factory_->FindCreator(property->GetType()))
        creator->DestroyObject(property);
}
ILayoutUnitInfo* DefaultLayoutObjectFactoryCore::CreateUnitInfo() {
    return new (LayTag("Kiva.Lay.Layout.UnitInfo")) LayoutUnitInfo;
}
void DefaultLayoutObjectFactoryCore::DestroyUnitInfo(ILayoutUnitInfo* info) {
    // No null test is needed, as delete ignores null. The methods that ask the object for its type
    // do need one.
    delete info;
}
ILayoutInstanceSharedFolder* DefaultLayoutObjectFactoryCore::CreateSharedFolder() {
    return new (LayTag("Kiva.Lay.Layout.ShrFldr")) LayoutInstanceSharedFolder;
}
void DefaultLayoutObjectFactoryCore::DestroySharedFolder(ILayoutInstanceSharedFolder* folder) {
    delete folder;
}
ILayoutBaseObject* DefaultLayoutObjectFactoryCore::CreateBaseObject(std::int32_t type) {
    // Same route as CreateInstanceObjectProperty: both kinds of object for one type number come
    // from a single creator.
    ILayoutBaseObjectCreator* creator = factory_->FindCreator(type);
    return creator ? creator->CreateBaseObject() : nullptr;
}
void DefaultLayoutObjectFactoryCore::DestroyBaseObject(ILayoutBaseObject* object) {
    if (!object) return;
    // The creator is found again from the object's own type number, so the object must still be
    // fully alive when it arrives here.
    if (ILayoutBaseObjectCreator* creator = factory_->FindCreator(object->GetType())) creator->DestroyObject(object);
}
ILayoutBaseObjectManager* DefaultLayoutObjectFactoryCore::CreateBaseObjectManager() {
    return new (LayTag("Kiva.Lay.Layout.BaseObj")) LayoutBaseObjectManager;
}
void DefaultLayoutObjectFactoryCore::DestroyBaseObjectManager(ILayoutBaseObjectManager* manager) {
    delete manager;
}
ILayoutBlock* DefaultLayoutObjectFactoryCore::CreateBlock() {
    return new (LayTag("Kiva.Lay.Layout.Block")) LayoutBlock;
}
void DefaultLayoutObjectFactoryCore::DestroyBlock(ILayoutBlock* block) {
    delete block;
}
ILayoutBlockManager* DefaultLayoutObjectFactoryCore::CreateBlockManager() {
    // Carries the same tag text as CreateBlock, so the tag alone does not tell a manager from a
    // block.
    return new (LayTag("Kiva.Lay.Layout.Block")) LayoutBlockManager;
}
void DefaultLayoutObjectFactoryCore::DestroyBlockManager(ILayoutBlockManager* manager) {
    delete manager;
}
ILayoutManager* DefaultLayoutObjectFactoryCore::CreateLayout(ILayoutWorld* world) {
    // The one constructor here that takes an argument: the world is passed on as given, with no
    // check for null.
    return new (LayTag("Kiva.Lay.Layout.Layout")) LayoutManager(world);
}
void DefaultLayoutObjectFactoryCore::DestroyLayout(ILayoutManager* layout) {
    delete layout;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
