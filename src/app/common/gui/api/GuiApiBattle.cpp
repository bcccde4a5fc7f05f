/*
 * Gives the battle code plain functions for driving the GUI and for working out ability values.
 * Most window calls take the manager, hold it with GuiManagerHold, find the product by id or by
 * its fixed name and pass the values on; a product that is not found makes the call do nothing.
 * Calls that create a window return its id, or -1 without a manager. The later functions read
 * abilities, GP and status limits from the database, and use the BattleValueSource set by the
 * battle for the values of a running fight.
 */
#include <app/common/gui/GuiApi.h>

#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/hud/GuiAugur.h>
#include <app/common/gui/product/hud/GuiBattleHud.h>
#include <app/common/gui/product/hud/GuiBattleTargetInfoWindow.h>
#include <app/common/gui/product/tarka/battle/BattleMenu.h>
#include <app/common/gui/product/hud/GuiDamagePop.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiStatusIconQueue.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>

namespace vireo::gui::api {
namespace {

constexpr std::uint32_t kReportRole = 19;
constexpr std::uint32_t kInfoLine = 0x800A;
constexpr std::int32_t kExtendedLimitFlag = 22;
constexpr std::int32_t kGpCountMenuBit = 22;
constexpr std::int32_t kGpSpendCounter = 4;
constexpr std::uint32_t kGpTrophyCount = 50;
constexpr std::int32_t kGpTrophy = 40;
constexpr std::int32_t kBonusSceneFlag = 5;
// The use counters stop once above 10,000: more increments than this change nothing.
constexpr std::int32_t kCounterIncrementsMax = 10002;
constexpr const char* kUnsupportedEffect =
    "指定したアビリティの効果はプログラムが未対応です。報告してもらえればすぐ対応します。<%d>";

// Only the address is kept, so the source has to outlive its use here. It is atomic because it is
// read without the manager's hold, for example by getAbilityReferenceValue.
std::atomic<const BattleValueSource*> gBattleSource{nullptr};


// Reads the low 20 bits as a signed number and ignores those above. 0x00064 gives 100; 0xFFF9C has
// bit 19 set and gives 1048476 - 1048576 = -100. The range is -524288 to 524287.
std::int32_t value20(const AbilityEffect& a) {
    const std::uint32_t bits = a.value20 & 0xFFFFFu;
    return (bits & 0x80000u) != 0 ? std::int32_t(bits) - 0x100000 : std::int32_t(bits);
}

// Without a scene the flag counts as off and is not tested at all.
bool sceneFlagSet(std::int32_t bit) {
    return scene::Scene::getInstance() != nullptr && scene::api::TestSceneFlag(bit);
}

// The root of the screen of that name; null without it or its tree.
GuiComponent* rootOf(GuiManager* manager, const char* name) {
    GuiProduct* product = manager ? manager->findProductByName(name, false) : nullptr;
    return product ? product->getRoot() : nullptr;
}

constexpr std::uint32_t kErrorLevel = 0;
constexpr std::int32_t kFullSegment = 2;

// The accessor is cast without a runtime check, so the slot has to be the one under which the
// product hands out a T. A missing manager, product or accessor gives null.
template <class T>
T* accessed(GuiManager* manager, std::int32_t id, std::int32_t slot) {
    GuiProduct* product = manager ? manager->findProduct(id, false) : nullptr;
    return product ? static_cast<T*>(product->getAccessor(slot)) : nullptr;
}

GuiBattleTargetInfoWindow* targetInfo(GuiManager* manager, std::int32_t id) {
    return accessed<GuiBattleTargetInfoWindow>(manager, id, GuiBattleTargetInfoWindow::kAccessor);
}

// Finds the chain display by its fixed name, for callers that are given no chain id.
GuiBattleChainInfo* chainNamed(GuiManager* manager) {
    GuiProduct* product = manager ? manager->findProductByName("#BtlChain", false) : nullptr;
    return product ? static_cast<GuiBattleChainInfo*>(product->getAccessor(GuiBattleChainInfo::kAccessor)) : nullptr;
}

// Row 0 of the HP window of that id; null for any other row, a negative one reported.
GuiBattleHpQvtWindowMember* hpMember(GuiManager* manager, std::int32_t id, std::int32_t member,
                                     GuiBattleHpQvtWindow** window = nullptr) {
    if (member < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "HP window member %d", int(member));
        return nullptr;
    }
    auto* w = dynamic_cast<GuiBattleHpQvtWindow*>(manager ? manager->findProduct(id, false) : nullptr);
    // Filled in before the row is looked up, so a caller that gets a row also has its window. For
    // a negative member it is not written, which is why callers start it at null.
    if (window) *window = w;
    return w ? w->member(member) : nullptr;
}

// The segment an operation acts on: outside the cinematic mode always the full one; -1 for
// one outside 0-2.
std::int32_t segmentIndex(std::int32_t segment) {
    const BattleValueSource* source = gBattleSource.load();
    const bool cinematic = source != nullptr && source->cinematicMode != nullptr && source->cinematicMode();
    // A missing source or callback counts as outside the cinematic mode, where a request for
    // segment 0 or even 7 acts on 2. In the cinematic mode 1 stays 1 and 3 gives -1.
    if (!cinematic) return kFullSegment;
    return segment >= 0 && segment < GuiBattleHpQvtWindowMember::kSegments ? segment : -1;
}

// Also true for a manager that exists but is not initialized; the null test has to come first.
bool guiDisabled(GuiManager* manager) { return manager == nullptr || !manager->isInitialized(); }

}  // namespace

