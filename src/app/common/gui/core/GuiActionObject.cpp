/*
 * Implements the base node of the GUI tree: its keyframed actions, its transform and colour, and
 * the calls that pass down to its children. Action definitions sit in a list owned by the object,
 * and playing one puts it in a slot that carries its own time, flags and state. Each update
 * advances the slots, rebuilds matrix and colour when something changed, and then visits the
 * children, which build on the parent's fresh results. Drawing uses the colour computed there, so
 * changes to position or colour appear after the next update.
 */
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace vireo::gui {
namespace {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// Rotation tracks hold degrees, while the rotation field and the matrix calls work in radians.
constexpr float kDegreesToRadians = 0.017453292f;

GuiAction* actionOf(Gf::GfListNode* node) { return static_cast<GuiAction*>(node); }

using util::then;
using util::translation;

}  // namespace

namespace {
// Relaxed ordering is enough because the number stands alone and no other data is published
// through it.
std::atomic<std::int32_t> gLiveObjects{0};
}  // namespace

GuiActionObject::GuiActionObject() {
    worldMatrix.setIdentity();
    gLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

std::int32_t GuiActionObject::liveCount() { return gLiveObjects.load(std::memory_order_relaxed); }

// Deletes the action definitions, the slots and the whole subtree, so children and added actions
// must be heap objects with no other owner. Slots point into the definitions and do not own them.
GuiActionObject::~GuiActionObject() {
    gLiveObjects.fetch_sub(1, std::memory_order_relaxed);
    while (actions.head != nullptr) {
        Gf::GfListNode* node = actions.head;
        actions.remove(node);
        delete actionOf(node);
    }
    free(slots);
    slots = nullptr;
    // Detaching moves the next child to the front, which is what ends this loop.
    while (GuiActionObject* child = getFirstChild()) {
        child->detach();
        delete child;
    }
    detach();
}

// Takes ownership of the action. Null is ignored, so the result of a failed create can be passed
// straight in. Ids are not checked for duplicates, and playAction uses the first match.
void GuiActionObject::addAction(GuiAction* action) {
    if (action != nullptr) actions.pushBack(action);
}

// At most one slot holds a given id, because playAction reuses the slot that already has it.
GuiActionSlot* GuiActionObject::findSlot(std::uint32_t id) const {
    if (slots == nullptr) return nullptr;
    for (std::uint32_t i = 0; i < kGuiActionSlotCount; ++i)
        if (slots[i].action != nullptr && slots[i].action->id == id) return &slots[i];
    return nullptr;
}

// Starts the action here if this object has a definition for it, and passes the id to the children
// either way, so one call opens a whole subtree. Playing an id again restarts its slot and leaves
// playingCount alone. With no free slot or no memory, this object's action is skipped without
// notice.
void GuiActionObject::playAction(std::uint32_t id) {
    GuiAction* found = nullptr;
    for (Gf::GfListNode* node = actions.head; node != nullptr; node = node->next)
        if (actionOf(node)->id == id) {
            found = actionOf(node);
            break;
        }
    if (found != nullptr) {
        if (slots == nullptr) {
            // Slots are allocated on the first action that is played, so objects without animation
            // carry none. The memory is raw, which is why each slot is constructed in place below.
            void* memory = allocate(sizeof(GuiActionSlot) * kGuiActionSlotCount);
            if (memory != nullptr) {
                slots = static_cast<GuiActionSlot*>(memory);
                for (std::uint32_t i = 0; i < kGuiActionSlotCount; ++i) new (&slots[i]) GuiActionSlot();
            }
        }
        if (slots != nullptr) {
            GuiActionSlot* slot = findSlot(id);
            if (slot == nullptr) {
                for (std::uint32_t i = 0; i < kGuiActionSlotCount && slot == nullptr; ++i)
                    if (slots[i].action == nullptr) slot = &slots[i];
                if (slot != nullptr) ++playingCount;
            }
            if (slot != nullptr) {
                slot->action = found;
                slot->time = 0.0f;
                // The slot works on a copy of the flags; setActionPlayFlags changes this run and
                // leaves the definition as it was.
                slot->playFlags = found->playFlags;
                slot->state = 0;
            }
        }
    }
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->playAction(id);
}

// Moves the time of each slot on and tells whether any of them still needs a new pose. The flags
// are tried in a fixed order: hold wins over finish, finish over loop, and an action with none of
// them runs once and stops at its end.
bool GuiActionObject::advanceActions(float ms) {
    if (slots == nullptr) return false;
    float step = float(double(actionSpeed) * double(ms));
    bool active = false;
    for (std::uint32_t i = 0; i < kGuiActionSlotCount; ++i) {
        GuiActionSlot& slot = slots[i];
        if (slot.action == nullptr) continue;
        float end = slot.action->endTime;
        // Hold leaves the time where it is, so the pose freezes at that point.
        if (slot.playFlags & kPlayHold) {
            slot.state |= kSlotEnded;
        } else if (slot.playFlags & kPlayFinish) {
            slot.state &= ~kSlotBackward;
            slot.time = end;
            slot.state |= kSlotEnded;
        } else if (slot.playFlags & kPlayLoop) {
            slot.time += step;
            if (slot.time > end) {
                // The excess is carried over so that the loop keeps its rhythm: with an end of
                // 100, a time of 95 and a step of 10, the slot continues at 5, not 0.
                slot.time -= end;
                // Time still runs upwards on the way back; updateActions mirrors it when sampling.
                if (slot.playFlags & kPlayPingPong) slot.state ^= kSlotBackward;
            }
        } else if (!(slot.state & kSlotEnded)) {
            slot.time += step;
            if (slot.time > end) {
                slot.time = end;
                slot.state |= kSlotEnded;
            }
        }
        // An ended slot counts as active until updateActions has settled it, so its final pose is
        // built once. Looping slots are never settled and cause a rebuild on each update.
        if (!(slot.state & kSlotEnded) || !(slot.state & kSlotSettled)) active = true;
    }
    return active;
}

// Rebuilds the pose from the base values plus all occupied slots, including those that have ended,
// which therefore keep their final pose until they are stopped. A paused object returns before its
// time, its matrix and the onActionsUpdated hook are touched.
void GuiActionObject::updateActions(float ms) {
    if (flags & kObjectPaused) return;
    bool advanced = advanceActions(ms);
    GuiActionObject* parent = getParent();
    // A parent that was rebuilt forces this too, because both the matrix and the colour contain
    // the parent's.
    bool rebuild = advanced || (flags & kObjectDirty) || (parent != nullptr && (parent->flags & kObjectRebuilt));
    if (rebuild) {
        float t[3] = {position.x, position.y, position.z};
        float r[3] = {rotation.x, rotation.y, rotation.z};
        float s[3] = {scaleX, scaleY, 1.0f};
        float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float u = 0.0f;
        float v = 0.0f;
        bool absoluteSeen = false;
        for (std::uint32_t i = 0; slots != nullptr && i < kGuiActionSlotCount; ++i) {
            const GuiActionSlot& slot = slots[i];
            if (slot.action == nullptr) continue;
            const GuiAction& action = *slot.action;
            float at = std::max(slot.time, 0.0f);
            // Reverse and backward together mirror once, not twice. With an end of 100 and a time
            // of 30, the tracks are sampled at 70.
            if ((slot.playFlags & kPlayReverse) || (slot.state & kSlotBackward)) at = action.endTime - at;
            // Starting at 1 keeps components without a track neutral when the slot is multiplied
            // in.
            float slotScale[3] = {1.0f, 1.0f, 1.0f};
            float slotColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            for (std::uint32_t k = 0; k < action.trackCount; ++k) {
                const GuiKeyTrack& track = action.tracks[k];
                std::uint32_t type = track.keyType();
                // Types past the table (a damaged or newer resource) change nothing.
                if (type >= kGuiKeyTypeCount) continue;
                float value = evaluateKeyTrack(&track, at);
                // Types 0-2 move, 3-5 scale, 6-8 rotate, 9-12 colour and the rest shift the
                // texture. Movement, rotation and texture shifts add up across slots, whereas
                // scale and colour are collected per slot and combined after its tracks are read.
                if (type <= 2)
                    t[type] += value;
                else if (type <= 5)
                    slotScale[type - 3] = value;
                else if (type <= 8)
                    r[type - 6] += value * kDegreesToRadians;
                else if (type <= 12)
                    slotColor[type - 9] = value;
                else if (type == 13)
                    u += value;
                else
                    v += value;
            }
            if (action.trackKinds & 2)
                for (int a = 0; a < 3; ++a) s[a] *= slotScale[a];
            if (action.trackKinds & 8) {
                // An absolute colour discards what earlier slots built up and blocks later
                // relative ones; a later absolute slot replaces it again. The outcome therefore
                // depends on slot order.
                if (slot.playFlags & kPlayAbsoluteColor) {
                    std::memcpy(color, slotColor, sizeof color);
                    absoluteSeen = true;
                } else if (!absoluteSeen) {
                    for (int a = 0; a < 4; ++a) color[a] *= slotColor[a];
                }
            }
        }
        textureOffsetU = u;
        textureOffsetV = v;
        for (int a = 0; a < 4; ++a) {
            // Track colour, own colour and parent colour are multiplied, so fading a parent fades
            // its subtree. The byte is truncated: a factor of 0.5 on a full base and parent gives
            // 127.5, stored as 127.
            float c = color[a] * (float(baseColor[a]) / 255.0f);
            if (parent != nullptr) c *= float(parent->computedColor[a]) / 255.0f;
            // A key of a damaged block can be NaN: it reads as no colour.
            c = c > 0.0f ? std::min(c, 1.0f) : 0.0f;
            computedColor[a] = std::uint8_t(c * 255.0f);
        }
        Matrix44 scale;
        scale.makeScaling(Vector(s[0], s[1], 1.0f, 1.0f));
        Matrix44 rx, ry, rz;
        rx.makeRotationX(r[0]);
        ry.makeRotationY(r[1]);
        rz.makeRotationZ(r[2]);
        // Order matters here: scale about its pivot, rotate about the other pivot by X, Y and Z,
        // move, then apply the parent. With a scale of 2 and a pivot of 10, a point at 15 goes to
        // 5, then 10, then 20.
        Matrix44 m = translation(-scalePivotX, -scalePivotY, 0.0f);
        m = then(m, scale);
        m = then(m, translation(scalePivotX, scalePivotY, 0.0f));
        m = then(m, translation(-rotationPivotX, -rotationPivotY, 0.0f));
        m = then(m, rx);
        m = then(m, ry);
        m = then(m, rz);
        m = then(m, translation(rotationPivotX, rotationPivotY, 0.0f));
        m = then(m, translation(t[0], t[1], t[2]));
        if (parent != nullptr) m = then(m, parent->worldMatrix);
        worldMatrix = m;
        flags &= ~kObjectDirty;
        // The children read this flag later in the same pass, and update clears it after they have
        // run.
        flags |= kObjectRebuilt;
    }
    onActionsUpdated(ms);
    // Settling comes after the rebuild and the hook, so the end pose has been built before
    // advanceActions stops reporting the slot.
    for (std::uint32_t i = 0; slots != nullptr && i < kGuiActionSlotCount; ++i) {
        GuiActionSlot& slot = slots[i];
        if (slot.action != nullptr && (slot.state & kSlotEnded) && !(slot.playFlags & kPlayLoop))
            slot.state |= kSlotSettled;
    }
}

// Parent before children is required, since they read its matrix, colour and rebuilt flag. The
// next sibling is read after a child's update, so a child must not delete itself or leave the list
// during it.
void GuiActionObject::update(float ms) {
    updateActions(ms);
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->update(ms);
    flags &= ~kObjectRebuilt;
}

void GuiActionObject::draw(int layer) {
    // Each level is tested again, so a child on another layer is not drawn through this parent,
    // and a hidden or fully transparent object takes its whole subtree with it.
    if (drawLayer != layer || (flags & kObjectHidden) || computedColor[3] == 0) return;
    drawBeforeChildren(0);
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->draw(layer);
    drawAfterChildren(0);
}

void GuiActionObject::onButtonTextureChanged(int kind) {
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->onButtonTextureChanged(kind);
}

void GuiActionObject::refreshFont() {
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) child->refreshFont();
}

// Returns the stored bytes packed with red lowest and alpha highest: 1, 0.5, 0, 1 is kept as 255,
// 127, 0, 255 and returns 0xFF007FFF.
std::uint32_t GuiActionObject::setColor(const float rgba[4]) {
    std::uint32_t packed = 0;
    for (int k = 0; k < 4; ++k) {
        const float v = rgba[k] > 0.0f ? std::min(rgba[k], 1.0f) : 0.0f;  // NaN fails the test: 0
        baseColor[k] = std::uint8_t(v * 255.0f);
        packed |= std::uint32_t(baseColor[k]) << (8 * k);
    }
    flags |= kObjectDirty;
    return packed;
}

void GuiActionObject::setPosition(const Vector& at) {
    position = at;
    flags |= kObjectDirty;
}

void GuiActionObject::setPaused(bool on) { flags = on ? (flags | kObjectPaused) : (flags & ~kObjectPaused); }
// No dirty flag is needed, because draw reads the hidden flag directly.
void GuiActionObject::setHidden(bool on) { flags = on ? (flags | kObjectHidden) : (flags & ~kObjectHidden); }

void GuiActionObject::setHiddenAll(bool on) {
    setHidden(on);
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->setHiddenAll(on);
}

// True for as long as the slot is occupied, which includes an action that has reached its end and
// was not stopped. Use isAnyActionPlaying to wait for an end.
bool GuiActionObject::isActionPlaying(std::uint32_t id) const { return findSlot(id) != nullptr; }

// Tells whether something in the subtree is still on its way to an end; id 0 matches any action.
// Loops are left out because they never end. A paused object skips its own slots but still asks
// its children, while an excluded one cuts off its whole branch.
bool GuiActionObject::isAnyActionPlaying(std::uint32_t id) const {
    if (flags & kObjectExcluded) return false;
    if (!(flags & kObjectPaused) && playingCount > 0 && slots != nullptr) {
        for (std::uint32_t i = 0; i < kGuiActionSlotCount; ++i) {
            const GuiActionSlot& slot = slots[i];
            if (slot.action == nullptr || (slot.playFlags & kPlayLoop) || (slot.state & kSlotSettled)) continue;
            if (id == 0 || slot.action->id == id) return true;
        }
    }
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        if (child->isAnyActionPlaying(id)) return true;
    return false;
}

// A result of 0 can mean that the action is not playing or that it has just started.
float GuiActionObject::getActionTime(std::uint32_t id) const {
    if (playingCount <= 0) return 0.0f;
    const GuiActionSlot* slot = findSlot(id);
    return slot != nullptr ? slot->time : 0.0f;
}

// Emptying the slot also drops the pose it contributed, and the dirty flag makes the next update
// rebuild without it. The definition stays and can be played again.
void GuiActionObject::stopAction(std::uint32_t id) {
    if (playingCount > 0) {
        if (GuiActionSlot* slot = findSlot(id)) {
            *slot = GuiActionSlot();
            --playingCount;
            flags |= kObjectDirty;
        }
    }
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->stopAction(id);
}

// Moves the time to the end and leaves the state bits alone; an action that plays once is marked
// as ended by the next update that advances past it.
void GuiActionObject::finishAction(std::uint32_t id) {
    if (GuiActionSlot* slot = findSlot(id)) slot->time = slot->action->endTime;
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->finishAction(id);
}

void GuiActionObject::setActionTime(std::uint32_t id, float ms) {
    if (playingCount > 0)
        if (GuiActionSlot* slot = findSlot(id)) slot->time = ms;
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->setActionTime(id, ms);
}

void GuiActionObject::setActionPlayFlags(std::uint32_t id, std::uint32_t mask, bool on) {
    if (playingCount > 0)
        if (GuiActionSlot* slot = findSlot(id)) slot->playFlags = on ? (slot->playFlags | mask) : (slot->playFlags & ~mask);
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->setActionPlayFlags(id, mask, on);
}

// The speed multiplies the milliseconds given to update: 2 plays twice as fast and 0 stands still.
void GuiActionObject::setActionSpeed(float speed) {
    actionSpeed = speed;
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->setActionSpeed(speed);
}

void GuiActionObject::setOwnerProduct(GuiProduct* product) {
    ownerProduct = product;
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->setOwnerProduct(product);
}

// Collects the largest single height in the subtree without regard to positions. The caller has to
// initialise the accumulator, as its old value takes part in the comparison.
void GuiActionObject::getMaxHeight(int* accumulator) {
    *accumulator = std::max(*accumulator, getHeight());
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->getMaxHeight(accumulator);
}

// Gives the box of the subtree in the parent's coordinates, from the base position and scale;
// rotation and running actions are not included. With width 100, scale 2, pivot 50 and position
// 10, x runs from -40 to 160. The corners are sorted at the end because a negative scale swaps
// them.
void GuiActionObject::getBounds(Vector* minimum, Vector* maximum) {
    Vector lo(0.0f, 0.0f, 0.0f, 1.0f);
    Vector hi(float(getWidth()), float(getHeight()), 0.0f, 1.0f);
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        Vector childLo, childHi;
        child->getBounds(&childLo, &childHi);
        lo = Vector(std::min(lo.x, childLo.x), std::min(lo.y, childLo.y), std::min(lo.z, childLo.z), 1.0f);
        hi = Vector(std::max(hi.x, childHi.x), std::max(hi.y, childHi.y), std::max(hi.z, childHi.z), 1.0f);
    }
    auto map = [this](const Vector& p) {
        return Vector((p.x - scalePivotX) * scaleX + scalePivotX + position.x,
                      (p.y - scalePivotY) * scaleY + scalePivotY + position.y, p.z + position.z, 1.0f);
    };
    Vector a = map(lo);
    Vector b = map(hi);
    *minimum = Vector(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), 1.0f);
    *maximum = Vector(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), 1.0f);
}

