// The actor commands: their rows of the handler table. Slot 0 names the actor; a stale
// handle or an object that is no actor does nothing. Operations of the actor layer that has
// not landed (action controller, parts, motion driver, engine actor) answer "absent" with
// one log line.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/animation/EnhanceAnimationController.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/actor/SceneActorSwitchSetters.h>
#include <app/common/scene/core/SceneCommandHandlers.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace vireo::scene {

using namespace detail;

namespace {

std::atomic<MenuConfirmedTextSource> gMenuText{nullptr};
std::atomic<DisplayNameTextSource> gNameText{nullptr};

SceneActor* actorOf(Scene& scene, const SceneCommand& r) {
    return scene.findActor(r.arg(0));
}

void setBit(std::uint32_t& word, std::int32_t bit, bool on) {
    word = on ? word | (1u << bit) : word & ~(1u << bit);
}

// A bit of a run of flag words addressed by number; false (and a report) outside them.
bool setWordBit(std::uint32_t* words, std::int32_t count, std::int32_t command, std::int32_t bit, bool on) {
    if (bit < 0 || bit / 32 >= count) {
        reportCommandRange(command, "bit", bit);
        return false;
    }
    setBit(words[bit / 32], bit % 32, on);
    return true;
}

// 169, 170 and 171: flag clears the bit, else sets it.
void stopAndDisableBits(Scene& scene, SceneCommand& r) {
    SceneActor* actor = actorOf(scene, r);
    if (!actor) return;
    const std::int32_t bit = r.arg(1);
    if (bit < 0 || bit > 31) return reportCommandRange(r.id, "bit", bit);
    const bool set = r.arg(2) == 0;
    if (r.id != 170) actor->setUpdateStopBit(bit, set);
    if (r.id != 169) actor->setDisableBit(bit, !set);
}

void flag18(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) SceneActorSwitchSetters::setFlag18(*a, r.arg(1) != 0);
}
void flag31(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) SceneActorSwitchSetters::setFlag31(*a, r.arg(1) != 0);
}
void flag10(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) SceneActorSwitchSetters::setFlag10(*a, r.arg(1) != 0);
}

// 195 the enemy marker, 196 the name plate, 261 the mission marker. The GUI is asked only
// when the switch differs from the state bit, and the bit records the new state only when the
// GUI took it (a GUI that is off, or a plate without a name, leaves the old state).
void namePlate(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    const bool on = r.arg(1) != 0;
    std::uint32_t& word = r.id == 261 ? a->stateWords[5] : a->stateWords[3];
    const std::int32_t bit = r.id == 195 ? 0 : r.id == 196 ? 15 : 2;
    if (((word >> bit) & 1u) == (on ? 1u : 0u)) return;
    const SceneActorGuiHooks& gui = sceneActorGuiHooks();
    std::int32_t done = 0;
    if (r.id == 195 && gui.setEnemyIcon) done = gui.setEnemyIcon(a->handle(), on, a->guiIconIds);
    if (r.id == 196 && gui.setNamePlate) done = gui.setNamePlate(a->handle(), on, 0, a->guiIconIds);
    if (r.id == 261 && gui.setMissionIcon) done = gui.setMissionIcon(a->handle(), on, 0, a->guiIconIds);
    if (done != 0) setBit(word, bit, on);
}

// 187 and switch 1: state word 3 bit 2, then the posture is re-applied: the actor's forced
// stance takes the flag and its current stance goes through the stance rules again.
void setShadow(SceneActor& a, bool on) {
    setBit(a.stateWords[3], 2, on);
    a.setForcedStance1(on);
}

void shadow(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) setShadow(*a, r.arg(1) != 0);
}

void scaleValue(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) a->scale = r.slots[1].asFloat();
}

void displayNameFromSlot3(SceneActor& a, const SceneCommand& r, bool isSwitch35) {
    if (isSwitch35 && std::strcmp(NameText(r.slots[3]).text, "manual_name") == 0) {
        const MenuConfirmedTextSource source = gMenuText.load();
        const char* menu = source ? source() : nullptr;
        if (!menu) logAbsentOnce("the menu's confirmed text (no source is installed)");
        SceneActorSwitchSetters::setDisplayName(a, menu ? menu : "", true);
    } else {
        const DisplayNameTextSource source = gNameText.load();
        if (!source) return logAbsentOnce("the data sheet's text lookup for display names");
        char text[SceneActor::kDisplayNameSize] = {};
        source(NameText(r.slots[3]).text, text, static_cast<std::int32_t>(sizeof text));
        SceneActorSwitchSetters::setDisplayName(a, text, false);
    }
    // Switch 35 has the plate show the name anew.
    if (isSwitch35)
        if (const SceneActorGuiHooks& gui = sceneActorGuiHooks(); gui.refreshNamePlate) gui.refreshNamePlate(a.handle());
}

