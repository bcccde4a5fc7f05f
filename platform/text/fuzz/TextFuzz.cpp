// Random bytes through the text decoders: UTF-8 (clipboard texts) and code page 932 (data),
// into an output exactly as large as each says it needs and one unit short of it; and log
// text (the two mixed) into code page 932 the same ways; and the UTF-8 prefix a settings
// file's bytes are checked with.
#include <plat/text/Cp932.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    for (int kind = 0; kind < 2; ++kind) {
        const auto decode = [&](char16_t* out, std::size_t capacity) {
            return kind == 0 ? plat::text::decodeUtf8(bytes, size, out, capacity, u'\uFFFD')
                             : plat::text::decodeCp932(bytes, size, out, capacity, u'\uFFFD');
        };
        const std::size_t need = decode(nullptr, 0);
        std::vector<char16_t> out(need);
        if (decode(out.data(), out.size()) != need) std::abort();
        if (need > 0 && decode(out.data(), need - 1) != need) std::abort();
        std::vector<char> back(plat::text::encodeCp932(out.data(), out.size(), nullptr, 0, '?'));
        plat::text::encodeCp932(out.data(), out.size(), back.data(), back.size(), '?');
    }
    // The UTF-8 prefix is whole UTF-8 itself, and no sequence starts where it ends.
    const std::size_t prefix = plat::text::utf8Prefix(bytes, size);
    if (prefix > size || plat::text::utf8Prefix(bytes, prefix) != prefix) std::abort();
    if (prefix < size && plat::text::utf8Prefix(bytes + prefix, size - prefix) != 0) std::abort();
    const std::size_t need = plat::text::logTextToCp932(bytes, size, nullptr, 0, '?');
    std::vector<char> out(need);
    if (plat::text::logTextToCp932(bytes, size, out.data(), out.size(), '?') != need) std::abort();
    if (need > 0 && plat::text::logTextToCp932(bytes, size, out.data(), need - 1, '?') != need) std::abort();
    return 0;
}
