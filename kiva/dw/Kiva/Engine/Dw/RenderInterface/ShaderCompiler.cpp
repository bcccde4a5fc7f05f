/*
 * Compiles shader source text at run time and turns the resulting code into vertex or pixel shader
 * objects. Compile translates command-line style arguments into macros and include directories,
 * resolves the profile index to a name and runs the platform compiler with an Include handler.
 * During that run the handler keeps a stack of directories, so nested includes resolve relative to
 * the file that names them. A compile error is logged and then fatal, so callers get no error
 * result to test.
 */
#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterfaceLocal.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/fs/File.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
namespace D3d9 {
namespace {

constexpr std::size_t kMaxPath = 260;  // full paths the handler forms, terminator included
constexpr std::size_t kMaxErrorText = 1022;

// Indices 0 to 3 are vertex profiles and 4 to 7 pixel profiles. The null slots 3 and 7 stand for
// the device's best and are filled on first use.
const char* g_profiles[8] = {"vs_1_1", "vs_2_0", "vs_3_0", nullptr, "ps_1_1", "ps_2_0", "ps_3_0", nullptr};

std::string Slashes(const char* path) {
    std::string s(path ? path : "");
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// Accepts a leading slash or a drive letter with a colon. It expects forward slashes, so paths
// pass through Slashes first.
bool Absolute(const std::string& path) {
    return !path.empty() && (path[0] == '/' || (path.size() > 1 && path[1] == ':'));
}

std::string Join(const std::string& directory, const std::string& name) {
    if (directory.empty() || Absolute(name)) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The whole file, zero-terminated; null when it cannot be opened or read.
char* ReadText(const std::string& path, std::uint32_t* bytes) {
    const ::plat::fs::Handle h = ::plat::fs::open(path.c_str(), ::plat::fs::kOpenRead);
    if (h == ::plat::fs::kInvalidHandle) return nullptr;
    const std::int64_t size = ::plat::fs::size(h);
    char* text = nullptr;
    if (size >= 0 && size < 0x7FFFFFFF) {
        text = new char[std::size_t(size) + 1];
        const std::int64_t got = ::plat::fs::read(h, text, size);
        if (got < 0) {
            delete[] text;
            text = nullptr;
        } else {
            text[got] = 0;
            *bytes = std::uint32_t(got);
        }
    }
    ::plat::fs::close(h);
    return text;
}

// The device's best profiles: shader model 3 on the stand-in's caps.
void FillDeviceProfiles() {
    if (g_profiles[3]) return;
    const Detail::CoreState* s = Detail::core().state;
    const std::uint32_t model = s ? s->caps.shaderModel : 3;
    g_profiles[3] = model >= 3 ? "vs_3_0" : model == 2 ? "vs_2_0" : "vs_1_1";
    g_profiles[7] = model >= 3 ? "ps_3_0" : model == 2 ? "ps_2_0" : "ps_1_1";
}

}  // namespace

// "-DSIZE=4" gives the macro SIZE with value 4, "-DFAST" gives FAST with an empty value, and
// "-Iinc" adds the directory inc. Only the first '=' splits, so a value may contain more of them.
// Other arguments are ignored.
void D3D9ShaderCompiler::ParseArguments(const char* const* arguments, std::vector<Macro>* macros,
                                        std::vector<std::string>* includeDirectories) {
    for (const char* const* a = arguments; a && *a; ++a) {
        const char* s = *a;
        if (s[0] != '-') continue;
        if (s[1] == 'D') {
            const char* equals = std::strchr(s + 2, '=');
            if (equals)
                macros->push_back({std::string(s + 2, equals), std::string(equals + 1)});
            else
                macros->push_back({std::string(s + 2), std::string()});
        } else if (s[1] == 'I') {
            includeDirectories->push_back(s + 2);
        }
    }
}

const char* D3D9ShaderCompiler::Profile(std::uint32_t index) {
    if (index >= 8) ::plat::os::fatal("[RenderInterface] shader profile %u", index);
    FillDeviceProfiles();
    return g_profiles[index];
}

std::vector<std::uint8_t> D3D9ShaderCompiler::Compile(const char* source, const char* entryPoint,
                                                      const char* const* arguments, std::uint32_t profile) {
    std::vector<Macro> macros;
    std::vector<std::string> directories;
    ParseArguments(arguments, &macros, &directories);
    for (const char* platform : {"KIVA_HLSL", "KIVA_WIN32", "KIVA_WIN32_D3D9"}) macros.push_back({platform, ""});
    std::vector<::plat::gpu::ShaderMacro> pairs;
    // The pairs point into the strings of macros, so macros must not grow or change from here
    // until the compiler returns.
    for (const Macro& m : macros) pairs.push_back({m.name.c_str(), m.value.c_str()});
    // The compiler takes no count; the null pair ends the list.
    pairs.push_back({nullptr, nullptr});
    Include include(std::move(directories));
    const char* profileName = Profile(profile);
    std::vector<std::uint8_t> code;
    std::string errors;
    const std::uint32_t length = source ? std::uint32_t(std::strlen(source)) : 0;
    if (!::plat::gpu::compileShader(source ? source : "", length, pairs.data(), &include, entryPoint, profileName,
                                    &code, &errors)) {
        // Room for 1022 characters of errors, the line break and the terminator; longer text is
        // cut.
        char text[kMaxErrorText + 2];
        std::snprintf(text, sizeof text, "%.*s\n", int(kMaxErrorText), errors.c_str());
        EngineLog(text, 3);
        ::plat::os::fatal("[RenderInterface] shader '%s' (%s) did not compile", entryPoint ? entryPoint : "",
                          profileName);
    }
    return code;
}

D3D9ShaderCompiler::Include::Include(std::vector<std::string> includeDirectories)
    : directories_(std::move(includeDirectories)) {}

D3D9ShaderCompiler::Include::~Include() = default;

// Returns 0 on success and 1 on failure. With includer directory "a/b", include directory "inc"
// and name "x.h" it tries "a/b/x.h", then "a/b/inc/x.h". Absolute include directories and names
// are used as they are.
std::int32_t D3D9ShaderCompiler::Include::Open(::plat::gpu::IncludeType, const char* fileName, const void*,
                                               const void** data, std::uint32_t* bytes) {
    if (!fileName || !data || !bytes) return 1;
    const std::string name = Slashes(fileName);
    // A copy, because current_ changes once a file is found. The pushed entry is what the matching
    // Close restores.
    const std::string includer = current_;
    stack_.push_back(includer);
    std::vector<std::string> search{includer};
    for (const std::string& d : directories_) search.push_back(Join(includer, Slashes(d.c_str())));
    for (const std::string& directory : search) {
        const std::string path = Join(directory, name);
        // Skips only this candidate; a shorter path from a later directory may still succeed.
        if (path.size() >= kMaxPath) continue;
        std::uint32_t read = 0;
        char* text = ReadText(path, &read);
        if (!text) continue;
        *data = text;
        *bytes = read;
        // The opened file's own directory becomes the base for includes inside it: "a/b/inc/x.h"
        // leaves "a/b/inc".
        const std::size_t slash = path.rfind('/');
        current_ = slash == std::string::npos ? std::string() : path.substr(0, slash);
        return 0;
    }
    // Nothing to close: the includer stays current.
    stack_.pop_back();
    return 1;
}

// Frees the text Open handed out and returns to the includer's directory. This relies on files
// being closed in the reverse of the order they were opened.
std::int32_t D3D9ShaderCompiler::Include::Close(const void* data) {
    delete[] static_cast<const char*>(data);
    if (!stack_.empty()) {
        current_ = stack_.back();
        stack_.pop_back();
    }
    return 0;
}

}  // namespace D3d9

// Pass a vertex profile, 0 to 3, where 3 takes the device's best. The compiled code lives only
// until this function returns.
VertexShader* CreateVertexShader(OwnedPtr<VertexShader>& out, const char* source, const char* entryPoint,
                                 const char* const* arguments, std::uint32_t profile) {
    const std::vector<std::uint8_t> code = D3d9::D3D9ShaderCompiler::Compile(source, entryPoint, arguments, profile);
    return CreateVertexShader(out, code.data(), std::uint32_t(code.size()));
}

// Works like the vertex form with pixel profiles 4 to 7, where 7 is the device's best.
PixelShader* CreatePixelShader(OwnedPtr<PixelShader>& out, const char* source, const char* entryPoint,
                               const char* const* arguments, std::uint32_t profile) {
    const std::vector<std::uint8_t> code = D3d9::D3D9ShaderCompiler::Compile(source, entryPoint, arguments, profile);
    return CreatePixelShader(out, code.data(), std::uint32_t(code.size()));
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
