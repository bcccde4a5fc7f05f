// The buffers of one ribbon: a vertex buffer of 32-byte ribbon vertices rewritten every frame
// through a vertex writer, a 16-bit index buffer written once, and the single strip draw.
#pragma once
#include "../BufferWriter.h"
#include "../Common/ManyGenerate.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::Resource {

inline constexpr std::uint32_t kPrimitiveTriangleStrip = 5;

// The effects' shared vertex declaration of the control's context (position, packed colour,
// u and v, packed normal), what ribbon vertices are drawn with; null without a context.
void* effectVertexDeclaration(const void* work);

// The material a model-drawn ribbon takes from its model's first mesh.
struct ShapeMaterialRecord {
    const void* model = nullptr;
    bool useModelMaterial = false;
};

class KaxShape {
public:
    KaxShape() = default;
    virtual ~KaxShape() = default;
    KaxShape(const KaxShape&) = delete;
    KaxShape& operator=(const KaxShape&) = delete;

    // False while either buffer is missing; otherwise the writer covers the vertex buffer with
    // stride 32 and packs each record it is given with encodeRibbonVertex.
    bool bindVertexWriter(VertexBufferWriter& writer) const;
    void releaseBuffers(ParticleRenderer& renderer);
    // The matrix the next draw takes.
    void setMatrix(const Matrix44& matrix) { matrix_ = matrix; }
    // One indexed strip of primitiveCount triangles from index 0 over vertexCount vertices; nothing
    // unless both buffers exist. Settings are the draw settings of the control (null: none).
    void draw(ParticleRenderer& renderer, std::int32_t vertexCount, std::int32_t primitiveCount, const Matrix44& matrix,
              const Vector& colour, const DrawSettings* settings);
    // With a model, its material must be applied first: without a record, or when it cannot
    // be applied, nothing is drawn and false is answered.
    bool drawWithModelMaterial(ParticleRenderer& renderer, const ShapeMaterialRecord* material,
                               std::int32_t vertexCount, std::int32_t primitiveCount, const Matrix44& matrix,
                               const Vector& colour, const DrawSettings* settings);

    void* vertexBuffer() const { return vertexBuffer_; }
    void* indexBuffer() const { return indexBuffer_; }
    const void* model() const { return model_; }
    void setModel(const void* model) { model_ = model; }
    const Matrix44& matrix() const { return matrix_; }
    // The control the shape draws for (its context's vertex declaration).
    void setWork(const void* work) { work_ = work; }

protected:
    Matrix44 matrix_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    void* vertexBuffer_ = nullptr;
    void* indexBuffer_ = nullptr;
    const void* model_ = nullptr;
    const void* work_ = nullptr;
};

}  // namespace vireo::effect::KaxControl::Controls::Resource
