// Small doubles for the layout world and system tests: a layout that records what it is
// asked, a factory core that makes such layouts (or none), and a recording trace shared
// by every double of a test.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutUnitInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>

#include <string>
#include <type_traits>
#include <vector>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout::testdoubles {

// The reference-resource operations answering nothing, over any interface derived from it.
template <class Base>
class NullReferenceOperations : public Base {
public:
    using ResourceNode = typename Base::ResourceNode;
    using Listener = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener;
    // The counts here are 0 and the lookups null, so code that loops up to the count never asks
    // for an element, and code that looks a resource up directly must cope with null.
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t, const ::FixedName&) override { return nullptr; }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    // The node is dropped, not kept: GetReferenceCount still answers 0 after this call, so a test
    // that needs to see references has to override the group together.
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    // The layout's own listener pair keeps its name beside the reference-resource pair.
    using Base::AddListener;
    using Base::RemoveListener;
    // Refuses the listener and keeps no pointer to it, so it gets no calls from this class and
    // does not need to outlive it.
    bool AddListener(Listener*) override { return false; }
    bool RemoveListener(Listener*) override { return false; }
};

// Every operation of a layout answering nothing; doubles override what a test needs.
class NullLayoutManager : public NullReferenceOperations<ILayoutManager> {
public:
    // Nothing is deleted here; whoever created the double still has to delete it.
    bool DestroySelf() override { return false; }
    // Setup fails by default in each of the forms that report a result, so a double that is meant
    // to build has to override the one its test goes through.
    bool BuildFromChunk(const ChunkView& chunk, ILayoutSetupListener* listener) override { return false; }
    bool SetupFromNode(LayoutResourceNode* node, ILayoutSetupListener* listener) override { return false; }
    bool SetupWithBinder(LayoutResourceNode* node, LayoutBinder* binder, ILayoutSetupListener* listener) override { return false; }
    void Finalize() override {}
    ILayoutBaseObject* CreateBaseObject(const LayoutRecordRef& record, ILayoutSetupListener* listener) override { return nullptr; }
    bool RegisterBaseObject(const LayoutRecordRef& record, ILayoutBaseObject* object) override { return false; }
    void ReleaseAllBaseObjects() override {}
    std::int32_t GetBaseObjectCount(std::int32_t type) override { return 0; }
    std::int32_t GetAllBaseObjectCount() override { return 0; }
    // Answers 0 and leaves the list as it was, so entries the caller already had in it remain.
    std::int32_t GetBaseObjects(std::int32_t type, LayoutBaseObjectList* out) override { return 0; }
    std::int32_t GetAllBaseObjects(LayoutBaseObjectList* out) override { return 0; }
    ILayoutBaseObject* FindBaseObjectByRecord(const LayoutRecordRef& record) override { return nullptr; }
    ILayoutBaseObject* FindBaseObjectById(const char* id) override { return nullptr; }
    ILayoutBaseObject* FindBaseObjectByIdAndHash(const char* id, std::uint32_t hash) override { return nullptr; }
    ILayoutBaseObject* FindBaseObjectByTypeAndId(std::int32_t type, const char* id) override { return nullptr; }
    bool SetupBaseObjectResources(ILayoutBaseObject* object, ILayoutResourceBindInfo* info) override { return false; }
    bool SetupBaseObjectResourcesById(const char* id, ILayoutResourceBindInfo* info) override { return false; }
    bool ReleaseBaseObjectResources(ILayoutBaseObject* object, LayoutResourceResults* releaseArray) override { return false; }
    bool ReleaseBaseObjectResourcesById(const char* id, LayoutResourceResults* releaseArray) override { return false; }
    // The vector is not written, not even with zeros. A caller reads back whatever it held before,
    // so it should be initialised before the call. The same goes for the other out parameters in
    // this class.
    void GetGridOrigin(Math::Vector* out) override {}
    float GetBlockSize(std::int32_t axis) override { return 0; }
    std::int32_t GetBlockCount(std::int32_t axis) override { return 0; }
    void GetBlockCoordinate(LayoutBlockCoordinate* out, const Math::Vector& position) override {}
    void BlockCoordinateToPosition(Math::Vector* out, const LayoutBlockCoordinate& coordinate) override {}
    // False comes with an unwritten out, so the vector holds no position after this call.
    bool PositionToBlock(const Math::Vector& position, Math::Vector* out) override { return false; }
    bool IsGrid2D() override { return false; }
    void SetGrid2D(bool on) override {}
    void GetBlockMinimum(const LayoutBlockCoordinate& coordinate, Math::Vector* out) override {}
    void GetBlockBounds(const LayoutBlockCoordinate& coordinate, Math::Vector* out) override {}
    ILayoutBlock* CreateBlock(const LayoutBlockCoordinate& coordinate) override { return nullptr; }
    bool ReleaseBlock(ILayoutBlock* block) override { return false; }
    void ReleaseAllBlocks() override {}
    ILayoutBlock* FindBlock(const LayoutBlockCoordinate& coordinate) override { return nullptr; }
    // The const and non-const lookups are separate virtuals. A double that overrides one leaves
    // the other answering null, and for calls made through the double's own type it also hides the
    // overload it did not override.
    const ILayoutBlock* FindBlock(const LayoutBlockCoordinate& coordinate) const override { return nullptr; }
    void CollectBlocksInRange(const LayoutBlockCoordinate& minimum, const LayoutBlockCoordinate& maximum, Calyra::Common::TDynamicPointerArray<ILayoutBlock>* out) override {}
    ILayoutBlock* FindBlockBySerial(std::uint32_t serial) override { return nullptr; }
    std::int32_t GetLoadedBlockCount() override { return 0; }
    ILayoutBlock* GetLoadedBlock(std::int32_t index) override { return nullptr; }
    const ILayoutBlock* GetLoadedBlock(std::int32_t index) const override { return nullptr; }
    // Reports failure without touching the list, so an empty list stays empty and a filled one
    // keeps its old entries.
    bool ReleaseBlockAndCollectRebindable( const LayoutBlockCoordinate& coordinate, Calyra::Common::TDynamicArray<ReleaseBlockAndRebindableInfo_*>* out) override { return false; }
    bool RebuildBlock(const LayoutBlockCoordinate& coordinate) override { return false; }
    // The success flag is left unwritten along with the false result, so it carries no meaning
    // after this call.
    bool RebuildBlockAsync(bool* success, const LayoutBlockCoordinate& coordinate) override { return false; }
    void ResetRebuildBlockAsync() override {}
    bool BuildTimeSliced() override { return false; }
    // TestLayout below answers false for a setup that still needs steps. Read that way, this
    // default stays unfinished however often it is called, and a loop that waits for true would
    // not end; override it before driving a stepped setup.
    bool StepSetup(LayoutResourceNode* node, ILayoutSetupListener* listener, bool* success) override { return false; }
    void BeginSetup(LayoutBinder* binder) override {}
    bool HasBlockRebuildInfo(const LayoutBlockCoordinate& coordinate) override { return false; }
    void GetBlockCoordinates(Calyra::Common::TDynamicArray<LayoutBlockCoordinate>* out) override {}
    const void* GetBlockResource(const LayoutBlockCoordinate& coordinate) override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObjectByTypeAndName(std::int32_t type, const char* name) override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObjectByHashAndName(std::uint32_t hash, const char* name) override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObjectByName(const char* name) override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObjectByKey(TLayAddress_ key) override { return nullptr; }
    void QueryBlocksWithShape(ILayoutQueryShape* shape, std::uintptr_t value) override {}
    void QueryBlocksWithBounds(ILayoutQueryShape* shape, std::uintptr_t value) override {}
    const ILayoutInstanceObject* FindInstanceObjectByKey(TLayAddress_ key) const override { return nullptr; }
    // The answer is a null list, not an empty one, so callers have to test the pointer before
    // walking it.
    LayoutInstanceList* GetInstanceObjectsOfType(std::int32_t type) override { return nullptr; }
    std::uint32_t SumBaseObjectValue(std::int32_t which) override { return 0; }
    std::int32_t GetInstanceCount() override { return 0; }
    void CallEachBaseObject(std::uintptr_t first, std::uintptr_t second) override {}
    void CollectInstances(LayoutInstanceList* out) override {}
    const LayoutInstanceList* GetInstanceObjectsOfType(std::int32_t type) const override { return nullptr; }
    const ILayoutInstanceObject* FindInstanceObjectByName(const char* name) const override { return nullptr; }
    LayoutInstanceIterator* CreateInstanceIterator() override { return nullptr; }
    // Gives index 0 on each call and reserves nothing: the override getters below answer null for
    // that index as for any other.
    std::int32_t AllocateTransformOverride(std::int32_t kind) override { return 0; }
    bool ReleaseTransformOverride(std::int32_t kind, std::int32_t index) override { return false; }
    float* GetTranslationOverride(std::int32_t index) override { return nullptr; }
    void SetTranslationOverride(std::int32_t index, const float* value) override {}
    float* GetScaleOverride(std::int32_t index) override { return nullptr; }
    void SetScaleOverride(std::int32_t index, const float* value) override {}
    float* GetRotationOverride(std::int32_t index) override { return nullptr; }
    void SetRotationOverride(std::int32_t index, const float* value) override {}
    // No folder is made and the folder count stays 0, so the matching destroy calls have nothing
    // to free.
    ILayoutInstanceSharedFolder* CreateSharedFolder() override { return nullptr; }
    void DestroySharedFolder(ILayoutInstanceSharedFolder* folder) override {}
    void DestroyAllSharedFolders() override {}
    std::int32_t GetSharedFolderCount() override { return 0; }
    ILayoutInstanceSharedFolder* GetSharedFolder(std::int32_t index) override { return nullptr; }
    const ILayoutInstanceSharedFolder* GetSharedFolder(std::int32_t index) const override { return nullptr; }
    ILayoutInstanceSharedFolder* FindSharedFolderByName(const char* name) override { return nullptr; }
    const ILayoutInstanceSharedFolder* FindSharedFolderByName(const char* name) const override { return nullptr; }
    ILayoutInstanceSharedFolder* GetRootSharedFolder() override { return nullptr; }
    const ILayoutInstanceSharedFolder* GetRootSharedFolder() const override { return nullptr; }
    void CollectRootFolderInstances(LayoutInstanceList* out) override {}
    const LayoutHeaderInfo* GetHeaderInfo() override { return nullptr; }
    LayoutResourceNode* GetResourceNode() override { return nullptr; }
    std::uint32_t GetLayoutId() override { return 0; }
    // Layouts built on this class have no world unless they override this; a world that creates
    // one is not remembered here.
    ILayoutWorld* GetWorld() override { return nullptr; }
    void GetLayoutOffset(Math::Vector* out) override {}
    bool ContainsPosition(const Math::Vector& position) override { return false; }
    void WorldToLocal(Math::Vector* out, const Math::Vector& position) override {}
    void LocalToWorld(Math::Vector* out, const Math::Vector& position) override {}
    void GetGridBounds(Math::Vector* out) override {}
    std::uint32_t GetSettingsValue() override { return 0; }
    // A count of 0 goes with an untouched out, so the vector must not be read as bounds.
    std::int32_t GetInstanceBounds(Math::Vector* out) override { return 0; }
    std::int32_t GetSettingsCount() override { return 0; }
    std::uint32_t GetSettingsKey(std::int32_t index) override { return 0; }
    std::uint32_t GetSettingsEntryValue(std::int32_t index) override { return 0; }
    std::uint32_t FindSettingsValue(std::uint32_t key) override { return 0; }
    ILayoutDrawEnvContainer* GetDrawEnvContainer() override { return nullptr; }
    const ILayoutDrawEnvContainer* GetDrawEnvContainer() const override { return nullptr; }
    ILayoutEnvironmentInfoController* GetEnvironmentInfoController() override { return nullptr; }
    const ILayoutEnvironmentInfoController* GetEnvironmentInfoController() const override { return nullptr; }
    using NullReferenceOperations<ILayoutManager>::AddListener;
    using NullReferenceOperations<ILayoutManager>::RemoveListener;
    // Declaring this overload would hide the inherited reference-resource pair, which the using
    // declarations above bring back. The listener itself is dropped: the count stays 0 and no
    // event reaches it.
    void AddListener(ILayoutManagerListener* listener) override {}
    bool RemoveListener(ILayoutManagerListener* listener) override { return false; }
    void RemoveAllListeners() override {}
    std::int32_t GetListenerCount() override { return 0; }
    ILayoutManagerListener* GetListener(std::int32_t index) override { return nullptr; }
    LayoutBinder* GetBinder() override { return nullptr; }
    const LayoutBinder* GetBinder() const override { return nullptr; }
    // Ignores the step without reading it, so a null pointer does no harm here, unlike in
    // TestLayout, which dereferences it.
    void Update(const std::uint32_t* step) override {}
    void PostUpdate() override {}
    void RequestPostUpdate() override {}
    void RequestUpdate() override {}
    void BroadcastToInstances(std::uintptr_t value) override {}
    ILayoutInstanceObject* CreateInstanceObject(const LayoutRecordRef& record, ILayoutSetupListener* listener) override { return nullptr; }
    void PrepareDisplay() override {}
    void Dump(ILayoutStringList* lines) override {}
};

