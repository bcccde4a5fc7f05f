// What the actors play, actor by actor: their schedule entries (or, without any, their motion
// layers), with the tracks' enable flags or weights instead while pad button 0x100 or 0x200 is
// held (MotionList); and the objects of their physics instances, active or not, leaving out
// the background layout objects (PhysicsList). Both only read. Main thread, in the viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/ActorViewers.h>

namespace vireo::debug::LoadViewer {

// One schedule entry of an actor.
struct MotionEntryView {
    static constexpr std::uint32_t kMaxTracks = 8;
    char name[16];
    std::int32_t kind;  // 1 motion ("mcc"), else action ("acc")
    std::int32_t time, length;  // ticks
    std::int32_t loops;
    bool repeat;
    float speed;
    std::uint32_t state;
    // The tracks of the motion layer playing the entry's motion (none without such a layer).
    std::uint32_t trackCount;
    bool trackEnabled[kMaxTracks];
    float trackWeight[kMaxTracks];
};

// One motion layer of an actor.
struct MotionLayerView {
    char name[16];
    float frame, start, end, speed;
    bool loop;
};

// One listed actor.
struct MotionActorView {
    char rowName[20];
    char ownName[64];
    std::int32_t entryCount;
    bool hasMotion;
    std::int32_t layerCount;
};

struct PhysicsActorView {
    static constexpr std::uint32_t kMaxObjects = 32;
    struct Object {
        char name[32];
        bool active;
        bool paused;
    };
    char rowName[20];
    char ownName[64];
    bool hasInstance;
    std::int32_t objectCount;
    std::uint32_t shownObjects;
    Object objects[kMaxObjects];
};

// The actors a page lists, already selected, in actor order.
template <class View>
class ActorViewSource {
public:
    virtual ~ActorViewSource() = default;
    virtual std::uint32_t count() = 0;
    virtual bool view(std::uint32_t index, View& out) = 0;
};
using PhysicsSource = ActorViewSource<PhysicsActorView>;
class MotionSource : public ActorViewSource<MotionActorView> {
public:
    // The listed actor's schedule entry by index, and its motion layer by playing position.
    virtual bool entry(std::uint32_t actor, std::int32_t index, MotionEntryView& out) = 0;
    virtual bool layer(std::uint32_t actor, std::int32_t position, MotionLayerView& out) = 0;
};

// "Ready", "Run  ", "Stop ", "Quit ", else "None ".
const char* motionStateName(std::uint32_t state);

class MotionList : public Pane {
public:
    static constexpr std::int32_t kMaxRows = 54;
    using Row = ListRow<512>;
    MotionList();
    ~MotionList() override;
    void update() override;
    void drawFrame() override;
    void draw() override;
    std::uint32_t actorCount() const { return actorCount_; }

private:
    Row* rows_[kMaxRows] = {};
    std::int32_t rowCount_ = 0;
    Row* header_ = nullptr;
    std::uint32_t actorCount_ = 0;
};

class PhysicsList : public Pane {
public:
    static constexpr std::int32_t kMaxRows = 54;
    using Row = ListRow<512>;
    PhysicsList();
    ~PhysicsList() override;
    void update() override;
    void drawFrame() override;
    void draw() override;
    std::uint32_t actorCount() const { return actorCount_; }

private:
    Row* rows_[kMaxRows] = {};
    std::int32_t rowCount_ = 0;
    Row* header_ = nullptr;
    std::uint32_t actorCount_ = 0;
};

namespace testing {
// The actors the pages read instead of the world's (null: the world's again).
void setMotionSource(MotionSource* source);
void setPhysicsSource(PhysicsSource* source);
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
