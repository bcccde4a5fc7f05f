// The one-bit accessors through which the actor commands write an actor's flag words, so
// that each bit keeps one meaning across the system: switch n is the switch number of the
// set-actor-switch command. Main thread, from the command executor.
#pragma once
#include <cstdint>

namespace vireo::scene {

class SceneActor;
struct SceneActorModel;

class SceneActorSwitchSetters {
public:
    // The single-bit switches 0, 2, 5, 7, 8, 14, 15, 27, 28 (always set), 30, 31, 32 and 40;
    // false for a switch that is none of them. Switch 0 then has the parts refreshed.
    static bool setBitSwitch(SceneActor& actor, std::int32_t switchNumber, bool on);
    // Switch 33: the part-switch-6 reference byte, raised or lowered by one; it stays at 0
    // when lowered there and at 255 when raised there.
    static void setPartSwitch6(SceneActor& actor, bool on);
    // Switches 35 and 37: "%s" of the text into the 32-byte display name, cut to fit and
    // always terminated; framed puts the marker byte 5 before and after, and only the text
    // is cut. Switch 37 then sets state word 5 bit 3.
    static void setDisplayName(SceneActor& actor, const char* text, bool framed);
    // Switch 39: the 3-bit field at bits 19-21 of state word 3.
    static void setField39(SceneActor& actor, std::int32_t value);
    // Commands 172, 182 and 245: state word 3 bit 18, state word 2 bit 31, state word 3 bit 10.
    static void setFlag18(SceneActor& actor, bool on);
    static void setFlag31(SceneActor& actor, bool on);
    static void setFlag10(SceneActor& actor, bool on);
    // Command 262: the 4-value target record to zeros.
    static void resetTarget(SceneActor& actor);
    // The engine model's flag byte bit 4 and, for command 26, its outline flag (on only when
    // the model's outline is enabled, its owner allows it and on is true).
    static void setModelFlagBit4(SceneActor& actor, bool on);
    static void setModelOutline(SceneActor& actor, bool on);
    // Command 192's draw layer: -1 without a model; the set applies it as both layers.
    static std::int32_t getDrawLayer(const SceneActor& actor);
    static void setDrawLayer(SceneActor& actor, std::int32_t layer);
};

// The menu's confirmed text that switch 35 shows for the name "manual_name"; installed by
// the menu's owner, which sits above the scene (null, or a source answering null: none).
using MenuConfirmedTextSource = const char* (*)();
void setMenuConfirmedTextSource(MenuConfirmedTextSource source);
// The text the game's tables give a name (a text id, or the name itself when it has none)
// that switch 35 shows otherwise; installed by the texts' owner above the scene (null: none).
using DisplayNameTextSource = void (*)(const char* name, char* out, std::int32_t size);
void setDisplayNameTextSource(DisplayNameTextSource source);

}  // namespace vireo::scene
