// The screen base: every screen, HUD element, menu and filter is a GuiProduct. A product owns
// one tree of GUI objects (usually built from its resource), has a unique id from the product
// id pool, a 16-byte name ("#noname" until set), a state byte (0 constructed, 1 created
// closed, 2 closing, 3 closed, 4 opening, 5 active) stepped by its opening (1), looping (2)
// and closing (3) actions, an optional input listener and a draw controller object through
// which its tree is drawn. The GUI manager lists, updates, focuses and destroys products;
// construction queues the draw node's attachment with the manager. Created, updated, drawn
// and destroyed under the GUI manager's lock; the id pool must exist (the GUI started).
#pragma once
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <util/lib_gf/GfList.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}

namespace vireo::gui {

class GuiComponent;
class GuiResourceProvider;
class GuiDrawControllerObject;
class DrawControllerItemHolder;

// One input event of the GUI: pad 0's pressed buttons and its repeated (moving) buttons.
struct GuiInputEvent {
    std::uint32_t pressed;
    std::uint32_t moves;
};

// The downcast accessor slots (1-73); a screen class answers its own slot with itself.
enum GuiProductAccessor : std::int32_t {
    kAccessMessageWindow = 1,
    kAccessChoiceMenu = 2,
    kAccessDamagePop = 6,
    kAccessTitleMenu = 8,
    kAccessNaviMap = 10,
    kAccessPauseMenu = 11,
    kAccessCinemaMessage = 12,
    kAccessMissionTitle = 13,
    kAccessFingerCursor = 15,
    kAccessFakeIcon = 16,
    kAccessNowLoading = 17,
    kAccessGameOver = 19,
    kAccessBattleResult = 20,
    kAccessPadPicture = 21,
    kAccessKeyGuide = 22,
    kAccessFieldActionSign = 25,
    kAccessFieldActionTargetCursor = 26,
    kAccessHelpWindow = 27,
    kAccessArtsName = 37,
    kAccessAugur = 38,
    kAccessAutoSaveIcon = 66,
    kAccessMissionTargetIcon = 67,
    kAccessSaveLoadWin32 = 73,
    kAccessCount = 74,
};

class GuiProduct : public GuiObject, public Gf::GfListNode {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;

    enum State : std::uint8_t {
        kConstructed = 0,
        kCreatedClosed = 1,
        kClosing = 2,
        kClosed = 3,
        kOpening = 4,
        kActive = 5,
    };
    enum Flag : std::uint32_t {
        kFlagInput = 0x1,
        kFlagActive = 0x2,
        kFlagAutoDestroy = 0x8,
        kFlagFront = 0x10,  // drawn in front of the other screens (layer 8 instead of 10)
        kFlagFocusable = 0x20,
        kFlagPersistent = 0x40,
        kFlagKeepsRunning = 0x80,
        kFlagKeepDrawOrder = 0x100,
        kFlagLateUpdate = 0x200,
        kFlagDrawAttached = 0x800,
        kFlagTagOption = 0x1000,
    };
    static constexpr std::uint32_t kDefaultDrawLayer = 10;
    // HID ids: 0 none, else the pad record's index + 1.
    static constexpr std::uint32_t kNoHidId = 0;
    static constexpr std::uint32_t kFirstPadHidId = 1;

    // Receives the input of the focus screen: the HID id taken when it became active and it.
    class HidListener {
    public:
        virtual ~HidListener() = default;
        virtual void onInput(std::uint32_t hidId, GuiProduct* product) = 0;
    };
    // Told of a screen's decisions by the screens that take them (system windows, choice
    // menus); what the answers mean is each screen's.
    class CommandListener {
    public:
        virtual ~CommandListener() = default;
        virtual std::int32_t onDecide(GuiProduct* screen) = 0;
        virtual std::int32_t onCancel(GuiProduct* screen) = 0;
        virtual std::int32_t onThirdButton(GuiProduct* screen) = 0;
    };

    GuiProduct();
    // The same with a name (at most 15 characters kept).
    explicit GuiProduct(const char* name);
    virtual ~GuiProduct();
    GuiProduct(const GuiProduct&) = delete;
    GuiProduct& operator=(const GuiProduct&) = delete;

    // Slots 1-73: null unless the screen is of the slot's class.
    virtual GuiProduct* getAccessor(std::int32_t slot) {
        (void)slot;
        return nullptr;
    }
    // Item and shop list screens answer a code of their list state.
    virtual std::int32_t getListState() { return -1; }
    virtual void update(float ms);
    virtual void draw(std::int32_t pass);
    virtual void onManagerNotify(std::int32_t a, std::int32_t b, std::int32_t c) {
        (void)a, (void)b, (void)c;
    }
    virtual bool canTakeInput();
    virtual std::int32_t query78() { return 1; }
    virtual void open(bool immediate, bool withInput);
    virtual void close(bool immediate);
    virtual void activate();
    virtual void deactivate();
    virtual void enableInput(bool immediate);
    virtual void disableInput(bool immediate);
    virtual void onHook85(std::int32_t value) { (void)value; }
    virtual void getCursorRect(Vector* out);
    virtual void onActivate() {}
    virtual void onRefreshKeyGuide() {}
    virtual std::int32_t forwardToRoot(std::int32_t kind);
    virtual void updateOpening(float ms);
    // The opening of screens that loop once open: when no action plays under the root any more,
    // the root's action 1 (in) stops and 2 (loop) plays, and the screen is active.
    void updateLoopOpening();
    virtual void updateActive(float ms) { (void)ms; }
    virtual void updateClosing(float ms);
    virtual void updateClosed(float ms) { (void)ms; }
    virtual void dispatchInput();
    virtual std::int32_t query95() { return 1; }
    virtual void onEnterActive() {}
    virtual void onLeaveActive() {}

