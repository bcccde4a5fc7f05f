// libFuzzer target over the debug text layout: the first byte picks the alignment, the rest is
// the text with its markup; the expansion must stay inside its buffer and every piece inside
// the expanded text.
#include <app/common/debug_draw/DebugDraw.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vireo::debug::DebugDraw;
    if (size == 0) return 0;
    const std::int32_t alignment = std::int32_t(data[0] % 12) - 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    char expanded[DebugDraw::kExpandedBytes];
    DebugDraw::LaidOutPiece pieces[DebugDraw::kMaxPieces];
    const std::int32_t n = DebugDraw::layoutText(text.c_str(), 0.0f, 0.0f, 640.0f, 360.0f, alignment, expanded, pieces);
    const std::size_t length = std::strlen(expanded);
    if (length >= DebugDraw::kExpandedBytes || n < 0 || n > DebugDraw::kMaxPieces) std::abort();
    for (std::int32_t p = 0; p < n; ++p)
        if (std::size_t(pieces[p].offset) + pieces[p].length > length) std::abort();
    return 0;
}