void transformDamagePopPositions(const Varn::Kiva::Engine::Math::Matrix44& context) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    manager->forEachDamagePop(context);
}

tarka::battle::BattleMenu* createBattleMenu() {
    GuiManager* manager = getGuiManager();
    if (!manager) return nullptr;
    GuiManagerHold hold(manager);
    auto* menu = new tarka::battle::BattleMenu();
    // A menu without an id cannot be found or destroyed through the manager, so it is deleted here
    // and the caller gets null.
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    // A failed build is only printed. The menu is still returned, so a result that is not null
    // does not prove that there is a panel.
    if (!menu->create() || menu->panel() == nullptr)
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(kErrorLevel,
                                                                           "api::createBattleMenu() create error!");
    return menu;
}

namespace {
// The command menu, live or queued; null without one. Under the lock.
tarka::battle::BattleMenu* commandMenu(GuiManager* manager) {
    // The cast is checked, so another kind of product under this name counts as no menu.
    return manager ? dynamic_cast<tarka::battle::BattleMenu*>(manager->findProductByName("#BattleMenu", false))
                   : nullptr;
}
}  // namespace

void openBattleMenu() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* menu = commandMenu(manager)) menu->open(false, false);
}

void destroyBattleMenu() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* menu = commandMenu(manager)) manager->destroyProduct(menu->getId(), false);
}

void setBattleMenuPanelHidden(bool hidden) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* menu = commandMenu(manager)) menu->setPanelHidden(hidden);
}

void startBattleMenuHold(std::int32_t slot) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* menu = commandMenu(manager)) menu->startHold(slot);
}

void endBattleMenuHold(std::int32_t slot) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* menu = commandMenu(manager)) menu->endHold(slot);
}

void updateBattleMenuSlot(std::int32_t slot, const FixedName& name, std::int32_t state, bool fullEffectAllowed) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* menu = commandMenu(manager)) menu->updateSlot(slot, name, state, fullEffectAllowed);
}

void setBattleMenuStyle(std::int32_t style) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* menu = commandMenu(manager)) menu->setStyle(style);
}

std::int32_t createTargetInfoWindow(std::int32_t target) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createTargetInfoWindow(target) : -1;
}

void setTargetInfoTarget(std::int32_t id, std::int32_t handle) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* window = targetInfo(manager, id)) window->setTarget(handle);
}

void setTargetInfoGauges(std::int32_t id, std::int32_t hp, std::int32_t maximum) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* window = targetInfo(manager, id)) {
        // The maximum goes first, so that the HP is set against the new one.
        window->setHpMax(maximum);
        window->setHp(hp, true);
    }
}

// Only the value is used; the two unnamed numbers are ignored. The maximum stays as
// setTargetInfoGauges left it.
void updateTargetInfoGauges(std::int32_t id, std::int32_t, std::int32_t value, std::int32_t) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* window = targetInfo(manager, id)) window->setHp(value, false);
}

void showTargetInfoMark(std::int32_t id, bool visible) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* window = targetInfo(manager, id)) window->showTargetMark(visible);
}

void setTargetInfoStatusIcons(std::int32_t id, const void* list) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* window = targetInfo(manager, id)) window->statusIcons().setList(list);
}

void setTargetInfoStatusIconList(std::int32_t id, std::int32_t count, const void* entries, std::int32_t value) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* window = targetInfo(manager, id)) window->statusIcons().setEntries(count, entries, value);
}

void setTargetInfoVisible(std::int32_t id, bool visible, std::int32_t) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* window = targetInfo(manager, id)) window->setVisible(visible);
}

std::int32_t setTargetInfoFocusable(bool on) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->setTargetInfoFocusable(on) : 0;
}

std::int32_t setTargetListFocusable(bool on) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->setTargetListFocusable(on) : 0;
}

void setBattleTargetPosition(std::int32_t id, const GuiProduct::Vector& position) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* window = targetInfo(manager, id)) window->setPosition(position);
    // The chain display is found by name, independently of the id above, so it follows the
    // position even when no target window has that id. It takes x, y and w, but not z.
    if (auto* chain = chainNamed(manager)) {
        chain->setTargetPosition(position.x, position.y, position.w);
        chain->resetLayout();
    }
}

// Gives the same target to the chain display and to the target window. Each is looked up by name
// on its own, so one of them missing does not keep the other from being set.
void setBattleChainTarget(std::int32_t value) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* chain = chainNamed(manager)) chain->setTargetWord(value);
    GuiProduct* info = manager ? manager->findProductByName("#TargetInfo", false) : nullptr;
    if (auto* window = info ? static_cast<GuiBattleTargetInfoWindow*>(info->getAccessor(GuiBattleTargetInfoWindow::kAccessor))
                            : nullptr)
        window->setTargetWord(value);
}

std::int32_t createBattleHpQvtWindow() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createBattleHpQvtWindow() : -1;
}

void setHpQvtMemberShown(std::int32_t id, std::int32_t member, const bool* shown) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindowMember* row = hpMember(manager, id, member);
    // A null pointer means no change, not hidden.
    if (!row || !shown) return;
    row->shown = *shown;
}

void checkHpQvtMemberCount(std::int32_t id, std::int32_t count) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* window = dynamic_cast<GuiBattleHpQvtWindow*>(manager ? manager->findProduct(id, false) : nullptr))
        window->checkMemberCount(count);
}

void setHpQvtMemberHp(std::int32_t id, std::int32_t member, std::int32_t hp) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindow* window = nullptr;
    if (GuiBattleHpQvtWindowMember* row = hpMember(manager, id, member, &window)) {
        // The value is kept in the row and passed to the window as well; both have to change
        // together. The window is not null here, because hpMember gave a row.
        row->hp = hp;
        window->setHp(member, hp);
    }
}

// Shows or hides the role change box together with its text. The text is allowed before the box
// appears and suppressed after it is hidden. The flag is read first, so text already in the wanted
// state is not switched again.
void setBattleRoleChangeBox(bool on) {
    GuiManager* manager = getGuiManager();
    if (guiDisabled(manager)) return;
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    if (!window) return;
    const bool suppressed = (window->getWindowFlags() & GuiBattleHpQvtWindow::kRoleTextSuppressed) != 0;
    if (on && suppressed) window->allowRoleChangeText();
    window->showRoleChangeBox(on);
    if (!on && !suppressed) window->suppressRoleChangeText();
}

