/*
 * Draws layout instances over the running scene and lets debug menu windows pick, filter and
 * change them. Key handling mostly records wishes in the browser's state (category, range, pending
 * step, request bits); the draw pass reads them later, when it has the camera and the sorted
 * instance list, and applies them to the selected instance. The two list windows answer through
 * globals: one leaves an index for the draw pass, the other writes through a pointer set just
 * before it is opened. Opening the browser registers it with the layout world, and closing or
 * destroying it takes it off again and drops both globals. The attribute and physics pages are
 * simpler: each owns a drawer that is deleted with the page or with the layout world.
 */
#include <app/common/debug/menu/LayoutDebugPages.h>

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/debug_terminal/Shell.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/TriggerBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/VfxBaseObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultModelObject.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/PageController.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo::DebugMenu {

// Read with relaxed ordering before the physics drawer runs, so it carries the on/off choice alone
// and orders no other memory. Data that must be visible along with the switch needs its own
// synchronisation.
std::atomic<std::uint8_t> gPhysicsDebugDraw{0};
// An index into the sorted list of the category's type, or -1 when no choice is waiting. The
// instance list page sets it, the next draw pass that gets a list takes it over and puts -1 back.
std::int32_t gLayChosenInstance = -1;
// Borrowed pointer to the value that the next choice in the draw-environment list will overwrite,
// or null. It points into the browser's state, which is why unregister() clears it before that
// state can go away.
std::int32_t* gLayDrawEnvTarget = nullptr;

namespace {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace LayDefaultDw = ::Varn::Kiva::Engine::Lay::Default::External::Dw;
using Instance = scene::Layout::VireoLayoutInstanceObject;
using Vector = ::Varn::Kiva::Engine::Math::Vector;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

// These values are compared with an instance's base object type and also stored as the type of the
// category rows, so both uses must keep the same numbering.
constexpr std::int32_t kTypeChip = 1, kTypeMarker = 5, kTypeSound = 6, kTypeTrigger = 8, kTypeCollision = 9,
                       kTypeEffect = 15, kTypeCubeMap = 17;
namespace SdL = ::Varn::Kiva::Engine::Sd::Layout;
using SoundObject = SdL::SoundLayoutObject;

// The rows: "off", then each family's row of any sub-type followed by one row per sub-type.
struct CategoryTable {
    LayCategoryRow rows[kLayCategoryCount];
    // Built at compile time. Writing more rows than the array holds is then a compile error, and
    // writing fewer leaves zeroed rows at the end, which the assertion below the table catches.
    constexpr CategoryTable() : rows{} {
        constexpr const char* markers[] = {"Pos:PLAYERENTRY", "Pos:ENEMYENTRY",      "Pos:OBJECTENTRY", "Pos:NPCENTRY",
                                           "Pos:BATTLEPOSITION", "Pos:POSITION",     "Pos:HOMEPOSITION",
                                           "Pos:PARTYCHARAENTRY", "Pos:AIRPATH",     "Pos:FIELDROUTE", "Pos:KEYFRAME",
                                           "Pos:AUTOENCOUNT", "Pos:ACTIONCIRCLE",    "Pos:INTEREST",   "Pos:GENERAL",
                                           "Pos:FAOBJECT"};
        constexpr const char* triggers[] = {
            "Tri:TRIGGER",        "Tri:SCRIPT",          "Tri:AC",             "Tri:BATTLESPACE",
            "Tri:TERRITORY",      "Tri:AREAACTIVATE",    "Tri:CAMERACHANGE",   "Tri:ZONEJUMP",
            "Tri:MAPLOAD",        "Tri:JUMP",            "Tri:EVENTPRIORREAD", "Tri:EVENTSTART",
            "Tri:CHARAREADCHANGE", "Tri:EVENTSCRIPT",    "Tri:JUMPMANAGEMENT", "Tri:TREASURE",
            "Tri:SAVEPOINT",      "Tri:TRIGGERGATE",     "Tri:TERRITORYGATE",  "Tri:ACTIONCINEMA",
            "Tri:AUTODOOR",       "Tri:MISSION",         "Tri:EVENTSTARTVOLUME", "Tri:RAILCAMERASWITCH",
            "Tri:MAPAREAINFORMATION", "Tri:MINIGAME",    "Tri:ANNALISGATE",    "Tri:TELEPOSTONE",
            "Tri:LIVECAMERA"};
        constexpr const char* collisions[] = {"Col:CAMERABLOCK", "Col:BOXSYNC", "Col:ALLSYNC", "Col:MAPCOLLISION"};
        // Families with a single row. They get sub-type -1 in the loop at the end, which accepts
        // instances of any sub-type.
        struct Single {
            std::int32_t type;
            const char* name;
        };
        constexpr Single singles[] = {{11, "Attribute"}, {13, "ScreenEnv"}, {17, "CubeMap"}, {10, "Occlusion"},
                                      {1, "BGChip"},     {4, "Light"},      {6, "SE"},       {15, "VFX"},
                                      {16, "Null"}};
        // The running index gives each row its number, and the browser's category is that number.
        // Row 0 is "off", 1 is "PositionMarker", 2 to 17 its sub-types, 18 is "TriggerBox", 19 to
        // 47 its sub-types, 48 to 52 the collision rows and 53 to 61 the single ones. Row 20 is
        // thus "Tri:SCRIPT", sub-type 1.
        std::int32_t n = 0;
        // Type -1 is not meant for a search: the draw pass and the list builder both test for a
        // category above 0 before they collect instances.
        rows[n++] = {-1, -1, "off"};
        rows[n++] = {kTypeMarker, -1, "PositionMarker"};
        for (std::int32_t i = 0; i < 16; ++i) rows[n++] = {kTypeMarker, i, markers[i]};
        rows[n++] = {kTypeTrigger, -1, "TriggerBox"};
        for (std::int32_t i = 0; i < 29; ++i) rows[n++] = {kTypeTrigger, i, triggers[i]};
        rows[n++] = {kTypeCollision, -1, "CollisionBox"};
        for (std::int32_t i = 0; i < 4; ++i) rows[n++] = {kTypeCollision, i, collisions[i]};
        for (const Single& s : singles) rows[n++] = {s.type, -1, s.name};
    }
};
constexpr CategoryTable kCategories;
static_assert(kCategories.rows[kLayCategoryCount - 1].type == 16, "62 rows, Null last");

// Names of game instances come from layout data: none reads as "".
const char* nameOf(const Instance* instance) {
    // Covers a null instance as well as a null name, so sorting, printing and label code can pass
    // the result straight to strcmp or a %s.
    const char* name = instance != nullptr ? instance->getInstanceName() : nullptr;
    return name != nullptr ? name : "";
}

// The highest sub-type of the families that have rows per sub-type; -1 for the others.
std::int32_t lastSubType(std::int32_t type) {
    // The limits mirror the loops that fill the category table (16, 29 and 4 rows). A sub-type
    // added there has to be added here too, or matches() keeps rejecting its instances.
    switch (type) {
        case kTypeMarker: return 15;
        case kTypeTrigger: return 28;
        case kTypeCollision: return 3;
        default: return -1;
    }
}

// Sub-types come from layout data: one outside its family's rows is never drawn.
bool matches(const Instance* instance, const LayCategoryRow& row) {
    // The type itself is not compared, so the caller must pass instances collected for row.type.
    // For a marker of sub-type 16, last is 15 and the instance is refused even by the
    // "PositionMarker" row. For a sound, last is -1, no range is checked and the row's -1 accepts
    // it.
    if (instance == nullptr) return false;
    const std::int32_t kind = instance->getBaseObjectParamKind(), last = lastSubType(row.type);
    if (last >= 0 && (kind < 0 || kind > last)) return false;
    return row.subType < 0 || kind == row.subType;
}

// Takes the colour from the row's name, so a category keeps its colour without a table. Bits 16-23
// of the hash become red, 8-15 green and 0-7 blue; a hash of 0x00FF8000 gives 1.0, about 0.5 and
// 0. The top byte is dropped.
void colourOf(const char* name, float out[4]) {
    const std::uint32_t h = debug::terminal::hashDebugName(name);
    out[0] = float((h >> 16) & 0xFF) / 255.0f;
    out[1] = float((h >> 8) & 0xFF) / 255.0f;
    out[2] = float(h & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

// The draw pass runs in the layout world's notification, outside the frame's scene: its
// shapes go, projected, onto the frame's line list, which is drawn with the frame's texts.
class DebugDrawSink : public LayDrawSink {
public:
    // The size is the full length of each of the three lines, so a size of 1 reaches 0.5 to either
    // side of the point along the world axes.
    void cross(const Vector& p, float size, const float colour[4]) override {
        const float h = size * 0.5f;
        line(Vector(p.x - h, p.y, p.z, 1.0f), Vector(p.x + h, p.y, p.z, 1.0f), colour);
        line(Vector(p.x, p.y - h, p.z, 1.0f), Vector(p.x, p.y + h, p.z, 1.0f), colour);
        line(Vector(p.x, p.y, p.z - h, 1.0f), Vector(p.x, p.y, p.z + h, 1.0f), colour);
    }
    void text(float x, float y, std::uint32_t colour, const char* t) override { debug::DebugDraw::drawText(x, y, colour, t); }
    // A line is drawn only when both ends project. There is no clipping: if one end has no screen
    // position the whole line is left out, so large shapes can lose some of their edges near the
    // view's border.
    void line(const Vector& p0, const Vector& p1, const float colour[4]) override {
        float a[2], b[2];
        if (project(p0, a) && project(p1, b)) debug::DebugDraw::addScreenLine(a[0], a[1], b[0], b[1], colour);
    }
    // Without a scene the answer is false, the same as for a point that can't be projected, so
    // callers have one failure case to handle.
    bool project(const Vector& p, float out[2]) override {
        scene::Scene* world = scene::Scene::getInstance();
        return world != nullptr && world->projectToScreen(out, p, 0.0f, 0.0f) != 0;
    }
    // The corners are screen coordinates already, unlike those of line(), and go to the line list
    // without projection.
    void rectangle(float x0, float y0, float x1, float y1, const float colour[4]) override {
        debug::DebugDraw::addScreenLine(x0, y0, x1, y0, colour);
        debug::DebugDraw::addScreenLine(x1, y0, x1, y1, colour);
        debug::DebugDraw::addScreenLine(x1, y1, x0, y1, colour);
        debug::DebugDraw::addScreenLine(x0, y1, x0, y0, colour);
    }
    // The position is the translation row of the camera matrix. On false the output is left alone,
    // and the draw pass then collects no instances, since it could not measure distances.
    bool camera(Vector* out) override {
        scene::Scene* world = scene::Scene::getInstance();
        if (world == nullptr) return false;
        Matrix44 m;
        world->getCameraMatrix(m);
        *out = m.row[3];
        return true;
    }
};

// The box's unit cube -0.5..0.5 into the world; false for a box that has no inverse.
bool boxPlacement(const Instance& instance, Matrix44* place) { return instance.getBoxMatrix().inverseGeneral(*place); }

// The w of 1 makes the matrix's translation count, so the result is a point in the world.
Vector placed(const Matrix44& place, float x, float y, float z) {
    Vector out;
    place.transformPoint(out, Vector(x, y, z, 1.0f));
    return out;
}

// The w of 0 marks the result as a direction. Subtracting the placed centre from a placed point
// removes the translation and leaves a half axis of the box with its rotation and scale.
Vector minus(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

// The trigger shapes in the box: a sphere as its three great circles, a cylinder (upright) as
// its end circles and four sides.
void sphereInBox(LayDrawSink& out, const Matrix44& place, const float colour[4]) {
    // x, y and z are the box's half axes in the world. They may differ in length, in which case
    // the three circles come out as ellipses that fill the box.
    const Vector c = placed(place, 0, 0, 0), x = minus(placed(place, 0.5f, 0, 0), c),
                 y = minus(placed(place, 0, 0.5f, 0), c), z = minus(placed(place, 0, 0, 0.5f), c);
    out.circle(c, x, y, colour);
    out.circle(c, x, z, colour);
    out.circle(c, y, z, colour);
}

void cylinderInBox(LayDrawSink& out, const Matrix44& place, const float colour[4]) {
    // Each end gets its own centre, and its radii are measured from that centre at the same
    // height, so the circle lies in the plane of the box's end face.
    for (float end : {-0.5f, 0.5f}) {
        const Vector c = placed(place, 0, end, 0);
        out.circle(c, minus(placed(place, 0.5f, end, 0), c), minus(placed(place, 0, end, 0.5f), c), colour);
    }
    // The x and z offsets of the four side lines. They are the points where the end circles touch
    // the middles of the box's side faces, so the lines meet the circles.
    const float sides[4][2] = {{0.5f, 0}, {-0.5f, 0}, {0, 0.5f}, {0, -0.5f}};
    for (const auto& side : sides)
        out.line(placed(place, side[0], -0.5f, side[1]), placed(place, side[0], 0.5f, side[1]), colour);
}

// A sphere about a point as its three great circles.
void sphereAt(LayDrawSink& out, const Vector& c, float r, const float colour[4]) {
    // Radii along the world axes, all of length r. Unlike sphereInBox() this takes no box matrix,
    // so the result is not rotated or stretched.
    const Vector x(r, 0, 0, 0), y(0, r, 0, 0), z(0, 0, r, 0);
    out.circle(c, x, y, colour);
    out.circle(c, x, z, colour);
    out.circle(c, y, z, colour);
}

// A plan's outline, and the outlines raised by the height above and lowered by the one
// below, joined at the corners.
void planOutline(LayDrawSink& out, const SoundObject& o, const float colour[4]) {
    // Offsets in y for the three outlines: the plan itself, the raised one and the lowered one.
    // heights[1] is a depth counted downwards, hence the minus sign; heights of 3 and 2 give
    // offsets of 0, 3 and -2.
    const float up[3] = {0.0f, o.heights[0], -o.heights[1]};
    for (float dy : up)
        for (int i = 0; i < 4; ++i) {
            // The modulo joins corner 3 back to corner 0, so each outline is closed with four
            // lines.
            const Vector& a = o.corners[i];
            const Vector& b = o.corners[(i + 1) % 4];
            out.line(Vector(a.x, a.y + dy, a.z, 1.0f), Vector(b.x, b.y + dy, b.z, 1.0f), colour);
        }
    // One vertical line per corner runs from the raised outline to the lowered one and crosses the
    // plan on its way.
    for (const Vector& a : o.corners)
        out.line(Vector(a.x, a.y + o.heights[0], a.z, 1.0f), Vector(a.x, a.y - o.heights[1], a.z, 1.0f), colour);
}

// Indexed by the sound object's kind; drawDetails() checks the range before it looks a name up. A
// name too few would leave a null entry at the end that this check doesn't notice.
constexpr const char* kSoundKindNames[SoundObject::kKindCount] = {
    "Null ", "Ambient ", "Direction ", "Point ", "PointDir ", "Line ", "PolyLine", "Surface", "BoardObstruction ",
    "BoxObstruction", "AmbientBlend", "BoxExtController"};

// The source of instance details used when the page's own details pointer is null. Both the draw
// pass and drawDetails() fall back to it.
LayInstanceDetails gEngineDetails;

// Turns the block's predicate search into a test for one given object, by address. It borrows the
// pointer and is needed just for the duration of the search.
class SameInstance : public LayLayout::ILayoutInstanceObjectPredicate {
public:
    explicit SameInstance(const LayLayout::ILayoutInstanceObject* wanted) : wanted_(wanted) {}
    bool Test(LayLayout::ILayoutInstanceObject* instance) override { return instance == wanted_; }

private:
    const LayLayout::ILayoutInstanceObject* wanted_;
};

// The index among the layout's loaded blocks (as the block map numbers them) of the block
// that holds the instance's engine instance; 0 when none does.
std::uint32_t mapBlockOf(LayLayout::ILayoutManager* layout, const Instance& instance) {
    LayLayout::ILayoutInstanceObject* engine = instance.getLayoutInstance();
    if (layout == nullptr || engine == nullptr) return 0;
    // Asks each loaded block in turn and stops at the first that knows the object. Null blocks are
    // skipped but still count in the index, which keeps it equal to the one the block map prints.
    SameInstance same(engine);
    const std::int32_t loaded = layout->GetLoadedBlockCount();
    for (std::int32_t i = 0; i < loaded; ++i)
        if (LayLayout::ILayoutBlock* b = layout->GetLoadedBlock(i); b != nullptr && b->FindInstanceObject(&same) != nullptr)
            return std::uint32_t(i);
    return 0;
}

void boxOutline(LayDrawSink& out, const Instance& instance, const float colour[4]) {
    Matrix44 place;
    // A box matrix without an inverse has no placement in the world, so nothing is drawn for it.
    if (!boxPlacement(instance, &place)) return;
    Vector corners[8];
    for (std::int32_t i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the corner number choose the sign of x, y and z. Corner 5, binary
        // 101, is (0.5, -0.5, 0.5).
        const Vector unit((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 1.0f);
        place.transformPoint(corners[i], unit);
    }
    // Two corners share an edge when their numbers differ in one bit. Drawing from the corner that
    // has the bit clear gives each of the 12 edges once; corner 5 has only bit 1 clear and so
    // draws the single edge to corner 7.
    for (std::int32_t i = 0; i < 8; ++i)
        for (std::int32_t bit = 1; bit < 8; bit <<= 1)
            if ((i & bit) == 0) out.line(corners[i], corners[i | bit], colour);
}

// Keeps the low 32 bits of the address to fit the log's eight hex digits. With 64-bit pointers
// this is a label for telling textures apart and can't be turned back into a pointer.
std::uint32_t slotWord(const void* texture) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(texture) & 0xFFFFFFFFu);
}

// The type's instances into list, sorted by name (C string order); how many.
std::int32_t collectSorted(const scene::Layout::VireoLayoutManager& manager, std::int32_t type, Instance** list,
                           std::int32_t capacity) {
    const std::int32_t n = manager.collectInstances(type, list, capacity);
    // The sort is stable so that instances with equal names keep their collection order.
    // Selections are indexes into this order: the list window and the draw pass both call this
    // with the same type and limit, and an index means the same instance in both as long as the
    // set of instances stays the same.
    std::stable_sort(list, list + n,
                     [](const Instance* a, const Instance* b) { return std::strcmp(nameOf(a), nameOf(b)) < 0; });
    return n;
}

// The position in this table is the item number that onKey() and writeLabels() switch on, and the
// labels below follow the same order. Moving an entry means changing all of these together.
constexpr const char* kItemKeys[DebugMenuPageLayMain::kItemCount] = {
    "dflag.lay.Category", "dflag.lay.DrawRange",  "dflag.lay.Select",       "dflag.lay.Visible",
    "dflag.lay.SecondDisplay", "dflag.lay.PrintRecord", "dflag.lay.Details", "dflag.lay.InstanceList",
    "dflag.lay.DrawEnv"};
constexpr const char* kItemLabels[DebugMenuPageLayMain::kItemCount] = {
    "Category", "DrawRange", "Select", "Visible", "SecondDisplay", "PrintRecord", "Details", "InstanceList",
    "BlockMap"};
// Indexed by the browser's blockMap value, which the draw-environment list sets; 0 is "Off" and
// leaves the map undrawn.
constexpr const char* kDrawEnvNames[kLayDrawEnvCount] = {"Off", "On"};

void printCubeMap(const Instance& instance) {
    debugPrintf("--------------------------------------\n");
    debugPrintf("name: %s\n", nameOf(&instance));
    for (std::int32_t slot = 0; slot < 2; ++slot) {
        if (instance.cubeMapTextures[slot] != nullptr)
            debugPrintf("slot%d: 0x%08X\n", int(slot), slotWord(instance.cubeMapTextures[slot]));
        else
            debugPrintf("slot%d: <none>\n", int(slot));
    }
    debugPrintf("fade: %g sec\n\n", double(instance.cubeMapFade));
}

}  // namespace

// Each point is centre + a cos t + b sin t, so the curve starts at centre + a and passes centre +
// b a quarter turn later, at step 6 of 24. The two vectors need be neither equal in length nor at
// right angles; the result is then an ellipse. The last step returns to the start up to rounding.
void LayDrawSink::circle(const Vector& centre, const Vector& a, const Vector& b, const float colour[4]) {
    constexpr int kSegments = 24;
    Vector previous(centre.x + a.x, centre.y + a.y, centre.z + a.z, 1.0f);
    for (int i = 1; i <= kSegments; ++i) {
        const float t = 6.2831853f * float(i) / float(kSegments), ca = std::cos(t), sa = std::sin(t);
        const Vector next(centre.x + a.x * ca + b.x * sa, centre.y + a.y * ca + b.y * sa, centre.z + a.z * ca + b.z * sa,
                          1.0f);
        line(previous, next, colour);
        previous = next;
    }
}

namespace {
// The instance's engine-side property as P, or null.
template <class P>
P* engineProperty(const Instance& instance) {
    // dynamic_cast gives null for a null pointer and for a property of another kind, so callers
    // learn of a missing engine instance, a missing property and a wrong type through one null
    // check.
    LayLayout::ILayoutInstanceObject* engine = instance.getLayoutInstance();
    return engine ? dynamic_cast<P*>(engine->GetProperty()) : nullptr;
}
}  // namespace

bool LayInstanceDetails::sound(const Instance& instance, SoundObject* out) {
    auto* property = engineProperty<LayLayout::ISEInstanceObjectProperty>(instance);
    SdL::LayoutManager* manager = ::Varn::Kiva::Engine::Sd::SoundSystem::GetLayoutManager();
    // A negative page id means there is no page to read, so the controller is not built. A true
    // result also needs the object to be found on that page.
    if (property == nullptr || manager == nullptr || property->GetSoundPageId() < 0) return false;
    return SdL::PageController(property->GetSoundPageId(), manager).ReadLayoutObject(property->GetSoundObjectId(), out);
}

std::int32_t LayInstanceDetails::triggerShape(const Instance& instance) {
    LayLayout::ILayoutInstanceObject* engine = instance.getLayoutInstance();
    // The cast yields null for a base object that is no trigger box, so -1 covers that case as
    // well as a missing engine instance. drawDetails() draws no shape for -1.
    auto* box = engine ? dynamic_cast<LayLayout::ITriggerBoxBaseObject*>(engine->GetBaseObject()) : nullptr;
    return box ? std::int32_t(box->GetShapeKind()) : -1;
}

bool LayInstanceDetails::effect(const Instance& instance, EffectState* out) {
    auto* property = engineProperty<LayLayout::IVfxInstanceObjectProperty>(instance);
    Lay::External::ILayEffectManipulator* controller = property ? property->GetEffectManipulator() : nullptr;
    // On false the output has not been written, so the caller must not read it.
    if (controller == nullptr) return false;
    // The manipulator answers its effect's visibility by IsFinished, its playing, start delay
    // and end by its queries 9, 10 and 11.
    out->shown = controller->IsFinished();
    out->playing = controller->Query9();
    out->waiting = controller->Query10();
    out->ended = controller->Query11();
    return true;
}

bool LayInstanceDetails::chip(const Instance& instance, ChipState* out) {
    auto* property = engineProperty<LayLayout::IBGModelInstanceObjectProperty>(instance);
    Lay::Display::ILayoutDrawable* model = property ? property->GetDrawable() : nullptr;
    if (model == nullptr) return false;
    out->speed = model->GetMotionControllerValue();
    // playing is both the count of filled layers and the next free slot. Motions that are not
    // playing are skipped, so the layers are packed while number keeps the motion's own index: if
    // just motion 1 of three plays, layers[0].number is 1.
    out->playing = 0;
    const std::int32_t motions = model->GetMotionHandleCount();
    for (std::int32_t i = 0; i < motions && out->playing < kChipLayers; ++i) {
        Lay::Display::MotionHandle* handle = model->GetMotionHandle(i);
        if (handle == nullptr || !model->IsMotionPlaying(handle)) continue;
        LayInstanceDetails::ChipState::Layer& layer = out->layers[out->playing++];
        // This also empties the name. A motion without a resource or a name keeps the empty
        // string, and drawDetails() then shows its number instead.
        layer = {i, model->GetMotionFrame(handle), {}};
        const char* name = handle->resource != nullptr ? handle->resource->GetName() : nullptr;
        if (name != nullptr) std::snprintf(layer.name, sizeof layer.name, "%.15s", name);
    }
    return true;
}

bool LayInstanceDetails::chipNode(const Instance& instance, float out[4]) {
    auto* property = engineProperty<LayLayout::IBGModelInstanceObjectProperty>(instance);
    // Only a model of the default drawable class has an actor to ask, so any other drawable ends
    // as "no node" through the null checks that follow.
    auto* model = property ? dynamic_cast<LayDefaultDw::LayDefaultModelObject*>(property->GetDrawable()) : nullptr;
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor = model ? model->GetActor() : nullptr;
    const std::int32_t joint = actor ? actor->FindJointExact("trans") : -1;
    // On false the output is untouched and the draw pass uses the instance's placed position
    // instead.
    if (joint < 0) return false;
    ::Varn::Kiva::Engine::Math::Matrix44 world;
    actor->GetJointWorldMatrix(world, joint);
    // Row 3 of the joint's world matrix is its translation, so this is the node's position in the
    // world.
    out[0] = world[3].x;
    out[1] = world[3].y;
    out[2] = world[3].z;
    out[3] = 1.0f;
    return true;
}

const char* layDrawEnvName(std::int32_t value) {
    return value >= 0 && value < kLayDrawEnvCount ? kDrawEnvNames[value] : "";
}

const char* DebugMenuPageLayMain::itemKey(std::int32_t item) {
    return item >= 0 && item < kItemCount ? kItemKeys[item] : "";
}
const char* DebugMenuPageLayMain::itemLabel(std::int32_t item) {
    return item >= 0 && item < kItemCount ? kItemLabels[item] : "";
}

const LayCategoryRow& layCategoryRow(std::int32_t row) {
    // A row number outside the table reads as row 0, "off". The reference is to a constant with
    // static lifetime, so callers may keep it.
    return kCategories.rows[row >= 0 && row < kLayCategoryCount ? row : 0];
}

// ---- The attribute and physics pages ----

DebugMenuPageLayAttribute::~DebugMenuPageLayAttribute() { delete drawer; }

void DebugMenuPageLayAttribute::OnAfterDisplay() {
    if (drawer != nullptr && (flags & kFlagDraw) != 0) drawer->draw();
}

void DebugMenuPageLayAttribute::OnWorldDestroyed(LayLayout::LayoutWorld*) {
    // The pointer has to be cleared after the delete: OnAfterDisplay() tests it before drawing,
    // and the destructor deletes it again, which does nothing for null.
    delete drawer;
    drawer = nullptr;
}

DebugMenuPagePhysicsMain::~DebugMenuPagePhysicsMain() { delete drawer; }

void DebugMenuPagePhysicsMain::OnAfterDisplay() {
    // The switch is a global and not a page flag, so it can be read and changed without the page
    // at hand.
    if (drawer != nullptr && gPhysicsDebugDraw.load(std::memory_order_relaxed) != 0) drawer->draw();
}

void DebugMenuPagePhysicsMain::OnWorldDestroyed(LayLayout::LayoutWorld*) {
    delete drawer;
    drawer = nullptr;
}

// ---- The list pages ----

std::int32_t DebugMenuPageLayMainSelectInstance::onKey(std::int32_t operation, std::intptr_t value, std::intptr_t) {
    if (operation == 7) {
        // The value is kept as an index and not resolved here; the draw pass looks it up in a
        // freshly sorted list and limits it to the last entry if the list has become shorter.
        gLayChosenInstance = std::int32_t(value);
        PrototypeMenu::closeWindow(kWindow);
    }
    return 0;
}

std::int32_t DebugMenuPageLayMainSelectDrawEnv::onKey(std::int32_t operation, std::intptr_t value, std::intptr_t) {
    if (operation == 7) {
        // The target is used up by one choice. A further choice without a new target changes
        // nothing and just closes the window.
        if (gLayDrawEnvTarget != nullptr) {
            *gLayDrawEnvTarget = std::int32_t(value);
            gLayDrawEnvTarget = nullptr;
        }
        PrototypeMenu::closeWindow(kWindow);
    }
    return 0;
}

// ---- The browser ----

DebugMenuPageLayMain::~DebugMenuPageLayMain() { unregister(); }

std::int32_t DebugMenuPageLayMain::onKey(std::int32_t operation, std::intptr_t item, std::intptr_t) {
    // The unsigned modulo keeps the result in 0 to 2 for a negative operation too: -1 becomes
    // 4294967295, which leaves 0, where a signed modulo would give -1 and match no kind.
    const std::int32_t kind = std::int32_t(std::uint32_t(operation) % 3u);
    const std::int32_t direction = kind == 0 ? -1 : 1;
    const bool decide = kind == 2;
    switch (item) {
        case 0:
            if (decide) break;
            // Adding the count before the modulo keeps the sum from going negative. With 62 rows,
            // previous from row 0 gives 61 and next from row 61 gives 0.
            state.category = (state.category + direction + kLayCategoryCount) % kLayCategoryCount;
            break;
        case 1:
            // The range stops at its ends and does not wrap. The draw pass multiplies it by 10, so
            // the reach runs from 10 to 1000 world units.
            if (!decide) state.drawRange = std::clamp(state.drawRange + direction, 1, 100);
            break;
        case 2:
            // Decide drops the category's selection, and the pass then shows all matching
            // instances in range. A step can't be resolved here because it needs the sorted list,
            // so it is left for the pass; a second key before that pass replaces the step and does
            // not add to it.
            if (decide)
                state.selection[state.category] = -1;
            else
                state.pendingStep = direction;
            break;
        case 3:
            // Next means show and previous means hide. Decide keeps the value and sends it once
            // more, which helps after the selection has changed.
            if (!decide) state.visibilityValue = direction > 0 ? 1 : 0;
            state.requests |= LayMainState::kRequestVisibility;
            break;
        // Items 4 and 5 react to any operation. Their bits stay set until a draw pass meets the
        // selected instance, while the details bit of item 6 is a lasting toggle.
        case 4: state.requests |= LayMainState::kRequestSecondDisplay; break;
        case 5: state.requests |= LayMainState::kRequestPrintRecord; break;
        case 6: state.requests ^= LayMainState::kRequestDetails; break;
        case 7:
            // The window is opened only if its description was built and accepted, so a failed
            // build leaves the browser as it is.
            if (decide && buildInstanceList()) PrototypeMenu::openWindow(DebugMenuPageLayMainSelectInstance::kWindow, -1);
            break;
        case 8:
            if (!decide) break;
            // Set before the window opens, so the list page has its target by the time a choice
            // arrives.
            gLayDrawEnvTarget = &state.blockMap;
            PrototypeMenu::openWindow(DebugMenuPageLayMainSelectDrawEnv::kWindow, -1);
            break;
        default: break;
    }
    return 0;
}

void DebugMenuPageLayMain::onOpen() {
    writeLabels();
    // The bit records a successful registration and keeps the page from being added twice. When
    // there is no layout world yet, or it refuses, the bit stays clear and the next opening tries
    // again.
    if ((state.requests & LayMainState::kRequestRegistered) != 0) return;
    LayLayout::ILayoutWorld* world = Lay::GetLayoutWorld();
    if (world != nullptr && world->AddListener(this)) {
        state.requests |= LayMainState::kRequestRegistered;
        debugPrintf("[DebugMenu] the layout browser listens to the layout world\n");
    }
}

void DebugMenuPageLayMain::writeLabels() {
    // One buffer serves all items in turn. snprintf cuts a longer label at 63 characters and still
    // ends it with a null.
    char text[64];
    for (std::int32_t i = 0; i < kItemCount; ++i) {
        const char* label = kItemLabels[i];
        switch (i) {
            case 0: std::snprintf(text, sizeof text, "%s@_%s@s5", label, layCategoryRow(state.category).name); break;
            case 1: std::snprintf(text, sizeof text, "%s@_%d@s5", label, int(state.drawRange)); break;
            // Shows the selection as an index into the sorted list; -1 stands for no selection.
            // Each category remembers its own.
            case 2: std::snprintf(text, sizeof text, "%s@_%d@s5", label, int(state.selection[state.category])); break;
            case 3: std::snprintf(text, sizeof text, "%s@_%s@s5", label, state.visibilityValue != 0 ? "show" : "hide"); break;
            case 6:
                std::snprintf(text, sizeof text, "%s@_%s@s5", label,
                              (state.requests & LayMainState::kRequestDetails) != 0 ? "On" : "Off");
                break;
            case 8: std::snprintf(text, sizeof text, "%s@_%s@s5", label, layDrawEnvName(state.blockMap)); break;
            default: std::snprintf(text, sizeof text, "%s", label); break;
        }
        PrototypeMenu::setItemLabel(kWindow, kItemKeys[i], text);
    }
}

bool DebugMenuPageLayMain::buildInstanceList() {
    namespace Kit = PrototypeMenu;
    using namespace Kit::describe;
    scene::Layout::VireoLayoutManager* manager = scene::Layout::VireoLayoutManager::getInstance();
    // The debug space is preferred, so the temporary list stays out of the default space when
    // there is one.
    Mem::Space* space = Mem::GetDebugSpace() != nullptr ? Mem::GetDebugSpace() : Mem::GetDefaultSpace();
    if (manager == nullptr || space == nullptr || Kit::getPrototypeMenuManager() == nullptr) return false;
    auto* list = static_cast<Instance**>(space->Allocate(sizeof(Instance*) * kInstanceLimit, "Vireo.Debug"));
    if (list == nullptr) return false;
    const LayCategoryRow& row = layCategoryRow(state.category);
    // With the category "off" nothing is collected, and the window is built with its single
    // "(none)" row.
    const std::int32_t n = state.category > 0 ? collectSorted(*manager, row.type, list, kInstanceLimit) : 0;
    // The rows depend on the category and on the instances present now, so a window left from an
    // earlier build is removed before the new one is described.
    Kit::destroyWindowByName(DebugMenuPageLayMainSelectInstance::kWindow);
    Kit::MenuDescription d;
    d.add(1, S(DebugMenuPageLayMainSelectInstance::kWindow))
        .add(2056, I(4))
        .add(2048, F(0), F(0), F(0))
        .add(2071, Kit::MenuValue::fromPointer(&layInstanceListPage()))
        .add(2062, I(Kit::kKeyCancel), I(Kit::kActionCloseOwnWindow));
    d.add(1025, S("#title"), S(row.name)).add(2051, F(220), F(16), F(0)).add(2059, I(1));
    d.add(1035, S("#group")).add(2051, F(232), F(float(18 * 16 + 2)), F(0));
    std::int32_t rows = 0;
    char entry[24];
    // Ends at whichever comes first, the end of the instances or the window's row limit. Instances
    // beyond that limit can still be reached with the Select item's steps.
    for (std::int32_t i = 0; i < n && rows < kListLimit; ++i) {
        if (!matches(list[i], row)) continue;
        // The row's key and the value it reports are the position in the sorted list, not the row
        // number. If list[0] doesn't match and list[1] does, the first row reports 1, which is the
        // index the draw pass expects.
        std::snprintf(entry, sizeof entry, "%d", int(i));
        d.add(1027, S(entry), S(nameOf(list[i])))
            .add(2051, F(220), F(16), F(0))
            .add(2059, I(1))
            .add(2062, I(Kit::kKeyLeft), I(Kit::kActionMoveFocusBy), I(8), I(0))
            .add(2062, I(Kit::kKeyRight), I(Kit::kActionMoveFocusBy), I(8), I(2))
            .add(2062, I(Kit::kKeyDecide), I(Kit::kActionNotifyCallBack), I(i), I(0));
        ++rows;
    }
    if (rows == 0) d.add(1025, S("#none"), S("(none)")).add(2051, F(220), F(16), F(0));
    d.add(1036).add(1037);
    // The rows take the instances' names and not addresses inside the array, so it can be freed
    // before the description is run.
    space->Free(list);
    return Kit::runMenuCommands(d.done()) == 0;
}

void DebugMenuPageLayMain::onClose() { unregister(); }

void DebugMenuPageLayMain::unregister() {
    // Runs on close and again on destruction; the bit makes the second run skip the removal. It is
    // cleared even if the world is already gone, so a later opening registers with the new one.
    if ((state.requests & LayMainState::kRequestRegistered) != 0) {
        if (LayLayout::ILayoutWorld* world = Lay::GetLayoutWorld()) world->RemoveListener(this);
        state.requests &= std::uint8_t(~LayMainState::kRequestRegistered);
    }
    // Drops answers that belong to this session: a pending index could otherwise hit an instance
    // of another category, and the target would point into a page that may be gone.
    gLayChosenInstance = -1;
    gLayDrawEnvTarget = nullptr;
}

// Writes one line at the text position and moves down a step, so callers set the position once and
// let the lines stack. Output longer than 255 characters is cut.
void DebugMenuPageLayMain::printText(std::uint32_t colour, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // During a draw pass the sink is set and the text follows the shapes to the same place.
    // Outside of one it may be null, and the text goes directly to the debug drawing.
    if (sink != nullptr)
        sink->text(textX, textY, colour, line);
    else
        debug::DebugDraw::drawText(textX, textY, colour, line);
    textY += kTextStep;
}

void DebugMenuPageLayMain::drawPass() {
    // The fallback sink lives on this function's stack and the member points to it during the
    // pass. The old pointer is put back at the end, so an early return added in between would
    // leave the member dangling.
    DebugDrawSink fallback;
    LayDrawSink* const own = sink;
    if (own == nullptr) sink = &fallback;
    LayDrawSink& out = *sink;
    debug::DebugDraw::selectLayerMode(1);
    const LayCategoryRow& row = layCategoryRow(state.category);
    Vector cameraPosition;
    scene::Layout::VireoLayoutManager* manager = scene::Layout::VireoLayoutManager::getInstance();
    Mem::Space* space = Mem::GetDebugSpace() != nullptr ? Mem::GetDebugSpace() : Mem::GetDefaultSpace();
    Instance** list = nullptr;
    // Without a category, a manager, memory or a camera the list stays null. The chosen index, the
    // pending step and the requests then wait for a later pass.
    if (state.category > 0 && manager != nullptr && space != nullptr && out.camera(&cameraPosition))
        list = static_cast<Instance**>(space->Allocate(sizeof(Instance*) * kInstanceLimit, "Vireo.Debug"));
    if (list != nullptr) {
        const std::int32_t n = collectSorted(*manager, row.type, list, kInstanceLimit);
        std::int32_t& selected = state.selection[state.category];
        // A choice from the list window replaces the selection before any step is applied, so a
        // step made in the same frame counts from the chosen instance.
        if (gLayChosenInstance >= 0) {
            selected = gLayChosenInstance;
            gLayChosenInstance = -1;
        }
        // Instances may have gone since the last pass. With an empty list this turns a selection
        // of 0 or more into -1.
        if (selected >= n) selected = n - 1;
        if (state.pendingStep != 0 && n > 0) {
            // Walks in the step's direction until an instance matches the row. With 5 instances of
            // which 1 and 3 match, next from 1 tries 2 and takes 3; next again stays at 4 until
            // the tries run out, and 3 remains selected. From -1 both directions start at 0.
            std::int32_t at = std::clamp(selected + state.pendingStep, 0, n - 1);
            for (std::int32_t tries = 0; !matches(list[at], row) && tries < n; ++tries)
                at = std::clamp(at + state.pendingStep, 0, n - 1);
            if (matches(list[at], row)) selected = at;
        }
        state.pendingStep = 0;
        LayInstanceDetails& from = details != nullptr ? *details : gEngineDetails;
        const float reach = float(state.drawRange) * 10.0f;
        float colour[4];
        colourOf(row.name, colour);
        for (std::int32_t i = 0; i < n; ++i) {
            Instance* instance = list[i];
            if (!matches(instance, row)) continue;
            // A chip stands where its model's "trans" node is, when the model has one.
            float p[4];
            // chipNode() is asked for chips alone; for other types, and when it finds no node, p
            // is filled from the placed position, so it is set on either path.
            if (instance->getBaseObjectType() != kTypeChip || !from.chipNode(*instance, p))
                instance->getPlacedPosition(p);
            const Vector position(p[0], p[1], p[2], 1.0f);
            // Without a selection the range decides, by squared distances, which needs no square
            // root. With one, only that instance passes, however far away it is.
            if (selected < 0) {
                const float dx = p[0] - cameraPosition.x, dy = p[1] - cameraPosition.y, dz = p[2] - cameraPosition.z;
                if (dx * dx + dy * dy + dz * dz > reach * reach) continue;
            } else if (i != selected) {
                continue;
            }
            // Requests are handled before the projection test, so they also reach a selected
            // instance that is off screen. While nothing is selected their bits stay set, and the
            // next instance selected receives them.
            if (i == selected) {
                char label[64];
                std::snprintf(label, sizeof label, "Draw Instance Name@_<- %.32s ->@s5", nameOf(instance));
                PrototypeMenu::setItemLabel(kWindow, kNameItem, label);
                if (state.requests & LayMainState::kRequestVisibility) instance->setVisible(state.visibilityValue != 0);
                // Asks for the opposite of the present state: bit 1 of the request word, mask 2,
                // is the entry that index 1 sets.
                if (state.requests & LayMainState::kRequestSecondDisplay)
                    instance->setVisibleRequest(1, (instance->visibleRequests() & 2u) == 0);
                if ((state.requests & LayMainState::kRequestPrintRecord) && instance->getBaseObjectType() == kTypeCubeMap)
                    printCubeMap(*instance);
                // Clears the three one-time requests so they act once and not on every pass. The
                // details and registration bits share this byte and must survive.
                state.requests &= std::uint8_t(~(LayMainState::kRequestVisibility | LayMainState::kRequestSecondDisplay |
                                                 LayMainState::kRequestPrintRecord));
            }
            float screen[2];
            if (!out.project(position, screen)) continue;
            out.cross(position, 1.0f, colour);
            // The text starts at the projected point; the name comes first and the detail lines
            // follow below it.
            textX = screen[0];
            textY = screen[1];
            printText(0xffffffffu, "%s", nameOf(instance));
            if ((state.requests & LayMainState::kRequestDetails) != 0) drawDetails(out, *instance, colour);
        }
        space->Free(list);
    }
    // Depends on neither the category nor a camera, so the map can be shown with the category
    // "off".
    if (state.blockMap != 0 && manager != nullptr) drawBlockMap(out, manager->engineLayout);
    sink = own;
}

void DebugMenuPageLayMain::drawDetails(LayDrawSink& out, Instance& instance, const float colour[4]) {
    LayInstanceDetails& from = details != nullptr ? *details : gEngineDetails;
    auto mark = [](bool on) { return on ? 'O' : 'X'; };
    scene::Layout::VireoLayoutManager* manager = scene::Layout::VireoLayoutManager::getInstance();
    // No instance keeps a one-shot flag: 'X'.
    printText(0xffffffffu, "[%c]vis/[%c]enab/[%c]user/[%c]rig/[%c]tch/[%u]mpblk/[%c]one", mark(instance.isVisible()),
              mark(instance.isEnabled()), mark(instance.hasUserData()), mark(instance.getCollisionObject() != nullptr),
              mark((instance.touchWord & Instance::kTouchable) != 0),
              unsigned(mapBlockOf(manager != nullptr ? manager->engineLayout : nullptr, instance)), mark(false));
    switch (instance.getBaseObjectType()) {
        case kTypeChip: {
            LayInstanceDetails::ChipState chip;
            if (!from.chip(instance, &chip)) break;
            printText(0xffffffffu, "speed:%.1f", double(chip.speed));
            // A layer by its motion's name; by its number without a scene data sheet or a name.
            const bool named = scene::getCurrentDataSheet() != nullptr;
            // Checks the array size as well as the reported count, because the details source can
            // be replaced by one that fills the count itself.
            for (std::int32_t i = 0; i < chip.playing && i < LayInstanceDetails::kChipLayers; ++i) {
                const LayInstanceDetails::ChipState::Layer& layer = chip.layers[i];
                if (named && layer.name[0] != '\0')
                    printText(0xffffffffu, "%.15s)playing:%.1f", layer.name, double(layer.time));
                else
                    printText(0xffffffffu, "%d)playing:%.1f", int(layer.number), double(layer.time));
            }
            break;
        }
        case kTypeSound: {
            SoundObject o;
            if (!from.sound(instance, &o)) break;
            // The kind indexes the name table, so anything outside it prints the record's raw type
            // instead.
            if (o.kind >= 0 && o.kind < SoundObject::kKindCount)
                printText(0xffffffffu, "%s", kSoundKindNames[o.kind]);
            else
                printText(0xffffffffu, "type %u ", unsigned(o.recordType));
            printText(0xffffffffu, "group %02x", unsigned(o.group));
            // The two spheres mark the inner and outer distance around the sound object's own
            // position, which is read from the sound data and not from the instance.
            if (o.hasDistances) {
                sphereAt(out, o.position, o.inner, colour);
                sphereAt(out, o.position, o.outer, colour);
            }
            if (o.hasPlan) {
                printText(0xffffffffu, "h0 %.2f, h1 %.2f", double(o.heights[0]), double(o.heights[1]));
                for (int i = 0; i < 4; ++i)
                    printText(0xffffffffu, "p%d) %.2f, %.2f, %.2f", i, double(o.corners[i].x), double(o.corners[i].y),
                              double(o.corners[i].z));
                planOutline(out, o, colour);
            }
            break;
        }
        case kTypeTrigger: {
            const std::int32_t shape = from.triggerShape(instance);
            Matrix44 place;
            // Nothing is drawn for an instance without a trigger shape or for a box that can't be
            // inverted; the flags line above has been printed by then.
            if (shape < 0 || !boxPlacement(instance, &place)) break;
            if (shape == 1 || shape == 5) {
                sphereInBox(out, place, colour);
                printText(0xffffffffu, "sphere");
            } else if (shape == 4) {
                cylinderInBox(out, place, colour);
                printText(0xffffffffu, "cylinder");
            } else {
                // Shape 0 is a plain box and needs no caption. Any other value not handled above
                // is drawn as its box too, with "unknown" beside it.
                boxOutline(out, instance, colour);
                if (shape != 0) printText(0xffffffffu, "unknown");
            }
            break;
        }
        case kTypeEffect: {
            // The instance's own visibility and that of its effect are printed separately, since
            // the two can differ. This line appears even if the effect has no manipulator.
            printText(0xffffffffu, "%s", instance.isVisible() ? "inst show" : "inst hide");
            LayInstanceDetails::EffectState effect;
            if (!from.effect(instance, &effect)) {
                reportDebugError(nullptr, __FILE__, __LINE__, 0, "pVfxManip==NULL <%.255s>", nameOf(&instance));
                break;
            }
            printText(0xffffffffu, "%s", effect.shown ? "mani show" : "mani hide");
            if (effect.playing) printText(0xffffffffu, "playing");
            if (effect.waiting) printText(0xffffffffu, "waiting");
            if (effect.ended) printText(0xffffffffu, "end");
            break;
        }
        case kTypeCubeMap: boxOutline(out, instance, colour); break;
        default: break;
    }
}

void DebugMenuPageLayMain::drawBlockMap(LayDrawSink& out, LayLayout::ILayoutManager* layout) {
    if (layout == nullptr) return;
    const std::int32_t loaded = layout->GetLoadedBlockCount();
    // Axis 0 gives the columns along x and axis 2 the rows along z, so the map is a view onto the
    // ground plane.
    const std::int32_t columns = layout->GetBlockCount(0), rows = layout->GetBlockCount(2);
    textX = kBlockMapLeft;
    // The heading begins two text steps above the map and takes one of them, which leaves a step
    // free above the frame.
    textY = kBlockMapTop - 2.0f * kTextStep;
    printText(0xffffffffu, "%d blocks, world size %d, tex size %d", int(loaded), int(columns), int(kBlockCell));
    const float frame[4] = {0.5f, 0.5f, 0.5f, 1.0f}, block[4] = {0.3f, 1.0f, 0.3f, 1.0f};
    // Sizes outside 1 to 256 get no frame, which keeps a bad or very large value from drawing far
    // across the screen. The list of blocks is still written.
    if (columns > 0 && rows > 0 && columns <= 256 && rows <= 256)
        out.rectangle(kBlockMapLeft, kBlockMapTop, kBlockMapLeft + float(columns) * kBlockCell,
                      kBlockMapTop + float(rows) * kBlockCell, frame);
    // The list of blocks stands right of the map.
    const float listX = kBlockMapLeft + float(columns > 0 && columns <= 256 ? columns : 0) * kBlockCell + 16.0f;
    textX = listX;
    textY = kBlockMapTop;
    for (std::int32_t i = 0; i < loaded; ++i) {
        LayLayout::ILayoutBlock* b = layout->GetLoadedBlock(i);
        if (b == nullptr) continue;
        const LayLayout::LayoutBlockCoordinate* at = b->GetPosition();
        // A block without a position is treated as (0, 0), both in the map and in the list.
        const std::int32_t x = at != nullptr ? at->x : 0, z = at != nullptr ? at->z : 0;
        // A block outside the grid gets no cell but is still listed with its coordinates.
        if (x >= 0 && z >= 0 && x < columns && z < rows && columns <= 256 && rows <= 256) {
            const float x0 = kBlockMapLeft + float(x) * kBlockCell, y0 = kBlockMapTop + float(z) * kBlockCell;
            // Drawn one unit inside its cell on each side, so the outlines of neighbouring blocks
            // stay apart and clear of the frame.
            out.rectangle(x0 + 1.0f, y0 + 1.0f, x0 + kBlockCell - 1.0f, y0 + kBlockCell - 1.0f, block);
        }
        // The index is the one mapBlockOf() returns, here as two hex digits: block 26 reads "1a"
        // in this list and 26 in an instance's flags line. From 256 on only the low byte is shown.
        printText(0xffffffffu, "%02x (%d, %d)[%u]", unsigned(i & 0xFF), int(x), int(z), unsigned(b->GetInstanceObjectCount()));
    }
}

}  // namespace vireo::DebugMenu
