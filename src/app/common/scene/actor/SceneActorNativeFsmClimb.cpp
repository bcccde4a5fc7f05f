// The player-like machine's ladder, ledge, stumble, equipment and synchronised background
// animation handlers. Like the locomotion handlers they only post scene commands and read or
// write the context; the ladder and ledge placements are the climbing layer's.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorNativeFsmLocal.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>

#include <cstdio>
#include <cstring>

namespace vireo::scene::native {

namespace {

using namespace detail;

// Plays the motions for ladders, ledges, stumbles and equipment, and drives synchronised
// background animations, with climbHandler() choosing the handler by state. Event 1 usually starts
// a motion and resets the registers, 0x10000 moves to the next phase or state, and 0x10508 drops
// ladder and ledge states back to idle. Ladder states share the actor's ladderSide, which selects
// the left or right motions and flips as the actor climbs. In several states integer A7 is cleared
// at the start and holds back placement, jumping or the hand-over to idle() until it is nonzero.
enum class LadderPlacement { k045, k195, kBelow };

// There is no default case, so a new placement value does nothing until it gets a row here.
void place(Ops& o, LadderPlacement which) {
    switch (which) {
        case LadderPlacement::k045: api::LadderPlace045(o.h); break;
        case LadderPlacement::k195: api::LadderPlace195(o.h); break;
        case LadderPlacement::kBelow: api::LadderPlaceBelow(o.h); break;
    }
}

void placeOnLedge(Ops& o) {
    if (o.a) api::LedgePlace(o.h);
}

// Called before each jump request from a ledge state, so the actor does not take its ledge value
// into the jump.
void clearLedgeValue(Ops& o) {
    api::SetActorLedgeValue(o.h, 0.0f);
}

void setStance0(Ops& o) {
    if (Scene* scene = Scene::getInstance())
        scene->post(0, false, 143, SceneValue16::ofInt(o.h), SceneValue16::ofInt(0), SceneValue16::ofInt(0));
}

// Without an actor the answer is false, which selects the right-hand motions.
bool side(const Ops& o) {
    return o.a && o.a->ladderSide != 0;
}
void setSide(Ops& o, bool on) {
    if (o.a) o.a->ladderSide = on ? 1 : 0;
}

// Gets the actor onto the ladder. Normally the end of the motion leads to state 34 with argument
// 2, but a placement event that arrives while A7 is nonzero sets A0 to 1, and the end of the
// motion then requests nothing.
std::int32_t ladderEnter(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    switch (event) {
        case 1: {
            setStance0(o);
            if (o.player()) {
                // The queue holds eight; a full one takes nothing.
                const SceneActorFieldHooks& field = sceneActorFieldHooks();
                if (field.pushPlayerRequest)
                    field.pushPlayerRequest(0);
                else
                    logAbsentOnce("the field player controller's request queue");
                logAbsentOnce("the field player controller's flag word (bit 0x20 on a ladder)");
            }
            const std::int32_t argument = c.stateArgument();
            o.playMotion(argument == 1 ? "z_ladder2_0" : argument == 2 ? "z_ladder3_0" : "z_ladder1_0", true, false,
                         false);
            // Climbing starts from the right-hand side, so state 34 and the first climbing step
            // both pick their r motions.
            setSide(o, false);
            c.setIntA(0, 0);
            c.setIntA(7, 0);
            return 0;
        }
        case 0x10000:
            if (c.getIntA(0) == 0) o.request(34, 2);
            return 0;
        case 0x10501:
        case 0x10502:
            if (c.getIntA(7) != 0) {
                c.setIntA(0, 1);
                place(o, event == 0x10501 ? LadderPlacement::k195 : LadderPlacement::kBelow);
            }
            return 0;
        case 0x10508:
            o.request(0);
            return 0;
        default:
            return 0;
    }
}

// Despite its name, this is the hold between climbing steps: ladderEnter() and ladderClimb() both
// come here. It has no case for 0x10000, so it lasts until a jump, 0x10508 or a state request from
// elsewhere.
std::int32_t ladderLeave(ActorFsmContext& context, std::int32_t event, std::int32_t value) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    switch (event) {
        case 1:
            o.playMotion(side(o) ? "z_ladder1_3l" : "z_ladder1_3r", true, true, false);
            c.setIntA(0, 1);
            return 0;
        case 2:
            // A0 is 1 only after event 1, so the placement happens once, on the first event 2
            // after the motion was requested.
            if (c.getIntA(0) != 0) {
                place(o, LadderPlacement::k045);
                c.setIntA(0, 0);
            }
            return 0;
        case 0x10006:
            o.request(4, value);
            return 0;
        case 0x10501:
            place(o, LadderPlacement::k195);
            return 0;
        case 0x10502:
            place(o, LadderPlacement::kBelow);
            return 0;
        case 0x10508:
            o.request(0);
            return 0;
        default:
            return 0;
    }
}

// Climbs until a stop is noted, then closes with a final motion. A0 is the phase: 0 climbing, 1
// closing motion, 2 jump requested. A nonzero A1 means stop at the end of the current motion.
// Going up from the right: 0x10000 flips to the left and places the actor; after 0x10502 sets A1,
// the next 0x10000 flips to the right and plays z_ladder1_2r, and the one after that requests
// state 34.
std::int32_t ladderClimb(ActorFsmContext& context, std::int32_t event, std::int32_t value) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    const bool down = c.stateArgument() != 0;
    switch (event) {
        case 1:
            if (down)
                o.playMotion(side(o) ? "z_ladder2_1l" : "z_ladder2_1r", true, false, false);
            else
                o.playMotion(side(o) ? "z_ladder1_1l" : "z_ladder1_1r", true, false, false);
            c.setIntA(0, 0);
            c.setIntA(1, 0);
            return 0;
        case 0x10000: {
            if (c.getIntA(0) == 1) {
                o.request(34);
                return 0;
            }
            // In phase 2 the end of the motion is ignored, so it cannot replace the jump that was
            // just requested.
            if (c.getIntA(0) != 0) return 0;
            // The flip comes before the closing motion is chosen, because that motion must
            // continue from the hand reached by this step.
            setSide(o, !side(o));
            if (c.getIntA(1) == 0) {
                place(o, down ? LadderPlacement::kBelow : LadderPlacement::k195);
                return 0;
            }
            const char* next = side(o) ? "z_ladder1_2l" : "z_ladder1_2r";
            // Only the way down tolerates a missing closing motion, and then goes straight to the
            // hold.
            if (down && !o.available(next)) {
                o.request(34);
                return 0;
            }
            o.playMotion(next, true, false, false);
            c.setIntA(0, 1);
            return 0;
        }
        case 0x10006:
            c.setIntA(0, 2);
            o.request(4, value);
            return 0;
        case 0x10501:
            // The same event ends a climb down but cancels a noted stop on the way up. With
            // argument 0 it writes 0, with argument 1 it writes 1.
            c.setIntA(1, down ? 1 : 0);
            return 0;
        case 0x10502:
            // Ignored for argument 1, so for a plain climb down this event does not end it.
            if (c.stateArgument() != 1) c.setIntA(1, 1);
            return 0;
        case 0x10503:
            c.setIntA(1, 1);
            return 0;
        case 0x10508:
            o.request(0);
            return 0;
        default:
            return 0;
    }
}