void GuiActionObject::setPosition2D(float x, float y) {
    position = Vector(x, y, 0.0f, 1.0f);
    flags |= kObjectDirty;
}

void GuiActionObject::setColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    baseColor[0] = r;
    baseColor[1] = g;
    baseColor[2] = b;
    baseColor[3] = a;
    flags |= kObjectDirty;
}

// Does nothing while action 1 occupies a slot here or action 2 one in the first child, even if it
// has already ended. Actions 3 and 2 are stopped first so that their held poses do not mix with
// the opening.
void GuiActionObject::replayOpening(GuiActionObject* object) {
    if (object == nullptr || object->getFirstChild() == nullptr) return;
    if (object->isActionPlaying(1) || object->getFirstChild()->isActionPlaying(2)) return;
    object->stopAction(3);
    object->stopAction(2);
    object->playAction(1);
}

// Searches the object, its descendants and then its later siblings, depth first. The id -1 matches
// nothing here.
GuiActionObject* GuiActionObject::findByPartsIdFrom(std::int32_t id, GuiActionObject* object) {
    if (id == -1) return nullptr;
    for (GuiActionObject* node = object; node != nullptr; node = node->getNextSibling()) {
        if (node->partsId == id) return node;
        if (GuiActionObject* found = findByPartsIdFrom(id, node->getFirstChild())) return found;
    }
    return nullptr;
}

