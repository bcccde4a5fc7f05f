// The actor switch setters: which command writes which bit.
#include <app/common/scene/actor/SceneActorSwitchSetters.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cstdio>
#include <cstring>

namespace vireo::scene {

namespace {

// Turns switch and command numbers into writes on an actor's flag words, reference byte, display
// name and engine model. setBitSwitch looks the number up in a table, wordOf turns the row's word
// tag into a reference to the actor's field, and setBit changes one bit there and keeps the rest.
// The other setters write their fixed target directly, and those for the model do nothing when the
// actor has none.
enum Word { kCollision, kState2, kState3, kState4, kState5 };
struct BitSwitch {
    std::int32_t number;
    Word word;
    std::int32_t bit;
};
// Each number appears once, as the lookup stops at the first match. Switch 7 turned on sets bit 6
// of state word 3, which is 0x40.
constexpr BitSwitch kBitSwitches[] = {
    {0, kCollision, 27}, {2, kState2, 31},  {5, kState3, 5},      {7, kState3, 6},   {8, kState3, 9},
    {14, kCollision, 15}, {15, kState3, 13}, {27, kCollision, 29}, {28, kState4, 29}, {30, kState4, 30},
    {31, kState4, 31},   {32, kState5, 0},  {40, kCollision, 25},
};

std::uint32_t& wordOf(SceneActor& actor, Word word) {
    switch (word) {
        case kCollision:
            return actor.collisionWord;
        case kState2:
            return actor.stateWords[2];
        case kState3:
            return actor.stateWords[3];
        case kState4:
            return actor.stateWords[4];
        case kState5:
        default:
            return actor.stateWords[5];
    }
}

void setBit(std::uint32_t& word, std::int32_t bit, bool on) {
    word = on ? word | (1u << bit) : word & ~(1u << bit);
}

constexpr char kNameMarker = 5;

}  // namespace

bool SceneActorSwitchSetters::setBitSwitch(SceneActor& actor, std::int32_t number, bool on) {
    for (const BitSwitch& s : kBitSwitches) {
        if (s.number != number) continue;
        // Switch 28 ignores on, so it can't be cleared through here.
        setBit(wordOf(actor, s.word), s.bit, number == 28 ? true : on);
        // Runs after the write, so the refresh happens with the new bit in place.
        if (number == 0) actor.refreshParts();
        return true;
    }
    return false;
}

void SceneActorSwitchSetters::setPartSwitch6(SceneActor& actor, bool on) {
    // Lowering at 0 would wrap to 255 and leave part switch 6 on for good.
    if (on && actor.partSwitch6Refs < 255) ++actor.partSwitch6Refs;
    if (!on && actor.partSwitch6Refs > 0) --actor.partSwitch6Refs;
}

// The text must not point into the actor's own displayName, since both copies below need separate
// buffers.
void SceneActorSwitchSetters::setDisplayName(SceneActor& actor, const char* text, bool framed) {
    if (!text) text = "";
    char* out = actor.displayName;
    const std::size_t size = SceneActor::kDisplayNameSize;
    if (framed) {
        // Marker, text cut to what is left, marker, terminator: the markers are never cut.
        const std::size_t room = size - 3;
        std::size_t n = std::strlen(text);
        // With 32 bytes, room is 29: a 40-character text keeps 29, with markers at 0 and 30 and
        // the terminator at 31.
        if (n > room) n = room;
        out[0] = kNameMarker;
        std::memcpy(out + 1, text, n);
        out[1 + n] = kNameMarker;
        out[2 + n] = '\0';
    } else {
        std::snprintf(out, size, "%s", text);
    }
}

void SceneActorSwitchSetters::setField39(SceneActor& actor, std::int32_t value) {
    std::uint32_t& w = actor.stateWords[3];
    // Masking keeps a large value out of the neighbouring bits: 9 is stored as 1, and -1 as 7.
    w = (w & ~(0x7u << 19)) | ((static_cast<std::uint32_t>(value) & 0x7u) << 19);
}

void SceneActorSwitchSetters::setFlag18(SceneActor& actor, bool on) {
    setBit(actor.stateWords[3], 18, on);
}
// The same bit as switch 2 in the table, so the two overwrite each other.
void SceneActorSwitchSetters::setFlag31(SceneActor& actor, bool on) {
    setBit(actor.stateWords[2], 31, on);
}
void SceneActorSwitchSetters::setFlag10(SceneActor& actor, bool on) {
    setBit(actor.stateWords[3], 10, on);
}

void SceneActorSwitchSetters::resetTarget(SceneActor& actor) {
    actor.target = SceneActor::TargetRecord{};
}

void SceneActorSwitchSetters::setModelFlagBit4(SceneActor& actor, bool on) {
    if (!actor.model) return;
    actor.model->flagByte = on ? actor.model->flagByte | SceneActorModel::kFlagByteBit4
                               : actor.model->flagByte & ~SceneActorModel::kFlagByteBit4;
}

void SceneActorSwitchSetters::setModelOutline(SceneActor& actor, bool on) {
    SceneActorModel* m = actor.model;
    // The two permissions are read at the time of the call, so a request refused here is not
    // remembered for later.
    if (m) m->outline = m->outlineEnabled && m->outlineAllowed && on;
}

std::int32_t SceneActorSwitchSetters::getDrawLayer(const SceneActor& actor) {
    return actor.model ? actor.model->drawLayers[0] : -1;
}

void SceneActorSwitchSetters::setDrawLayer(SceneActor& actor, std::int32_t layer) {
    if (!actor.model) return;
    actor.model->drawLayers[0] = layer;
    actor.model->drawLayers[1] = layer;
}

}  // namespace vireo::scene
