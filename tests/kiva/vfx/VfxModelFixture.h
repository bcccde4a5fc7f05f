// The stand-in device with the material parameter table, a temporal buffer and clean shader
// environment records, plus shaders compiled from HLSL by the engine's compiler and readers
// of the constants the device received.
#pragma once
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/DataReference.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>

#include <memory>
#include <vector>

#include "RenderDeviceFixture.h"

namespace vfxtest {

namespace VRM = ::Varn::Kiva::Engine::Vfx::VfxResourceModel;
namespace Mat = ::Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace VMem = ::Varn::Kiva::Engine::Vfx::Common::Memory;
namespace VCam = ::Varn::Kiva::Engine::Vfx::Common::Camera;
namespace VMath = ::Varn::Kiva::Engine::Math;

// A model image in a block that can move: references answer the block's current address.
class MovingAllocator : public VRM::IBufferAllocator {
public:
    explicit MovingAllocator(std::vector<std::uint8_t> bytes) : block_(std::move(bytes)) {}
    // Both numbers are ignored, since the one block serves every request. The label is kept as a
    // bare pointer, so the caller's string must outlive any later look at lastLabel.
    const void* GetBlockBase(std::uint32_t, std::uint32_t, const char* label) override {
        lastLabel = label;
        return block_.data();
    }
    // The Ref stays in refs_ until the allocator itself goes, and a release only lowers live. A
    // released pointer therefore still points at memory, and live == 0 shows that there were as
    // many releases as references made.
    VRM::IDataReference* MakeReference(std::uintptr_t offset) override {
        refs_.push_back(std::make_unique<Ref>(this, offset));
        ++live;
        return refs_.back().get();
    }
    void ReleaseReference(VRM::IDataReference*) override { --live; }
    // The copy has to be taken before the fill, or the new block would hold 0xEE as well. After
    // the swap the filled old storage belongs to the local vector and is freed on return, so an
    // address taken earlier from Data() or GetBlockBase() no longer holds.
    void Move() {
        std::vector<std::uint8_t> moved(block_);
        std::fill(block_.begin(), block_.end(), 0xEE);
        block_.swap(moved);
    }
    std::uint8_t* Data() { return block_.data(); }
    int live = 0;
    const char* lastLabel = nullptr;

private:
    // Stores the offset instead of an address and adds it to the owner's block on each call, which
    // is why it still answers rightly after Move(). The offset is not checked against the block
    // size, and the size is always answered as 0.
    struct Ref : VRM::IDataReference {
        Ref(MovingAllocator* a, std::uintptr_t o) : owner(a), offset(o) {}
        const void* GetData() const override { return owner->block_.data() + offset; }
        std::uint32_t GetSize() const override { return 0; }
        MovingAllocator* owner;
        std::uintptr_t offset;
    };
    std::vector<std::uint8_t> block_;
    std::vector<std::unique_ptr<Ref>> refs_;
};

// The parameter table, light environment, draw flags, sampler settings and state cache live
// outside the fixture, so SetUp and TearDown both reset them and no test sees values left by the
// one before.
class VfxModelDevice : public RenderDevice {
protected:
    void SetUp() override {
        RenderDevice::SetUp();
        // The order matters: the table has to exist before the defaults are registered in it, and
        // the indices are cached once the parameters are there.
        Mat::CreateMaterialParameterTable();
        Mat::RegisterDefaultMaterialParameters();
        Mat::CacheMaterialParameterIndices();
        temporal_.assign(64 * 1024, 0);
        // Only the address and size are handed over, so temporal_ must not be resized until
        // ClearTemporalBuffer() has run.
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
        // Comes last, so that the calls made while setting up do not show up in what a test reads
        // from the journal.
        probe::clearJournal();
    }
    void TearDown() override {
        // The context goes first, while the temporal buffer and the parameter table still exist;
        // the base device is taken down after everything else.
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
        // Each match overwrites the one before, so the latest upload wins. Only the start register
        // is compared: an upload of registers 4 to 7 is found under 4 and not under 5.
        std::vector<float> out;
        const probe::Op op = pixel ? probe::Op::SetPixelShaderConstant : probe::Op::SetVertexShaderConstant;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op && e.index == reg) out = e.floats;
        return out;
    }
    // Works as Constant() does, on the boolean uploads; the journal holds their values as floats
    // too.
    static std::vector<float> Bools(bool pixel, std::uint32_t reg) {
        std::vector<float> out;
        const probe::Op op =
            pixel ? probe::Op::SetPixelShaderConstantBool : probe::Op::SetVertexShaderConstantBool;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op && e.index == reg) out = e.floats;
        return out;
    }
    ::Varn::Kiva::Engine::Dw::Renderer::DrawContext& Context() { return *context_; }

    std::vector<std::uint8_t> temporal_;
    std::unique_ptr<::Varn::Kiva::Engine::Dw::Renderer::DrawContext> context_;
};

}  // namespace vfxtest
