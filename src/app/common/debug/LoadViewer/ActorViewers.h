// The actor pages: the world's engine actors one row each with model, motion, visibility,
// position and memory (ActorList), their memory summed by actor kind (ActorSize) and the
// character state machines with their latest states (CharFsmList); and what the row-list pages
// share, the row colour of a name. Rows are remade only when their number changes. Main
// thread, in the viewer pass.
#pragma once
#include <atomic>
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <app/common/debug/LoadViewer/DrawManager.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}
namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}
namespace vireo::scene {
class SceneActor;
}
namespace vireo::field::ai {
struct SchDebugString;
}

namespace vireo::debug::LoadViewer {

// The colour of a name's rows: the debug hash's bits from 20 up pick the hue, its two low bits
// the value (saturation one half), opaque; 0 (transparent black) for null.
std::uint32_t rowColor(const char* name);
// A character state's name padded to 14 columns (some names are longer); 14 blanks for a
// code without a name.
const char* stateName(std::int32_t code);

// The world the actor and camera pages read: the application's unless a test set one.
::Varn::Kiva::Engine::Common::ISceneObject::IWorld* viewerWorld();

// A list row: its text, colour and where it was last drawn.
template <std::uint32_t Size>
struct ListRow : ::Varn::Kiva::Engine::Memory::Object {
    char text[Size] = {};
    std::uint32_t color = 0;
    std::int32_t x = 0, y = 0;
};

// A row from the debug space (null when it cannot be had).
template <class Row>
Row* newRow() {
    return new (viewerSpace(), ::Varn::Kiva::Engine::Memory::MakeTag("Vireo.Debug.LoadViewer")) Row();
}

// Rows remade only when their number changes; a row the memory cannot hold ends the list.
template <class Row, std::size_t N>
void resizeRows(Row* (&rows)[N], std::int32_t& count, std::int32_t wanted) {
    if (count == wanted) return;
    for (std::int32_t i = 0; i < count; ++i) {
        delete rows[i];
        rows[i] = nullptr;
    }
    count = 0;
    while (count < wanted && (rows[count] = newRow<Row>()) != nullptr) ++count;
}

// Each row's 5 x 11 swatch in its colour where the row stands (x + 2, y + 14 + 12i).
template <class Row, std::size_t N>
void drawSwatches(Row* const (&rows)[N], std::int32_t count, std::int32_t x, std::int32_t y) {
    DrawManager* batch = DrawManager::get();
    if (batch == nullptr) return;
    for (std::int32_t i = 0; i < count; ++i) {
        rows[i]->x = x + 2;
        rows[i]->y = y + 14 + 12 * i;
        batch->fillRect(rows[i]->x, rows[i]->y, 5, 11, rows[i]->color);
    }
}

// The name an actor's rows show: the bound scene object's, else the actor's own.
struct ActorName {
    char text[17] = {};
    scene::SceneActor* owner = nullptr;
    explicit ActorName(::Varn::Kiva::Engine::Fw::SceneObject::Actor& actor);
};

// Where an actor stands: its position, its "trans" node's translation (0 without one), and
// its model's and its bound scene object's rotation about Y in degrees (0 without them).
struct ActorPlacement {
    ::Varn::Kiva::Engine::Math::Vector at{0, 0, 0, 1}, trans{0, 0, 0, 1};
    float rotY = 0, boundRotY = 0;
    ActorPlacement(::Varn::Kiva::Engine::Fw::SceneObject::Actor& actor, const scene::SceneActor* owner);
};

class ActorList : public Pane {
public:
    static constexpr std::int32_t kRowsPerPage = 40;
    static constexpr std::uint32_t kHighlight = 0xFF6464E0u;  // (224, 100, 100)
    using Row = ListRow<256>;
    ActorList();
    ~ActorList() override;
    void update() override;
    void drawFrame() override;
    void draw() override;
    std::int32_t rowCount() const { return rowCount_; }
    const Row* row(std::int32_t i) const { return i >= 0 && i < rowCount_ ? rows_[i] : nullptr; }
    std::int32_t highlighted = 0;
    std::int32_t page = 0;

private:
    void clearRows();
    Row* rows_[kRowsPerPage] = {};
    std::int32_t rowCount_ = 0;
    Row* header_ = nullptr;
    std::int32_t visible_ = 0;
};

class ActorSize : public Pane {
public:
    static constexpr std::int32_t kKinds = 10;
    ActorSize();
    ~ActorSize() override;
    void update() override;
    void draw() override;
};

class CharFsmList : public Pane {
public:
    static constexpr std::int32_t kMaxRows = 54;
    static constexpr std::int32_t kStates = 9;  // the current state and eight before it
    using Row = ListRow<512>;
    CharFsmList();
    ~CharFsmList() override;
    void update() override;
    void drawFrame() override;
    void draw() override;
    std::int32_t rowCount() const { return rowCount_; }
    const Row* row(std::int32_t i) const { return i >= 0 && i < rowCount_ ? rows_[i] : nullptr; }
    // Whether an actor of that name with that many schedulers has a row.
    static bool listed(const char* name, std::int32_t schedulers);

private:
    void clearRows();
    Row* rows_[kMaxRows] = {};
    std::int32_t rowCount_ = 0;
    Row* header_ = nullptr;
    std::int32_t counted_ = 0;
};

// One field NPC by index: its names, schedule, AI and mission data, the day grid of its
// schedule, and a marker at its place in the 3-D view. The marker is drawn by a node of the
// frame task table (row 77, the main thread's slot) from the position the page's draw leaves.
class MissionLoadViewer : public Pane {
public:
    static constexpr std::int32_t kNpcCount = 1350;
    static constexpr std::int32_t kTaskRow = 77;
    static constexpr std::uint32_t kOrangeRed = 0xFF0045FFu;  // (255, 69, 0)
    MissionLoadViewer();
    ~MissionLoadViewer() override;
    void update() override;
    void draw() override;
    // The marker drawer of the task node: draws the requested marker once and clears the
    // request. Any thread.
    void drawMarker();
    bool markerRequested() const { return requested_.load(std::memory_order_acquire) != 0; }
    const ::Varn::Kiva::Engine::Common::TaskNode& taskNode() const { return task_; }
    // The schedule block at (x, y): title, legend, hour ruler and the 48 half-hour marks with
    // the current time's marks drawn over in orange-red.
    static void drawSchedule(const field::ai::SchDebugString& schedule, std::int32_t x, std::int32_t y,
                             std::int32_t hour, std::int32_t minute);
    std::int32_t npcIndex = 0;
    // The position the last marker was drawn at (for tests) and how many were drawn.
    ::Varn::Kiva::Engine::Math::Vector lastMarker{0, 0, 0, 1};
    std::atomic<std::int32_t> markersDrawn{0};

private:
    ::Varn::Kiva::Engine::Common::TaskNode task_;
    ::Varn::Kiva::Engine::Math::Vector marker_{0, 0, 0, 1};
    std::atomic<std::uint32_t> requested_{0};
};

namespace testing {
// The world the actor and camera pages read instead of the application's (null: the
// application's again).
void setWorld(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world);
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
