/*
 * Turns the world's actors into text rows, one per listed actor, for a motion page and a physics
 * page. A source object fills plain view structs, a format function turns each view into a text of
 * at most 511 characters, and updateRows joins the two for both pages. Drawing only prints the
 * rows and header that the last update left, so update has to come first. The world sources hold
 * no state and walk the actor container again on every call, so an actor index is good only while
 * the container stays unchanged.
 */
#include <app/common/debug/LoadViewer/MotionViewers.h>

#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/io/Hid.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/Controller/BaseInstance.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;

namespace vireo::debug::LoadViewer {
namespace {

// One slot per page class, passed to claimInstance by the constructor and to releaseInstance by
// the destructor.
void* gMotionList = nullptr;
void* gPhysicsList = nullptr;

constexpr const char* kMarkThird = "\x81\xa2";  // △

// A text of 512 bytes that appends with bounds.
struct Text {
    char chars[512] = {};
    std::size_t length = 0;
    void append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // At 511 characters only the terminator's place is left, so further appends do nothing.
        if (length + 1 >= sizeof chars) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(chars + length, sizeof chars - length, format, args);
        va_end(args);
        // vsnprintf returns the length the whole piece would have had, so a cut piece is clamped:
        // length 500 plus a piece of 40 gives min(511, 540) = 511. A negative result, meaning an
        // encoding error, leaves length as it was.
        if (n > 0) length = std::min(sizeof chars - 1, length + std::size_t(n));
    }
};

// Copies at most N - 1 bytes and always terminates. A null text gives an empty name, and strnlen
// keeps the read within N - 1 bytes even if the text has no terminator there.
template <std::size_t N>
void copyName(char (&out)[N], const char* text) {
    const std::size_t n = text != nullptr ? strnlen(text, N - 1) : 0;
    if (n != 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

// Null when there is no world; both forEach walks treat that as zero actors.
ISO::IActorContainer* actors() {
    ISO::IWorld* world = viewerWorld();
    return world != nullptr ? world->GetActorContainer() : nullptr;
}

// The bound scene object's name, else the actor's own cut to 19 characters.
void fillNames(SO::Actor& actor, char (&rowName)[20], char (&ownName)[64]) {
    // The row may show the bound object's name, but ownName is always the actor's, because
    // updateRows derives the row colour from it.
    const ActorName bound(actor);
    copyName(rowName, bound.owner != nullptr ? bound.text : actor.GetName());
    copyName(ownName, actor.GetName());
}

// A missing controller counts as zero layers, so callers can pass null.
std::int32_t layerCount(ISO::IMotionController* motion) { return motion != nullptr ? motion->GetPlayingCount() : 0; }

// The actors with a schedule controller and a motion controller, and entries or layers.
class WorldMotion : public MotionSource {
public:
    std::uint32_t count() override {
        std::uint32_t n = 0;
        // Returning false keeps forEach going, so each matching actor is counted.
        forEach([&](SO::Actor&) { ++n; return false; });
        return n;
    }
    // Returns false and leaves out untouched when fewer than index + 1 actors pass the filter.
    bool view(std::uint32_t index, MotionActorView& out) override {
        return at(index, [&](SO::Actor& actor) {
            out = {};
            fillNames(actor, out.rowName, out.ownName);
            ISO::IMotionController* motion = actor.GetMotionController();
            // No null check is needed here, since forEach visits only actors that have both a
            // schedule controller and a motion controller.
            out.entryCount = actor.GetScheduleController()->GetScheduleCount();
            out.hasMotion = motion != nullptr;
            out.layerCount = layerCount(motion);
        });
    }
    bool entry(std::uint32_t index, std::int32_t i, MotionEntryView& e) override {
        return at(index, [&](SO::Actor& actor) {
            e = {};
            ISO::IScheduleObject* entry = actor.GetScheduleController()->GetSchedule(i);
            // The actor was found, so entry() still returns true, with e cleared to an empty name
            // and zeros.
            if (entry == nullptr) return;
            // The buffer starts zeroed, and copyName reads at most 15 bytes of it, so e.name is
            // terminated even if the call fills all 16.
            char name[16] = {};
            entry->GetScheduleName(name);
            copyName(e.name, name);
            e.kind = entry->GetScheduleKind();
            entry->GetCurrentTime(&e.time);
            entry->GetLength(&e.length);
            e.loops = entry->GetPlays();
            e.repeat = entry->IsLoop();
            e.speed = entry->GetSpeed();
            e.state = entry->GetState();
            ISO::IMotionController* motion = actor.GetMotionController();
            // The entry's name is the key to the layer that plays it. A negative layer number or a
            // missing layer controller leaves the entry with no tracks.
            const std::int32_t layer = motion != nullptr ? motion->FindLayer(e.name) : -1;
            ISO::IMotionLayerController* tracks = layer >= 0 ? motion->GetLayerController(layer) : nullptr;
            // Capped at the size of the trackEnabled and trackWeight arrays: a layer with 12
            // tracks is read as 8.
            e.trackCount = tracks != nullptr ? std::min(tracks->GetTrackCount(), MotionEntryView::kMaxTracks) : 0;
            for (std::uint32_t t = 0; t < e.trackCount; ++t) {
                e.trackEnabled[t] = tracks->IsTrackEnabled(t);
                e.trackWeight[t] = tracks->GetTrackWeight(t);
            }
        });
    }
    bool layer(std::uint32_t index, std::int32_t position, MotionLayerView& l) override {
        return at(index, [&](SO::Actor& actor) {
            l = {};
            ISO::IMotionController* motion = actor.GetMotionController();
            // The position counts through the playing layers; GetPlayingLayer turns it into the
            // layer number that GetLayerController takes.
            ISO::IMotionLayerController* layer = motion->GetLayerController(motion->GetPlayingLayer(position));
            if (layer == nullptr) return;
            const auto* resource = layer->GetMotionResource();
            copyName(l.name, resource != nullptr ? resource->GetName() : "");
            l.frame = layer->GetFrame();
            l.start = layer->GetStartFrame();
            l.end = layer->GetEndFrame();
            l.speed = layer->GetSpeed();
            l.loop = layer->IsLoop();
        });
    }

private:
    // Hands the index-th matching actor to read and stops the walk. Only actors that pass the
    // filter are counted, so index 2 is the third match wherever it stands in the container. The
    // result is false if the walk ends first.
    template <class Read>
    static bool at(std::uint32_t index, Read read) {
        std::uint32_t n = 0;
        return forEach([&](SO::Actor& actor) {
            if (n++ != index) return false;
            read(actor);
            return true;
        });
    }
    // Calls visit for each matching actor in container order until it returns true. count, view,
    // entry and layer all go through this one filter, which is what makes their indices agree.
    template <class Visit>
    static bool forEach(Visit visit) {
        ISO::IActorContainer* container = actors();
        const std::int32_t n = container != nullptr ? container->GetActorCount() : 0;
        for (std::int32_t i = 0; i < n; ++i) {
            // Null slots and objects of another class both come out of the cast as null and are
            // skipped.
            auto* actor = dynamic_cast<SO::Actor*>(container->GetActor(i));
            if (actor == nullptr) continue;
            SO::Controllers::ScheduleController* schedules = actor->GetScheduleController();
            ISO::IMotionController* motion = actor->GetMotionController();
            if (schedules == nullptr || motion == nullptr) continue;
            // An actor with 0 entries and 2 playing layers stays listed; one with neither is
            // dropped.
            if (schedules->GetScheduleCount() <= 0 && layerCount(motion) <= 0) continue;
            if (visit(*actor)) return true;
        }
        return false;
    }
};

// Every actor but the background layout objects ("lbg...").
class WorldPhysics : public PhysicsSource {
public:
    std::uint32_t count() override {
        std::uint32_t n = 0;
        forEach([&](SO::Actor&) { ++n; return false; });
        return n;
    }
    bool view(std::uint32_t index, PhysicsActorView& out) override {
        std::uint32_t at = 0;
        // Same index rule as in WorldMotion, but over this class's own filter, so the two sources
        // number the same actor differently.
        return forEach([&](SO::Actor& actor) {
            if (at++ != index) return false;
            fill(actor, out);
            return true;
        });
    }

private:
    template <class Visit>
    static bool forEach(Visit visit) {
        ISO::IActorContainer* container = actors();
        const std::int32_t n = container != nullptr ? container->GetActorCount() : 0;
        for (std::int32_t i = 0; i < n; ++i) {
            auto* actor = dynamic_cast<SO::Actor*>(container->GetActor(i));
            if (actor == nullptr) continue;
            const char* name = actor->GetName();
            // Only the first three characters are compared, so "lbg" alone is left out too. An
            // actor without a name is kept.
            if (name != nullptr && std::strncmp(name, "lbg", 3) == 0) continue;
            if (visit(*actor)) return true;
        }
        return false;
    }

    static void fill(SO::Actor& actor, PhysicsActorView& out) {
        out = {};
        fillNames(actor, out.rowName, out.ownName);
        SO::ModelObject* model = actor.GetModelObject();
        // If the model, its physics controller or the instance is missing, hasInstance stays false
        // and the row shows the name alone.
        SO::Controllers::PhysicsController* physics = model != nullptr ? model->GetPhysicsController() : nullptr;
        KC::PhysicsInstance* instance = physics != nullptr ? physics->GetPhysicsInstance() : nullptr;
        if (instance == nullptr) return;
        out.hasInstance = true;
        out.objectCount = instance->GetSlotCount();
        // objectCount keeps the full slot count while the copying stops at the array's size: 40
        // slots give objectCount 40 and shownObjects 32.
        for (std::int32_t i = 0; i < out.objectCount && out.shownObjects < PhysicsActorView::kMaxObjects; ++i) {
            PhysicsActorView::Object& o = out.objects[out.shownObjects++];
            copyName(o.name, instance->GetObjectName(i));
            const KC::BaseInstance* object = instance->GetObjectInstance(i);
            // An empty slot still takes a place in the list, as an object that is neither active
            // nor paused.
            o.active = object != nullptr && object->IsEnabled();
            o.paused = object != nullptr && object->IsPaused();
        }
    }
};

// The sources in use while the two pointers below are null.
WorldMotion gWorldMotion;
WorldPhysics gWorldPhysics;
MotionSource* gMotionSource = nullptr;
PhysicsSource* gPhysicsSource = nullptr;

// Buttons of the first pad, or 0 without the device or that pad, which makes formatMotion use its
// normal layout.
std::uint32_t heldButtons() {
    io::Hid* hid = io::getHid();
    return hid != nullptr && hid->pads[0] != nullptr ? hid->pads[0]->buttons : 0;
}

// Writes an actor's row from its schedule entries if it has some, else from its motion layers. The
// held buttons change only what is shown for entries.
void formatMotion(MotionSource& source, std::uint32_t actor, const MotionActorView& v, std::uint32_t held,
                  char (&out)[512]) {
    Text t;
    if (v.entryCount > 0) {
        // With 6 entries the loop below takes indices 5, 4, 3 and 2; with 2 entries it takes 1 and
        // 0.
        t.append("(%d)    ", v.entryCount);
        // The newest four, newest first.
        for (std::int32_t i = v.entryCount - 1; i >= 0 && i >= v.entryCount - 4; --i) {
            // The result of entry() is not tested: e starts zeroed, so a failed lookup prints an
            // empty name and zeros.
            MotionEntryView e{};
            source.entry(actor, i, e);
            // Tested first, so the enable marks win when both buttons are held.
            if ((held & 0x100u) != 0) {
                Text marks;
                for (std::uint32_t k = 0; k < e.trackCount; ++k) marks.append("%s", e.trackEnabled[k] ? kMarkEnabled : kMarkNo);
                t.append("%-16s %26s          ", e.name, marks.chars);
            } else if ((held & 0x200u) != 0) {
                Text weights;
                for (std::uint32_t k = 0; k < e.trackCount; ++k) {
                    char one[16];
                    std::snprintf(one, sizeof one, "%3.2f ", double(e.trackWeight[k]));
                    weights.append("%s", one);
                }
                t.append("%-16s %26s ", e.name, weights.chars);
            } else {
                // Times are divided by 10000 for display, so 25000 prints as 2.50. The loop count
                // is cut to 99 to fit its two-digit column.
                t.append("%-16s %s %7.2f %5.0f %2d %s %4.1f %s  ", e.name, e.kind == 1 ? "mcc" : "acc",
                         double(e.time) / 10000.0, double(e.length) / 10000.0, std::min(e.loops, 99),
                         e.repeat ? kMarkYes : kMarkNo, double(e.speed), motionStateName(e.state));
            }
        }
    } else if (v.hasMotion) {
        t.append("(%d)    ", v.layerCount);
        // At most three layers, from the highest playing position down: 5 layers give positions 4,
        // 3 and 2.
        for (std::int32_t p = v.layerCount - 1; p >= 0 && p >= v.layerCount - 3; --p) {
            MotionLayerView l{};
            source.layer(actor, p, l);
            // The length counts both end frames, so start 0 and end 59 print as 60. The "--" fills
            // the loop-count column, which has no value for a layer.
            t.append("%-16s mtb %7.2f %5.0f -- %s %4.1f        ", l.name, double(l.frame), double(l.end - l.start + 1.0f),
                     l.loop ? kMarkYes : kMarkNo, double(l.speed));
        }
    }
    Text row;
    row.append("  %-20s%s", v.rowName, t.chars);
    // Copies the whole array, which is as large as out; append always leaves a terminator inside
    // it.
    std::memcpy(out, row.chars, sizeof out);
}

void formatPhysics(const PhysicsActorView& v, char (&out)[512]) {
    Text t;
    if (v.hasInstance) {
        // The number is the full slot count and can be larger than the number of objects listed
        // after it.
        t.append("(%2d)    ", v.objectCount);
        for (std::uint32_t k = 0; k < v.shownObjects; ++k) {
            const PhysicsActorView::Object& o = v.objects[k];
            // Inactive is tested before paused, so an object that is both shows kMarkNo;
            // kMarkThird means active but paused.
            t.append("%s%-10s  ", !o.active ? kMarkNo : o.paused ? kMarkThird : kMarkYes, o.name);
        }
    }
    Text row;
    row.append("  %-20s%s", v.rowName, t.chars);
    std::memcpy(out, row.chars, sizeof out);
}

// Refreshes a page's rows from its source. actorCount gets the full number while the rows stop at
// N: with 60 actors and N = 54, the page counts 60 and shows the first 54.
template <class Row, std::int32_t N, class View, class Format>
void updateRows(ActorViewSource<View>& source, Row* (&rows)[N], std::int32_t& rowCount, std::uint32_t& actorCount,
                Format format) {
    actorCount = source.count();
    resizeRows(rows, rowCount, std::min<std::int32_t>(std::int32_t(actorCount), N));
    // rowCount is read again after resizeRows, which is the only thing that changes it, so the
    // loop stays within the rows that exist.
    for (std::int32_t i = 0; i < rowCount; ++i) {
        View v{};
        // The actor is gone from the source, so the row keeps its former text and colour.
        if (!source.view(std::uint32_t(i), v)) continue;
        format(std::uint32_t(i), v, rows[i]->text);
        rows[i]->color = rowColor(v.ownName);
    }
}

// The header sits at y + 2 and the rows follow from y + 14 in steps of 12, so row 3 is at y + 50.
// A null header is skipped without moving the rows.
void printRows(ListRow<512>* header, ListRow<512>* const* rows, std::int32_t count, std::int32_t x, std::int32_t y) {
    if (header != nullptr) printText(header->text, x + 2, y + 2, colors::kLightCyan);
    for (std::int32_t i = 0; i < count; ++i) printText(rows[i]->text, x + 2, y + 14 + 12 * i, colors::kLightCyan);
}

}  // namespace

// The names are padded to five characters to keep the columns behind them aligned. Being unsigned,
// state needs only the upper bound check.
const char* motionStateName(std::uint32_t state) {
    static constexpr const char* kNames[] = {"Ready", "Run  ", "Stop ", "Quit "};
    return state < 4 ? kNames[state] : "None ";
}

// ---- MotionList ----

MotionList::MotionList() { claimInstance(gMotionList, this, "MotionList"); }

// The page owns its header and its rows; resizing to 0 gives up the rows before the slot is
// released.
MotionList::~MotionList() {
    resizeRows(rows_, rowCount_, 0);
    delete header_;
    releaseInstance(gMotionList, this, "MotionList");
}

void MotionList::update() {
    Component::update();
    // Read once per update, so all rows of one pass use the same layout.
    const std::uint32_t held = heldButtons();
    // Chosen anew in each update, so a source set or cleared by a test takes effect with the next
    // one.
    MotionSource& source = gMotionSource != nullptr ? *gMotionSource : gWorldMotion;
    updateRows(source, rows_, rowCount_, actorCount_,
               [&](std::uint32_t i, const MotionActorView& v, char (&out)[512]) { formatMotion(source, i, v, held, out); });
    // Made once and then kept. If newRow gives null, the page runs without a header and the next
    // update tries again.
    if (header_ == nullptr && (header_ = newRow<Row>()) != nullptr)
        std::snprintf(header_->text, sizeof header_->text, "%s",
                      "  Name               Num         Motion1     type   Frame  Leng L  R Speed Status|    Motion2     "
                      "type   Frame  Leng L  R Speed Status|    Motion3     type   Frame  Leng L  R Speed Status");
    // The height follows the number of rows; the extra 16 leaves room for the header line.
    setSize(1211, std::uint32_t(rowCount_) * kLineHeight + 16);
}

void MotionList::drawFrame() {
    Pane::drawFrame();
    // Uses the colours that updateRows stored in the rows.
    drawSwatches(rows_, rowCount_, std::int32_t(getX()), std::int32_t(getY()));
}

void MotionList::draw() { printRows(header_, rows_, rowCount_, std::int32_t(getX()), std::int32_t(getY())); }

// ---- PhysicsList ----

PhysicsList::PhysicsList() { claimInstance(gPhysicsList, this, "PhysicsList"); }

PhysicsList::~PhysicsList() {
    resizeRows(rows_, rowCount_, 0);
    delete header_;
    releaseInstance(gPhysicsList, this, "PhysicsList");
}

void PhysicsList::update() {
    Component::update();
    // The lambda ignores the index, because a physics view already holds everything its row needs.
    updateRows(gPhysicsSource != nullptr ? *gPhysicsSource : gWorldPhysics, rows_, rowCount_, actorCount_,
               [](std::uint32_t, const PhysicsActorView& v, char (&out)[512]) { formatPhysics(v, out); });
    if (header_ == nullptr && (header_ = newRow<Row>()) != nullptr)
        std::snprintf(header_->text, sizeof header_->text, "%s", "  Name               Num");
    setSize(1140, std::uint32_t(rowCount_) * kLineHeight + 16);
}

void PhysicsList::drawFrame() {
    Pane::drawFrame();
    drawSwatches(rows_, rowCount_, std::int32_t(getX()), std::int32_t(getY()));
}

void PhysicsList::draw() { printRows(header_, rows_, rowCount_, std::int32_t(getX()), std::int32_t(getY())); }

namespace testing {
// The pointer is kept but not owned, so the source must stay alive until it is replaced or cleared
// with null.
void setMotionSource(MotionSource* source) { gMotionSource = source; }
void setPhysicsSource(PhysicsSource* source) { gPhysicsSource = source; }
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
