/*
 * Collects GUI vertices in one dynamic vertex buffer and draws them in batches. beginVertices
 * reserves room, the caller fills it, endVertices closes it, and flush draws the range from
 * batchStart_ to writePosition_. Setters that change drawing state flush first, because pending
 * vertices belong to the old state, and many skip a value they remember sending. Those remembered
 * values hold while nothing else changes the device; resetState and forgetDrawStates drop them.
 * createBuffers has to succeed before vertices can be reserved; with no device it provides plain
 * memory that is filled but not drawn.
 */
#include <app/common/gui/render/GuiRenderContext.h>

#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <plat/gpu/Gpu.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/ResourceNodeFactories.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

namespace Ri = Varn::Kiva::Engine::Dw::RenderInterface;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Device render states the helpers do not cover.
constexpr std::uint32_t kStateStencilWriteMask = 59;
constexpr std::uint32_t kStateTwoSidedStencil = 185;
constexpr std::uint32_t kTransformWorld = 256;

// Engine table indices (StateCache.h).
constexpr std::uint32_t kOne = 1, kSrcAlpha = 6, kInvSrcAlpha = 7, kDestAlpha = 8, kBlendFactor = 11,
                        kInvBlendFactor = 12;
constexpr std::uint32_t kOpAdd = 0, kOpRevSubtract = 4;
constexpr std::uint32_t kCmpEqual = 2, kCmpGreater = 4, kCmpAlways = 7;
constexpr std::uint32_t kStencilKeep = 0, kStencilReplace = 2;

// Constant groups of the valid mask.
enum : std::uint32_t {
    // A set bit means the stored copy of that constant counts as sent, so a setter may skip an
    // equal value. Clearing the bit makes the next setter send even an unchanged one.
    kValidTextureSize = 1u << 0,
    kValidHem = 1u << 1,
    kValidSaturation = 1u << 2,
    kValidBrightness = 1u << 3,
    kValidGradBegin = 1u << 4,
    kValidGradEnd = 1u << 5,
    kValidGradRect = 1u << 6,
    kValidGradAngle = 1u << 7,
    kValidGradRadius = 1u << 8,
    kValidGradTpd = 1u << 9,
    kValidMapChannel = 1u << 10,
    kValidNaviClip = 1u << 11,
    kValidNaviClip2 = 1u << 12,
    // Cleared as one when pixel shader mode 8 is entered, since its six values share that program.
    kValidGradient = kValidGradBegin | kValidGradEnd | kValidGradRect | kValidGradAngle | kValidGradRadius |
                     kValidGradTpd,
};

// One blend setup in engine table indices. The factors and the operation are read only when enable
// is true, so the zeros of a disabled row are placeholders and are not sent.
struct BlendRow {
    bool enable;
    std::uint32_t source, destination, op;
};
// Modes 0-9.
constexpr BlendRow kBlendRows[10] = {
    {false, 0, 0, 0},
    {true, kSrcAlpha, kInvSrcAlpha, kOpAdd},
    {true, kSrcAlpha, kInvSrcAlpha, kOpRevSubtract},
    {true, kSrcAlpha, kOne, kOpAdd},
    {true, kSrcAlpha, kOne, kOpRevSubtract},
    {true, kDestAlpha, kOne, kOpAdd},
    {true, kDestAlpha, kOne, kOpRevSubtract},
    {false, 0, 0, 0},
    {true, kSrcAlpha, kInvSrcAlpha, kOpAdd},
    {true, kBlendFactor, kInvBlendFactor, kOpAdd},
};

// Asked anew at each use and may be null, so callers test the result before using it.
plat::gpu::Device* device() { return Ri::GetDevice(); }

// Compares bits, not numbers: 0.0 and -0.0 count as different, which costs one extra send, while a
// NaN equals an identical NaN and is not sent again and again.
bool sameValues(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * std::size_t(n)) == 0; }

using Code = Varn::Kiva::Engine::Memory::Alternative::IHandle& (*)();

}  // namespace

// The compiled programs (shaders/GuiShaders.hlsl, built by vireo-shaders).
namespace GuiShaderCode {
using Varn::Kiva::Engine::Memory::Alternative::IHandle;
IHandle& GuiVS1(); IHandle& GuiVS2(); IHandle& GuiVS3(); IHandle& GuiVS4(); IHandle& GuiVS5();
IHandle& GuiVS6(); IHandle& GuiVS7(); IHandle& GuiVS8(); IHandle& GuiVS9();
IHandle& GuiPS1(); IHandle& GuiPS2(); IHandle& GuiPS3(); IHandle& GuiPS4(); IHandle& GuiPS5();
IHandle& GuiPS6(); IHandle& GuiPS7(); IHandle& GuiPS8(); IHandle& GuiPS9();
}  // namespace GuiShaderCode

namespace {

// The order is the contract: mode n uses entry n - 1 here and in kPixelCode, so both tables have
// to stay aligned.
constexpr Code kVertexCode[kGuiShaderPairCount] = {
    GuiShaderCode::GuiVS1, GuiShaderCode::GuiVS2, GuiShaderCode::GuiVS3, GuiShaderCode::GuiVS4, GuiShaderCode::GuiVS5,
    GuiShaderCode::GuiVS6, GuiShaderCode::GuiVS7, GuiShaderCode::GuiVS8, GuiShaderCode::GuiVS9};
constexpr Code kPixelCode[kGuiShaderPairCount] = {
    GuiShaderCode::GuiPS1, GuiShaderCode::GuiPS2, GuiShaderCode::GuiPS3, GuiShaderCode::GuiPS4, GuiShaderCode::GuiPS5,
    GuiShaderCode::GuiPS6, GuiShaderCode::GuiPS7, GuiShaderCode::GuiPS8, GuiShaderCode::GuiPS9};

}  // namespace