std::int32_t ladderExit(ActorFsmContext& context, std::int32_t event, std::int32_t value) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    switch (event) {
        case 1: {
            if (!o.a) return 0;
            const char* name;
            if (c.stateArgument() != 0) {
                name = side(o) ? "z_ladder2_4l" : "z_ladder2_4r";
            } else if (o.a->costumeNumber == 1) {
                name = side(o) ? "z_ladder1_4la" : "z_ladder1_4ra";
            } else {
                name = side(o) ? "z_ladder1_4l" : "z_ladder1_4r";
                const char* alternative = side(o) ? "z_ladder1_4la" : "z_ladder1_4ra";
                // Availability is tested first, so no random number is drawn when the alternative
                // is missing. Costume 1 uses these a motions without a draw.
                if (o.available(alternative) && Varn::Kiva::Engine::Common::RandomRangeShort(0, 2) == 1)
                    name = alternative;
            }
            o.playMotion(name, true, false, false);
            c.setIntA(7, 0);
            return 0;
        }
        case 0x10000:
        case 0x10508:
            o.request(0);
            return 0;
        case 0x10200:
        case 0x10202:
            // Once A7 is nonzero the player can leave before the motion ends, but by idle()'s
            // rules: from a count of 0, that takes two 0x10200 events, or three when K is 1.
            return c.getIntA(7) != 0 ? idle(context, event, value) : 0;
        default:
            return 0;
    }
}