void actorSwitch(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    const std::int32_t number = r.arg(1);
    const std::int32_t value = r.arg(2);
    const bool on = value != 0;
    if (SceneActorSwitchSetters::setBitSwitch(*a, number, on)) return;
    switch (number) {
        case 1:
            setShadow(*a, on);
            return;
        case 23:
            a->requestTransformStep(value);
            return;
        case 24:
            a->setTransformKind(value);
            return;
        case 10:
            setBit(a->collisionWord, 10, on);
            a->refreshParts();
            return;
        case 11: {
            // The 4-bit field at bits 11-14: a bit number outside it does nothing.
            const std::int32_t bit = value & 0xffff;
            if (bit > 3) return reportCommandRange(r.id, "switch 11 field bit", bit);
            setBit(a->collisionWord, 11 + bit, value > 0xffff);
            return;
        }
        case 16:
            if (on)
                setWordBit(a->flagWords, SceneActor::kFlagWords, r.id, r.slots[3].asInt(), true);
            else
                // The motion component's flags; an actor without one has none to clear.
                if (a->motionComponent) a->motionComponent->setFlag(50, false);
            return;
        case 22:
            a->fireTriggerEvent(30, r.slots[2], r.slots[3]);
            return;
        case 29:
            setWordBit(a->flagWords, SceneActor::kFlagWords, r.id, r.slots[3].asInt(), true);
            return;
        case 33:
            SceneActorSwitchSetters::setPartSwitch6(*a, on);
            return;
        case 35:
            displayNameFromSlot3(*a, r, true);
            return;
        case 37:
            displayNameFromSlot3(*a, r, false);
            setBit(a->stateWords[5], 3, true);
            return;
        case 39:
            SceneActorSwitchSetters::setField39(*a, value);
            return;
        case 34:
            a->optionWord = on ? 1u : 0u;
            return;
        case 17:
        case 18:
        case 19:
            a->switchFields[number - 17] = static_cast<std::uint16_t>(value);
            return;
        case 20:
        case 26:
            a->specialModeValues[number == 20 ? 0 : 1] = value;
            return;
        case 3:
        case 4:  // value 0 reaches an empty hook of the path coordinator
        case 12:
        case 36:
            return;
        default:
            if (number > 40 || number < 0) return;
            logAbsentOnce("actor switches of the actor layer (special mode, motion driver, part 0's attach flag)");
            return;
    }
}

void bgCollisionGroup(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    SceneBgRuntimeObject* bg = o ? o->asBgRuntimeObject() : nullptr;
    if (!bg) return;
    // Values of 32 and above wrap; a negative value must not become a shift.
    bg->setCollisionGroup(r.arg(1) & 31);
}

void bgBodies(Scene& scene, SceneCommand& r) {
    SceneObject* o = scene.findObject(r.arg(0));
    if (SceneBgRuntimeObject* bg = o ? o->asBgRuntimeObject() : nullptr)
        bg->createRigidBody(r.arg(1) != 0, r.arg(2) != 0, r.arg(3) != 0);
}

// The actor's request of a motion play parameter: its flags and speed.
ActionRequest requestOf(const animation::MotionPlayParam& param) {
    ActionRequest request;
    request.flags = param.flags;
    request.speed = param.speed;
    return request;
}

// 93, 94 and 253: the actor's request queue takes the motion with the command's task id as
// its wait record, which the play gives back when the motion ends or cannot start (a cleared
// request gives it back too). 93 is the plain request (state-machine event 4 with flag bit
// 18), 94 the request with the parameter (bits 13, 14 and 31 play at once), 253 the queued
// form (event 7). On another object the executor releases the id at once.
void motionWithTask(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    const FixedName name = r.slots[1].asName();
    void* record = taskCompletionRecord(r.takeTaskId());
    if (r.id == 93) {
        a->requestAction(name, static_cast<std::uint32_t>(r.arg(2)), record);
        return;
    }
    const ActionRequest request = requestOf(readMotionPlayParam(r));
    if (r.id == 94)
        a->requestActionWithParameters(name, request, record);
    else
        a->requestActionWithParametersQueued(name, request, record);
}

