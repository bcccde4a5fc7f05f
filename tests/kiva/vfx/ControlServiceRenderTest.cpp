// The control services and the matrix controls' axis drawing over the stand-in device: the
// buffers the services make, lock and release, and the axes a matrix control draws.
#include "EffectScope.h"
#include "LogCapture.h"
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/Vfx/Common/Debug/DebugShapes.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlWorks.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <writers/VeffWriter.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace vfxtest;
namespace C = ::Varn::Kiva::Engine::Vfx::Kax::Control::Controls;
namespace S = ::Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace Debug = ::Varn::Kiva::Engine::Vfx::Common::Debug;
namespace Math = ::Varn::Kiva::Engine::Math;

// Keeps a scene open around the test body, on top of the device that the base fixture sets up.
class ControlServiceRender : public RenderDevice {
protected:
    void SetUp() override {
        RenderDevice::SetUp();
        ASSERT_TRUE(Core()->BeginScene());
        Core()->SetViewport(0, 0, 1280, 720);
        // Drops what the set-up recorded, so that a test sees just its own operations.
        probe::clearJournal();
    }
    // Undoes the set-up in reverse: the scene has to end while the device still exists.
    void TearDown() override {
        Core()->EndScene();
        RenderDevice::TearDown();
    }
};

TEST_F(ControlServiceRender, BuffersAreMadeWithTheServiceUsageLockedForWritingAndReleased) {
    void* vertices = S::CreateVertexBuffer_Static(nullptr, 256, 0x8, 0, 0);
    ASSERT_NE(vertices, nullptr);
    VRI::VertexBufferDesc vd{};
    I().vertexBuffer->GetDesc(vertices, &vd);
    // The caller's 0x8 must be kept beside the 0x30000 that the service adds. The index buffer
    // below is asked for with 0 and still has the 0x30000.
    EXPECT_EQ(vd.usage & 0x30008u, 0x30008u) << std::hex << vd.usage;
    EXPECT_EQ(I().vertexBuffer->GetSize(vertices), 256u);

    // The update answers where the caller writes: offset 64 to the end.
    auto* at = static_cast<std::uint8_t*>(S::UpdateVertexBuffer_Static(nullptr, vertices, 64, 0));
    ASSERT_NE(at, nullptr);
    std::memset(at, 0xAB, 192);
    I().vertexBuffer->Unlock(vertices);
    auto* whole = static_cast<std::uint8_t*>(I().vertexBuffer->Lock(vertices, 0, 0));
    ASSERT_NE(whole, nullptr);
    // Bytes 64 and 255 are the first and last of the 192 written, so a wrong offset or a short
    // range shows up here.
    EXPECT_EQ(whole[64], 0xAB);
    EXPECT_EQ(whole[255], 0xAB);
    I().vertexBuffer->Unlock(vertices);
    EXPECT_EQ(S::UpdateVertexBuffer_Static(nullptr, vertices, 512, 16), nullptr) << "past the end";
    EXPECT_EQ(S::UpdateVertexBuffer_Static(nullptr, nullptr, 0, 0), nullptr);

    void* indices = S::CreateIndexBuffer_Static(nullptr, 128, 0, 0, 0);
    ASSERT_NE(indices, nullptr);
    VRI::IndexBufferDesc id{};
    I().indexBuffer->GetDesc(indices, &id);
    EXPECT_EQ(id.usage & 0x30000u, 0x30000u) << std::hex << id.usage;
    // Four bytes from offset 0 hold the two 16-bit indices written below.
    auto* index = static_cast<std::uint16_t*>(S::UpdateIndexBuffer_Static(nullptr, indices, 0, 4));
    ASSERT_NE(index, nullptr);
    index[0] = 7, index[1] = 9;
    I().indexBuffer->Unlock(indices);
    EXPECT_EQ(S::UpdateIndexBuffer_Static(nullptr, nullptr, 0, 0), nullptr);

    S::DeleteVertexBuffer_Static(nullptr, vertices);
    S::DeleteIndexBuffer_Static(nullptr, indices);
    // Both deletes accept a null buffer and do nothing visible with it.
    S::DeleteVertexBuffer_Static(nullptr, nullptr);
    S::DeleteIndexBuffer_Static(nullptr, nullptr);
}

