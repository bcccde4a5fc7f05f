// The joint matrices one skinned mesh of a model instance follows: per skinning envelope, the
// matrix record of the joint it names in the drawable's skeleton and that joint's index, found
// once so the palette is uploaded in envelope order each frame without searching.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class Skeleton;
struct JointMatrix;
}  // namespace Varn::Kiva::Engine::Dw::SceneGraph

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawableObject;
class Mesh;

class MatrixCollector : public DwRendererMemoryObject {
public:
    static constexpr std::uint32_t kPaletteRegister = 21;
    // Registers 21 .. 164: from 165 on lie the direction, decoding and wind constants, and
    // vs_3_0 has 256 registers in all.
    static constexpr std::int32_t kMaxPaletteMatrices = 48;

    MatrixCollector() = default;
    ~MatrixCollector() override;
    MatrixCollector(const MatrixCollector&) = delete;
    MatrixCollector& operator=(const MatrixCollector&) = delete;

    // One entry per envelope of mesh, looked up in the drawable's skeleton. A joint the
    // skeleton lacks leaves its entry empty (reported); without a skeleton every entry stays
    // empty. When the arrays cannot be had the collector stays empty (reported).
    void Initialize(const Mesh* mesh, const DrawableObject* drawable);

    std::int32_t GetCount() const { return count_; }
    SceneGraph::JointMatrix* const* GetMatrices() const { return matrices_; }
    const std::int16_t* GetJointIndices() const { return indices_; }
    const SceneGraph::Skeleton* GetSkeleton() const { return skeleton_; }
    const SceneGraph::JointMatrix* GetFirstJoint() const { return firstJoint_; }
    // The first joint's model matrix, or the identity.
    ::Varn::Kiva::Engine::Math::Matrix44 GetRootMatrix() const;

    // Rows 0-2 of each found entry's skinning matrix to registers 21 + 3i .. 23 + 3i, for at
    // most kMaxPaletteMatrices entries; empty entries leave their registers as they were.
    void UploadPalette() const;
    // Vertex boolean register 0: skin matrices are bound for the draw.
    static void SetSkinningSwitch(bool on);

private:
    void Release();

    SceneGraph::JointMatrix* firstJoint_ = nullptr;
    bool owned_ = true;
    std::int32_t count_ = 0;
    SceneGraph::JointMatrix** matrices_ = nullptr;
    std::int16_t* indices_ = nullptr;
    std::vector<std::uint8_t> spare_;
    const SceneGraph::Skeleton* skeleton_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
