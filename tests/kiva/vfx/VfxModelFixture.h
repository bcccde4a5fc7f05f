// The stand-in device with the material parameter table, a temporal buffer and clean shader
// environment records, plus shaders compiled from HLSL by the engine's compiler and readers
// of the constants the device received.
#pragma once
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>

#include <memory>
#include <vector>

namespace vfxtest {

namespace VRM = ::Varn::Kiva::Engine::Vfx::VfxResourceModel;
namespace Mat = ::Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace VMem = ::Varn::Kiva::Engine::Vfx::Common::Memory;
namespace VCam = ::Varn::Kiva::Engine::Vfx::Common::Camera;
namespace VMath = ::Varn::Kiva::Engine::Math;

class VfxModelDevice : public RenderDevice {
protected:
    void SetUp() override {
        RenderDevice::SetUp();
        Mat::CreateMaterialParameterTable();
        Mat::RegisterDefaultMaterialParameters();
        Mat::CacheMaterialParameterIndices();
        temporal_.assign(64 * 1024, 0);
        VMem::SetTemporalBuffer(temporal_.data(), temporal_.size());
        VRM::GetEffectLightEnvironment() = {};
        VRM::EffectDrawFlags() = 0;
        VRM::ResetSamplerSettings();
        VCam::DrawCamera& camera = VCam::CurrentDrawCamera();
        VMath::Matrix44 identity;
        identity.setIdentity();
        VCam::SetDrawCameraMatrices(camera, identity, identity);
        context_ = std::make_unique<::Varn::Kiva::Engine::Dw::Renderer::DrawContext>();
        VRM::RenderStateCache::GetInstance().Invalidate(false);
        probe::clearJournal();
    }
    void TearDown() override {
        context_.reset();
        VRM::RenderStateCache::GetInstance().Invalidate(false);
        VMem::ClearTemporalBuffer();
        Mat::DestroyMaterialParameterTable();
        VRM::GetEffectLightEnvironment() = {};
        VRM::EffectDrawFlags() = 0;
        VRM::ResetSamplerSettings();
        RenderDevice::TearDown();
    }
    static std::vector<std::uint8_t> Compile(const char* source, bool pixel) {
        return RI::D3d9::D3D9ShaderCompiler::Compile(source, "main", nullptr, pixel ? 6 : 2);
    }
    // The floats of the last upload that starts at the register (empty when none).
    static std::vector<float> Constant(bool pixel, std::uint32_t reg) {
        std::vector<float> out;
        const probe::Op op = pixel ? probe::Op::SetPixelShaderConstant : probe::Op::SetVertexShaderConstant;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op && e.index == reg) out = e.floats;
        return out;
    }
    static std::vector<float> Bools(bool pixel, std::uint32_t reg) {
        std::vector<float> out;
        const probe::Op op = pixel ? probe::Op::SetPixelShaderConstantBool : probe::Op::SetVertexShaderConstantBool;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op && e.index == reg) out = e.floats;
        return out;
    }
    ::Varn::Kiva::Engine::Dw::Renderer::DrawContext& Context() { return *context_; }

    std::vector<std::uint8_t> temporal_;
    std::unique_ptr<::Varn::Kiva::Engine::Dw::Renderer::DrawContext> context_;
};

}  // namespace vfxtest
