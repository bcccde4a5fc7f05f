// Clip records of the game's cutscene clips for schedule fixtures: the common head (class
// index at 2, actor index at 3, start at 4, group id at 12) from ScheduleWriter's ClipRecord,
// then, for a clip that lasts over a span, its end time at 16, then the class's own fields.
#pragma once
#include <writers/ScheduleWriter.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace cuttest {

// A clip without a span: head, then fields from offset 16.
inline Bytes GameClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                            const Bytes& fields = {}) {
    return ClipRecord(type, actor, start, clipIndex, fields);
}

// A span clip: head, end time at 16, then fields from offset 20.
inline Bytes SpanClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                            std::int16_t clipIndex, const Bytes& fields = {}) {
    Bytes extra(4, 0);
    Put32(extra, 0, static_cast<std::uint32_t>(end));
    extra.insert(extra.end(), fields.begin(), fields.end());
    return ClipRecord(type, actor, start, clipIndex, extra);
}

// "VireoBtActionShortCutInClip" and "VireoBtActionShortCutOutClip" (24 bytes): the short
// cut's id at 16 (a chained action starts at the in clip of its id; the out clip's id is the
// battle's chain value).
inline Bytes ShortCutClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                std::int32_t id) {
    Bytes fields(8, 0);
    Put32(fields, 0, static_cast<std::uint32_t>(id));
    return ClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoActionPropClip" (68 bytes): side at 20 (0 scene, 1 battle), property number at 24,
// number operand at 28, value operand at 32, a 16-byte name at 36 (cut at 16).
inline Bytes ActionPropClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                  std::int32_t side, std::int32_t property, std::int32_t number = 0,
                                  std::uint32_t value = 0, const char* name = "") {
    Bytes fields(52, 0);
    Put32(fields, 4, static_cast<std::uint32_t>(side));
    Put32(fields, 8, static_cast<std::uint32_t>(property));
    Put32(fields, 12, static_cast<std::uint32_t>(number));
    Put32(fields, 16, value);
    const std::size_t n = std::strlen(name);
    std::memcpy(fields.data() + 20, name, n < 16 ? n : 16);
    return ClipRecord(type, actor, start, clipIndex, fields);
}

struct ActionPropSpan {
    std::int32_t side = 0, property = 0, targetPercent = 100;
    std::uint32_t battleWords[4] = {0, 0, 0, 0};  // 32..44, the battle side's
    std::int32_t easeIn = 0, easeOut = 0, holdFlag = 0, byScheduleName = 0;
};
// "VireoActionPropSpanClip" (64 bytes): end at 16, then the fields of ActionPropSpan.
inline Bytes ActionPropSpanClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                                      std::int16_t clipIndex, const ActionPropSpan& span) {
    Bytes fields(44, 0);
    Put32(fields, 0, static_cast<std::uint32_t>(span.side));
    Put32(fields, 4, static_cast<std::uint32_t>(span.property));
    Put32(fields, 8, static_cast<std::uint32_t>(span.targetPercent));
    for (int k = 0; k < 4; ++k) Put32(fields, 12 + 4 * k, span.battleWords[k]);
    Put32(fields, 28, static_cast<std::uint32_t>(span.easeIn));
    Put32(fields, 32, static_cast<std::uint32_t>(span.easeOut));
    Put32(fields, 36, static_cast<std::uint32_t>(span.holdFlag));
    Put32(fields, 40, static_cast<std::uint32_t>(span.byScheduleName));
    return SpanClipRecord(type, actor, start, end, clipIndex, fields);
}

// "VireoGlobalTransBakeClip" (24 bytes): nothing past the head is read.
inline Bytes GlobalTransBakeClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start,
                                       std::int16_t clipIndex) {
    return ClipRecord(type, actor, start, clipIndex, Bytes(8, 0));
}