// With a control's work the vertex buffer services name the buffer and the calling effect.
TEST_F(ControlServiceRender, VertexBufferServicesOfAControlLogTheBufferAndItsEffect) {
    auto scope = std::make_unique<scope::Scope>();
    scope::Loaded loaded(fixtures::VeffWriter(scope::Plain()).Build(1), scope->context);
    ASSERT_NE(loaded.resource->GetLeaf(), nullptr);
    auto* effect = ::Varn::Kiva::Engine::Vfx::Kax::Effect::CreateEffect_Static_(nullptr, 0, loaded.resource->GetLeaf());
    ASSERT_NE(effect, nullptr);
    // The work of the first control on the root unit. The services find the effect through it,
    // which the null work of the test above does not allow.
    void* work = effect->GetRootUnit()->GetControlNode(0)->GetWork();
    LogCapture log;
    void* buffer = S::CreateVertexBuffer_Static(work, 64, 0, 0, 0);
    ASSERT_NE(buffer, nullptr);
    char line[96];
    // Addresses are printed in lower-case hex with at least eight digits. The same text is
    // expected from the create and the delete, so it is built once.
    std::snprintf(line, sizeof line, "ver(x%08" PRIxPTR "), peff(x%08" PRIxPTR ")",
                  reinterpret_cast<std::uintptr_t>(buffer), reinterpret_cast<std::uintptr_t>(S::GetEffect_Static(work)));
    EXPECT_TRUE(log.Contains(std::string("[CreateVertexBuffer_Static] ") + line));
    S::DeleteVertexBuffer_Static(work, buffer);
    EXPECT_TRUE(log.Contains(std::string("[DeleteVertexBuffer_Static] ") + line));
    // Effects go first, while the resource they were created from is still loaded.
    scope->context->DestroyAllEffects();
}

// Takes the name without the common module prefix and answers null if no engine module has it, so
// callers assert the result before using it.
const Varn::Kiva::Engine::Vfx::Kax::Control::ControlModule* ModuleNamed(const std::string& shortName) {
    C::GetEngineControlModuleTable();  // the descriptors are made with the table
    for (std::uint32_t i = 0; i < C::kEngineModuleCount; ++i)
        if (std::string(C::GetEngineControlModule(i)->name) == C::kModulePrefix + shortName)
            return C::GetEngineControlModule(i);
    return nullptr;
}

// Here i counts vertices, not bytes. The bytes are copied out because a byte vector may not be
// read in place as another type. The index is not checked against the size.
Debug::ShapeVertex Vertex(const std::vector<std::uint8_t>& bytes, std::size_t i) {
    Debug::ShapeVertex v;
    std::memcpy(&v, bytes.data() + i * sizeof v, sizeof v);
    return v;
}

// Each matrix module draws its result's axes: three lines from the translation along rows 0-2
// in red, green (0, 0.6, 0.33) and blue.
TEST_F(ControlServiceRender, MatrixControlsDrawTheAxesOfTheirResult) {
    C::MatrixLeafWork work{};  // the largest of the matrix works; all hold the result first
    work.result.setIdentity();
    // A row of length 2 shows that axes are drawn at their real length: the red line runs from x =
    // 5 to 5 + 2 = 7. A normalised axis would end at 6.
    work.result[0] = Math::Vector(2, 0, 0, 0);
    work.result[3] = Math::Vector(5, 6, 7, 1);
    for (const char* name : {"MatrixRoot:MatrixRoot", "MatrixLink:MatrixLink", "MatrixLinkEx:MatrixLinkEx",
                             "MatrixSolo:MatrixSolo", "MatrixLeaf"}) {
        SCOPED_TRACE(name);
        const auto* module = ModuleNamed(name);
        ASSERT_NE(module, nullptr);
        ASSERT_NE(module->handlers.debugDraw, nullptr);
        // Without this the draws of the earlier modules would be counted as well, and the size
        // check for three would fail from the second module on.
        probe::clearJournal();
        module->handlers.debugDraw(&work);
        const auto draws = Entries(probe::Op::DrawUser);
        ASSERT_EQ(draws.size(), 3u);
        const Debug::ShapeVertex from = Vertex(draws[0].vertices, 0), to = Vertex(draws[0].vertices, 1);
        EXPECT_EQ(from.x, 5.0f);
        EXPECT_EQ(from.y, 6.0f);
        EXPECT_EQ(from.z, 7.0f);
        EXPECT_EQ(to.x, 7.0f) << "along row 0";
        EXPECT_EQ(from.color[0], 255);
        // 153 is 0.6 * 255, the green part of the second axis.
        EXPECT_EQ(Vertex(draws[1].vertices, 0).color[1], 153);
        // Vertex 1 is the far end: row 2 is still the identity's, so z is 7 + 1 = 8.
        EXPECT_EQ(Vertex(draws[2].vertices, 1).z, 8.0f);
        EXPECT_EQ(Vertex(draws[2].vertices, 0).color[2], 255);
    }
}

// A plain TEST without the device fixture, so no core exists. The draw call has no result to
// compare; the test passes if it returns.
TEST(ControlServiceWithoutCore, DrawingAndUpdatesDoNothing) {
    ASSERT_EQ(VRI::GetCore(), nullptr);
    C::MatrixSoloWork work{};
    work.result.setIdentity();
    const auto* module = ModuleNamed("MatrixSolo:MatrixSolo");
    ASSERT_NE(module, nullptr);
    module->handlers.debugDraw(&work);
    // An address that is not null but is no buffer either. A null buffer is answered with null
    // anyway, so this shows that the missing core alone is enough for that answer.
    int marker = 0;
    EXPECT_EQ(S::UpdateVertexBuffer_Static(nullptr, &marker, 0, 0), nullptr);
    EXPECT_EQ(S::UpdateIndexBuffer_Static(nullptr, &marker, 0, 0), nullptr);
}

}  // namespace
