// libFuzzer entry over the sound layout text as a layout file hands it in: the bytes are read
// into a layout manager, the layout is written back, and that text read into a fresh manager
// must write back the same; a difference is a fault.
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;

std::string Contents(std::FILE* f) {
    std::string out(std::size_t(std::ftell(f)), '\0');
    std::rewind(f);
    out.resize(std::fread(out.data(), 1, out.size(), f));
    return out;
}

// The manager's text, or empty when it cannot be written.
std::string WriteText(Layout::LayoutManager& m) {
    std::FILE* f = std::tmpfile();
    if (!f) return {};
    Layout::LayoutText::WriteLayout(m, f);
    std::string out = Contents(f);
    std::fclose(f);
    return out;
}

bool ReadText(Layout::LayoutManager& m, const void* data, std::size_t size) {
    std::FILE* f = std::tmpfile();
    if (!f) return false;
    std::fwrite(data, 1, size, f);
    std::rewind(f);
    const bool ok = Layout::LayoutText::ReadLayout(m, f);
    std::fclose(f);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    Layout::LayoutManager first(4, 12, 6);
    ReadText(first, data, size);
    const std::string text = WriteText(first);
    Layout::LayoutManager second(4, 12, 6);
    if (!ReadText(second, text.data(), text.size())) std::abort();
    if (WriteText(second) != text) std::abort();
    return 0;
}
