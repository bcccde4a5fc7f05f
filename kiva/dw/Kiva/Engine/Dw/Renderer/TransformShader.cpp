/*
 * Chooses, builds and caches vertex shaders through three layers of numbering. SelectIndex turns
 * mesh properties into a selector index, kProgramOfIndex turns that into a position in kPrograms,
 * and the entry there supplies the code string, the compiled program and the driver maker.
 * GetShader looks in the cache list of the selector index and calls CreateShader only when that
 * list is empty. The two tables depend on each other's order, so a change to one must be carried
 * into the other. GetTransformShader gives null before createTransformShader and after
 * destroyTransformShader.
 */
#include <Kiva/Engine/Dw/Renderer/TransformShader.h>

#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// The compiled programs (TransformShader.hlsl, built by vireo-shaders).
namespace TransformCode {
// Declares one accessor per code; kPrograms takes its address, so a code without a compiled
// program fails at link time.
#define KIVA_TRANSFORM_PROGRAM(code) Alt::IHandle& TS_##code();
KIVA_TRANSFORM_PROGRAM(_R_) KIVA_TRANSFORM_PROGRAM(_R0) KIVA_TRANSFORM_PROGRAM(_R1) KIVA_TRANSFORM_PROGRAM(_R2)
KIVA_TRANSFORM_PROGRAM(_R3) KIVA_TRANSFORM_PROGRAM(_L_) KIVA_TRANSFORM_PROGRAM(_L0) KIVA_TRANSFORM_PROGRAM(_L1)
KIVA_TRANSFORM_PROGRAM(_L2) KIVA_TRANSFORM_PROGRAM(_L3) KIVA_TRANSFORM_PROGRAM(_D_) KIVA_TRANSFORM_PROGRAM(_D0)
KIVA_TRANSFORM_PROGRAM(_D1) KIVA_TRANSFORM_PROGRAM(_D2) KIVA_TRANSFORM_PROGRAM(_D3) KIVA_TRANSFORM_PROGRAM(WR_)
KIVA_TRANSFORM_PROGRAM(WR0) KIVA_TRANSFORM_PROGRAM(WR1) KIVA_TRANSFORM_PROGRAM(WR2) KIVA_TRANSFORM_PROGRAM(WR3)
KIVA_TRANSFORM_PROGRAM(WL_) KIVA_TRANSFORM_PROGRAM(WL0) KIVA_TRANSFORM_PROGRAM(WL1) KIVA_TRANSFORM_PROGRAM(WL2)
KIVA_TRANSFORM_PROGRAM(WL3) KIVA_TRANSFORM_PROGRAM(WD_) KIVA_TRANSFORM_PROGRAM(WD0) KIVA_TRANSFORM_PROGRAM(WD1)
KIVA_TRANSFORM_PROGRAM(WD2) KIVA_TRANSFORM_PROGRAM(WD3) KIVA_TRANSFORM_PROGRAM(SR_) KIVA_TRANSFORM_PROGRAM(SR0)
KIVA_TRANSFORM_PROGRAM(SR1) KIVA_TRANSFORM_PROGRAM(SR2) KIVA_TRANSFORM_PROGRAM(SR3) KIVA_TRANSFORM_PROGRAM(SL_)
KIVA_TRANSFORM_PROGRAM(SL0) KIVA_TRANSFORM_PROGRAM(SL1) KIVA_TRANSFORM_PROGRAM(SL2) KIVA_TRANSFORM_PROGRAM(SL3)
KIVA_TRANSFORM_PROGRAM(SD_) KIVA_TRANSFORM_PROGRAM(SD0) KIVA_TRANSFORM_PROGRAM(SD1) KIVA_TRANSFORM_PROGRAM(SD2)
KIVA_TRANSFORM_PROGRAM(SD3) KIVA_TRANSFORM_PROGRAM(P_R0) KIVA_TRANSFORM_PROGRAM(P_D0) KIVA_TRANSFORM_PROGRAM(PWR0)
KIVA_TRANSFORM_PROGRAM(PWD0) KIVA_TRANSFORM_PROGRAM(B_R1) KIVA_TRANSFORM_PROGRAM(B_D1) KIVA_TRANSFORM_PROGRAM(BSR1)
KIVA_TRANSFORM_PROGRAM(BSD1)
#undef KIVA_TRANSFORM_PROGRAM
}  // namespace TransformCode

