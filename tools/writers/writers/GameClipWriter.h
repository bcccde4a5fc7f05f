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

}  // namespace cuttest
