/*
 * Builds a cutscene's package from a finished schedule and checks such packages as the loader
 * would meet them. cutPackCommand refuses a bad schedule, derives the sound plan from it through
 * soundPlan, packs the two and runs checkCutPackage over the result before it writes anything.
 * cutSoundsOf and cutCharactersOf walk a schedule's blocks and clips with the same loop and give
 * empty lists for a schedule that does not open. The plan and its check both take their sounds
 * from cutSoundsOf, so a clip it skips is absent from both.
 */
#include "CutPackCommand.h"
#include "KvqWriter.h"
#include "PackWriter.h"
#include "ScheduleCommand.h"
#include "TextSource.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <app/common/ds/Xkq.h>
#include <app/common/sound/cut/CutSoundPlan.h>
#include <writers/CutPlanWriter.h>

namespace vireo::pack {

namespace {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;

// The sound clip's record: resource id at 20, sound number at 24.
constexpr std::size_t kSoundRecordLength = 28;

// One plan block a schedule block, end to end, each leading to the next; its sounds at their
// clips' starts, each bank once (its first start), in time order as the plan's reader walks them.
std::vector<std::uint8_t> soundPlan(const std::uint8_t* schedule, std::uint32_t size) {
    S::ScheduleBinary binary;
    cutplan::Plan plan;
    // A schedule that does not open gives a plan without blocks; cutPackCommand has run
    // checkSchedule before it comes here.
    if (!binary.Open(schedule, size, S::ScheduleKind::Full)) return cutplan::write(plan);
    const std::vector<CutSound> sounds = cutSoundsOf(schedule, size);
    std::uint32_t start = 0;
    for (std::uint32_t b = 0;; ++b) {
        const std::uint8_t* block = binary.Block(b);
        if (!block) break;
        cutplan::Block out;
        out.name = "block" + std::to_string(b);
        out.id = std::int32_t(b);
        out.start = start;
        // A negative block length counts as 0, so that no block ends before it starts.
        out.end = start + std::uint32_t(std::max(binary.BlockLength(block), 0));
        for (const CutSound& sound : sounds) {
            if (sound.block != b) continue;
            const auto same = std::find_if(out.resources.begin(), out.resources.end(),
                                           [&](const cutplan::Resource& r) { return r.name == sound.bank; });
            // Clip times count from their block's start, plan times from the cut's: after a block
            // 0 of length 100, a clip at 20 in block 1 gives 120. When a bank is named again, the
            // earlier time stays.
            const std::uint32_t at = start + std::uint32_t(sound.time);
            if (same == out.resources.end()) {
                cutplan::Resource resource;
                resource.name = sound.bank;
                resource.time = at;
                out.resources.push_back(resource);
            } else {
                same->time = std::min(same->time, at);
            }
        }
        // Banks with the same time keep the order in which the clips first name them.
        std::stable_sort(out.resources.begin(), out.resources.end(),
                         [](const cutplan::Resource& a, const cutplan::Resource& c) { return a.time < c.time; });
        start = out.end;
        plan.blocks.push_back(std::move(out));
    }
    // Written as b + 1 < size so that an empty plan does not wrap around; the last block gets no
    // link here.
    for (std::size_t b = 0; b + 1 < plan.blocks.size(); ++b) plan.blocks[b].links = {std::int32_t(b + 1)};
    return cutplan::write(plan);
}

}  // namespace

std::vector<CutSound> cutSoundsOf(const std::uint8_t* schedule, std::uint32_t size) {
    std::vector<CutSound> sounds;
    S::ScheduleBinary binary;
    if (!binary.Open(schedule, size, S::ScheduleKind::Full)) return sounds;
    for (std::uint32_t b = 0;; ++b) {
        std::size_t length = 0;
        const std::uint8_t* block = binary.Block(b, &length);
        if (!block) break;
        const std::uint8_t* clip = binary.BlockClips(block);
        const std::uint8_t* end = block + length;
        // A clip begins with its length (two bytes), its type and one more byte; these four must
        // lie in the block before they are read.
        for (std::uint16_t k = 0; k < binary.BlockClipCount(block) && clip + 4 <= end; ++k) {
            const std::size_t bytes = S::ReadU16(clip);
            // A length below 4 would not even cover that head, and a clip past the block's end
            // cannot be followed: the rest of this block is left, the next block is still read.
            if (bytes < 4 || clip + bytes > end) break;
            const char* type = binary.ClipTypeName(clip[2]);
            // The record length is tested because the reads below go up to byte 27.
            if (type && std::strcmp(type, "SEClip") == 0 && bytes >= kSoundRecordLength) {
                const std::int32_t id = S::ReadS32(clip + 20);
                const std::uint8_t* name = binary.ResourceIdName(id);
                // Clips whose resource is of another type are passed over. The bank name is cut at
                // 15 characters, so a name field without a closing zero is not read on.
                if (name && binary.ResourceIdType(id) == sound::cut::kCutSoundType)
                    sounds.push_back({b, S::ReadS32(clip + 4),
                                      std::string(reinterpret_cast<const char*>(name),
                                                  strnlen(reinterpret_cast<const char*>(name), 15)),
                                      S::ReadS32(clip + 24)});
            }
            clip += bytes;
        }
    }
    return sounds;
}

int cutPackCommand(const char* schedulePath, const char* outPath) {
    std::vector<std::uint8_t> schedule;
    if (!readFileBytes(schedulePath, &schedule))
        return std::fprintf(stderr, "vireo-pack: %s\n", readFailure(schedulePath).c_str()), 1;
    // Another file (a description given in its place, say) is named so before the reader sees it.
    if (schedule.size() < 8 || std::memcmp(schedule.data(), "VIREOSCB", 8) != 0)
        return std::fprintf(stderr, "vireo-pack: %s: no schedule (no \"VIREOSCB\" mark): vireo-pack schedule writes one\n",
                            schedulePath),
               1;
    const std::string why = checkSchedule(schedule.data(), std::uint32_t(schedule.size()));
    if (!why.empty()) return std::fprintf(stderr, "vireo-pack: %s: %s\n", schedulePath, why.c_str()), 1;
    std::vector<std::uint8_t> plan = soundPlan(schedule.data(), std::uint32_t(schedule.size()));
    // The schedule is moved into the entries here, so the plan has to be built before.
    std::vector<XkqEntrySpec> entries = {{"!!cutsch", "sch", std::move(schedule), ""},
                                         {"!!cutsndrsinf", "", std::move(plan), ""}};
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!buildTypedXkq(entries, &bytes, &error))
        return std::fprintf(stderr, "vireo-pack: %s: %s\n", schedulePath, error.c_str()), 1;
    // Checked as packed, so a fault that the packing itself brought in is found too.
    const std::string check = checkCutPackage(bytes.data(), std::uint32_t(bytes.size()));
    if (!check.empty()) return std::fprintf(stderr, "vireo-pack: %s: %s\n", schedulePath, check.c_str()), 1;
    return writeOutputFile(outPath, bytes);
}