// "FaObjOnOffClip" (24 bytes): flags at 16 (bit 0 attach), slot index at 17 (s8), the spec
// list's and the attach point's resource-name indexes at 18 and 20 (s16, -1 none), fade
// frames at 22 (u16).
inline Bytes FaObjOnOffClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                  bool attach, std::int8_t slot, std::int16_t specList, std::int16_t attachPoint = -1,
                                  std::uint16_t fadeFrames = 0) {
    Bytes fields(8, 0);
    fields[0] = attach ? 1 : 0;
    fields[1] = static_cast<std::uint8_t>(slot);
    Put16(fields, 2, static_cast<std::uint16_t>(specList));
    Put16(fields, 4, static_cast<std::uint16_t>(attachPoint));
    Put16(fields, 6, fadeFrames);
    return ClipRecord(type, actor, start, clipIndex, fields);
}

// "FieldActionEndCancelClip" (20 bytes): the end at 16 (read from revision 2 on).
inline Bytes FieldActionEndCancelClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start,
                                            std::int32_t end, std::int16_t clipIndex) {
    return SpanClipRecord(type, actor, start, end, clipIndex);
}

// "RandomHeightOffsetClip" (28 bytes): the end at 16, the actor's second and third floats at
// 20 and 24.
inline Bytes RandomHeightOffsetClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                                          std::int16_t clipIndex, float second, float third) {
    Bytes fields(8, 0);
    Put32(fields, 0, std::bit_cast<std::uint32_t>(second));
    Put32(fields, 4, std::bit_cast<std::uint32_t>(third));
    return SpanClipRecord(type, actor, start, end, clipIndex, fields);
}

// "VireoShakeClip" (44 bytes): shake the field camera too at 32 and a cinema camera too at 34
// (bytes), the end at 36, the "@FCURVE" entry of the "Shake" curves at 40.
inline Bytes ShakeClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                             std::int16_t clipIndex, std::uint32_t curves, bool fieldCamera, bool cinemaCamera) {
    Bytes fields(28, 0);
    fields[16] = fieldCamera ? 1 : 0;
    fields[18] = cinemaCamera ? 1 : 0;
    Put32(fields, 20, static_cast<std::uint32_t>(end));
    Put32(fields, 24, curves);
    return ClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoBtDamageSourceClip" (56 bytes): the damage-source name at 20 (16 bytes), the kind at
// 36 (2: no damage source); the rest is the battle side's.
inline Bytes BtDamageSourceClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                      const std::string& name, std::int32_t kind) {
    Bytes fields(40, 0);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), fields.begin() + 4);
    Put32(fields, 20, static_cast<std::uint32_t>(kind));
    return ClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoBtDamageSourceClip2" (72 bytes or more): layout level at 16, the end at 20, the name
// at 24 (16 bytes), the counts a and b at 60 and 64; `tail` from 68 on.
inline Bytes BtDamageSourceClip2Record(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                                       std::int16_t clipIndex, const std::string& name, std::int32_t layout,
                                       std::int32_t a, std::int32_t b, const Bytes& tail = Bytes(4, 0)) {
    Bytes fields(52, 0);
    Put32(fields, 0, static_cast<std::uint32_t>(layout));
    Put32(fields, 4, static_cast<std::uint32_t>(end));
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), fields.begin() + 8);
    Put32(fields, 44, static_cast<std::uint32_t>(a));
    Put32(fields, 48, static_cast<std::uint32_t>(b));
    fields.insert(fields.end(), tail.begin(), tail.end());
    return ClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoBtWeaponDamageSourceClip" (44 bytes or more): the end at 16, the name at 20 (16
// bytes); `tail` from 36 on (the weapon names at 40 + 28 n, their extra blocks at 56 + 28 n).
inline Bytes BtWeaponDamageSourceClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start,
                                            std::int32_t end, std::int16_t clipIndex, const std::string& name,
                                            const Bytes& tail = Bytes(8, 0)) {
    Bytes fields(20, 0);
    Put32(fields, 0, static_cast<std::uint32_t>(end));
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), fields.begin() + 4);
    fields.insert(fields.end(), tail.begin(), tail.end());
    return ClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoFadeClip" (68 bytes): layer, kind and curve names at 16, 32 and 48 (16 bytes each,
