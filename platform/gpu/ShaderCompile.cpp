// HLSL into shader blobs through glslang: its preprocessor (with the caller's include
// handler), its HLSL front end in DX9-compatible mode, its reflection of the live uniforms
// and its SPIR-V generator. Registers are ours: glslang's byte offsets pack small constants
// together, which shader model 3 never does.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <glslang/Include/Types.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <plat/gpu/Gpu.h>

namespace plat::gpu {
namespace {

constexpr std::uint32_t kBoolSet = 0, kFloat4Set = 2, kSamplerSet = 3;
constexpr std::uint32_t kRegisterLimit = 4096;

// glslang keeps process-wide tables; it is set up once and never torn down. Parsing shares
// those tables, so one compilation runs at a time.
std::mutex& compileLock() {
    static std::mutex m;
    return m;
}
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// The caller's handler as glslang's includer. Closing happens when glslang leaves the
// included text, so nested files close innermost first.
class Includer final : public glslang::TShader::Includer {
public:
    Includer(ShaderInclude* include, const char* mainSource) : include_(include), mainSource_(mainSource) {}
    IncludeResult* includeLocal(const char* name, const char* includer, size_t) override {
        return open(IncludeType::Local, name, includer);
    }
    IncludeResult* includeSystem(const char* name, const char* includer, size_t) override {
        return open(IncludeType::System, name, includer);
    }
    void releaseInclude(IncludeResult* result) override {
        if (!result) return;
        if (include_) include_->Close(result->userData);
        delete result;
    }

private:
    IncludeResult* open(IncludeType type, const char* name, const char* includer) {
        if (!include_) return nullptr;
        const void* parent = mainSource_;
        if (includer && *includer) {
            const auto at = opened_.find(includer);
            if (at != opened_.end()) parent = at->second;
        }
        const void* data = nullptr;
        std::uint32_t bytes = 0;
        if (include_->Open(type, name, parent, &data, &bytes) != 0 || (!data && bytes)) return nullptr;
        opened_[name] = data;
        return new IncludeResult(name, static_cast<const char*>(data), bytes, const_cast<void*>(data));
    }
    ShaderInclude* include_;
    const char* mainSource_;
    std::map<std::string, const void*> opened_;  // latest text of each file name
};

struct Uniform {
    std::string name;
    int order;                  // declaration order (byte offset, or reflection index for samplers)
    std::uint32_t set;
    std::int32_t fixed;         // explicit register, -1 when none
    std::uint32_t perElement;   // registers of one element
    std::uint32_t elements;
};

// Registers of one element of a non-sampler type: a matrix takes one per HLSL column
// (glslang turns an HLSL RxC matrix into R "columns" of C "rows"), a struct the sum of its
// members.
std::uint32_t registersOf(const glslang::TType& type) {
    if (type.isStruct()) {
        std::uint32_t n = 0;
        for (const glslang::TTypeLoc& member : *type.getStruct()) {
            const std::uint32_t each = registersOf(*member.type);
            const std::uint32_t count = member.type->isArray() && member.type->getOuterArraySize() > 0
                                            ? std::uint32_t(member.type->getOuterArraySize())
                                            : 1;
            n += each * count;
        }
        return n ? n : 1;
    }
    if (type.isMatrix()) return std::uint32_t(type.getMatrixRows());
    return 1;
}

// Lowest start from which count registers are all free; marks them used.
std::uint32_t claim(std::vector<bool>& used, std::uint32_t count) {
    for (std::uint32_t start = 0;; ++start) {
        if (start + count > used.size()) used.resize(start + count, false);
        bool free = true;
        for (std::uint32_t i = 0; i < count && free; ++i) free = !used[start + i];
        if (!free) continue;
        for (std::uint32_t i = 0; i < count; ++i) used[start + i] = true;
        return start;
    }
}
void mark(std::vector<bool>& used, std::uint32_t start, std::uint32_t count) {
    if (start + count > used.size()) used.resize(start + count, false);
    for (std::uint32_t i = 0; i < count; ++i) used[start + i] = true;
}

// The constant table of the linked program's live uniforms.
bool constantsOf(glslang::TProgram& program, std::vector<ShaderConstant>* out, std::string* errors) {
    std::vector<Uniform> uniforms;
    for (int i = 0; i < program.getNumUniformVariables(); ++i) {
        const glslang::TObjectReflection& u = program.getUniform(i);
        const glslang::TType* type = u.getType();
        if (!type) continue;
        Uniform x;
        x.name = u.name;
        const bool sampler = type->getBasicType() == glslang::EbtSampler;
        const glslang::TQualifier& q = type->getQualifier();
        // "bool x : register(bN)" is boolean register N (glslang takes the b as a binding):
        // what the engine's SetVertexShaderConstantB switches reach.
        const bool boolean = !sampler && type->getBasicType() == glslang::EbtBool && q.hasBinding();
        x.set = sampler ? kSamplerSet : boolean ? kBoolSet : kFloat4Set;
        x.order = sampler ? (1 << 30) + i : u.offset;
        x.fixed = -1;
        if ((sampler || boolean) && q.hasBinding()) x.fixed = std::int32_t(q.layoutBinding);
        if (!sampler && q.hasOffset()) x.fixed = std::int32_t(q.layoutOffset / 16);
        x.perElement = sampler ? 1 : registersOf(*type);
        // The declared length: the reflected size shrinks to the highest index the code uses.
        x.elements = type->isArray() && type->getOuterArraySize() > 0 ? std::uint32_t(type->getOuterArraySize())
                     : u.size > 0                                      ? std::uint32_t(u.size)
                                                                       : 1;
        if (x.perElement * x.elements > kRegisterLimit ||
            (x.fixed >= 0 && std::uint32_t(x.fixed) + x.perElement * x.elements > kRegisterLimit)) {
            *errors = "constant '" + x.name + "' does not fit the registers\n";
            return false;
        }
        uniforms.push_back(std::move(x));
    }
    std::stable_sort(uniforms.begin(), uniforms.end(),
                     [](const Uniform& a, const Uniform& b) { return a.order < b.order; });
    std::vector<bool> used[4];
    for (const Uniform& u : uniforms)
        if (u.fixed >= 0) mark(used[u.set], std::uint32_t(u.fixed), u.perElement * u.elements);
    out->clear();
    for (const Uniform& u : uniforms) {
        ShaderConstant c{};
        const std::size_t kept = std::min(u.name.size(), sizeof c.name - 1);
        std::memcpy(c.name, u.name.data(), kept);
        c.registerSet = u.set;
        c.registerCount = u.perElement * u.elements;
        c.registerIndex = u.fixed >= 0 ? std::uint32_t(u.fixed) : claim(used[u.set], c.registerCount);
        c.elements = u.elements;
        out->push_back(c);
    }
    return true;
}

}  // namespace

bool compileShader(const char* source, std::uint32_t length, const ShaderMacro* macros, ShaderInclude* include,
                   const char* entryPoint, const char* profile, std::vector<std::uint8_t>* code,
                   std::string* errors) {
    std::string ignored;
    if (!errors) errors = &ignored;
    errors->clear();
    if (code) code->clear();
    if (!source || !entryPoint || !profile || !code) {
        *errors = "missing source, entry point, profile or output\n";
        return false;
    }
    bool pixel;
    if (std::strncmp(profile, "vs_", 3) == 0) {
        pixel = false;
    } else if (std::strncmp(profile, "ps_", 3) == 0) {
        pixel = true;
    } else {
        *errors = std::string("unknown profile '") + profile + "'\n";
        return false;
    }
    std::string preamble;
    for (const ShaderMacro* m = macros; m && m->name; ++m) {
        preamble += "#define ";
        preamble += m->name;
        if (m->value && *m->value) {
            preamble += ' ';
            preamble += m->value;
        }
        preamble += '\n';
    }
    // glslang reads to a terminating zero: keep the text to the given length.
    const std::string text(source, ::strnlen(source, length));

    initialiseOnce();
    std::lock_guard<std::mutex> guard(compileLock());
    const EShLanguage stage = pixel ? EShLangFragment : EShLangVertex;
    const auto messages = EShMessages(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules | EShMsgVulkanRules);
    glslang::TShader shader(stage);
    const char* strings[1] = {text.c_str()};
    const int lengths[1] = {int(text.size())};
    shader.setStringsWithLengths(strings, lengths, 1);
    shader.setPreamble(preamble.c_str());
    shader.setEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // The inputs' and outputs' semantics go into the module, so a device can match vertex
    // elements and stage interfaces by them (VulkanCore takes them out before the device).
    shader.setEnvTargetHlslFunctionality1();
    Includer includer(include, text.c_str());
    if (!shader.parse(GetDefaultResources(), 100, false, messages, includer)) {
        *errors = shader.getInfoLog();
        return false;
    }
    if (shader.getIntermediate()->getNumEntryPoints() == 0) {
        *errors = std::string("entry point '") + entryPoint + "' not found\n";
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages) || !program.buildReflection(EShReflectionDefault)) {
        *errors = program.getInfoLog();
        if (errors->empty()) *errors = "link failed\n";
        return false;
    }
    std::vector<ShaderConstant> constants;
    if (!constantsOf(program, &constants, errors)) return false;
    std::vector<std::uint32_t> spirv;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv);
    *code = writeShaderBlob(pixel, constants, spirv);
    return true;
}

namespace detail {

bool compileGlsl(bool pixel, const char* source, std::vector<std::uint32_t>* words, std::string* errors) {
    initialiseOnce();
    std::lock_guard<std::mutex> guard(compileLock());
    const EShLanguage stage = pixel ? EShLangFragment : EShLangVertex;
    const auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules);
    glslang::TShader shader(stage);
    shader.setStrings(&source, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    if (!shader.parse(GetDefaultResources(), 450, false, messages)) {
        *errors = shader.getInfoLog();
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        *errors = program.getInfoLog();
        return false;
    }
    words->clear();
    glslang::GlslangToSpv(*program.getIntermediate(stage), *words);
    return !words->empty();
}

}  // namespace detail
}  // namespace plat::gpu