// Looks up a program by its 1-based pair number, for example index 3 reads entry 2. An index
// outside the table gives null and leaves size untouched, so callers set size to 0 beforehand. The
// code stays in the handle's storage; nothing is copied here.
const void* guiProgramCode(bool pixel, std::int32_t index, std::uint32_t* size) {
    if (index < 1 || index > kGuiShaderPairCount) return nullptr;
    auto& handle = (pixel ? kPixelCode : kVertexCode)[index - 1]();
    if (size) *size = std::uint32_t(handle.GetSize());
    return handle.GetAddress();
}

namespace {
constexpr std::uint32_t kTypeVtex = Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("vtex");
}  // namespace

// The set owns the factory from here on; a factory already there for "vtex" (the world's
// resource graph registers the same kind) is replaced by an equal one.
bool registerGuiTextureFactory() {
    namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    namespace Mem = Varn::Kiva::Engine::Memory;
    R::ResourceFactorySet* set = R::GetResourceFactorySet();
    // Without a factory set nothing is allocated, and the null then takes the same path as a
    // failed allocation.
    auto* factory = set ? new (Mem::GetGlobalSpace(), Mem::MakeTag("Vireo.Gui"))
                              Varn::Kiva::Engine::KivaVfx::Kax::Factory::EffectResourceNodeFactory(
                                  nullptr, Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVtex)
                        : nullptr;
    if (!factory) {
        // The static guard lives across calls, so repeated attempts report the failure once.
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] no memory for the effects texture factory: \"vtex\" is not registered\n");
        return false;
    }
    set->RegisterFactory(kTypeVtex, factory);
    return true;
}

// Registers null under the same type code, which takes whatever factory is there at that moment,
// not necessarily the one made by registerGuiTextureFactory. Without a set there is nothing to do.
void unregisterGuiTextureFactory() {
    namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    if (R::ResourceFactorySet* set = R::GetResourceFactorySet()) set->RegisterFactory(kTypeVtex, nullptr);
}

// Kinds 1 to 4 are passed on to the draw manager; others give null without a message. A null for a
// valid kind means that the manager is absent or has no target for it, which is reported on the
// first occurrence, so callers have to cope with null.
Ri::Texture* getFrameworkRenderTarget(std::int32_t kind) {
    if (kind < 1 || kind > 4) return nullptr;
    namespace Draw = Varn::Kiva::Engine::Fw::Framework::Draw;
    const Draw::FrameworkDrawManager* manager = Draw::GetFrameworkDrawManager();
    Ri::Texture* target = manager ? manager->GetRenderTarget(kind) : nullptr;
    if (!target) {
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First())
            debugPrintf(manager ? "[GUI] the framework's draw manager has no render targets yet\n"
                                : "[GUI] the framework's draw manager is absent: no render targets\n");
    }
    return target;
}

// Builds the matrix row by row for row vectors, with the translation in the last row. With left 0,
// right 1280, bottom 720 and top 0, x = 0 maps to -1 and 1280 to 1, while y = 0 maps to 1 and 720
// to -1, so y grows downwards. Depth maps z = -nearZ to -1 and z = -farZ to 1. Each pair of limits
// must differ, as their differences are divisors.
void makeOrthoProjection(Matrix44* out, float left, float right, float bottom, float top, float nearZ, float farZ) {
    Matrix44& m = *out;
    m[0] = Vector(2.0f / (right - left), 0.0f, 0.0f, 0.0f);
    m[1] = Vector(0.0f, 2.0f / (top - bottom), 0.0f, 0.0f);
    m[2] = Vector(0.0f, 0.0f, -2.0f / (farZ - nearZ), 0.0f);
    m[3] = Vector(-(right + left) / (right - left), -(top + bottom) / (top - bottom), -(farZ + nearZ) / (farZ - nearZ),
                  1.0f);
}

void makeOrthoProjectionDepth01(Matrix44* out, float left, float right, float bottom, float top, float nearZ,
                                float farZ) {
    Matrix44 ortho;
    makeOrthoProjection(&ortho, left, right, bottom, top, nearZ, farZ);
    Matrix44 depth;
    depth.setIdentity();
    // Together these two rows give z * 0.5 + 0.5, so depth -1 becomes 0 and depth 1 stays 1; x and
    // y pass unchanged.
    depth[2] = Vector(0.0f, 0.0f, 0.5f, 0.0f);
    depth[3] = Vector(0.0f, 0.0f, 0.5f, 1.0f);
    depth.multiply(*out, ortho);  // ortho first, then the depth map
}

GuiRenderContext::GuiRenderContext() { viewProjection_.setIdentity(); }

GuiRenderContext::~GuiRenderContext() { destroyBuffers(); }