namespace {

TransformShader* gTransformShader = nullptr;
// Tags the blocks of the permutation drivers and of the single TransformShader.
const ::Varn::Kiva::Engine::Memory::AllocTag kTag = ::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.AltShr");

using Driver = shaderDriver::IShaderDriver<RI::VertexShader>;
using Maker = Driver* (*)();

// The permutation drivers label a shader only: every uniform is the draw code's.
#define KIVA_TRANSFORM_DRIVER(code)                                                                              \
    class TransformShader_##code##_ShaderDriver final : public DwRendererMemoryObject, public Driver {            \
    public:                                                                                                     \
        void Attach(RI::VertexShader*) override {}                                                              \
        void Apply() override {}                                                                                \
    };                                                                                                          \
    Driver* Make_##code() { return new (kTag) TransformShader_##code##_ShaderDriver(); }
// The same 53 codes as the program list: KIVA_P needs both a TS_ accessor and a Make_ function, so
// a code missing from either list stops the build.
KIVA_TRANSFORM_DRIVER(_R_) KIVA_TRANSFORM_DRIVER(_R0) KIVA_TRANSFORM_DRIVER(_R1) KIVA_TRANSFORM_DRIVER(_R2)
KIVA_TRANSFORM_DRIVER(_R3) KIVA_TRANSFORM_DRIVER(_L_) KIVA_TRANSFORM_DRIVER(_L0) KIVA_TRANSFORM_DRIVER(_L1)
KIVA_TRANSFORM_DRIVER(_L2) KIVA_TRANSFORM_DRIVER(_L3) KIVA_TRANSFORM_DRIVER(_D_) KIVA_TRANSFORM_DRIVER(_D0)
KIVA_TRANSFORM_DRIVER(_D1) KIVA_TRANSFORM_DRIVER(_D2) KIVA_TRANSFORM_DRIVER(_D3) KIVA_TRANSFORM_DRIVER(WR_)
KIVA_TRANSFORM_DRIVER(WR0) KIVA_TRANSFORM_DRIVER(WR1) KIVA_TRANSFORM_DRIVER(WR2) KIVA_TRANSFORM_DRIVER(WR3)
KIVA_TRANSFORM_DRIVER(WL_) KIVA_TRANSFORM_DRIVER(WL0) KIVA_TRANSFORM_DRIVER(WL1) KIVA_TRANSFORM_DRIVER(WL2)
KIVA_TRANSFORM_DRIVER(WL3) KIVA_TRANSFORM_DRIVER(WD_) KIVA_TRANSFORM_DRIVER(WD0) KIVA_TRANSFORM_DRIVER(WD1)
KIVA_TRANSFORM_DRIVER(WD2) KIVA_TRANSFORM_DRIVER(WD3) KIVA_TRANSFORM_DRIVER(SR_) KIVA_TRANSFORM_DRIVER(SR0)
KIVA_TRANSFORM_DRIVER(SR1) KIVA_TRANSFORM_DRIVER(SR2) KIVA_TRANSFORM_DRIVER(SR3) KIVA_TRANSFORM_DRIVER(SL_)
KIVA_TRANSFORM_DRIVER(SL0) KIVA_TRANSFORM_DRIVER(SL1) KIVA_TRANSFORM_DRIVER(SL2) KIVA_TRANSFORM_DRIVER(SL3)
KIVA_TRANSFORM_DRIVER(SD_) KIVA_TRANSFORM_DRIVER(SD0) KIVA_TRANSFORM_DRIVER(SD1) KIVA_TRANSFORM_DRIVER(SD2)
KIVA_TRANSFORM_DRIVER(SD3) KIVA_TRANSFORM_DRIVER(P_R0) KIVA_TRANSFORM_DRIVER(P_D0) KIVA_TRANSFORM_DRIVER(PWR0)
KIVA_TRANSFORM_DRIVER(PWD0) KIVA_TRANSFORM_DRIVER(B_R1) KIVA_TRANSFORM_DRIVER(B_D1) KIVA_TRANSFORM_DRIVER(BSR1)
KIVA_TRANSFORM_DRIVER(BSD1)
#undef KIVA_TRANSFORM_DRIVER

