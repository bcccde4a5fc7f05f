/*
 * Builds two tables of pixel shaders, gives each shader a driver, and feeds them constants from
 * the current draw context. Create walks a member table whose rows supply a program, which becomes
 * a shader in the holder, and a maker for the driver added to that shader. Attach turns constant
 * names into handles once; Apply then computes and uploads one four-float register for each
 * constant the program has. SelectIndex packs material and instance state into a bit pattern that
 * is also a row number, so the Flag values, the row order and the program numbering must agree.
 * The two holders sit in file-level pointers that are null before Create and after Destroy.
 */
#include <Kiva/Engine/Dw/Renderer/ShadowDepthShaders.h>

#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceNode.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// The compiled programs (shaders/ShadowDepth.hlsl, built by vireo-shaders).
namespace ShadowCode {
// The number in SM_n is the member index, so each program must have the features of the bits of n.
// SM_13, for example, is 8 + 4 + 1: T, C and Z.
Alt::IHandle& SM_0(); Alt::IHandle& SM_1(); Alt::IHandle& SM_2(); Alt::IHandle& SM_3(); Alt::IHandle& SM_4(); Alt::IHandle& SM_5(); Alt::IHandle& SM_6(); Alt::IHandle& SM_7(); Alt::IHandle& SM_8(); Alt::IHandle& SM_9(); Alt::IHandle& SM_10(); Alt::IHandle& SM_11(); Alt::IHandle& SM_12(); Alt::IHandle& SM_13(); Alt::IHandle& SM_14(); Alt::IHandle& SM_15(); Alt::IHandle& SM_16(); Alt::IHandle& SM_17(); Alt::IHandle& SM_18(); Alt::IHandle& SM_19(); Alt::IHandle& SM_20(); Alt::IHandle& SM_21(); Alt::IHandle& SM_22(); Alt::IHandle& SM_23(); Alt::IHandle& SM_24(); Alt::IHandle& SM_25(); Alt::IHandle& SM_26(); Alt::IHandle& SM_27(); Alt::IHandle& SM_28(); Alt::IHandle& SM_29(); Alt::IHandle& SM_30(); Alt::IHandle& SM_31();
// Numbered like the SM programs but with the depth family's bits, where no Z exists and D is bit
// 1: DP_13 is 8 + 4 + 1, so F, T and D.
Alt::IHandle& DP_0(); Alt::IHandle& DP_1(); Alt::IHandle& DP_2(); Alt::IHandle& DP_3(); Alt::IHandle& DP_4(); Alt::IHandle& DP_5(); Alt::IHandle& DP_6(); Alt::IHandle& DP_7(); Alt::IHandle& DP_8(); Alt::IHandle& DP_9(); Alt::IHandle& DP_10(); Alt::IHandle& DP_11(); Alt::IHandle& DP_12(); Alt::IHandle& DP_13(); Alt::IHandle& DP_14(); Alt::IHandle& DP_15();
}  // namespace ShadowCode