// Starts by releasing what an earlier call made, so it can be called again. With a device it makes
// the declaration, the dynamic buffer and the shader pairs; without one it allocates host memory
// of the same size, so that vertices can still be written. False means that no vertex storage
// exists.
bool GuiRenderContext::createBuffers() {
    destroyBuffers();
    primitiveKind_ = 4;
    clearBatch();
    if (plat::gpu::Device* d = device()) {
        namespace decl = plat::gpu::decl;
        // The offsets have to match the members of GuiVertex: four floats of position at 0, two
        // floats of texture coordinates at 16, four colour bytes at 24.
        const plat::gpu::VertexElement elements[] = {
            {0, 0, decl::kFloat4, 0, decl::kPosition, 0},
            {0, 16, decl::kFloat2, 0, decl::kTexCoord, 1},
            {0, 24, decl::kUByte4N, 0, decl::kColorUsage, 0},
            {decl::kEndStream, 0, decl::kUnused, 0, 0, 0},
        };
        // The dynamic usage is what permits the discard and no-overwrite locks in beginVertices.
        // If either object fails, destroyBuffers releases the one that may already exist.
        if (d->CreateVertexDeclaration(elements, &declaration_) != plat::gpu::Result::Ok ||
            d->CreateVertexBuffer(kGuiVertexBufferBytes, plat::gpu::kUsageDynamic | plat::gpu::kUsageWriteOnly,
                                  plat::gpu::Pool::Default, &vertexBuffer_) != plat::gpu::Result::Ok) {
            reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] the GUI vertex buffer could not be made");
            destroyBuffers();
            return false;
        }
        for (std::int32_t i = 1; i <= kGuiShaderPairCount; ++i) {
            std::uint32_t size = 0;
            const void* code = guiProgramCode(false, i, &size);
            // A program that fails leaves a null slot and does not fail the whole call;
            // sendPixelConstant checks for such a slot.
            if (d->CreateVertexShader(code, size, &vertexShaders_[i - 1]) != plat::gpu::Result::Ok) vertexShaders_[i - 1] = nullptr;
            code = guiProgramCode(true, i, &size);
            if (d->CreatePixelShader(code, size, &pixelShaders_[i - 1]) != plat::gpu::Result::Ok) pixelShaders_[i - 1] = nullptr;
        }
        return true;
    }
    hostVertices_ = static_cast<GuiVertex*>(GuiMemoryAllocator::allocate(kGuiVertexBufferBytes));
    return hostVertices_ != nullptr;
}

// Safe to run repeatedly, since the members are nulled after release; the destructor and
// createBuffers both rely on that. Pending vertices are dropped, not drawn.
void GuiRenderContext::destroyBuffers() {
    if (vertexBuffer_) {
        // A reservation may still be open; the lock has to end before the buffer is released.
        if (locked_) vertexBuffer_->Unlock();
        vertexBuffer_->Release();
    }
    if (declaration_) declaration_->Release();
    for (std::int32_t i = 0; i < kGuiShaderPairCount; ++i) {
        if (vertexShaders_[i]) vertexShaders_[i]->Release();
        if (pixelShaders_[i]) pixelShaders_[i]->Release();
        vertexShaders_[i] = pixelShaders_[i] = nullptr;
    }
    vertexBuffer_ = nullptr;
    declaration_ = currentDeclaration_ = nullptr;
    locked_ = nullptr;
    GuiMemoryAllocator::free(hostVertices_);
    hostVertices_ = nullptr;
    clearBatch();
}

// Back at position 0, the next lock in beginVertices takes the discard path. Vertices not yet
// flushed are lost, so callers that need them flush first.
void GuiRenderContext::clearBatch() { batchStart_ = writePosition_ = 0; }

// Draws what is pending before rewinding; in the other order the batch would be empty and those
// vertices would vanish.
void GuiRenderContext::reportVertexOverflow() {
    flush();
    reportDebugError(nullptr, __FILE__, __LINE__, kGuiVertexOverflowCode, "GUI 頂点バッファが溢れました");
    clearBatch();  // the next lock discards the buffer's contents
}

// Brings device and remembered state to a known start, for use before GUI drawing when other code
// may have changed the device. It does not flush, so vertices still pending would be drawn with
// the new states. The result is false without a device or a bound render target.
bool GuiRenderContext::resetState() {
    ++resetCount_;
    blendMode_ = -1;
    // -1 equals no value of the blend table, so the next mode set resends what its row needs.
    blendEnable_ = sourceFactor_ = destinationFactor_ = blendOp_ = -1;
    // 0 is no shader pair, so the next mode from 1 up is bound even if it was the last one used.
    stencilMode_ = vertexShaderMode_ = pixelShaderMode_ = 0;
    // Stages 0-3: the bindings are forgotten and the limits set for the GUI's sampling.
    textureValid_ = 0;
    for (std::uint32_t stage = 0; stage < 4; ++stage) Ri::setSamplerLimits(stage, 0, Ri::SamplerCache()[stage].second, 1);
    Ri::SetColorWriteMask(15);
    colorWrites_ = 1;
    Ri::setScissorTestEnable(false);
    Ri::SetAlphaTestEnable(false);
    alphaTest_ = 0;
    // The comparison is set once here; setBlendMode later only switches the test on for modes 7
    // and 8.
    Ri::SetAlphaFunction(kCmpGreater, 249.0f / 255.0f);
    Ri::SetCullMode(0);
    Ri::SetDepthEnable(false);
    Ri::setZWriteEnable(false);
    plat::gpu::Device* d = device();
    if (d) {
        Matrix44 identity;
        identity.setIdentity();
        d->SetTransform(kTransformWorld, &identity[0].x);
    }
    constantValid_ = 0;
    renderTargetBound_ = d && d->GetRenderTarget(0) != nullptr;
    stencilCapable_ = d && d->GetDepthStencilSurface() != nullptr;
    maskActive_ = false;
    for (std::uint32_t stage = 0; stage < 4; ++stage) {
        addressMode_[stage] = -1;
        borderColor_[stage] = Ri::SamplerCache()[stage].borderColor;
    }
    if (d) {
        const plat::gpu::PresentParameters& p = d->GetPresentParameters();
        // At least 1, so that the clamp ranges in setScissor stay valid. This also replaces sizes
        // given earlier to setScreenSizes.
        backWidth_ = std::int32_t(std::max<std::uint32_t>(p.backBufferWidth, 1));
        backHeight_ = std::int32_t(std::max<std::uint32_t>(p.backBufferHeight, 1));
    }
    return renderTargetBound_;
}

// Used on a vertex shader change and again by flush before each draw, so a draw does not depend on
// what was bound in between.
void GuiRenderContext::bindVertexStream() {
    plat::gpu::Device* d = device();
    if (!d || !declaration_) return;
    if (!currentDeclaration_) currentDeclaration_ = declaration_;
    d->SetVertexDeclaration(currentDeclaration_);
    d->SetStreamSource(0, vertexBuffer_, 0, kGuiVertexStride);
}