    // Sets or clears the focusable flag and has the manager recompute the focus.
    void setFocusable(bool on);
    bool isFocusCandidate() const;
    bool isHiddenForDraw() const;
    void getState(std::int32_t* out) const { *out = state_; }
    std::uint8_t stateByte() const { return state_; }
    bool isActive() const { return state_ == kActive; }
    // Subclasses call it from their update with the state their last update saw.
    void onStateChanged(const std::uint8_t* previous, HidListener* listener);
    // The main menu (or null) closes, or leaves through the zone while it is in its menu state.
    void closeOrLeaveMainMenu(GuiProduct* mainMenu, bool immediate);
    // The zone's state while a menu it opened stands (its main-menu state).
    static constexpr std::int32_t kZoneMainMenuIdle = 62;
    void setDrawLayer(std::uint32_t layer);
    void setDrawOrder(std::uint32_t tagOrder, std::uint32_t layer, bool option);
    // The effect leaves the renderer's own lists and is drawn by the screen's draw node, at its
    // front when first, keyed by value; an effect that is not an engine effect (or null) gives
    // an item that draws nothing.
    void addEffectItem(Varn::Kiva::Engine::Common::ISceneObject::IEffect* effect, std::int32_t value, bool first);
    // Every item of that effect and value goes.
    void removeEffectItems(Varn::Kiva::Engine::Common::ISceneObject::IEffect* effect, std::int32_t value);
    // The pause banner from the provider's first tree; an empty frame (one report) without one.
    void buildPauseBanner();
    void adoptRootTree();
    // Both stop the program without a draw node, or when already (not) attached.
    void attachDrawObject();
    void detachDrawObject();

    std::int32_t getId() const { return id_; }
    const FixedName& getName() const { return name_; }
    void setName(const char* name) { name_ = FixedName::fromText(name ? name : ""); }
    std::uint32_t flags() const { return flags_; }
    void setFlags(std::uint32_t bits, bool on) { flags_ = on ? flags_ | bits : flags_ & ~bits; }
    std::int32_t getParentId() const { return parentId_; }
    void setParentId(std::int32_t id) { parentId_ = id; }
    GuiComponent* getRoot() const { return root_; }
    // Takes ownership; the previous root is destroyed.
    void setRoot(GuiComponent* root);
    GuiResourceProvider* getProvider() const { return provider_; }
    void setProvider(GuiResourceProvider* provider) { provider_ = provider; }
    HidListener* getListener() const { return listener_; }
    std::uint32_t getHidId() const { return hidId_; }
    GuiDrawControllerObject* getDrawObject() const { return drawObject_; }
    std::uint32_t getDrawLayer() const { return drawLayer_; }
    std::uint32_t getTagOrder() const { return tagOrder_; }
    std::uint32_t holderCount() const { return holders_.count; }
    DrawControllerItemHolder* firstHolder() const;
    std::int32_t getDrawCount() const { return drawCount_; }
    std::int32_t kind = 0;
    Vector vector{0.0f, 0.0f, 0.0f, 1.0f};

    GuiProduct* newer() const { return static_cast<GuiProduct*>(next); }
    GuiProduct* older() const { return static_cast<GuiProduct*>(prev); }

protected:
    void setState(std::uint8_t state) { state_ = state; }
    // Input from the pad of hidId whatever the screen's state (a page that takes its pad itself).
    void attachListener(HidListener* listener, std::uint32_t hidId) {
        listener_ = listener;
        hidId_ = hidId;
    }
    // No input reaches the screen until it next becomes active.
    void detachListener() {
        listener_ = nullptr;
        hidId_ = kNoHidId;
    }
    // One more draw item of the screen: the renderer draws it in its own layer and calls draw
    // with its pass (filters draw a part of themselves at each of several depths).
    void addDrawItem(std::int32_t pass, std::uint32_t layer);

private:
    void writeTagOptions(DrawControllerItemHolder* holder);

    FixedName name_;
    std::uint32_t word_ = 0;
    GuiComponent* root_ = nullptr;
    std::uint32_t flags_ = kFlagFocusable | kFlagTagOption;
    std::uint8_t state_ = kConstructed;
    std::int32_t id_ = -1;
    std::int32_t parentId_ = -1;
    std::uint32_t words_[2] = {0, 0};
    std::int32_t drawCount_ = 0;
    GuiResourceProvider* provider_ = nullptr;
    std::uint32_t hidId_ = 0;
    HidListener* listener_ = nullptr;
    GuiDrawControllerObject* drawObject_ = nullptr;
    Gf::GfList holders_;
    std::uint32_t drawLayer_ = kDefaultDrawLayer;
    std::uint32_t tagOrder_ = 0;
};

}  // namespace vireo::gui