// Unlike findByPartsIdFrom, this stays within the given object's subtree and gives -1 no special
// treatment.
GuiActionObject* GuiActionObject::findById(GuiActionObject* object, std::int32_t id) {
    if (object == nullptr) return nullptr;
    if (object->partsId == id) return object;
    for (GuiActionObject* child = object->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (GuiActionObject* found = findById(child, id)) return found;
    }
    return nullptr;
}

namespace {
// A definition as it stands, under id: its play flags (a loop keeps looping) and its end time
// (a resource's own end frame) with it; null when the GUI heap cannot hold it.
GuiAction* copyOf(const GuiAction& a, std::uint32_t id) {
    GuiAction* made = GuiAction::create(id, a.tracks, a.trackCount, a.playFlags);
    if (made != nullptr) made->endTime = a.endTime;
    return made;
}
}  // namespace

// Copies are appended behind the destination's own definitions, so where both have an id,
// playAction goes on using the destination's.
GuiActionObject* GuiActionObject::copyActions(GuiActionObject* destination, GuiActionObject* source) {
    if (destination == nullptr || source == nullptr) return nullptr;
    Gf::GfListNode* last = source->actions.tail;  // copying into itself stops at the old end
    for (Gf::GfListNode* node = source->actions.head; node != nullptr; node = node->next) {
        destination->addAction(copyOf(*actionOf(node), actionOf(node)->id));
        if (node == last) break;
    }
    return destination;
}