void GuiRenderContext::setVertexShaderMode(std::int32_t mode) {
    if (mode == vertexShaderMode_) return;
    flush();
    vertexShaderMode_ = mode;
    // A mode outside the table is remembered but binds nothing; the device keeps its program, and
    // going back to a real mode binds it again.
    if (mode < 1 || mode > kGuiShaderPairCount) return;
    if (plat::gpu::Device* d = device()) d->SetVertexShader(vertexShaders_[mode - 1]);
    bindVertexStream();
}

// Constant registers belong to the device, not to a program, so another program may have
// overwritten them. Modes 2, 4 and 8 therefore drop valid bits, and their setters should be called
// after this one. Modes 6 and 7 get their stored values sent straight away.
void GuiRenderContext::setPixelShaderMode(std::int32_t mode) {
    if (mode == pixelShaderMode_) return;
    flush();
    pixelShaderMode_ = mode;
    switch (mode) {
    case 2: constantValid_ &= ~(kValidSaturation | kValidBrightness); break;
    case 4: constantValid_ &= ~(kValidTextureSize | kValidHem); break;
    case 6:
        sendPixelConstant(6, "s_mapColorChannel", mapChannel_, 3);
        sendPixelConstant(6, "s_clipNaviCircle", &naviClip_, 1);
        break;
    case 7: sendPixelConstant(7, "s_clipNaviCircle", &naviClip2_, 1); break;
    case 8: constantValid_ &= ~kValidGradient; break;
    default: break;
    }
    if (mode < 1 || mode > kGuiShaderPairCount) return;
    if (plat::gpu::Device* d = device()) d->SetPixelShader(pixelShaders_[mode - 1]);
}

// Sends just what differs from the last row. From mode 1 to 3 the destination goes from
// kInvSrcAlpha to kOne, so both factors are sent, while enable, operation, write mask and alpha
// test stay. From mode 1 to 2 only the operation is sent.
void GuiRenderContext::setBlendMode(std::int32_t mode) {
    if (mode == blendMode_ && mode != -1) return;
    flush();
    // -1 forgets the blend states without sending them, but does restore colour writes and switch
    // the alpha test off. It is exempt from the early return above, so it works even when
    // repeated.
    if (mode == -1) {
        blendMode_ = -1;
        blendEnable_ = sourceFactor_ = destinationFactor_ = blendOp_ = -1;
        Ri::SetColorWriteMask(15);
        colorWrites_ = 1;
        Ri::SetAlphaTestEnable(false);
        alphaTest_ = 0;
        return;
    }
    if (mode < 0 || mode > 9) return;  // not a mode of the table: nothing is sent
    blendMode_ = mode;
    const BlendRow& row = kBlendRows[mode];
    if (blendEnable_ != std::int32_t(row.enable)) {
        Ri::SetAlphaBlendEnable(row.enable);
        blendEnable_ = row.enable;
    }
    // A disabled row leaves factors and operation alone on the device, so their remembered values
    // remain true for the next enabled row.
    if (row.enable) {
        if (sourceFactor_ != std::int32_t(row.source) || destinationFactor_ != std::int32_t(row.destination)) {
            // The same pair serves colour and alpha.
            Ri::SetBlendFactors(row.source, row.destination, row.source, row.destination);
            sourceFactor_ = std::int32_t(row.source);
            destinationFactor_ = std::int32_t(row.destination);
        }
        if (blendOp_ != std::int32_t(row.op)) {
            Ri::SetBlendOp(row.op);
            blendOp_ = std::int32_t(row.op);
        }
    }
    // Mode 7 writes no colour but keeps the alpha test on, so it can leave a shape in the stencil
    // without being seen.
    const std::int32_t writes = mode == 7 ? 0 : 1;
    if (colorWrites_ != writes) {
        Ri::SetColorWriteMask(writes ? 15 : 0);
        colorWrites_ = writes;
    }
    const std::int32_t test = mode == 7 || mode == 8 ? 1 : 0;
    if (alphaTest_ != test) {
        Ri::SetAlphaTestEnable(test != 0);
        alphaTest_ = test;
    }
}

// Reads the engine's cache and not a copy of its own, so changes made elsewhere through that cache
// are seen.
bool GuiRenderContext::isDepthTestOn() const { return Ri::RenderStateCache().zEnable != 0; }

void GuiRenderContext::setDepthTest(bool on) {
    flush();
    Ri::SetDepthEnable(on);
}

// Mode 2 marks pixels, mode 3 draws where they are marked, 0 records the mode and leaves the
// device alone, and other values switch stencil off. Reference and masks use the value 2, so a
// single bit is involved: marking turns a stencil value of 5 into 7, and mode 3 then accepts 7 and
// rejects 5.
void GuiRenderContext::setStencilMode(std::int32_t mode) {
    flush();
    stencilMode_ = mode;
    plat::gpu::Device* d = device();
    auto send = [d](std::uint32_t state, std::uint32_t value) {
        if (d) d->SetRenderState(state, value);
    };
    if (mode == 0) return;
    if (mode != 2 && mode != 3) {
        Ri::setStencilEnable(false);
        send(kStateTwoSidedStencil, 0);
        return;
    }
    Ri::setStencilEnable(true);
    send(kStateTwoSidedStencil, 1);
    const bool mark = mode == 2;
    // Two-sided stencil keeps separate settings for each face, so both get the same ones and the
    // winding of a shape does not matter.
    for (std::uint32_t face = 0; face < 2; ++face) {
        Ri::SetStencilFunc(face, mark ? kCmpAlways : kCmpEqual, 2, 2);
        Ri::SetStencilOps(face, kStencilKeep, mark ? kStencilReplace : kStencilKeep,
                          mark ? kStencilReplace : kStencilKeep);
    }
    // Marking may change only its own bit; testing changes nothing, so a mask can be drawn through
    // repeatedly.
    send(kStateStencilWriteMask, mark ? 2 : 0);
}

