// The camera of automatic cinemas: from a request (who takes part, which kind of shot) the
// generator measures the participants, keeps to one side of them until it is reset, places a
// built-in move and fits it into the collision world. It reads the scene and the world through
// AutoCameraWorld, whose default answers over the flat scene API and the scene's physics world.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::cinema {

using AutoMatrix = ::Varn::Kiva::Engine::Math::Matrix44;
using AutoVector = ::Varn::Kiva::Engine::Math::Vector;

struct AutoCastHit {
    bool hit = false;
    AutoVector position{0, 0, 0, 1};
    AutoVector normal{0, 0, 0, 0};
    float distance = 0.0f;
};

// The scene and collision queries the generator makes. Handles are scene object handles, -1
// for none; every default answers "absent".
class AutoCameraWorld {
public:
    virtual ~AutoCameraWorld() = default;
    virtual std::int32_t findObject(const FixedName& name);
    virtual FixedName objectName(std::int32_t object);
    virtual bool objectMatrix(std::int32_t object, AutoMatrix* out);
    virtual bool jointMatrix(std::int32_t object, std::int32_t selector, AutoMatrix* out);
    virtual std::int32_t charaKind(std::int32_t object);
    virtual bool isRiding(std::int32_t object);
    virtual std::int32_t riddenObject(std::int32_t object);
    virtual bool isActor(std::int32_t object);
    virtual AutoVector centerOffset(std::int32_t object);
    virtual float radius(std::int32_t object);  // 0.5 when stale
    virtual bool worldBounds(std::int32_t object, AutoVector* min, AutoVector* max);
    virtual void cameraMatrix(AutoMatrix* out);
    // The actor's fade layer back to fully visible at once.
    virtual void restoreVisible(std::int32_t object);
    // The object the running talk places and where; false (empty name) when none.
    virtual bool talkPlacement(FixedName* name, AutoMatrix* matrix);
    // Segment from -> to through the collision world with the group mask.
    virtual AutoCastHit cast(const AutoVector& from, const AutoVector& to, std::uint32_t mask);
    virtual void report(std::uint32_t code, const char* text);
};

struct AutomaticCameraRequest {
    FixedName participants[4] = {};
    AutoVector cameraPosition{0, 0, 0, 1};
    AutoVector lookPosition{0, 0, 0, 1};
    float fieldOfView = 0.0f;
    std::int32_t participantCount = 0;
    std::int32_t cameraKind = 0;
    std::int32_t duration = 0;
};

struct CameraFollow {
    FixedName name{};
    AutoMatrix matrix{};
};

struct CameraResult {
    static constexpr std::int32_t MAXCOUNT = 8;
    CameraFollow eyeFollow;
    CameraFollow targetFollow;
    AutoVector position[MAXCOUNT];
    AutoVector target[MAXCOUNT];
    AutoVector up[MAXCOUNT];
    float fieldOfView[MAXCOUNT] = {};
    float progress[MAXCOUNT] = {};
    std::int16_t fovCount = 0;
    std::int16_t positionCount = 0;
    std::int16_t targetCount = 0;
    std::int16_t upCount = 0;
    std::int16_t progressCount = 0;
    std::int16_t flags = 0;
    std::uint32_t duration = 0;
    std::uint32_t activationValue = 0;

    // Every key, count and flag bits 0-3 back to the empty move; the follow records stay.
    void reset();
    // Keys, counts, flag bits 0-3, duration and activation value; not the follow records.
    void copyFrom(const CameraResult& other);
};

struct CameraPresetKey {
    float fieldOfView;
    float position[3];
    float target[3];
    float up[3];
};

// The keys of the conversation shots (0-11, pairs by height and distance, through a 30 mm
// lens), the dolly (12-13) and the orbit (14-15, through 50 mm; key 15 is key 13). Their
// angles are computed while the program starts; read them only once it runs.
inline constexpr std::int32_t kAutoCameraKeyCount = 16;
extern const CameraPresetKey autoCameraKeys[kAutoCameraKeyCount];

struct CameraPreset {
    const CameraPresetKey* keys;
    std::int32_t keyCount;
    std::int32_t duration;
    float orbitDegrees;
    std::int32_t easing;
};

