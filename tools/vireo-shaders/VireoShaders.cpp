// vireo-shaders <output.cpp> <namespace> {<symbol> <profile> <entry point> <source.hlsl>}...
// Compiles each program through the graphics device's compiler and writes, in the namespace,
//   Memory::Alternative::IHandle& <symbol>();
// returning a static handle over the program's code (32-byte aligned bytes held in the program).
// Exits non-zero with the compiler's text when a program fails. #include "name" reads name
// from the directory of the source being compiled.
#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include <plat/fs/File.h>
#include <plat/gpu/Gpu.h>

namespace {

// A folder opens as a stream but is no source: refused, never read as empty text.
bool ReadFile(const char* path, std::string* text) {
    if (plat::fs::isFolder(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// Included files from one directory, each kept until the compiler closes it.
class DirectoryInclude final : public plat::gpu::ShaderInclude {
public:
    explicit DirectoryInclude(std::string directory) : directory_(std::move(directory)) {}
    std::int32_t Open(plat::gpu::IncludeType, const char* fileName, const void*, const void** data,
                      std::uint32_t* bytes) override {
        std::string text;
        if (!ReadFile((directory_ + fileName).c_str(), &text)) return 1;
        texts_.push_back(std::move(text));
        *data = texts_.back().data();
        *bytes = std::uint32_t(texts_.back().size());
        return 0;
    }
    std::int32_t Close(const void* data) override {
        texts_.remove_if([data](const std::string& t) { return t.data() == data; });
        return 0;
    }

private:
    std::string directory_;
    std::list<std::string> texts_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (argc - 3) % 4 != 0) {
        std::fprintf(stderr,
                     "usage: vireo-shaders <output.cpp> <namespace> {<symbol> <profile> <entry> <source.hlsl>}...\n");
        return 2;
    }
    std::ostringstream out;
    out << "// Written by vireo-shaders from the engine's HLSL sources; not edited by hand.\n"
        << "#include <cstdint>\n\n#include <Kiva/Engine/Memory/Alternative/StaticHandle.h>\n\nnamespace "
        << argv[2] << " {\n";
    for (int i = 3; i < argc; i += 4) {
        const char* symbol = argv[i];
        const char* profile = argv[i + 1];
        const char* entry = argv[i + 2];
        const char* path = argv[i + 3];
        std::string source;
        if (!ReadFile(path, &source)) {
            std::fprintf(stderr, "vireo-shaders: cannot read %s\n", path);
            return 1;
        }
        std::vector<std::uint8_t> code;
        std::string errors;
        const std::string where(path);
        const std::size_t slash = where.find_last_of('/');
        DirectoryInclude include(slash == std::string::npos ? std::string() : where.substr(0, slash + 1));
        if (!plat::gpu::compileShader(source.data(), std::uint32_t(source.size()), nullptr, &include, entry, profile,
                                      &code, &errors)) {
            std::fprintf(stderr, "%s: %s (%s) does not compile:\n%s", path, entry, profile, errors.c_str());
            return 1;
        }
        out << "\n// " << entry << " (" << profile << ")\nnamespace {\nalignas(32) const std::uint8_t k" << symbol
            << "[] = {";
        for (std::size_t b = 0; b < code.size(); ++b) {
            if (b % 16 == 0) out << "\n   ";
            out << ' ' << unsigned(code[b]) << ',';
        }
        out << "\n};\n}  // namespace\n::Varn::Kiva::Engine::Memory::Alternative::IHandle& " << symbol
            << "() {\n    static ::Varn::Kiva::Engine::Memory::Alternative::StaticHandle handle(k" << symbol
            << ", " << code.size() << ", \"" << symbol << "\");\n    return handle;\n}\n";
    }
    out << "\n}  // namespace " << argv[2] << "\n";
    const std::string text = out.str();
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) {
        std::fprintf(stderr, "vireo-shaders: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
