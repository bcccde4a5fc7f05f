/*
 * Binds a mesh's skinning envelopes to the joints of a skeleton and sends their matrices to the
 * vertex shader. Initialize does the name search once and stores pointers to the skeleton's matrix
 * records. UploadPalette then reads the matrices through those pointers, so it sends what the
 * records hold at that moment. The skeleton must therefore outlive the collector's use of it, or
 * Initialize must run again.
 */
#include <Kiva/Engine/Dw/Renderer/MatrixCollector.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/gpu/Gpu.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Math::Matrix44;

MatrixCollector::~MatrixCollector() { Release(); }

// Arrays taken from fixed memory are only forgotten, not freed here. Setting owned_ back to true
// matters because the heap branch of Initialize relies on it.
void MatrixCollector::Release() {
    if (owned_) {
        Mem::FreeBlock(matrices_);
        Mem::FreeBlock(indices_);
    }
    matrices_ = nullptr;
    indices_ = nullptr;
    count_ = 0;
    owned_ = true;
}

void MatrixCollector::Initialize(const Mesh* mesh, const DrawableObject* drawable) {
    // Drops the arrays of an earlier call, so the collector can be initialized again for another
    // mesh. Release leaves the two skeleton pointers alone, hence the resets that follow.
    Release();
    skeleton_ = nullptr;
    firstJoint_ = nullptr;
    const std::int32_t n = mesh ? std::int32_t(mesh->envelopes.size()) : 0;
    if (n <= 0) return;

    if (IsFixedMemoryActive()) {
        owned_ = false;
        matrices_ = static_cast<SceneGraph::JointMatrix**>(AllocateFromFixedMemory(sizeof(void*) * std::size_t(n), 16));
        indices_ = static_cast<std::int16_t*>(AllocateFromFixedMemory(sizeof(std::int16_t) * std::size_t(n), 16));
    } else {
        const Mem::AllocTag tag = Mem::MakeTag("Kiva.Dw.Renderer.MemoryObject");
        matrices_ = static_cast<SceneGraph::JointMatrix**>(MemorySpace()->Allocate(sizeof(void*) * std::size_t(n), tag));
        indices_ = static_cast<std::int16_t*>(MemorySpace()->Allocate(sizeof(std::int16_t) * std::size_t(n), tag));
    }
    if (!matrices_ || !indices_) {
        // Without its arrays the mesh draws with no palette rather than through null.
        Report(2, "!!! Error !!! no memory for the %d skinning matrices of mesh '%s'\n", n, mesh->name.c_str());
        Release();
        return;
    }
    count_ = n;
    // Null and -1 mark an entry without a joint. They are set before the skeleton is looked at,
    // because the return below for a missing skeleton leaves count_ at n.
    for (std::int32_t j = 0; j < n; ++j) {
        matrices_[j] = nullptr;
        indices_[j] = -1;
    }
    // Only the upload is cut short; count_ and both arrays still cover all n envelopes.
    if (n > kMaxPaletteMatrices)
        Report(2, "!!! Error !!! mesh '%s' has %d skinning envelopes; only the first %d are uploaded\n",
               mesh->name.c_str(), n, kMaxPaletteMatrices);

    const SceneGraph::CharacterSkeletonNode* node = drawable ? drawable->GetSkeleton() : nullptr;
    const SceneGraph::Skeleton* skeleton = node ? node->GetSkeleton() : nullptr;
    if (!skeleton) return;
    skeleton_ = skeleton;
    if (skeleton->GetJointCount() > 0) firstJoint_ = skeleton->GetMatrixRecord(0);

    for (std::int32_t j = 0; j < n; ++j) {
        const char* name = mesh->envelopes[std::size_t(j)].jointName;
        const std::int16_t k = name ? skeleton->FindJointIndex(name) : std::int16_t(-1);
        // Skips the entry without closing the gap: if the second of three joints is missing, the
        // indices become k0, -1, k2 and the third matrix keeps slot 2, where the upload expects
        // it.
        if (k < 0 || k >= skeleton->GetJointCount()) {
            Report(4,
                   "dw/Kiva/Engine/Dw/Renderer/MatrixCollector(118): "
                   "[Varn::Kiva::Engine::Dw::Renderer::MatrixCollector::Initialize]"
                   "スキニング用のマトリクスが見つかりません[%s]\n",
                   name ? name : "");
            continue;
        }
        // The record is referenced and not copied, which spares a new search when the joint moves.
        matrices_[j] = skeleton->GetMatrixRecord(k);
        indices_[j] = k;
    }
}

Matrix44 MatrixCollector::GetRootMatrix() const {
    if (firstJoint_) return firstJoint_->model;
    Matrix44 m;
    m.setIdentity();
    return m;
}

void MatrixCollector::UploadPalette() const {
    ::plat::gpu::Device* device = RenderInterface::GetDevice();
    if (!device) return;
    // Entry 47 is the last one sent and fills registers 162 to 164; a further one would overwrite
    // the constants that begin at 165.
    const std::int32_t n = count_ < kMaxPaletteMatrices ? count_ : kMaxPaletteMatrices;
    for (std::int32_t i = 0; i < n; ++i) {
        if (!matrices_[i]) continue;
        // Three registers per matrix, one for each row: entry 2 starts at 21 + 6 = 27.
        device->SetVertexShaderConstantF(kPaletteRegister + 3u * std::uint32_t(i), &matrices_[i]->skinning.row[0].x, 3);
    }
}

void MatrixCollector::SetSkinningSwitch(bool on) {
    const std::int32_t value = on ? 1 : 0;
    if (::plat::gpu::Device* device = RenderInterface::GetDevice()) device->SetVertexShaderConstantB(0, &value, 1);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
