// The scene API's actor parameter family: command 188 with its parameter code, and the part,
// mesh, material, target, riding and engine-actor commands. Checked posts unless noted; the
// handlers apply them on the frame and drop stale handles.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>

namespace vireo::scene::api {

using namespace detail;

namespace {
// One command number serves the whole parameter family; the first payload word after the object
// tells the parameters apart.
constexpr std::int32_t kParamCommand = 188;

// Keeps the bit pattern while making the value unsigned, so that packing can shift and mask
// negative input without sign effects: -1 becomes 0xFFFFFFFF.
std::uint32_t u(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
// Just the low eight bits survive: 256 is sent as 0 and -1 as 255.
Slot byte(std::int32_t v) {
    return words(static_cast<std::uint8_t>(v));
}
}  // namespace

std::uint32_t SetActorParam(std::int32_t object, std::int32_t code, std::int32_t value) {
    // The code goes before the value in the payload, and the wrappers below that call this
    // function rely on that one layout. What they return is the result of this post.
    return postChecked(kParamCommand, object, i32(code), i32(value));
}
std::uint32_t SetActorParam10(std::int32_t object, std::int32_t value) {
    return SetActorParam(object, 10, value);
}
std::uint32_t SetActorParam27(std::int32_t object, std::int32_t value) {
    return SetActorParam(object, 27, value);
}
std::uint32_t SetActorParam3(std::int32_t object) {
    // The value is fixed at 1, so this wrapper can send the parameter but has no way to send 0 for
    // it; SetActorParam with code 3 can.
    return SetActorParam(object, 3, 1);
}
std::uint32_t SetActorParam9(std::int32_t object) {
    return SetActorParam(object, 9, 1);
}
std::uint32_t SetActorParam17(std::int32_t object, std::int32_t value) {
    return SetActorParam(object, 17, value);
}
std::uint32_t SetActorParam18(std::int32_t object, std::int32_t value) {
    return SetActorParam(object, 18, value);
}
std::uint32_t SetActorParam19(std::int32_t object, std::int32_t value) {
    return SetActorParam(object, 19, value);
}
std::uint32_t SetActorParam20(std::int32_t object, std::int32_t value) {
    return SetActorParam(object, 20, value);
}
std::uint32_t SetActorParam23(std::int32_t object, std::int32_t value) {
    return SetActorParam(object, 23, value);
}
std::uint32_t SetActorParam24(std::int32_t object, std::int32_t value) {
    return SetActorParam(object, 24, value);
}
void SetActorParam38Or25(std::int32_t object, std::int32_t kind) {
    // Kind 77 is sent as code 38 and any other kind as code 25. The kind itself is not sent, as
    // the value is 0 in both cases, and the post's result is not passed on.
    SetActorParam(object, kind == 77 ? 38 : 25, 0);
}
std::uint32_t SetActorStateBit(std::int32_t object, std::int32_t setFlag, std::int32_t bit) {
    // The bit number fills the low half and the set flag the high half: bit 5 with flag 1 gives
    // 0x00010005, with flag 0 just 5. The bit number is not masked, so it has to stay within 0 to
    // 65535 or it would run into the flag.
    return SetActorParam(object, 11, static_cast<std::int32_t>(u(bit) | (u(setFlag) << 16)));
}
std::uint32_t StartActorSpecialMode(std::int32_t object, std::int32_t a, std::int32_t b) {
    // Three posts go out in a fixed order, with both values ahead of code 26. Note that b travels
    // first, under code 13, and a second, under code 20. The return value is that of the third
    // post.
    SetActorParam(object, 13, b);
    SetActorParam(object, 20, a);
    return SetActorParam(object, 26, 0);
}
std::uint32_t SetActorParam22(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c,
                              std::int32_t d, std::int32_t e) {
    // Packs a into the lowest byte, b into the next and c into the upper half: 1, 2 and 3 give
    // 0x00030201. The masks keep a negative a or b from spilling over its neighbours, so -1 for a
    // fills just the lowest byte.
    const std::uint32_t packed = (u(a) & 0xFF) | ((u(b) & 0xFF) << 8) | ((u(c) & 0xFFFF) << 16);
    // This code carries three words after it instead of the usual one, so it cannot go through
    // SetActorParam. The last two arguments are sent whole, without masking.
    return postChecked(kParamCommand, object, i32(22), words(packed, u(d), u(e)));
}
void SetActorParam29Early(std::int32_t object) {
    // Goes through postDirect instead of the checked post that SetActorParam uses, and gives the
    // caller no result.
    postDirect(4, kParamCommand, object, i32(29), i32(1));
}

std::uint32_t SetActorPartValue(std::int32_t object, std::int32_t part, std::int32_t value) {
    return postChecked(20, object, i32(part), i32(value));
}
std::uint32_t SetActorAllPartsValue(std::int32_t object, std::int32_t value) {
    // Uses the same command as a single part, with -1 in the part word in place of an index.
    return SetActorPartValue(object, -1, value);
}
std::uint32_t SetActorPartValue2(std::int32_t object, std::int32_t part, std::int32_t value) {
    // Has the same payload shape as command 20 above but a command number of its own, so the two
    // are not interchangeable.
    return postChecked(239, object, i32(part), i32(value));
}
std::uint32_t SetActorMainMeshGroup(std::int32_t object, std::int32_t bit, std::int32_t flag) {
    return postChecked(21, object, i32(bit), i32(flag));
}
std::uint32_t SetActorPartMeshGroup(std::int32_t object, std::int32_t part, std::int32_t bit, std::int32_t flag) {
    // The part comes ahead of the bit here; command 21 for the main mesh has no part word and
    // starts with the bit.
    return postChecked(22, object, i32(part), i32(bit), i32(flag));
}
std::uint32_t SetActorMainPartBit(std::int32_t object, std::int32_t bit, std::int32_t flag) {
    return postChecked(23, object, i32(bit), i32(flag));
}
std::uint32_t SetActorResource(std::int32_t object, const FixedName& name, std::int32_t flag) {
    return postChecked(123, object, nameSlot(name), i32(flag));
}
std::uint32_t SetActorModelName(std::int32_t object, const FixedName& name, std::int32_t value) {
    return postChecked(124, object, nameSlot(name), i32(value));
}
std::uint32_t SetActorMainPartOptions(std::int32_t object, const FixedName& name, std::int32_t options) {
    // The options are cut to one byte, so 0x101 is sent as 1. Option bits from 8 upwards are lost.
    return postChecked(250, object, nameSlot(name), byte(options));
}
std::uint32_t SetActorNodeName(std::int32_t object, const FixedName& name) {
    return postChecked(251, object, nameSlot(name));
}
std::uint32_t PostCommand249(std::int32_t object, std::int32_t flag) {
    // The flag is cut to its low byte, so 256 counts as 0, and a constant zero word follows it.
    return postChecked(249, object, byte(flag), i32(0));
}
std::uint32_t SetActorPartModelName(std::int32_t object, std::int32_t part, const FixedName& name) {
    // The part index precedes the name, whereas the other commands here that carry a name put it
    // first.
    return postChecked(268, object, i32(part), nameSlot(name));
}
std::uint32_t ApplyActorMainPartMaterial(std::int32_t object, std::int32_t value) {
    return postChecked(269, object, i32(value));
}
std::uint32_t ResetActorMainPartColor(std::int32_t object) {
    return postChecked(270, object);
}
std::uint32_t RefreshActorMainPart(std::int32_t object) {
    return postChecked(273, object);
}
std::uint32_t SetActorMainPartNodeValue(std::int32_t object, const FixedName& name, float value) {
    return postChecked(274, object, nameSlot(name), f32(value));
}
std::uint32_t SetActorPartsValue(std::int32_t object, std::int32_t value) {
    return postChecked(191, object, i32(value));
}
std::uint32_t RefreshActorParts(std::int32_t object, std::int32_t flag) {
    // Any non-zero flag is sent as exactly 1, so 5 and -1 have the same effect.
    return postChecked(237, object, i32(flag != 0 ? 1 : 0));
}

std::uint32_t SetActorMainPartTarget(std::int32_t object, std::int32_t value, const Vector& vector) {
    return postChecked(137, object, i32(value), vec(vector));
}
std::uint32_t PostCommand138(std::int32_t object, std::int32_t value) {
    return postChecked(138, object, i32(value));
}
std::uint32_t PostCommand139(std::int32_t object, std::int32_t value) {
    return postChecked(139, object, i32(value));
}
std::uint32_t PostCommand131(std::int32_t object, std::int32_t value) {
    return postChecked(131, object, i32(value));
}
std::uint32_t PostCommand201(std::int32_t object) {
    return postChecked(201, object);
}
std::uint32_t PostCommand202(std::int32_t object, std::int32_t value) {
    return postChecked(202, object, i32(value));
}
std::uint32_t PostCommand202Default(std::int32_t object) {
    // Sends -1 where PostCommand202 takes the caller's value.
    return PostCommand202(object, -1);
}
std::uint32_t ResetActorAction(std::int32_t object) {
    return postChecked(215, object);
}
std::uint32_t ClearActorEngineFlag(std::int32_t object) {
    return postChecked(216, object);
}
std::uint32_t LockActorPosture(std::int32_t object) {
    return postChecked(232, object);
}
std::uint32_t MarkActorCarrierChain(std::int32_t object) {
    return postChecked(233, object);
}
std::uint32_t SetActorPhysicsValue(std::int32_t object, std::int32_t value) {
    return postChecked(240, object, i32(value));
}
std::uint32_t SetActorResourceState(std::int32_t object, std::int32_t value) {
    return postChecked(243, object, i32(value));
}
std::uint32_t SetActorBaseFloat(std::int32_t object, float value) {
    // Command 246 serves four functions: the float comes first and the word after it, 0 to 3,
    // selects which of them is meant. This one uses 0, so a new use of the command needs a
    // selector not taken here.
    return postChecked(246, object, f32(value), i32(0));
}
std::uint32_t ResetActorCurrentFloat(std::int32_t object) {
    // The float sent with selector 1 is fixed at zero, so the caller has no value to give.
    return postChecked(246, object, f32(0.0f), i32(1));
}
std::uint32_t SetActorSecondFloat(std::int32_t object, float value) {
    return postChecked(246, object, f32(value), i32(2));
}
std::uint32_t SetActorThirdFloat(std::int32_t object, float value) {
    return postChecked(246, object, f32(value), i32(3));
}
std::uint32_t PostCommand247(std::int32_t object, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    // The four integers travel as raw 32-bit words in a single slot, in argument order, and
    // negative values keep their bit pattern.
    return postChecked(247, object, words(u(a), u(b), u(c), u(d)));
}
std::uint32_t SetActorRide(std::int32_t object, std::int32_t target, std::int32_t flag, std::int32_t value) {
    // The target and the flag are sent as full words, but the last value is cut to a byte: 300
    // arrives as 44.
    return postChecked(SCOM_SET_ACTOR_RIDE, object, i32(target), i32(flag), byte(value));
}
std::uint32_t SetActorScaleValue(std::int32_t object, float value) {
    return postChecked(264, object, f32(value));
}
std::uint32_t SetActorPairValue(std::int32_t object, std::int32_t selector, std::int32_t value) {
    return postChecked(265, object, i32(selector), i32(value));
}
std::uint32_t SetEngineActorParams(std::int32_t object, std::int32_t value, const Vector& a, const Vector& b) {
    // The value is sent as an integer here and as a float in command 267 below. The two vectors
    // follow in the same order in both, so a mix-up of the commands would misread the first word
    // alone.
    return postChecked(266, object, i32(value), vec(a), vec(b));
}
std::uint32_t SetEngineActorParams2(std::int32_t object, float value, const Vector& a, const Vector& b) {
    return postChecked(267, object, f32(value), vec(a), vec(b));
}
std::uint32_t SetEngineActorValue(std::int32_t object, std::int32_t value) {
    return postChecked(272, object, i32(value));
}

}  // namespace vireo::scene::api
