// The menus' 3-D model viewer, its camera share: the orbit control attached to the viewer's
// scene camera (stick rotation free or limited about its centres, distance by the other stick,
// the view matrix and field of view), the per-model camera records, the auto-framing of a model
// without a record, the spec-to-resource table of loadModel, and the debug camera dump.
//
// The camera globals (the dump name and the copy of the last camera update) assume one viewer
// at a time; they live on the GUI update's thread. The model-camera debug switch is a debug
// option bit (off by default), set by the debug tools.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <string>

namespace vireo::gui {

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

}  // namespace vireo::gui
