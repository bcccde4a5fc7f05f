// The reflection of the SPIR-V a blob carries: uniform members by name at the offsets the
// compiler laid out, and damaged modules refused without reading outside their words.
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/VulkanCore.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace gpu = plat::gpu;
namespace vk = plat::gpu::vulkan;

namespace {

std::vector<std::uint8_t> compile(const char* source, const char* profile) {
    std::vector<std::uint8_t> code;
    std::string errors;
    EXPECT_TRUE(gpu::compileShader(source, std::uint32_t(std::strlen(source)), nullptr, nullptr, "main", profile,
                                   &code, &errors))
        << errors;
    return code;
}

float floatAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    float f = 0;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

const vk::SpirvMember* member(const vk::SpirvModule& m, const vk::SpirvVariable& block, const char* name) {
    const auto list = m.members.find(m.pointee.at(block.type));
    for (const auto& [i, mm] : list->second)
        if (mm.name == name) return &mm;
    return nullptr;
}

TEST(VulkanCore, UniformsLandAtTheirMembersInHlslOrder) {
    const auto blob = compile(
        "float4 tint; float4x4 world; float weights[3];\n"
        "float4 main(float4 p : TEXCOORD0) : COLOR0 { return tint + mul(p, world) + weights[2]; }\n",
        "ps_3_0");
    vk::SpirvModule m;
    std::string error;
    ASSERT_TRUE(vk::moduleFromBlob(blob.data(), std::uint32_t(blob.size()), m, &error)) << error;
    EXPECT_EQ(m.entry, "main");
    const vk::SpirvVariable* block = vk::uniformBlock(m);
    ASSERT_NE(block, nullptr);
    std::vector<float> matrix(16);
    for (int i = 0; i < 16; ++i) matrix[std::size_t(i)] = float(i + 1);  // rows 1..4, 5..8, ...
    const auto bytes = vk::fillBlock(m, *block, {{"tint", {1, 2, 3, 4}}, {"world", matrix}, {"weights", {7, 8, 9}},
                                                  {"absent", {5}}});
    ASSERT_EQ(bytes.size(), vk::blockSize(m, *block));
    const vk::SpirvMember* tint = member(m, *block, "tint");
    const vk::SpirvMember* world = member(m, *block, "world");
    const vk::SpirvMember* weights = member(m, *block, "weights");
    ASSERT_TRUE(tint && world && weights);
    EXPECT_EQ(floatAt(bytes, tint->offset + 8), 3.0f);
    EXPECT_EQ(floatAt(bytes, weights->offset + 2 * m.arrayStride.begin()->second), 9.0f);
    // HLSL's world[1][2] (the seventh value) sits where the layout puts row 1, column 2.
    const std::size_t stride = world->matrixStride ? world->matrixStride : 16;
    const std::size_t at = world->rowMajor ? 2 * stride + 1 * 4 : 1 * stride + 2 * 4;
    EXPECT_EQ(floatAt(bytes, world->offset + at), 7.0f);
}

TEST(VulkanCore, DamagedModulesAreRefusedOrBounded) {
    const std::uint32_t header[5] = {0x07230203, 0x00010000, 0, 100, 0};
    auto module = [&](std::vector<std::uint32_t> body) {
        std::vector<std::uint32_t> words(header, header + 5);
        words.insert(words.end(), body.begin(), body.end());
        return words;
    };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        bool accepted;
    };
    const Case cases[] = {
        {"no SPIR-V at all", {1, 2, 3}, false},
        {"an instruction past the end", module({(9u << 16) | 5, 1}), false},
        {"a zero-length instruction", module({0}), false},
        {"a name with no operands", module({(1u << 16) | 5}), false},
        {"a decoration too short for its value", module({(3u << 16) | 71, 4, 33}), true},
        {"an empty module", module({}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto blob = gpu::writeShaderBlob(true, {}, c.words);
        vk::SpirvModule m;
        std::string error;
        EXPECT_EQ(vk::moduleFromBlob(blob.data(), std::uint32_t(blob.size()), m, &error), c.accepted) << error;
    }
    // A block whose array claims four thousand million elements is bounded, not allocated.
    // %1 float, %2 uint constant, %3 array of %1 x %2, %4 struct {%3}, %5 pointer, %6 variable.
    const auto words = module({(3u << 16) | 22, 1, 32, (4u << 16) | 21, 7, 32, 0, (4u << 16) | 43, 7, 2, 0xFFFFFFFFu,
                               (4u << 16) | 28, 3, 1, 2, (3u << 16) | 30, 4, 3, (3u << 16) | 71, 4, 2,
                               (4u << 16) | 32, 5, 2, 4, (4u << 16) | 59, 5, 6, 2, (4u << 16) | 6, 4, 0, 0x62});
    const auto blob = gpu::writeShaderBlob(true, {}, words);
    vk::SpirvModule m;
    ASSERT_TRUE(vk::moduleFromBlob(blob.data(), std::uint32_t(blob.size()), m, nullptr));
    const vk::SpirvVariable* block = vk::uniformBlock(m);
    ASSERT_NE(block, nullptr);
    EXPECT_LE(vk::blockSize(m, *block), vk::kMaxBlockBytes);
    EXPECT_LE(vk::fillBlock(m, *block, {{"b", std::vector<float>(100000, 1.0f)}}).size(), vk::kMaxBlockBytes);
}

}  // namespace

namespace {

// The loader is opened at run time: without it the context names the missing loader, and a
// device asked for automatically runs on the stand-in with one line saying why. In a process
// of its own, since the context is made once per process.
TEST(VulkanCoreDeathTest, AMissingLoaderIsNamedAndTheStandInRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("VIREO_VULKAN_LOADER", "libvireo-no-such-loader.so.1", 1);
            const bool noDevice = !vk::context().ready();
            gpu::setBackend(gpu::Backend::Automatic);
            gpu::Device* device = nullptr;
            gpu::PresentParameters p;
            const bool made = gpu::createDevice(false, p, &device) == gpu::Result::Ok;
            const bool standIn = gpu::deviceBackend() == gpu::Backend::StandIn;
            if (device) device->Release();
            std::fprintf(stderr, "context: %s\n", vk::context().error.c_str());
            std::exit(noDevice && made && standIn ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "drawing on the stand-in device: no Vulkan loader \\(libvireo-no-such-loader\\.so\\.1 is not installed\\)"
        "(.|\n)*context: no Vulkan loader");
}

}  // namespace