class CinemaAutomaticCameraGenerator {
public:
    static constexpr std::uint32_t kReportCode = 0x800C;
    static constexpr std::int32_t kSearchBudgetMicroseconds = 1000;
    static constexpr std::int32_t kSearchHalvingLimit = 32;

    // world: the queries; null uses the scene's own.
    explicit CinemaAutomaticCameraGenerator(AutoCameraWorld* world = nullptr);

    void reset();
    void generate(CameraResult* result, const AutomaticCameraRequest& request);
    // The debug name of a kind ("MID_M" for 9-11, "" outside 0-12).
    static const char* kindName(std::int32_t kind);

    // The measures every shot takes of its participants; positions with w = 1.
    AutoVector placementCorrection(std::int32_t object, const AutoVector& p);
    bool placedObjectMatrix(std::int32_t object, AutoMatrix* out);
    bool placedJointMatrix(std::int32_t object, std::int32_t selector, AutoMatrix* out);
    bool placedWorldBounds(std::int32_t object, AutoVector* min, AutoVector* max);
    bool isLyingBody(std::int32_t object);
    AutoMatrix subjectMatrix(std::int32_t object);
    bool isTallSubject(const FixedName& name);
    bool isShortSubject(const FixedName& name);
    AutoVector lookPoint(std::int32_t object);
    // What every shot reads of its subject, in this order: the placed matrix with the look
    // point as its translation, the subject matrix, its base and forward, and the head joint.
    struct SubjectMeasures {
        AutoMatrix look;
        AutoMatrix subject;
        AutoVector base, forward, head;
    };
    SubjectMeasures measureSubject(std::int32_t object);
    bool isSameSpot(const FixedName& a, const FixedName& b);
    void chooseSide(const AutoVector& axis, const AutoVector& look, const AutoVector& cameraOffset);

    // Collision fitting: the six key vectors change in place; the quality code.
    std::int32_t fitCameraMove(AutoVector& position0, AutoVector& target0, AutoVector& up0, AutoVector& position1,
                               AutoVector& target1, AutoVector& up1, const AutoMatrix& frame,
                               const AutoVector& head);
    AutoVector pullInFront(const AutoVector& position, const AutoVector& target);

    AutoVector side{0, 0, 0, 0};
    std::uint32_t sideChosen = 0;
    std::uint32_t narrowPlace = 0;
    std::int32_t lastWasMoving = 0;
    std::int32_t lastKind = 0;
    FixedName lastSubject{};
    bool resultChecks = true;

    AutoCameraWorld& world() { return *world_; }

    // The checks run on every result: look targets 1 m beyond the farthest participant's
    // head, and ups in the vertical plane of each view.
    void pushOutTargets(CameraResult* result, const AutomaticCameraRequest& request);
    void correctUps(CameraResult* result);

    // The shots; each leaves `result` reset when the first participant finds no object.
    // The conversation shot answers the fitting's quality code (0 without a subject).
    std::int32_t buildConversationShot(CameraResult* result, const AutomaticCameraRequest& request,
                                       std::int32_t kind);
    void buildFallbackMove(CameraResult* result, const AutomaticCameraRequest& request);
    void buildDollyShot(CameraResult* result, const AutomaticCameraRequest& request);
    void buildOrbitShot(CameraResult* result, const AutomaticCameraRequest& request);
    void buildShoulderShot(CameraResult* result, const AutomaticCameraRequest& request);

private:
    void buildFixedPan(CameraResult* result, const AutomaticCameraRequest& request);
    void retryConversation(CameraResult* result, const AutomaticCameraRequest& request);
    // The shot of kinds 5 to 8; the conversation's quality code, 0 for the others.
    std::int32_t buildShot(CameraResult* result, const AutomaticCameraRequest& request, std::int32_t kind);

    AutoCameraWorld defaultWorld_;
    AutoCameraWorld* world_;
};

// The program-wide generator: created once by createGenerator (a second call does nothing).
CinemaAutomaticCameraGenerator* getAutomaticCameraGenerator();
void createGenerator();
void resetGenerator();
void deleteGenerator();

}  // namespace vireo::cinema