// Every operation of ILayoutBlock answering nothing; doubles override what a test needs.
class NullBlock : public ILayoutBlock {
public:
    void PropagateContext(std::uintptr_t word) override {}
    // Null even after SetPosition, which stores nothing. A double placed in code that reads block
    // coordinates has to override this.
    const LayoutBlockCoordinate* GetPosition() override { return nullptr; }
    void SetPosition(const LayoutBlockCoordinate& position) override {}
    std::uint32_t GetId() override { return 0; }
    // The instance is not kept, and the count below remains 0 after any number of calls.
    bool AddInstanceObject(ILayoutInstanceObject* instance) override { return false; }
    std::uint32_t CountInstanceObjectsOfType(std::int32_t type) override { return 0; }
    std::uint32_t GetInstanceObjectCount() override { return 0; }
    bool RemoveInstanceObject(ILayoutInstanceObject* instance) override { return false; }
    void RemoveAllInstanceObjects() override {}
    const ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) const override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObjectByTypeIdCrc(std::int32_t type, const char* id, std::uint32_t crc) override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObjectByIdCrc(const char* id, std::uint32_t crc) override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObjectByTypeId(std::int32_t type, const char* id) override { return nullptr; }
    ILayoutInstanceObject* FindInstanceObjectById(const char* id) override { return nullptr; }
    // False with the list left as it was; the void collectors below likewise add nothing, so
    // callers see only what they put in themselves.
    bool CollectInstanceObjectsInShape(ILayoutQueryRegion* region, InstanceList* list) override { return false; }
    void CollectInstanceObjectsInBox(const Math::Aabb& box, InstanceList* list) override {}
    void CollectInstanceObjectsOfType(std::int32_t type, InstanceList* list) override {}
    void CollectInstanceObjects(InstanceList* list) override {}
    void CollectBaseObjects(BaseObjectList* list, bool all) override {}
    // Each call gives the same false, with no progress kept between calls, so ResetCollectStep has
    // nothing to reset.
    bool CollectBaseObjectsStep(BaseObjectList* list, bool all) override { return false; }
    void ResetCollectStep() override {}
    void AddBlockListener(ILayoutBlockListener* listener) override {}
    void RemoveBlockListener(ILayoutBlockListener* listener) override {}
    void ClearBlockListeners() override {}
    std::uint32_t GetBlockListenerCount() override { return 0; }
    ILayoutBlockListener* GetBlockListener(std::uint32_t index) override { return nullptr; }
    const ILayoutManager* GetLayoutManager() const override { return nullptr; }
    ILayoutManager* GetLayoutManager() override { return nullptr; }
    void SetLayoutManager(ILayoutManager* manager) override {}
    // Merges nothing: the box keeps the extent the caller gave it, and 0 is the number returned
    // with it.
    std::uint32_t MergeInstanceBounds(Math::Aabb* box) override { return 0; }
    bool IsValidPropertyKey(const std::uint32_t* key) override { return false; }
    // Returns null instead of a pointer to a stored value, so the result must not be dereferenced,
    // and a later FindPropertyValue for the same key is null too.
    std::uint32_t* SetPropertyValue(const std::uint32_t& key, const std::uint32_t& value) override { return nullptr; }
    void RemovePropertyValue(const std::uint32_t& key) override {}
    void ClearPropertyValues() override {}
    const std::uint32_t* FindPropertyValue(const std::uint32_t& key) const override { return nullptr; }
    std::uint32_t* FindPropertyValue(const std::uint32_t& key) override { return nullptr; }
    void CollectBusyInstanceObjects(InstanceList* list) override {}
    void RefreshTypeSpec(std::uint32_t step, const char* text) override {}
    void ActivateInstanceObjects() override {}
    void BindResources(ILayoutResourceBindInfo* info) override {}
    void PrepareDisplay(std::uintptr_t value) override {}
    void Dump(Common::ILayoutStringList* lines) override {}
};