// The lower limit of 1 protects the divisions in setScissor. As resetState overwrites the back
// sizes, call this after it when they should differ from the device's.
void GuiRenderContext::setScreenSizes(std::int32_t backWidth, std::int32_t backHeight, std::int32_t guiWidth,
                                      std::int32_t guiHeight) {
    backWidth_ = std::max(backWidth, 1);
    backHeight_ = std::max(backHeight, 1);
    guiWidth_ = std::max(guiWidth, 1);
    guiHeight_ = std::max(guiHeight, 1);
}

// Converts GUI units to back buffer pixels and stores left, top, right, bottom. With a back width
// of 1920 and a GUI width of 1280 the scale is 1.5: x = 10 gives left 15, and width 101 gives
// 151.5, rounded to 152, so right is 167. Size is rounded apart from position, so it does not
// change as a rectangle moves. The scissor test itself is switched by setScissorTest.
void GuiRenderContext::setScissor(float x, float y, float width, float height) {
    flush();
    const float sx = float(backWidth_) / float(guiWidth_);
    const float sy = float(backHeight_) / float(guiHeight_);
    const auto round = [](float v) { return std::int32_t(std::lround(v)); };
    const std::int32_t left = round(x * sx), top = round(y * sy);
    const std::int32_t right = left + round(width * sx), bottom = top + round(height * sy);
    // A corner left of or above the screen is clamped too, not only the far ones.
    scissor_[0] = std::clamp(left, 0, backWidth_);
    scissor_[1] = std::clamp(top, 0, backHeight_);
    scissor_[2] = std::clamp(right, 0, backWidth_);
    scissor_[3] = std::clamp(bottom, 0, backHeight_);
    if (plat::gpu::Device* d = device()) d->SetScissorRect({scissor_[0], scissor_[1], scissor_[2], scissor_[3]});
}

// Opens a nested scissor: saves the current rectangle and test, then applies the given one cut to
// the enclosing one. Each call needs an endScissor.
void GuiRenderContext::beginScissor(const Matrix44& world, float x, float y, float width, float height) {
    const std::int32_t depth = scissorDepth_++;
    // Levels past the stack are counted but neither saved nor applied, so that the matching
    // endScissor calls still pair up.
    if (depth >= kScissorDepth) return;
    flush();
    scissorStack_[depth] = {{scissor_[0], scissor_[1], scissor_[2], scissor_[3]}, scissorTest_};
    using Vector = Varn::Kiva::Engine::Math::Vector;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    const float corners[4][2] = {{x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}};
    // The four transformed corners are reduced to their bounding box, because a scissor is
    // axis-aligned; a rotated rectangle clips to the box around it.
    for (int i = 0; i < 4; ++i) {
        Vector p;
        world.transformPoint(p, Vector(corners[i][0], corners[i][1], 0.0f, 1.0f));
        left = i == 0 ? p.x : std::min(left, p.x);
        right = i == 0 ? p.x : std::max(right, p.x);
        top = i == 0 ? p.y : std::min(top, p.y);
        bottom = i == 0 ? p.y : std::max(bottom, p.y);
    }
    // Whole units, the near edge kept inside 0..4,095 at the cost of the size.
    auto clip = [](float from, float to, std::int32_t* start, std::int32_t* size) {
        // Whole units of coordinates held far inside the integers (not a number: 0).
        auto whole = [](float v) { return v > -1.0e9f ? std::int32_t(std::min(v, 1.0e9f)) : 0; };
        // From -10 to 30 gives s = -10 and n = 40, then start 0 and size 30, so the far edge stays
        // put. From 5000 to 5100 gives start 4095 and size 100 - 905, which the clamp turns into
        // 0. The limits in whole keep these sums inside 32 bits.
        std::int32_t s = whole(from), n = whole(to - from);
        if (s < 0) {
            n += s;
            s = 0;
        } else if (s >= 4096) {
            n -= s - 4095;
            s = 4095;
        }
        *start = s;
        *size = std::clamp(n, 0, 4096);
    };
    clip(left, right, &scissorRequest_[0], &scissorRequest_[2]);
    clip(top, bottom, &scissorRequest_[1], &scissorRequest_[3]);
    const std::int32_t* outer = scissorStack_[depth].rect;
    const bool wasOn = scissorStack_[depth].test != 0;
    setScissor(float(scissorRequest_[0]), float(scissorRequest_[1]), float(scissorRequest_[2]), float(scissorRequest_[3]));
    // The saved rectangle limits only if its test was on. Disjoint areas collapse to empty: with
    // an outer span of 100 to 200 and an inner one of 300 to 400, left is 300 and right is
    // max(300, 200), also 300. This runs in pixels, after setScissor has scaled and clamped.
    if (wasOn) {
        scissor_[0] = std::max(scissor_[0], outer[0]);
        scissor_[1] = std::max(scissor_[1], outer[1]);
        scissor_[2] = std::max(scissor_[0], std::min(scissor_[2], outer[2]));
        scissor_[3] = std::max(scissor_[1], std::min(scissor_[3], outer[3]));
        if (plat::gpu::Device* d = device()) d->SetScissorRect({scissor_[0], scissor_[1], scissor_[2], scissor_[3]});
    }
    setScissorTest(true);
}

