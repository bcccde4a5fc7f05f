// Timed transitions of one property of an item (position, colour, size, visibility, scroll
// offset or value) from a start to an end value along an easing curve, optionally looping or
// swinging. They advance while the item's tree is updated and write their value into the item
// at every step; a finished tween leaves its item's list and is freed. Debug memory.
#pragma once
#include <app/common/prototype/Item.h>

#include <cstdint>

namespace vireo::PrototypeMenu {

enum TweenKind : std::int32_t {
    kTweenPosition = 0,
    kTweenColour = 1,
    kTweenSize = 2,
    kTweenShow = 3,  // Visible from x >= 1.0 (>= 0.5 looping); keeps a hidden item updating
    kTweenHide = 4,  // Visible while x > 0.0 (> 0.5 looping)
    kTweenScroll = 5,
    kTweenValue = 6,
    kTweenKindCount = 7,
};

// 0 linear, 1 cosine in-out, 2 sine in, 3 cosine out.
constexpr std::int32_t kEasingCount = 4;

struct ItemTween {
    static constexpr std::uint32_t kLoop = 1u << 0;
    static constexpr std::uint32_t kSwing = 1u << 1;
    static constexpr std::uint32_t kBackwards = 1u << 2;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block);

    // 1 when finished. A duration of 0 or less finishes at once with the end value.
    std::int32_t step(std::int32_t elapsedMs);
    void apply(Item& item) const;
    // Position tweens only: from, to and current move by the offset.
    void moveBy(const Vector& offset);

    ItemTween* next = nullptr;
    ItemTween* previous = nullptr;
    Vector from;
    Vector to;
    Vector current;
    std::int32_t duration = 0;
    std::int32_t delay = 0;
    std::int32_t time = 0;
    std::uint32_t flags = 0;
    std::int32_t kind = 0;
    std::int32_t easing = 0;
};

}  // namespace vireo::PrototypeMenu
