/*
 * Collects geometry that generators write on the processor each frame, uploads it and draws it.
 * BeginFrame has to come before Draw: it switches to the other buffer set, prepares the culling
 * frustum, runs the visible generators and copies what they wrote into the set's buffers.
 * Generators append through three shared byte counters, reading their write position first and
 * then reserving, since Reserve moves the counters on. Pool and registrants point at each other,
 * and whichever goes first detaches itself from the other.
 */
#include <Kiva/Engine/Dw/Renderer/PropagateMeshPool.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

namespace {
PropagateMeshPool* gPool = nullptr;
// Indexed by block number in the same order as BufferSet::memory and used_: indices, first vertex
// stream, second vertex stream.
constexpr std::uint32_t kBlockSizes[3] = {PropagateMeshPool::kIndexBytes, PropagateMeshPool::kVertex1Bytes,
                                          PropagateMeshPool::kVertex2Bytes};
}  // namespace

PropagateMeshPool* GetPropagateMeshPool() { return gPool; }

// ---- CullingVolume ----

void CullingVolume::Setup(const Math::Matrix44& view, const Math::Matrix44& projection) {
    projection.multiply(viewProjection_, view);  // view first, then the projection
    Math::BuildFrustum(frustum_, viewProjection_);
}

bool CullingVolume::Intersects(const Math::Aabb& box) const {
    // The frustum test takes a centre and half extents instead of corners: a box from 2 to 6 on x
    // becomes centre 4 and half extent 2.
    const Math::Vector centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                              (box.min.z + box.max.z) * 0.5f, 1.0f);
    const Math::Vector half((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                            (box.max.z - box.min.z) * 0.5f, 0.0f);
    return Math::FrustumIntersectsBox(frustum_, centre, half) != 0;
}

// ---- PropagateMeshRegistrant ----

PropagateMeshRegistrant::PropagateMeshRegistrant(PropagateMeshGenerator* generator) : owner(generator) {
    pool = GetPropagateMeshPool();
    if (pool) pool->Register(this);
}

PropagateMeshRegistrant::~PropagateMeshRegistrant() {
    // The pool may have gone first; only the live one is told.
    if (pool && pool == GetPropagateMeshPool()) pool->Unregister(this);
}

void PropagateMeshRegistrant::Draw(PropagateMeshPool& from) {
    if (indexCount == 0) return;
    Math::Aabb bounds;
    // GetBounds comes before Intersects in the chain because it fills the box that Intersects
    // reads. Without an owner, bounds or a frustum the range is drawn unculled.
    if (owner && owner->GetBounds(bounds) && from.GetViewFrustum() && !from.GetViewFrustum()->Intersects(bounds))
        return;
    RI::VertexBuffer *first = nullptr, *second = nullptr;
    // The vertex buffers come from the current set, as does the index buffer that DrawIndexed
    // binds, so the stored offsets refer to data of the same set.
    from.GetCurrentVertexBuffers(first, second);
    RI::renderSetStreamSource(0, first, 0, strides[0]);
    RI::renderSetStreamSource(1, second, 0, strides[1]);
    RI::renderSetVertexDeclaration(declaration);
    from.DrawIndexed(startIndex, indexCount, firstVertex, endVertex);
}

// ---- PropagateMeshPool ----

PropagateMeshPool::PropagateMeshPool(DrawContext& context) : context_(context) {
    heap_ = Alt::GetResourceSeparateHeap();
    for (BufferSet& set : sets_) {
        for (int b = 0; b < 3; ++b) {
            // A failed allocation leaves a null handle and construction goes on. Reserve then
            // refuses any non-zero request for that block.
            set.memory[b] = heap_ ? heap_->AllocateHandle(kBlockSizes[b], kAlignment, kLabel) : nullptr;
            if (!set.memory[b])
                Report(2, "[PropagateMeshPool] no %u-byte block for the propagate meshes: that buffer takes nothing\n",
                       kBlockSizes[b]);
        }
        RI::CreateIndexBuffer(set.indexBuffer, kIndexBytes, 0, 0, 0);
        RI::CreateVertexBuffer(set.vertexBuffer1, kVertex1Bytes, 0, 0);
        RI::CreateVertexBuffer(set.vertexBuffer2, kVertex2Bytes, 0, 0);
    }
    frustum_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer")) CullingVolume();
    scratch_.reserve(kScratchReserve);
    gPool = this;
}