// zero padded), the duration in frames at 64.
inline Bytes FadeClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                            const char* layer, const char* kind, const char* curve, std::int32_t frames) {
    Bytes fields;
    AddText(fields, layer, 16);
    AddText(fields, kind, 16);
    AddText(fields, curve, 16);
    fields.resize(52, 0);
    Put32(fields, 48, static_cast<std::uint32_t>(frames));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoPartyClip" (36 bytes): the mode at 20 (1 show, 2 hide), group switches 0-8 at 24.
inline Bytes PartyClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                             std::int32_t mode, const std::vector<std::uint8_t>& switches) {
    Bytes fields(20, 0);
    Put32(fields, 4, static_cast<std::uint32_t>(mode));
    for (std::size_t i = 0; i < switches.size() && i < 9; ++i) fields[8 + i] = switches[i];
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoSetShaderParamClip" (32 bytes and two texts): the value at 16, the parameter name at
// 32 and the target text after its terminator. `cut` bytes are taken off the end (records cut
// inside their texts).
inline Bytes SetShaderParameterClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start,
                                          std::int16_t clipIndex, float value, const std::string& name,
                                          const std::string& target, std::size_t cut = 0) {
    Bytes fields(16, 0);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Put32(fields, 0, bits);
    for (char ch : name) fields.push_back(static_cast<std::uint8_t>(ch));
    fields.push_back(0);
    for (char ch : target) fields.push_back(static_cast<std::uint8_t>(ch));
    fields.push_back(0);
    fields.resize(fields.size() - (cut < fields.size() ? cut : 0));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoPartyInfoClip" (40 bytes): the test at 20 (1-6), a character name at 24 (16 bytes).
inline Bytes PartyInfoClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                 std::int32_t test, const std::string& name) {
    Bytes fields(24, 0);
    Put32(fields, 4, static_cast<std::uint32_t>(test));
    for (std::size_t i = 0; i < name.size() && i < 15; ++i) fields[8 + i] = static_cast<std::uint8_t>(name[i]);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoPhysicsOnOffClip": the switch bytes 16-36 as given (bytes[k] is record byte 16 + k;
// revision 0 records keep only 16-27), then the part switch, collision and (revision 4 and
// up) part value lists, whose counts are written at 24, 25 and 31.
struct PhysicsPart {
    std::uint16_t name;
    std::uint8_t on, flag;
    std::uint16_t frames;
};
struct PhysicsCollision {
    std::uint16_t name;
    std::uint8_t add;
};
struct PhysicsValue {
    std::uint16_t name;
    std::uint8_t flag, sixtieths;
};
struct PhysicsOnOff {
    std::uint8_t revision = 5;
    std::uint8_t bytes[21] = {};
    std::uint32_t blendFrames = 0;
    std::vector<PhysicsPart> parts;
    std::vector<PhysicsCollision> collisions;
    std::vector<PhysicsValue> values;
};
inline Bytes PhysicsOnOffClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                    const PhysicsOnOff& p) {
    Bytes fields(p.revision == 0 ? 12 : 21, 0);
    for (std::size_t k = 0; k < fields.size(); ++k) fields[k] = p.bytes[k];
    Put32(fields, 4, p.blendFrames);
    fields[8] = static_cast<std::uint8_t>(p.parts.size());
    fields[9] = static_cast<std::uint8_t>(p.collisions.size());
    if (p.revision >= 4) fields[15] = static_cast<std::uint8_t>(p.values.size());
    for (const PhysicsPart& e : p.parts) {
        Bytes entry(8, 0);
        Put16(entry, 0, e.name);
        entry[2] = e.on;
        entry[3] = e.flag;
        Put16(entry, 4, e.frames);
        fields.insert(fields.end(), entry.begin(), entry.end());
    }
    for (const PhysicsCollision& e : p.collisions) {
        Bytes entry(4, 0);
        Put16(entry, 0, e.name);
        entry[2] = e.add;
        fields.insert(fields.end(), entry.begin(), entry.end());
    }
    if (p.revision >= 4)
        for (const PhysicsValue& e : p.values) {
            Bytes entry(4, 0);
            Put16(entry, 0, e.name);
            entry[2] = e.flag;
            entry[3] = e.sixtieths;
            fields.insert(fields.end(), entry.begin(), entry.end());
        }
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoWindClip" (36 bytes): kind + 1 at 16 (0: kind 6), scene-wide at 17, flag at 18,
// strength present (bit 0) at 19, Euler angles at 20, 24, 28, strength at 32.
inline Bytes WindClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                            std::uint8_t kind, std::uint8_t sceneWide, std::uint8_t flag, std::uint8_t present,
                            float ax, float ay, float az, float strength) {
    Bytes fields(20, 0);
    fields[0] = kind;
    fields[1] = sceneWide;
    fields[2] = flag;
    fields[3] = present;
    const float values[4] = {ax, ay, az, strength};
    for (int k = 0; k < 4; ++k) Put32(fields, 4 + 4 * k, std::bit_cast<std::uint32_t>(values[k]));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoBonePhysicsNoiseGeneratorClip" (32 bytes): enable at 16, three floats at 20.
inline Bytes BoneNoiseClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                 std::uint8_t enable, float a, float b, float c) {
    Bytes fields(16, 0);
    fields[0] = enable;
    const float values[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) Put32(fields, 4 + 4 * k, std::bit_cast<std::uint32_t>(values[k]));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoFacialEmoteClip" (32 bytes): flags at 17 (bit 0 on, 1 option, 2 reset, 3 reset only),
// emote type at 18, three weights in 255ths at 19, blend class at 22, condition at 23, two
// floats at 24 and 28.
inline Bytes FacialEmoteClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                   std::uint8_t flags, std::uint8_t emote, std::uint8_t w0, std::uint8_t w1,
                                   std::uint8_t w2, std::uint8_t blendClass, std::uint8_t condition, float f0 = 0.0f,
                                   float f1 = 0.0f) {
    Bytes fields(16, 0);
    fields[1] = flags;
    fields[2] = emote;
    fields[3] = w0;
    fields[4] = w1;
    fields[5] = w2;
    fields[6] = blendClass;
    fields[7] = condition;
    Put32(fields, 8, std::bit_cast<std::uint32_t>(f0));
    Put32(fields, 12, std::bit_cast<std::uint32_t>(f1));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoExpressionVariableEditClip" (48 bytes): mask at 16, s32 values at 20, 24, 28, 32, 36.
inline Bytes ExpressionEditClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                      std::uint8_t mask, const std::int32_t (&values)[5]) {
    Bytes fields(32, 0);
    fields[0] = mask;
    for (int k = 0; k < 5; ++k) Put32(fields, 4 + 4 * k, static_cast<std::uint32_t>(values[k]));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoPoseIKTargetClip" (20 bytes and the target block): flags at 16 (bit 0 on, bit 1
// option), two s8 pose values at 17 and 18, angle + 90 at 19, the block from 20.
inline Bytes PoseIKTargetClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                    std::uint8_t flags, std::int8_t a, std::int8_t b, std::uint8_t angle,
                                    const Bytes& block) {
    Bytes fields = {flags, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), angle};
    fields.insert(fields.end(), block.begin(), block.end());
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "IKTargetClip" (the engine's record, at least 48 bytes): end at 16, offset x, y, z at 20,
// weight at 32, target actor index at 36 (bit 7: none), mode at 40, hold at 41, then from 44
// the joint and IK object names: at data version 1 a length byte and the text each (no joint
// in mode 0), otherwise two s16 string indices (negative: none). Padded to 4 bytes.
struct IKTarget {
    float offset[3] = {0.0f, 0.0f, 0.0f};
    float weight = 1.0f;
    std::uint8_t target = 0x80;
    std::uint8_t mode = 0;
    std::uint8_t hold = 0;
    std::string joint, ikObject;             // data version 1
    std::int16_t jointString = -1, ikObjectString = -1;  // later versions
};
inline Bytes IKTargetClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                                std::int16_t clipIndex, std::uint8_t version, const IKTarget& t) {
    Bytes fields(24, 0);
    for (int k = 0; k < 3; ++k) Put32(fields, 4 * k, std::bit_cast<std::uint32_t>(t.offset[k]));
    Put32(fields, 12, std::bit_cast<std::uint32_t>(t.weight));
    fields[16] = t.target;
    fields[20] = t.mode;
    fields[21] = t.hold;
    if (version == 1) {
        const auto name = [&](const std::string& text) {
            const std::size_t n = std::min<std::size_t>(text.size(), 255);
            fields.push_back(static_cast<std::uint8_t>(n));
            fields.insert(fields.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        };
        if (t.mode != 0) name(t.joint);
        name(t.ikObject);
    } else {
        fields.resize(28, 0);
        Put16(fields, 24, static_cast<std::uint16_t>(t.jointString));
        Put16(fields, 26, static_cast<std::uint16_t>(t.ikObjectString));
    }
    fields.resize(std::max<std::size_t>((fields.size() + 3) / 4 * 4, 28), 0);
    return SpanClipRecord(type, actor, start, end, clipIndex, fields);
}

// "VireoJointConstraintClip" (20 bytes and two texts): on at 16, the two zero-ended joint names
// from 20.
inline Bytes JointConstraintClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                       std::uint8_t on, const std::string& first, const std::string& second) {
    Bytes fields = {on, 0, 0, 0};
    for (const std::string* text : {&first, &second}) {
        fields.insert(fields.end(), text->begin(), text->end());
        fields.push_back(0);
    }
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoLookAtClip" (36 bytes): look at an actor at 16, reset the motion first at 17, the
// direction at 20, the actor index at 32.
inline Bytes LookAtClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                              std::uint8_t atActor, std::uint8_t reset, float x, float y, float z, std::uint32_t target) {
    Bytes fields(20, 0);
    fields[0] = atActor;
    fields[1] = reset;
    const float values[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) Put32(fields, 4 + 4 * k, std::bit_cast<std::uint32_t>(values[k]));
    Put32(fields, 16, target);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoFootAdjustmentClip" (100 bytes): on at 16; bytes 16 to the end are the parameter block
// (`block` fills 17 onwards).
inline Bytes FootAdjustmentClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                      std::uint8_t on, const Bytes& block = {}) {
    Bytes fields(84, 0);
    fields[0] = on;
    for (std::size_t k = 0; k < block.size() && k + 1 < fields.size(); ++k) fields[k + 1] = block[k];
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoFootLandClip" (44 bytes, a span): end time at 16, data count at 20, the 16-byte foot
// joint name at 24 (cut at 16), the all-feet switch at 40.
inline Bytes FootLandClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                                std::int16_t clipIndex, std::uint32_t count, const std::string& joint,
                                std::uint32_t allFeet) {
    Bytes fields(24, 0);
    Put32(fields, 0, count);
    std::memcpy(fields.data() + 4, joint.data(), std::min<std::size_t>(joint.size(), 16));
    Put32(fields, 20, allFeet);
    return SpanClipRecord(type, actor, start, end, clipIndex, fields);
}

