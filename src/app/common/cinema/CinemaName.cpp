#include <app/common/cinema/CinemaName.h>
#include <util/lib_gf/FormatString.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace vireo::cinema {

namespace {
std::atomic<std::uint32_t> gNameCounter{0};
}  // namespace

void makeUniqueCinemaName(FixedName* out) {
    const std::uint32_t value = gNameCounter.fetch_add(1) + 1;
    // The bounded buffer keeps at most 15 characters, so the name always ends in a zero byte.
    char text[FixedName::kSize];
    formatString(text, sizeof text, "_cinema%08x", value);
    std::memset(out->chars, 0, sizeof out->chars);
    std::memcpy(out->chars, text, std::strlen(text));
}

}  // namespace vireo::cinema