// Draws the contents under the inner rectangle before restoring the saved one. A call without an
// open level is ignored, and levels beyond the stack only lower the count.
void GuiRenderContext::endScissor() {
    if (scissorDepth_ == 0) return;
    const std::int32_t depth = --scissorDepth_;
    if (depth >= kScissorDepth) return;
    flush();
    const SavedScissor& saved = scissorStack_[depth];
    for (int i = 0; i < 4; ++i) scissor_[i] = saved.rect[i];
    if (plat::gpu::Device* d = device()) d->SetScissorRect({scissor_[0], scissor_[1], scissor_[2], scissor_[3]});
    setScissorTest(saved.test != 0);
    flush();
}

// Linear filtering is sent whichever value is given; the switch is only recorded in filterSwitch_.
// setTexture turns the mip filter off again when it binds, so call this afterwards if it should
// last.
void GuiRenderContext::setFilter(std::uint32_t stage, bool on) {
    if (stage >= 4) return;
    flush();
    constexpr std::uint32_t kLinear = 2;
    Ri::setSamplerFilterCached(stage, kLinear, kLinear, kLinear, 0);
    filterSwitch_[stage] = on ? 1 : 0;
}

void GuiRenderContext::setAddressMode(std::uint32_t stage, std::int32_t mode) {
    if (stage >= 4) return;
    flush();
    // A mode outside this range is recorded without being sent. The W address and the extra value
    // are passed back from the cache because the call sets them together.
    if (mode >= kAddressWrap && mode <= kAddressBorder) {
        const std::uint32_t m = std::uint32_t(mode);
        Ri::setSamplerAddress(stage, m, m, Ri::SamplerCache()[stage].addressW, Ri::SamplerCache()[stage].extra);
    }
    addressMode_[stage] = mode;
}

void GuiRenderContext::setBorderColor(std::uint32_t stage, std::uint32_t rgba) {
    if (stage >= 4) return;
    flush();
    // The sampler cache keeps red lowest as well; the render interface reorders for the device.
    if (Ri::SamplerCache()[stage].borderColor != rgba) Ri::SetSamplerBorderColor(stage, rgba);
    borderColor_[stage] = rgba;
}

// Each argument holds a point and the mask coordinates belonging to it, as x, y, u, v. Stored are
// the first point, its mask coordinates and the two slopes. For 100, 50, 0, 0 and 300, 150, 1, 1
// the slopes are 0.005 and 0.01. No flush is needed, since the mapping is computed here and not
// sent to the device.
void GuiRenderContext::setMaskMapping(const float a[4], const float b[4]) {
    maskMapping_[0] = a[0];
    maskMapping_[1] = a[1];
    maskMapping_[2] = a[2];
    maskMapping_[3] = a[3];
    // A mask of no width or height (a gauge at 0) maps to its corner rather than to infinity;
    // its scissor of size 0 hides the subtree anyway.
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    // The test on 1 / dx also catches differences so tiny that their reciprocal overflows, which a
    // comparison with 0 would let through.
    maskMapping_[4] = dx != 0.0f && std::isfinite(1.0f / dx) ? (b[2] - a[2]) / dx : 0.0f;
    maskMapping_[5] = dy != 0.0f && std::isfinite(1.0f / dy) ? (b[3] - a[3]) / dy : 0.0f;
}

// With the mapping of slopes 0.005 and 0.01 from 100, 50, the point 200, 100 gives 0.5, 0.5. Both
// inputs are read before the first write, so out and in may be the same array.
void GuiRenderContext::mapToMask(float out[2], const float in[2]) const {
    const float x = in[0], y = in[1];
    out[0] = maskMapping_[2] + maskMapping_[4] * (x - maskMapping_[0]);
    out[1] = maskMapping_[3] + maskMapping_[5] * (y - maskMapping_[1]);
}

void GuiRenderContext::mapToMaskPairs(float out[4], const float in[4]) const {
    // Both pairs are copied first, which allows converting an array in place.
    const float first[2] = {in[0], in[1]}, second[2] = {in[2], in[3]};
    mapToMask(out, first);
    mapToMask(out + 2, second);
}

void GuiRenderContext::setScissorTest(bool on) {
    if (scissorTest_ == std::uint8_t(on)) return;
    flush();
    if (plat::gpu::Device* d = device()) d->SetRenderState(plat::gpu::kRenderStateScissorTestEnable, on ? 1 : 0);
    scissorTest_ = on ? 1 : 0;
}