namespace {

// Both the holders and the drivers are allocated under this tag.
const ::Varn::Kiva::Engine::Memory::AllocTag kTag = ::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.AltShr");
// Owning pointers: Create fills them, Teardown empties them, and the getters at the end of the
// file hand them out without giving up ownership.
ShadowMapShader* gShadowMap = nullptr;
DepthShader* gDepth = nullptr;

// Hashed by the compiler; each family its own copy.
struct Names {
    // HashedNames fills these by position, so a field added or moved here has to be added or moved
    // there too. All have the same type, so a mismatch would still compile.
    std::uint32_t colorScale, alphaValue, channelMask, clipAlpha, fadeFactor, zBias, ditherSize;
};
constexpr Names HashedNames() {
    using ::Varn::Kiva::Engine::Common::Math::NameHash;
    return Names{NameHash("colorScale"), NameHash("alphaValue"), NameHash("channelMask"), NameHash("clipAlpha"),
                 NameHash("fadeFactor"),  NameHash("zBias"),      NameHash("ditherSize")};
}
constexpr Names kShadowNames = HashedNames();
constexpr Names kDepthNames = HashedNames();

// Writes one four-float register. Handles are 1-based, so handle 3 reads entries[2]; 0 and
// anything past the table's count are ignored, as is a null shader.
void Upload(const RI::PixelShader* shader, std::uint32_t handle, const float four[4]) {
    if (!shader || handle == 0 || handle > shader->constants.count) return;
    // With no device the value is dropped silently; the next Apply computes it again.
    if (::plat::gpu::Device* device = RI::GetDevice())
        device->SetPixelShaderConstantF(shader->constants.entries[handle - 1].registerIndex, four, 1);
}

void Fill(float out[4], float v) { out[0] = out[1] = out[2] = out[3] = v; }

// The mesh draw tag being drawn, or null for any other tag.
const MeshDrawTag* CurrentMeshTag(const DrawContext& context) {
    // The cast yields null for a null currentTag as well as for a tag of another type, so callers
    // need only one test.
    return dynamic_cast<const MeshDrawTag*>(context.currentTag);
}

::Varn::Kiva::Engine::SaidOnce gChannelReported;

template <class Member>
Member* Make() {
    return new (kTag) Member();
}

}  // namespace

// A null shader gives the same 0 as a missing name, so Attach needs no special case: all its
// handles become 0 and Apply uploads nothing.
std::uint32_t FindConstant(const RI::PixelShader* shader, std::uint32_t hash) {
    return shader ? RI::FnvNameIndex::find(shader->constants, hash) : 0;
}

// ---- Values ----

void ShadowDepthValues::FadeFactor(float fadeEnd, float startRatio, float out[4]) {
    // The first two outputs are a line over distance x, out[0] * x + out[1], which is 1 at
    // startRatio * fadeEnd and 0 at fadeEnd. With fadeEnd 100 and ratio 0.8, m is 20 and the
    // outputs are about -0.05 and 5: at 80 the line gives 1, at 100 it gives 0.
    const double c = fadeEnd, b = startRatio;
    double m = (1.0 - b) * c;
    // The floor keeps both divisions below finite when the ratio is 1 or the end distance is 0,
    // and turns a negative range into a very steep fade. Ratio 1 with end 100 gives -1000 and
    // 100001. The negated test also sends a NaN to the floor, which m <= 0.001 would not.
    if (!(m > 0.001)) m = 0.001;
    out[0] = float(-1.0 / m);
    out[1] = float(1.0 + b * c / m);
    out[2] = out[3] = 0.0f;
}

void ShadowDepthValues::ZBias(float bias, float out[4]) {
    // A bias of 50 becomes 0.001. Negative and NaN inputs fail the comparison in the next line and
    // give 0, so the output never pulls depth the other way.
    const double z = double(bias) * 0.00002;
    Fill(out, z > 0.0 ? float(z) : 0.0f);
}

void ShadowDepthValues::DitherSize(bool large, float out[4]) { Fill(out, large ? 1.0f / 256.0f : 0.25f); }

void ShadowDepthValues::ChannelMask(std::int32_t channel, float out[4]) {
    // Replacing a bad index, rather than leaving it, guarantees that exactly one output is 1;
    // otherwise the loop would produce an all-zero mask. Channel 2 gives (0, 0, 1, 0).
    if (channel < 0 || channel > 3) {
        gChannelReported.Log("[ShadowDepthShaders] an alpha-channel index outside 0-3 reads the alpha channel\n", 2);
        channel = 3;
    }
    for (int i = 0; i < 4; ++i) out[i] = i == channel ? 1.0f : 0.0f;
}

// ---- Common drivers ----