// "VireoResourceClip" (40 bytes): the command at 20, the name (15 characters) at 24.
inline Bytes ResourceClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                std::uint32_t command, const std::string& name) {
    Bytes fields(24, 0);
    Put32(fields, 4, command);
    for (std::size_t k = 0; k < name.size() && k < 15; ++k) fields[8 + k] = static_cast<std::uint8_t>(name[k]);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoShowLocationTitleClip" (44 bytes): the mode at 16 (1: by day), the title text at 20
// (its number from the fifth character), the day choice at 40.
inline Bytes ShowLocationTitleClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start,
                                         std::int16_t clipIndex, std::uint32_t mode, const std::string& title,
                                         std::uint8_t dayChoice) {
    Bytes fields(28, 0);
    Put32(fields, 0, mode);
    for (std::size_t k = 0; k < title.size() && k < 19; ++k) fields[4 + k] = static_cast<std::uint8_t>(title[k]);
    fields[24] = dayChoice;
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoLoadLocationTitleClip" (44 bytes): the title number as decimal text at 24.
inline Bytes LoadLocationTitleClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start,
                                         std::int16_t clipIndex, const std::string& title) {
    Bytes fields(28, 0);
    for (std::size_t k = 0; k < title.size() && k < 19; ++k) fields[8 + k] = static_cast<std::uint8_t>(title[k]);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoBtAiClip" (76 bytes): signal name at 16, second signal name at 32 (16 characters each),
// value at 48, s16 count at 52, flag bits to set at 56 and clear at 60 (-1 none), mode at 64
// (-1 none), switch A at 68 and B at 72 (1 on).
struct AiClip {
    std::string signal, second;
    std::int32_t value = 0;
    std::int16_t count = 0;
    std::int32_t setBit = -1, clearBit = -1, mode = -1, switchA = 0, switchB = 0;
};
inline Bytes AiClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                          const AiClip& a) {
    Bytes fields(60, 0);
    for (std::size_t k = 0; k < a.signal.size() && k < 16; ++k) fields[k] = static_cast<std::uint8_t>(a.signal[k]);
    for (std::size_t k = 0; k < a.second.size() && k < 16; ++k) fields[16 + k] = static_cast<std::uint8_t>(a.second[k]);
    Put32(fields, 32, static_cast<std::uint32_t>(a.value));
    Put16(fields, 36, static_cast<std::uint16_t>(a.count));
    Put32(fields, 40, static_cast<std::uint32_t>(a.setBit));
    Put32(fields, 44, static_cast<std::uint32_t>(a.clearBit));
    Put32(fields, 48, static_cast<std::uint32_t>(a.mode));
    Put32(fields, 52, static_cast<std::uint32_t>(a.switchA));
    Put32(fields, 56, static_cast<std::uint32_t>(a.switchB));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoGeneralClip" (44 bytes): the command at 16, an integer at 20, a float at 24, the name at
// 28 (15 characters).
inline Bytes GeneralClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                               std::uint32_t command, std::int32_t value, float real, const std::string& name = "") {
    Bytes fields(28, 0);
    Put32(fields, 0, command);
    Put32(fields, 4, static_cast<std::uint32_t>(value));
    Put32(fields, 8, std::bit_cast<std::uint32_t>(real));
    for (std::size_t k = 0; k < name.size() && k < 15; ++k) fields[12 + k] = static_cast<std::uint8_t>(name[k]);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoBgAnimClip" (80 bytes): instance name at 16, animation name at 32, resource key at 48
// (16 bytes each), option A at 64, the end-state option at 68, options B and C at 76 and 77.
inline Bytes BgAnimClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                              const std::string& instance, const std::string& animation, const std::string& key,
                              std::uint8_t a = 0, std::uint8_t endState = 0, std::uint8_t b = 0, std::uint8_t c = 0) {
    Bytes fields(64, 0);
    const std::string* texts[3] = {&instance, &animation, &key};
    for (int t = 0; t < 3; ++t)
        for (std::size_t k = 0; k < texts[t]->size() && k < 15; ++k)
            fields[16 * t + k] = static_cast<std::uint8_t>((*texts[t])[k]);
    fields[48] = a;
    fields[52] = endState;
    fields[60] = b;
    fields[61] = c;
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoActionEffectClip" (44 bytes): span end at 16, slot at 20 (0-3 a held item, above 3
// motion-effect mode), resident at 21, keep at 22, the effect text from 24 ("@" literal name
// from 25, "#" with its tag at 25 and the name from 26; other texts composed with the item
// name), repeat bounds in frames at 40 and 42.
inline Bytes ActionEffectClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                    std::int32_t end, std::int8_t slot, const std::string& text,
                                    std::uint16_t lower = 0, std::uint16_t upper = 0, std::uint8_t resident = 0,
                                    std::uint8_t keep = 0) {
    Bytes fields(28, 0);
    Put32(fields, 0, static_cast<std::uint32_t>(end));
    fields[4] = static_cast<std::uint8_t>(slot);
    fields[5] = resident;
    fields[6] = keep;
    for (std::size_t k = 0; k < text.size() && k < 16; ++k) fields[8 + k] = static_cast<std::uint8_t>(text[k]);
    fields[24] = static_cast<std::uint8_t>(lower & 0xFF);
    fields[25] = static_cast<std::uint8_t>(lower >> 8);
    fields[26] = static_cast<std::uint8_t>(upper & 0xFF);
    fields[27] = static_cast<std::uint8_t>(upper >> 8);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "BakedLightScaleClip" and "EnvironmentLightScaleClip" (28 bytes): red, green and blue at 16.
inline Bytes LightScaleClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                  float r, float g, float b) {
    Bytes fields(12, 0);
    const float values[3] = {r, g, b};
    for (int k = 0; k < 3; ++k) Put32(fields, 4 * k, std::bit_cast<std::uint32_t>(values[k]));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "DebugValueClip" (28 bytes): end at 16, the constant at 20 (or, with flag bit 0, the u16
// curve resource index), flags at 24.
inline Bytes DebugValueClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                                  std::int16_t clipIndex, float value, std::uint32_t flags = 0,
                                  std::uint16_t curve = 0) {
    Bytes fields(8, 0);
    if (flags & 1)
        Put16(fields, 0, curve);
    else
        Put32(fields, 0, std::bit_cast<std::uint32_t>(value));
    Put32(fields, 4, flags);
    return SpanClipRecord(type, actor, start, end, clipIndex, fields);
}

// "SelectSHClip" (128 bytes): seven 4-float coefficient vectors at 16.
inline Bytes SelectSHClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                const float (&coefficients)[28]) {
    Bytes fields(112, 0);
    for (int k = 0; k < 28; ++k) Put32(fields, 4 * k, std::bit_cast<std::uint32_t>(coefficients[k]));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "DebuClip" (20 bytes): the actor command value at 16.
inline Bytes DebuClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                            std::int32_t value) {
    Bytes fields(4, 0);
    Put32(fields, 0, static_cast<std::uint32_t>(value));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "PhysicsFollowClip" (28 bytes): end at 16, node name index at 20 (-1 node 0), value at 24.
inline Bytes PhysicsFollowClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                                     std::int16_t clipIndex, std::int32_t name, float value) {
    Bytes fields(8, 0);
    Put32(fields, 0, static_cast<std::uint32_t>(name));
    Put32(fields, 4, std::bit_cast<std::uint32_t>(value));
    return SpanClipRecord(type, actor, start, end, clipIndex, fields);
}