// 200: an empty name clears the actor's requests; another is queued with the parameter
// (slot 3 carries only its speed).
void motionWithParam(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    const FixedName name = r.slots[1].asName();
    if (name.isEmpty()) return a->clearActionRequests();
    const ActionRequest request = requestOf(readMotionPlayParam(r));
    a->pushActionRequest(name, -1, 0, &request, nullptr);
}

// 201: every queued request takes the task id (state-machine event 6). Without a state
// machine, or with nothing queued to carry it, the executor releases the id at once.
void handTaskToMotions(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a || !a->fsmContext) return;
    void* record = a->actionRequestCount() > 0 ? taskCompletionRecord(r.takeTaskId()) : nullptr;
    a->setRequestListener(record);
}

// 147: the named motion on the main part, and with flag bit 11 on the weapon parts too; slot
// 3 is the target. Slot 2's second word carries the action's code when its third is 1; that
// coded form's fourth word is the replace switch and slot 3 holds the cut-in, the reaction's
// cut-in and the cut-in offset.
void playNamedMotion(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    const std::uint32_t flags = r.slots[2].words[0];
    const auto word = [&r](int slot, int i) { return static_cast<std::int32_t>(r.slots[slot].words[i]); };
    if (r.slots[2].words[2] == 1u)
        a->playCodedActionDirect(r.slots[1].asName(), flags, word(2, 1), word(3, 0), word(3, 1), word(3, 2),
                                 r.slots[2].words[3] != 0u);
    else
        a->playActionDirect(r.slots[1].asName(), flags, r.arg(3));
}

// 140 (state, argument, forget-previous) and 145 (event, value) reach the actor's state
// machine; nothing without a context.
void fsmStateChange(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) a->requestState(r.arg(1), r.arg(2), r.arg(3) != 0, false);
}
// 243 (state sound of a kind) and 146 (voice of a kind).
void sounds(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    if (r.id == 243) a->playStateSound(r.arg(1));
    if (r.id == 146) a->playVoice(r.arg(1));
}
// 205: (name, v, {w, time}); 206: (flag, name, node): the carried layouts A and B.
void carriedLayout(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    if (r.id == 205) return a->runCarriedLayoutCommand(r.slots[1].asName(), r.arg(2), r.arg(3));
    if (r.arg(1) != 0)
        a->attachCarriedLayoutBByName(r.slots[2].asName(), r.arg(3));
    else
        a->releaseCarriedLayoutB();
}
// 257: (carrier, snap to ground, mode character).
void carrier(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) a->setCarrier(r.arg(1), r.arg(2) != 0, static_cast<char>(r.arg(3)));
}
// 142 and its alias 179: (condition, value). Codes 3 and 10 are on for a positive value
// only; the other codes for any non-zero value.
void condition(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    const std::int32_t code = r.arg(1), value = r.arg(2);
    a->setCondition(code, code == 3 || code == 10 ? value > 0 : value != 0);
}
// The movement commands: 141 (kind), 143 (stance, quiet), 232, 265 (kind, value), 129 (height).
void movement(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    if (r.id == 141) a->setMoveKind(r.arg(1));
    if (r.id == 143) a->setStance(r.arg(1), r.arg(2) != 0);
    if (r.id == 232) a->fixStance1();
    if (r.id == 265) a->setSpeedScale(r.arg(1), r.slots[2].asFloat());
    if (r.id == 129) a->setJumpHeight(r.slots[1].asFloat());
}
// 145: the actor's motion value (event, value) goes to its state machine; 202 is the same
// with event 0x10005 and slot 1's value.
void fsmEvent(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    if (r.id == 202) return a->sendEvent10005(r.arg(1));
    a->sendFsmEvent(r.arg(1), r.arg(2));
}

// ---- Parts: numbers from slots index the 30-entry part table ----

constexpr std::int32_t kParts = SceneActor::kActionParts;
constexpr char kActionParts[] = "the actor's action controller and parts";

enum PartRule { kOnePart, kOneOrAll };  // kOneOrAll: 0 or less means parts 1..29