// Copies the first definition with sourceId and stops there. If newId already exists on the
// object, the older definition is found first when it is played.
void GuiActionObject::copyActionAs(GuiActionObject* object, std::uint32_t newId, std::uint32_t sourceId) {
    if (object == nullptr) return;
    for (Gf::GfListNode* node = object->actions.head; node != nullptr; node = node->next) {
        const GuiAction* a = actionOf(node);
        if (a->id != sourceId) continue;
        // A copy in another role plays once: a loop copied as an in or out action ends.
        object->addAction(GuiAction::create(newId, a->tracks, a->trackCount, 0));
        return;
    }
}

// Removes all definitions with the id, duplicates included, throughout the subtree.
void GuiActionObject::removeActions(GuiActionObject* object, std::uint32_t id) {
    if (object == nullptr) return;
    for (Gf::GfListNode* node = object->actions.head; node != nullptr;) {
        // Read before the node is deleted, as the loop still needs it.
        Gf::GfListNode* next = node->next;
        GuiAction* a = actionOf(node);
        if (a->id == id) {
            // A slot still playing the definition would point at freed memory.
            for (std::uint32_t i = 0; object->slots != nullptr && i < kGuiActionSlotCount; ++i) {
                if (object->slots[i].action != a) continue;
                object->slots[i] = GuiActionSlot();
                if (object->playingCount > 0) --object->playingCount;
                object->flags |= kObjectDirty;
            }
            object->actions.remove(node);
            delete a;
        }
        node = next;
    }
    for (GuiActionObject* child = object->getFirstChild(); child != nullptr; child = child->getNextSibling())
        removeActions(child, id);
}

}  // namespace vireo::gui
