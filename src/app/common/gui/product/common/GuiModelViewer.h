// The menus' 3-D model viewer, its camera share: the orbit control attached to the viewer's
// scene camera (stick rotation free or limited about its centres, distance by the other stick,
// the view matrix and field of view), the per-model camera records, the auto-framing of a model
// without a record, the spec-to-resource table of loadModel, and the debug camera dump.
//
// The camera globals (the dump name and the copy of the last camera update) assume one viewer
// at a time; they live on the GUI update's thread. The model-camera debug switch is a debug
// option bit (off by default), set by the debug tools.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <string>

namespace vireo::gui {

struct GuiLoadRequest;

// A model's camera as the monster book keeps it; zoom 0 means no record.
struct GuiCameraRecord {
    float zoom = 0.0f;
    float yawDegrees = 0.0f, pitchDegrees = 0.0f;
    float targetX = 0.0f, targetY = 0.0f;
    bool limited = false;
    bool valid() const { return zoom != 0.0f; }
};

// One frame's input of the camera control.
struct GuiModelCameraInput {
    float stickX = 0.0f, stickY = 0.0f;  // the camera stick
    float other = 0.0f;                  // the other stick's vertical axis
    bool reverseYaw = false;             // configuration "cam_reverse_y" (flag 1)
    bool reversePitch = false;           // configuration "cam_reverse_x" (flag 0)
    bool debug = false;                  // the model-camera debug switch
    bool targetButton = false;           // pad button 0x4000 held
};

class GuiModelCameraControl : public scene::SceneObjectControl<GuiModelCameraControl, scene::SceneCamera> {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    static constexpr float kDefaultYaw = 2.3212879f;  // 133 degrees
    static constexpr float kLimit = 0.19634955f;      // pi / 16 about the centres
    static constexpr float kMaxPitch = 1.4137167f;    // 81 degrees
    static constexpr float kDefaultDt = 0.033333335f;
    enum Flag : std::uint32_t { kLimited = 0x1, kKeepYaw = 0x2, kWide = 0x4 };
    enum Mode : std::int32_t { kNoInput = 0, kRotate = 1, kRotateAndDistance = 2 };

    GuiModelCameraControl() { resetParams(); }

    // Distance to field of view back to their start values; scale, zoom, mode and flags stay.
    void resetParams();
    void applyRecord(const GuiCameraRecord& record);
    // One frame: dt in seconds (0 or less: 1/30). Input mode 0 moves nothing.
    void step(float dt, const GuiModelCameraInput& input);
    // Target translation, rotation by pitch and yaw, then the screen offset and distance,
    // all scaled by base scale / zoom; copies the camera into the family's globals.
    void buildViewMatrix(Matrix44* out) const;
    // Stands the camera at eye looking at at (the model's space; w ignored): target, distance,
    // yaw and pitch, with no screen offset. Two equal points change nothing.
    void lookFrom(const Vector& eye, const Vector& at);

    // The scene's object-control pass: the first pad and the configuration as input, then
    // the view and the half field of view onto the camera.
    void update(scene::SceneCamera* camera, std::int32_t row, std::int32_t zero) override;
    void apply(scene::SceneCamera* camera) const;

