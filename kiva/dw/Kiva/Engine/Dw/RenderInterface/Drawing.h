// Immediate drawing through the render interface: bound textures, the transforms and the
// built-in shaders that take them, custom shaders, declarations for the engine's vertex-format
// flags, stream binding with the zero stream, the draw calls with the engine's primitive types,
// and the colour matrices that ColorMatrixBlit takes. Main thread only, between BeginScene and
// EndScene or while states are set up; nothing here reports failure.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

// Engine primitive types: 0 points, 1 line strip, 2 line loop, 3 line list, 4 triangle list,
// 5 triangle strip, 6 triangle fan, 7 quad list, 8 quad strip. Loops and quads have no device
// primitive: they reach the device as primitive type 0, which draws nothing. Other types draw
// nothing at all.
constexpr std::uint32_t kPrimitivePoints = 0, kPrimitiveLineStrip = 1, kPrimitiveLineLoop = 2,
                        kPrimitiveLines = 3, kPrimitiveTriangles = 4, kPrimitiveTriangleStrip = 5,
                        kPrimitiveTriangleFan = 6, kPrimitiveQuads = 7, kPrimitiveQuadStrip = 8;
// Device primitive type and primitive count of count vertices (or indices); count 0 for a type
// outside the table.
void PrimitiveOf(std::uint32_t type, std::uint32_t count, std::uint32_t* deviceType, std::uint32_t* primitives);

// Engine vertex-format flags; elements lie in stream 0 in this order, without gaps.
constexpr std::uint32_t kVertexPosition = 0x2;    // x, y, z
constexpr std::uint32_t kVertexPosition4 = 0x8;   // x, y, z, w (only without 0x2)
constexpr std::uint32_t kVertexNormal = 0x10;
constexpr std::uint32_t kVertexColor = 0x20;      // 4 bytes, red first
constexpr std::uint32_t kVertexPointSize = 0x40;
// (flags >> 8) & 0xF texture-coordinate sets; set i has (flags >> (16 + 2 i)) & 3 -> 2, 3, 4,
// 1 components.
constexpr std::uint32_t VertexTexCoords(std::uint32_t sets) { return (sets & 0xFu) << 8; }

// Stream records of streams 0..15, read by SetInstanceStreams.
struct StreamRecord {
    bool active = false;
    VertexBuffer* buffer = nullptr;
    std::uint32_t offset = 0, stride = 0;
};
StreamRecord* StreamCache();
// Records stream i (0..15; others are ignored) for SetInstanceStreams; a null buffer makes
// the record inactive.
void SetStreamRecord(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride);
// Unbinds all 16 device streams and clears their records.
void ResetStreamSources();

// Caches the texture of a pixel stage and binds it (null: the default texture).
void renderSetTexture(std::uint32_t stage, Texture* texture);
Texture* GetCachedTexture(std::uint32_t stage);

// Index 0 world, 1 view, 2 projection. The built-in default vertex shader takes the world and
// view x projection; they reach it at once unless a custom vertex shader is current, else when
// the default returns. Any other index stops the program.
void renderSetTransform(std::uint32_t index, const Math::Matrix44& matrix);
const Math::Matrix44& GetTransform(std::uint32_t index);  // 0..2

// The current custom shaders; null goes back to the built-in default.
void renderSetVertexShader(VertexShader* shader);
void renderSetPixelShader(PixelShader* shader);
VertexShader* GetCurrentVertexShader();
PixelShader* GetCurrentPixelShader();
// Binds the default vertex shader with the stored world and view x projection, or the default
// pixel shader.
void ApplyDefaultVertexShader();
void ApplyDefaultPixelShader();

// The built-in shader pairs, made with the device from code compiled at build time.
enum class BuiltinShader : std::uint32_t { Default, SolidColor, ColorMatrix, Upscale };
constexpr std::uint32_t kBuiltinShaderCount = 4;
VertexShader* GetBuiltinVertexShader(BuiltinShader pair);
PixelShader* GetBuiltinPixelShader(BuiltinShader pair);
// Register of a named float4 constant of a shader; -1 when it has none (or no shader).
std::int32_t ConstantRegister(const VertexShader* shader, const char* name);
std::int32_t ConstantRegister(const PixelShader* shader, const char* name);

// The declaration for the format flags, made once per value and kept with the device.
::plat::gpu::VertexDeclaration* GetDeclarationForFlags(std::uint32_t flags);
// Streams 0 and 1 from their records (each buffer's copy for this frame), stream 15 on the
// zero buffer, and the declaration (null: the empty one).
void SetInstanceStreams(VertexDeclaration* declaration);

// Binds one stream (0..15) to the buffer's copy for this frame (null clears it), the
// declaration (null: the empty one) and the index buffer's copy for this frame.
void renderSetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride);
void renderSetVertexDeclaration(VertexDeclaration* declaration);
void renderSetIndices(IndexBuffer* buffer);

// Index format 0: 16-bit indices, 1: 32-bit.
void DrawPrimitiveUP(std::uint32_t type, std::uint32_t vertexCount, std::uint32_t flags, std::uint32_t stride,
                     const void* vertices);
void DrawPrimitiveUP(std::uint32_t type, std::uint32_t vertexCount, VertexDeclaration* declaration,
                     std::uint32_t stride, const void* vertices);
void DrawIndexedPrimitiveUP(std::uint32_t type, std::uint32_t minIndex, std::uint32_t maxIndex,
                            std::uint32_t indexFormat, const void* indices, std::uint32_t indexCount,
                            std::uint32_t flags, std::uint32_t stride, const void* vertices);
// Vertices of the bound streams from startVertex, through the sequential indices (at most
// 65,536 vertices).
void DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t vertexCount);
// On the bound index buffer.
void DrawIndexedPrimitive(std::uint32_t type, std::uint32_t minIndex, std::uint32_t maxIndex,
                          std::uint32_t startIndex, std::uint32_t indexCount);

// Colour matrices for row vectors (r, g, b, 1).
void MakeColorOffsetMatrix(Math::Matrix44& out, float offset);
void MakeColorScaleMatrix(Math::Matrix44& out, float amount);  // scales by 1 + amount
// Keeps 0.5. The scale 1 / (1 - amount) has no finite value at 1 and inverts above it, so an
// amount of kMaxContrast or more takes kMaxContrast: a scale of 256, a step at one 8-bit level.
constexpr float kMaxContrast = 1.0f - 1.0f / 256.0f;
void MakeContrastMatrix(Math::Matrix44& out, float amount);
void MakeSaturationMatrix(Math::Matrix44& out, float amount);  // -1 grey, 0 unchanged
void MakeHueRotationMatrix(Math::Matrix44& out, float degrees);
// Identity with row 3 = (a, b, c, 1): a translation of each channel on its own.
void MakeColorTranslationMatrix(Math::Matrix44& out, float a, float b, float c);
// Rec. 709 RGB to (Y, Cb, Cr) and back.
void MakeRgbToYCbCrMatrix(Math::Matrix44& out);
void MakeYCbCrToRgbMatrix(Math::Matrix44& out);

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
