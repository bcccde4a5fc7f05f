// Effect vertex and index buffers and vertex declarations on the stand-in device: data kept
// through a reference that follows a move, the position and normal readers with their
// quantisation box, bounds, clones, release against the render-state cache, and the
// declaration's semantic and usage mappings with their limits.
#include <Kiva/Engine/Vfx/VfxResourceModel/DataReference.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/PrimitiveBuffer/VfxPrimitiveBuffer.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VertexBuffer/VfxVertexBuffer.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "LogCapture.h"
#include "VfxModelFixture.h"

namespace {

using namespace vfxtest;
using VRM::VfxIndexBuffer;
using VRM::VfxVertexBuffer;
using VRM::VfxVertexDeclaration;
using VRM::VfxVertexElement;

// Drives vertex buffers, index buffers and declarations through creation, reading, cloning and
// release on the device the base fixture provides. A vertex buffer is read through its owner,
// which carries the declaration, stride, vertex count and optional quantisation box. A reading
// test therefore calls Layout first, then resets the buffer, points it at owner_ and creates it.
// Tests that change the layout release and reset declaration_ before the next Layout. Buffers are
// released in the test bodies, while TearDown takes care of the declaration.
class VfxBufferTest : public VfxModelDevice {
protected:
    void SetUp() override {
        VfxModelDevice::SetUp();
        declaration_.Reset();
    }
    void TearDown() override {
        // The declaration holds a device object, so it goes before the base fixture takes the
        // device down. ReleasingTheCurrentBuffersNullsTheCache has already released it by then, so
        // a second Release must do no harm.
        declaration_.Release();
        VfxModelDevice::TearDown();
    }
    // One element per vertex at offset 0, the owner set up for it.
    void Layout(std::uint8_t semantic, std::uint8_t type, std::uint8_t count, std::uint8_t stride,
                std::uint16_t vertices) {
        // The element stores offset, count, type, semantic, which is not the order of the
        // parameters. Both are small integers, so a swapped pair would still compile.
        const VfxVertexElement e{0, count, type, semantic};
        // A failed assertion returns from Layout alone. The calling test runs on with the owner
        // fields still as they were.
        ASSERT_TRUE(declaration_.Create(1, &e));
        owner_.declaration = &declaration_;
        owner_.stride = stride;
        owner_.vertexCount = vertices;
    }
    VfxVertexDeclaration declaration_{};
    VRM::VfxSinglePrimitiveBuffer owner_;
    VMath::Aabb box_{};
};

// Lays the values out in the byte order of the host, so three int16 values become six bytes that
// the readers can take as vertex data.
template <class T>
std::vector<std::uint8_t> Bytes(std::initializer_list<T> values) {
    std::vector<std::uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

TEST_F(VfxBufferTest, QuantisedPositionsReadThroughTheBox) {
    // One vertex and what reading it must give. An expected -9 is the fill value of the output
    // array and marks a component the reader must leave alone.
    struct Case {
        std::uint8_t type;
        std::vector<std::uint8_t> bytes;
        bool box;
        std::uint32_t components;
        float expected[4];
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Type 3 with the box gives y = 32767 * 2 / 32767 = 2, and without it the plain integer. Type
    // 9 is normalised first and then still scaled by the box, so x becomes 1 / 32767, while w
    // stays 1. Halves ignore the box: 0x0001 is the smallest subnormal, 2^-24, and 0x7C00 is
    // infinity. Type 6 is no position format, so it answers 0 components and writes nothing.
    const Case cases[] = {
        {3, Bytes<std::int16_t>({32767, 32767, 32767, 7}), true, 4, {1, 2, 4, -9}},
        {3, Bytes<std::int16_t>({-32767, 0, 16384, 0}), false, 4, {-32767, 0, 16384, -9}},
        {9, Bytes<std::int16_t>({32767, -32767, 0, 32767}), true, 4, {1.0f / 32767, -2.0f / 32767, 0, 1}},
        {9, Bytes<std::int16_t>({32767, -32767, 0, 32767}), false, 4, {1, -1, 0, 1}},
        {7,
         Bytes<std::uint16_t>({0x3C00, 0x0001, 0x7C00, 0xC000}),
         true,
         4,
         {1.0f, std::ldexp(1.0f, -24), inf, -2}},
        {0, Bytes<float>({1.5f, -2.5f, 3.5f}), true, 3, {1.5f, -2.5f, 3.5f, -9}},
        {6, Bytes<std::uint8_t>({1, 2, 3, 4}), true, 0, {-9, -9, -9, -9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        declaration_.Release();
        declaration_.Reset();
        // The array holds exactly one vertex, so its size doubles as the stride: 12 for the
        // floats, 8 for the 16-bit rows, 4 for the bytes.
        Layout(VRM::kSemanticPosition, c.type, std::uint8_t(c.type == 0 ? 3 : 4),
               std::uint8_t(c.bytes.size()), 1);
        // The owner keeps a pointer to the box, so the corners set below are seen by the later
        // read.
        owner_.quantisationBox = c.box ? &box_ : nullptr;
        // The box of the example: (-1, -2, -4) to (1, 2, 4), its scale 1/32767.
        box_.set(VMath::Vector(-1, -2, -4, 0), VMath::Vector(1, 2, 4, 1.0f / 32767));
        VfxVertexBuffer b;
        b.Reset();
        b.owner = &owner_;
        ASSERT_TRUE(
            b.Create(1, std::uint32_t(c.bytes.size()), c.bytes.data(), nullptr, VRM::kBufferUsage, 0));
        float out[4] = {-9, -9, -9, -9};
        ASSERT_EQ(b.ReadPosition(out, 0), c.components);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << i;
        EXPECT_EQ(b.ReadPosition(out, 1), 0u);  // past the vertex count
        b.Release();
    }
}

TEST_F(VfxBufferTest, ANaNBoxReadsUnscaled) {
    const std::vector<std::uint8_t> bytes = Bytes<std::int16_t>({100, 200, 300, 0});
    // Three components in a stride of 8: the fourth short is padding, and the reader answers the
    // declared count of 3.
    Layout(VRM::kSemanticPosition, 3, 3, 8, 1);
    owner_.quantisationBox = &box_;
    // A single NaN, here in min.x, is enough to drop the whole box. The shorts then come back as
    // plain 100 and 300 instead of turning into NaN.
    box_.set(VMath::Vector(std::nanf(""), 0, 0, 0), VMath::Vector(1, 1, 1, 1));
    VfxVertexBuffer b;
    b.Reset();
    b.owner = &owner_;
    ASSERT_TRUE(b.Create(1, 8, bytes.data(), nullptr, VRM::kBufferUsage, 0));
    float out[4] = {};
    EXPECT_EQ(b.ReadPosition(out, 0), 3u);
    EXPECT_EQ(out[0], 100.0f);
    EXPECT_EQ(out[2], 300.0f);
    b.Release();
}

TEST_F(VfxBufferTest, NormalsReadFloatsAndBiasedBytes) {
    // The first three bytes decode as (b - 128) / 124: 128 gives 0, 252 gives 124 / 124 = 1 and 4
    // gives -124 / 124 = -1. The fourth does not follow the formula, which would make about -1.03
    // of a 0 byte; it reads as 0.
    const std::vector<std::uint8_t> bytes{128, 252, 4, 0};
    Layout(VRM::kSemanticNormal, 8, 4, 4, 1);
    VfxVertexBuffer b;
    b.Reset();
    b.owner = &owner_;
    ASSERT_TRUE(b.Create(1, 4, bytes.data(), nullptr, VRM::kBufferUsage, 0));
    float out[4] = {-9, -9, -9, -9};
    EXPECT_EQ(b.ReadNormal(out, 0), 4u);
    EXPECT_NEAR(out[0], 0.0f, 1e-6);
    EXPECT_NEAR(out[1], 1.0f, 1e-6);
    EXPECT_NEAR(out[2], -1.0f, 1e-6);
    EXPECT_EQ(out[3], 0.0f);
    float position[4] = {-9, -9, -9, -9};
    // The layout declares a normal and no position, so the position reader answers 0 and leaves
    // the caller's array untouched.
    EXPECT_EQ(b.ReadPosition(position, 0), 0u);
    EXPECT_EQ(position[0], -9.0f);
    b.Release();
}

TEST_F(VfxBufferTest, BoundsWidenOverEveryVertexAndStayTheStartBoxWithoutPositions) {
    // Vertices (1, 5, -2) and (-3, 0, 4). The minimum takes x from the second and z from the
    // first, so one vertex alone cannot give the expected box.
    const std::vector<std::uint8_t> bytes = Bytes<float>({1, 5, -2, -3, 0, 4});
    Layout(VRM::kSemanticPosition, 0, 3, 12, 2);
    VfxVertexBuffer b;
    b.Reset();
    b.owner = &owner_;
    ASSERT_TRUE(b.Create(2, 12, bytes.data(), nullptr, VRM::kBufferUsage, 0));
    VMath::Aabb box;
    b.ComputeBounds(box);
    EXPECT_EQ(box.min.x, -3.0f);
    EXPECT_EQ(box.max.y, 5.0f);
    EXPECT_EQ(box.min.z, -2.0f);
    EXPECT_EQ(box.max.w, 1.0f);
    b.Release();

    declaration_.Release();
    declaration_.Reset();
    Layout(VRM::kSemanticNormal, 0, 3, 12, 2);
    b.Reset();
    ASSERT_TRUE(b.Create(2, 12, bytes.data(), nullptr, VRM::kBufferUsage, 0));
    b.ComputeBounds(box);
    // With no position to read, the box stays inverted, from 100000 down to -100000, so that a
    // first real vertex would replace both ends. ComputeBounds starts afresh: the -3 of the first
    // half is gone.
    EXPECT_EQ(box.min.x, 100000.0f);
    EXPECT_EQ(box.max.z, -100000.0f);
    b.Release();
}

TEST_F(VfxBufferTest, ReferencedDataFollowsAMoveAndClonesCopyTheVertices) {
    std::vector<std::uint8_t> image(64, 0);
    const float values[3] = {7, 8, 9};
    std::memcpy(image.data() + 16, values, 12);
    MovingAllocator allocator(image);
    Layout(VRM::kSemanticPosition, 0, 3, 12, 1);
    VfxVertexBuffer b;
    b.Reset();
    b.owner = &owner_;
    ASSERT_TRUE(b.Create(1, 12, allocator.Data() + 16, &allocator, VRM::kBufferUsage, 0));
    EXPECT_STREQ(allocator.lastLabel, "Kiva.Vfx.VfxResourceModel");
    // With an allocator the buffer holds a reference instead of a raw pointer, which is why data
    // stays null.
    EXPECT_EQ(b.data, nullptr);
    // A live buffer refuses a second Create, so its reference and device object are not
    // overwritten and lost.
    EXPECT_FALSE(b.Create(1, 12, allocator.Data() + 16, &allocator, VRM::kBufferUsage, 0));
    // From here the bytes sit at another address. Reads and GetData have to resolve the reference
    // again, and an address remembered from Create would be stale.
    allocator.Move();
    float out[4] = {};
    ASSERT_EQ(b.ReadPosition(out, 0), 3u);
    EXPECT_EQ(out[1], 8.0f);
    EXPECT_EQ(b.GetData(), allocator.Data() + 16);

    VfxVertexBuffer* clone = b.CreateClone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->owner, &owner_);
    EXPECT_NE(clone->device, b.device);
    EXPECT_EQ(clone->GetData(), allocator.Data() + 16);
    // GetData of the clone leads back to the shared image, so the copied vertices can be checked
    // only by locking the clone's own device buffer.
    auto* stored = static_cast<const float*>(I().vertexBuffer->Lock(clone->device, 0, 12));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored[2], 9.0f);
    I().vertexBuffer->Unlock(clone->device);
    VfxVertexBuffer::DestroyClone(clone);

    b.Release();
    // The count reaches zero only when the references taken through the allocator have been given
    // back.
    EXPECT_EQ(allocator.live, 0);
    EXPECT_EQ(b.device, nullptr);
}

TEST_F(VfxBufferTest, ReleasingTheCurrentBuffersNullsTheCache) {
    const std::vector<std::uint8_t> vertices(48, 0);
    const std::vector<std::uint16_t> indices{0, 1, 2, 2, 1, 3};
    // Counted before Layout, so the declaration's device object is part of the balance too and has
    // to be released before the final comparison.
    const std::uint32_t before = probe::liveResources();
    Layout(VRM::kSemanticPosition, 0, 3, 12, 4);
    VfxVertexBuffer b;
    b.Reset();
    b.owner = &owner_;
    ASSERT_TRUE(b.Create(4, 12, vertices.data(), nullptr, VRM::kBufferUsage, 0));
    VfxIndexBuffer ib;
    ib.Reset();
    ASSERT_TRUE(ib.Create(6, 1, indices.data(), nullptr, VRM::kBufferUsage, 1));
    // Primitive code 1 is stored already mapped, as 3, the pair CodeMappings also lists.
    EXPECT_EQ(ib.primitiveType, 3);
    EXPECT_EQ(I().indexBuffer->GetIndexCount(ib.device), 6u);
    EXPECT_FALSE(ib.Create(6, 1, indices.data(), nullptr, VRM::kBufferUsage, 1));
    VRM::RenderStateCache& cache = VRM::RenderStateCache::GetInstance();
    // Both buffers become current in the cache, so their Release must clear these entries or the
    // cache would go on pointing at released objects.
    cache.SetVertexBuffer(b.device, 12);
    cache.SetIndexBuffer(ib.device);
    b.Release();
    ib.Release();
    EXPECT_EQ(cache.Current().vertexBuffer, nullptr);
    EXPECT_EQ(cache.Current().indexBuffer, nullptr);
    declaration_.Release();
    // The device drops its own hold on a bound buffer only when another is bound.
    Core()->SetIndices(nullptr);
    Core()->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(probe::liveResources(), before);
}

TEST_F(VfxBufferTest, CodeMappings) {
    // Codes without a mapping of their own, such as 5 and 40, pass through unchanged.
    const std::uint8_t semantics[][2] = {{10, 0},  {11, 12}, {12, 13}, {13, 1},  {14, 2}, {21, 9}, {22, 14},
                                         {23, 15}, {24, 16}, {25, 10}, {26, 11}, {5, 5},  {40, 40}};
    for (const auto& s : semantics) EXPECT_EQ(VRM::MapSemanticCode(s[0]), s[1]) << int(s[0]);
    // Here an unmapped input answers -1, as it does for component types, while primitive codes
    // past 6 all give 9 in the rows below.
    const std::int32_t usages[][2] = {{0, 0},  {1, 2},  {2, 8},   {9, 15},  {10, 3},  {11, 4},
                                      {12, 1}, {13, 7}, {14, 13}, {15, 14}, {16, -1}, {200, -1}};
    for (const auto& u : usages) EXPECT_EQ(VRM::MapSemanticUsage(std::uint8_t(u[0])), u[1]) << u[0];
    const std::int32_t types[][2] = {{0, 1}, {3, 4}, {6, 6}, {7, 2}, {8, 3}, {9, 0}, {1, -1}};
    for (const auto& t : types) EXPECT_EQ(VRM::MapComponentType(std::uint8_t(t[0])), t[1]) << t[0];
    const std::uint8_t primitives[][2] = {{0, 0}, {1, 3}, {2, 1}, {3, 2},  {4, 4},
                                          {5, 5}, {6, 6}, {7, 9}, {255, 9}};
    for (const auto& p : primitives) EXPECT_EQ(VRM::MapPrimitiveType(p[0]), p[1]) << int(p[0]);
    EXPECT_TRUE(std::isnan(VRM::HalfToFloat(0x7E00)));
    EXPECT_EQ(VRM::HalfToFloat(0x8000), -0.0f);
    // 0x3555 has exponent 13 and mantissa 341, so the value is (1 + 341 / 1024) * 2^-2 = 1365 /
    // 4096.
    EXPECT_EQ(VRM::HalfToFloat(0x3555), 0.333251953125f);
}

TEST_F(VfxBufferTest, DeclarationsMapSemanticsAndRefuseWhatTheArraysCannotHold) {
    LogCapture log;
    // Position, normal, a texture coordinate, then file semantics 23 and 24 (engine 15 and 16).
    const VfxVertexElement elements[5] = {{0, 3, 0, 0},
                                          {12, 3, 0, 1},
                                          {24, 2, 0, VRM::MapSemanticCode(14)},
                                          {32, 4, 8, VRM::MapSemanticCode(23)},
                                          {36, 4, 8, VRM::MapSemanticCode(24)}};
    ASSERT_TRUE(declaration_.Create(5, elements));
    EXPECT_EQ(declaration_.elementCount, 5);
    // The map goes from semantic to element index, with 255 for a semantic that no element
    // carries.
    EXPECT_EQ(declaration_.semanticMap[0], 0);
    EXPECT_EQ(declaration_.semanticMap[1], 1);
    EXPECT_EQ(declaration_.semanticMap[2], 2);
    for (int s = 3; s < 15; ++s) EXPECT_EQ(declaration_.semanticMap[s], 255) << s;
    // Element 3 does carry semantic 15 and reaches the device, yet the lookup does not extend that
    // far and answers null.
    EXPECT_EQ(declaration_.Find(15), nullptr);
    ASSERT_NE(declaration_.device, nullptr);
    // Semantic 16 has no usage: four device elements, one report.
    EXPECT_EQ(I().vertexDeclaration->GetElementCount(declaration_.device), 4u);
    EXPECT_TRUE(log.Contains("semantic 16 has no usage"));
    declaration_.Release();
    declaration_.Reset();

    VfxVertexElement many[16];
    // Semantics run from 2 to 9 and then repeat, so elements 0 and 8 share semantic 2. Repeats are
    // accepted, as the 15-element call shows; the count alone causes the refusal.
    for (int i = 0; i < 16; ++i) many[i] = {std::uint8_t(4 * i), 1, 0, std::uint8_t(2 + (i % 8))};
    EXPECT_FALSE(declaration_.Create(16, many));
    EXPECT_EQ(declaration_.device, nullptr);
    // A refused Create leaves the object empty, so the next call can use it without a Reset.
    EXPECT_EQ(declaration_.elementCount, 0);
    EXPECT_TRUE(declaration_.Create(15, many));
}

TEST_F(VfxBufferTest, TooSmallATemporalBufferStopsTheDeclaration) {
    // Static storage outlives the test body, which hands out the address and does not take it
    // back.
    alignas(16) static std::uint8_t small[16];
    VMem::SetTemporalBuffer(small, sizeof small);
    const VfxVertexElement e{0, 3, 0, 0};
    // The statement dies in a child process, so declaration_ in this process is never created and
    // TearDown releases an empty one.
    EXPECT_DEATH(declaration_.Create(1, &e), "give me more temporal buffer.");
}

}  // namespace
