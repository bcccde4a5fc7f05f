// Runs the renderer's compiled programs on the graphics device's Vulkan backend (on Mesa's
// lavapipe), so tests can check what the programs compute: the stand-in device runs no shader
// code. A program is given as the blob the compile function makes; the runner reads its
// constant table and module to put uniforms by name into the device's registers, binds
// textures by sampler name, and draws through the device with Direct3D 9's conventions
// (clip-space y up the target, pixel centres on whole coordinates). It reads colour and depth
// back and counts the fragments the program discarded (each fragment written adds one to the
// stencil). Each run makes its own device: no other may be live. No Vulkan device is a failed
// run, never a skipped one.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kiva_test {

// Texel formats of textures and targets; values travel as RGBA floats either way (a target
// without green, blue or alpha reads back 0, 0 and 1 for them; a texture samples as Direct3D
// 9's R32F and G16R16F do, 1 in the missing channels).
enum class RunnerFormat { kRGBA8, kRGBA16F, kRGBA32F, kR32F, kRG16F };

struct RunnerTexture {
    std::uint32_t width = 1, height = 1;
    std::uint32_t depth = 1;  // slices, read only for a program's volume (sampler3D) samplers
    RunnerFormat format = RunnerFormat::kRGBA8;
    std::vector<float> texels;  // RGBA per texel, rows top down, slices front to back
    bool linear = false;        // filter (else nearest, the device default)
    bool clamp = false;         // address mode (else wrap, the device default)
    bool border = false;        // border addressing with transparent black (before clamp)
};

using Float4 = std::array<float, 4>;

struct ProgramRun {
    // Empty: the runner's pass-through vertex program (inputs "position", "uv0" and "uv1"
    // handed on as TEXCOORD0 and TEXCOORD1), or its pixel program that writes TEXCOORD0.
    std::vector<std::uint8_t> vertexBlob, pixelBlob;
    // Uniforms of either stage by name: a float4 takes 4 values, a scalar 1, an array its
    // elements one after another, a matrix its rows (HLSL's m[row][column]) in order; bools
    // and integers take 0 or the value. Names the program does not use are ignored.
    std::map<std::string, std::vector<float>> uniforms;
    std::map<std::string, RunnerTexture> textures;  // by sampler name
    // Vertex inputs by the program's input names ("i.position" for a member of an input
    // struct i), one float4 per vertex; missing inputs read zero. Without "position" for the
    // pass-through program the full-screen triangle is drawn.
    std::map<std::string, std::vector<Float4>> attributes;
    std::uint32_t vertexCount = 3;  // a triangle list
    std::uint32_t width = 4, height = 4;
    RunnerFormat target = RunnerFormat::kRGBA8;
    Float4 clearColour{0, 0, 0, 0};
    float clearDepth = 1.0f;
};

struct ProgramResult {
    bool ok = false;
    std::string error;
    std::uint32_t width = 0, height = 0;
    std::vector<float> colour;  // RGBA per pixel, rows top down (row 0 is the top of the target)
    std::vector<float> depth;   // one per pixel
    std::uint64_t covered = 0;  // fragments the draw covers
    std::uint64_t written = 0;  // fragments that reached the target
    std::uint64_t discards() const { return covered - written; }
    Float4 Colour(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t(y) * width + x) * 4;
        return {colour[i], colour[i + 1], colour[i + 2], colour[i + 3]};
    }
    float Depth(std::uint32_t x, std::uint32_t y) const { return depth[std::size_t(y) * width + x]; }
};

// One draw on the shared device. Thread-unsafe; one run at a time.
ProgramResult RunProgram(const ProgramRun& run);

// The device's name, or the reason there is none.
std::string RunnerDeviceName();

// Compiles HLSL with the project's compile function; an empty blob (and the compiler's text in
// errors) when it fails.
std::vector<std::uint8_t> CompileProgram(const std::string& source, const char* entry, const char* profile,
                                         std::string* errors = nullptr);

}  // namespace kiva_test
