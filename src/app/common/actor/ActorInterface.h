// The actor interface: the application's frame service for the scene. It makes the global
// scene (under an owner-checked lock) and, in each actor and scene frame task, runs the
// scene phases that task owns. With no scene, or with ticks not above 0, a phase task does
// nothing (the scene task then closes the frame instead). It also hands the spare model's
// node to the renderer's light set when that node changes.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/loader/AppGameFrame.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace vireo::scene {
class Scene;
}
namespace vireo::bg {
struct GfCollisionResultRaycast;
}

namespace vireo::actor {

using ResourceNode = Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

struct ActorInterfaceHooks {
    // The player event of the scene task: whether it is due (the field player's state test,
    // the scene or field-object flag, zone 100) and the player object's event 25 (null: never).
    bool (*playerEventDue)(const scene::Scene& scene) = nullptr;
    void (*playerEvent)(std::int32_t code) = nullptr;
    // The character loader's spare model node and the renderer's light set (null: none).
    ResourceNode* (*spareModelNode)() = nullptr;
    void (*setLightSet)(ResourceNode* node) = nullptr;
    // The world render object's switches 0-8 and the renderer's two switches.
    void (*setRenderSwitch)(std::int32_t index, bool on) = nullptr;
    void (*setRendererSwitch)(std::int32_t index, bool on) = nullptr;
};

// The scene's creation lock: one owner, never entered twice (the program stops).
void enterSceneLock();
void leaveSceneLock();

class ActorInterface : public AppGameFrameInterface<ActorInterface>, public ActorFrameRows {
public:
    // Makes the global scene when there is none (and a factory is installed).
    ActorInterface();
    // Destroys the global scene.
    ~ActorInterface() override;
    ActorInterface(const ActorInterface&) = delete;
    ActorInterface& operator=(const ActorInterface&) = delete;

    void setHooks(const ActorInterfaceHooks& hooks) { hooks_ = hooks; }

    // Slots of the frame.
    void onInitialize() override;
    void onDebugDraw() override;
    void onUpdate(std::int32_t* ticks) override;
    void onInterval(std::int32_t* ticks) override;
    void updateScene(std::int32_t* ticks) override;
    void onResidentReady();
    // Rows of the actor and scene tasks.
    void updateActorCle(std::int32_t* ticks) override;
    void updateActor2(std::int32_t* ticks) override;
    void updateActorOth(std::int32_t* ticks) override;
    void updateActor3(std::int32_t* ticks) override;
    void updateActorHi(std::int32_t* ticks) override;
    void updateActorLow(std::int32_t* ticks) override;
    void updateActor4(std::int32_t* ticks) override;
    void updateActorFix(std::int32_t* ticks) override;
    void updateActor5(std::int32_t* ticks) override;
    void updatePreTransform(std::int32_t* ticks) override {}
    void updateSceneChr(std::int32_t* ticks) override;
    void updateScene2(std::int32_t* ticks) override;
    void updateSceneCle(std::int32_t* ticks) override;
    void updateScene3(std::int32_t* ticks) override { finishScene(ticks); }
    void updateScenePath(std::int32_t* ticks) override;
    void updateScenePathPart(std::int32_t* ticks, std::int32_t part) override { updatePathWorker(ticks, part); }
    void updateVfxSniffCamera(std::int32_t* ticks) override { updateSniffCamera(ticks); }
    void prepareDraw() override { prepareDrawSwitches(); }

    std::int32_t finishScene(std::int32_t* ticks);
    std::int32_t updatePathWorker(std::int32_t* ticks, std::int32_t worker);
    std::int32_t updateSniffCamera(std::int32_t* ticks);
    // The second renderer switch.
    bool prepareDrawSwitches();
    void refreshLightSet();
    ResourceNode* lightSetNode() const { return lightSetNode_; }

    static scene::Scene* getScene();
    // The 8,192-byte trace block of the move-to-point steering (tag "Vireo.MoveToPos"), made
    // with the interface and freed with it; null while no interface exists.
    static void* getMoveToPosBlock();

    // A ray through the world's collision from start along direction (mode 2: the nearest
    // hit), filling out on a hit. No world collision answers here yet: never a hit (said
    // once), out untouched. Any thread.
    static bool castWorldRay(const Varn::Kiva::Engine::Math::Vector& start,
                             const Varn::Kiva::Engine::Math::Vector& direction, bg::GfCollisionResultRaycast* out,
                             std::int32_t mode);

    // Debug settings written by the debug menu pages.
    static constexpr std::uint8_t kDebugBits5Toggle = 0x10;
    static constexpr std::uint8_t kDebugBits6Cinema = 0x2;  // read by a cinema clip
    static constexpr std::uint8_t kDebugBits6Second = 0x4;
    // The second byte of the debug word.
    std::uint8_t debugBits5() const { return std::uint8_t(debugWord_ >> 8); }
    void toggleDebugBits5() { debugWord_ ^= std::uint16_t(kDebugBits5Toggle << 8); }
    std::uint8_t debugBits6() const { return debugBits6_; }
    void setDebugBits6(std::uint8_t bits, bool on) { debugBits6_ = on ? debugBits6_ | bits : debugBits6_ & ~bits; }
    void toggleDebugBits6(std::uint8_t bits) { debugBits6_ ^= bits; }
    // Set right after creation when the application runs with its debug flag (0x2).
    void applyApplicationFlags(std::uint32_t flags);
    std::int32_t debugBudget() const { return debugBudget_; }
    std::int16_t debugPageValue() const { return debugPageValue_; }
    std::uint8_t debugPageByte() const { return debugPageByte_; }
    void setDebugPage(std::int16_t value, std::uint8_t byte) { debugPageValue_ = value, debugPageByte_ = byte; }
    std::int16_t debugLimit() const { return debugLimit_; }
    std::uint8_t debugLimitFlag() const { return debugLimitFlag_; }
    // Five words: 0, 0, 0, 50, 0 at construction.
    std::int32_t debugValue(std::int32_t i) const { return i >= 0 && i < 5 ? debugValues_[i] : 0; }

private:
    scene::Scene* running(const std::int32_t* ticks) const;

    ActorInterfaceHooks hooks_;
    std::uint16_t debugWord_ = 0;
    std::uint8_t debugBits6_ = 0;
    std::int32_t debugBudget_ = 0x00500014;
    std::int16_t debugPageValue_ = 0;
    std::uint8_t debugPageByte_ = 0;
    std::int16_t debugLimit_ = 255;
    std::uint8_t debugLimitFlag_ = 0;
    std::int32_t debugValues_[5] = {0, 0, 0, 50, 0};
    ResourceNode* lightSetNode_ = nullptr;
};

}  // namespace vireo::actor
