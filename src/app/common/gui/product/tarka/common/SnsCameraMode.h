// The photo camera mode "#SnsCameraMode": a free scene camera "sns_cam" under the photo camera
// control, every screen above draw layer 1 hidden, the world drawn as the field draws it and a
// key guide; decide asks the snapshot manager for a capture of the next frame and closes the
// mode once it is taken, cancel leaves without one. Its helpers: the photo camera record (where
// the camera starts and where the last photograph was taken) with its first placement from the
// current scene camera, and the test of which social-network characters a photograph shows.
// GUI thread, under the GUI manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/sns/GuiSnsCameraControl.h>
#include <app/common/gui/product/tarka/common/SnsCameraSettings.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::gui::tarka::common {

class SnsCameraModeListener;

// The camera control's set-up block: two halves of one layout. The first is the default
// placement; the second starts as its copy and takes the control's placement at each photograph,
// so the next camera mode starts where the last photograph was taken. The opener owns it and
// keeps it alive while a camera mode uses it.
struct alignas(16) PhotoCameraRecord {
    // One half: the camera control's state (target, a zero vector, the unit direction from the
    // target towards the camera, distance, the camera's parameter 0, the hip's height or 0,
    // valid = 1).
    SnsCameraState halves[2];
    SnsCameraState& defaultHalf() { return halves[0]; }
    SnsCameraState& lastShotHalf() { return halves[1]; }
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(halves); }
};
static_assert(sizeof(PhotoCameraRecord) == GuiSnsCameraControl::kSetupSize, "the control's set-up block");

// The placement's inputs: the camera's matrix (row 2 its forward axis, row 3 its position) and
// parameter 0, the field camera's eye-target distance, the player's "hip" (null without one)
// and the camera-target setting.
struct PhotoCameraPlacementInput {
    Varn::Kiva::Engine::Math::Matrix44 camera;
    float cameraParameter = 0.0f;
    float fieldCameraDistance = 0.0f;
    const Varn::Kiva::Engine::Math::Vector* hip = nullptr;
    std::int32_t targetSetting = 1;
};
// Fills the record's first half and copies it into the second. Setting 1 with a hip aims at the
// hip (distance clamped to 2..6, the camera raised to the hip's height when lower); any other
// setting, or no hip, keeps the point d along the camera's forward axis.
void placePhotoCameraRecord(PhotoCameraRecord* record, const PhotoCameraPlacementInput& in);

// A new record placed from the current scene camera (the camera the GUI model viewer replaced
// while its "gui_cam" is current) and the player; null when the player is not an actor. A
// player actor without a "hip" node is placed as for setting 0, with one report naming it. The
// caller owns the record (destroyPhotoCameraRecord).
PhotoCameraRecord* createPhotoCameraRecord();
// The camera a record is placed from: current, or viewerSaved (when not -1) while current is the
// model viewer's "gui_cam".
std::int32_t photoCameraSource(std::int32_t current, std::int32_t viewerSaved);
void destroyPhotoCameraRecord(PhotoCameraRecord* record);
// Whether the field's player scene object resolves to an actor.
bool isSnsCameraPlayerActor();

// What the visible-character test reads of the world; the game installs it (the GUI sits below
// the field and the renderer's lists). One drawable of the frame's visible list: the spec name
// and name of its engine actor (empty without a scene actor), its actor's shown test and fade, and its
// nodes "trans", "head" and "sk" where they exist.
struct SnsVisibleDrawable {
    FixedName name{};
    FixedName spec{};
    bool hasActor = false;
    bool shown = false;
    float fade = 0.0f;
    bool hasNode[3] = {false, false, false};
    Varn::Kiva::Engine::Math::Vector node[3];
};
class ISnsVisibleWorld {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;
    virtual ~ISnsVisibleWorld() = default;
    // False while the world has no renderer view.
    virtual bool viewAndProjection(Matrix44* view, Matrix44* projection) = 0;
    virtual bool hasPhysicsWorld() = 0;
    virtual std::int32_t drawableCount() = 0;
    virtual void drawable(std::int32_t index, SnsVisibleDrawable* out) = 0;
    // Whether a ray from origin along the unit direction for length meets a body of the mask.
    virtual bool castRay(const Vector& origin, const Vector& direction, float length, std::uint32_t mask) = 0;
};
// Borrowed until replaced; null: no world.
void setSnsVisibleWorld(ISnsVisibleWorld* world);
// The mask of the social-network characters ("r_sns_npc_spec" bit) a photograph of the current
// view shows: a character counts when one of nine rays from the camera to one of its nodes on
// screen is free. 0 without a world, its renderer view or its physics world.
std::uint32_t computeVisibleSnsCharacters();
std::uint32_t computeVisibleSnsCharacters(ISnsVisibleWorld& world);

class SnsCameraMode : public GuiProduct {
public:
    static constexpr std::int32_t kDrawLayer = 1;
    static constexpr std::int32_t kControlSlot = 8;
    static constexpr std::int32_t kKeyGuideResource = 19;
    static constexpr std::int32_t kKeyGuidePart = 3033;
    static constexpr std::int32_t kScreenEnvBit = 3;
    static constexpr std::uint32_t kScreenEnvGroups = 193;
    static constexpr std::uint32_t kEffectTags = 3711;
    static constexpr std::int32_t kSnapSortId = 12;
    static constexpr std::int32_t kMainStateSystemEnd = 11;
    enum ShotState : std::int32_t { kWaiting = 0, kCaptureRequested = 1, kCaptured = 2, kClosingAfterShot = 3 };

    // listener: told when the mode closes after a photograph (not owned, may be null); record:
    // the camera's set-up block (not owned, kept alive by the opener). Builds and registers the
    // screen closed; the opener opens it (false, true) and destroys it once its state reads
    // closed.
    SnsCameraMode(SnsCameraModeListener* listener, PhotoCameraRecord* record);
    ~SnsCameraMode() override;
    void update(float ms) override;
    void draw(std::int32_t pass) override;

    // The decide and cancel of the pad (the input listener calls them).
    void takeShot();
    void leaveWithoutShot();

    std::int32_t shotState() const { return shotState_; }
    std::int32_t cameraHandle() const { return camera_; }
    GuiSnsCameraControl* cameraControl() const { return control_; }
    GuiComponent* keyGuide() const { return keyGuide_; }
    std::int32_t savedDrawLayerLimit() const { return savedLimit_; }

private:
    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    void createSnsCamera();
    void deleteSnsCamera();
    void buildKeyGuide();

    GuiSnsCameraControl* control_ = nullptr;
    std::int32_t camera_ = -1;
    std::int32_t savedLimit_ = 12;
    HidListener hid_;
    std::int32_t shotState_ = kWaiting;
    SnsCameraModeListener* listener_ = nullptr;
    GuiComponent* keyGuide_ = nullptr;
    PhotoCameraRecord* record_ = nullptr;
    std::uint8_t lastState_ = kConstructed;
};

}  // namespace vireo::gui::tarka::common
