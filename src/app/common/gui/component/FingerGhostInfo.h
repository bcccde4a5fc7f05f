// The style menu's second finger cursor: where the ghost finger stands and how it shows, six
// words its holder fills; all 0 until then.
#pragma once
#include <cstdint>

namespace vireo::gui {

class FingerGhostInfo {
public:
    FingerGhostInfo() = default;
    virtual ~FingerGhostInfo() = default;
    std::int32_t words[6] = {};
};

}  // namespace vireo::gui