// Every operation of ILayoutUnitInfo answering nothing; doubles override what a test needs.
class NullUnitInfo : public ILayoutUnitInfo {
public:
    // Refuses its definition and keeps neither the root nor the layout, so GetRootInstance stays
    // null afterwards.
    bool Initialize(const LayoutRecordRef& definition, ILayoutInstanceObject* root, ILayoutManager* layout, std::uintptr_t word) override { return false; }
    std::int32_t GetUnitId() override { return 0; }
    const char* GetUnitName() override { return nullptr; }
    // Setters and getters do not round-trip here: a value given to SetLocalTranslation is lost,
    // and this leaves the vector unwritten. Rotation and scale behave the same way.
    void GetLocalTranslation(Math::Vector* out) override {}
    void SetLocalTranslation(const Math::Vector& value) override {}
    void GetLocalRotation(Math::Vector* out) override {}
    void SetLocalRotation(const Math::Vector& value) override {}
    void GetLocalScale(Math::Vector* out) override {}
    void SetLocalScale(const Math::Vector& value) override {}
    // The matrix is left as the caller had it and is not set to identity, so code that multiplies
    // by it needs a real override or an initialised matrix.
    void GetLocalMatrix(Math::Matrix44* out) override {}
    void GetParentMatrix(Math::Matrix44* out) override {}
    void SetVisible(bool visible) override {}
    // False even right after SetVisible(true), since no flag is stored.
    bool IsVisible() override { return false; }
    void AddChildUnit(ILayoutUnitInfo* unit) override {}
    void RemoveChildUnit(ILayoutUnitInfo* unit) override {}
    void DestroyChildUnits() override {}
    std::uint32_t GetChildUnitCount() override { return 0; }
    const ILayoutUnitInfo* GetChildUnit(std::uint32_t index) const override { return nullptr; }
    // Paired with the const overload above; a double that has children should override both and
    // the count, or the three will disagree.
    ILayoutUnitInfo* GetChildUnit(std::uint32_t index) override { return nullptr; }
    void AddMember(ILayoutInstanceObject* instance) override {}
    void RemoveMember(ILayoutInstanceObject* instance) override {}
    void RemoveAllMembers() override {}
    std::uint32_t GetMemberCount() override { return 0; }
    const ILayoutInstanceObject* GetMember(std::uint32_t index) const override { return nullptr; }
    ILayoutInstanceObject* GetMember(std::uint32_t index) override { return nullptr; }
    void CreateInstanceTable() override {}
    void DestroyInstanceTable() override {}
    const ILayoutInstanceObject* FindMemberByKey(std::uint32_t key) const override { return nullptr; }
    ILayoutInstanceObject* FindMemberByKey(std::uint32_t key) override { return nullptr; }
    // Nothing is stored under the key, so the key lookups keep answering null after a
    // registration.
    void RegisterMember(std::uint32_t key, ILayoutInstanceObject* instance) override {}
    void UnregisterMember(std::uint32_t key) override {}
    const ILayoutUnitInfo* FindUnitById(std::int32_t id) const override { return nullptr; }
    ILayoutUnitInfo* FindUnitById(std::int32_t id) override { return nullptr; }
    const ILayoutInstanceObject* GetRootInstance() const override { return nullptr; }
    ILayoutInstanceObject* GetRootInstance() override { return nullptr; }
    ILayoutInstanceObject* FindMemberById(const char* id, bool deep) override { return nullptr; }
    // A separate virtual from the one-argument lookups of the same name. Overriding one of the
    // three changes only the calls that resolve to it.
    ILayoutInstanceObject* FindMemberByKey(std::uint32_t key, std::uintptr_t word) override { return nullptr; }
    void CollectBaseObjects(BaseObjectList* list, bool all) override {}
    void AddListener(ILayoutUnitInfoListener* listener) override {}
    void RemoveListener(ILayoutUnitInfoListener* listener) override {}
    void ClearListeners() override {}
    std::uint32_t GetListenerCount() override { return 0; }
    const ILayoutUnitInfoListener* GetListener(std::uint32_t index) const override { return nullptr; }
    ILayoutUnitInfoListener* GetListener(std::uint32_t index) override { return nullptr; }
    void NotifyReleased() override {}
    bool IsTypeSpecBusy() override { return false; }
    void RefreshTypeSpec(std::uint32_t step) override {}
    void SetActive(std::uintptr_t word, bool on) override {}
    void UpdateWorldMatrix(const Math::Matrix44& parent) override {}
    void PropagateContext(std::uintptr_t word, ILayoutBlock* block) override {}
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout::testdoubles

namespace laytest {

namespace L = Varn::Kiva::Engine::Lay::Calyra::Layout;

using Trace = std::vector<std::string>;

// A binder whose one piece of behaviour is to report its own deletion, which lets a test check
// that a layout frees the binder it was given, and when.
struct TestBinder : L::testdoubles::NullReferenceOperations<L::LayoutBinder> {
    // The counter must be non-null and outlive the binder, because the destructor writes through
    // it without a check.
    explicit TestBinder(int* deleted) : deleted_(deleted) {}
    // Adds one to the test's counter. Starting from 0, two binders that share a counter leave it
    // at 2 once both are deleted.
    ~TestBinder() override { ++*deleted_; }
    int* deleted_;
};

// A layout driven by its public fields: a test sets the results beforehand and reads the trace,
// the step count and the rebuilt blocks afterwards. It owns the binder it holds, so binders passed
// in must come from new.
struct TestLayout : L::testdoubles::NullLayoutManager {
    // In each initialiser the outer name is the member and the inner one the parameter. A null
    // trace is accepted by the destructor alone; the other recording methods write to it
    // unchecked.
    TestLayout(std::uint32_t id, Trace* trace) : id(id), trace(trace) {}
    ~TestLayout() override {
        // Written before the binder is freed, so the trace line exists by the time a TestBinder
        // counts its deletion.
        if (trace) trace->push_back("delete " + std::to_string(id));
        // Releases whatever SetupWithBinder or BeginSetup left here; deleting null does nothing
        // when neither was called.
        delete binder;
    }
    // Looks only at the preset result. A null node passes here, while SetupWithBinder turns it
    // down.
    bool SetupFromNode(L::LayoutResourceNode*, L::ILayoutSetupListener*) override { return setupResult; }
    bool SetupWithBinder(L::LayoutResourceNode* node, L::LayoutBinder* b, L::ILayoutSetupListener*) override {
        // The binder is taken before the outcome is known, so it belongs to the layout even when
        // setup fails, and the caller must not delete it.
        binder = b;
        // Succeeds only if the test asked for success and the node is non-null; the node is
        // tested, not read.
        return setupResult && node;
    }
    void Finalize() override { trace->push_back("finalize " + std::to_string(id)); }
    bool RebuildBlock(const L::LayoutBlockCoordinate& c) override {
        // Keeps a copy of each coordinate in call order, repeats included, so a test can compare
        // the exact sequence of requests.
        rebuilt.push_back(c);
        return true;
    }
    bool StepSetup(L::LayoutResourceNode*, L::ILayoutSetupListener*, bool* success) override {
        // Counted before the comparison, so the current call is included. With stepsNeeded at 3,
        // calls one and two return false and the third returns true; with 1 or less the first call
        // finishes.
        ++steps;
        // While unfinished, the success flag is left unwritten, so callers may read it only after
        // a true return.
        if (steps < stepsNeeded) return false;
        *success = setupResult;
        // True means finished, not successful: a setup preset to fail also returns true here, with
        // success set to false. The count is not reset, so further calls finish at once.
        return true;
    }
    void BeginSetup(L::LayoutBinder* b) override {
        // Frees the binder held so far before the new one takes its place, so starting again with
        // another binder does not leak the first. The step count is left alone.
        delete binder;
        binder = b;
    }
    void GetBlockCoordinates(Varn::Kiva::Engine::Lay::Calyra::Common::TDynamicArray<L::LayoutBlockCoordinate>* out)
        override {
        // Sized first because the loop assigns by index. What the array held before is replaced by
        // exactly three entries.
        out->Resize(3);
        // Gives the triples 0,0,0 then 1,0,-1 then 2,0,-2, distinct and with a negative component.
        // The casts are needed because braces do not allow an int variable to narrow to 16 bits.
        for (int i = 0; i < 3; ++i) (*out)[std::size_t(i)] = L::LayoutBlockCoordinate{std::int16_t(i), 0, std::int16_t(-i)};
    }
    std::uint32_t GetLayoutId() override { return id; }
    // The position is ignored: the preset flag decides, so a test picks which layout claims a
    // point without setting up any geometry.
    bool ContainsPosition(const Varn::Kiva::Engine::Math::Vector&) override { return contains; }
    // Reads the step value at the time of the call, so the pointer must be valid. Layout 2 given a
    // step of 5 writes "update 2 5".
    void Update(const std::uint32_t* step) override { trace->push_back("update " + std::to_string(id) + " " + std::to_string(*step)); }
    void PostUpdate() override { trace->push_back("post " + std::to_string(id)); }
    void BroadcastToInstances(std::uintptr_t value) override {
        // The value is written in decimal, so layout 1 given 0x10 records "broadcast 1 16".
        trace->push_back("broadcast " + std::to_string(id) + " " + std::to_string(value));
    }
    void PrepareDisplay() override { trace->push_back("prepare " + std::to_string(id)); }

