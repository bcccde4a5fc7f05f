/*
 * Turns a material's flags, the fade and the drawable's lights into render states, shader choices
 * and shader constants. The draw context is the shared state: the pass functions write their
 * results there and read back the last material and the current shader handles. States are set
 * first and the handles' drivers run last. The shadow part is separate; it combines light matrices
 * from a value record with two texture matrices that are built once.
 */
#include <Kiva/Engine/Dw/Renderer/MaterialPassState.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>

#include <cstring>
#include <initializer_list>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Math = ::Varn::Kiva::Engine::Math;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {

// One row per blend mode, picked by bits 8-9 of the flags. Flags 0x0201 are blended with mode 2,
// so the third row of kBlendModes applies.
struct BlendMode {
    std::uint32_t colourOp, alphaOp, source, destination;
};
// In the render interface's operation and factor indices.
constexpr BlendMode kBlendModes[4] = {{0, 0, 6, 7}, {0, 0, 6, 1}, {4, 4, 6, 1}, {0, 0, 0, 0}};

void SetCullFromFlags(std::uint16_t flags) { RI::SetCullMode((flags & kMaterialBackFaceCull) ? 1u : 0u); }

void RunDrivers(const DrawContext& context, bool vertex) {
    if (vertex && context.tagState.vertexShader) context.tagState.vertexShader->ApplyDrivers();
    if (context.tagState.pixelShader) context.tagState.pixelShader->ApplyDrivers();
}

}  // namespace

// Only the fourth component of each colour counts. Alphas 0.5, 0.8 and 1 give 0.4, and a fade
// below 1 like this makes ApplyBlendAndCull take its unblended branch.
float TagFade(const float colourA[4], const float colourB[4], const float drawableColour[4]) {
    return colourA[3] * colourB[3] * drawableColour[3];
}

void ApplyBlendAndCull(DrawContext& context, const MaterialPassInput& material, float fade, bool hasCellGridBatch) {
    // A null material never matches, so a draw without one sets its states each time.
    const bool same = material.material && context.tagState.lastMaterial == material.material && fade >= 1.0f;
    if (!same) {
        if ((material.flags & kMaterialBlended) && fade >= 1.0f) {
            const BlendMode& mode = kBlendModes[BlendModeOf(material.flags)];
            RI::SetBlendOps(mode.colourOp, mode.alphaOp);
            RI::SetBlendFactors(mode.source, mode.destination, mode.source, mode.destination);
            RI::SetBlendFactorColor(0xFFFFFFFFu);
            RI::SetAlphaBlendEnable(true);
            context.fadeTest = 0;
        } else {
            // A blended material also lands here while it fades: at fade 0.5 blending goes off and
            // fadeTest becomes 1. An opaque material at full fade without a cell grid batch gets
            // 0.
            context.fadeTest = ((material.flags & kMaterialCutOut) || fade < 1.0f || hasCellGridBatch) ? 1 : 0;
            RI::SetAlphaBlendEnable(false);
        }
        SetCullFromFlags(material.flags);
        context.tagState.lastMaterial = material.material;
    }
    // Runs even when the states above were skipped, since the drivers belong to the current shader
    // handles and not to the material comparison.
    RunDrivers(context, true);
}

void ApplySingleTexturePass(DrawContext& context, const MaterialPassInput& material) {
    SetCullFromFlags(material.flags);
    const std::uint8_t* record = material.markedSampler;
    // The index byte is signed, so a value of 0x80 or more counts as negative and means no
    // texture, as does a null record or an unbound texture.
    if (record && std::int8_t(record[14]) >= 0 && material.markedTexture) {
        RI::renderSetTexture(0, material.markedTexture);
        context.tagState.textures[0] = material.markedTexture;
        context.alphaTexture = 1;
        context.alphaTextureBytes[0] = std::int8_t(record[14]);
        context.alphaTextureBytes[1] = std::int8_t(record[15]);
        // Copies the float's bit pattern unchanged into the word; an assignment would convert the
        // number instead.
        std::memcpy(&context.alphaTextureWord, &material.parameterFloat, 4);
    } else {
        context.alphaTexture = 0;
        context.alphaTextureBytes[0] = context.alphaTextureBytes[1] = 0;
        context.alphaTextureWord = 0;
    }
    context.materialAlpha = material.diffuseAlpha;
    RunDrivers(context, false);
}

// Null lights and kinds outside 0 to 2 are passed over. Each count becomes a run of low bits in
// its own nibble: two lights of kind 0 and one of kind 1 give 0x3 | 0x1 << 4 = 0x13. The mask
// makes a nibble full at four lights, so five give the same 0xF.
void MakeLightCountKey(LightCountKey& key, LightNode* const* lights, std::int32_t count, std::uint8_t lightValue) {
    std::uint32_t kinds[3] = {0, 0, 0};
    for (std::int32_t i = 0; i < count; ++i)
        if (lights[i] && lights[i]->kind >= 0 && lights[i]->kind < 3) ++kinds[lights[i]->kind];
    // Clears just the three nibbles, because the loop below ORs into them and would otherwise mix
    // in bits of an earlier key.
    key.word &= ~0xFFFu;
    for (int k = 0; k < 3; ++k) key.word |= (((1u << kinds[k]) - 1u) & 0xFu) << (4 * k);
    key.bytes[1] = lightValue;
}

