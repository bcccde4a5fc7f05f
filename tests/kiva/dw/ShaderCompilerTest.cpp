// Shaders from HLSL source: compiler arguments, platform macros, the profile table, the
// include handler's search order, and compile errors that stop the program.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/gpu/Testing.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace Engine = Varn::Kiva::Engine;
namespace gpu = plat::gpu;
namespace fs = std::filesystem;
using Compiler = RI::D3d9::D3D9ShaderCompiler;

namespace {

// A temporary folder removed at the end of the test.
class ShaderIncludeTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/shader-include-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const std::string& relative, const std::string& text) {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a compile reads it.
        std::ofstream(p) << text;
    }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }
    fs::path root_;
};

// Prints the engine log on stderr, so a death test sees what was logged before the stop.
int LogToStderr(const char* text, int level) {
    // The death tests match on this "log <level>: " prefix, so its format and their patterns have
    // to change together.
    std::fprintf(stderr, "log %d: %s", level, text);
    return 0;
}

}  // namespace

TEST(ShaderCompiler, ArgumentsBecomeMacrosAndIncludeDirectories) {
    // The null entry ends the list. "USE_FOG" without a dash and the unknown "-XFOO" are skipped,
    // and "-DA=b=c" is split at its first equals sign, so three macros and one directory remain.
    const char* arguments[] = {"-DUSE_FOG", "-DLIGHTS=4", "-Ishaders", "USE_FOG", "-XFOO", "-DA=b=c", nullptr};
    std::vector<Compiler::Macro> macros;
    std::vector<std::string> directories;
    Compiler::ParseArguments(arguments, &macros, &directories);
    ASSERT_EQ(macros.size(), 3u);
    EXPECT_EQ(macros[0].name, "USE_FOG");
    EXPECT_EQ(macros[0].value, "");
    EXPECT_EQ(macros[1].name, "LIGHTS");
    EXPECT_EQ(macros[1].value, "4");
    EXPECT_EQ(macros[2].name, "A");
    EXPECT_EQ(macros[2].value, "b=c");
    EXPECT_EQ(directories, std::vector<std::string>{"shaders"});
    macros.clear();
    // A null list is accepted and adds nothing.
    Compiler::ParseArguments(nullptr, &macros, &directories);
    EXPECT_TRUE(macros.empty());
}

TEST(ShaderCompiler, PlatformMacrosAndArgumentsReachTheSource) {
    const char* source = R"(
#if !defined(KIVA_HLSL) || !defined(KIVA_WIN32) || !defined(KIVA_WIN32_D3D9) || LIGHTS != 4 || !defined(USE_FOG)
#error missing macros
#endif
float4 k;
float4 main(float3 p : POSITION) : POSITION { return k * LIGHTS; }
)";
    const char* arguments[] = {"-DUSE_FOG", "-DLIGHTS=4", nullptr};
    // A missing macro would trigger the #error line, and a compile error stops the program, so
    // getting past this call is itself part of the check. Entry 3 of the profile table is vs_3_0.
    const std::vector<std::uint8_t> code = Compiler::Compile(source, "main", arguments, 3);
    EXPECT_FALSE(gpu::isPixelShaderBlob(code.data(), std::uint32_t(code.size())));
    EXPECT_GT(code.size(), 16u);
}

TEST(ShaderCompiler, ProfileTable) {
    // Entries 0 to 3 are vertex profiles and 4 to 7 are pixel profiles. The last two entries of
    // each half name the same profile.
    const char* expected[8] = {"vs_1_1", "vs_2_0", "vs_3_0", "vs_3_0", "ps_1_1", "ps_2_0", "ps_3_0", "ps_3_0"};
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_STREQ(Compiler::Profile(i), expected[i]) << i;
    // 8 is the first index past the table, and it stops the program with a message instead of
    // returning a null profile.
    EXPECT_DEATH(Compiler::Profile(8), "shader profile 8");
}

TEST(ShaderCompilerDeathTest, ErrorsAreLoggedAtLevel3AndStop) {
    // The callback is global, so it is saved here and put back at the end. The stops happen in a
    // child process, which leaves this one running to restore it.
    Engine::EngineLogFunction saved = Engine::engineLogCallback;
    Engine::engineLogCallback = &LogToStderr;
    EXPECT_DEATH(Compiler::Compile("float4 main() : COLOR { return undefinedName; }", "main", nullptr, 6),
                 "log 3: .*undefinedName");
    EXPECT_DEATH(Compiler::Compile("#include \"nowhere.h\"\nfloat4 main() : COLOR { return 1; }", "main", nullptr, 6),
                 "log 3: .*nowhere.h");
    // The logged text is cut to 1,022 characters and a line feed.
    std::string longName(3000, 'x');
    // The compiler repeats the unknown name in its message, so a name of 3,000 characters pushes
    // the text past the limit.
    const std::string source = "float4 main() : COLOR { return " + longName + "; }";
    // The prefix must be followed by at most 1,022 characters and then a line feed, so a longer
    // line would not match.
    EXPECT_DEATH(Compiler::Compile(source.c_str(), "main", nullptr, 6), "log 3: [^\n]{1,1022}\n");
    Engine::engineLogCallback = saved;
}