bool partInRange(const SceneCommand& r, std::int32_t part, PartRule rule) {
    if (part < kParts && (part >= 0 || rule == kOneOrAll)) return true;
    reportCommandRange(r.id, "part", part);
    return false;
}

bool bitInRange(const SceneCommand& r, std::int32_t bit) {
    if (bit >= 0 && bit <= 31) return true;
    reportCommandRange(r.id, "bit", bit);
    return false;
}

// Which slot names the part, and which names a bit (-1 none), by row.
struct PartRow {
    std::int32_t id;
    std::int32_t partSlot;  // -1: part 0
    std::int32_t partWord;  // word of the part slot
    PartRule rule;
    std::int32_t bitSlot;
};
constexpr PartRow kPartRows[] = {
    {20, 1, 0, kOneOrAll, -1}, {239, 1, 0, kOneOrAll, -1}, {21, -1, 0, kOnePart, 1}, {22, 1, 0, kOnePart, 2},
    {23, -1, 0, kOnePart, 1},  {95, 3, 1, kOneOrAll, -1},  {97, 1, 0, kOneOrAll, -1}, {166, 1, 0, kOnePart, -1},
    {213, 1, 0, kOnePart, -1}, {214, 1, 0, kOnePart, -1},  {268, 1, 0, kOnePart, -1},
};

void partCommand(Scene& scene, SceneCommand& r) {
    if (!actorOf(scene, r)) return;
    for (const PartRow& row : kPartRows) {
        if (row.id != r.id) continue;
        if (row.partSlot >= 0 &&
            !partInRange(r, static_cast<std::int32_t>(r.slots[row.partSlot].words[row.partWord]), row.rule))
            return;
        if (row.bitSlot >= 0 && !bitInRange(r, r.arg(row.bitSlot))) return;
        break;
    }
    SceneActorActionController* controller = actorOf(scene, r)->actionController;
    if (r.id == 95 && controller) {
        // The part is slot 3 word 1, so slot 3 carries only the speed of the parameter.
        controller->playPartAction(static_cast<std::int32_t>(r.slots[3].words[1]), r.slots[1].asName(),
                                   requestOf(readMotionPlayParam(r)));
        return;
    }
    if (!controller) return logAbsentOnce(kActionParts);
    // 21 and 22: the part's mesh-group mask, re-read from its model, gains or loses the bit.
    if (r.id == 21 || r.id == 22) {
        SceneActorActionPlayer* part = controller->getPart(r.id == 21 ? 0 : r.arg(1));
        const std::int32_t bitNumber = r.arg(r.id == 21 ? 1 : 2);
        const bool on = r.arg(r.id == 21 ? 2 : 3) != 0;
        if (!part) return;
        if (on)
            part->showMeshGroups(1u << bitNumber);
        else
            part->hideMeshGroups(1u << bitNumber);
        return;
    }
    if (r.id == 23) {
        if (SceneActorActionPlayer* main = controller->getPart(0)) main->setStateFlag(r.arg(1), r.arg(2) != 0);
        return;
    }
    // 214: bit 44 of the part's two words (behaviour 0-31, state 32-63).
    if (r.id == 214) {
        if (SceneActorActionPlayer* part = controller->getPart(r.arg(1))) part->setStateFlag(44 - 32, true);
        return;
    }
    // 166: the part is constrained to the main part's node of that name, zero offset. The
    // re-applied motion comes with the motion driver.
    if (r.id == 166) {
        const NameText node(r.slots[2]);
        if (r.arg(1) > 0 && node.text[0] != '\0') controller->attachPartByName(r.arg(1), node.text, 0);
        return;
    }
    // 268: the model of the part's engine actor takes the name; a part without one has no model.
    if (r.id == 268) {
        SceneActorActionPlayer* part = controller->getPart(r.arg(1));
        if (part && part->getEngineActor()) part->setModelName(r.slots[2].asName());
        return;
    }
    if (r.id == 97) {
        const FixedName name = r.slots[2].asName();
        if (name.chars[0] == '\0')
            controller->stopPartAction(r.arg(1));
        else
            controller->playPartAction(r.arg(1), name, ActionRequest{});
        return;
    }
    logAbsentOnce(kActionParts);
}

void attachProp(Scene& scene, SceneCommand& r) {
    SceneActor* actor = actorOf(scene, r);
    if (!actor) return;
    const std::int32_t kind = r.arg(1);
    if (kind < 1 || kind >= kParts) return reportCommandRange(r.id, "attach kind", kind);
    char file[96];
    char node[32];
    const std::int32_t point = r.arg(3);
    const char* attachPoint = point != 0 ? SceneActorActionPlayer::getAttachPointName(point) : nullptr;
    formatPropNames(NameText(actor->modelName).text, kind, NameText(r.slots[2]).text, attachPoint, file,
                    sizeof file, node, sizeof node);
    SceneActorActionController* controller = actor->actionController;
    if (!controller) return;
    // Kinds 1-9 are weapon slots 0-8 on the main part's node. Props of kinds 10-29 also take
    // the actor's second value, the model's draw flag and a bind to their node, which come
    // with the engine actor binding.
    if (kind > 9) return logAbsentOnce("props of attach kinds 10 to 29 (bound to their node)");
    controller->createWeaponActor(kind - 1, r.slots[2].asName(), file, node, 0);
}

void setModelName(Scene& scene, SceneCommand& r) {
    if (SceneActor* actor = actorOf(scene, r)) actor->modelName = r.slots[1].asName();
}

void detachProp(Scene& scene, SceneCommand& r) {
    if (!actorOf(scene, r)) return;
    const std::int32_t index = r.arg(1);
    if (index == 0 || index >= kParts) return reportCommandRange(r.id, "attach index", index);
    SceneActorActionController* controller = actorOf(scene, r)->actionController;
    if (!controller) return;
    // Weapon slot s is part s + 1; the controller detaches only while the main part has its
    // engine actor.
    if (index > 0)
        controller->deleteWeaponActor(index - 1);
    else
        controller->deletePartsBySpecName(r.slots[2].asName());
}

// 249 and 251: slot 0 = -1 (251) or slot 2 non-zero (249) reaches every actor of the pool.
void poolCommand(Scene& scene, SceneCommand& r) {
    const bool everyActor = r.id == 251 ? r.arg(0) == -1 : r.arg(2) != 0;
    if (!everyActor) {
        if (actorOf(scene, r)) logAbsentOnce(kActionParts);
        return;
    }
    for (std::int32_t i = 0; i < Scene::kObjectBudgets[kSceneObjectActor]; ++i)
        if (scene.getTypeObject(kSceneObjectActor, i)) logAbsentOnce(kActionParts);
}

void nothing(Scene&, SceneCommand&) {}

}  // namespace

bool formatPropNames(const char* model, std::int32_t kind, const char* name, const char* attachPoint, char* file,
                     std::size_t fileSize, char* node, std::size_t nodeSize) {
    if (kind < 1 || kind >= kParts) return false;
    std::snprintf(file, fileSize, "%s.w%d.%s", model ? model : "", kind - 1, name ? name : "");
    if (attachPoint)
        std::snprintf(node, nodeSize, "%s", attachPoint);
    else if (kind <= 9)
        std::snprintf(node, nodeSize, "weapon_%d", kind - 1);
    else
        std::snprintf(node, nodeSize, "%s", "trans");
    return true;
}

animation::MotionPlayParam readMotionPlayParam(const SceneCommand& r) {
    auto asFloat = [](std::uint32_t w) {
        float f;
        std::memcpy(&f, &w, sizeof f);
        return f;
    };
    animation::MotionPlayParam p;
    p.word1 = r.slots[0].words[1];
    p.byte8 = static_cast<std::uint8_t>(r.slots[0].words[2] & 0xFFu);
    p.flags = r.slots[2].words[0];
    p.index = static_cast<std::int32_t>(r.slots[2].words[1]);
    p.word3 = r.slots[2].words[2];
    p.value5 = asFloat(r.slots[2].words[3]);
    p.speed = asFloat(r.slots[3].words[0]);
    p.value6 = asFloat(r.slots[3].words[1]);
    p.index16 = static_cast<std::int16_t>((r.slots[3].words[2] & 0xFFu) | ((r.slots[3].words[3] & 0xFFu) << 8));
    return p;
}

bool propTakesPlayerFlag(std::int32_t kind) {
    return kind == 5 || kind == 6 || kind == 15 || kind == 16 || kind == 25 || kind == 26;
}