ShaderChoice ChooseShadersByLights(const DrawContext& context, IShaderPermutationSet* set, std::uint8_t lightValue) {
    ShaderChoice choice{context.overrideVertexShader, context.overridePixelShader};
    // With both overrides present neither the lights nor the set is consulted.
    if (choice.vertexShader && choice.pixelShader) return choice;
    LightCountKey keys[2];
    if (const ModulatedLightSet* lights = context.currentLights)
        for (int g = 0; g < 2; ++g) MakeLightCountKey(keys[g], lights->lights[g], lights->counts[g], lightValue);
    if (!set) return choice;
    // An override is kept and only the missing half is looked up, so an overridden vertex shader
    // can be paired with a pixel permutation from the set.
    if (!choice.vertexShader) choice.vertexShader = set->FindVertexPermutation(keys[0]);
    if (!choice.pixelShader) choice.pixelShader = set->FindPixelPermutation(keys[1]);
    return choice;
}

namespace {
// Folds the list from left to right, so the first matrix listed is the first applied to a point.
// An empty list gives the identity.
Math::Matrix44 Product(std::initializer_list<const Math::Matrix44*> inOrder) {
    Math::Matrix44 result;
    result.setIdentity();
    for (const Math::Matrix44* m : inOrder) {
        Math::Matrix44 next;
        m->multiply(next, result);  // the matrices so far apply first
        result = next;
    }
    return result;
}

Math::Matrix44 Translation(float x, float y) {
    Math::Matrix44 m;
    Math::Matrix44::makeTranslation(m, Math::Vector(x, y, 0, 1));
    return m;
}

// Y is flipped and halved, halved again, moved to its half, then centred. For a, clip y = 1 goes
// -0.5, -0.25, -0.5, 0 and y = -1 goes 0.5, 0.25, 0, 0.5. For b the same inputs end at 0.5 and 1.
// X takes only the first halving and the centring.
struct ShadowTextureMatrices {
    Math::Matrix44 a, b;
    ShadowTextureMatrices() {
        Math::Matrix44 bias, squash;
        bias.setIdentity();
        bias[0].x = 0.5f;
        bias[1].y = -0.5f;
        squash.makeScaling(Math::Vector(1, 0.5f, 1, 1));
        const Math::Matrix44 upper = Translation(0, -0.25f), lower = Translation(0, 0.25f), centre = Translation(0.5f, 0.5f);
        a = Product({&bias, &squash, &upper, &centre});
        b = Product({&bias, &squash, &lower, &centre});
        // Receivers sit a hair nearer the light than their own stored depth.
        a[3].z = b[3].z = -1.0f / 32768.0f;
    }
};
const ShadowTextureMatrices& Matrices() {
    // Built on the first call and kept, so the references handed out by ShadowTextureMatrixA and B
    // stay valid.
    static const ShadowTextureMatrices matrices;
    return matrices;
}

// Rows 0-3 of the transpose of (light x texture) to handles first .. first + 3 (each when set).
void UploadLightMatrix(const RI::PixelShader* shader, const std::uint32_t* handles, const float* light16,
                       const Math::Matrix44& texture) {
    Math::Matrix44 light, product, transposed;
    for (int r = 0; r < 4; ++r)
        light[r] = Math::Vector(light16[4 * r], light16[4 * r + 1], light16[4 * r + 2], light16[4 * r + 3]);
    texture.multiply(product, light);  // the light matrix applies first
    product.transpose(transposed);
    for (int r = 0; r < 4; ++r)
        if (handles[r]) RI::setShaderConstantByHandle(shader, handles[r], &transposed[r].x);
}
}  // namespace

const Math::Matrix44& ShadowTextureMatrixA() { return Matrices().a; }
const Math::Matrix44& ShadowTextureMatrixB() { return Matrices().b; }

// Handles 0 and 1 take the fade and split vectors, 2-5 and 6-9 the rows of the two matrices, 10-14
// five plain vectors. The matrices are read from v[7] to v[22] and v[23] to v[38], the vectors
// from v[78] to v[97], so a full upload needs a record of at least 98 floats.
void UploadShadowConstants(const RI::PixelShader* shader, const std::uint32_t handles[15], const float* v) {
    if (!handles || !v) return;
    const float fade[4] = {v[39], float(double(v[42]) * double(v[40])), 0.0f, 0.0f};
    if (handles[0]) RI::setShaderConstantByHandle(shader, handles[0], fade);
    const float split[4] = {v[39], v[39], v[39], v[39]};
    if (handles[1]) RI::setShaderConstantByHandle(shader, handles[1], split);
    // The first handle of a group of four decides for the whole matrix: with handle 2 at zero,
    // handles 3 to 5 are not looked at.
    if (handles[2]) UploadLightMatrix(shader, handles + 2, v + 7, ShadowTextureMatrixA());
    if (handles[6]) UploadLightMatrix(shader, handles + 6, v + 23, ShadowTextureMatrixB());
    if (!handles[10]) return;
    for (int i = 0; i < 5; ++i)
        if (handles[10 + i]) RI::setShaderConstantByHandle(shader, handles[10 + i], v + 78 + 4 * i);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