PropagateMeshPool::~PropagateMeshPool() {
    if (gPool == this) gPool = nullptr;
    // Clears the back pointers so that a registrant outliving the pool does not call Unregister on
    // it.
    for (PropagateMeshRegistrant* r : registrants_) r->pool = nullptr;
    for (BufferSet& set : sets_) {
        set.vertexBuffer2.reset();
        set.vertexBuffer1.reset();
        if (heap_) {
            heap_->FreeHandle(set.memory[2]);
            heap_->FreeHandle(set.memory[1]);
        }
        set.indexBuffer.reset();
        if (heap_) heap_->FreeHandle(set.memory[0]);
    }
    delete frustum_;
}

// Registration order is kept, and it is the order in which generators run and registrants draw.
void PropagateMeshPool::Register(PropagateMeshRegistrant* registrant) {
    registrants_.push_back(registrant);
    registrant->pool = this;
}

void PropagateMeshPool::Unregister(PropagateMeshRegistrant* registrant) {
    const auto at = std::find(registrants_.begin(), registrants_.end(), registrant);
    // A registrant that is not in the list changes nothing; erasing at end() would be undefined.
    if (at != registrants_.end()) registrants_.erase(at);
}

// Looks the address up through the handle on every call, for the set in use this frame. Null when
// the block could not be allocated.
std::uint8_t* PropagateMeshPool::Address(int block) const {
    Alt::IHandle* handle = sets_[current_].memory[block];
    return handle ? static_cast<std::uint8_t*>(handle->GetAddress()) : nullptr;
}

bool PropagateMeshPool::Active() const { return context_.propagationEnabled != 0; }

void PropagateMeshPool::CullingRange(float cameraNear, float distance, float& nearOut, float& farOut) {
    // A near plane of 0.1 with distance 50 gives 0.1 to 50. Equal inputs of 5 give 5 to 5.01,
    // which keeps the depth range from being empty when the projection is built.
    nearOut = std::fmin(cameraNear, distance);
    farOut = std::fmax(cameraNear, distance);
    if (farOut - nearOut < 0.01f) farOut += 0.01f;
}

void PropagateMeshPool::BeginFrame() {
    // The flip and the cleared counters happen even with propagation off, so the counters never
    // carry over from an earlier frame.
    current_ = 1 - current_;
    used_[0] = used_[1] = used_[2] = 0;
    if (!Active()) return;

    const Math::Matrix44& p = context_.projection;
    // p[1][1] is the cotangent of half the vertical angle, and this line undoes it. For p[1][1] =
    // 1, atan gives 0.785, so the angle is 3.1416 - 1.5708 = 1.5708, or 90 degrees.
    const float fovY = 3.14159265f - 2.0f * std::atan(p[1][1]);
    const float aspect = p[1][1] / p[0][0];
    // Kept as a float before 1 is taken off, as the projection stored it.
    const float scaledDepth = 2.0f * p[2][2] + 1.0f;
    // Apart from rounding this is p[3][2] / p[2][2]. With p[2][2] = -1.001001 and p[3][2] =
    // -0.1001001 the result is -0.2002 / -2.002, a near plane of 0.1.
    const float cameraNear = 2.0f * p[3][2] / (scaledDepth - 1.0f);
    float nearZ, farZ;
    CullingRange(cameraNear, context_.propagationDistance, nearZ, farZ);
    // Same angle and aspect as the camera, but the depth range is bounded by the propagation
    // distance, so boxes beyond that distance are culled as well.
    Math::makePerspectiveDepth01(cullingProjection_, fovY, aspect, nearZ, farZ);
    if (frustum_) frustum_->Setup(context_.view, cullingProjection_);

    // The frustum is set up before this loop, so a generator that asks for it gets this frame's
    // planes.
    for (PropagateMeshRegistrant* r : registrants_)
        if (r->owner && r->owner->visible) r->owner->Generate(*this);

    // One copy per buffer of only the bytes written.
    BufferSet& set = sets_[current_];
    // A non-zero counter means that Reserve granted room, which it does only for a block that
    // exists, so Address is not null in these three writes.
    if (used_[0] && set.indexBuffer) set.indexBuffer->Write(0, used_[0], Address(0));
    if (used_[1] && set.vertexBuffer1) set.vertexBuffer1->Write(0, used_[1], Address(1));
    if (used_[2] && set.vertexBuffer2) set.vertexBuffer2->Write(0, used_[2], Address(2));
}

