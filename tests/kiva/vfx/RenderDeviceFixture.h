// A stand-in device with the render-interface singletons published, and journal helpers.
#pragma once
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/Renderer/RendererObjects.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cstring>
#include <vector>

namespace vfxtest {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace VRI = ::Varn::Kiva::Engine::Vfx::RenderInterface;
namespace probe = ::plat::gpu::testing;

// Gives each test a fresh device with the singletons published on it. Calls made through I() or
// Core() end up in the probe's journal, which Entries filters by operation.
class RenderDevice : public ::testing::Test {
protected:
    void SetUp() override { Start(true); }
    // Takes things down in the reverse order of Start: singletons, render interface, probe.
    void TearDown() override {
        ::Varn::Kiva::Engine::KivaVfx::RenderInterface::DestroySingletons();
        RI::Finalize();
        probe::reset();
    }
    // Restarts the device with or without the Ex device (the engine's no-overwrite mode).
    void Start(bool ex) {
        ::Varn::Kiva::Engine::KivaVfx::RenderInterface::DestroySingletons();
        RI::Finalize();
        probe::reset();
        // Must be set before CreateDevice, and after the probe's reset just above.
        probe::setExDeviceAvailable(ex);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        ::Varn::Kiva::Engine::KivaVfx::RenderInterface::GetCoreCache() = {};
        ::Varn::Kiva::Engine::KivaVfx::RenderInterface::CreateSingletons();
        // Last, so that a test does not see the calls of the start itself.
        probe::clearJournal();
    }
    static const VRI::Interfaces& I() { return VRI::GetInterfaces(); }
    static VRI::ICore* Core() { return VRI::GetCore(); }
    // Answers a copy, which stays usable after the journal is cleared.
    static std::vector<probe::Entry> Entries(probe::Op op) {
        std::vector<probe::Entry> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op) out.push_back(e);
        return out;
    }
    // Direct3D takes float states as 32-bit words, so 1.0f is compared as 0x3F800000.
    static std::uint32_t Bits(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
};

}  // namespace vfxtest