void ShadowMapCommonDriver::Attach(RI::PixelShader* shader) {
    // The pointer is kept for Apply and is not owned here. The handles index this shader's own
    // table, so they mean nothing for another shader until Attach runs again.
    attached = shader;
    const Names& n = kShadowNames;
    // This order defines what each slot of handles means, and Apply refers to the slots by literal
    // number. Change the two together.
    const std::uint32_t hashes[7] = {n.colorScale, n.alphaValue, n.channelMask, n.clipAlpha,
                                     n.fadeFactor, n.zBias, n.ditherSize};
    for (int i = 0; i < 7; ++i) handles[i] = FindConstant(shader, hashes[i]);
}

void ShadowMapCommonDriver::Apply() {
    const DrawContext* context = GetDrawContext();
    // Without a context nothing is uploaded and the registers keep their earlier contents.
    if (!context) return;
    // One scratch buffer serves all the constants. That works because each step below writes all
    // four floats before its upload.
    float v[4];
    // A zero handle skips the computation as well as the upload, so a program pays only for the
    // constants it declares.
    if (handles[0]) {
        const MeshDrawTag* tag = CurrentMeshTag(*context);
        v[0] = v[1] = v[2] = 1.0f;
        // Only the alpha varies here; the colour stays white, unlike in the depth driver. A tag
        // that is not a mesh tag, or has no instance, counts as opaque.
        v[3] = tag && tag->instance ? tag->instance->alpha : 1.0f;
        Upload(attached, handles[0], v);
    }
    // The comma joins the fill and the upload into one statement, so both stay under the if
    // without braces. The lines below rely on the same form.
    if (handles[1]) Fill(v, context->materialAlpha), Upload(attached, handles[1], v);
    if (handles[2]) ShadowDepthValues::ChannelMask(context->alphaChannel, v), Upload(attached, handles[2], v);
    if (handles[3]) Fill(v, context->alphaTestReference), Upload(attached, handles[3], v);
    if (handles[4])
        ShadowDepthValues::FadeFactor(context->fadeEndDistance, context->fadeStartRatio, v), Upload(attached, handles[4], v);
    if (handles[5]) ShadowDepthValues::ZBias(context->shadowDepthValue, v), Upload(attached, handles[5], v);
    if (handles[6]) ShadowDepthValues::DitherSize(context->largeDither != 0, v), Upload(attached, handles[6], v);
}

void DepthCommonDriver::Attach(RI::PixelShader* shader) {
    attached = shader;
    const Names& n = kDepthNames;
    // There is no zBias in this family, so slot 5 is ditherSize here, while in the shadow-map
    // driver slot 5 is zBias and ditherSize is slot 6. Code cannot be copied between the two Apply
    // methods without renumbering.
    const std::uint32_t hashes[6] = {n.colorScale, n.alphaValue, n.channelMask, n.clipAlpha, n.fadeFactor, n.ditherSize};
    for (int i = 0; i < 6; ++i) handles[i] = FindConstant(shader, hashes[i]);
}

void DepthCommonDriver::Apply() {
    const DrawContext* context = GetDrawContext();
    if (!context) return;
    float v[4];
    if (handles[0]) {
        // White and opaque is what remains when the current tag is not a mesh tag.
        v[0] = v[1] = v[2] = v[3] = 1.0f;
        if (const MeshDrawTag* tag = CurrentMeshTag(*context)) {
            const DrawableObject* drawable = tag->instance ? tag->instance->GetDrawable() : nullptr;
            // The three colours multiply per component, alpha included: alphas of 0.5, 1 and 0.5
            // upload 0.25. A missing instance or drawable contributes a factor of 1.
            for (int i = 0; i < 4; ++i)
                v[i] = tag->colourA[i] * tag->colourB[i] * (drawable ? drawable->colour[i] : 1.0f);
        }
        Upload(attached, handles[0], v);
    }
    if (handles[1]) Fill(v, context->materialAlpha), Upload(attached, handles[1], v);
    if (handles[2]) ShadowDepthValues::ChannelMask(context->alphaChannel, v), Upload(attached, handles[2], v);
    if (handles[3]) Fill(v, context->alphaTestReference), Upload(attached, handles[3], v);
    if (handles[4])
        ShadowDepthValues::FadeFactor(context->fadeEndDistance, context->fadeStartRatio, v), Upload(attached, handles[4], v);
    if (handles[5]) ShadowDepthValues::DitherSize(context->largeDither != 0, v), Upload(attached, handles[5], v);
}

