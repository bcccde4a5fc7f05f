// One character of the motion viewer: a scene actor made from a character spec id, the names
// of its motions, the motion or trigger that play sends, the last few motions played (replayed
// from pad 1), its speed and pending turn, and its weapon and extension props. The viewer owns
// it and calls it under its lock; every effect goes to the scene by handle.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/animation/MotionPlayParam.h>

#include <cstddef>
#include <cstdint>

namespace vireo::motionviewer {

class MotionViewer;

struct MotionViewerTrigger {
    const char* label;
    std::int32_t kind;  // 0 scene command 145, 1 command 142
    std::int32_t first;
    std::int32_t second;
};

class MotionViewerChara {
public:
    static constexpr std::int32_t kMaxMotions = 1024;
    static constexpr std::int32_t kQueueSize = 4;
    static constexpr std::int32_t kTriggerCount = 17;
    static constexpr std::int32_t kNoTurn = 37;
    static constexpr std::uint32_t kFlagResident = 1u << 0;
    static constexpr std::uint32_t kFlagArmed = 1u << 1;
    static constexpr std::uint32_t kFlagBit2 = 1u << 2;
    static constexpr float kMinSpeed = 0.05f;

    struct QueueEntry {
        FixedName name{};
        animation::MotionPlayParam param{};
    };

    static const MotionViewerTrigger& trigger(std::int32_t index);  // 0-16

    // Makes the actor from the spec and sets it up; without a scene the object stays -1.
    MotionViewerChara(const FixedName& specId, std::int32_t slot, bool resident);
    virtual ~MotionViewerChara();
    MotionViewerChara(const MotionViewerChara&) = delete;
    MotionViewerChara& operator=(const MotionViewerChara&) = delete;

    // Commands 0-8 of the panel (a, b, c: the float bits of command 5's position); others do
    // nothing.
    // lastTurnItem is the viewer's turn item that command 8 takes.
    void command(std::int32_t command, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                 std::int32_t lastTurnItem = kNoTurn);
    void play();
    // Command 5: the actor at the position (debug placement), then command 6.
    void place(const ::Varn::Kiva::Engine::Math::Vector& position);
    // The motion names offered for the spec, two lists in turn: the distinct ones, at most
    // 1,024 (the rest reported), sorted; the first becomes the current motion.
    // notGiven: names offered beyond the lists given, counted as left out.
    void setMotions(const FixedName* first, std::size_t firstCount, const FixedName* second, std::size_t secondCount,
                    std::int32_t notGiven = 0);
    // One frame of pad control, dt in milliseconds: pad 1's queue keys and the queue on screen
    // (both off while the debug setting is non-zero), a pending turn, the
    // left stick's walk and run in camera space, the shoulder buttons' turning and hand
    // placement, (unless noSpeedKeys) the speed keys, and with R1 held the look-at partner
    // picked on the viewer's screen.
    void update(std::int32_t dt, bool noSpeedKeys, const MotionViewer* viewer = nullptr);
    // Looks at the character of the slot (-1: none), releasing the look at the old one.
    void setPartner(std::int32_t partnerSlot, std::int32_t partnerObject);
    // The chosen model on weapon slot s (prop slot s + 1), or on extension slot s (prop slot 5,
    // attach point s + 189); then the idle of the armed flag.
    void attachWeapon(std::int32_t weaponSlot, const FixedName& model);
    void attachExtension(std::int32_t exteSlot, const FixedName& model);

    std::int32_t slot = -1;
    FixedName specId{};
    std::int32_t object = -1;
    FixedName currentMotion{};
    FixedName* motions = nullptr;
    std::int32_t motionCount = 0;
    std::int32_t triggerIndex = -1;
    std::int32_t useTrigger = 0;
    float speed = 1.0f;
    std::int32_t partner = -1;
    std::uint32_t flags = 0;
    std::int32_t turnItem = kNoTurn;
    QueueEntry queue[kQueueSize];
    std::int32_t queueCount = 0;

    // The turn under way: its mode (0 stop, 1 run, 2 walk), frames left and world direction.
    std::int32_t turnMode = 0;
    std::int32_t turnFrames = 0;
    ::Varn::Kiva::Engine::Math::Vector turnTarget{0.0f, 0.0f, 1.0f, 0.0f};

private:
    // The spec's motion names from the character loader's action loader.
    void loadMotionNames();
    void sendIdle();
    // The queued motions on screen, with the keys that replay and clear them.
    void showQueue() const;
    void startTurn(bool r1, bool r2, bool slow);
};

}  // namespace vireo::motionviewer
