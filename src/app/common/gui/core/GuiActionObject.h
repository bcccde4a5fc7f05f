// The node of every GUI tree: a 2-D/3-D transform, a colour, a parts id, owned action
// definitions and up to eight playing actions. update rebuilds the world matrix and the
// computed colour from the playing actions' key tracks when something changed; draw walks the
// subtree of one layer. No lock: the GUI manager's update and the draw bridge serialise use.
#pragma once
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_gf/GfTreeNode.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::gui {

class GuiProduct;
class GuiPrimitive;
class GuiComponent;

constexpr std::uint32_t kGuiActionSlotCount = 8;

// Play flags of a slot.
enum GuiPlayFlag : std::uint32_t {
    kPlayLoop = 1,
    kPlayPingPong = 2,
    kPlayReverse = 4,
    kPlayHold = 8,
    kPlayFinish = 16,
    kPlayAbsoluteColor = 32,
};
// Slot states.
enum GuiSlotState : std::uint32_t { kSlotEnded = 1, kSlotBackward = 2, kSlotSettled = 4 };
// Object flags.
enum GuiObjectFlag : std::uint32_t {
    kObjectPaused = 1,
    kObjectHidden = 2,
    kObjectDirty = 4,
    kObjectRebuilt = 8,
    kObjectExcluded = 16,
};

struct GuiActionSlot {
    GuiAction* action = nullptr;
    float time = 0.0f;
    std::uint32_t playFlags = 0;
    std::uint32_t state = 0;
};

class GuiActionObject : public Gf::GfTreeNode<GuiActionObject, GuiObject> {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    GuiActionObject();
    // Frees the owned actions and the slots, then every child, first child first.
    virtual ~GuiActionObject();
    // Objects constructed and not yet destroyed, over every thread.
    static std::int32_t liveCount();
    GuiActionObject(const GuiActionObject&) = delete;
    GuiActionObject& operator=(const GuiActionObject&) = delete;

    virtual void update(float ms);
    virtual void draw(int layer);
    virtual GuiPrimitive* asPrimitive() { return nullptr; }
    virtual GuiComponent* asComponent() { return nullptr; }
    virtual void onButtonTextureChanged(int kind);
    // After the GUI fonts changed: every child in turn.
    virtual void refreshFont();
    virtual void setPaused(bool on);
    virtual void setHidden(bool on);
    virtual void setHiddenAll(bool on);
    virtual int getWidth() { return 0; }
    virtual int getHeight() { return 0; }
    // Starts (or restarts) the first definition with the id, then the same on every child.
    virtual void playAction(std::uint32_t id);
    virtual void onActionsUpdated(float ms) { (void)ms; }
    virtual void drawBeforeChildren(int layer) { (void)layer; }
    virtual void drawAfterChildren(int layer) { (void)layer; }

    // Takes ownership of action (appended to the action list); null does nothing.
    void addAction(GuiAction* action);
    // True while any occupied slot is not ended, or ended but not yet settled.
    bool advanceActions(float ms);
    void updateActions(float ms);

    bool isActionPlaying(std::uint32_t id) const;
    bool isAnyActionPlaying(std::uint32_t id) const;
    float getActionTime(std::uint32_t id) const;
    void stopAction(std::uint32_t id);
    void finishAction(std::uint32_t id);
    void setActionTime(std::uint32_t id, float ms);
    void setActionPlayFlags(std::uint32_t id, std::uint32_t mask, bool on);
    void setActionSpeed(float speed);
    void setOwnerProduct(GuiProduct* product);
    void getMaxHeight(int* accumulator);
    void getBounds(Vector* minimum, Vector* maximum);
    void setPosition2D(float x, float y);
    static void replayOpening(GuiActionObject* object);
    // Depth first from object over its descendants and then its following siblings; null for
    // id -1 or when none has it.
    static GuiActionObject* findByPartsIdFrom(std::int32_t id, GuiActionObject* object);
    // The first object in pre-order over object's subtree (object first) with the parts id;
    // null for a null object or no match.
    static GuiActionObject* findById(GuiActionObject* object, std::int32_t id);
    // Appends to destination a copy of every definition of source, play flags and end time
    // with it (the key tracks' bytes are shared); answers destination, null when either is null.
    static GuiActionObject* copyActions(GuiActionObject* destination, GuiActionObject* source);
    // Copies the first definition with sourceId under newId into the same list; nothing when
    // the id is absent.
    static void copyActionAs(GuiActionObject* object, std::uint32_t newId, std::uint32_t sourceId);
    // Removes and frees every definition with the id from object and all its descendants; a
    // slot playing one is stopped first.
    static void removeActions(GuiActionObject* object, std::uint32_t id);

    // The base colour, R, G, B, A bytes; marks the object dirty.
    void setColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    // R, G, B, A in 0..1 (clamped; NaN gives 0) as the base colour; marks the object dirty and
    // answers the bytes packed R lowest, A highest.
    std::uint32_t setColor(const float rgba[4]);
    void setPosition(const Vector& at);

    Matrix44 worldMatrix;
    Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float textureOffsetU = 0.0f;
    float textureOffsetV = 0.0f;
    float scalePivotX = 0.0f;
    float scalePivotY = 0.0f;
    float rotationPivotX = 0.0f;
    float rotationPivotY = 0.0f;
    GuiProduct* ownerProduct = nullptr;
    std::int32_t partsId = -1;
    std::int16_t drawLayer = 0;
    std::int16_t playingCount = 0;
    std::uint32_t flags = kObjectDirty;
    float actionSpeed = 1.0f;
    Gf::GfList actions;
    GuiActionSlot* slots = nullptr;  // lazily, kGuiActionSlotCount of them
    std::uint8_t baseColor[4] = {255, 255, 255, 255};
    std::uint8_t computedColor[4] = {255, 255, 255, 255};

private:
    GuiActionSlot* findSlot(std::uint32_t id) const;
};

}  // namespace vireo::gui