    float baseScale = 1.0f;
    float zoom = 1.0f;
    float distance = 3.8f;
    float yaw = kDefaultYaw, yawCentre = kDefaultYaw;
    float pitch = 0.0f, pitchCentre = 0.0f;
    Vector target{0.0f, -0.9f, 0.0f, 0.0f};
    float screenX = 0.0f, screenY = 0.0f;
    float fieldOfView = 60.0f;  // vertical, degrees
    std::int32_t mode = kNoInput;
    std::uint32_t flags = 0;
};

// The framing of a model without a camera record, from its bounds, scale and 16-byte name.
void frameModel(GuiModelCameraControl& camera, const Varn::Kiva::Engine::Math::Vector& boundsMin,
                const Varn::Kiva::Engine::Math::Vector& boundsMax, float scale, const char* name);

// The resource loadModel loads for a character spec ("w910" -> "m800", ...); others as given.
const char* modelResourceForSpec(const char* spec);

// The family's globals: the model key of the last model made (the dump's name) and the
// model-camera debug switch (a debug option bit).
void setGuiCameraDumpName(const char* name);
const char* guiCameraDumpName();
bool isModelCameraDebugOn();
// "name zoom yaw pitch x y\r\n" of the last camera update, "" without a dump name.
std::string formatGuiCameraLine();
// Appends the line to "guicamera.txt" in the user's application-data folder and prints it;
// false (one line) without a dump name or when the file cannot be written.
bool dumpGuiCamera();
// The debug overlay's "GUICAM:..." line; "" unless the switch is on and a name is set.
std::string guiCameraOverlayLine();

// The viewer's loading screen "#ModelLoadingMsg": the "$nowloading" part of the resident
// resource of provider slot 19 at the screen's centre, made closed and registered with the
// manager; it plays its root's looping action once it is active. Keeps running in pauses.
class GuiModelLoadingMsg : public GuiProduct {
public:
    static constexpr std::int32_t kProviderSlot = 19;
    static constexpr std::int32_t kPart = 2610;
    static constexpr std::int32_t kLabel = 2611;
    explicit GuiModelLoadingMsg(std::int32_t drawLayer);
    ~GuiModelLoadingMsg() override;
    void update(float ms) override;

private:
    std::uint8_t lastState_ = kConstructed;
};

// What a model's monster-book record gives the viewer: its camera, node-group masks, effect
// and style-slot count. A missing record has zoom 0 and nothing else.
struct GuiModelRecord {
    GuiCameraRecord camera;
    std::uint32_t showGroups = 0, hideGroups = 0, subActorHideGroups = 0;
    FixedName effect{};
    std::int32_t effectValue = 0;
    std::int32_t styleSlots = 0;  // 0-3
    bool found = false;
};

// A decoration's placement row of "r_decoration" (angles in degrees).
struct GuiDecorationRow {
    float scale = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    float angleZ = 0.0f, angleY = 0.0f, angleX = 0.0f, offsetY = 0.0f;
    std::uint32_t firstWord = 0;
};

class GuiModelCameraControl;

// Frames the camera once the model's bounds are known (only for models without a record).
class GuiModelActorListener : public scene::ISceneActorModelListener {
public:
    explicit GuiModelActorListener(GuiModelCameraControl* camera) : camera_(camera) {}
    void beforeCreate(scene::SceneActor*) override {}
    void afterCreate(scene::SceneActor* actor) override { onActorReady(actor); }
    float actorScale(scene::SceneActor*) override { return 0.0f; }
    void onActorReady(scene::SceneActor* actor);

private:
    GuiModelCameraControl* camera_;
};

// What the viewer drives: the scene's objects and commands, the database's records, the
// sound's foot-step switch, effects, the lighting and the GUI's layers and map icons. The
// base is the program's (the real scene, database and GUI); tests put a journal in its place.
class GuiModelViewerServices {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    virtual ~GuiModelViewerServices();  // gives up its hold on the menus' lighting