std::vector<CutCharacter> cutCharactersOf(const std::uint8_t* schedule, std::uint32_t size) {
    std::vector<CutCharacter> characters;
    S::ScheduleBinary binary;
    if (!binary.Open(schedule, size, S::ScheduleKind::Full)) return characters;
    const auto text = [](const std::uint8_t* at) {
        return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), 15));
    };
    for (std::uint32_t b = 0;; ++b) {
        std::size_t length = 0;
        const std::uint8_t* block = binary.Block(b, &length);
        if (!block) break;
        const std::uint8_t* clip = binary.BlockClips(block);
        const std::uint8_t* end = block + length;
        for (std::uint16_t k = 0; k < binary.BlockClipCount(block) && clip + 4 <= end; ++k) {
            const std::size_t bytes = S::ReadU16(clip);
            if (bytes < 4 || clip + bytes > end) break;
            const char* type = binary.ClipTypeName(clip[2]);
            // Byte 3 of a bind clip is the number of the actor it binds. Other clips leave actor
            // null, which makes actorBytes, flags and at 0 below.
            const std::uint8_t* actor = type && std::strcmp(type, "BindActorClip") == 0 ? binary.Actor(clip[3]) : nullptr;
            // The proxy's name block: spec and name, 16 bytes each, where its flag byte puts it.
            const std::size_t actorBytes = actor ? S::ReadU16(actor) : 0;
            const std::uint8_t flags = actorBytes > 32 ? actor[32] : 0;
            // The bit of value 4 says there is a name block, those of 1 and 2 where it lies: flags
            // 4 gives offset 36, 5 gives 44, 7 gives 100. 0 stands for none. At 44 the actor needs
            // at least 76 bytes.
            const std::size_t at = !(flags & 4) ? 0 : !(flags & 1) ? 36 : (flags & 2) ? 100 : 44;
            // The spec comes first in the block and the name 16 bytes later, the reverse of the
            // struct's order.
            if (at != 0 && at + 32 <= actorBytes) characters.push_back({b, text(actor + at + 16), text(actor + at)});
            clip += bytes;
        }
    }
    return characters;
}

