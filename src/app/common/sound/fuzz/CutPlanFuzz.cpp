// libFuzzer entry over the cut sound plan reader: the input is one "!!cutsndrsinf" entry. A
// plan it accepts is also built into a scheduler and walked, as a cut would.
#include <app/common/sound/cut/CutSoundPlan.h>
#include <app/common/sound/cut/ResourceScheduler.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace cut = vireo::sound::cut;
    // An exact-size copy, so that a read past the entry is caught.
    std::vector<std::uint8_t> entry(data, data + size);
    cut::Plan plan;
    if (cut::readPlan(entry.data(), std::uint32_t(entry.size()), &plan, nullptr) != cut::PlanResult::kOk) return 0;
    cut::ResourceScheduler scheduler(FixedName::fromText("fuzz"), 600000, 2, plan, false, nullptr);
    scheduler.start();
    for (std::int64_t t = 0; t < 3000000; t += 700000) scheduler.update(t, false);
    for (const cut::PlanBlock& b : plan.blocks) scheduler.enterBlock(b.id);
    return 0;
}
