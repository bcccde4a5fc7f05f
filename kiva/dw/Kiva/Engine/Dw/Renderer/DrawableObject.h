// The drawable of a model: its placed parts (one contiguous array of model instances), the
// character skeleton that animates them, the material instances, the light nodes and light
// groups, its bounds and the mesh-group visibility. Each pass forwards to every instance.
// Main thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceNode.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class CharacterSkeletonNode;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawableNodeController;
class MeshDrawTag;
class MaterialInstanceNode;
class MaterialPackNode;
class MaterialResourceNode;
struct TextureCandidate;

class DrawableObject : public SceneGraph::NodeTrait<DrawableObject, DrawableNode> {
public:
    static SceneGraph::NodeTypeInfo typeInfo;

    enum StorageFlags : std::uint8_t {
        kSkeletonInArena = 0x1,
        kInstancesInArena = 0x2,
        kMaterialsInArena = 0x4,
        kFreeMaterialPacks = 0x8,
        kLightsInArena = 0x20,
    };
    static constexpr std::uint32_t kNodeFlag = 0x80;

    DrawableObject();
    ~DrawableObject() override;

    // Publish the lights and probe state, then forward to every instance.
    void Draw() override;
    void DrawShadow() override;
    void DrawPrepass() override;
    void Enqueue(DrawTagQueue* queue) override;
    // Every instance's batches collect their visible cells for this frame.
    void PrepareBatches();
    // Root matrix = world matrix, then every joint's matrices.
    void UpdateSkeleton() override;
    void DrawSkeletonDebug() override;
    // The joint "sh_ref_point", else shJoint, else the world matrix's translation (w = 1).
    ::Varn::Kiva::Engine::Math::Vector GetReferencePoint() const override;

    // The last draw tick in milliseconds x 1000 (the gathering frame's stamp); 0 before any.
    std::uint64_t GetLastDrawTick() const;

    void SetCode(const char* text);
    const char* GetCode() const { return code_; }

    // The instance array: count default instances, from the open arena or the renderer
    // space. False (no instances, reported) when memory cannot be had.
    bool CreateInstances(std::int32_t count);
    std::int32_t GetInstanceCount() const { return instanceCount_; }
    ModelInstanceNode* GetInstance(std::int32_t i) const {
        return i >= 0 && i < instanceCount_ ? instances_ + i : nullptr;
    }
    // The material instances: count slots, each made over its resource (null resources and
    // failed allocations leave null slots). False (none, reported) when the slot array
    // cannot be had.
    // Each instance gets its animation container, its material's textures bound from the
    // candidates, its parameter indices and its texture instances.
    bool CreateMaterialInstances(std::int32_t count, MaterialResourceNode* const* resources,
                                 const TextureCandidate* textures = nullptr, std::int32_t textureCount = 0);
    std::int32_t GetMaterialInstanceCount() const { return materialInstanceCount_; }
    MaterialInstanceNode* GetMaterialInstance(std::int32_t i) const {
        return i >= 0 && i < materialInstanceCount_ ? materialInstances_[i] : nullptr;
    }

    // Takes the skeleton node (destroyed with the drawable); a skeleton held before is destroyed.
    void SetSkeleton(SceneGraph::CharacterSkeletonNode* skeleton);
    SceneGraph::CharacterSkeletonNode* GetSkeleton() const { return skeleton_; }
    // Takes one reference of each light (releasing those held); empty entries stay null.
    void SetLights(LightNode* const* lights, std::int32_t count);
    // count empty light slots (the model's light count), releasing those held and
    // forgetting the light groups.
    void ResizeLights(std::int32_t count);
    // Puts light in slot number with one reference. With joint >= 0 the light follows that
    // joint of the skeleton (its attachment is refreshed by UpdateSkeleton); inArena: the
    // light was placed in the fixed-memory arena and is ended by its destructor.
    bool PlaceLight(std::int32_t number, LightNode* light, std::int32_t joint, bool inArena);
    std::int32_t GetLightCount() const { return lightCount_; }
    LightNode* GetLight(std::int32_t i) const { return i >= 0 && i < lightCount_ ? lights_[std::size_t(i)] : nullptr; }
    // Light groups are owned by the drawable.
    void AddLightGroup(const std::vector<LightNode*>& group) { lightGroups_.push_back(group); }
    std::int32_t GetLightGroupCount() const { return std::int32_t(lightGroups_.size()); }
    const LightGroup* GetLightGroup(std::int32_t i) const {
        return i >= 0 && i < GetLightGroupCount() ? &lightGroups_[std::size_t(i)] : nullptr;
    }

    // The material packs found with the model's resources (not owned).
    void SetMaterialPacks(const std::vector<MaterialPackNode*>& packs) { materialPacks_ = packs; }
    const std::vector<MaterialPackNode*>& GetMaterialPacks() const { return materialPacks_; }

