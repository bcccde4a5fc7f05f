/*
 * Keeps count_ flags packed eight to a byte, lowest bit first. Without an array, the mutators stop
 * the program while allSet just answers false.
 */
#include <app/common/scene/himove/SceneObjectHiMoveInitStep.h>
#include <plat/os/Process.h>

#include <cstring>
#include <new>

namespace vireo::scene {

SceneObjectHiMoveInitStep::SceneObjectHiMoveInitStep(std::uint32_t count)
    : count_(count), bits_(new (std::nothrow) std::uint8_t[count / 8 + 1]) {
    if (bits_) std::memset(bits_, 0, count / 8 + 1);
}

SceneObjectHiMoveInitStep::~SceneObjectHiMoveInitStep() {
    delete[] bits_;
}

void SceneObjectHiMoveInitStep::clearAll() {
    if (!bits_) plat::os::fatal("[HiMove] the init step has no bit array");
    std::memset(bits_, 0, count_ / 8 + 1);
}

void SceneObjectHiMoveInitStep::setBit(std::uint32_t i, std::int32_t value) {
    if (!bits_) plat::os::fatal("[HiMove] the init step has no bit array");
    if (i >= count_) plat::os::fatal("[HiMove] init step bit %u is outside its %u bits", i, count_);
    // A value other than 1 ORs in zero, so a bit already set stays set.
    bits_[i / 8] = static_cast<std::uint8_t>(bits_[i / 8] | ((value == 1 ? 1u : 0u) << (i % 8)));
}

bool SceneObjectHiMoveInitStep::allSet() const {
    if (!bits_) return false;
    const std::uint32_t whole = count_ / 8;
    for (std::uint32_t b = 0; b < whole; ++b)
        if (bits_[b] != 0xFF) return false;
    // Only the remainder bits are tested, since the last byte's upper bits stay 0. A count of 0
    // passes both loops and answers true.
    for (std::uint32_t i = 0; i < count_ % 8; ++i)
        if ((bits_[whole] & (1u << i)) == 0) return false;
    return true;
}

}  // namespace vireo::scene