std::string checkCutPackage(const std::uint8_t* data, std::uint32_t size, std::vector<CutSound>* sounds,
                            std::vector<CutCharacter>* characters) {
    // Relocation works in place, so it gets a copy: cutPackCommand writes out the caller's buffer
    // afterwards.
    std::vector<std::uint8_t> copy(data, data + size);
    if (!ds::XkqPackage::relocate(copy.data(), size)) return "the package reader refuses it";
    std::uint32_t scheduleSize = 0, planSize = 0;
    const std::uint8_t* schedule = ds::XkqPackage::findEntryByText(copy.data(), size, "!!cutsch", &scheduleSize);
    if (!schedule) return "no schedule (\"!!cutsch\"): the cutscene loads and never plays";
    const std::string why = checkSchedule(schedule, scheduleSize);
    if (!why.empty()) return "its schedule: " + why;
    const std::uint8_t* plan = ds::XkqPackage::findEntryByText(copy.data(), size, "!!cutsndrsinf", &planSize);
    if (!plan || planSize < 3 || std::memcmp(plan, "SRB", 3) != 0)
        return "no sound plan beginning with \"SRB\" (\"!!cutsndrsinf\"): the game stops at its load";
    sound::cut::Plan read;
    std::string error;
    switch (sound::cut::readPlan(plan, planSize, &read, &error)) {
        case sound::cut::PlanResult::kOk: break;
        case sound::cut::PlanResult::kDamaged: return "its sound plan: " + error;
        default: return "its sound plan is of a refused old version";
    }
    const std::vector<CutSound> named = cutSoundsOf(schedule, scheduleSize);
    for (const CutSound& sound : named) {
        // A plan with fewer blocks than the schedule gives null here, which counts as not listed.
        const sound::cut::PlanBlock* block = sound.block < read.blocks.size() ? &read.blocks[sound.block] : nullptr;
        const bool listed = block && std::any_of(block->resources.begin(), block->resources.end(),
                                                 [&](const sound::cut::PlanResource& r) {
                                                     // Compared over 15 characters, the length to which
                                                     // cutSoundsOf cuts a bank name.
                                                     return std::strncmp(r.name.chars, sound.bank.c_str(), 15) == 0;
                                                 });
        if (!listed)
            return "a sound clip of block " + std::to_string(sound.block) + " plays the sound bank \"" + sound.bank +
                   "\", which its sound plan does not load: the cut plays without it";
    }
    // Filled after the last test, so a refused package adds nothing; appended, so one list can
    // gather several packages.
    if (sounds) sounds->insert(sounds->end(), named.begin(), named.end());
    if (characters) {
        const std::vector<CutCharacter> lent = cutCharactersOf(schedule, scheduleSize);
        characters->insert(characters->end(), lent.begin(), lent.end());
    }
    return "";
}

}  // namespace vireo::pack