// ---- Members ----

namespace {

// Makes one concrete driver class that joins the driver interface to the shared code. Common's
// Attach and Apply are not virtual and do not implement the interface by themselves, hence the
// forwarders. The Common:: qualifier is essential: an unqualified call would find the override
// itself and recurse without end.
#define KIVA_MEMBER(name, Common)                                                                               \
    class name final : public DwRendererMemoryObject,                                                            \
                       public shaderDriver::IShaderDriver<RI::PixelShader>,                                     \
                       public Common {                                                                          \
    public:                                                                                                     \
        void Attach(RI::PixelShader* shader) override { Common::Attach(shader); }                               \
        void Apply() override { Common::Apply(); }                                                              \
    };
// The letters spell the set bits from high to low, F T C D Z, with an underscore for a clear one.
// Classes of one family differ only in name; what they upload differs through the constants found
// in the attached program.
KIVA_MEMBER(ShadowMap_______ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_____Z_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap____D__ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap____DZ_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap___C___ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap___C_Z_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap___CD__ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap___CDZ_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap__T____ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap__T__Z_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap__T_D__ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap__T_DZ_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap__TC___ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap__TC_Z_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap__TCD__ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap__TCDZ_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_F_____ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_F___Z_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_F__D__ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_F__DZ_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_F_C___ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_F_C_Z_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_F_CD__ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_F_CDZ_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_FT____ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_FT__Z_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_FT_D__ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_FT_DZ_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_FTC___ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_FTC_Z_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_FTCD__ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(ShadowMap_FTCDZ_ShaderDriver, ShadowMapCommonDriver)
KIVA_MEMBER(Depth______ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth____D_ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth___C__ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth___CD_ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth__T___ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth__T_D_ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth__TC__ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth__TCD_ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth_F____ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth_F__D_ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth_F_C__ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth_F_CD_ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth_FT___ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth_FT_D_ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth_FTC__ShaderDriver, DepthCommonDriver)
KIVA_MEMBER(Depth_FTCD_ShaderDriver, DepthCommonDriver)
#undef KIVA_MEMBER

using Driver = shaderDriver::IShaderDriver<RI::PixelShader>;
// One table row. Driver and program are held as functions, so the static tables create nothing
// until Build calls them; the name serves the failure messages and ClassName.
struct Member {
    const char* name;
    Driver* (*make)();
    Alt::IHandle& (*program)();
};
// Gives every driver class a maker with the same signature, so its address fits Member::make. The
// return also converts to the interface pointer, which matters because the classes have several
// bases.
template <class T>
Driver* MakeDriver() {
    return Make<T>();
}
// The row number is the feature pattern: 5 is Z + C, so row 5 must hold ShadowMap___C_Z_ and SM_5.
// Swapped rows still compile but bind the wrong program. Too few rows also compile, leaving null
// function pointers that Build would call.
const Member kShadowMembers[ShadowMapShader::kMemberCount] = {
    {"ShadowMap_______ShaderDriver", &MakeDriver<ShadowMap_______ShaderDriver>, &ShadowCode::SM_0},
    {"ShadowMap_____Z_ShaderDriver", &MakeDriver<ShadowMap_____Z_ShaderDriver>, &ShadowCode::SM_1},
    {"ShadowMap____D__ShaderDriver", &MakeDriver<ShadowMap____D__ShaderDriver>, &ShadowCode::SM_2},
    {"ShadowMap____DZ_ShaderDriver", &MakeDriver<ShadowMap____DZ_ShaderDriver>, &ShadowCode::SM_3},
    {"ShadowMap___C___ShaderDriver", &MakeDriver<ShadowMap___C___ShaderDriver>, &ShadowCode::SM_4},
    {"ShadowMap___C_Z_ShaderDriver", &MakeDriver<ShadowMap___C_Z_ShaderDriver>, &ShadowCode::SM_5},
    {"ShadowMap___CD__ShaderDriver", &MakeDriver<ShadowMap___CD__ShaderDriver>, &ShadowCode::SM_6},
    {"ShadowMap___CDZ_ShaderDriver", &MakeDriver<ShadowMap___CDZ_ShaderDriver>, &ShadowCode::SM_7},
    {"ShadowMap__T____ShaderDriver", &MakeDriver<ShadowMap__T____ShaderDriver>, &ShadowCode::SM_8},
    {"ShadowMap__T__Z_ShaderDriver", &MakeDriver<ShadowMap__T__Z_ShaderDriver>, &ShadowCode::SM_9},
    {"ShadowMap__T_D__ShaderDriver", &MakeDriver<ShadowMap__T_D__ShaderDriver>, &ShadowCode::SM_10},
    {"ShadowMap__T_DZ_ShaderDriver", &MakeDriver<ShadowMap__T_DZ_ShaderDriver>, &ShadowCode::SM_11},
    {"ShadowMap__TC___ShaderDriver", &MakeDriver<ShadowMap__TC___ShaderDriver>, &ShadowCode::SM_12},
    {"ShadowMap__TC_Z_ShaderDriver", &MakeDriver<ShadowMap__TC_Z_ShaderDriver>, &ShadowCode::SM_13},
    {"ShadowMap__TCD__ShaderDriver", &MakeDriver<ShadowMap__TCD__ShaderDriver>, &ShadowCode::SM_14},
    {"ShadowMap__TCDZ_ShaderDriver", &MakeDriver<ShadowMap__TCDZ_ShaderDriver>, &ShadowCode::SM_15},
    {"ShadowMap_F_____ShaderDriver", &MakeDriver<ShadowMap_F_____ShaderDriver>, &ShadowCode::SM_16},
    {"ShadowMap_F___Z_ShaderDriver", &MakeDriver<ShadowMap_F___Z_ShaderDriver>, &ShadowCode::SM_17},
    {"ShadowMap_F__D__ShaderDriver", &MakeDriver<ShadowMap_F__D__ShaderDriver>, &ShadowCode::SM_18},
    {"ShadowMap_F__DZ_ShaderDriver", &MakeDriver<ShadowMap_F__DZ_ShaderDriver>, &ShadowCode::SM_19},
    {"ShadowMap_F_C___ShaderDriver", &MakeDriver<ShadowMap_F_C___ShaderDriver>, &ShadowCode::SM_20},
    {"ShadowMap_F_C_Z_ShaderDriver", &MakeDriver<ShadowMap_F_C_Z_ShaderDriver>, &ShadowCode::SM_21},
    {"ShadowMap_F_CD__ShaderDriver", &MakeDriver<ShadowMap_F_CD__ShaderDriver>, &ShadowCode::SM_22},
    {"ShadowMap_F_CDZ_ShaderDriver", &MakeDriver<ShadowMap_F_CDZ_ShaderDriver>, &ShadowCode::SM_23},
    {"ShadowMap_FT____ShaderDriver", &MakeDriver<ShadowMap_FT____ShaderDriver>, &ShadowCode::SM_24},
    {"ShadowMap_FT__Z_ShaderDriver", &MakeDriver<ShadowMap_FT__Z_ShaderDriver>, &ShadowCode::SM_25},
    {"ShadowMap_FT_D__ShaderDriver", &MakeDriver<ShadowMap_FT_D__ShaderDriver>, &ShadowCode::SM_26},
    {"ShadowMap_FT_DZ_ShaderDriver", &MakeDriver<ShadowMap_FT_DZ_ShaderDriver>, &ShadowCode::SM_27},
    {"ShadowMap_FTC___ShaderDriver", &MakeDriver<ShadowMap_FTC___ShaderDriver>, &ShadowCode::SM_28},
    {"ShadowMap_FTC_Z_ShaderDriver", &MakeDriver<ShadowMap_FTC_Z_ShaderDriver>, &ShadowCode::SM_29},
    {"ShadowMap_FTCD__ShaderDriver", &MakeDriver<ShadowMap_FTCD__ShaderDriver>, &ShadowCode::SM_30},
    {"ShadowMap_FTCDZ_ShaderDriver", &MakeDriver<ShadowMap_FTCDZ_ShaderDriver>, &ShadowCode::SM_31}
};
// The same pattern means something else here because the bits are shifted: 9 is F + D in this
// table, but T + Z in the shadow-map table.
const Member kDepthMembers[DepthShader::kMemberCount] = {
    {"Depth______ShaderDriver", &MakeDriver<Depth______ShaderDriver>, &ShadowCode::DP_0},
    {"Depth____D_ShaderDriver", &MakeDriver<Depth____D_ShaderDriver>, &ShadowCode::DP_1},
    {"Depth___C__ShaderDriver", &MakeDriver<Depth___C__ShaderDriver>, &ShadowCode::DP_2},
    {"Depth___CD_ShaderDriver", &MakeDriver<Depth___CD_ShaderDriver>, &ShadowCode::DP_3},
    {"Depth__T___ShaderDriver", &MakeDriver<Depth__T___ShaderDriver>, &ShadowCode::DP_4},
    {"Depth__T_D_ShaderDriver", &MakeDriver<Depth__T_D_ShaderDriver>, &ShadowCode::DP_5},
    {"Depth__TC__ShaderDriver", &MakeDriver<Depth__TC__ShaderDriver>, &ShadowCode::DP_6},
    {"Depth__TCD_ShaderDriver", &MakeDriver<Depth__TCD_ShaderDriver>, &ShadowCode::DP_7},
    {"Depth_F____ShaderDriver", &MakeDriver<Depth_F____ShaderDriver>, &ShadowCode::DP_8},
    {"Depth_F__D_ShaderDriver", &MakeDriver<Depth_F__D_ShaderDriver>, &ShadowCode::DP_9},
    {"Depth_F_C__ShaderDriver", &MakeDriver<Depth_F_C__ShaderDriver>, &ShadowCode::DP_10},
    {"Depth_F_CD_ShaderDriver", &MakeDriver<Depth_F_CD_ShaderDriver>, &ShadowCode::DP_11},
    {"Depth_FT___ShaderDriver", &MakeDriver<Depth_FT___ShaderDriver>, &ShadowCode::DP_12},
    {"Depth_FT_D_ShaderDriver", &MakeDriver<Depth_FT_D_ShaderDriver>, &ShadowCode::DP_13},
    {"Depth_FTC__ShaderDriver", &MakeDriver<Depth_FTC__ShaderDriver>, &ShadowCode::DP_14},
    {"Depth_FTCD_ShaderDriver", &MakeDriver<Depth_FTCD_ShaderDriver>, &ShadowCode::DP_15}
};

// One family: the holder's shaders and drivers, or a stop naming what could not be had.
template <class Holder, std::size_t N>
Holder* Build(const Member (&members)[N], const char* family) {
    // Each null check ends in fatal, so a caller gets a complete family or does not continue;
    // there is no partial result to clean up.
    auto* holder = new (kTag) Holder();
    if (!holder) plat::os::fatal("[%s] no memory for the family's holder", family);
    ShaderFactory* factory = GetShaderFactory();
    if (!factory) plat::os::fatal("[%s] no shader factory to make the family with", family);
    for (std::size_t i = 0; i < N; ++i) {
        // Only the address of the program's handle is kept. The holder does not own it, and
        // Teardown leaves it alone.
        holder->programs[i] = &members[i].program();
        RI::HandleSource source(*holder->programs[i]);
        // Filled by the call below and then handed to the factory; it is local to the iteration,
        // so each member starts with an empty one.
        RI::OwnedPtr<RI::PixelShader> code;
        RI::CreatePixelShader(code, source);
        holder->shaders[i] = factory->CreatePixelShader(code);
        if (!holder->shaders[i]) plat::os::fatal("[%s] no memory for the shader of %s", family, members[i].name);
    }
    // Drivers come in a second pass, so every shader of the family exists before the first driver
    // is made. The holder stores no driver pointers: after AddDriver they are reached through
    // their shader and go with it in DestroyShader.
    for (std::size_t i = 0; i < N; ++i) {
        Driver* driver = members[i].make();
        if (!driver) plat::os::fatal("[%s] no memory for %s", family, members[i].name);
        holder->shaders[i]->AddDriver(driver);
    }
    return holder;
}

// Takes the global pointer by reference so that it can be cleared here. A second call then does
// nothing, and a later Create can build the family afresh.
template <class Holder>
void Teardown(Holder*& holder) {
    if (!holder) return;
    // The shaders must go before the holder, whose array is the only record of them in this file.
    for (PixelShader*& shader : holder->shaders) {
        DestroyShader(shader);
        shader = nullptr;
    }
    delete holder;
    holder = nullptr;
}

}  // namespace

void ShadowMapShader::Create() {
    // A repeated call keeps the existing family, so pointers already handed out stay valid.
    if (gShadowMap) return;
    // The pointer is assigned only once Build has returned, so the getter gives null while
    // construction is under way, not a half-filled holder.
    gShadowMap = Build<ShadowMapShader>(kShadowMembers, "ShadowMapShader");
    gShadowMap->memberZeroMark = -1;
}

void ShadowMapShader::Destroy() { Teardown(gShadowMap); }

void DepthShader::Create() {
    if (gDepth) return;
    gDepth = Build<DepthShader>(kDepthMembers, "DepthShader");
}

void DepthShader::Destroy() { Teardown(gDepth); }

// Null outside the span between Create and Destroy. Callers must not delete the result or keep it
// past Destroy.
ShadowMapShader* GetShadowMapShader() { return gShadowMap; }
DepthShader* GetDepthShader() { return gDepth; }

// Reads the static table, so it works even when the family has not been created. An index out of
// range gives null, which a caller has to check before printing.
const char* ShadowMapShader::ClassName(std::int32_t member) {
    return member >= 0 && member < kMemberCount ? kShadowMembers[member].name : nullptr;
}

const char* DepthShader::ClassName(std::int32_t member) {
    return member >= 0 && member < kMemberCount ? kDepthMembers[member].name : nullptr;
}

// Z is always set and F never, so the result is an odd number from 1 to 15. Texture alpha, flags
// 0x2 and opacity 0.5 give 1 + 2 + 4 + 8 = 15; no texture alpha, no flags and opacity 1 give 1.
std::int32_t ShadowMapShader::SelectIndex(bool textureAlpha, std::uint16_t materialFlags, float instanceOpacity) {
    const bool c = (materialFlags & 0x2) != 0;
    // Any one of the three conditions turns dithering on, so an instance that is partly
    // transparent is dithered even if its material asks for nothing. Opacity of exactly 1 does not
    // count.
    const bool d = (materialFlags & 0x4) != 0 || (materialFlags & 0x2000) != 0 || instanceOpacity < 1.0f;
    return std::int32_t(kZ | (d ? kD : 0u) | (c ? kC : 0u) | (textureAlpha ? kT : 0u));
}

// Unlike the shadow-map choice, this one ignores material flag 0x2000.
std::int32_t DepthShader::SelectIndex(bool textureAlpha, std::uint16_t materialFlags, float colourAlpha,
                                      bool propagated) {
    const bool c = (materialFlags & 0x2) != 0;
    // A propagated draw sets D as well as F, so F never appears alone: with no flags, alpha 1 and
    // no texture alpha the result is 8 + 1 = 9. Indexes 8, 10, 12 and 14 are therefore never
    // returned.
    const bool d = (materialFlags & 0x4) != 0 || colourAlpha < 1.0f || propagated;
    return std::int32_t((d ? kD : 0u) | (c ? kC : 0u) | (textureAlpha ? kT : 0u) | (propagated ? kF : 0u));
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
