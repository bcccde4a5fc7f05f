// Fuzz entry: an arbitrary image goes through the relocation check; when it passes, every
// root and every listed field is followed through the checked view.
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace R = Varn::Kiva::Engine::KivaVfx::Resource;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFF) return 0;
    // A copy of exactly size bytes, so reads past the end are seen by the sanitizers.
    const std::vector<std::uint8_t> image(data, data + size);
    const auto length = std::uint32_t(size);
    bool checked = false;
    if (!R::Relocator::RelocateOnce(image.data(), length, &checked, nullptr)) return 0;
    const R::ChunkView view(image.data(), length);
    std::uint16_t roots = 0, groups = 0;
    std::uint8_t form = 0;
    std::uint32_t table = 0;
    view.U16(10, &roots);
    view.U16(8, &groups);
    view.U8(14, &form);
    view.U32(16, &table);
    volatile std::uint32_t sink = 0;
    for (std::uint32_t r = 0; r < roots; ++r) {
        const std::int64_t at = R::Relocator::RootOffset(view, r);
        if (at < 0) __builtin_trap();  // a passed image has every root inside
        std::uint8_t b = 0;
        if (at < length && view.U8(std::uint32_t(at), &b)) sink = sink + b;
    }
    if (form == 0 || form == 1) {
        for (std::uint32_t g = 0; g < groups; ++g) {
            std::uint32_t count = 0, first = 0, list = 0;
            std::uint16_t stride = 0, fields = 0;
            const std::uint32_t at = table + 16 * g;
            view.U32(at, &count), view.U32(at + 4, &first), view.U16(at + 8, &stride);
            view.U16(at + 10, &fields), view.U32(at + 12, &list);
            if (std::int32_t(count) <= 0) continue;
            for (std::uint32_t e = 0; e < count && e < 64; ++e)
                for (std::uint32_t f = 0; f < fields; ++f) {
                    std::uint16_t field = 0;
                    if (!view.U16(list + f * (form == 0 ? 2 : 4), &field)) __builtin_trap();
                    const std::uint32_t target = view.Pointer(first + e * stride + field);
                    const char* text = view.Text(target);
                    if (text) sink = sink + std::uint8_t(text[0]);
                }
        }
    }
    (void)sink;
    return 0;
}
