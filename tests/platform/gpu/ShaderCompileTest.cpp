// HLSL compiled into shader blobs: constant registers by the shader-model-3 rule, macros,
// includes through the caller's handler, and the compiler's error text.
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace gpu = plat::gpu;

namespace {

// Files in memory; records what was opened and closed, in order.
class MemoryInclude final : public gpu::ShaderInclude {
public:
    // Open hands out pointers into these strings, so the texts must not change while a compile is
    // running.
    std::map<std::string, std::string> files;
    std::vector<std::string> events;
    std::vector<const void*> parents;
    std::int32_t Open(gpu::IncludeType, const char* name, const void* parent, const void** data,
                      std::uint32_t* bytes) override {
        // Recorded before the lookup, so a refused open is listed too.
        events.push_back(std::string("open ") + name);
        parents.push_back(parent);
        const auto at = files.find(name);
        if (at == files.end()) return 1;
        *data = at->second.data();
        *bytes = std::uint32_t(at->second.size());
        return 0;
    }
    std::int32_t Close(const void* data) override {
        // Only the text pointer comes back, so the name is found by comparing addresses, not
        // contents; two files with the same text stay apart.
        for (const auto& [name, text] : files)
            if (text.data() == data) events.push_back("close " + name);
        return 0;
    }
};

// The outcome of one compile. constants is filled only on success, and find() gives the first
// match or null. Its result points into constants, so it lasts only as long as that vector is left
// untouched.
struct Compiled {
    bool ok = false;
    std::vector<std::uint8_t> code;
    std::string errors;
    std::vector<gpu::ShaderConstant> constants;
    const gpu::ShaderConstant* find(const char* name) const {
        for (const gpu::ShaderConstant& c : constants)
            if (std::strcmp(c.name, name) == 0) return &c;
        return nullptr;
    }
};

Compiled Compile(const std::string& source, const char* profile, const gpu::ShaderMacro* macros = nullptr,
                 gpu::ShaderInclude* include = nullptr, const char* entry = "main") {
    Compiled out;
    out.ok = gpu::compileShader(source.data(), std::uint32_t(source.size()), macros, include, entry, profile,
                                &out.code, &out.errors);
    if (out.ok) {
        // The first call, with no room given, asks only how many constants there are; the second
        // fills a vector of that size.
        const std::int32_t n = gpu::readShaderConstants(out.code.data(), std::uint32_t(out.code.size()), nullptr, 0);
        EXPECT_GE(n, 0);
        // A negative count would turn into a huge size in the cast, so it is taken as none.
        out.constants.resize(std::size_t(n > 0 ? n : 0));
        gpu::readShaderConstants(out.code.data(), std::uint32_t(out.code.size()), out.constants.data(),
                                 std::uint32_t(out.constants.size()));
    }
    return out;
}

// One row of the register table. In the rows below, set 0 is the boolean registers, 2 the float
// ones and 3 the samplers.
struct Expected {
    const char* name;
    std::uint32_t set, index, count, elements;
};

}  // namespace

TEST(ShaderCompile, RegistersFollowTheShaderModel3Rule) {
    const std::string source = R"(
float f1;
float f2;
float4x4 m;
float4x3 tall;
float4 a[3] : register(c10);
float4 unused;
float4 after;
sampler2D s : register(s1);
sampler2D t;
bool on : register(b3);
bool soft;
struct VO { float4 pos : POSITION; float4 col : COLOR0; };
VO main(float3 p : POSITION, float4 c : COLOR0) {
    VO o;
    o.pos = mul(float4(p, 1), m) + float4(mul(float4(p, 1), tall), 0);
    o.col = c * f1 * f2 * a[1] + after + tex2Dlod(s, float4(0, 0, 0, 0)) + tex2Dlod(t, float4(0, 0, 0, 0));
    if (on) o.col += 1;
    if (soft) o.col *= 2;
    return o;
}
)";
    const Compiled r = Compile(source, "vs_3_0");
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_FALSE(gpu::isPixelShaderBlob(r.code.data(), std::uint32_t(r.code.size())));
    // Two floats never share a register; the matrix takes one per column; the array keeps its
    // declared length though only a[1] is read; explicit registers stay and others take the
    // lowest free ones; a bool given a b register is that boolean register, one without
    // stays a float register.
    const Expected table[] = {
        {"f1", 2, 0, 1, 1},   {"f2", 2, 1, 1, 1}, {"m", 2, 2, 4, 1},     {"tall", 2, 6, 3, 1},
        {"a", 2, 10, 3, 3},   {"after", 2, 9, 1, 1}, {"s", 3, 1, 1, 1}, {"t", 3, 0, 1, 1},
        {"on", 0, 3, 1, 1},   {"soft", 2, 13, 1, 1},
    };
    // With a fixed at 10 to 12, the free registers go f1 0, f2 1, m 2 to 5, tall 6 to 8 and after
    // 9; soft is then pushed past the array to 13. In the same way s holds sampler 1 and t takes
    // 0. The equal count means that no further constant is listed.
    EXPECT_EQ(r.constants.size(), std::size(table));
    for (const Expected& e : table) {
        const gpu::ShaderConstant* c = r.find(e.name);
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->registerSet, e.set) << e.name;
        EXPECT_EQ(c->registerIndex, e.index) << e.name;
        EXPECT_EQ(c->registerCount, e.count) << e.name;
        EXPECT_EQ(c->elements, e.elements) << e.name;
    }
    // A constant the program does not read is left out and uses up no register: after has 9,
    // straight behind tall.
    EXPECT_EQ(r.find("unused"), nullptr);
}