PropagateMeshPool::WritePositions PropagateMeshPool::GetWritePositions() {
    WritePositions w;
    w.indexBytesUsed = used_[0];
    w.vertex1BytesUsed = used_[1];
    w.vertex2BytesUsed = used_[2];
    // The counter is in bytes while the pointer is to 16-bit indices: with 600 bytes used, writing
    // starts at index 300. A missing block leaves its pointer null.
    if (std::uint8_t* a = Address(0)) w.indices = reinterpret_cast<std::uint16_t*>(a + used_[0]);
    if (std::uint8_t* a = Address(1)) w.vertices1 = a + used_[1];
    if (std::uint8_t* a = Address(2)) w.vertices2 = a + used_[2];
    return w;
}

bool PropagateMeshPool::Reserve(std::uint32_t indexBytes, std::uint32_t vertex1Bytes, std::uint32_t vertex2Bytes) {
    const std::uint32_t requests[3] = {indexBytes, vertex1Bytes, vertex2Bytes};
    // All three requests are checked before any counter moves, so a refusal leaves no partly
    // reserved piece. With 12000 index bytes used, 288 are left; a request for 300 fails and the
    // vertex counters stay put.
    for (int b = 0; b < 3; ++b) {
        // A block that could not be had has no room at all.
        const std::uint32_t room = sets_[current_].memory[b] ? kBlockSizes[b] - used_[b] : 0;
        // Comparing with the room left, not with a sum, keeps a huge request from overflowing.
        // used_ never exceeds the block size, so the room cannot wrap below zero either.
        if (requests[b] > room) return false;
    }
    for (int b = 0; b < 3; ++b) used_[b] += requests[b];
    return true;
}

void PropagateMeshPool::GetCurrentVertexBuffers(RI::VertexBuffer*& first, RI::VertexBuffer*& second) const {
    first = sets_[current_].vertexBuffer1.get();
    second = sets_[current_].vertexBuffer2.get();
}

void PropagateMeshPool::DrawIndexed(std::uint32_t startIndex, std::uint32_t indexCount, std::uint32_t firstVertex,
                                    std::uint32_t endVertex) {
    if (!Active()) return;
    RI::renderSetIndices(sets_[current_].indexBuffer.get());
    // endVertex is exclusive, while the draw call takes the last vertex: 100 and 124 draw with
    // vertices 100 to 123. Returning on an empty range also keeps endVertex - 1 from wrapping at
    // zero.
    if (endVertex <= firstVertex) return;
    RI::DrawIndexedPrimitive(RI::kPrimitiveTriangles, firstVertex, endVertex - 1, startIndex, indexCount);
}

void PropagateMeshPool::Draw() {
    if (!Active()) return;
    RI::ApplyDefaultVertexShader();
    RI::ApplyDefaultPixelShader();
    RI::SetCullMode(0);
    RI::setScissorTestEnable(false);
    RI::SetAlphaTestEnable(false);
    RI::SetDepthFunc(3);
    RI::SetDepthEnable(false);
    RI::setZWriteEnable(true);
    RI::setStencilEnable(false);
    RI::SetAlphaBlendEnable(false);
    context_.ResetPass();
    RI::renderSetTransform(1, context_.view);
    // Drawing uses the camera's own projection; cullingProjection_ serves the frustum test only.
    RI::renderSetTransform(2, context_.projection);
    for (PropagateMeshRegistrant* r : registrants_)
        if (r->owner && r->owner->visible) r->Draw(*this);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