std::int32_t ledgeStart(ActorFsmContext& context, std::int32_t event, std::int32_t value) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    switch (event) {
        case 1:
            o.playMotion("z_auto8_0", true, false, false);
            c.setIntA(7, 0);
            return 0;
        case 0x10000:
            o.request(50);
            return 0;
        case 0x10006:
            // A jump is refused until A7 is nonzero, and so is the ledge placement below. 0x10508
            // is not held back.
            if (c.getIntA(7) != 0) {
                clearLedgeValue(o);
                o.request(4, value);
            }
            return 0;
        case 0x10506:
            if (c.getIntA(7) != 0) placeOnLedge(o);
            return 0;
        case 0x10508:
            o.request(0);
            return 0;
        default:
            return 0;
    }
}

// Holds the ledge with the same events as ledgeStart() but without waiting for A7. The end of a
// motion does not leave this state.
std::int32_t ledgeHold(ActorFsmContext& context, std::int32_t event, std::int32_t value) {
    Ops o(context);
    switch (event) {
        case 1:
            o.playMotion("z_auto8_1", true, true, false);
            return 0;
        case 0x10006:
            clearLedgeValue(o);
            o.request(4, value);
            return 0;
        case 0x10506:
            placeOnLedge(o);
            return 0;
        case 0x10508:
            o.request(0);
            return 0;
        default:
            return 0;
    }
}

std::int32_t ledgeFinish(ActorFsmContext& context, std::int32_t event, std::int32_t value) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    switch (event) {
        case 1:
            o.playMotion(o.a && o.a->costumeNumber == 1 ? "z_auto8_2a" : "z_auto8_2", true, false, false);
            c.setIntA(7, 0);
            return 0;
        case 0x10200:
        case 0x10202:
            // Movement may cut the finish short once A7 is nonzero; otherwise the end of the
            // motion leads to idle.
            return c.getIntA(7) != 0 ? idle(context, event, value) : 0;
        case 0x10000:
        case 0x10508:
            o.request(0);
            return 0;
        default:
            return 0;
    }
}

// State 52, which nativeStumbleCheck() requests. It ends with its motion, or earlier through
// idle() when A7 is nonzero.
std::int32_t stumble(ActorFsmContext& context, std::int32_t event, std::int32_t value) {
    Ops o(context);
    switch (event) {
        case 1:
            o.playMotion("z_gacha1", true, false, false);
            return 0;
        case 0x10000:
            o.request(0);
            return 0;
        case 0x10200:
        case 0x10202:
            return o.c.getIntA(7) != 0 ? idle(context, event, value) : 0;
        default:
            return 0;
    }
}

