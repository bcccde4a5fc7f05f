// Builds the blocks of a loaded layout into live instances and releases them again: whole
// layouts one block step per call (the scene's loading steps), single blocks, queued block
// loaders, the binding of base objects' resources, and streaming around a reference position
// through three states driven by RunStreaming. No lock: every operation runs on its caller's
// thread (the frame thread).
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutManager;
class ILayoutBaseObject;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout

namespace Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap {

using Coordinate = Calyra::Layout::LayoutBlockCoordinate;
using BindInfo = Calyra::Layout::ILayoutResourceBindInfo;

class LayToolSeamlessMapController;

// A block the controller was asked to build later.
class LayToolLayoutBlockLoader : public Memory::Object {
public:
    void Initialize() {
        Started = 0;
        Countdown = 1;
    }
    // Copies the fields; false, with one line, when the layout is missing or the block has
    // no data.
    bool Setup(std::uint32_t layoutId, const Coordinate& coordinate, std::uint8_t startDelay);
    void Start() {
        if (Started) return;
        Started = 1;
        Countdown = StartDelay;
    }

    std::uint32_t LayoutId = 0;
    Coordinate Coordinate_{};
    std::uint8_t StartDelay = 0;
    std::uint32_t Started = 0;
    std::uint8_t Countdown = 0;
};

// The bind info of asynchronous building: resources come from the scene's finder only.
// Unlike the simple bind info's answer, a resource not found still occupies its index as a
// null node (its failure answer stays -1), so node i always answers the base object's
// request i.
class _LayToolFindResourceBindInfo : public Calyra::LayoutMemoryObject, public BindInfo {
public:
    // Appends the node, null too; -1 for a null node (or storage that cannot grow).
    std::int32_t AddResource(ResourceNode* node) override;
    std::int32_t FindResource(const char* id, std::uint32_t type, std::uintptr_t owner) override;
    void SetUserData(std::uintptr_t word) override { UserData = word; }
    std::uintptr_t GetUserData() override { return UserData; }
    std::uint32_t GetBoundNodeCount() override { return std::uint32_t(Resources.GetCount()); }
    ResourceNode* GetBoundNode(std::uint32_t index) override;
    ResourceNode* GetBoundNodeAt(std::uint32_t index) override { return GetBoundNode(index); }
    void ClearResources() override { Resources.Resize(0); }
    bool IsUsable() override { return true; }

    std::uintptr_t UserData = 0;
    Calyra::Common::TDynamicPointerArray<ResourceNode> Resources;
    std::uint32_t LayoutId = 0;
};

// A streaming state; the runner calls Update each tick and replaces a finished state.
class ILayToolSeamlessMapControllerState : public Memory::Object {
public:
    ~ILayToolSeamlessMapControllerState() override = default;
    virtual void OnEnter() = 0;
    virtual void OnExit() = 0;
    virtual std::int32_t GetStateType() = 0;
    virtual bool IsFinished() = 0;
    virtual ILayToolSeamlessMapControllerState* CreateNextState() = 0;
    virtual void Update(std::uintptr_t argument) = 0;
};

class LayToolSeamlessMapController {
public:
    struct Settings {
        std::uint8_t Flags = 0x0E;  // bit 0 streaming on; bits 3-4 reference-position mode
        std::uint16_t LoadInterval = 10;
        std::uint16_t ReleaseInterval = 60;
        float UnloadRadius = 200.0f;
    };

    LayToolSeamlessMapController();  // starts in the asynchronous gathering state
    ~LayToolSeamlessMapController();
    LayToolSeamlessMapController(const LayToolSeamlessMapController&) = delete;
    LayToolSeamlessMapController& operator=(const LayToolSeamlessMapController&) = delete;

    // One block step of the layout's next block per call (or every block queued as a loader);
    // true once the sequence is over. *allOk reports this call only.
    bool LoadLayoutBlocks(bool* allOk, std::uint32_t layoutId, bool useLoaders);
    // One step of the three-step build; true when the block is finished, either way.
    bool BuildBlockStep(bool* blockOk, std::uint32_t layoutId, const Coordinate& coordinate, BindInfo* info);
    bool BuildBlock(std::uint32_t layoutId, const Coordinate& coordinate, BindInfo* info);
    bool BuildBlockWithSimpleBind(std::uint32_t layoutId, const Coordinate& coordinate);
    bool UnloadBlock(std::uint32_t layoutId, const Coordinate& coordinate);
    bool AddBlockLoader(std::uint32_t layoutId, const Coordinate& coordinate);
    LayToolLayoutBlockLoader* FindBlockLoader(std::uint32_t layoutId, const Coordinate& coordinate);
    void DeleteBlockLoaders();
    bool BindBaseObjectResources(std::uint32_t layoutId, Calyra::Layout::ILayoutBaseObject* object,
                                 std::uintptr_t userWord);
    bool UnbindBaseObjectResources(std::uint32_t layoutId, Calyra::Layout::ILayoutBaseObject* object);
    // Types 0 (synchronous), 1 (asynchronous gathering), 2 (loading resources); any other
    // type stops the program.
    static ILayToolSeamlessMapControllerState* CreateState(std::int32_t type, LayToolSeamlessMapController* owner);
    // Mode 1: the scene's main camera position; other modes: SetReferencePosition's.
    void GetReferencePosition(std::uint32_t mode, Math::Vector* out);
    void SetReferencePosition(const Math::Vector& position) { referencePosition_ = position; }

    // One streaming tick: the current state's Update; a finished state with a successor is
    // left (OnExit), deleted and replaced, and the new one entered (OnEnter). A finished state
    // without successor stays current. Then each queued loader counts down; when the first
    // expired loader's block is finished (one BuildBlockStep per tick) the loader is freed.
    void RunStreaming(std::uintptr_t argument = 0);
    ILayToolSeamlessMapControllerState* GetCurrentState() { return CurrentState; }

    std::uint32_t BlocksDone = 0;
    std::uint32_t BuildStep = 0;
    Calyra::Layout::ILayoutManager* BuildingLayout = nullptr;
    Calyra::Layout::ILayoutBlock* BuildingBlock = nullptr;
    Settings settings;
    ILayToolSeamlessMapControllerState* CurrentState = nullptr;
    Calyra::Common::TDynamicPointerArray<LayToolLayoutBlockLoader> Loaders;

private:
    void RunLoaders();
    Math::Vector referencePosition_{0.0f, 0.0f, 0.0f, 1.0f};
    LayToolLayoutBlockLoader* runningLoader_ = nullptr;
};

// The layout of that id in the layout system's world; null without one.
Calyra::Layout::ILayoutManager* FindLayout(std::uint32_t layoutId);
// Looks up every resource of each base object through the bind info (owner: the layout's
// resource node), logs each failure, hands the bind info to the layout and empties it.
void BindBaseObjects(Calyra::Layout::ILayoutManager* layout, Calyra::Layout::ILayoutBaseObject* const* objects,
                     std::size_t count, BindInfo* info);

}  // namespace Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap
