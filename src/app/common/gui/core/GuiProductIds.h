// Screen (product) ids: one bitmap of 1,024 live bits and a next-id counter. Ids grow over
// the run (epoch x 1024 + bit) and wrap at kGuiProductIdWrap; an id's bit is id & 1023, so at
// most 1,024 screens live at once. Created when the GUI starts and freed at shutdown; the GUI
// manager's lock serialises every call.
#pragma once
#include <cstdint>

namespace vireo::gui {

constexpr std::uint32_t kGuiProductIdBits = 1024;
constexpr std::uint32_t kGuiProductIdWrap = 2147482624u;  // 2^31 - 1,024
constexpr std::uint32_t kGuiProductIdEpochWrap = 2097151;

// False when the bitmap cannot be allocated; a second create keeps the first.
bool createProductIds();
void destroyProductIds();
bool productIdsExist();
// True for a non-negative id whose bit is set.
bool isProductIdLive(std::int32_t id);
// The next free id from the counter on; the program stops when all 1,024 are live or the
// bitmap does not exist.
std::int32_t allocateProductId();
void releaseProductId(std::int32_t id);

}  // namespace vireo::gui