// "VireoIRTSetupClip" (32 bytes): end at 16, flags at 20 (bit 0 enable, bit 1 set options,
// bits 2-4 the options), 8 unread bytes.
inline Bytes IRTSetupClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                                std::int16_t clipIndex, std::uint32_t flags) {
    Bytes fields(12, 0);
    Put32(fields, 0, flags);
    return SpanClipRecord(type, actor, start, end, clipIndex, fields);
}

// "VireoOpenMovieClip" (44 bytes): name at 16 (16 bytes), loop at 32, range flag at 33, range
// start and end in frames at 36 and 40.
inline Bytes OpenMovieClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                 const std::string& name, bool loop = false, bool ranged = false,
                                 std::uint32_t rangeStart = 0, std::uint32_t rangeEnd = 0xFFFFFFFFu) {
    Bytes fields(28, 0);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), fields.begin());
    fields[16] = loop ? 1 : 0;
    fields[17] = ranged ? 1 : 0;
    Put32(fields, 20, rangeStart);
    Put32(fields, 24, rangeEnd);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoPlayMovieClip" and "VireoEndMovieClip" (32 bytes): nothing past the head is read.
inline Bytes MovieClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex) {
    return GameClipRecord(type, actor, start, clipIndex, Bytes(16, 0));
}

