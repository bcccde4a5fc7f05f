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

#include <unistd.h>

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

// The instructions of an opcode, each as its words.
std::vector<std::vector<std::uint32_t>> instructions(const std::vector<std::uint32_t>& w, std::uint32_t opcode) {
    std::vector<std::vector<std::uint32_t>> out;
    for (std::size_t at = 5; at < w.size() && (w[at] >> 16) > 0; at += w[at] >> 16)
        if ((w[at] & 0xFFFF) == opcode) out.emplace_back(w.begin() + std::ptrdiff_t(at), w.begin() + std::ptrdiff_t(at + (w[at] >> 16)));
    return out;
}

// What spirv-val (SPIRV-Tools) says of the words for a Vulkan 1.1 device: empty when valid.
std::string validated(const std::vector<std::uint32_t>& words) {
    char path[] = "/tmp/vireo-spirv-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "no scratch file";
    const bool written = write(fd, words.data(), words.size() * 4) == ssize_t(words.size() * 4);
    close(fd);
    std::string said = written ? "" : "not written";
    if (FILE* pipe = popen(("spirv-val --target-env vulkan1.1 " + std::string(path) + " 2>&1; echo \"status $?\"").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) said += line;
        pclose(pipe);
    }
    std::remove(path);
    return said == "status 0\n" ? std::string() : said;
}

// A vertex program reads its constants as a storage buffer of the same layout: the block's
// variable and every uniform pointer change class, nothing else of the module does, and the
// module stays valid for a Vulkan device (with the class's extension before SPIR-V 1.3).
TEST(VulkanCore, AVertexProgramsBlockBecomesAStorageBufferOfTheSameLayout) {
    const auto blob = compile(
        "float4 scale; bool lit; float4x4 world;\n"
        "float4 main(float4 p : POSITION) : POSITION { if (lit) p *= scale; return mul(p, world); }\n",
        "vs_3_0");
    vk::SpirvModule m;
    std::string error;
    ASSERT_TRUE(vk::moduleFromBlob(blob.data(), std::uint32_t(blob.size()), m, &error)) << error;
    const vk::SpirvVariable* block = vk::uniformBlock(m);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(validated(m.words), "") << "the compiler's own module";
    std::vector<std::uint32_t> words = m.words;
    ASSERT_TRUE(vk::storageBlockModule(words, block->id, &error)) << error;
    bool variableChanged = false;
    for (const auto& v : instructions(words, 59))
        if (v[2] == block->id) variableChanged = v[3] == 12;
    EXPECT_TRUE(variableChanged);
    for (const auto& p : instructions(words, 32)) EXPECT_NE(p[2], 2u) << "a uniform pointer is left";
    EXPECT_EQ(instructions(words, 72), instructions(m.words, 72)) << "the members' offsets and strides";
    EXPECT_EQ(instructions(words, 71), instructions(m.words, 71));
    const bool extension = !instructions(words, 10).empty() && instructions(m.words, 10).size() < instructions(words, 10).size();
    EXPECT_EQ(extension, m.words[1] < 0x00010300) << std::hex << m.words[1];
    EXPECT_EQ(validated(words), "");
}

// Refused modules are left as they were: a second uniform block, damaged words, or a block id
// that names no uniform variable.
TEST(VulkanCore, AModuleTheStorageBlockDoesNotFitIsLeftAsItWas) {
    const auto twoBlocks = compile(
        "cbuffer A : register(b0) { float4 a; }; cbuffer B : register(b1) { float4 b; };\n"
        "float4 main(float4 p : POSITION) : POSITION { return p * a + b; }\n",
        "vs_3_0");
    const auto one = compile("float4 a; float4 main(float4 p : POSITION) : POSITION { return p * a; }\n", "vs_3_0");
    vk::SpirvModule two, single;
    ASSERT_TRUE(vk::moduleFromBlob(twoBlocks.data(), std::uint32_t(twoBlocks.size()), two, nullptr));
    ASSERT_TRUE(vk::moduleFromBlob(one.data(), std::uint32_t(one.size()), single, nullptr));
    ASSERT_NE(vk::uniformBlock(two), nullptr);
    ASSERT_NE(vk::uniformBlock(single), nullptr);
    std::vector<std::uint32_t> damaged = single.words;
    damaged.push_back(0);  // an instruction of no words
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        std::uint32_t block;
    } cases[] = {{"two blocks", two.words, vk::uniformBlock(two)->id},
                 {"damaged", damaged, vk::uniformBlock(single)->id},
                 {"no such variable", single.words, single.words[3] + 7}};
    for (Case& c : cases) {
        std::vector<std::uint32_t> words = c.words;
        std::string why;
        EXPECT_FALSE(vk::storageBlockModule(words, c.block, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(words, c.words) << c.what;
    }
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
