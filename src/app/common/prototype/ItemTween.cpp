/*
 * Moves item properties over time. Item::addTween appends a tween to the item's list, and each
 * Item::updateTree pass steps the tweens, applies their current values and frees the finished ones
 * before the item's own update and its children run. Time and direction live in the tween, while a
 * flag bit per kind in the item tells that one is running. That bit matters for show tweens,
 * because it lets a hidden item be updated at all.
 */
#include <app/common/prototype/ItemTween.h>

#include <app/common/prototype/PrototypeMenuManager.h>

#include <Kiva/Engine/Memory/Space.h>
#include <util/lib_gf/Ease.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::PrototypeMenu {
namespace {

float eased(std::int32_t easing, float p) {
    switch (easing) {
    case 1: return Gf::easeCosineInOut(p);
    case 2: return Gf::easeSineIn(p);
    case 3: return Gf::easeCosineOut(p);
    default: return Gf::easeLinear(p);
    }
}

}  // namespace

// Because this is noexcept, a null from the allocator makes the new expression yield null without
// running the constructor, which the check in addTween depends on.
void* ItemTween::operator new(std::size_t size) noexcept { return allocDebugMemory(size); }
void ItemTween::operator delete(void* block) { Varn::Kiva::Engine::Memory::FreeBlock(block); }

std::int32_t ItemTween::step(std::int32_t elapsedMs) {
    // Ending here also keeps the division by duration below from seeing zero.
    if (duration <= 0) {
        current = to;
        return 1;
    }
    bool ended = false;
    if (flags & kBackwards) {
        time -= elapsedMs;
        ended = time < 0;
    } else {
        time += elapsedMs;
        // Landing exactly on the duration does not end the tween. With a duration of 100 and steps
        // of 50 it reaches the end value on the second step but returns 1 on the third.
        ended = time > duration;
    }
    if (ended) {
        if (!(flags & kLoop)) {
            time = time < 0 ? 0 : duration;
            current = (flags & kBackwards) ? from : to;
            return 1;
        }
        // A swing turns round and the clamp below puts time back on the end it passed; a forward
        // loop starts again from 0.
        if (flags & kSwing)
            flags ^= kBackwards;
        else
            time = 0;
    }
    if (time < 0) time = 0;
    if (time > duration) time = duration;
    float progress = 0.0f;
    // The delay is part of the duration, not added to it: with duration 1000 and delay 200, time
    // 600 gives 0.5. The time < duration test also avoids a zero divisor when both are equal.
    if (delay > 0 && time < duration)
        progress = time < delay ? 0.0f : float(time - delay) / float(duration - delay);
    else
        progress = float(time) / float(duration);
    const float e = eased(easing, progress);
    for (int i = 0; i < 4; ++i) current[i] = from[i] + (to[i] - from[i]) * e;
    return 0;
}

void ItemTween::apply(Item& item) const {
    const bool loop = (flags & kLoop) != 0;
    switch (kind) {
    case kTweenPosition: item.setPosition(current); break;
    case kTweenColour: {
        const float c[4] = {current.x, current.y, current.z, current.w};
        // Passing false lets a colour tween change even items flagged KeepColour.
        item.setColour(c, false);
        break;
    }
    case kTweenSize: item.setSize(current); break;
    case kTweenShow:
    case kTweenHide: {
        const bool on = kind == kTweenShow ? current.x >= (loop ? 0.5f : 1.0f) : current.x > (loop ? 0.5f : 0.0f);
        if (on)
            item.flags |= ItemFlags::Visible;
        else
            item.flags &= ~ItemFlags::Visible;
        break;
    }
    case kTweenScroll: item.contentOffset = Vector(current.x, current.y, current.z, 1.0f); break;
    case kTweenValue: item.setValue(static_cast<std::int32_t>(current.x)); break;
    default: break;
    }
}

// Shifting all three points keeps the progress and the shape of the path.
void ItemTween::moveBy(const Vector& offset) {
    if (kind != kTweenPosition) return;
    from.add(offset);
    to.add(offset);
    current.add(offset);
}

// Returns false for a bad kind or easing and when memory runs out, leaving the item untouched.
// Earlier tweens of the same kind are not cancelled; the later one in the list writes last. The
// start value reaches the item only at the next updateTree.
bool Item::addTween(std::int32_t k, std::int32_t easing, const Vector& from, const Vector& to, std::int32_t duration,
                    std::int32_t delay, std::uint32_t f) {
    if (k < 0 || k >= kTweenKindCount || easing < 0 || easing >= kEasingCount) {
        debugPrintf("[PrototypeMenu] addTween: kind %d or easing %d out of range; refused\n", int(k), int(easing));
        return false;
    }
    ItemTween* t = new ItemTween;
    if (t == nullptr) return false;
    t->from = from;
    t->to = to;
    t->current = from;
    t->duration = duration;
    t->delay = delay;
    t->flags = f;
    t->kind = k;
    t->easing = easing;
    t->previous = tweens.tail;
    if (tweens.tail != nullptr)
        tweens.tail->next = t;
    else
        tweens.head = t;
    tweens.tail = t;
    ++tweens.count;
    flags |= ItemFlags::tweenRunning(k);
    return true;
}

// Only detaches; the caller deletes. The links are cleared, so a loop must fetch next beforehand.
void Item::unlinkTween(ItemTween* t) {
    if (t->previous != nullptr)
        t->previous->next = t->next;
    else
        tweens.head = t->next;
    if (t->next != nullptr)
        t->next->previous = t->previous;
    else
        tweens.tail = t->previous;
    t->next = t->previous = nullptr;
    --tweens.count;
}

// The item keeps the value last written, with no jump to the end value.
void Item::cancelTweens(std::int32_t k) {
    for (ItemTween* t = tweens.head; t != nullptr;) {
        ItemTween* next = t->next;
        if (t->kind == k) {
            unlinkTween(t);
            delete t;
        }
        t = next;
    }
    if (k >= 0 && k < kTweenKindCount) flags &= ~ItemFlags::tweenRunning(k);
}

std::int32_t Item::updateTree(std::int32_t elapsedMs) {
    // Skipping a hidden item skips its whole subtree, tweens included, so they pause rather than
    // run on.
    if (!hasFlag(ItemFlags::Visible) && !hasFlag(ItemFlags::tweenRunning(kTweenShow))) return 0;
    for (ItemTween* t = tweens.head; t != nullptr;) {
        ItemTween* next = t->next;
        const std::int32_t finished = t->step(elapsedMs);
        // Applying before the finished check makes the end value reach the item before the tween
        // is freed.
        t->apply(*this);
        if (finished) {
            flags &= ~ItemFlags::tweenRunning(t->kind);
            unlinkTween(t);
            delete t;
        }
        t = next;
    }
    const std::int32_t result = update(elapsedMs);
    for (Item* child = getFirstChild(); child != nullptr;) {
        Item* next = child->getNextSibling();
        child->updateTree(elapsedMs);
        child = next;
    }
    return result;
}

}  // namespace vireo::PrototypeMenu