    std::uint32_t id;
    // Borrowed from the test and usually common to several doubles, so it must outlive the layout,
    // whose destructor still writes to it.
    Trace* trace;
    L::LayoutBinder* binder = nullptr;
    // Shared by the plain, binder and stepped setups; in the stepped one it is reported through
    // the success flag on the final call.
    bool setupResult = true;
    bool contains = false;
    int steps = 0;
    int stepsNeeded = 1;
    std::vector<L::LayoutBlockCoordinate> rebuilt;
};

// Makes TestLayouts numbered from 1 (or none once `refuse` is set) and deletes them.
struct LayoutCore : L::ILayoutObjectFactoryCore {
    // The trace is handed on to each layout made, so it has to outlive them as well as the core.
    explicit LayoutCore(Trace* t) : trace(t) {}
    // Layouts are the one kind of object this core makes. The other creators answer null, and
    // their destroy partners are empty because there is nothing of theirs to free.
    L::ILayoutInstanceObject* CreateInstanceObject(const L::LayoutRecordRef&) override { return nullptr; }
    void DestroyInstanceObject(L::ILayoutInstanceObject*) override {}
    L::ILayoutInstanceObjectProperty* CreateInstanceObjectProperty(std::int32_t) override { return nullptr; }
    void DestroyInstanceObjectProperty(L::ILayoutInstanceObjectProperty*) override {}
    L::ILayoutUnitInfo* CreateUnitInfo() override { return nullptr; }
    void DestroyUnitInfo(L::ILayoutUnitInfo*) override {}
    L::ILayoutInstanceSharedFolder* CreateSharedFolder() override { return nullptr; }
    void DestroySharedFolder(L::ILayoutInstanceSharedFolder*) override {}
    L::ILayoutBaseObject* CreateBaseObject(std::int32_t) override { return nullptr; }
    void DestroyBaseObject(L::ILayoutBaseObject*) override {}
    L::ILayoutBaseObjectManager* CreateBaseObjectManager() override { return nullptr; }
    void DestroyBaseObjectManager(L::ILayoutBaseObjectManager*) override {}
    L::ILayoutBlock* CreateBlock() override { return nullptr; }
    void DestroyBlock(L::ILayoutBlock*) override {}
    L::ILayoutBlockManager* CreateBlockManager() override { return nullptr; }
    void DestroyBlockManager(L::ILayoutBlockManager*) override {}
    L::ILayoutManager* CreateLayout(L::ILayoutWorld*) override {
        // Leaves before the counter moves, so a refusal uses up no number: a layout, a refusal and
        // another layout give ids 1 and 2. The last pointer also keeps its earlier value.
        if (refuse) return nullptr;
        // Incremented before use, so made is both the id of the newest layout and the number
        // created so far. The world argument is not passed on.
        auto* layout = new TestLayout(++made, trace);
        // The settings are copied at creation. Changing them on the core later affects only
        // layouts made afterwards; an existing one is changed through its own fields.
        layout->stepsNeeded = stepsNeeded;
        layout->setupResult = setupResult;
        // Lets a test reach the concrete double behind the interface pointer that the code under
        // test received.
        last = layout;
        return layout;
    }
    // Deletes through the interface; the virtual destructor runs TestLayout's own, which records
    // the deletion and frees the binder. Null is harmless.
    void DestroyLayout(L::ILayoutManager* layout) override { delete layout; }

