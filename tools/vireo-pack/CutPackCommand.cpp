#include "CutPackCommand.h"
#include "KvqWriter.h"
#include "PackWriter.h"
#include "ScheduleCommand.h"
#include "TextSource.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include <app/common/ds/Xkq.h>
#include <app/common/sound/cut/CutSoundPlan.h>

namespace vireo::pack {

namespace {

// "SRB", version "4", no block.
std::vector<std::uint8_t> emptySoundPlan() {
    std::vector<std::uint8_t> plan(24, 0);
    std::memcpy(plan.data(), "SRB", 3);
    plan[8] = '4';
    return plan;
}

}  // namespace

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
    std::vector<XkqEntrySpec> entries = {{"!!cutsch", "sch", std::move(schedule), ""},
                                         {"!!cutsndrsinf", "", emptySoundPlan(), ""}};
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!buildTypedXkq(entries, &bytes, &error))
        return std::fprintf(stderr, "vireo-pack: %s: %s\n", schedulePath, error.c_str()), 1;
    const std::string check = checkCutPackage(bytes.data(), std::uint32_t(bytes.size()));
    if (!check.empty()) return std::fprintf(stderr, "vireo-pack: %s: %s\n", schedulePath, check.c_str()), 1;
    return writeOutputFile(outPath, bytes);
}

std::string checkCutPackage(const std::uint8_t* data, std::uint32_t size) {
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
        case sound::cut::PlanResult::kOk: return "";
        case sound::cut::PlanResult::kDamaged: return "its sound plan: " + error;
        default: return "its sound plan is of a refused old version";
    }
}

}  // namespace vireo::pack
