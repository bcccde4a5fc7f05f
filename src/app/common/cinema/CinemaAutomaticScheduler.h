// The camera work of a live event: each talk line becomes a camera task (and, where the line's
// fade flag changes, a fade task); the scheduler decides which kind of shot each camera gets,
// runs a task when the talk manager reaches its line (or its deadline passes) and lights the
// speaker with a warm fill light. Tasks live in the scheduler's own 8,192-byte heap; a line
// that finds the heap full gets no task. What it needs of the camera commands, the renderer,
// the scene and the generator goes through AutomaticSchedulerPorts, whose defaults answer
// over the program-wide generator and the flat scene API.
#pragma once
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo {
class LockedHeap;
}
namespace Varn::Kiva::Engine::Dw::Renderer {
class LightNode;
}

namespace vireo::cinema {

// One talk line's camera request.
struct AutomaticTalkCameraRequest {
    enum Flags : std::uint32_t {
        kFade = 1u << 0,
        kCamera = 1u << 1,
        kExplicitPoints = 1u << 2,
        kShortLine = 1u << 3,
        kNamedCamera = 1u << 4,  // the first name is a camera name
        kDepthOfField = 1u << 5,
    };
    FixedName firstName{};
    FixedName secondName{};
    FixedName thirdName{};
    FixedName talkId{};
    ::Varn::Kiva::Engine::Math::Vector cameraPoint{0, 0, 0, 1};
    ::Varn::Kiva::Engine::Math::Vector lookPoint{0, 0, 0, 1};
    float fieldOfView = 0.0f;
    std::uint32_t duration = 0;  // 24 bits used
    std::uint32_t flags = 0;
    std::uint32_t spare = 0;
};

// The live event that owns the scheduler's tasks hears its first camera.
class IAutomaticSchedulerListener {
public:
    virtual void onFirstCamera() = 0;
    virtual ~IAutomaticSchedulerListener() = default;
};

// The fill light as the renderer is to show it.
struct AutomaticFillLight {
    bool on = false;
    bool enabled = false;
    ::Varn::Kiva::Engine::Math::Vector direction{0, 0, 0, 0};
    ::Varn::Kiva::Engine::Math::Vector position{0, 0, 0, 1};
    float colour[4] = {1.0f, 0.725f, 0.502f, 1.0f};
    float settings[2] = {0.3f, 100.0f};
};

class AutomaticSchedulerPorts {
public:
    virtual ~AutomaticSchedulerPorts() = default;
    // The scene's running time in milliseconds.
    virtual std::uint32_t elapsedMs();
    // The generator's answers (the program-wide generator; absent answers without one).
    virtual void generate(CameraResult* result, const AutomaticCameraRequest& request);
    virtual bool sideChosen();
    virtual void clearLastWasMoving();
    virtual bool isTallSubject(const FixedName& name);
    virtual bool isShortSubject(const FixedName& name);
    virtual bool isSameSpot(const FixedName& a, const FixedName& b);
    // The cinema camera commands on a camera slot.
    virtual void cancelOtherCameraCommands(std::int32_t slot);
    virtual void setCameraEffect(std::int32_t slot, std::int32_t value);
    virtual void setCameraMode(std::int32_t slot, std::int32_t mode);
    virtual void moveCamera(std::int32_t slot, const CameraResult& result, bool delayedFollow);
    virtual void activateCamera(std::int32_t slot, std::uint32_t delay);
    // A whole-screen fade (kind 0 in, 1 out) over time milliseconds.
    virtual void screenFade(std::int32_t kind, float time);
    // The fill light: shown, and in or out of the renderer's light manager (added once).
    virtual void setFillLight(const AutomaticFillLight& light);
    virtual void addFillLight();
    virtual void removeFillLight();
    // The program's fill-light node; true while it is in a light manager.
    static bool fillLight(const ::Varn::Kiva::Engine::Dw::Renderer::LightNode** node);
    // The world matrix of the node "body_center" of the named object's actor.
    virtual bool bodyCenterMatrix(const FixedName& name, ::Varn::Kiva::Engine::Math::Matrix44* out);
    // Scene objects: the handle of a name (-1 none), whether it rides another, command 233.
    virtual std::int32_t findObject(const FixedName& name);
    virtual bool isRiding(std::int32_t object);
    virtual void postCommand233(std::int32_t object);
};

class CinemaAutomaticTaskCamera;
class CinemaAutomaticTaskFade;

class CinemaAutomaticTaskBase {
public:
    static constexpr std::uint32_t kTriggered = 1u << 0;
    static constexpr std::uint32_t kDone = 1u << 1;

    virtual void run(IAutomaticSchedulerListener* listener) = 0;
    virtual void setup(const AutomaticTalkCameraRequest& request, std::int32_t value) = 0;
    virtual CinemaAutomaticTaskCamera* asCamera() { return nullptr; }
    virtual CinemaAutomaticTaskFade* asFade() { return nullptr; }
    virtual ~CinemaAutomaticTaskBase() = default;

    CinemaAutomaticTaskBase* next = nullptr;
    CinemaAutomaticTaskBase* prev = nullptr;
    std::int32_t word = -1;
    std::int32_t deadline = 0;  // milliseconds, 0 none
    FixedName triggerName{};
    std::uint32_t state = 0;

protected:
    explicit CinemaAutomaticTaskBase(class CinemaAutomaticScheduler* owner) : owner_(owner) {}
    class CinemaAutomaticScheduler* owner_;
};

class CinemaAutomaticTaskCamera final : public CinemaAutomaticTaskBase {
public:
    static constexpr std::uint32_t kLast = 1u << 0;
    static constexpr std::uint32_t kFirst = 1u << 2;
    static constexpr std::uint32_t kDepthOfField = 1u << 4;
    static constexpr std::uint32_t kShortLine = 1u << 5;
    static constexpr std::uint32_t kSubjectChanges = 1u << 6;
    static constexpr std::uint32_t kActive = 1u << 7;