    void SetDrawableFlag(std::uint8_t flag);
    // The animated flag of every mesh of every instance.
    void SetMeshAnimated(bool on);
    void SetMeshGroupVisibility(std::uint32_t mask);
    std::uint32_t GetMeshGroupVisibility() const;
    void SetGroupColour(const float colour[4], std::uint32_t mask);
    void SetGroupAlpha(float alpha, std::uint32_t mask);
    void SetInstanceGroupColour(const float colour[4], std::uint32_t mask);
    void SetInstanceGroupAlpha(float alpha, std::uint32_t mask);
    void SetInstanceAlpha(float alpha);
    // The drawable's own colour (1, 1, 1, 1 at first); effects tint red, green and blue and
    // leave alpha to the model.
    void SetColour(const float colour[4]) {
        for (int i = 0; i < 4; ++i) colour_[i] = colour[i];
    }
    const float* GetColour() const { return colour_; }
    // Per-mesh material values for the material layers or mesh groups in the mask. The
    // material entries do not keep such values yet: each call does nothing (said once).
    void SetMeshLayerVector(const float value[2], std::uint32_t layerMask);
    void SetMeshGroupVector(const float value[2], std::uint32_t groupMask);
    void SetMeshLayerScalar(float value, std::uint32_t layerMask);
    void SetMeshGroupScalar(float value, std::uint32_t groupMask);
    // The colour-correction record of an instance group: colour, then alpha and luminance.
    struct InstanceValues {
        float colour[4];
        float values[2];
    };
    // Every instance whose group bit is in groupMask takes the record.
    void SetInstanceValues(std::uint32_t groupMask, const InstanceValues& values);
    // False when no instance has that name.
    bool SetAttributeOfInstance(const char* name, const char* attribute, float value);
    ModelInstanceNode* FindInstanceByModelName(const char* name) const;

    // Joint lookup by name: with a second joint table, its entry (with kAttachmentBit) first,
    // then the skeleton's joint, then the table's "KivaDefault" (with the bit); without one
    // only the skeleton. -1 for a null name, no match or no skeleton.
    std::int32_t FindJoint(const char* name) const;
    // The same without the "KivaDefault" fallback.
    std::int32_t FindJointExact(const char* name) const;
    // With the attachment bit the table entry's matrix, else the skeleton joint's world
    // matrix; the drawable's own matrix for an index neither has.
    ::Varn::Kiva::Engine::Math::Matrix44 GetMatrix(std::int32_t index) const;

    void SetMatrix(const ::Varn::Kiva::Engine::Math::Matrix44& m);
    // Union of the instances' boxes; all NaN without instances.
    ::Varn::Kiva::Engine::Math::Aabb GetBounds();
    void UpdateBounds();
    void UpdateWorldBounds();
    void RunOperators();
    void ResetSkeletonAll();
    void ResetSkeletonUndriven();
    // The skeleton's joints, the material animation containers, the light nodes' accessors
    // and the instances, in that order.
    std::vector<SceneGraph::IAttributeAccessor*> GetAttributeTargets() const;

    // What the debug windows read and set of the drawing data. The element-id table is the
    // skeleton node's (empty without one): its count, element i's name (null out of range)
    // and the element number of a name (-1 for none).
    std::int32_t GetElementIdCount() const;
    const char* GetElementIdName(std::int32_t i) const;
    std::int32_t FindElementNumber(const char* name) const;
    // The mesh groups are the placed instances, named by their part; a group's meshes are the
    // instance's draw tags.
    std::int32_t GetMeshGroupCount() const { return instanceCount_; }
    const char* GetMeshGroupName(std::int32_t group) const;
    std::int32_t GetMeshCount(std::int32_t group) const;
    MeshDrawTag* GetMesh(std::int32_t group, std::int32_t mesh) const;
    // The world's element filter: on while some model of the world draws one element only.
    static void SetElementFilter(bool on);
    static bool IsElementFilterOn();

    ::Varn::Kiva::Engine::Math::Matrix44 baseMatrix;
    ::Varn::Kiva::Engine::Math::Aabb localBounds{};
    const void* resourceRoot = nullptr;
    std::int32_t shJoint = -1;
    std::uint8_t rootJoint = 0;
    std::uint8_t storageFlags = 0x18;
    std::uint32_t groupBits = 0;
    bool placedInArena = false;  // ended by its destructor only
    // The element the model draws alone (-1: all of them).
    std::int32_t drawnElement = -1;
    // Bit 4: vertex compression.
    std::uint8_t compression = 0;
    // Set by the layout's drawables: the draw environment's runtime record (pointer-sized,
    // 0 none) and the selector value, which this drawable only keeps.
    std::uintptr_t drawValue = 0;
    std::int32_t selector = 0;
    // The actor whose model this is, and the drawable of the actor it is attached to (null
    // when not attached); neither is owned. The actor keeps both current.
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* ownerActor = nullptr;
    DrawableObject* parentDrawable = nullptr;
    // The second joint table, null when the drawable has none; not owned: whoever installs it
    // keeps it alive while it is installed.
    DrawableNodeController* nodeController = nullptr;

private:
    bool SkeletonDrivesBounds() const;
    ::Varn::Kiva::Engine::Math::Matrix44 RootJointRelative() const;
    void Publish();
    void DestroyInstances();
    void DestroyMaterialInstances();

    char code_[4] = {};
    SceneGraph::CharacterSkeletonNode* skeleton_ = nullptr;
    void ReleaseLights();

    std::vector<LightNode*> lights_;  // one reference each
    std::int32_t lightCount_ = 0;
    // Per light slot: the joint it follows (-1 none) and its attachment record.
    std::vector<std::int32_t> lightJoints_;
    std::vector<LightAttachment> lightAttachments_;
    std::vector<MaterialPackNode*> materialPacks_;
    std::vector<LightGroup> lightGroups_;
    float colour_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    MaterialInstanceNode** materialInstances_ = nullptr;
    std::int32_t materialInstanceCount_ = 0;
    ModelInstanceNode* instances_ = nullptr;
    std::int32_t instanceCount_ = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
