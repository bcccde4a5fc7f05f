/*
 * Collects float values by parameter name and writes them to shader constant registers in place of
 * the values stored in a material. SetAttribute fills the entry list, splitting a trailing
 * component letter off the name and merging the components of one parameter into one entry. Apply
 * joins that list with the material's parameter block and sends the result to the shaders held in
 * the draw context's tag state, so those must be current before it runs.
 */
#include <Kiva/Engine/Dw/Renderer/MaterialAnimation.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>
#include <plat/gpu/Gpu.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {

// The component a trailing capital names (X or R 0 .. W or A 3); -1 for any other character.
int ComponentOf(char c) {
    switch (c) {
        case 'X': case 'R': return 0;
        case 'Y': case 'G': return 1;
        case 'Z': case 'B': return 2;
        case 'W': case 'A': return 3;
        default: return -1;
    }
}

// The register of name in the shader's constant table; -1 when absent.
template <class Shader>
std::int32_t RegisterOf(const Shader* shader, const char* name) {
    if (!shader) return -1;
    // The index gives a one-based position, 0 for a miss, hence the minus one when the entry is
    // read.
    const std::uint32_t at = RI::FnvNameIndex::find(shader->constants, name);
    return at ? std::int32_t(shader->constants.entries[at - 1].registerIndex) : -1;
}

}  // namespace

MaterialAnimationContainer::MaterialAnimationContainer(const char* name) : name_(name ? name : "") {}

bool MaterialAnimationContainer::SetAttribute(const char* name, float value) {
    if (!name) return false;
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > kMaxNameLength) {
        Report(2, "attributeNameが不正です。 : [%s]\n", name);
        return false;
    }
    // "tintG" gives component 1 and the stored name "tint"; "speed" ends in no component letter,
    // so it stays whole and sets component 0.
    int component = ComponentOf(name[length - 1]);
    std::string parameter(name, length);
    if (component >= 0)
        parameter.pop_back();
    else
        component = 0;
    for (Entry& e : entries_) {
        if (e.name != parameter) continue;
        // A later call for the same component overwrites it. The set flag tells a component given
        // as 0 from one never given.
        e.value[component] = value;
        e.set[component] = 1;
        return true;
    }
    Entry e;
    e.name = std::move(parameter);
    e.value[component] = value;
    e.set[component] = 1;
    entries_.push_back(std::move(e));
    return true;
}

void MaterialAnimationContainer::Apply(const Material* material, bool vertexOn, bool pixelOn) const {
    if (entries_.empty()) return;
    DrawContext* context = GetDrawContext();
    const ParameterBlock block = material ? material->GetParameterBlock() : ParameterBlock();
    ::plat::gpu::Device* device = RI::GetDevice();
    const RI::VertexShader* vertex = context && context->tagState.vertexShader ? context->tagState.vertexShader->shader : nullptr;
    const RI::PixelShader* pixel = context && context->tagState.pixelShader ? context->tagState.pixelShader->shader : nullptr;
    const std::int32_t count = block.IsValid() ? block.Count(0) : 0;
    for (const Entry& e : entries_) {
        // There is no break after a match: vertex and pixel constants share group 0, so a name
        // found for both stages is written for both.
        for (std::int32_t i = 0; i < count; ++i) {
            const char* name = block.Name(0, i);
            const std::uint8_t* record = block.Record(0, i);
            if (!name || !record || e.name != name) continue;
            float value[4];
            block.ReadValue(0, i, value);
            // A stored (1, 1, 1, 1) with just component 1 animated to 0.5 goes out as (1, 0.5, 1,
            // 1).
            for (int c = 0; c < 4; ++c)
                if (e.set[c]) value[c] = e.value[c];
            if (record[0] == 0 && vertexOn) {
                const std::int32_t reg = RegisterOf(vertex, name);
                if (reg >= 0 && device) device->SetVertexShaderConstantF(std::uint32_t(reg), value, 1);
            } else if (record[0] == 1 && pixelOn) {
                const std::int32_t reg = RegisterOf(pixel, name);
                if (reg >= 0 && device) device->SetPixelShaderConstantF(std::uint32_t(reg), value, 1);
            }
        }
    }
    // The animated values replaced the material's: its states go again on the next draw.
    if (context) context->tagState.lastMaterial = nullptr;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
