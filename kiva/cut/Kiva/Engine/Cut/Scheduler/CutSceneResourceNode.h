// Schedule binaries as scene-graph resource nodes, kept in a movable block of the resource
// separate heap. The kind follows the type code alone: "mcb" motion, "acb" action, anything
// else a full schedule (`MccResourceNode` and `AccResourceNode` are the light kinds, still
// kinds of `CutSceneResourceNode`). The whole image is checked once at creation in its kind's
// form (ScheduleBinary); a node that fails the check exists but has no binary view, and no
// scheduler can be built from it. A full schedule also builds its CutSceneResourceData once
// (the lookup tables every scheduler shares); without it the node has no view either. The
// view and the tables keep offsets, so they follow the block when it moves; the view is
// dropped when the block is released. Light schedulers read the same view, so no
// per-scheduler copy of the tables is needed.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceData.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace SGR = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

ScheduleKind ScheduleKindOf(std::uint32_t typeCode);

class CutSceneResourceNode
    : public ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTrait<CutSceneResourceNode, SGR::ResourceNode>,
      public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo typeInfo;

    // Copies size bytes into a block (alignment 16) the node owns; null when the heap is
    // missing or full or the node cannot be allocated.
    static CutSceneResourceNode* CreateCopy(std::uint32_t typeCode, const void* data, std::uint32_t size,
                                            const char* name);
    // On a block the node never frees; null without a block or when the node cannot be allocated.
    static CutSceneResourceNode* CreateOnBlock(std::uint32_t typeCode,
                                               ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block,
                                               const char* name);
    ~CutSceneResourceNode() override;

    ScheduleKind GetKind() const { return kind_; }
    // The checked view of the schedule in its kind's form; null for a failed check or a
    // released block.
    const ScheduleBinary* GetBinary() const { return binary_.IsOpen() ? &binary_ : nullptr; }
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetBlock() const { return block_; }
    // The full schedule's shared tables, or null (light kinds, refused images).
    const CutSceneResourceData* GetResourceData() const { return data_; }
    CutSceneResourceData* GetResourceData() { return data_; }
    std::int32_t GetMemorySize() const override { return 0; }

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                          std::uint32_t userValue) override;

protected:
    CutSceneResourceNode(ScheduleKind kind, ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block, bool owns);

private:
    static CutSceneResourceNode* Make(ScheduleKind kind, ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block,
                                      bool owns);
    void Initialise(std::uint32_t typeCode, const char* name);

    ScheduleKind kind_;
    bool ownsBlock_;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    ScheduleBinary binary_;
    CutSceneResourceData* data_ = nullptr;
};

// Motion ("mcb") and action ("acb") schedules.
class MccResourceNode final
    : public ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTrait<MccResourceNode, CutSceneResourceNode> {
public:
    static ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo typeInfo;

private:
    friend class CutSceneResourceNode;
    MccResourceNode(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block, bool owns)
        : NodeTrait(ScheduleKind::Motion, block, owns) {}
};

class AccResourceNode final
    : public ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTrait<AccResourceNode, CutSceneResourceNode> {
public:
    static ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo typeInfo;

private:
    friend class CutSceneResourceNode;
    AccResourceNode(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block, bool owns)
        : NodeTrait(ScheduleKind::Action, block, owns) {}
};

class CutSceneResourceNodeFactory final : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SGR::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SGR::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                  ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                  std::int32_t extra) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
