#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxModel.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

namespace VRI = RenderInterface;

namespace {

std::uint32_t ColourWord(float r, float g, float b, float a) {
    auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const std::uint32_t packed = byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | byte(a);
    return (packed >> 24) | (packed >> 8 & 0xFF00u) | (packed << 8 & 0xFF0000u) | (packed << 24);
}

}  // namespace

KaxDummyModel::KaxDummyModel(std::uint8_t category) : BaseModel(category) {
    box_.min = Vector(-0.5f, -0.5f, -0.5f, 1.0f);
    box_.max = Vector(0.5f, 0.5f, 0.5f, 1.0f);
    matrix_.setIdentity();
    auto corner = [this](std::uint32_t k, float* out) {
        out[0] = (k & 1) ? box_.max.x : box_.min.x;
        out[1] = (k & 2) ? box_.max.y : box_.min.y;
        out[2] = (k & 4) ? box_.max.z : box_.min.z;
    };
    const std::uint32_t colour = ColourWord(1.0f, 0.0f, 0.0f, 1.0f);
    for (std::uint32_t f = 0; f < 6; ++f) {
        float first[3], flipped[3];
        corner(kFaces[f][0], first);
        corner(kFaces[f][0] ^ (1u << (f / 2)), flipped);
        float n[3] = {first[0] - flipped[0], first[1] - flipped[1], first[2] - flipped[2]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n) c /= length;
        for (std::uint32_t v = 0; v < 4; ++v) {
            Vertex& out = vertices_[4 * f + v];
            corner(kFaces[f][v], out.position);
            std::copy(n, n + 3, out.normal);
            out.colour = colour;
        }
    }
}

void KaxDummyModel::Draw() {
    VRI::ICore* core = VRI::GetCore();
    if (!core) return;
    core->SetTransform(0, &matrix_.row[0].x);
    core->DrawPrimitiveUP(kPrimitiveQuads, kVertexCount, kVertexFlags, sizeof(Vertex), vertices_);
    Matrix44 identity;
    identity.setIdentity();
    core->SetTransform(0, &identity.row[0].x);
}

VfxResourceModel::VfxTexture* FindModelTexture(IVfxObject::IResourceReference* finder, std::uint32_t type,
                                               const std::uint8_t* id) {
    using ExResource::ExBaseResource;
    using ExResource::ExTextureResource;
    IVfxObject::IResource* found = finder ? finder->FindResource(type, id) : nullptr;
    const char* missing = nullptr;
    KaxTexture* texture = nullptr;
    if (!found) {
        missing = "[KaxModel] missing texture resource. (%s)";
    } else {
        // The entry's type comes from the file: any resource may answer it.
        auto* resource = dynamic_cast<ExTextureResource*>(found);
        texture = resource ? resource->GetTexture() : nullptr;
        if (!texture || !texture->GetEffectTexture()) missing = "[KaxModel] missing cache texture. (%s)";
    }
    if (!missing) return texture->GetEffectTexture();
    Common::Io::Printer::GetInstance()->Print(2, missing, ExBaseResource::IdText(id));
    ExTextureResource* dummy = ExTextureResource::GetDummy();
    return dummy && dummy->GetTexture() ? dummy->GetTexture()->GetEffectTexture() : nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