// Writes one four-float register, padding missing values with 0. The index must be a valid pair
// number, as it is not checked here. Without a device, a compiled shader or a constant of that
// name nothing is sent. The program need not be bound, since the register belongs to the device.
void GuiRenderContext::sendPixelConstant(std::int32_t shaderIndex, const char* name, const float* values,
                                         std::int32_t count) {
    plat::gpu::Device* d = device();
    if (!d || !pixelShaders_[shaderIndex - 1]) return;
    // The register is the program's own, found by name in its constant table.
    std::uint32_t size = 0;
    const void* code = guiProgramCode(true, shaderIndex, &size);
    plat::gpu::ShaderConstant constants[8];
    const std::int32_t n = plat::gpu::readShaderConstants(code, size, constants, 8);
    for (std::int32_t i = 0; i < n; ++i) {
        if (constants[i].registerSet != 2 || constants[i].registerCount == 0 || std::strcmp(constants[i].name, name) != 0)
            continue;
        float padded[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(padded, values, sizeof(float) * std::size_t(std::min(count, 4)));
        d->SetPixelShaderConstantF(constants[i].registerIndex, padded, 1);
        return;
    }
}

// Skipping requires the valid bit as well as equal values; otherwise a first value that happens to
// match the initial field would not reach the device. The flush comes before the copy and the
// send, so pending vertices are drawn with the old constant.
#define GUI_CONSTANT_SETTER(NAME, FIELD, COUNT, BIT, SHADER, CONSTANT)   \
    void GuiRenderContext::NAME(const float* values) {                      \
        if ((constantValid_ & BIT) && sameValues(FIELD, values, COUNT)) return; \
        flush();                                                             \
        std::memcpy(FIELD, values, sizeof(float) * COUNT);                   \
        constantValid_ |= BIT;                                               \
        sendPixelConstant(SHADER, CONSTANT, FIELD, COUNT);                   \
    }
// The same scheme for a single float, which sendPixelConstant pads to a full register.
#define GUI_SCALAR_SETTER(NAME, FIELD, BIT, SHADER, CONSTANT)                \
    void GuiRenderContext::NAME(float value) {                               \
        if ((constantValid_ & BIT) && sameValues(&FIELD, &value, 1)) return; \
        flush();                                                             \
        FIELD = value;                                                       \
        constantValid_ |= BIT;                                               \
        sendPixelConstant(SHADER, CONSTANT, &FIELD, 1);                      \
    }

// The shader number in each line has to agree with the mode handled in setPixelShaderMode. Pairs 6
// and 7 use the same constant name but separate fields and bits, so their values do not mix.
GUI_CONSTANT_SETTER(setHemColor, hemColor_, 4, kValidHem, 4, "s_hemColor")
GUI_CONSTANT_SETTER(setGradientBeginColor, gradientBegin_, 4, kValidGradBegin, 8, "s_begColor")
GUI_CONSTANT_SETTER(setGradientEndColor, gradientEnd_, 4, kValidGradEnd, 8, "s_endColor")
GUI_CONSTANT_SETTER(setGradientTexRect, gradientRect_, 4, kValidGradRect, 8, "s_texRect")
GUI_CONSTANT_SETTER(setMapColorChannel, mapChannel_, 3, kValidMapChannel, 6, "s_mapColorChannel")
GUI_SCALAR_SETTER(setSaturation, saturation_, kValidSaturation, 2, "s_saturation")
GUI_SCALAR_SETTER(setBrightness, brightness_, kValidBrightness, 2, "s_brightness")
GUI_SCALAR_SETTER(setGradientAngle, gradientAngle_, kValidGradAngle, 8, "s_angle")
GUI_SCALAR_SETTER(setGradientRadius, gradientRadius_, kValidGradRadius, 8, "s_radius")
GUI_SCALAR_SETTER(setGradientTpd, gradientTpd_, kValidGradTpd, 8, "s_tpd")
GUI_SCALAR_SETTER(setNaviCircleClip, naviClip_, kValidNaviClip, 6, "s_clipNaviCircle")
GUI_SCALAR_SETTER(setNaviCircleClip2, naviClip2_, kValidNaviClip2, 7, "s_clipNaviCircle")
#undef GUI_CONSTANT_SETTER

void GuiRenderContext::setMapColorChannel(std::int32_t channel) {
    // Wraps any integer into 0 to 2, negative ones included: -1 % 3 is -1, plus 3 gives 2. Channel
    // 4 becomes 1 and sends 0, 1, 0.
    const std::int32_t c = ((channel % 3) + 3) % 3;
    const float values[3] = {c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f};
    setMapColorChannel(values);
}
#undef GUI_SCALAR_SETTER

// For use after other code has drawn: -1 matches no real shader mode or switch value, so the next
// change is sent. Only stage 0 loses its texture binding; the other stages are still taken as
// bound. Nothing is flushed or sent here.
void GuiRenderContext::forgetDrawStates() {
    blendEnable_ = alphaTest_ = -1;
    vertexShaderMode_ = pixelShaderMode_ = -1;
    textureValid_ &= ~1u;
}

void GuiRenderContext::setTexture(std::uint32_t stage, Ri::Texture* texture) {
    if (stage >= 4) return;
    // The valid bit tells a stage whose binding is unknown from one deliberately bound to null,
    // which the pointer alone could not.
    if ((textureValid_ >> stage & 1) && textures_[stage] == texture) return;
    flush();
    textures_[stage] = texture;
    textureValid_ |= 1u << stage;
    Ri::renderSetTexture(stage, texture);
    constexpr std::uint32_t kLinear = 2, kNoMip = 0;
    Ri::setSamplerFilterCached(stage, kLinear, kLinear, kNoMip, 0);
}

// Follows the rule of the generated setters, written out because it takes two separate floats.
// Entering pixel shader mode 4 clears the bit, so the size is sent again after that.
void GuiRenderContext::setTextureSizeRcp(float u, float v) {
    const float values[2] = {u, v};
    if ((constantValid_ & kValidTextureSize) && sameValues(textureSizeRcp_, values, 2)) return;
    flush();
    textureSizeRcp_[0] = u;
    textureSizeRcp_[1] = v;
    constantValid_ |= kValidTextureSize;
    sendPixelConstant(4, "s_textureSizeRCP", textureSizeRcp_, 2);
}

// Appends the draw context's pixel offset, or nothing if there is no context, and uploads the
// product as four registers. Pending vertices are drawn first, as they need the old matrix.
void GuiRenderContext::setViewProjection(const Matrix44& viewProjection) {
    flush();
    Matrix44 screen;
    screen.setIdentity();
    if (const auto* context = Varn::Kiva::Engine::Dw::Renderer::GetDrawContext()) screen = context->pixelOffset;
    screen.multiply(viewProjection_, viewProjection);  // the view-projection first, then the screen
    if (plat::gpu::Device* d = device()) d->SetVertexShaderConstantF(kGuiViewProjectionRegister, &viewProjection_[0].x, 4);
}

// Reserves count vertices and returns where to write them, or null if there is no room or storage;
// callers must check. No state setter should run until endVertices, because its flush would unlock
// the memory and draw vertices not yet written.
GuiVertex* GuiRenderContext::beginVertices(std::int32_t primitiveKind, std::int32_t count) {
    if (count < 0 || std::uint32_t(count) > kGuiVertexCapacity) {
        // Restarting at 0 would still not make room: the lock would run past the buffer.
        reportDebugError(nullptr, __FILE__, __LINE__, kGuiVertexOverflowCode,
                         "[GUI] %d vertices do not fit the GUI vertex buffer", count);
        return nullptr;
    }
    // The capacity check above bounds count, so this product cannot wrap.
    const std::uint32_t bytes = std::uint32_t(count) * kGuiVertexStride;
    bool discard = false;
    // Both branches draw the pending batch under the old kind, so primitiveKind_ may change only
    // after them. Otherwise, waiting lines would be drawn as triangles, for example.
    if (writePosition_ + bytes > kGuiVertexBufferBytes) {
        reportVertexOverflow();
        discard = true;
    } else if (primitiveKind != primitiveKind_) {
        flush();
    }
    primitiveKind_ = primitiveKind;
    // A count of 0 takes the rest of the buffer and leaves the write position where it is.
    const std::uint32_t lockBytes = count == 0 ? kGuiVertexBufferBytes - writePosition_ : bytes;
    GuiVertex* out = nullptr;
    if (vertexBuffer_) {
        void* memory = nullptr;
        // An earlier reservation that was not closed is ended here, after which its pointer must
        // no longer be used.
        if (locked_) vertexBuffer_->Unlock();
        locked_ = nullptr;
        // At position 0 the old contents are given up, so the driver need not wait for draws still
        // reading them. Further on, no-overwrite promises to leave submitted vertices alone, which
        // holds because the position only grows until clearBatch.
        const std::uint32_t flags =
            discard || writePosition_ == 0 ? plat::gpu::kLockDiscard : plat::gpu::kLockNoOverwrite;
        if (lockBytes == 0 || vertexBuffer_->Lock(writePosition_, lockBytes, &memory, flags) != plat::gpu::Result::Ok)
            return nullptr;
        locked_ = static_cast<GuiVertex*>(memory);
        out = locked_;
    } else if (hostVertices_) {
        out = hostVertices_ + writePosition_ / kGuiVertexStride;
    } else {
        return nullptr;
    }
    // Advanced on reservation, not in endVertices, so the whole count will be drawn and the caller
    // has to fill all of it. After a failed lock this line is not reached and the position stays.
    writePosition_ += bytes;
    frameVertices_ += std::uint32_t(count);
    return out;
}

// Points, lines and triangles stay pending to be joined: two reservations of 6 triangle vertices
// with no state change between them become one draw of 4 triangles.
void GuiRenderContext::endVertices() {
    if (locked_) {
        vertexBuffer_->Unlock();
        locked_ = nullptr;
    }
    // Strips and fans cannot be joined with the next reservation: drawn now.
    if (primitiveKind_ == 3 || primitiveKind_ == 5 || primitiveKind_ == 6) flush();
}

// Draws what was reserved since the last flush and starts a new batch behind it. An empty batch
// returns early, which makes the many calls from setters cheap.
void GuiRenderContext::flush() {
    // The buffer must not be locked while it is drawn from.
    if (locked_) {
        vertexBuffer_->Unlock();
        locked_ = nullptr;
    }
    if (writePosition_ <= batchStart_) return;
    // Positions are in bytes. With a batch from vertex 6 to vertex 13 there are 7 vertices, so as
    // triangles 7 / 3 gives 2 and the leftover vertex is not drawn; as a strip they give 5.
    const std::uint32_t vertices = (writePosition_ - batchStart_) / kGuiVertexStride;
    std::uint32_t primitives = 0;
    switch (primitiveKind_) {
    case 1: primitives = vertices; break;                                // points
    case 2: primitives = vertices / 2; break;                            // lines
    case 3: primitives = vertices > 1 ? vertices - 1 : 0; break;         // line strip
    case 4: primitives = vertices / 3; break;                            // triangles
    default: primitives = vertices > 2 ? vertices - 2 : 0; break;        // strip and fan
    }
    if (plat::gpu::Device* d = device(); d && vertexBuffer_ && primitives > 0) {
        bindVertexStream();
        d->DrawPrimitive(plat::gpu::PrimitiveType(primitiveKind_), batchStart_ / kGuiVertexStride, primitives);
    }
    // Counted and advanced even when nothing could be drawn, so host memory without a device goes
    // through the same batches.
    ++frameDraws_;
    // The write position stays, so the next reservation goes behind vertices the device may still
    // be reading.
    batchStart_ = writePosition_;
}

// Logs the mode and counts the nesting; the mode itself is not stored. Any value other than
// kModeObsidia is logged as the menu mode.
void GuiRenderContext::pushScreenEnvMode(std::int32_t mode) {
    static const char* const kNames[2] = {"MODE_MENU", "MODE_OBSIDIA"};
    debugPrintf("[GUI] pushScreenEnvMode(%s)\n", mode == kModeObsidia ? kNames[1] : kNames[0]);
    if (screenEnvDepth_++ == 0) {
        // The menu lighting (light from the Euler angles -40, 305, -6 degrees, distances 300,
        // 300, 800, 800, 20,000, 20,000 and 350,000, levels 0.99, 0.7, 0.8 and 0.2) belongs
        // to the effects' screen environment, which this build does not have yet.
        static bool said = false;
        if (!said) debugPrintf("[GUI] no effects screen environment: the menu lighting is not installed\n");
        said = true;
    }
}

void GuiRenderContext::popScreenEnvMode() {
    // A pop without a matching push is ignored, which keeps the depth from going below 0.
    if (screenEnvDepth_ == 0) return;
    debugPrintf("[GUI] popScreenEnvMode()\n");
    --screenEnvDepth_;
}

}  // namespace vireo::gui