    // The scene's camera: the current one, a new "gui_cam" under the control made current,
    // and deleting it again with the saved camera put back.
    virtual std::int32_t currentCamera();
    virtual std::int32_t createCamera(GuiModelCameraControl* control);
    virtual void deleteCamera(std::int32_t camera, std::int32_t savedCamera);
    // The actor of the character resource with its set-up of creation (controls off, render
    // flags); -1 without its row or when the scene refuses it.
    virtual std::int32_t createActor(const FixedName& resource, scene::ISceneActorModelListener* listener);
    virtual void deleteObjects(std::int32_t list);
    virtual bool hasEngineActor(std::int32_t handle);
    virtual bool isPaused(std::int32_t handle);
    virtual float actorScale(std::int32_t handle);
    virtual void pause(std::int32_t handle);
    virtual void resume(std::int32_t handle, std::int32_t children);
    virtual void enableAttachPoint(std::int32_t handle, std::int32_t point, bool on);
    // The equipment-preview pose of the model (0 weapon, 1 garment, 2 shield).
    virtual void startEquipPose(std::int32_t handle, std::int32_t pose);
    virtual void endEquipPose(std::int32_t handle);
    virtual bool isInEquipPose(std::int32_t handle);
    virtual bool isEquipPoseHeld(std::int32_t handle);
    virtual void attachProp(std::int32_t handle, std::int32_t point, const FixedName& name, std::int32_t motion);
    virtual void detachProp(std::int32_t handle, std::int32_t point);
    virtual void playPropMotion(std::int32_t handle, std::int32_t point, const char* motion, std::int32_t value);
    virtual void showProp(std::int32_t handle, std::int32_t point);  // command 239 with 1
    virtual void changeHeldMotion(std::int32_t handle, std::int32_t motion);  // command 19 on point 5
    virtual void switchActorOn(std::int32_t handle);
    virtual void setLayerSetting(std::int32_t handle, std::uint32_t mask, float value);
    virtual void setRenderFlags(std::int32_t handle, std::uint32_t clear, std::uint32_t set);
    virtual void setNodeGroup(std::int32_t handle, std::int32_t group, bool shown);
    virtual void setSubActorNodeGroup(std::int32_t handle, std::int32_t group, bool shown);
    // Commands 134 (2, 1) and 143 (1, 1), the simple motion, lock, stop, name "gui_chr".
    virtual void finishActorSetup(std::int32_t handle);
    virtual void playMotion(std::int32_t handle, const char* motion, std::int32_t value);
    virtual void decorationCommand(std::int32_t handle, std::uint32_t word);  // command 101
    virtual void warp(std::int32_t handle, const Matrix44& matrix, bool reset);
    // Item kind 6: the matrix's scale and rotation written into the model's render node.
    virtual void placeThroughRenderNode(std::int32_t handle, const Matrix44& matrix);
    virtual std::int32_t createEffect(std::int32_t handle, const FixedName& name, std::int32_t value);
    virtual void releaseEffect(std::int32_t effect);

    // Database.
    virtual std::int32_t currentStyle();
    virtual FixedName styleEquipmentName(std::int32_t style, std::int32_t slot);
    virtual FixedName styleDecorationName(std::int32_t style);
    virtual FixedName styleHeldName(std::int32_t style);
    virtual std::int32_t styleMotionIndex(std::int32_t style);
    virtual bool isItemValid(const FixedName& name);
    virtual bool itemShowsSecondGroup(const FixedName& item);  // bit 0x10 of its flag byte
    virtual FixedName leaderModelName();
    virtual bool isBattleSpecValid(const FixedName& spec);
    virtual GuiModelRecord loadRecord(const FixedName& key);
    virtual bool decorationRow(const FixedName& resource, GuiDecorationRow* out);
    // The garb colours of the field's colour store: how many parts of the garb take a colour,
    // and part i's colour in the garb's current set (false, white: the garb has no such part).
    virtual std::int32_t garbColourParts(const FixedName& garb);
    virtual bool garbPartColour(const FixedName& garb, std::int32_t part, float rgba[4]);
    // The colour of the model's colour-correction node (6-10), converted for the outfit as the
    // field converts it, on every instance of that group; false while the model has no
    // drawable yet (the viewer tries again).
    virtual bool setNodeColour(std::int32_t handle, const FixedName& outfit, std::int32_t node, const float rgba[4]);

