#include "KaxShape.h"

#include "LocusShape.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::effect::KaxControl::Controls::Resource {

void* effectVertexDeclaration(const void* work) {
    // Layout 2 of the context's resource manager is the one laid out as the ribbon vertex.
    constexpr std::uint32_t kRibbonLayout = 2;
    return effectLayoutDeclaration(work, kRibbonLayout, kRibbonVertexStride);
}

bool KaxShape::bindVertexWriter(VertexBufferWriter& writer) const {
    if (!vertexBuffer_ || !indexBuffer_) return false;
    if (writer.SetupVertex(vertexBuffer_, kRibbonVertexStride) == 0) return false;
    writer.SetWriteFunction(encodeRibbonVertex);
    return true;
}

void KaxShape::releaseBuffers(ParticleRenderer& renderer) {
    if (vertexBuffer_) renderer.deleteVertexBuffer(vertexBuffer_);
    if (indexBuffer_) renderer.deleteIndexBuffer(indexBuffer_);
    vertexBuffer_ = indexBuffer_ = nullptr;
}

void KaxShape::draw(ParticleRenderer& renderer, std::int32_t vertexCount, std::int32_t primitiveCount,
                    const Matrix44& matrix, const Vector& colour, const DrawSettings* settings) {
    if (!vertexBuffer_ || !indexBuffer_ || vertexCount <= 0 || primitiveCount <= 0) return;
    setMatrix(matrix);
    ParticleDrawCall call;
    call.primitive = kPrimitiveTriangleStrip;
    call.vertexBuffer = vertexBuffer_;
    call.indexBuffer = indexBuffer_;
    call.vertexCount = static_cast<std::uint32_t>(vertexCount);
    // The render core counts a strip by its indices: two more than its triangles.
    call.indexCount = static_cast<std::uint32_t>(primitiveCount) + 2;
    call.matrix = matrix;
    call.colour = colour;
    call.stride = kRibbonVertexStride;
    call.declaration = effectVertexDeclaration(work_);
    // A model's mesh keeps its own settings; the default mesh takes the control's.
    if (settings && !model_) call.settings = *settings;
    renderer.draw(call);
}

bool KaxShape::drawWithModelMaterial(ParticleRenderer& renderer, const ShapeMaterialRecord* material,
                                     std::int32_t vertexCount, std::int32_t primitiveCount, const Matrix44& matrix,
                                     const Vector& colour, const DrawSettings* settings) {
    if (model_) {
        if (!material) return false;
        // Applying a model's material to its mesh is the effect model services' and none is
        // there to do it yet: the ribbon is not drawn with a material it does not have.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect ribbon: no model material service\n");
        return false;
    }
    draw(renderer, vertexCount, primitiveCount, matrix, colour, settings);
    return true;
}

}  // namespace vireo::effect::KaxControl::Controls::Resource
