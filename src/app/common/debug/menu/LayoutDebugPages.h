// The layout debug pages: a browser of the map's layout instances by category that draws,
// while its window shows, a cross, the name and, on request, the status and details of every
// instance of the chosen category near the camera (or only the selected one); its two list
// pages; and the attribute and physics pages, which hand the layout world's drawing
// notification to a drawer they own. The browser listens to the layout world only while its
// window shows (never in the product, where no window is given a page). The draw pass runs on
// the thread of the world's drawing notifications and changes only the selected instance's
// display switches and the page's own state.
#pragma once
#include <app/common/debug/menu/DebugMenuPage.h>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutObject.h>

#include <atomic>
#include <cstdint>

namespace vireo::scene::Layout {
class VireoLayoutInstanceObject;
}

namespace vireo::DebugMenu {

namespace LayLayout = ::Varn::Kiva::Engine::Lay::Calyra::Layout;

// What the attribute and physics pages draw through; deleted by its page.
class LayoutDebugDrawer {
public:
    virtual ~LayoutDebugDrawer() = default;
    virtual void draw() = 0;
};

class DebugMenuPageLayAttribute : public DebugMenuPage, public LayLayout::ILayoutWorldListener {
public:
    static constexpr std::uint8_t kFlagDraw = 1u << 0;
    ~DebugMenuPageLayAttribute() override;
    void OnBeforeUpdate(const std::uint32_t*) override {}
    void OnAfterUpdate(const std::uint32_t*) override {}
    void OnAfterPrepareDisplay() override {}
    // Draws while the drawer exists and flag bit 0 is set.
    void OnAfterDisplay() override;
    void OnLayoutRemoved(LayLayout::ILayoutWorld*, LayLayout::ILayoutManager*) override {}
    // The drawer goes with the world.
    void OnWorldDestroyed(LayLayout::LayoutWorld*) override;

    LayoutDebugDrawer* drawer = nullptr;  // owned; none is made in this build
    float value = 20.0f;
    std::uint8_t flags = 1u << 2;
};

// The physics debug-draw switch (0 at start).
extern std::atomic<std::uint8_t> gPhysicsDebugDraw;

class DebugMenuPagePhysicsMain : public DebugMenuPage, public LayLayout::ILayoutWorldListener {
public:
    ~DebugMenuPagePhysicsMain() override;
    void OnBeforeUpdate(const std::uint32_t*) override {}
    void OnAfterUpdate(const std::uint32_t*) override {}
    void OnAfterPrepareDisplay() override {}
    // Draws while the drawer exists and the physics switch is on.
    void OnAfterDisplay() override;
    void OnLayoutRemoved(LayLayout::ILayoutWorld*, LayLayout::ILayoutManager*) override {}
    void OnWorldDestroyed(LayLayout::LayoutWorld*) override;

    LayoutDebugDrawer* drawer = nullptr;  // owned; none is made in this build
};

// One row of the browser's categories: a layout object type, a sub-type (-1 any) and a name.
struct LayCategoryRow {
    std::int32_t type;
    std::int32_t subType;
    const char* name;
};
constexpr std::int32_t kLayCategoryCount = 62;
const LayCategoryRow& layCategoryRow(std::int32_t row);  // row 0 ("off") outside 0-61

struct LayMainState {
    static constexpr std::uint8_t kRequestRegistered = 1u << 0;
    static constexpr std::uint8_t kRequestVisibility = 1u << 1;
    static constexpr std::uint8_t kRequestSecondDisplay = 1u << 2;
    static constexpr std::uint8_t kRequestPrintRecord = 1u << 3;
    static constexpr std::uint8_t kRequestDetails = 1u << 4;