// Program-table order.
struct Permutation {
    // A string literal made from the macro argument, valid until exit, so CodeOf can hand it out.
    const char* code;
    // Held as a function and called at use, so building the table runs no accessor.
    Alt::IHandle& (*program)();
    Maker maker;
};
#define KIVA_P(code) {#code, &TransformCode::TS_##code, &Make_##code}
// Positions matter, because kProgramOfIndex refers to them by number. The array bound rejects a
// 54th entry, but a dropped one would leave null pointers at the end.
const Permutation kPrograms[TransformShader::kPermutationCount] = {
    KIVA_P(_R_), KIVA_P(_R0), KIVA_P(_R1), KIVA_P(_R2), KIVA_P(_R3), KIVA_P(_L_), KIVA_P(_L0), KIVA_P(_L1),
    KIVA_P(_L2), KIVA_P(_L3), KIVA_P(_D_), KIVA_P(_D0), KIVA_P(_D1), KIVA_P(_D2), KIVA_P(_D3), KIVA_P(WR_),
    KIVA_P(WR0), KIVA_P(WR1), KIVA_P(WR2), KIVA_P(WR3), KIVA_P(WL_), KIVA_P(WL0), KIVA_P(WL1), KIVA_P(WL2),
    KIVA_P(WL3), KIVA_P(WD_), KIVA_P(WD0), KIVA_P(WD1), KIVA_P(WD2), KIVA_P(WD3), KIVA_P(SR_), KIVA_P(SR0),
    KIVA_P(SR1), KIVA_P(SR2), KIVA_P(SR3), KIVA_P(SL_), KIVA_P(SL0), KIVA_P(SL1), KIVA_P(SL2), KIVA_P(SL3),
    KIVA_P(SD_), KIVA_P(SD0), KIVA_P(SD1), KIVA_P(SD2), KIVA_P(SD3), KIVA_P(P_R0), KIVA_P(P_D0), KIVA_P(PWR0),
    KIVA_P(PWD0), KIVA_P(B_R1), KIVA_P(B_D1), KIVA_P(BSR1), KIVA_P(BSD1),
};
#undef KIVA_P

// Program-table position of each selector index.
constexpr std::int32_t kProgramOfIndex[TransformShader::kPermutationCount] = {
    0,  1,  2,  3,  4,                          // _R
    15, 16, 17, 18, 19,                         // WR
    30, 31, 32, 33, 34,                         // SR
    45, 47, 49, 51,                             // P_R0 PWR0 B_R1 BSR1
    10, 11, 12, 13, 14,                         // _D
    25, 26, 27, 28, 29,                         // WD
    40, 41, 42, 43, 44,                         // SD
    46, 48, 50, 52,                             // P_D0 PWD0 B_D1 BSD1
    5,  6,  7,  8,  9,                          // _L
    20, 21, 22, 23, 24,                         // WL
    35, 36, 37, 38, 39,                         // SL
};

::Varn::Kiva::Engine::SaidOnce gSkinnedAndWaving;

// Must run before a selector index touches a table or caches_, since neither lookup checks its own
// bounds.
void CheckIndex(std::int32_t index) {
    if (index < 0 || index >= TransformShader::kPermutationCount)
        plat::os::fatal("[TransformShader] selector index %d outside 0-52", index);
}

}  // namespace

TransformShader::TransformShader() = default;

TransformShader::~TransformShader() { ReleaseShaders(); }

// For example index 16, a pivoted waving mesh in the depth pass, gives position 47, which is PWR0.
std::int32_t TransformShader::ProgramOf(std::int32_t index) {
    CheckIndex(index);
    return kProgramOfIndex[index];
}

const char* TransformShader::CodeOf(std::int32_t index) { return kPrograms[ProgramOf(index)].code; }

Alt::IHandle& TransformShader::Program(std::int32_t index) const { return kPrograms[ProgramOf(index)].program(); }