// Runs the weapon (argument 0) and shield (argument 2) motions in three phases kept in A0: 0
// opening, 1 holding, 2 closing. Argument 1 plays a single idle motion, and any other argument
// goes back to idle at once.
std::int32_t equipment(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    const std::int32_t what = c.stateArgument();
    const bool weapon = what == 0, shield = what == 2;
    const auto named = [weapon](const char* w, const char* s) { return weapon ? w : s; };
    switch (event) {
        case 1:
            if (weapon || shield) {
                o.playMotion(named("sc_wep1_0", "sc_shield1_0"), true, false, false);
                c.setIntA(0, 0);
            } else if (what == 1) {
                o.playMotion("z_idle3_1", false, true, true);
                // Starting at 1 keeps the end of this motion from leaving the state; 0xC0000 does
                // that.
                c.setIntA(0, 1);
            } else {
                c.setIntA(0, 0);
                o.request(0);
            }
            return 0;
        case 0x10000:
            if (what == 1) {
                if (c.getIntA(0) != 1) o.request(0);
            } else if (weapon || shield) {
                if (c.getIntA(0) == 0) {
                    o.playMotion(named("sc_wep1_1", "sc_shield1_1"), true, true, false);
                    // From here the end of a motion changes nothing: only 0xC0000 starts the
                    // closing motion, whose end then requests idle.
                    c.setIntA(0, 1);
                } else if (c.getIntA(0) == 2) {
                    o.request(0);
                }
            } else {
                o.request(0);
            }
            return 0;
        case 0xC0000:
            if (!weapon && !shield) {
                o.request(0);
                return 0;
            }
            // Closing may begin before the opening has finished, and a repeated 0xC0000 does not
            // start it again.
            if (c.getIntA(0) != 2) {
                o.playMotion(named("sc_wep1_2", "sc_shield1_2"), true, false, false);
                c.setIntA(0, 2);
            }
            return 0;
        default:
            return 0;
    }
}

template <std::int32_t State>
std::int32_t syncBackgroundAnimation(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    if (event == 2) {
        const FixedName object = c.getNameSlot(3);
        bool named = false;  // any of the name's words non-zero
        // An empty object name means there is nothing to synchronise, so no command is posted.
        for (char ch : object.chars) named = named || ch != 0;
        if (!named) return 0;
        const FixedName base = c.getNameSlot(1);
        // One character longer than the name slot and zero-filled, so a name that fills the whole
        // slot still ends properly for the formatting below.
        char text[sizeof base.chars + 1] = {};
        std::memcpy(text, base.chars, sizeof base.chars);
        char built[32];
        // The suffix follows the state: a base name of door becomes door_1 in 0x8031 and door_2 in
        // 0x8032.
        std::snprintf(built, sizeof built, State == 0x8031 ? "%s_1" : "%s_2", text);
        if (Scene* scene = Scene::getInstance())
            scene->post(0, false, 263, SceneValue16::ofInt(o.h), SceneValue16::ofInt(State), SceneValue16::ofName(object),
                        SceneValue16::ofName(FixedName::fromText(built)));
        return 0;
    }
    if (event == 0x10200) {
        // The first state continues in 0x8033, not in 0x8032, and without any condition. The
        // second returns to idle only when A1 is nonzero.
        if (State == 0x8031) o.request(0x8033);
        if (State == 0x8032 && c.getIntA(1) != 0) o.request(0);
    }
    return 0;
}

}  // namespace

// The player-like table asks here last, so null means that the state has no native handler at all.
// Both background states share one template, which tells them apart by the number given here.
Handler climbHandler(std::int32_t state) {
    switch (state) {
        case 33: return ladderEnter;
        case 34: return ladderLeave;
        case 35: return ladderClimb;
        case 36: return ladderExit;
        case 49: return ledgeStart;
        case 50: return ledgeHold;
        case 51: return ledgeFinish;
        case 52: return stumble;
        case 0x30000: return equipment;
        case 0x8031: return syncBackgroundAnimation<0x8031>;
        case 0x8032: return syncBackgroundAnimation<0x8032>;
        default: return nullptr;
    }
}

}  // namespace vireo::scene::native