    LayMainState() {
        for (std::int32_t& s : selection) s = -1;
    }
    std::int32_t category = 0;   // 0 is "off"
    std::int32_t drawRange = 5;  // in units of 10 world units
    std::int32_t pendingStep = 0;
    std::int32_t selection[kLayCategoryCount];
    std::uint8_t requests = 0;
    std::int32_t blockMap = 0;          // 1: draw the block map (the draw-environment list sets it)
    std::int32_t visibilityValue = 1;   // what request bit 1 sets
    std::int32_t reserved0 = -1;
    std::int32_t reserved1 = 0;
    std::uint8_t reserved2 = 255;
};

// Where the draw pass draws: the default goes to the debug drawing; tests record.
class LayDrawSink {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    virtual ~LayDrawSink() = default;
    virtual void cross(const Vector& position, float size, const float colour[4]) = 0;
    virtual void text(float x, float y, std::uint32_t colour, const char* text) = 0;
    virtual void line(const Vector& p0, const Vector& p1, const float colour[4]) = 0;
    // A position on screen; false when it is not in front of the camera.
    virtual bool project(const Vector& position, float out[2]) = 0;
    // The camera's position; false without a camera.
    virtual bool camera(Vector* out) = 0;
    // A frame on the screen (the block map's cells).
    virtual void rectangle(float x0, float y0, float x1, float y1, const float colour[4]) {}
    // A circle in the plane through centre spanned by the two axes (their lengths the radii).
    virtual void circle(const Vector& centre, const Vector& axisA, const Vector& axisB, const float colour[4]);
};

// What the draw pass reads of an instance's engine side for its details: the default reads
// the engine's layout instance (its base object and property) and the sound layout; tests
// give their own.
class LayInstanceDetails {
public:
    using Instance = scene::Layout::VireoLayoutInstanceObject;
    using SoundObject = ::Varn::Kiva::Engine::Sd::Layout::SoundLayoutObject;
    struct EffectState {
        bool shown = false, playing = false, waiting = false, ended = false;
    };
    virtual ~LayInstanceDetails() = default;
    // A sound instance's object on the sound layout; false without one.
    virtual bool sound(const Instance& instance, SoundObject* out);
    // A trigger box's shape kind; -1 without its base object.
    virtual std::int32_t triggerShape(const Instance& instance);
    // An effect instance's controller; false without one.
    virtual bool effect(const Instance& instance, EffectState* out);
    // A background chip's model: its motion speed and its playing motion layers (number, the
    // motion's name, "" when it has none, and play time, at most kChipLayers of them); false
    // without a model.
    static constexpr std::int32_t kChipLayers = 16;
    struct ChipState {
        float speed = 0.0f;
        std::int32_t playing = 0;
        struct Layer {
            std::int32_t number;
            float time;
            char name[16];
        } layers[kChipLayers] = {};
    };
    virtual bool chip(const Instance& instance, ChipState* out);
    // A background chip's model node "trans" in the world (w 1); false when the model has none.
    virtual bool chipNode(const Instance& instance, float out[4]);
};

// "debug_menu_kiva_lay". Its items (operation 0 previous, 1 next, 2 decide, by item index):
// 0 category, 1 draw range (1-100), 2 selection step (decide: no selection), 3 visibility
// request (previous hides, next shows, decide as last asked), 4 second-display request,
// 5 print request, 6 details on/off, 7 instance list, 8 the block map's list; then the row
// that names the selected instance.
class DebugMenuPageLayMain : public DebugMenuPage, public LayLayout::ILayoutWorldListener {
public:
    static constexpr const char* kWindow = "debug_menu_kiva_lay";
    static constexpr const char* kNameItem = "dflag.lay.DrawInstanceName";
    static constexpr std::int32_t kItemCount = 9;
    static constexpr std::int32_t kInstanceLimit = 32767;
    // The instance list window's rows at most.
    static constexpr std::int32_t kListLimit = 200;
    static constexpr float kTextStep = 16.0f;
    // The block map's cells on the screen: its top left corner and a cell's side.
    static constexpr float kBlockMapLeft = 40.0f, kBlockMapTop = 200.0f, kBlockCell = 12.0f;

    // The item keys and their labels, by index.
    static const char* itemKey(std::int32_t item);
    static const char* itemLabel(std::int32_t item);

    ~DebugMenuPageLayMain() override;
    std::int32_t onKey(std::int32_t operation, std::intptr_t item, std::intptr_t value) override;
    void onOpen() override;   // registers the listener with the layout world, writes the labels
    void onClose() override;  // and takes it out again
    void onChange() override { writeLabels(); }
    // Back from a list window: its choice shows.
    void onActivate() override { writeLabels(); }
    // Every item's label with its value ("Category@_Pos:KEYFRAME@s5").
    void writeLabels();
    // The instance list window over the category's sorted instances of the row's sub-type,
    // each entry its position in the sorted list; built again each time. False without a
    // layout manager or a kit.
    bool buildInstanceList();
    void OnBeforeUpdate(const std::uint32_t*) override {}
    void OnAfterUpdate(const std::uint32_t*) override {}
    void OnAfterPrepareDisplay() override {}
    void OnAfterDisplay() override { drawPass(); }
    void OnLayoutRemoved(LayLayout::ILayoutWorld*, LayLayout::ILayoutManager*) override { unregister(); }
    void OnWorldDestroyed(LayLayout::LayoutWorld*) override {}

    // Takes the listener out of the world when it is in (bit 0) and clears the list globals.
    void unregister();
    void drawPass();
    // The status line and the details of the instance's type (request bit 4).
    void drawDetails(LayDrawSink& out, scene::Layout::VireoLayoutInstanceObject& instance, const float colour[4]);
    // The block map of step 9 over the engine layout's loaded blocks (null: nothing).
    void drawBlockMap(LayDrawSink& out, LayLayout::ILayoutManager* layout);
    // One text line at the text position, formatted with a bound and cut to 255 bytes; the
    // position then moves 16 pixels down.
    void printText(std::uint32_t colour, const char* format, ...) __attribute__((format(printf, 3, 4)));

    LayMainState state;
    LayDrawSink* sink = nullptr;  // null: the debug drawing
    LayInstanceDetails* details = nullptr;  // null: the engine's instances
    float textX = 0.0f, textY = 0.0f;
};

// The list pages: operation 7 (an entry chosen) takes the entry and closes the list window.
class DebugMenuPageLayMainSelectInstance : public DebugMenuPage {
public:
    static constexpr const char* kWindow = "debug_menu_kiva_lay_inst_list";
    std::int32_t onKey(std::int32_t operation, std::intptr_t value, std::intptr_t) override;
};
class DebugMenuPageLayMainSelectDrawEnv : public DebugMenuPage {
public:
    static constexpr const char* kWindow = "debug_menu_kiva_lay_denv_list";
    std::int32_t onKey(std::int32_t operation, std::intptr_t value, std::intptr_t) override;
};
// The list globals: the chosen instance entry (-1 none; the next draw pass selects it) and
// the value waiting for a draw-environment choice (null: none).
extern std::int32_t gLayChosenInstance;
extern std::int32_t* gLayDrawEnvTarget;
// The draw-environment list's entries: the block map off and on.
constexpr std::int32_t kLayDrawEnvCount = 2;
const char* layDrawEnvName(std::int32_t value);

DebugMenuPageLayMain& layMainPage();
DebugMenuPageLayMainSelectInstance& layInstanceListPage();
DebugMenuPageLayMainSelectDrawEnv& layDrawEnvListPage();
DebugMenuPageLayAttribute& layAttributePage();
DebugMenuPagePhysicsMain& physicsMainPage();

}  // namespace vireo::DebugMenu
