// Field AI items that react every frame: a global list of listeners, each serving one field
// object, and the Grell listener that paces a follower by its distance to the player.
// Field thread only.
#pragma once
#include <cstdint>

namespace vireo::field::ai {

struct FieldAiItem;

class IFieldAiItmeListener {
public:
    virtual ~IFieldAiItmeListener() = default;
    virtual void onItem(const FieldAiItem* item) = 0;
    IFieldAiItmeListener* next = nullptr;
    IFieldAiItmeListener* prev = nullptr;
    std::int32_t fieldObject = -1;  // the field object served
};

struct ItemListenerList {
    IFieldAiItmeListener* head = nullptr;
    IFieldAiItmeListener* tail = nullptr;
    std::int32_t count = 0;
};
// Appends (links cleared first) and unlinks; a null listener, or one not on the list, is ignored.
void addItemListener(IFieldAiItmeListener* listener);
void removeItemListener(IFieldAiItmeListener* listener);
const ItemListenerList& itemListeners();

// The pace of a follower d away from the player: from 4.0 on, while its actor has two motions,
// speed 5.2 (8.3 riding) and the follow parameter (tripled riding) times k = (d - 4) / 15 + 1,
// at most 2; nearer, the follow stops.
struct FollowPace {
    bool follow = false;
    float speed = 0.0f;
    float parameter = 0.0f;
};
FollowPace grellFollowPace(float distance, std::int32_t motionCount, bool riding, float parameter);
// The global follow parameter (3.1415927 at start).
float followParameter();
void setFollowParameter(float value);

// What the Grell listener reads and sets of the follower's actor and the player.
class IGrellFollowHost {
public:
    virtual ~IGrellFollowHost() = default;
    // Distance between the player's scene object and the item's actor; false without either.
    virtual bool distanceToPlayer(const FieldAiItem& item, float* distance) = 0;
    virtual std::int32_t motionCount(const FieldAiItem& item) = 0;
    virtual bool isRiding() = 0;
    virtual void setFollow(const FieldAiItem& item, float speed, float parameter) = 0;
    virtual void stopAndResetFollow(const FieldAiItem& item) = 0;
};

class GrellAiItemListener : public IFieldAiItmeListener {
public:
    explicit GrellAiItemListener(IGrellFollowHost* host) : host_(host) {}
    void onItem(const FieldAiItem* item) override;

private:
    IGrellFollowHost* host_;
};

}  // namespace vireo::field::ai