    // Sound, lighting, GUI.
    virtual void setFootStepSounds(bool on);
    virtual void applyLighting();
    virtual void restoreLighting();
    virtual void invalidateDrawVector();
    virtual void restoreBattleDrawVector();
    virtual bool inBattle();
    virtual bool isInMenuContext();
    virtual bool isSpecialZone();
    virtual std::uint32_t debugWord0();
    // Pad button 0x8000 pressed this frame (the camera dump).
    virtual bool dumpButtonPressed();
    virtual void enterModelLayer(std::int32_t layer);
    virtual void leaveModelLayer();
    virtual void pushScreenEnv();
    virtual void popScreenEnv();
    virtual std::int32_t createMapIcon();
    virtual void destroyMapIcon(std::int32_t icon);
    virtual void openLoadingScreen(std::int32_t layer);
    virtual void closeLoadingScreen();
    virtual void destroyLoadingScreen();
    virtual void updateLoadingScreen();

private:
    std::int32_t cameraControl_ = -1;  // the scene's slot of the camera control
    class GuiModelLoadingMsg* loading_ = nullptr;
    bool holdsLighting_ = false;  // this viewer keeps the menus' lighting applied
};

// The menus' 3-D model: one scene actor with up to two parts and a held item, seen through
// its own scene camera, lit by the GUI lighting while shown. The owning screen calls show
// when it opens, update every frame and hide when it closes. GUI update's thread.
class GuiModelViewer : public GuiObject {
public:
    enum Flag : std::uint32_t {
        kNoResource = 0x1,
        kShown = 0x2,
        kSpin = 0x4,
        kPlaceAnew = 0x8,
        kItemKindMask = 0xF0,
        kSecondSwitchOn = 0x100,
        kLayerSetting = 0x200,
        kAppearanceMask = 0x3C00,
        kModelPending = 0x4000,
    };
    static constexpr std::int32_t kHeldPoint = 5;
    static constexpr std::int32_t kHeldMotionBase = 189;

    // services null: the program's (owned); tests pass their own (not owned).
    explicit GuiModelViewer(std::int32_t drawLayer, GuiModelViewerServices* services = nullptr);
    virtual ~GuiModelViewer();
    GuiModelViewer(const GuiModelViewer&) = delete;
    GuiModelViewer& operator=(const GuiModelViewer&) = delete;

    void show();
    void hide();
    std::int32_t update(float ms);
    std::int32_t setModel(const FixedName& key, const FixedName& resource);
    std::int32_t loadModel(const FixedName& spec);
    void showCharaSpec(const FixedName& spec) { loadModel(spec); }
    std::int32_t setLeaderModel(const FixedName& costume);
    std::int32_t setPartName(std::int32_t index, const FixedName& name);
    std::int32_t setHeldMotion(std::int32_t motion, const FixedName& item);
    void showStyle();
    void showCurrentStyle() { showStyle(); }
    // The style's garb on the leader, in the colours of the garb's current set.
    void showStyleBody(std::int32_t style);
    std::int32_t showStylePart(std::int32_t style, std::int32_t slot);
    std::int32_t showStyleDecoration(std::int32_t style);
    void resetView();
    // The model, both parts and the held item emptied; camera and flags stay.
    void clearModel();
    void setCameraParam(std::int32_t mode);
    // The weapon and shield (attach points 1 and 2) shown or hidden on the model; nothing
    // without one.
    void setWeaponsShown(bool shown);
    // The colour of colour-correction node 6-10 (part node - 6 of the garb); the models made
    // later take it too, until the garb changes or the model is emptied. Other nodes change
    // nothing.
    static constexpr std::int32_t kFirstColourNode = 6, kColourNodes = 5;
    void setNodeColour(std::int32_t node, const float rgba[4]);
    // False when the node keeps the model's own colour.
    bool nodeColour(std::int32_t node, float rgba[4]) const;
    // The garb's parts in the colours of its current set; the other nodes their own again.
    void takeGarbColours(const FixedName& garb);
    // The decoration's motion index (the style byte of the decoration shown; -1 none).
    std::int32_t heldMotion() const { return heldIndex_; }
    void prepareStyleSlots(std::int32_t count);
    // The model a capture of the view shows: the current style.
    void prepareForCapture() { showStyle(); }
    // A model is on its way (asked for, not yet made).
    bool isLoading() const { return (flags_ & kModelPending) != 0; }
    // The camera back to its start values with no input; the model stays.
    void applyDefaultView();
    // The renderer's draw environment: the GUI's (the menus' lighting) or the scene's again.
    void applyGuiEnvironment();
    void restoreSceneEnvironment();

