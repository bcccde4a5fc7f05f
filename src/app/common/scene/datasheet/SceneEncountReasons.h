// The scene data sheet's list of reasons why the player has no encounter territory this
// frame: at most eight codes in the order they were pushed (a ninth is dropped). The field
// player's encounter step clears and fills it once a frame; the debug views read it. One list
// for the process; field update thread.
#pragma once
#include <cstdint>

namespace vireo::scene {

class EncountReasonList {
public:
    static constexpr std::int32_t kCapacity = 8;
    // False when the list is full (the code is dropped).
    bool push(std::int32_t code);
    void clear() { count_ = 0; }
    std::int32_t count() const { return count_; }
    std::int32_t at(std::int32_t i) const { return i >= 0 && i < count_ ? codes_[i] : 0; }

private:
    std::int32_t codes_[kCapacity] = {};
    std::int32_t count_ = 0;
};

EncountReasonList& encountReasons();

}  // namespace vireo::scene
