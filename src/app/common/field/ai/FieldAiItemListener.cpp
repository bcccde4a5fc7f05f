/*
 * Keeps an intrusive doubly linked list of listeners and, in one of them, sets a follower's speed
 * from its distance to the player. The links live in the listeners themselves, so one must be
 * removed before it is destroyed. onItem measures through its host, lets grellFollowPace turn the
 * distance and the global follow parameter into a pace, and hands that back to the host.
 */
#include <app/common/field/ai/FieldAiItemListener.h>

#include <algorithm>

namespace vireo::field::ai {

namespace {
ItemListenerList gListeners;
float gFollowParameter = 3.1415927f;
constexpr float kWalkSpeed = 5.2f, kRideSpeed = 8.3f;

// The list has to be walked, since a sole listener has null links just like one never added.
bool listed(const IFieldAiItmeListener* l) {
    for (const IFieldAiItmeListener* p = gListeners.head; p != nullptr; p = p->next)
        if (p == l) return true;
    return false;
}
}  // namespace

void addItemListener(IFieldAiItmeListener* listener) {
    if (listener == nullptr || listed(listener)) return;
    listener->next = nullptr;
    listener->prev = gListeners.tail;
    (gListeners.tail != nullptr ? gListeners.tail->next : gListeners.head) = listener;
    gListeners.tail = listener;
    ++gListeners.count;
}

void removeItemListener(IFieldAiItmeListener* listener) {
    if (listener == nullptr || !listed(listener)) return;
    (listener->prev != nullptr ? listener->prev->next : gListeners.head) = listener->next;
    (listener->next != nullptr ? listener->next->prev : gListeners.tail) = listener->prev;
    listener->next = listener->prev = nullptr;
    --gListeners.count;
}

const ItemListenerList& itemListeners() { return gListeners; }

float followParameter() { return gFollowParameter; }
void setFollowParameter(float value) { gFollowParameter = value; }

FollowPace grellFollowPace(float distance, std::int32_t motionCount, bool riding, float parameter) {
    FollowPace pace;
    if (distance * distance < 16.0f || motionCount != 2) return pace;
    // At 11.5 away k is 7.5 / 15 + 1 = 1.5, so a walker gets 5.2 * 1.5 = 7.8; the cap is reached
    // at 19.
    const float k = std::min((distance - 4.0f) / 15.0f + 1.0f, 2.0f);
    pace.follow = true;
    pace.speed = (riding ? kRideSpeed : kWalkSpeed) * k;
    pace.parameter = (riding ? parameter * 3.0f : parameter) * k;
    return pace;
}

void GrellAiItemListener::onItem(const FieldAiItem* item) {
    if (item == nullptr || host_ == nullptr) return;
    float d = 0.0f;
    const bool measured = host_->distanceToPlayer(*item, &d);
    const FollowPace pace =
        measured ? grellFollowPace(d, host_->motionCount(*item), host_->isRiding(), gFollowParameter) : FollowPace{};
    if (pace.follow)
        host_->setFollow(*item, pace.speed, pace.parameter);
    else
        host_->stopAndResetFollow(*item);
}

}  // namespace vireo::field::ai
