#include "CinemaController.h"

namespace vireo::cinema {
namespace {
std::atomic<std::uint8_t> gFlags{0};
}

std::uint8_t CinemaController::getFlags() {
    return gFlags.load();
}

namespace testing {
void setFlags(std::uint8_t flags) {
    gFlags.store(flags);
}
}  // namespace testing

}  // namespace vireo::cinema
