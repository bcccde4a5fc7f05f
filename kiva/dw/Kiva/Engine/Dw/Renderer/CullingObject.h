// The culling object: the scene-graph node every drawable derives from. It carries the
// culling flags that passes and box trees match, the node matrix, the local box and the links
// that chain it into one draw list. Main thread only unless its tree says otherwise.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/SceneGraph/TransformNode.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

class CullingObject : public SceneGraph::NodeTrait<CullingObject, SceneGraph::AttributedNode> {
public:
    static SceneGraph::NodeTypeInfo typeInfo;

    static constexpr std::uint32_t kMoved = 0x2;         // moved since its tree last saw it
    static constexpr std::uint32_t kInTree = 0x40;       // listed in a layer's box tree
    static constexpr std::uint32_t kNeverCulled = 0x200;  // returned whatever the frustum

    CullingObject();
    // Unlinks it from its list.
    ~CullingObject() override;

    bool CopyTransform(const SceneGraph::DagNode*) override { return true; }
    // Centre of the local box (w = 1).
    virtual ::Varn::Kiva::Engine::Math::Vector GetCenter() const;
    // The local box through the node matrix, grown to hold the world centre.
    ::Varn::Kiva::Engine::Math::Aabb WorldBox() const;
    ::Varn::Kiva::Engine::Math::Vector WorldCenter() const;

    // Leaves its list: the neighbours are joined and both links cleared.
    void Unlink();
    // Both unlink other first.
    void InsertAfter(CullingObject* other);
    void InsertBefore(CullingObject* other);

    std::uint32_t flags = 0;
    ::Varn::Kiva::Engine::Math::Matrix44 matrix;
    ::Varn::Kiva::Engine::Math::Aabb localBox{};
    ::Varn::Kiva::Engine::Math::Vector extra{};
    CullingObject* previous = nullptr;
    CullingObject* next = nullptr;
    std::int32_t layerIndex = 0;  // the draw layer that lists it
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
