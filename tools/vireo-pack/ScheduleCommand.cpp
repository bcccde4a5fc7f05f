#include "ScheduleCommand.h"
#include "TextSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <app/common/sound/cut/CutSoundPlan.h>
#include <writers/CameraWriter.h>
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace vireo::pack {
namespace {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

constexpr std::int32_t kTicksPerFrame = 10010;
constexpr double kTicksPerCameraFrame = 10000.0;
constexpr long long kLongestBlock = 100000;  // frames
constexpr std::size_t kNameMax = 15;         // 16-byte name fields, terminated
constexpr long long kLongestVolume = 0xffffffff;  // percent, a u32 field
constexpr long long kLastSoundNumber = 0x7fffffff;

// Strings of the full schedule: the actor class, then one clip class per type index (the
// schedule reads strings only up to its last type name).
const std::vector<std::string> kStrings = {"ProxyActor", "PushPopClip", "LocalCameraClip", "MotionClip", "SEClip",
                                           "VireoActionPropClip", "VireoActionPropSpanClip", "FaObjOnOffClip",
                                           "FieldActionEndCancelClip", "RandomHeightOffsetClip", "VireoBtDamageSourceClip",
                                           "VireoActionEffectClip", "IKTargetClip", "VireoBtActionShortCutInClip",
                                           "BindActorClip", "UnbindActorClip"};
constexpr std::uint8_t kPushPopClip = 0, kCameraClip = 1, kMotionClip = 2, kSoundClip = 3, kPropClip = 4,
                       kPropSpanClip = 5, kFaObjClip = 6, kEndCancelClip = 7, kHeightOffsetClip = 8,
                       kDamageSourceClip = 9, kActionEffectClip = 10, kIKTargetClip = 11, kCutInClip = 12,
                       kBindClip = 13, kUnbindClip = 14;
// The proxy actor's flag byte (record offset 32): a name block at 36, the character spec
// first, then the character's name, then the binding extension (CutClipFormat.txt).
constexpr std::uint8_t kProxyNameBlock = 0x04;
// The extension's tag B (scale 1.0) at its byte 16; its byte 0 asks for a character that acts
// (shown, active, its motion reset) rather than one held still and hidden.
const std::uint8_t kExtensionTagB[16] = {0x17, 0x4C, 0x52, 0xC5, 0x8B, 0x97, 0xEF, 0xB7,
                                         0x37, 0xAB, 0xAB, 0xD4, 0xA6, 0x83, 0xB9, 0x59};
constexpr std::size_t kExtensionActs = 0, kExtensionTag = 16, kExtensionBytes = 32;
// The IK target clip's data version 2 names its joint and IK object by string index (none).
constexpr std::uint8_t kIKTargetVersion = 2;
// The action effect clip reads its keep byte from revision 1 and its repeat bound from 2.
constexpr std::uint8_t kActionEffectVersion = 2;
// The end-cancel clip reads its end from revision 2 on.
constexpr std::uint8_t kEndCancelVersion = 2;
// The game clip classes' record lengths: a shorter record is left out by the schedule.
const std::map<std::string, std::size_t> kGameClipLengths = {
    {"VireoActionPropClip", 68},       {"VireoActionPropSpanClip", 64}, {"VireoGlobalTransBakeClip", 24},
    {"FaObjOnOffClip", 24},            {"FieldActionEndCancelClip", 20}, {"RandomHeightOffsetClip", 28},
    {"VireoShakeClip", 44},            {"VireoCharaVfxShowHideClip", 28}, {"VireoSpecialEffectClip", 36},
    {"VireoCameraVibrationClip", 32},  {"VireoBtDamageSourceClip", 56},  {"VireoBtDamageSourceClip2", 72},
    {"VireoBtWeaponDamageSourceClip", 44},
    {"VireoPhysicsOnOffClip", 28},     {"VireoWindClip", 36},            {"VireoBonePhysicsNoiseGeneratorClip", 32},
    {"VireoFacialEmoteClip", 32},      {"VireoFacialParamClip", 96},     {"VireoExpressionVariableEditClip", 48},
    {"VireoPoseIKTargetClip", 20},     {"VireoJointConstraintClip", 20}, {"VireoLookAtClip", 36},
    {"VireoFootAdjustmentClip", 100},  {"VireoResourceClip", 40},        {"VireoShowLocationTitleClip", 44},
    {"VireoLoadLocationTitleClip", 44}, {"VireoBtActionShortCutInClip", 24}, {"VireoBtActionShortCutOutClip", 24},
    {"VireoBtActionHitTargetClip", 72}, {"VireoBtAggressiveActionClip", 68}, {"VireoBtAiClip", 76},
    {"VireoGeneralClip", 44},          {"VireoBgAnimClip", 80},          {"VireoActionEffectClip", 44},
    {"IKTargetClip", 48},
    {"BakedLightScaleClip", 28},       {"EnvironmentLightScaleClip", 28}, {"DebugValueClip", 28},
    {"SelectSHClip", 128},             {"DebuClip", 20},                 {"PhysicsFollowClip", 28},
    {"VireoIRTSetupClip", 32},         {"VireoOpenMovieClip", 44},       {"VireoPlayMovieClip", 32},
    {"VireoEndMovieClip", 32},         {"VireoMovieModeClip", 24},       {"VireoActionStateClip", 24},
    {"VireoWeaponOperationClip", 24},  {"VireoResidentMotionResourceClip", 20},
    {"VireoSetGlobalPosClip", 40},     {"TextLabelClip", 56},            {"VireoMoveToPosClip", 36},
    {"LightControlClip", 20},          {"VireoPartyInfoClip", 40},
    {"BindActorClip", 20},             {"UnbindActorClip", 16},
    {"VireoSetShaderParamClip", 32},   {"VireoTransCorrectClip", 32},
};
// Resource names that only name things (spec lists, attach points).
constexpr const char* kNameType = "nam";
// Data versions: the local camera clip reads its bind record from 4 on, the motion clip
// its readiness word from 2 and the sound clip its element index and readiness word from 6.
constexpr std::uint8_t kCameraVersion = 4, kMotionVersion = 2, kSoundVersion = 6;
// Resources of the written schedule before the embedded ones: body, strings, id table, clip ids.
constexpr std::uint16_t kFirstEmbedded = 4;

// A camera binary of one camera whose eye runs straight from `from` to `to` over `frames`
// schedule frames, looking at `aim` with the world's Y up. Aim and up points are offsets from
// the eye in the binary, so the aim's offset runs against the eye's move.
cuttest::Bytes cameraBinary(const float (&from)[3], const float (&to)[3], const float (&aim)[3], long long frames) {
    const double cameraFrames = double(frames) * kTicksPerFrame / kTicksPerCameraFrame;
    static const char* const kAxes[3] = {"tx", "ty", "tz"};
    cameratest::Track eye, aimTrack;
    for (int i = 0; i < 3; ++i) {
        const float slope = float((to[i] - from[i]) / cameraFrames);
        eye[kAxes[i]] = {from[i], slope};
        aimTrack[kAxes[i]] = {aim[i] - from[i], -slope};
    }
    cameratest::Camera camera;
    camera.curves = cameratest::WriteCurves({cameratest::Track{{"tx", {0, 0}}}, eye, cameratest::Track{{"ty", {1, 0}}}, aimTrack});
    cameratest::CameraRecord record;
    record.eye = {1};
    record.up = {2};
    record.aim = {3};
    camera.cameras = {record};
    return cameratest::WriteCamera(camera).bytes;
}

// The resource id table of the schedule: index of (name, type), added once.
struct ResourceIds {
    std::vector<std::pair<std::string, std::uint32_t>>* ids;
    std::int32_t indexOf(const std::string& name, std::uint32_t type) {
        for (std::size_t i = 0; i < ids->size(); ++i)
            if ((*ids)[i].first == name && (*ids)[i].second == type) return std::int32_t(i);
        ids->emplace_back(name, type);
        return std::int32_t(ids->size() - 1);
    }
};

// The start time of a clip record (s32 at 4).
std::int32_t startOf(const cuttest::Bytes& record) {
    return std::int32_t(std::uint32_t(record[4]) | std::uint32_t(record[5]) << 8 | std::uint32_t(record[6]) << 16 |
                        std::uint32_t(record[7]) << 24);
}

bool parsePoint(const std::vector<std::string>& w, std::size_t at, float (&out)[3]) {
    for (int i = 0; i < 3; ++i)
        if (!parseFloatWord(w[at + std::size_t(i)], &out[i])) return false;
    return true;
}

// A motion schedule ("mcb"): one motion on one layer, for the given length.
int motionScheduleCommand(const char* textPath, const std::vector<TextLine>& lines, const char* outPath) {
    if (lines.size() != 1) return refuseText(textPath, &lines[1], "a motion schedule is its one motion line");
    const TextLine& line = lines[0];
    const std::vector<std::string>& w = line.words;
    if (w.size() != 3)
        return refuseText(textPath, &line, "motion-schedule takes a motion name and a length in frames (" +
                                               std::to_string(w.size() - 1) + " values given)");
    if (w[1].size() > kNameMax) return refuseText(textPath, &line, "motion name longer than 15");
    long long frames = 0;
    if (!parseWholeWord(w[2], 1, kLongestBlock, &frames))
        return refuseText(textPath, &line, "the length must be 1 to 100000 frames");
    cuttest::LightSpec spec;
    spec.strings = {"MotionCommand", "LayerActor", "ActionActor", "MotionCommandClip"};
    spec.clipTypes = {{3, 1}};
    // The motion command record names local resource 0; one layer, enabled, whose one
    // command plays the motion (mode 1, blend 2 frames, id 1). A motion command clip from
    // the start drives the layer's time: the motion's layer stays still without one.
    spec.actors = {cuttest::MotionRecord(0, 0, 1), cuttest::LayerRecord(1, 0, 0x41, 0, {{1, 2, 1}})};
    spec.blocks[0].length = std::int32_t(frames * kTicksPerFrame);
    spec.blocks[0].clips = {cuttest::ClipRecord(0, 0, 0, 0)};
    spec.resourceIds = {{w[1], Res::MakeTypeCode("mtb")}};
    const cuttest::Bytes bytes = cuttest::WriteLightSchedule(spec);
    const std::string why = checkSchedule(bytes.data(), std::uint32_t(bytes.size()), true);
    if (!why.empty()) return refuseText(textPath, 0, why);
    return writeOutputFile(outPath, bytes);
}

std::string checkScheduleOfKind(const std::uint8_t* data, std::uint32_t size, S::ScheduleKind kind);

// An action schedule ("acb") of the clips parsed as a full schedule's: the light form over
// one action actor, whose clip types are only the two it may hold (the motion clip plays a
// motion schedule of the actor's resources, the damage-source clip strikes at its frame).
int writeActionSchedule(const char* textPath, const cuttest::ScheduleSpec& full, const char* outPath) {
    cuttest::LightSpec spec;
    spec.strings = {"ActionActor", "MotionClip", "VireoBtDamageSourceClip", "VireoBtActionShortCutInClip"};
    spec.actorTypes = {{0, 0}};
    spec.clipTypes = {{1, kMotionVersion}, {2, 1}, {3, 1}};
    // Record: size at 0, type at 2, flags at 4 clear.
    cuttest::Bytes actor(8, 0);
    cuttest::Put16(actor, 0, 8);
    spec.actors = {actor};
    spec.blocks[0].length = full.blocks[0].length;
    for (cuttest::Bytes clip : full.blocks[0].clips) {
        clip[2] = clip[2] == kMotionClip ? 0 : clip[2] == kCutInClip ? 2 : 1;
        spec.blocks[0].clips.push_back(std::move(clip));
    }
    spec.resourceIds = full.resourceIds;
    cuttest::Bytes bytes = cuttest::WriteLightSchedule(spec);
    std::memcpy(bytes.data() + 5, "ACB", 3);  // the magic only names the form; no reader checks it
    const std::string why = checkScheduleOfKind(bytes.data(), std::uint32_t(bytes.size()), S::ScheduleKind::Action);
    if (!why.empty()) return refuseText(textPath, 0, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace

namespace {

std::string checkScheduleOfKind(const std::uint8_t* data, std::uint32_t size, S::ScheduleKind kind) {
    S::ScheduleBinary binary;
    if (!binary.Open(data, size, kind))
        return std::string("the schedule reader refuses it: ") + S::ScheduleCheckName(binary.Failure());
    // Game clips shorter than their class would be left out by the game.
    for (std::uint32_t b = 0;; ++b) {
        std::size_t length = 0;
        const std::uint8_t* block = binary.Block(b, &length);
        if (!block) break;
        const std::uint8_t* clip = binary.BlockClips(block);
        const std::uint8_t* end = block + length;
        for (std::uint16_t k = 0; k < binary.BlockClipCount(block) && clip + 4 <= end; ++k) {
            const std::size_t bytes = S::ReadU16(clip);
            if (bytes < 4 || clip + bytes > end) break;
            const char* name = binary.ClipTypeName(clip[2]);
            const auto known = name ? kGameClipLengths.find(name) : kGameClipLengths.end();
            if (known != kGameClipLengths.end() && bytes < known->second)
                return "clip " + std::to_string(k) + " of block " + std::to_string(b) + " (" + known->first + ") holds " +
                       std::to_string(bytes) + " bytes, its class reads " + std::to_string(known->second);
            clip += bytes;
        }
    }
    return "";
}

}  // namespace

std::string checkSchedule(const std::uint8_t* data, std::uint32_t size, bool motion) {
    return checkScheduleOfKind(data, size, motion ? S::ScheduleKind::Motion : S::ScheduleKind::Full);
}

std::string checkActionSchedule(const std::uint8_t* data, std::uint32_t size) {
    return checkScheduleOfKind(data, size, S::ScheduleKind::Action);
}

int scheduleCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    if (!lines.empty() && lines[0].words[0] == "motion-schedule") return motionScheduleCommand(textPath, lines, outPath);
    cuttest::ScheduleSpec spec;
    spec.strings = kStrings;
    spec.actorTypes = {{0, 1}};
    spec.clipTypes = {{1, 1}, {2, kCameraVersion}, {3, kMotionVersion}, {4, kSoundVersion}, {5, 1}, {6, 1}, {7, 1},
                      {8, kEndCancelVersion}, {9, 1}, {10, 1}, {11, kActionEffectVersion},
                      {12, kIKTargetVersion}, {13, 1}, {14, 1}, {15, 1}};
    spec.actors = {cuttest::ActorRecord(0, 1, 0, cuttest::Bytes(16, 0))};
    bool haveActor = false;
    spec.resourceIds = {};
    ResourceIds ids{&spec.resourceIds};
    bool haveBlock = false, action = false;
    long long frames = 0;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string given = std::to_string(w.size() - 1) + " values given";
        if (w[0] == "action-schedule") {
            if (&line != &lines[0]) return refuseText(textPath, &line, "action-schedule is the first line");
            if (w.size() != 2) return refuseText(textPath, &line, "action-schedule takes a length in frames (" + given + ")");
            if (!parseWholeWord(w[1], 1, kLongestBlock, &frames))
                return refuseText(textPath, &line, "the action's length must be 1 to 100000 frames");
            spec.blocks[0].length = std::int32_t(frames * kTicksPerFrame);
            haveBlock = action = true;
            continue;
        }
        if (w[0] == "actor") {
            // The schedule's one actor stands for this character: the bind clip lends it.
            if (w.size() != 3) return refuseText(textPath, &line, "actor takes a character name and a character spec (" + given + ")");
            if (haveActor) return refuseText(textPath, &line, "the schedule has one actor");
            if (w[1].size() > kNameMax || w[2].size() > kNameMax)
                return refuseText(textPath, &line, "character name or spec longer than 15");
            cuttest::Bytes extra(8, 0);
            extra[4] = kProxyNameBlock;
            cuttest::AddText(extra, w[2], 16);
            cuttest::AddText(extra, w[1], 16);
            cuttest::Bytes extension(kExtensionBytes, 0);
            extension[kExtensionActs] = 1;
            std::memcpy(extension.data() + kExtensionTag, kExtensionTagB, sizeof kExtensionTagB);
            extra.insert(extra.end(), extension.begin(), extension.end());
            spec.actors = {cuttest::ActorRecord(0, 1, 0, extra)};
            haveActor = true;
            continue;
        }
        if (w[0] == "bind" || w[0] == "unbind") {
            if (w.size() != 2) return refuseText(textPath, &line, w[0] + " takes a frame (" + given + ")");
            if (!haveBlock) return refuseText(textPath, &line, "a clip before the block");
            if (action) return refuseText(textPath, &line, "an action schedule binds no character");
            if (!haveActor) return refuseText(textPath, &line, w[0] + " before the actor line: it names no character");
            long long at = 0;
            if (!parseWholeWord(w[1], 0, frames, &at)) return refuseText(textPath, &line, "a frame lies outside the block");
            const auto index = std::int16_t(spec.blocks[0].clips.size());
            // The bind clip's three bytes after the head stay clear (read from revision 2 on).
            spec.blocks[0].clips.push_back(w[0] == "bind"
                                               ? cuttest::ClipRecord(kBindClip, 0, std::int32_t(at * kTicksPerFrame), index,
                                                                     cuttest::Bytes(4, 0))
                                               : cuttest::ClipRecord(kUnbindClip, 0, std::int32_t(at * kTicksPerFrame), index));
            continue;
        }
        if (w[0] == "block") {
            if (w.size() != 3) return refuseText(textPath, &line, "a block takes a name and a length in frames (" + given + ")");
            if (haveBlock) return refuseText(textPath, &line, "the schedule has one block");
            if (w[1].size() > kNameMax) return refuseText(textPath, &line, "block name longer than 15");
            if (!parseWholeWord(w[2], 1, kLongestBlock, &frames))
                return refuseText(textPath, &line, "the block's length must be 1 to 100000 frames");
            spec.blocks[0].name = w[1];
            spec.blocks[0].length = std::int32_t(frames * kTicksPerFrame);
            spec.blocks[0].flags = 1;  // the ending block
            haveBlock = true;
            continue;
        }
        static const std::map<std::string, std::pair<std::size_t, const char*>> kItems = {
            {"keep", {3, "keep takes a first and a last frame"}},
            {"prop", {7, "prop takes a frame, a side, a property, a number, a value and a name (- for none)"}},
            {"prop-span", {10, "prop-span takes a first and a last frame, a side, a property, a target percent, "
                               "ease-in and ease-out frames, the hold flag and the schedule-name flag"}},
            {"fa-prop", {7, "fa-prop takes a frame, attach or detach, a slot, specs joined by +, an attach point "
                            "(- for none) and fade frames"}},
            {"end-cancel", {3, "end-cancel takes a first and a last frame"}},
            {"damage-source", {4, "damage-source takes a frame, a damage-source name and a kind"}},
            {"cut-in", {3, "cut-in takes a frame and a whole-number id"}},
            {"height-offset", {5, "height-offset takes a first and a last frame and two values"}},
            {"camera", {12, "camera takes a first and a last frame, the eye at each and the aim point"}},
            {"motion", {4, "motion takes a first and a last frame and a motion schedule's name"}},
            {"action-effect", {8, "action-effect takes a first and a last frame, a slot, an effect text, the lower "
                                  "and upper repeat frames and the keep flag"}},
            {"sound", {6, "sound takes a first and a last frame, a sound bank's name, a sound number and a volume"}},
            {"ik-target", {7, "ik-target takes a first and a last frame, a point x y z and a weight"}},
        };
        const auto item = kItems.find(w[0]);
        if (item == kItems.end()) return refuseText(textPath, &line, "unknown item \"" + w[0] + "\"");
        if (!haveBlock) return refuseText(textPath, &line, "a clip before the block");
        if (action && w[0] != "motion" && w[0] != "damage-source" && w[0] != "cut-in")
            return refuseText(textPath, &line, "an action schedule holds motion, damage-source and cut-in clips only");
        if (w.size() != item->second.first) return refuseText(textPath, &line, std::string(item->second.second) + " (" + given + ")");
        const auto index = std::int16_t(spec.blocks[0].clips.size());
        cuttest::Bytes record;
        long long from = 0, to = 0;
        // The clips of one frame.
        if (w[0] == "prop" || w[0] == "fa-prop" || w[0] == "damage-source" || w[0] == "cut-in") {
            if (!parseWholeWord(w[1], 0, frames, &from)) return refuseText(textPath, &line, "a frame lies outside the block");
            const auto at = std::int32_t(from * kTicksPerFrame);
            if (w[0] == "cut-in") {
                long long id = 0;
                if (!parseWholeWord(w[2], -0x7fffffffLL - 1, 0x7fffffff, &id))
                    return refuseText(textPath, &line, "the cut-in's id is a whole number");
                record = cuttest::ShortCutClipRecord(kCutInClip, 0, at, index, std::int32_t(id));
            } else if (w[0] == "damage-source") {
                long long kind = 0;
                if (w[2].size() > kNameMax) return refuseText(textPath, &line, "damage-source name longer than 15");
                if (!parseWholeWord(w[3], -0x7fffffffLL - 1, 0x7fffffff, &kind))
                    return refuseText(textPath, &line, "the kind is a whole number");
                record = cuttest::BtDamageSourceClipRecord(kDamageSourceClip, 0, at, index, w[2], std::int32_t(kind));
            } else if (w[0] == "prop") {
                long long side = 0, property = 0, number = 0, value = 0;
                if (!parseWholeWord(w[2], 0, 1, &side)) return refuseText(textPath, &line, "the side is 0 or 1");
                if (!parseWholeWord(w[3], 0, 0x7fffffff, &property) ||
                    !parseWholeWord(w[4], -0x7fffffffLL - 1, 0x7fffffff, &number) ||
                    !parseWholeWord(w[5], 0, 0xffffffffLL, &value))
                    return refuseText(textPath, &line, "the property, number and value are whole numbers");
                const std::string name = w[6] == "-" ? std::string() : w[6];
                if (name.size() > 16) return refuseText(textPath, &line, "prop name longer than 16");
                record = cuttest::ActionPropClipRecord(kPropClip, 0, at, index, std::int32_t(side), std::int32_t(property),
                                                       std::int32_t(number), std::uint32_t(value), name.c_str());
            } else {
                if (w[2] != "attach" && w[2] != "detach") return refuseText(textPath, &line, "fa-prop is attach or detach");
                long long slot = 0, fade = 0;
                if (!parseWholeWord(w[3], 0, 2, &slot)) return refuseText(textPath, &line, "the prop slot is 0, 1 or 2");
                if (!parseWholeWord(w[6], 0, 0xffff, &fade)) return refuseText(textPath, &line, "fade frames are 0 to 65535");
                std::string specs = w[4];
                std::replace(specs.begin(), specs.end(), '+', ' ');
                if (specs.size() > kNameMax) return refuseText(textPath, &line, "spec list longer than 15");
                if (w[5].size() > kNameMax) return refuseText(textPath, &line, "attach point name longer than 15");
                const std::int32_t list = ids.indexOf(specs, Res::MakeTypeCode(kNameType));
                const std::int32_t point = w[5] == "-" ? -1 : ids.indexOf(w[5], Res::MakeTypeCode(kNameType));
                record = cuttest::FaObjOnOffClipRecord(kFaObjClip, 0, at, index, w[2] == "attach", std::int8_t(slot),
                                                       std::int16_t(list), std::int16_t(point), std::uint16_t(fade));
            }
            spec.blocks[0].clips.push_back(record);
            continue;
        }
        if (!parseWholeWord(w[1], 0, frames, &from) || !parseWholeWord(w[2], 0, frames, &to))
            return refuseText(textPath, &line, "a frame lies outside the block");
        if (from >= to) return refuseText(textPath, &line, "the span ends before it starts");
        const auto start = std::int32_t(from * kTicksPerFrame), end = std::int32_t(to * kTicksPerFrame);
        if (w[0] == "prop-span") {
            long long v[7] = {};
            const long long lowest[7] = {0, 0, 0, 0, 0, 0, 0};
            const long long highest[7] = {1, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 1, 1};
            for (int k = 0; k < 7; ++k)
                if (!parseWholeWord(w[3 + std::size_t(k)], lowest[k], highest[k], &v[k]))
                    return refuseText(textPath, &line, "a prop-span value is out of range");
            cuttest::ActionPropSpan span;
            span.side = std::int32_t(v[0]);
            span.property = std::int32_t(v[1]);
            span.targetPercent = std::int32_t(v[2]);
            span.easeIn = std::int32_t(v[3]);
            span.easeOut = std::int32_t(v[4]);
            span.holdFlag = std::int32_t(v[5]);
            span.byScheduleName = std::int32_t(v[6]);
            spec.blocks[0].clips.push_back(cuttest::ActionPropSpanClipRecord(kPropSpanClip, 0, start, end, index, span));
            continue;
        }
        if (w[0] == "action-effect") {
            long long slot = 0, lower = 0, upper = 0, keep = 0;
            if (!parseWholeWord(w[3], 0, 127, &slot)) return refuseText(textPath, &line, "the slot is 0 to 127");
            if (w[4].size() > 16) return refuseText(textPath, &line, "effect text longer than 16");
            if (!parseWholeWord(w[5], 0, 0xffff, &lower) || !parseWholeWord(w[6], 0, 0xffff, &upper))
                return refuseText(textPath, &line, "repeat frames are 0 to 65535");
            if (upper != 0 && upper < lower) return refuseText(textPath, &line, "the upper repeat bound is below the lower");
            if (!parseWholeWord(w[7], 0, 1, &keep)) return refuseText(textPath, &line, "the keep flag is 0 or 1");
            spec.blocks[0].clips.push_back(cuttest::ActionEffectClipRecord(
                kActionEffectClip, 0, start, index, end, std::int8_t(slot), w[4], std::uint16_t(lower),
                std::uint16_t(upper), 0, std::uint8_t(keep)));
            continue;
        }
        if (w[0] == "ik-target") {
            // A point relative to the schedule's origin for the character's IK (mode 0).
            cuttest::IKTarget target;
            if (!parseFloatWord(w[3], &target.offset[0]) || !parseFloatWord(w[4], &target.offset[1]) ||
                !parseFloatWord(w[5], &target.offset[2]) || !parseFloatWord(w[6], &target.weight))
                return refuseText(textPath, &line, "an ik-target value is not a number");
            spec.blocks[0].clips.push_back(
                cuttest::IKTargetClipRecord(kIKTargetClip, 0, start, end, index, kIKTargetVersion, target));
            continue;
        }
        if (w[0] == "end-cancel") {
            spec.blocks[0].clips.push_back(cuttest::FieldActionEndCancelClipRecord(kEndCancelClip, 0, start, end, index));
            continue;
        }
        if (w[0] == "height-offset") {
            float a = 0.0f, b = 0.0f;
            if (!parseFloatWord(w[3], &a) || !parseFloatWord(w[4], &b))
                return refuseText(textPath, &line, "a height-offset value is not a number");
            spec.blocks[0].clips.push_back(
                cuttest::RandomHeightOffsetClipRecord(kHeightOffsetClip, 0, start, end, index, a, b));
            continue;
        }
        if (w[0] == "keep") {
            // The end time at 16; byte 20 clear, so the clip never holds the block.
            cuttest::Bytes extra(8, 0);
            cuttest::Put32(extra, 0, std::uint32_t(end));
            record = cuttest::ClipRecord(kPushPopClip, 0, start, index, extra);
        } else if (w[0] == "camera") {
            float eyeFrom[3], eyeTo[3], aim[3];
            if (!parsePoint(w, 3, eyeFrom) || !parsePoint(w, 6, eyeTo) || !parsePoint(w, 9, aim))
                return refuseText(textPath, &line, "a coordinate is not a number");
            // The camera binary rides in the schedule as a named resource after the fixed ones.
            const auto resource = std::uint16_t(kFirstEmbedded + spec.extraResources.size());
            spec.extraResources.emplace_back("camera" + std::to_string(index), cameraBinary(eyeFrom, eyeTo, aim, to - from));
            // End time at 16, resource index at 20, creation and activation values 0, no
            // flags (a free camera), no track property; the bind record stays clear.
            cuttest::Bytes extra(48, 0);
            cuttest::Put32(extra, 0, std::uint32_t(end));
            cuttest::Put16(extra, 4, resource);
            cuttest::Put16(extra, 12, 0xffff);
            record = cuttest::ClipRecord(kCameraClip, 0, start, index, extra);
        } else if (w[0] == "motion") {
            if (w[3].size() > kNameMax) return refuseText(textPath, &line, "motion schedule name longer than 15");
            // Resource id at 16; one pass the length of the span; end at 24; speed 100%.
            cuttest::Bytes extra(28, 0);
            cuttest::Put32(extra, 0, std::uint32_t(ids.indexOf(w[3], Res::MakeTypeCode("mcb"))));
            extra[5] = 1;
            cuttest::Put32(extra, 8, std::uint32_t(end));
            cuttest::Put32(extra, 16, std::uint32_t(end - start));
            cuttest::Put16(extra, 20, 100);
            record = cuttest::ClipRecord(kMotionClip, 0, start, index, extra);
        } else {
            if (w[3].size() > kNameMax) return refuseText(textPath, &line, "sound bank name longer than 15");
            long long sound = 0, volume = 0;
            if (!parseWholeWord(w[4], 0, kLastSoundNumber, &sound))
                return refuseText(textPath, &line, "the sound number must be 0 or more");
            if (!parseWholeWord(w[5], 0, kLongestVolume, &volume))
                return refuseText(textPath, &line, "the volume must be 0 to 4294967295 percent");
            // End at 16, resource at 20, sound at 24, volume at 28, pitch at 32; no other actor, no element.
            cuttest::Bytes extra(44, 0);
            cuttest::Put32(extra, 0, std::uint32_t(end));
            cuttest::Put32(extra, 4, std::uint32_t(ids.indexOf(w[3], sound::cut::kCutSoundType)));
            cuttest::Put32(extra, 8, std::uint32_t(sound));
            cuttest::Put32(extra, 12, std::uint32_t(volume));
            // Pitch at 32: the sound's pitch factor, set as the clip starts; 0 would stop the
            // voice's playback (no tone), 1 plays it as recorded.
            cuttest::Put32(extra, 16, 1);
            cuttest::Put16(extra, 32, 0xffff);
            cuttest::Put16(extra, 34, 0xffff);
            record = cuttest::ClipRecord(kSoundClip, 0, start, index, extra);
        }
        spec.blocks[0].clips.push_back(record);
    }
    if (!haveBlock) return refuseText(textPath, 0, "no block");
    if (spec.blocks[0].clips.empty()) return refuseText(textPath, 0, "no clip");
    // The scheduler walks a block's clips in the order of their start times: a clip listed
    // after a later one would wait for it. Indices follow the order written.
    std::vector<cuttest::Bytes>& clips = spec.blocks[0].clips;
    std::stable_sort(clips.begin(), clips.end(), [](const cuttest::Bytes& a, const cuttest::Bytes& b) {
        return startOf(a) < startOf(b);
    });
    for (std::size_t i = 0; i < clips.size(); ++i) {
        cuttest::Put16(clips[i], 12, std::uint16_t(i));
        spec.clipGids.push_back(1000u + std::uint32_t(i));
    }
    if (action) return writeActionSchedule(textPath, spec, outPath);
    const cuttest::Bytes bytes = cuttest::WriteSchedule(spec);
    const std::string why = checkSchedule(bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, 0, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
