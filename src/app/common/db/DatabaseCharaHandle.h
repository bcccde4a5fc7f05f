// A character handle of the game database: four words, the fourth the character's index.
// The database itself is not part of this build yet: every handle answers that it has no
// scene object (-1), after one report line.
#pragma once
#include <cstdint>

namespace vireo::db {

class DatabaseCharaHandle {
public:
    static constexpr std::uint32_t kNoneIndex = 0xFFFFFFFFu;

    DatabaseCharaHandle() = default;
    explicit DatabaseCharaHandle(std::uint32_t index) { words_[3] = index; }

    std::uint32_t getIndex() const { return words_[3]; }
    void setIndex(std::uint32_t index) { words_[3] = index; }
    bool isNone() const { return words_[3] == kNoneIndex; }

    // The scene-object handle of the character, -1 when none.
    std::int32_t getSceneObjectHandle() const;

private:
    std::uint32_t words_[4] = {0, 0, 0, kNoneIndex};
};

}  // namespace vireo::db