    CinemaAutomaticTaskCamera(CinemaAutomaticScheduler* owner, std::int32_t slot)
        : CinemaAutomaticTaskBase(owner), cameraSlot(slot) {}
    void run(IAutomaticSchedulerListener* listener) override;
    void setup(const AutomaticTalkCameraRequest& request, std::int32_t value) override;
    CinemaAutomaticTaskCamera* asCamera() override { return this; }

    const FixedName& firstName() const { return request.participants[0]; }
    bool active() const { return (flags & kActive) != 0; }

    AutomaticCameraRequest request;
    std::int32_t value = 0;
    std::int32_t nameCount = 0;
    std::int32_t kind = 5;
    std::int32_t cameraSlot = 8;
    std::uint32_t flags = kDepthOfField;
};

class CinemaAutomaticTaskFade final : public CinemaAutomaticTaskBase {
public:
    explicit CinemaAutomaticTaskFade(CinemaAutomaticScheduler* owner) : CinemaAutomaticTaskBase(owner) {}
    void run(IAutomaticSchedulerListener* listener) override;
    void setup(const AutomaticTalkCameraRequest& request, std::int32_t value) override;
    CinemaAutomaticTaskFade* asFade() override { return this; }

    std::int32_t fadeOut = 0;
    std::int32_t done = 0;
};

class CinemaAutomaticScheduler {
public:
    static constexpr std::uint32_t kHeapSize = 8192;
    static constexpr std::int32_t kSubjectCapacity = 16;
    static constexpr std::int32_t kFirstCameraSlot = 8;
    static constexpr std::int32_t kLastCameraSlot = 11;

    struct Subject {
        FixedName name{};
        std::uint32_t flags = 0;  // bit 0: the first name of a request
        std::uint32_t spare = 0;
    };

    // ports: null uses the defaults.
    explicit CinemaAutomaticScheduler(AutomaticSchedulerPorts* ports = nullptr);
    virtual ~CinemaAutomaticScheduler();
    CinemaAutomaticScheduler(const CinemaAutomaticScheduler&) = delete;
    CinemaAutomaticScheduler& operator=(const CinemaAutomaticScheduler&) = delete;

    void schedule(const AutomaticTalkCameraRequest* requests, std::int32_t count);
    void update();
    void release();
    void clearTasks();
    void triggerByName(const FixedName& name);
    void refreshSubjects();
    std::int32_t nextCameraSlot();
    std::int32_t nextKind();
    void reset();
    void setReference(const ::Varn::Kiva::Engine::Math::Matrix44& matrix, float value);
    void setExpectedEventName(const FixedName& name) { expectedEventName = name; }
    void setListener(IAutomaticSchedulerListener* l) { listener = l; }
    // Lights the named subject's body centre, or switches the light off.
    void lightSubject(const FixedName& name, bool off);

    AutomaticSchedulerPorts& ports() { return *ports_; }
    CinemaAutomaticTaskBase* firstTask() const { return head_; }
    std::int32_t taskCount() const { return count_; }
    std::int32_t subjectCount() const { return subjectCount_; }
    const Subject& subject(std::int32_t i) const { return subjects_[i]; }
    const AutomaticFillLight& fillLight() const { return fillLight_; }

    FixedName primarySubject{};
    std::int32_t eventOpened = 0;
    FixedName expectedEventName{};
    std::int32_t keepScreen = 0;
    FixedName currentSubject{};
    std::int32_t scheduled = 0;
    std::int32_t cameraSlot = kFirstCameraSlot;
    IAutomaticSchedulerListener* listener = nullptr;
    float referenceValue = 0.0f;
    ::Varn::Kiva::Engine::Math::Matrix44 referenceMatrix{};
    std::int32_t lightEnabled = 1;
    std::int32_t kindRotation = 0;
    FixedName lastSubject{};

private:
    void addSubject(const FixedName& name, std::uint32_t flag);
    template <class Task>
    Task* appendTask();
    void unlink(CinemaAutomaticTaskBase* task);
    void destroyTask(CinemaAutomaticTaskBase* task);
    void planCameras();

    alignas(16) unsigned char heapBuffer_[kHeapSize];
    CinemaAutomaticTaskBase* head_ = nullptr;
    CinemaAutomaticTaskBase* tail_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t subjectCount_ = 0;
    Subject subjects_[kSubjectCapacity];
    LockedHeap* heap_ = nullptr;
    CinemaAutomaticTaskBase* retiredTask_ = nullptr;
    AutomaticFillLight fillLight_;
    AutomaticSchedulerPorts defaultPorts_;
    AutomaticSchedulerPorts* ports_;
};

// The program's scheduler: made with the clip registration, deleted by the controller's
// terminate; null outside.
CinemaAutomaticScheduler* getAutomaticScheduler();
void createAutomaticScheduler();
void destroyAutomaticScheduler();

// Degrees of the vertical field of view of a lens of focal length f metres (0 or less: 1 mm,
// reported once).
float fieldOfViewOfFocalLength(float f);

}  // namespace vireo::cinema