void setBattleHpQvtLeader(std::int32_t kind, std::int32_t hp, std::int32_t maxHp) {
    GuiManager* manager = getGuiManager();
    if (guiDisabled(manager)) return;
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    if (!window) return;
    // The leader leaving the battle's rows hides her row in battle only.
    if (kind == 0) {
        // Any other layout keeps its row 0 untouched when the leader's kind is 0.
        if (window->getLayout() == 5) window->setMemberKind(0, 0);
        return;
    }
    // Layout and kind come before the gauges, and the maximum before the HP. The window is opened
    // at each such call, so callers need not open it themselves.
    window->setLayout(5);
    window->setMemberKind(0, kind);
    window->setMaxHp(0, maxHp);
    window->setHp(0, hp);
    window->open(false, false);
}

void setBattleHpQvtLeaderGauges(const std::int32_t values[3], const std::int32_t maxima[3]) {
    GuiManager* manager = getGuiManager();
    if (guiDisabled(manager)) return;
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    if (!window) return;
    // Both arrays are read once per gauge style and need an entry for each. The maximum is set
    // before the value, so that the value meets its new limit.
    for (std::int32_t style = 0; style < GuiBattleHpQvtWindowMember::kStyles; ++style) {
        window->setQvtMax(0, maxima[style], style);
        window->setQvtValue(0, values[style], style);
    }
}

void setHpQvtMemberChara(std::int32_t id, std::int32_t member, std::int32_t chara, std::int32_t value) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindow* window = nullptr;
    GuiBattleHpQvtWindowMember* row = hpMember(manager, id, member, &window);
    if (!row) return;
    row->chara = chara;
    row->value = value;
    // The row's fields were written directly, so the window has to lay itself out again to take
    // them in.
    window->refreshLayout();
}

// Sets a segment's real value and drops any preview on it by making the shown value equal. An
// unusable segment or a missing row changes nothing.
void setHpQvtMemberSegment(std::int32_t id, std::int32_t member, std::int32_t value, std::int32_t segment) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindow* window = nullptr;
    GuiBattleHpQvtWindowMember* row = hpMember(manager, id, member, &window);
    const std::int32_t s = segmentIndex(segment);
    if (!row || s < 0) return;
    row->segments[s].value = value;
    row->segments[s].shown = value;
    // The window gets the segment as the caller gave it, not the index resolved for the row:
    // outside the cinematic mode, segment 0 writes row segment 2 but passes 0 here.
    window->setQvtValue(member, value, segment);
}

void setHpQvtMemberSegmentWithEffect(std::int32_t id, std::int32_t member, std::int32_t value, std::int32_t segment) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindow* window = nullptr;
    GuiBattleHpQvtWindowMember* row = hpMember(manager, id, member, &window);
    const std::int32_t s = segmentIndex(segment);
    if (!row || s < 0) return;
    GuiBattleHpQvtWindowMember::Segment& seg = row->segments[s];
    seg.value = value;
    seg.shown = value;
    // Counts one full effect per call at or above the maximum, not only when the maximum is first
    // reached. With a maximum of 2000, setting 2000 twice adds two and 1999 adds none.
    if (value >= seg.maximum) ++seg.fullEffects;
    window->setQvtValue(member, value, segment);
}

// Shows what the segments would hold after a gain of that percent of their maximum. Only the shown
// values change, so previews start from the real value and do not add up.
void previewHpQvtMemberSegments(std::int32_t id, std::int32_t member, std::int32_t percent) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindowMember* row = hpMember(manager, id, member);
    if (!row) return;
    for (GuiBattleHpQvtWindowMember::Segment& seg : row->segments) {
        // Widened: a script's percent times a maximum may pass 32 bits.
        const std::int64_t shown = std::int64_t(seg.value) + std::int64_t(percent) * seg.maximum / 100;
        // With value 500, 30 percent and maximum 2000, 500 + 600 = 1100 is shown. From 1900 the
        // sum 2500 is cut to 2000.
        seg.shown = std::int32_t(std::min<std::int64_t>(shown, seg.maximum));
    }
    row->setQvtPreview(percent);
}

void setHpQvtMemberStatusIcons(std::int32_t id, std::int32_t member, const void* list) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (GuiBattleHpQvtWindowMember* row = hpMember(manager, id, member)) row->statusIcons.setList(list);
}

void setHpQvtMemberStatusIconList(std::int32_t id, std::int32_t member, std::int32_t count, const void* entries,
                                  std::int32_t value) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (GuiBattleHpQvtWindowMember* row = hpMember(manager, id, member))
        row->statusIcons.setEntries(count, entries, value);
}

// Builds icon entries from effect names for a row of the manager's own HP window, so no window id
// is needed. The names must hold at least as many entries as are used; a null positive list leaves
// the flags at 0.
void setBattleHpQvtMemberStatusEffects(std::int32_t member, const FixedName* effects, const std::int32_t* positive,
                                       std::int32_t count, std::int32_t handle) {
    GuiManager* manager = getGuiManager();
    if (guiDisabled(manager) || member < 0) return;
    GuiManagerHold hold(manager);
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    GuiBattleHpQvtWindowMember* row = window ? window->member(member) : nullptr;
    if (!row) return;
    constexpr std::int32_t kMost = 64;
    GuiStatusEffectEntry entries[kMost];
    // Bounded by the local array: 70 effects become 64 and a negative count becomes 0, which
    // passes on an empty list.
    count = std::clamp(count, 0, kMost);
    for (std::int32_t i = 0; i < count; ++i) {
        entries[i] = GuiStatusEffectEntry{};
        entries[i].effect = effects[i];
        entries[i].flags = positive && positive[i] ? 1u : 0u;
    }
    row->statusIcons.setEntries(count, entries, handle);
}

std::int32_t createBattleChainInfo() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createBattleChainInfo() : -1;
}

void setChainInfo(std::int32_t id, const std::int32_t values[9]) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* chain = accessed<GuiBattleChainInfo>(manager, id, GuiBattleChainInfo::kAccessor)) chain->setValues(values);
}

void setChainInfoGaugeVisible(std::int32_t id, bool visible) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* chain = accessed<GuiBattleChainInfo>(manager, id, GuiBattleChainInfo::kAccessor))
        chain->setGaugeHidden(!visible);
}

std::int32_t createBattleCharaInfo() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createBattleCharaInfo() : -1;
}

void showCharaInfoNumber(std::int32_t id, const GuiProduct::Vector& position, const GuiProduct::Vector& position2,
                         std::int32_t value) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* info = accessed<GuiBattleCharaInfo>(manager, id, GuiBattleCharaInfo::kAccessor))
        info->showNumber(position, position2, value);
}

std::int32_t createAugurWindow(AugurCommandListener* listener, bool switching) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createAugurWindow(listener, switching) : -1;
}

void openAugurWindow(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* augur = accessed<GuiAugur>(manager, id, kAccessAugur)) augur->open(false, true);
}

void closeAugurWindow(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* augur = accessed<GuiAugur>(manager, id, kAccessAugur)) {
        // Set before the close, so the window is destroyed once it has closed and the caller need
        // not follow up with a destroy.
        augur->setFlags(GuiProduct::kFlagAutoDestroy, true);
        augur->close(false);
    }
}

void setAugurInfo(std::int32_t id, std::int32_t code, std::int32_t handle) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (auto* augur = accessed<GuiAugur>(manager, id, kAccessAugur)) augur->setEntryForChara(code, handle);
}

// Creates and opens the name window under one hold, so no other holder of the manager comes
// between the two steps. A negative id from the manager is returned without opening anything.
std::int32_t openBattleArtsName(std::int32_t a, const char* name, std::int32_t b, std::int32_t c,
                                IGuiProductDeleteListener* owner) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createBattleArtsName(a, name, b, c, owner);
    if (id >= 0) openProduct(id, false, true);
    return id;
}

void closeArtsNameWindow(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    auto* window = accessed<GuiBattleArtsName>(manager, id, kAccessArtsName);
    if (!window) return;
    // The owner is dropped before the closing starts, so the window no longer refers to it while
    // it closes and is destroyed. After this call the owner may go away first.
    window->clearOwner();
    window->setFlags(GuiProduct::kFlagAutoDestroy, true);
    window->close(false);
}

std::int32_t destroyArtsNameWindow(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    {
        GuiManagerHold hold(manager);
        if (auto* window = accessed<GuiBattleArtsName>(manager, id, kAccessArtsName)) window->clearOwner();
    }
    return destroyProduct(id, false);
}

std::int32_t createVantorEffect() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createBattleVantorEffect() : -1;
}

std::int32_t showCinematicCommandText(std::int32_t command) {
    GuiManager* manager = getGuiManager();
    return guiDisabled(manager) ? -1 : manager->showCinematicCommandText(command);
}

std::int32_t showCinematicCommandTextWith(std::int32_t command, std::int32_t value) {
    GuiManager* manager = getGuiManager();
    return guiDisabled(manager) ? -1 : manager->showCinematicCommandTextWith(command, value);
}

// Needs only a manager, not an initialized one, unlike the calls that show a text or change its
// value.
std::int32_t finishCinematicCommandText(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->finishCinematicCommandText(id) : 0;
}

std::int32_t setCinematicCommandTextValue(std::int32_t id, std::int32_t value) {
    GuiManager* manager = getGuiManager();
    return guiDisabled(manager) ? 0 : manager->setCinematicCommandTextValue(id, value);
}

std::int32_t showCinematicPrompt(const CinematicCommandPlacement& placement) {
    GuiManager* manager = getGuiManager();
    return guiDisabled(manager) ? -1 : manager->showCinematicPrompt(placement);
}

std::int32_t showCinematicResult(const CinematicCommandPlacement& placement, std::int32_t type) {
    GuiManager* manager = getGuiManager();
    return guiDisabled(manager) ? -1 : manager->showCinematicResult(placement, type);
}

void closeCinematicPrompt(std::int32_t id) {
    if (GuiManager* manager = getGuiManager()) manager->closeCinematicPrompt(id);
}

void addCinematicResult(std::int32_t id, std::int32_t type) {
    GuiManager* manager = getGuiManager();
    if (!guiDisabled(manager)) manager->addCinematicResult(id, type);
}

GuiProduct::Vector getTargetInfoRect() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (const GuiComponent* root = rootOf(manager, "#TargetInfo")) {
        const GuiProduct::Vector& p = root->position;
        // Moves the root's position by a fixed offset: a root at (100, 200) gives (77, 164), with
        // w raised by 1. Without the window or its tree the result is the origin with w 1.
        return {p.x - 23.0f, p.y - 36.0f, p.z, p.w + 1.0f};
    }
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

// Hides the finger cursor for the length of a battle event; onBattleEventEnd shows it again. The
// report line is sent even when there is no manager.
void onBattleEventStart() {
    reportDebugError(nullptr, __FILE__, __LINE__, kInfoLine, "onBattleEventStart");
    if (GuiManager* manager = getGuiManager()) {
        GuiManagerHold hold(manager);
        manager->setFingerCursorVisible(false);
    }
}

void onBattleEventEnd() {
    reportDebugError(nullptr, __FILE__, __LINE__, kInfoLine, "onBattleEventEnd");
    if (GuiManager* manager = getGuiManager()) {
        GuiManagerHold hold(manager);
        manager->setFingerCursorVisible(true);
    }
}

void cinematicCommandHook1(std::int32_t, std::int32_t) {}
void cinematicCommandHook2(std::int32_t) {}
void cinematicCommandHook3(std::int32_t, std::int32_t, std::int32_t) {}

// Null takes the source away; from then on the GUI works as if no battle were running.
void setBattleValueSource(const BattleValueSource* source) { gBattleSource.store(source); }

const BattleValueSource* getBattleValueSource() {
    const BattleValueSource* source = gBattleSource.load();
    if (source == nullptr) {
        // The static mark limits the message to one print per run, though callers may ask often.
        // segmentIndex reads the pointer directly and so never prints it.
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] no battle hands in its values: the GUI sees no battle\n");
    }
    return source;
}

// The number that proportional abilities are scaled by: the battle's own parameter while one runs,
// otherwise parameter 1 of the party leader from the database.
std::int32_t getAbilityReferenceValue() {
    const BattleValueSource* source = getBattleValueSource();
    if (source != nullptr && source->battleRunning())
        return source->playerParameter1();
    return db::getMemberParam(db::getPartyLeader(), 1);
}

// Handles kinds 6 and 7 and gives 0 for others without a report. The sub kind chooses between a
// share of the reference value and a fixed amount; an unknown one is reported and gives 0. Only
// the low four bits of either field count.
std::int32_t getAbilityEffectValue(const AbilityEffect& ability, bool withBonus) {
    const std::uint32_t kind = ability.kind & 0xFu;
    if (kind != 6 && kind != 7) return 0;
    const std::uint32_t subKind = ability.subKind & 0xFu;
    std::int32_t result = 0;
    switch (subKind) {
        case 1:
        case 9:
            // The power is in thousandths: 1500 with a reference value of 240 gives 1.5 * 240 =
            // 360. Fractions are dropped, so 333 with 100 gives 33.
            result = std::int32_t(double(value20(ability)) / 1000.0 * double(getAbilityReferenceValue()));
            break;
        case 7: result = value20(ability); break;
        default:
            reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, kUnsupportedEffect, int(subKind));
            return 0;
    }
    // The bonus needs the caller's wish, the scene flag and a source that reports one; otherwise
    // the result stays as it is. The cut to a whole number shows: 100 with a 20 percent bonus
    // gives 119, not 120.
    if (withBonus && sceneFlagSet(kBonusSceneFlag)) {
        std::int32_t bonus = 0;
        const BattleValueSource* source = getBattleValueSource();
        if (source != nullptr && source->bestPartyBonus(&bonus))
            // The factor uses the single-precision 0.01, so 20 % gives slightly less than 1.2.
            result = std::int32_t((1.0 + double(0.01f) * double(bonus)) * double(result));
    }
    return result;
}

std::int32_t getAbilityEffectValue10(const AbilityEffect& ability) {
    return (ability.kind & 0xFu) == 10 ? value20(ability) : 0;
}

// The power is in tenths and the fraction is dropped: 35 gives 3. Other kinds give 0 before the
// sub kind is looked at, so only an unknown sub kind of kind 8 is reported.
std::int32_t getAbilityEffectSeconds(const AbilityEffect& ability) {
    if ((ability.kind & 0xFu) != 8) return 0;
    const std::uint32_t subKind = ability.subKind & 0xFu;
    if (subKind == 7 || subKind == 15) return std::int32_t(double(value20(ability)) / 10.0);
    reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, kUnsupportedEffect, int(subKind));
    return 0;
}

// Adds one row's effect to out, which the caller has to start at zero. A row has a single kind, so
// at most one of the three sums changes. On false, out is left untouched.
bool computeAbilityRecovery(const FixedName& damageSource, bool withBonus, AbilityRecovery* out) {
    db::BattleDamageSourceInfo row;
    if (out == nullptr || damageSource.isEmpty() || !row.assign(damageSource)) return false;
    // The power is cut to the 20 bits that value20 reads back with its sign: -5 is stored as
    // 0xFFFFB and comes out as -5 again.
    const AbilityEffect effect{row.getType(), row.getPowType(), std::uint32_t(row.getPower()) & 0xFFFFFu};
    out->hp += getAbilityEffectValue(effect, withBonus);
    out->gp += getAbilityEffectValue10(effect);
    // The function called here is named for seconds, but its number is summed as the percent of
    // recovery.
    out->qvtPercent += getAbilityEffectSeconds(effect);
    return true;
}

// Adds up the effects of a damage source and of the sources it links to. Only the first row has to
// exist: a later link that is empty or has no row ends the sum, and the result is still true.
bool sumAbilityEffects(const FixedName& damageSource, bool withBonus, AbilityRecovery* out) {
    if (out == nullptr || !computeAbilityRecovery(damageSource, withBonus, out)) return false;
    // Up to four further links; a link without a row ends the chain.
    constexpr std::int32_t kFurtherLinks = 4;
    FixedName link = damageSource;
    // The fixed number of rounds also ends a chain that leads back to itself. Such a row is then
    // counted again at each round, so at most five rows are added in all.
    for (std::int32_t i = 0; i < kFurtherLinks; ++i) {
        db::BattleDamageSourceInfo row;
        if (!row.assign(link)) break;
        link = db::field::toName(row.getGenGenerate());
        if (link.isEmpty() || !computeAbilityRecovery(link, withBonus, out)) break;
    }
    return true;
}

void spendGp(std::int32_t delta, std::int32_t option) {
    // Spending is a negative delta; zero and gains do nothing here.
    if (delta >= 0) return;
    if (db::isMenuUnlocked(kGpCountMenuBit)) {
        // A scale that is not positive counts nothing rather than dividing by it.
        const std::int32_t scale = db::getGpUnit();
        // Counts whole units spent: -250 with a unit of 100 gives 2. The division truncates toward
        // zero, so the remainder of each spend is lost to the counter. The 64-bit type lets even
        // the lowest delta be negated.
        const std::int64_t units = scale > 0 ? -(std::int64_t(delta) / scale) : 0;
        const std::int32_t n = std::int32_t(std::min<std::int64_t>(units, kCounterIncrementsMax));
        for (std::int32_t i = 0; i < n; ++i) db::incrementUseCounter(kGpSpendCounter);
    }
    db::addGp(delta, option);
    // The counter is looked at after each spend, whether or not the unlock bit let it grow. From
    // 50 on, progress is told again each time.
    if (std::uint32_t(db::getUseCounter(kGpSpendCounter)) >= kGpTrophyCount) db::tellTrophyProgress(kGpTrophy);
}

// The configuration is tested for first, so without one the normal limits apply.
bool isExtendedLimitOn() { return db::hasDatabaseConfig() && db::getConfigFlag(kExtendedLimitFlag); }

std::int32_t getStatusLimit(std::int32_t type) {
    // Keys and defaults are the database's own (its parameter set, not the menus' one).
    using Getter = std::int32_t (db::BattleConstants::*)() const;
    struct Limit {
        Getter normal;
        Getter extended;
    };
    // Indexed by type: Qvt, HP, physical attack, magic attack and Qvt speed. The first and last
    // rows name the same getter twice, so the extended switch changes only types 1 to 3.
    static constexpr Limit kLimits[] = {
        {&db::BattleConstants::getQvtMax, &db::BattleConstants::getQvtMax},
        {&db::BattleConstants::getHpMaxParam, &db::BattleConstants::getHpMaxEx},
        {&db::BattleConstants::getAtkPhyMaxParam, &db::BattleConstants::getAtkPhyMaxEx},
        {&db::BattleConstants::getAtkMagMaxParam, &db::BattleConstants::getAtkMagMaxEx},
        {&db::BattleConstants::getQvtSpeedMax, &db::BattleConstants::getQvtSpeedMax},
    };
    // The upper bound has to match the last row of the table; a new row needs it raised. Any other
    // type gives -1.
    if (type < 0 || type > 4) return -1;
    const db::BattleConstants constants;
    return (constants.*(isExtendedLimitOn() ? kLimits[type].extended : kLimits[type].normal))();
}

// Whole units of GP held: 1250 with a unit of 100 gives 12. A unit of zero or less gives 0 instead
// of a division.
std::int32_t getGpUnits() {
    const std::int32_t scale = db::getGpUnit();
    return scale > 0 ? db::getGp() / scale : 0;
}

std::int32_t createDamagePop(const GuiProduct::Vector& position, const DamagePopInfo& info) {
    GuiManager* manager = getGuiManager();
    if (!manager || !manager->isInitialized()) return -1;
    // A nonzero anchor ties the number to info.object and leaves position unused; with anchor 0
    // the given position is taken.
    return info.anchor != 0 ? manager->createDamagePopAt(info.object, info) : manager->createDamagePop(position, info);
}

}  // namespace vireo::gui::api