    Trace* trace;
    std::uint32_t made = 0;
    bool refuse = false;
    int stepsNeeded = 1;
    bool setupResult = true;
    // Not an owner, and not cleared by DestroyLayout, so it may be used only while that layout is
    // still alive.
    TestLayout* last = nullptr;
};

// Writes world events into the same trace as the layouts, so the order of the lines shows how
// listener calls fall between layout calls.
struct RecordingListener : L::ILayoutWorldListener {
    // The text is copied into a string, so it need not stay alive but must not be null. Separate
    // names tell several listeners on one trace apart.
    explicit RecordingListener(Trace* t, const char* name = "listener") : trace(t), name(name) {}
    // Here name is the string member, which is what makes the joining work. A listener called "a"
    // given a step of 3 writes "a before 3".
    void OnBeforeUpdate(const std::uint32_t* step) override { trace->push_back(name + " before " + std::to_string(*step)); }
    void OnAfterUpdate(const std::uint32_t* step) override { trace->push_back(name + " after " + std::to_string(*step)); }
    void OnAfterPrepareDisplay() override { trace->push_back(name + " prepared"); }
    void OnAfterDisplay() override { trace->push_back(name + " displayed"); }
    void OnLayoutRemoved(L::ILayoutWorld*, L::ILayoutManager* layout) override {
        // Asks the layout for its id, so the layout must still be alive during this call; the
        // world pointer is not used.
        trace->push_back(name + " removed " + std::to_string(layout->GetLayoutId()));
    }
    // Records the event without touching the world, so it does not depend on how much of the world
    // is still intact.
    void OnWorldDestroyed(L::LayoutWorld*) override { trace->push_back(name + " world destroyed"); }
    Trace* trace;
    std::string name;
};

}  // namespace laytest
