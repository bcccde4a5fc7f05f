// Battle frames of the command menu's panel (four slots, two held, one sliding in again every
// 250 ms) and of the GP gauge (its bar count changing every 100 frames), over writer-made
// "gr_btlpanel01" and "gr_btl_bar01" and a started GUI. Prints the time of one frame as a
// share of a 16.7 ms frame. Then the ability list's full rebuild over a 400-entry ability
// bag (the owned items collected and the visible cells refilled), as a share of a frame.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainAbilityList.h>
#include <app/common/gui/product/tarka/battle/BattleMenu.h>
#include <app/common/gui/product/tarka/battle/LifeDuration.h>
#include <app/common/main/RegionSettings.h>
#include <benchmark/benchmark.h>
#include <writers/GuiResourceWriter.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "GuiBenchRig.h"
#include "KvqWriter.h"
#include "RatioReporter.h"

namespace {

namespace grw = guiresource;

using vireo::gui::tarka::battle::BattleAbilityPanel;
using vireo::gui::tarka::battle::BattleMenu;
using vireo::gui::tarka::battle::LifeDuration;

// Both benchmarks run on the one GUI that gui() starts at its first call, so its start-up lies
// outside the timed loops. BM_PanelAndGauge repeats a fixed script of kFrames frames an iteration,
// changing slot 3 and the GP unit as it goes, while BM_AbilityListRebuild fills the bag once
// before its loop and then times a single collect and refill an iteration. PrintShare finds both
// results by their registered names, so renaming a benchmark or dropping UseRealTime means
// changing the strings there too.
constexpr int kFrames = 10000;
constexpr float kFrameMs = 16.7f;

// A parent of -1 makes a root. Type 5 components carry a text style as their tail; other types
// keep an empty tail unless the caller sets one, as barBytes does for its arcs.
grw::Component node(std::uint32_t type, std::int32_t id, std::int32_t parent) {
    grw::Component c;
    c.type = type;
    c.id = id;
    c.parentId = parent;
    if (type == 5) c.tail = grw::textStyle(grw::TextStyle{});
    return c;
}

grw::Action action(const char* name) { return grw::straightAction(name, 9, 1.0f, 0.5f, 30, 1); }

// Builds one tree of 14 components: the root 2160, four slot anchors with two text children each,
// and the node 2347 beside the anchors.
std::vector<std::uint8_t> panelBytes() {
    grw::Resource r;
    r.components.push_back(node(1, 2160, -1));
    // Each row holds an anchor's id followed by the ids of its two text children.
    const std::int32_t slots[4][3] = {{1207, 1720, 1990}, {2190, 2213, 2214}, {2219, 2242, 2243}, {2161, 2184, 2185}};
    for (const auto& s : slots) {
        grw::Component anchor = node(1, s[0], 2160);
        // The actions go in before the anchor is pushed, because push_back stores a copy and later
        // changes to the local would be lost.
        for (const char* n : {"in_green", "spurt_loop", "decide_left", "decide_right"}) anchor.actions.push_back(action(n));
        r.components.push_back(anchor);
        r.components.push_back(node(5, s[1], s[0]));
        r.components.push_back(node(5, s[2], s[0]));
    }
    r.components.push_back(node(1, 2347, 2160));
    return grw::writeResource(r).bytes;
}

// Builds three separate trees in one resource, with the roots 2065, 1951 and 2209.
std::vector<std::uint8_t> barBytes() {
    grw::Resource r;
    r.components.push_back(node(1, 2065, -1));
    for (const std::int32_t id : {2064, 2063, 2062, 2215, 2216}) r.components.push_back(node(5, id, 2065));
    r.components.push_back(node(1, 1951, -1));
    for (const std::int32_t id : {1969, 2047, 2077, 2282, 2283, 2284, 2285}) {
        grw::Component arc = node(0, id, 1951);
        // The component names its image part by number, and the part pushed below must carry the
        // same one: component 1969 refers to part 91969.
        arc.tail = grw::primitiveTail(90000 + id);
        r.components.push_back(arc);
        grw::Image image;
        image.texture = "none";
        r.parts.push_back({7, 90000 + id, grw::imagePart(image)});
    }
    r.components.push_back(node(1, 2172, 1951));
    for (const std::int32_t id : {2179, 2176, 2173, 2177, 2182, 2181, 2175, 2178, 2180, 2174})
        r.components.push_back(node(1, id, 2172));
    r.components.push_back(node(1, 2209, -1));
    return grw::writeResource(r).bytes;
}

// A started GUI over the two resources, the party's GP and the effects' stand-in handles.
struct Gui {
    vireo::gui::GuiManager* manager = nullptr;
    Gui() {
        manager = vireo::gui::bench::startGui({{"gr_btlpanel01", "", panelBytes(), ""}, {"gr_btl_bar01", "", barBytes(), ""}});
        vireo::db::setMaxGp(900);
        vireo::db::setGp(420);
        vireo::effect::testing::setStandInHandles(true);
    }
};

// The function-local static is built once, and both benchmarks then share its manager and party
// state.
Gui& gui() {
    static Gui g;
    return g;
}

void BM_PanelAndGauge(benchmark::State& state) {
    Gui& g = gui();
    vireo::gui::GuiManagerHold hold(g.manager);
    auto* menu = new BattleMenu();
    menu->create();
    BattleAbilityPanel* panel = menu->panel();
    LifeDuration gauge;
    gauge.create();
    // Checked before the loop, since the frames below use the panel and the gauge without testing
    // them again.
    if (panel == nullptr || gauge.root() == nullptr) {
        state.SkipWithError("the resources did not build");
        return;
    }
    panel->setStyle(1);
    const FixedName fire = FixedName::fromText("ab_fire");
    for (auto _ : state) {
        // Slots 1 and 2 are held for the whole run of frames and released after it, so each
        // iteration opens and closes its own holds. Slot 3, the one that slides, is not among
        // them.
        panel->startHold(1);
        panel->startHold(2);
        for (int frame = 0; frame < kFrames; ++frame) {
            // Fifteen frames of 16.7 ms make about 250 ms. As 15 is odd, frames 0, 15, 30 and 45
            // pass 1, 2, 1 and 2, so each call differs from the one before.
            if (frame % 15 == 0) panel->setSlot(3, fire, 1 + frame % 2, true);  // slides in again
            // The unit steps through 100, 150, 200, 250 and 300 and starts over at frame 500. The
            // last step of an iteration, at frame 9900, sets 300, so the next iteration's 100 is a
            // change again.
            if (frame % 100 == 0) vireo::db::battleConstantsCache().gpUnit = 100 + (frame / 100 % 5) * 50;
            panel->update(kFrameMs);
            gauge.update(kFrameMs);
        }
        panel->endHold(1);
        panel->endHold(2);
        // Called once an iteration with its result dropped; it runs inside the timed loop, so its
        // cost is spread over the 10,000 frames.
        vireo::effect::testing::takeStandInCalls();
    }
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_PanelAndGauge)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full ability bag: 400 owned items, each its own ability.
void fillAbilityBag() {
    // The instance has to exist before the loop, which reaches the manager through instance().
    vireo::db::DatabaseAbilityItemManager::createInstance();
    vireo::db::ItemBag* bag = vireo::db::DatabasePartyManager::instance()->itemBags().bag(5);
    for (int i = 0; i < 400; ++i) {
        const FixedName name = FixedName::fromText(("ab_" + std::to_string(i)).c_str());
        vireo::db::AbilityId id;
        vireo::db::DatabaseAbilityItemManager::instance()->addAbilityItem(&id, name, false);
        vireo::db::AbilityItem* item = vireo::db::DatabaseAbilityItemManager::instance()->getItem(id);
        // A failed entry leaves its place unset; the count check at the end of
        // BM_AbilityListRebuild is what reports a bag that came out short.
        if (item == nullptr) continue;
        // This is a local copy, so the edits reach the item only through restore().
        vireo::db::AbilityItem::Stored stored = item->stored();
        stored.itemName = stored.abilityName = name;
        stored.level = 1;
        item->restore(stored);
        // The bag refers to the item by the name of its id, not by the ability name. Writing by
        // index means a repeated fill aims at the same 400 places.
        bag->setEntry(i, id.getName(), 1);
    }
}

void BM_AbilityListRebuild(benchmark::State& state) {
    Gui& g = gui();
    vireo::gui::GuiManagerHold hold(g.manager);
    fillAbilityBag();
    vireo::gui::GuiMainAbilityListDefault<10> list(0, 31, 0, -1);
    list.options |= vireo::gui::GuiMainAbilityListImpl<10>::kGreyUnusable;
    for (auto _ : state) {
        // Collecting comes first, so that the cells are refilled from the list just gathered.
        list.collectOwnedAbilities(-1);
        list.refreshCells();
        benchmark::DoNotOptimize(list.count());
    }
    // Tested after the loop, so it judges the last collection without adding to the time.
    if (list.count() != 400) state.SkipWithError("the bag did not fill");
}
BENCHMARK(BM_AbilityListRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// A negative time means there is no result for that name, for instance when a filter left the
// benchmark out, and its lines are then skipped.
void PrintShare(const bench::RatioReporter& reporter) {
    const double ms = reporter.Time("BM_PanelAndGauge/real_time");
    if (ms >= 0) {
        // One iteration is kFrames frames: 100 ms an iteration gives 0.01 ms a frame, or about
        // 0.060 % of 16.7 ms.
        const double perFrame = ms / kFrames;
        std::printf("panel and gauge: %.4f ms a frame, %.3f %% of a 16.7 ms frame (aim: below 1 %%)\n", perFrame,
                    perFrame / 16.7 * 100.0);
        bench::PrintFigure("panel_and_gauge", perFrame, "ms");
    }
    const double rebuild = reporter.Time("BM_AbilityListRebuild/real_time");
    // An iteration is one rebuild, so nothing is divided by a frame count here: 1.67 ms prints as
    // 10 %.
    if (rebuild >= 0) {
        std::printf("ability list rebuild (400 items): %.4f ms, %.2f %% of a 16.7 ms frame (aim: below one frame)\n",
                    rebuild, rebuild / 16.7 * 100.0);
        bench::PrintFigure("ability_list_rebuild", rebuild, "ms");
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintShare); }