namespace {

// ---- Rows whose operation is the actor layer's and has not landed ----

constexpr char kMainPartState[] = "the action controller's main part state operations";
constexpr char kMotionDriver[] = "the actor's motion driver (speed values, re-applied motions, value plays)";
constexpr char kMotionSets[] = "the actor's motion sets";
constexpr char kActionOps[] = "the action controller's mode, blend, reset and request word";
constexpr char kPartOps[] = "the operations of the actor's parts (flags, values, colour, material, nodes)";
constexpr char kEffects[] = "the effects of the actor's parts";
constexpr char kEngineActor[] = "the actor's engine actor (flags, draw bits, parameter blocks, release)";
constexpr char kWeaponSets[] = "the weapon-set table and the parts it shows";
constexpr char kBgAnim[] = "background animations started for an actor";

struct AbsentRow {
    std::int32_t id;
    const char* what;
};
constexpr AbsentRow kAbsentRows[] = {
    {43, kMainPartState}, {44, kMainPartState}, {96, kMotionSets},    {120, kActionOps},
    {121, kActionOps},    {122, kActionOps},    {133, kActionOps},
    {136, kMotionDriver}, {144, kMotionDriver}, {150, kMotionDriver}, {164, kEffects},
    {168, kEffects},      {191, kPartOps},      {215, kActionOps},
    {216, kEngineActor},
    {217, kPartOps},      {242, kEngineActor},
    {247, kActionOps},    {266, kEngineActor},
    {267, kEngineActor},  {269, kPartOps},      {271, kWeaponSets},   {272, kEngineActor},
};

// The handle still resolves first, so a stale one or a non-actor stays silent; the task id
// of 136 goes back with the record, as the operation cannot start.
void actorLayerAbsent(Scene& scene, SceneCommand& r) {
    if (!actorOf(scene, r)) return;
    for (const AbsentRow& row : kAbsentRows)
        if (row.id == r.id) return logAbsentOnce(row.what);
}

// 250: the main part's enhance controller plays the name as its current request with
// option bits 0-4; nothing without the controller.
void enhanceMotion(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    SceneActorActionPlayer* part = a && a->actionController ? a->actionController->getPart(0) : nullptr;
    if (animation::EnhanceAnimationController* e = part ? part->getEnhanceController() : nullptr)
        e->playCurrentAsNamed(r.slots[1].asName(), static_cast<std::uint32_t>(r.arg(2)) & 0x1Fu);
}

// 270: part 0's model colour back to white; nothing without its engine actor.
void resetMainPartColour(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    SceneActorActionPlayer* part = a && a->actionController ? a->actionController->getPart(0) : nullptr;
    auto* engine = part ? part->getEngineActor() : nullptr;
    if (auto* model = engine ? engine->GetModelObject() : nullptr)
        model->SetColor(Varn::Kiva::Engine::Math::Vector(1.0f, 1.0f, 1.0f, 1.0f));
}

// 134: slot 1's mask set (slot 2 non-zero) or cleared in the first physics flag word of every
// part; bit 4 there keeps the part's physics objects off.
void partsPhysicsFlags(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) a->setPartsPhysicsBits(static_cast<std::uint32_t>(r.arg(1)), r.arg(2) != 0);
}

// 240: the integer goes to part 0's physics controller as its chain flag (the one integer the
// controller takes); nothing without a controller, none is made for it.
void physicsValue(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    a->lock();
    SceneActorActionPlayer* part = a->actionController ? a->actionController->getPart(0) : nullptr;
    auto* engine = part ? part->getEngineActor() : nullptr;
    auto* model = engine ? engine->GetModelObject() : nullptr;
    if (auto* physics = model ? model->GetPhysicsController() : nullptr) physics->SetChainFlag(r.arg(1));
    a->unlock();
}

// 203: the main part's face takes the expression code in the row of slot 2's byte.
void expression(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) a->setExpression(r.arg(1), r.arg(2) & 0xFF);
}

// 248: the lifted mode is the actor's low posture (bit 11 of its model flags); slot 2's four
// floats are stored as they are, also when the mode is already on.
void liftMode(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) a->setLowPosture(r.arg(1) != 0, r.slots[2].asVector());
}

// 131: the actor's word.
void actorWord(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) a->actorWord = r.arg(1);
}

