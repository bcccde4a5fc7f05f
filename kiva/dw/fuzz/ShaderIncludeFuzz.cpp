// libFuzzer entry over the shader include handler: the input's lines are a file name, a
// second file name opened from the first one's directory, and include directories, looked
// up in a small tree made once under a temporary folder. Every opened file is closed again
// and must come back zero-terminated at its length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/ShaderCompiler.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <unistd.h>

namespace {

using Include = ::Varn::Kiva::Engine::Dw::RenderInterface::D3d9::D3D9ShaderCompiler::Include;

void Put(const std::string& path, const char* text) {
    const ::plat::fs::Handle h =
        ::plat::fs::open(path.c_str(), ::plat::fs::kOpenWrite | ::plat::fs::kOpenCreate | ::plat::fs::kOpenTruncate);
    if (h == ::plat::fs::kInvalidHandle) std::abort();
    ::plat::fs::write(h, text, std::int64_t(std::strlen(text)));
    ::plat::fs::close(h);
}

bool Started() {
    char root[] = "/tmp/shader-include-fuzz-XXXXXX";
    if (!::mkdtemp(root) || ::chdir(root) != 0) std::abort();
    ::plat::fs::createFolders("X/sub");
    Put("X/a.h", "#include \"sub/b.h\"\n");
    Put("X/sub/b.h", "float4 b;\n");
    Put("X/sub/c.h", "");
    return true;
}

void Check(const void* data, std::uint32_t bytes) {
    if (std::strlen(static_cast<const char*>(data)) > bytes) std::abort();
    if (static_cast<const char*>(data)[bytes] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Started();
    (void)started;
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += char(data[i] ? data[i] : '_');
        }
    }
    while (lines.size() < 2) lines.emplace_back();
    Include include(std::vector<std::string>(lines.begin() + 2, lines.end()));
    const void* first = nullptr;
    std::uint32_t bytes = 0;
    if (include.Open(::plat::gpu::IncludeType::Local, lines[0].c_str(), nullptr, &first, &bytes) != 0) return 0;
    Check(first, bytes);
    const void* second = nullptr;
    if (include.Open(::plat::gpu::IncludeType::System, lines[1].c_str(), first, &second, &bytes) == 0) {
        Check(second, bytes);
        include.Close(second);
    }
    include.Close(first);
    return 0;
}