TEST(ShaderCompile, PixelProfileAndPayload) {
    const Compiled r = Compile("float4 s_color; float4 main() : COLOR { return s_color; }", "ps_3_0");
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_TRUE(gpu::isPixelShaderBlob(r.code.data(), std::uint32_t(r.code.size())));
    ASSERT_EQ(r.constants.size(), 1u);
    EXPECT_STREQ(r.constants[0].name, "s_color");
    // The payload after the table is a SPIR-V module (magic word first).
    const std::uint32_t commentWords = (r.code[6] | r.code[7] << 8);
    const std::size_t payload = 8 + std::size_t(commentWords) * 4;
    ASSERT_LT(payload + 4, r.code.size());
    std::uint32_t magic;
    std::memcpy(&magic, &r.code[payload], 4);
    EXPECT_EQ(magic, 0x07230203u);
}

TEST(ShaderCompile, MacrosComeBeforeTheSource) {
    // The list ends at the pair of nulls. EMPTY has a name with a null value and must still count
    // as defined.
    const gpu::ShaderMacro macros[] = {{"USE_FOG", ""}, {"LIGHTS", "4"}, {"EMPTY", nullptr}, {nullptr, nullptr}};
    const char* source = R"(
#if !defined(USE_FOG) || LIGHTS != 4 || !defined(EMPTY)
#error macros missing
#endif
float4 main() : COLOR { return LIGHTS; }
)";
    EXPECT_TRUE(Compile(source, "ps_3_0", macros).ok);
    // Without the macros the same source has to fail, which shows that the #if really tests them.
    const Compiled without = Compile(source, "ps_3_0");
    EXPECT_FALSE(without.ok);
    EXPECT_NE(without.errors.find("macros missing"), std::string::npos) << without.errors;
}

TEST(ShaderCompile, IncludesGoThroughTheHandlerAndCloseInnermostFirst) {
    MemoryInclude include;
    include.files["a.h"] = "#include <b.h>\nfloat4 fromA() { return fromB() * 2; }\n";
    include.files["b.h"] = "float4 k;\nfloat4 fromB() { return k; }\n";
    const std::string source = "#include \"a.h\"\nfloat4 main() : COLOR { return fromA(); }\n";
    const Compiled r = Compile(source, "ps_3_0", nullptr, &include);
    ASSERT_TRUE(r.ok) << r.errors;
    ASSERT_NE(r.find("k"), nullptr);
    const std::vector<std::string> expected = {"open a.h", "open b.h", "close b.h", "close a.h"};
    EXPECT_EQ(include.events, expected);
    ASSERT_EQ(include.parents.size(), 2u);
    EXPECT_EQ(include.parents[1], include.files["a.h"].data());  // b.h's parent is a.h's text
}

TEST(ShaderCompile, FailuresGiveTheCompilersText) {
    MemoryInclude include;
    // Each text must occur in the error message of its case. The handler holds no files, so
    // missing.h is refused by Open.
    struct Case {
        const char* source;
        const char* profile;
        const char* entry;
        const char* text;
    } cases[] = {
        {"float4 main() : COLOR { return undefinedName; }", "ps_3_0", "main", "undefinedName"},
        {"float4 main() : COLOR { return 1 }", "ps_3_0", "main", "ERROR"},
        {"#include \"missing.h\"\nfloat4 main() : COLOR { return 1; }", "ps_3_0", "main", "missing.h"},
        {"float4 main() : COLOR { return 1; }", "ps_3_0", "other", "other"},
        {"float4 main() : COLOR { return 1; }", "gs_4_0", "main", "gs_4_0"},
    };
    for (const Case& c : cases) {
        const Compiled r = Compile(c.source, c.profile, nullptr, &include, c.entry);
        EXPECT_FALSE(r.ok) << c.source;
        EXPECT_TRUE(r.code.empty());
        EXPECT_NE(r.errors.find(c.text), std::string::npos) << c.source << "\n" << r.errors;
    }
}

TEST(ShaderCompile, SourceEndsAtItsLength) {
    const std::string source = "float4 main() : COLOR { return 1; }\nthis is not HLSL";
    std::vector<std::uint8_t> code;
    std::string errors;
    // The length stops just before the newline, so the words after it lie in the buffer but
    // outside the source.
    EXPECT_TRUE(gpu::compileShader(source.data(), std::uint32_t(source.find('\n')), nullptr, nullptr, "main",
                                   "ps_3_0", &code, &errors))
        << errors;
    // At full length the same buffer fails, so the first call passed because of its length and not
    // because the tail was harmless.
    EXPECT_FALSE(gpu::compileShader(source.data(), std::uint32_t(source.size()), nullptr, nullptr, "main", "ps_3_0",
                                    &code, &errors));
}