// 246: slot 2 selects which of the actor's floats slot 1 sets; 1 makes the current value the
// base value (slot 1 unused).
void actorFloat(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    const float value = r.slots[1].asFloat();
    switch (r.arg(2)) {
        case 1: a->currentFloat = a->baseFloat; break;
        case 2: a->secondFloat = value; break;
        case 3: a->thirdFloat = value; break;
        default: a->baseFloat = value; break;
    }
}

// 123: the actor takes the named spec and binds itself to it again; the same name without
// the flag changes nothing.
void rebindSpec(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) a->rebindCharaSpec(r.slots[1].asName(), r.arg(2) != 0);
}

// 233: the actor and every carrier above it are marked.
void markCarriers(Scene& scene, SceneCommand& r) {
    if (SceneActor* a = actorOf(scene, r)) a->markCarrierChain();
}

// 137 and 138: the main part's target point (its active bit is behaviour bit 26).
void mainPartTarget(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    SceneActorActionController* controller = a ? a->actionController : nullptr;
    SceneActorActionPlayer* main = controller ? controller->getPart(0) : nullptr;
    if (!main) return;
    if (r.id == 138) return main->clearTargetPoint();
    main->setTargetPoint(r.slots[2].asVector());
}

// 139: the main part's 2-bit level (its bind-effect set; above 2 is 2).
void mainPartLevel(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    SceneActorActionController* controller = a ? a->actionController : nullptr;
    if (SceneActorActionPlayer* main = controller ? controller->getPart(0) : nullptr) main->setBindEffectSet(r.arg(1));
}

// 212: every part's fade to slot 1 over slot 2's seconds, no delay, on channel slot 3 (a
// channel the parts do not have is refused by each part).
void partsFade(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (SceneActorActionController* controller = a ? a->actionController : nullptr)
        controller->setPartsFade(r.slots[1].asFloat(), r.slots[2].asFloat(), 0.0f, r.arg(3));
}

// 274: the speed factor of the main part's action of that name (nothing when it does not
// play it).
void mainPartActionSpeed(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    SceneActorActionController* controller = a ? a->actionController : nullptr;
    if (SceneActorActionPlayer* main = controller ? controller->getPart(0) : nullptr)
        main->setActionSpeedFactor(r.slots[1].asName(), r.slots[2].asFloat());
}

// 192: mask with bit 28 names one draw bit (mask & 0xffff) of the engine actor's model; a
// bit outside the 32-bit word does nothing.
Varn::Kiva::Engine::Fw::SceneObject::Actor* mainEngineActor(SceneActor& a) {
    SceneActorActionPlayer* main = a.actionController ? a.actionController->getPart(0) : nullptr;
    return main ? main->getEngineActor() : nullptr;
}

// A set draw bit keeps the engine actor's model from being drawn (its hide reason).
void setDrawBit(SceneActor& a, std::int32_t bit, bool set) {
    if (auto* engine = mainEngineActor(a)) engine->SetVisibleByReason(!set, static_cast<std::uint32_t>(bit));
}

// Draw bits 1 and 2: the flag sets bit 1 and clears bit 2, no flag the reverse.
void setDrawBits12(SceneActor& a, bool flag) {
    setDrawBit(a, 1, flag);
    setDrawBit(a, 2, !flag);
}

// 192: a mask with bit 28 names one draw bit (mask & 0xffff) of the main engine actor's
// model; masks 1 and 2 set bits 1 and 2 of the main model, masks 1 and 3 of every sub-actor.
void drawMask(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    const std::int32_t mask = r.arg(1);
    bool flag = r.arg(2) != 0;
    if (mask & (1 << 28)) {
        const std::int32_t bit = mask & 0xffff;
        if (bit > 31) return reportCommandRange(r.id, "draw bit", bit);
        return setDrawBit(*a, bit, flag);
    }
    if (mask == 1 || mask == 2) {
        setDrawBits12(*a, flag);
        logAbsentOnce("the parts' draw flags of command 192");
    }
    if (mask == 1 || mask == 3)
        forEachSubActor(
            *a, [](SceneActor& sub, void* on) { setDrawBits12(sub, *static_cast<bool*>(on)); }, &flag);
}

// 234: draw bits 4 and 5 cleared on the main engine actor and every sub-actor.
void clearDrawBits45(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    auto clear = [](SceneActor& actor, void*) {
        setDrawBit(actor, 4, false);
        setDrawBit(actor, 5, false);
    };
    clear(*a, nullptr);
    forEachSubActor(*a, clear, nullptr);
}

