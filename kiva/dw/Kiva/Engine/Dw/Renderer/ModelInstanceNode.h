// A placed part of a model: one draw tag per mesh of its mesh container, the link to a joint
// of the drawable's skeleton, colours and visibility, and the pass entry points the drawable
// forwards. Lives in its drawable's contiguous instance array; its tag arrays come from the
// open fixed-memory arena or the renderer space. Built on the loading thread, drawn on the
// drawing thread.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/MatrixCollector.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Dw/SceneGraph/TransformNode.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawableObject;
class DrawTagQueue;
class LightNode;
using LightGroup = std::vector<LightNode*>;
class MeshContainer;
class MaterialAnimationContainer;
class CellGridBatch;
class ModelResourceNode;

class ModelInstanceNode : public SceneGraph::IAttributeAccessor {
public:
    // The skinning matrices of one mesh; one per mesh, skinned or not.
    struct MeshInfo : public DwRendererFixedMemoryObject {
        MatrixCollector collector;
        void* value = nullptr;
    };

    static constexpr std::uint32_t kPartNameCapacity = 32;
    static constexpr std::int32_t kMaxLightGroups = 4;

    ModelInstanceNode();
    ~ModelInstanceNode() override;
    ModelInstanceNode(const ModelInstanceNode&) = delete;
    ModelInstanceNode& operator=(const ModelInstanceNode&) = delete;

    const char* GetName() const override;
    bool GetAttribute(const char*, float*) const override { return false; }
    // Stores the value in the instance's material animation, made on first use; always false.
    bool SetAttribute(const char* name, float value) override;
    // The material animation over the context's current material, both stages; nothing
    // before the first SetAttribute.
    void ApplyMaterialAnimation() const;
    const MaterialAnimationContainer* GetMaterialAnimation() const { return animation_; }

    // One tag per mesh of container. When the tag arrays cannot be had the instance has no
    // tags (reported); every mesh whose tag gets no material later is reported by
    // BindMaterials.
    void Build(const MeshContainer* container, DrawableObject* drawable);
    // The model the instance comes from, set before Build: with a valid cell grid the
    // instance is a batch instance, one tag drawn through a CellGridBatch.
    void SetModelResource(const ModelResourceNode* model) { model_ = model; }
    bool IsBatchInstance() const;
    // Each enabled, visible tag with a batch collects its visible cells.
    void PrepareBatches();
    void SetName(const char* text);
    // Stores the joint record whose matrix places the instance.
    void SetLink(const ::Varn::Kiva::Engine::Math::Matrix44* linkMatrix) { link_ = linkMatrix; }
    void SetAuxiliaryNode(const void* record) { auxiliary_ = record; }
    // Ignored once four are held.
    void AddLightGroup(const LightGroup* group);
    const LightGroup* GetLightGroup(std::int32_t i) const { return i >= 0 && i < lightGroupCount_ ? lightGroups_[i] : nullptr; }
    std::int32_t GetLightGroupCount() const { return lightGroupCount_; }
    // Binds each tag to the first of the drawable's material instances that matches its mesh;
    // null slots are skipped. A tag left unbound is never drawn, and is reported once.
    void BindMaterials(DrawableObject* drawable);
    DrawableObject* GetDrawable() const { return drawable_; }

    // The collector of that mesh when the mesh is skinned; else null.
    const MatrixCollector* GetSkinMatrices(std::int32_t meshIndex) const;
    std::uint32_t GetMeshInfoCount() const { return meshInfoCount_; }
    const MeshContainer* GetContainer() const { return container_; }
    // The link matrix record, or null.
    const ::Varn::Kiva::Engine::Math::Matrix44* GetLink() const { return link_; }
    std::uint8_t GetPartFlag() const { return partFlag_; }

    MeshDrawTag* GetDrawTag(std::uint32_t i) const { return i < tagCount_ ? tags_[i] : nullptr; }
    std::uint32_t GetDrawTagCount() const { return tagCount_; }
    // The mesh container's part name; null without one.
    const char* GetModelName() const;
    const char* GetPartName() const { return partName_; }
    ::Varn::Kiva::Engine::Math::Matrix44 GetLinkMatrix() const;
    ::Varn::Kiva::Engine::Math::Aabb GetBounds() const;
    void UpdateBounds();

    void SetGroupVisible(std::uint32_t mask);
    // True for an instance without tags; *firstHidden gets the first hidden tag, else -1.
    bool IsAllVisible(std::int32_t* firstHidden = nullptr) const;
    void SetColorGroupColor(const float colour[4], std::uint32_t mask);
    void SetColorGroupAlpha(float alpha, std::uint32_t mask);
    float GetColorGroupAlpha(std::uint32_t group) const;
    void SetInstanceColor(const float colour[4], std::uint32_t mask);
    void SetInstanceAlpha(float alpha, std::uint32_t mask);
    float GetInstanceAlpha(std::uint32_t mask) const;

    // Pass entry points: nothing unless (the context's pass mask AND passMask) equals its
    // pass value.
    void Draw();
    void DrawShadow();
    void DrawPrepass();
    void Enqueue(DrawTagQueue* queue);

    std::uint32_t recordValue = 0;
    std::uint32_t passMask = 15;
    float shadowDepthOffset = 0.0f;
    std::uint8_t instanceGroup = 0;
    float alpha = 1.0f;
    std::uint8_t drawableFlag = 0;
    float colourCorrection[4] = {1, 1, 1, 1};
    float colourCorrectionAlpha = 0.0f;
    float colourCorrectionLuminance = 1.0f;

private:
    bool PassTakesPart() const;
    void ReleaseTags();
    void BuildMeshInfos();
    void ReleaseMeshInfos();
    void DestroyAnimation();

    MaterialAnimationContainer* animation_ = nullptr;
    bool animationInArena_ = false;
    const ModelResourceNode* model_ = nullptr;
    CellGridBatch* batch_ = nullptr;
    bool batchInArena_ = false;

    const LightGroup* lightGroups_[kMaxLightGroups] = {};
    std::int32_t lightGroupCount_ = 0;
    char partName_[kPartNameCapacity] = {};
    SceneGraph::NodeName name_{};
    std::uint16_t containerValueA_ = 0, containerValueB_ = 0;
    DrawableObject* drawable_ = nullptr;
    const MeshContainer* container_ = nullptr;
    MeshInfo* meshInfos_ = nullptr;
    std::uint32_t meshInfoCount_ = 0;
    bool meshInfosOwned_ = true;
    MeshDrawTag** tags_ = nullptr;
    MeshDrawTag* tagStorage_ = nullptr;
    std::uint32_t tagCount_ = 0;
    bool storageOwned_ = false;
    const ::Varn::Kiva::Engine::Math::Matrix44* link_ = nullptr;
    const void* auxiliary_ = nullptr;
    std::uint8_t partFlag_ = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