    // The item screens' placement: item kind (0-15), spin.
    void setItemKind(std::int32_t kind);
    void setSpin(bool on);
    bool isShown() const { return (flags_ & kShown) != 0; }
    bool isModelReady() const;
    std::int32_t getModelHandle() const { return model_; }
    // The scene camera its "gui_cam" replaced while shown (-1 while hidden).
    std::int32_t savedCamera() const { return savedCamera_; }
    GuiModelCameraControl* getCameraControl() const { return camera_; }
    GuiModelViewerServices* services() const { return services_; }
    std::uint32_t flags() const { return flags_; }
    float spinAngle() const { return spin_; }
    const FixedName& modelKey() const { return key_; }
    const FixedName& modelResource() const { return resource_; }
    const FixedName& partName(std::int32_t index) const { return parts_[index & 1]; }
    std::int32_t styleSlotHandle(std::int32_t slot) const { return styleSlots_[slot]; }
    std::int32_t styleSlotCount() const { return styleSlotCount_; }
    std::int32_t mapIcon() const { return mapIcon_; }
    // The model's matrix of the last update (the warp's).
    const Varn::Kiva::Engine::Math::Matrix44& modelMatrix() const { return matrix_; }

private:
    std::uint32_t appearance() const { return (flags_ & kAppearanceMask) >> 10; }
    void setAppearance(std::uint32_t n) { flags_ = (flags_ & ~kAppearanceMask) | ((n & 0xF) << 10); }
    void releaseModel();
    void releaseEffect();
    void releaseRequest(GuiLoadRequest*& request);
    bool requestLoaded(const GuiLoadRequest* request) const;
    GuiLoadRequest* requestCharacter(std::int32_t list, const FixedName& name);
    bool createModel();
    void setupActor();
    void attachPart(std::int32_t index);
    void startHeldMotion();
    void stopHeldMotion();
    void place(float ms);
    void applyNodeColours();

    GuiModelViewerServices* services_;
    bool ownsServices_;
    FixedName key_{}, resource_{};
    FixedName parts_[2]{};
    FixedName held_{};
    std::int32_t styleSlots_[3] = {-1, -1, -1};
    std::int32_t model_ = -1;
    GuiModelCameraControl* camera_ = nullptr;
    std::int32_t cameraHandle_ = -1;
    std::int32_t savedCamera_ = -1;
    GuiModelActorListener* listener_ = nullptr;
    std::int32_t layerEntered_ = 0;
    std::int32_t drawLayer_;
    GuiLoadRequest* heldRequest_ = nullptr;
    std::int32_t heldIndex_ = -1;
    std::int32_t heldState_ = 0;
    std::int32_t heldCounter_ = 0;
    std::int32_t styleSlotCount_ = 0;
    GuiLoadRequest* costumeMemory_ = nullptr;
    GuiLoadRequest* partRequests_[2] = {};
    bool partAttached_[2] = {true, true};
    GuiLoadRequest* modelRequest_ = nullptr;
    std::int32_t extraObjects_ = -1;
    std::int32_t effect_ = -1;
    float spin_ = 0.0f;
    std::int32_t currentStyle_ = 0;
    std::int32_t mapIcon_ = -1;
    std::uint32_t flags_ = kPlaceAnew;
    float nodeColours_[kColourNodes][4] = {};
    std::uint32_t nodeColourMask_ = 0;   // bit k: node 6 + k has a colour
    std::uint32_t nodeColourPending_ = 0;  // bit k: not on the model's drawable yet
    Varn::Kiva::Engine::Math::Matrix44 matrix_;
};

// The player-character viewer of the shop background and the menus.
class GuiPcModelViewer : public GuiModelViewer {
public:
    using GuiModelViewer::GuiModelViewer;
    ~GuiPcModelViewer() override = default;
};

// Whether a main menu lives or the battle result's sequence runs (neither idle nor waiting
// for the zone).
bool isInMenuContext();

}  // namespace vireo::gui