TEST_F(ShaderIncludeTree, IncludesAreFoundFromTheIncludersDirectoryFirst) {
    // X/a.h includes sub/b.h, which includes c.h: X/sub/c.h wins over the include directory's.
    Write("X/a.h", "#include \"sub/b.h\"\n");
    Write("X/sub/b.h", "#include \"c.h\"\n");
    Write("X/sub/c.h", "float4 fromSub;\n#define PICKED fromSub\n");
    Write("inc/c.h", "float4 fromInc;\n#define PICKED fromInc\n");
    // The inc directory is passed first on purpose: if the directories from the arguments came
    // before the includer's own, inc/c.h would be picked.
    const std::string x = "-I" + Path("X"), inc = "-I" + Path("inc");
    const char* arguments[] = {inc.c_str(), x.c_str(), nullptr};
    const std::vector<std::uint8_t> code =
        Compiler::Compile("#include <a.h>\nfloat4 main() : COLOR { return PICKED; }\n", "main", arguments, 6);
    // Each c.h declares a constant with a different name, so the constant table of the compiled
    // shader tells which file was included.
    gpu::ShaderConstant table[4];
    ASSERT_EQ(gpu::readShaderConstants(code.data(), std::uint32_t(code.size()), table, 4), 1);
    EXPECT_STREQ(table[0].name, "fromSub");
}

TEST_F(ShaderIncludeTree, HandlerKeepsItsDirectoryStack) {
    Write("X/a.h", "A");
    Write("X/sub/b.h", "BB");
    Write("Y/sub/b.h", "other");
    // "Y" is given as a full path and "sub" as a relative one. Y/sub/b.h is there to show that the
    // relative entry is not looked up below Y.
    Compiler::Include include({Path("Y"), "sub"});
    const void* a = nullptr;
    std::uint32_t bytes = 0;
    // Not in the working directory nor Y: the relative "sub" is taken from the includer.
    EXPECT_EQ(include.Open(gpu::IncludeType::Local, "a.h", nullptr, &a, &bytes), 1);
    EXPECT_EQ(include.CurrentDirectory(), "");
    ASSERT_EQ(include.Open(gpu::IncludeType::Local, Path("X/a.h").c_str(), nullptr, &a, &bytes), 0);
    // The size counts the file's bytes alone, while the buffer can still be read as a terminated
    // string.
    EXPECT_EQ(bytes, 1u);
    EXPECT_STREQ(static_cast<const char*>(a), "A");
    EXPECT_EQ(include.CurrentDirectory(), Path("X"));
    // From X, b.h is not in X nor in Y, and the relative directory "sub" is taken from X.
    const void* b = nullptr;
    // The current directory follows the file opened last, so it moves to X/sub after this call,
    // and names inside b.h are looked up from there first.
    ASSERT_EQ(include.Open(gpu::IncludeType::System, "b.h", a, &b, &bytes), 0);
    EXPECT_STREQ(static_cast<const char*>(b), "BB");
    EXPECT_EQ(include.CurrentDirectory(), Path("X/sub"));
    // Backslashes separate too.
    const void* again = nullptr;
    ASSERT_EQ(include.Open(gpu::IncludeType::Local, "..\\sub\\b.h", b, &again, &bytes), 0);
    EXPECT_EQ(include.Close(again), 0);
    EXPECT_EQ(include.CurrentDirectory(), Path("X/sub"));
    // Files are closed in the reverse order of opening, and each Close brings back the directory
    // of the file that included it.
    EXPECT_EQ(include.Close(b), 0);
    EXPECT_EQ(include.CurrentDirectory(), Path("X"));
    EXPECT_EQ(include.Close(a), 0);
    EXPECT_EQ(include.CurrentDirectory(), "");
    // A name too long for a full path is not found.
    const std::string longName(300, 'n');
    EXPECT_EQ(include.Open(gpu::IncludeType::Local, longName.c_str(), nullptr, &a, &bytes), 1);
}

TEST(ShaderCompiler, ShadersFromSourceCarryTheirConstants) {
    gpu::testing::reset();
    RI::Initialize();
    RI::CreateDevice(0, 0);
    RI::OwnedPtr<RI::VertexShader> vertex;
    RI::OwnedPtr<RI::PixelShader> pixel;
    const char* vs = "float4x4 m; float4 a[3] : register(c10);\n"
                     "float4 main(float3 p : POSITION) : POSITION { return mul(float4(p, 1), m) + a[1]; }";
    const char* ps = "float4 tint; sampler2D s : register(s1);\n"
                     "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv) * tint; }";
    ASSERT_NE(RI::CreateVertexShader(vertex, vs, "main", nullptr, 3), nullptr);
    ASSERT_NE(RI::CreatePixelShader(pixel, ps, "main", nullptr, 7), nullptr);
    EXPECT_NE(vertex->shader, nullptr);
    EXPECT_NE(pixel->shader, nullptr);
    EXPECT_EQ(RI::ConstantRegister(vertex.get(), "m"), 0);
    // The array is bound to c10 and takes one register per element, so a[2] is found at 10 + 2 =
    // 12.
    EXPECT_EQ(RI::ConstantRegister(vertex.get(), "a[0]"), 10);
    EXPECT_EQ(RI::ConstantRegister(vertex.get(), "a[2]"), 12);
    // The sampler has its own register, s1, and takes no constant register, so tint gets number 0.
    EXPECT_EQ(RI::ConstantRegister(pixel.get(), "tint"), 0);
    // Both shaders are released while the device still exists, before Finalize ends the render
    // interface.
    vertex.reset();
    pixel.reset();
    RI::Finalize();
    gpu::testing::reset();
}