std::int32_t TransformShader::SelectIndex(std::int32_t pass, bool skinned, bool waving, bool hasAlphaTexture,
                                          std::int32_t textureSet, bool ulmarith, bool pivoted) {
    // Checked first, because the choices below treat a pass other than 0 as the shadow map.
    if (pass != 0 && pass != 1) plat::os::fatal("[TransformShader] pass %d is neither depth (0) nor shadow map (1)", pass);
    // Each pass takes 19 consecutive indices: three rows of five texture sets, then two pivoted
    // and two Ulmarith entries.
    const std::int32_t base = pass == 0 ? 0 : 19;
    // Returns before skinning and textures are looked at, so only waving tells pivoted meshes
    // apart: 15 or 16 for depth, 34 or 35 for the shadow map.
    if (pivoted) return (pass == 0 ? 15 : 34) + (waving ? 1 : 0);
    // Waving and textures are ignored here. A skinned mesh in pass 1 gives 37, which is position
    // 52, BSD1.
    if (ulmarith) return (pass == 0 ? 17 : 36) + (skinned ? 1 : 0);
    if (skinned && waving) {
        // No permutation sways and skins: the skinning is kept, the wind dropped.
        gSkinnedAndWaving.Log("[TransformShader] a mesh both skinned and waving is drawn skinned without wind\n", 2);
        // Leaving both set would make row 3 and run into the pivoted range: pass 0 with set 0
        // would give 15, which is P_R0.
        waving = false;
    }
    // Column 0 serves meshes without an alpha texture and also a textureSet outside 0-3; sets 0-3
    // take columns 1-4.
    const std::int32_t set = hasAlphaTexture && textureSet >= 0 && textureSet <= 3 ? textureSet + 1 : 0;
    const std::int32_t row = 2 * (skinned ? 1 : 0) + (waving ? 1 : 0);
    // Rows are 0 plain, 1 waving, 2 skinned. Pass 1, skinned, with alpha texture set 2 gives 19 +
    // 3 + 10 = 32, which is position 43, SD2.
    return base + set + 5 * row;
}

// Makes a new shader on each call and does not enter it in caches_, so ReleaseShaders will not
// destroy one obtained here directly.
VertexShader* TransformShader::CreateShader(std::int32_t index) {
    // Resolved ahead of the factory test, so a bad index stops the program even when there is no
    // factory.
    const std::int32_t program = ProgramOf(index);
    ShaderFactory* factory = GetShaderFactory();
    if (!factory) {
        Report(2, "[TransformShader] no shader factory: permutation %s not made\n", kPrograms[program].code);
        return nullptr;
    }
    RI::HandleSource source(kPrograms[program].program());
    RI::OwnedPtr<RI::VertexShader> code;
    RI::CreateVertexShader(code, source);
    VertexShader* shader = factory->CreateVertexShader(code);
    if (!shader) return nullptr;
    // A null driver is tolerated: the shader is returned without its label, as the driver sets no
    // uniform.
    if (Driver* driver = kPrograms[program].maker()) shader->AddDriver(driver);
    return shader;
}

VertexShader* TransformShader::GetShader(std::int32_t index) {
    CheckIndex(index);
    std::vector<VertexShader*>& cache = caches_[index];
    if (cache.empty()) {
        VertexShader* shader = CreateShader(index);
        // A failure is not remembered: the list stays empty and the next call tries again.
        if (!shader) return nullptr;
        cache.push_back(shader);
    }
    return cache.front();
}

void TransformShader::ReleaseShaders() {
    for (std::vector<VertexShader*>& cache : caches_) {
        for (VertexShader* shader : cache) DestroyShader(shader);
        // Emptied as soon as its shaders are destroyed, so GetShader cannot return a dead pointer
        // and a repeated call finds nothing to do.
        cache.clear();
    }
}

void createTransformShader() {
    // A second call keeps the existing instance and its cached shaders.
    if (gTransformShader) return;
    gTransformShader = new (kTag) TransformShader();
}

void destroyTransformShader() {
    if (!gTransformShader) return;
    // The destructor calls ReleaseShaders again and then finds the lists empty.
    gTransformShader->ReleaseShaders();
    delete gTransformShader;
    // Cleared so that the getter gives null and createTransformShader can make a new instance.
    gTransformShader = nullptr;
}

TransformShader* GetTransformShader() { return gTransformShader; }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