// "VireoMovieModeClip" (24 bytes): mode at 16, movie-mode value at 17, option at 18.
inline Bytes MovieModeClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                 std::uint8_t mode, std::uint8_t value = 0, std::uint8_t option = 0) {
    Bytes fields(8, 0);
    fields[0] = mode;
    fields[1] = value;
    fields[2] = option;
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "MotionClip" (44 bytes) and "ActionClip" (40 bytes) of the game: the motion name index at
// 16, flags at 20, track at 21 (s8), the motion clip's play byte at 23 and end time at 24, the
// play value at 28, the rate in hundredths at 36.
struct MotionPlay {
    std::uint32_t name = 0;
    std::uint8_t flags = 0;
    std::int8_t track = 0;
    std::uint8_t byte23 = 0;
    std::int32_t end = 0;
    std::int32_t value = 0;
    std::uint16_t rate = 100;
};
inline Bytes MotionClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                              const MotionPlay& m, bool action = false) {
    Bytes fields(action ? 24 : 28, 0);
    Put32(fields, 0, m.name);
    fields[4] = m.flags;
    fields[5] = static_cast<std::uint8_t>(m.track);
    if (!action) fields[7] = m.byte23;
    Put32(fields, 8, static_cast<std::uint32_t>(m.end));
    Put32(fields, 12, static_cast<std::uint32_t>(m.value));
    Put16(fields, 20, m.rate);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoActionStateClip" (24 bytes): the kind at 16 (0-6), the table index at 20.
inline Bytes ActionStateClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                   std::uint8_t kind, std::uint32_t value = 0) {
    Bytes fields(8, 0);
    fields[0] = kind;
    Put32(fields, 4, value);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoWeaponOperationClip" (24 bytes): the operation at 16 (0-3), the slot at 21 (1-3, 0
// none), the slot flag at 22, the inverted weapon mask at 23 (the low four bits of its
// complement are the parts).
inline Bytes WeaponOperationClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start,
                                       std::int16_t clipIndex, std::uint32_t operation, std::uint8_t invertedMask,
                                       std::uint8_t slot = 0, std::uint8_t slotFlag = 0) {
    Bytes fields(8, 0);
    Put32(fields, 0, operation);
    fields[5] = slot;
    fields[6] = slotFlag;
    fields[7] = invertedMask;
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoResidentMotionResourceClip" (20 bytes): the mode at 16 (1 load, 0 and 2 release).
inline Bytes ResidentMotionResourceClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start,
                                              std::int16_t clipIndex, std::uint8_t mode) {
    Bytes fields(4, 0);
    fields[0] = mode;
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "TextLabelClip" (56 bytes): end at 16, the label text at 20 (32 bytes, not terminated when
// full), the language mask at 52 (read from revision 2; 0 every language).
inline Bytes TextLabelClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int32_t end,
                                 std::int16_t clipIndex, const std::string& text, std::uint32_t languages = 0) {
    Bytes fields(36, 0);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 32), fields.begin());
    Put32(fields, 32, languages);
    return SpanClipRecord(type, actor, start, end, clipIndex, fields);
}

