/*
 * A ring of edges that push fills from the poll side and take drains once per read. Positions
 * count from the oldest edge at head_, so both work on order, not on array places. Group numbers
 * tie edges of one instant together, and take moves whole groups or stops.
 */
#include <app/common/io/InputEdgeQueue.h>

#include <cstring>

namespace vireo::io {

std::uint32_t InputEdgeQueue::waiting(std::uint8_t key) const {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count_; ++i) n += at(i).key == key ? 1 : 0;
    return n;
}

void InputEdgeQueue::removeAt(std::uint32_t i) {
    // Shifts the younger edges one place toward the head, which keeps their order.
    for (std::uint32_t j = i; j + 1 < count_; ++j) edges_[(head_ + j) % kCapacity] = at(j + 1);
    --count_;
}

bool InputEdgeQueue::push(std::uint8_t key, bool down, bool withPrevious) {
    if (waiting(key) >= kWaitingPerKey) {
        // Its two oldest edges go together, so the key still ends where its last edge says.
        for (int dropped = 0; dropped < 2;) {
            std::uint32_t i = 0;
            while (at(i).key != key) ++i;
            removeAt(i);
            ++dropped;
        }
    }
    if (count_ >= kCapacity) {
        overflowed_ = true;
        return false;
    }
    // An empty queue has no group to join, so withPrevious starts a new one there too.
    if (!withPrevious || count_ == 0) ++nextGroup_;
    edges_[(head_ + count_) % kCapacity] = Edge{key, down, nextGroup_};
    ++count_;
    return true;
}

bool InputEdgeQueue::take(std::uint8_t state[kKeyCount]) {
    bool changed[kKeyCount] = {};
    bool pressed = false, any = false;
    while (count_ > 0) {
        const std::uint32_t group = at(0).group;
        std::uint32_t n = 0;
        bool press = false, blocked = false;
        // Looks at the whole group before applying it, so a blocked group leaves state untouched.
        while (n < count_ && at(n).group == group) {
            const Edge& e = at(n++);
            blocked = blocked || changed[e.key];
            press = press || (e.down && !(state[e.key] & kDown));
        }
        // Strictly in order: what comes after a held-back edge waits for the next read too.
        if (blocked || (press && pressed)) break;
        for (std::uint32_t i = 0; i < n; ++i) {
            const Edge& e = at(i);
            // An edge that matches the state is consumed without marking the key as changed, so it
            // does not block the key's next edge.
            if (e.down == ((state[e.key] & kDown) != 0)) continue;
            state[e.key] = e.down ? kDown : 0;
            changed[e.key] = true;
            any = true;
        }
        head_ = (head_ + n) % kCapacity;
        count_ -= n;
        pressed = pressed || press;
    }
    return any;
}

void InputEdgeQueue::finalState(const std::uint8_t state[kKeyCount], std::uint8_t out[kKeyCount]) const {
    std::memcpy(out, state, kKeyCount);
    // Later edges overwrite earlier ones, so each key ends at its last edge.
    for (std::uint32_t i = 0; i < count_; ++i) out[at(i).key] = at(i).down ? kDown : 0;
}

void InputEdgeQueue::clear() {
    head_ = count_ = 0;
    overflowed_ = false;
}

}  // namespace vireo::io