// 237 with a flag refreshes every part as the actor does; 237 without and 273 the main part.
void refreshPartsCommand(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    if (r.id == 237 && r.arg(1) != 0) return a->refreshParts();
    SceneActorActionController* controller = a->actionController;
    if (SceneActorActionPlayer* main = controller ? controller->getPart(0) : nullptr) main->setStateFlag(10, false);
}

// 241: the parts let their engine actors go; an actor whose main part has none is reported.
void releaseEngineActor(Scene& scene, SceneCommand& r) {
    SceneActor* a = actorOf(scene, r);
    if (!a) return;
    SceneActorActionController* controller = a->actionController;
    SceneActorActionPlayer* main = controller ? controller->getPart(0) : nullptr;
    if (!main || !main->getEngineActor()) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleScene,
                         "[Scene] scene command %d: the actor has no engine actor", r.id);
        return;
    }
    controller->releaseEngineActors();
}

// 263 with slot 1 = -1: the data sheet plays background animation slot 2 with slot 3 (a
// play request: without the play flag the data sheet would stop it); the actor's own kind
// needs its frame for the animation, which the actor layer keeps.
void bgAnimForActor(Scene& scene, SceneCommand& r) {
    if (!actorOf(scene, r)) return;
    if (r.arg(1) != -1) return logAbsentOnce(kBgAnim);
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (!sheet) return logAbsentOnce("background animations (no data sheet is current)");
    sheet->playBgAnim(NameText(r.slots[2]).text, NameText(r.slots[3]).text, SceneDataSheet::kBgAnimPlay, 0);
}

}  // namespace

void setMenuConfirmedTextSource(MenuConfirmedTextSource source) {
    gMenuText.store(source);
}

void setDisplayNameTextSource(DisplayNameTextSource source) {
    gNameText.store(source);
}

namespace detail {

void fillActorCommandRows(SceneCommandHandlerTable& t) {
    SceneCommandHandler* h = t.handlers;
    h[169] = stopAndDisableBits;
    h[170] = stopAndDisableBits;
    h[171] = stopAndDisableBits;
    h[172] = flag18;
    h[182] = flag31;
    h[245] = flag10;
    h[188] = actorSwitch;
    h[187] = shadow;
    h[264] = scaleValue;
    h[195] = namePlate;
    h[196] = namePlate;
    h[261] = namePlate;
    h[175] = bgBodies;
    h[176] = bgCollisionGroup;
    h[93] = motionWithTask;
    h[94] = motionWithTask;
    h[253] = motionWithTask;
    h[200] = motionWithParam;
    h[201] = handTaskToMotions;
    h[147] = playNamedMotion;
    for (const PartRow& row : kPartRows) h[row.id] = partCommand;
    h[160] = attachProp;
    h[124] = setModelName;
    h[167] = detachProp;
    h[249] = poolCommand;
    h[251] = poolCommand;
    h[140] = fsmStateChange;
    h[142] = condition;
    h[145] = fsmEvent;
    h[202] = fsmEvent;
    h[179] = condition;
    h[184] = nothing;
    h[185] = nothing;
    h[186] = nothing;
    h[197] = nothing;
    for (std::int32_t id : {141, 143, 232, 265, 129}) h[id] = movement;
    h[257] = carrier;
    h[205] = carriedLayout;
    h[206] = carriedLayout;
    h[243] = sounds;
    h[146] = sounds;
    for (const AbsentRow& row : kAbsentRows) h[row.id] = actorLayerAbsent;
    h[192] = drawMask;
    h[234] = clearDrawBits45;
    h[250] = enhanceMotion;
    h[203] = expression;
    h[134] = partsPhysicsFlags;
    h[240] = physicsValue;
    h[248] = liftMode;
    h[263] = bgAnimForActor;
    h[241] = releaseEngineActor;
    h[233] = markCarriers;
    h[123] = rebindSpec;
    h[131] = actorWord;
    h[246] = actorFloat;
    h[270] = resetMainPartColour;
    h[137] = mainPartTarget;
    h[139] = mainPartLevel;
    h[212] = partsFade;
    h[274] = mainPartActionSpeed;
    h[138] = mainPartTarget;
    h[237] = refreshPartsCommand;
    h[273] = refreshPartsCommand;
}

}  // namespace detail

}  // namespace vireo::scene