// "VireoSetGlobalPosClip" (40 bytes): the mode at 16 (1 acts), the "r_evnt_glbpos" row name
// at 17 (15 characters).
inline Bytes SetGlobalPosClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                    std::uint8_t mode, const std::string& row) {
    Bytes fields(24, 0);
    fields[0] = mode;
    std::copy_n(row.begin(), std::min<std::size_t>(row.size(), 15), fields.begin() + 1);
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoTransCorrectClip" (32 bytes): the root-translation correction value at 16.
inline Bytes TransCorrectClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                    std::int32_t value) {
    Bytes fields(16, 0);
    Put32(fields, 0, static_cast<std::uint32_t>(value));
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

// "VireoMoveToPosClip" (36 bytes): the point at 16, 20, 24 (relative to the schedule's
// origin), the gait at 28 (1 run), reset the motion first at 32.
inline Bytes MoveToPosClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                                 float x, float y, float z, std::int32_t gait, std::uint8_t resetMotion = 0) {
    Bytes fields(20, 0);
    const float values[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) Put32(fields, 4 * k, std::bit_cast<std::uint32_t>(values[k]));
    Put32(fields, 12, static_cast<std::uint32_t>(gait));
    fields[16] = resetMotion;
    return GameClipRecord(type, actor, start, clipIndex, fields);
}

}  // namespace cuttest
