// The GUI manager's field head-up display services: the field menu and its HP and gauge
// window, action signs and cursors, key guides, the field item menu, the encounter gauge,
// live-event signs, the wait button, missions, notices and the party change.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/manager/GuiManagerLocal.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiDamagePop.h>
#include <app/common/gui/product/hud/GuiEncountGauge.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/hud/GuiMissionTargetIcon.h>
#include <app/common/gui/product/hud/GuiMissionTitle.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/gui/product/tarka/field/SnsPlate.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <iterator>
#include <utility>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kNoticeLevel = 3;
constexpr std::uint32_t kErrorLevel = 0;
constexpr std::int32_t kBattlePartsResource = 19;  // "gr_btlparts01"
constexpr std::uint32_t kPartyChangeReportRole = 22;
// The HP window's kind of a party member shown with her HP level.
constexpr std::int32_t kFieldMemberKind = 1;
constexpr std::int32_t kMissionTitleResource = 30;  // "gr_mission3"
constexpr std::int32_t kTutorialResource = 29;      // "gr_tutorial"
constexpr std::int32_t kDamageFontResource = 1;     // "gr104"
constexpr std::int32_t kBattleMessageResource = 25;  // "gr_btl_msg"
constexpr std::int32_t kPadPictureResource = 15;     // "gr_controller"
constexpr std::uint32_t kHudFieldMenuBit8 = 0x08;
constexpr std::int32_t kCursorSoundFlag = 0x1000;

Varn::Kiva::Engine::SaidOnce gMissionParameterAbsent;

// Told that a mission icon's effect ended, the manager lets the icon's slot forget it.
class FieldMissionEffectListener : public effect::ISimpleEffectListener {
public:
    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect*, std::int32_t uid) override {
        if (GuiManager* manager = getGuiManager()) manager->destroyMissionEffect(uid);
    }
    void onEffectFinished(IEffect*, std::int32_t) override {}
};
FieldMissionEffectListener gMissionEffectListener;

std::int32_t playMissionEffect(const char* name, const GuiProduct::Vector& position) {
    effect::EffectCreateInfo info;
    info.reset();
    info.resourceName = FixedName::fromText(name);
    info.matrix[3] = {position.x, position.y, position.z, 1.0f};
    info.listener = &gMissionEffectListener;
    return effect::playEffect(info);
}

void dropEffect(std::int32_t handle) {
    if (handle == -1) return;
    effect::clearEffectListener(handle);
    effect::destroyEffect(handle);
}
Varn::Kiva::Engine::SaidOnce gPauseAbsent;
GuiManager::ApplicationPause gApplicationPause = nullptr;
Varn::Kiva::Engine::SaidOnce gPrototypeMenuAbsent;
GuiManager::PrototypeMenuBlock gPrototypeMenuBlock = nullptr;

void notice(const char* format, std::int32_t a, std::int32_t b = 0) {
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(kNoticeLevel, format, int(a), int(b));
}

void setRootHidden(GuiProduct* screen, bool hidden) {
    if (screen && screen->getRoot()) screen->getRoot()->setHidden(hidden);
}

template <class T>
T* accessed(GuiProduct* product, std::int32_t slot) {
    return product ? static_cast<T*>(product->getAccessor(slot)) : nullptr;
}

}  // namespace

void GuiManager::setApplicationPause(ApplicationPause pause) { gApplicationPause = pause; }

bool GuiManager::pauseApplication(bool paused, std::uint32_t flags) {
    if (gApplicationPause) {
        gApplicationPause(paused, flags);
        return true;
    }
    gPauseAbsent.Log("[GUI] no application pause is handed in: the game is not paused", 3);
    return false;
}

void GuiManager::setPrototypeMenuBlock(PrototypeMenuBlock block) { gPrototypeMenuBlock = block; }

void GuiManager::blockPrototypeMenus(bool blocked) {
    if (gPrototypeMenuBlock) {
        gPrototypeMenuBlock(blocked);
        return;
    }
    gPrototypeMenuAbsent.Log("[GUI] no prototype menu manager is handed in: its pad stays as it is", 3);
}

// ---- field menu and HP window ----

std::int32_t GuiManager::createBattleHpQvtWindow() {
    GuiManagerHold hold(this);
    auto* window = makeScreen<GuiBattleHpQvtWindow>(this);
    if (!window) return -1;
    // The segments fill up to the time gauge's display limit.
    const std::int32_t limit = api::getStatusLimit(0);
    for (GuiBattleHpQvtWindowMember::Segment& segment : window->member(0)->segments) segment.maximum = limit;
    for (std::int32_t style = 0; style < GuiBattleHpQvtWindowMember::kStyles; ++style)
        window->setQvtMax(0, limit, style);
    return window->getId();
}

std::int32_t GuiManager::createFieldMenu() {
    {
        GuiManagerHold hold(this);
        destroyFieldMenu();
        auto* menu = makeScreen<tarka::field::FieldMenu>(this);
        if (menu && menu->setUp()) {
            hudWindowIds_[0] = menu->getId();
        } else {
            if (menu) destroyProduct(menu->getId(), false);
            Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(kErrorLevel,
                                                                               "createFieldMenu() create error!");
        }
        hudWindowIds_[1] = createBattleHpQvtWindow();
        // Member 0's bars in their ordinary mode.
        if (GuiBattleHpQvtWindow* window = getHpQvtWindow()) window->setBarMode(0, 1);
    }
    notice("createFieldMenu() FieldMenu(%d) HpQvt(%d)", hudWindowIds_[0], hudWindowIds_[1]);
    return hudWindowIds_[0];
}

std::int32_t GuiManager::destroyFieldMenu() {
    notice("destroyFieldMenu() FieldMenu(%d) HpQvt(%d)", hudWindowIds_[0], hudWindowIds_[1]);
    GuiManagerHold hold(this);
    for (std::int32_t& id : hudWindowIds_) {
        destroyProduct(id, false);
        id = -1;
    }
    return 0;
}

GuiProduct* GuiManager::getFieldMenu() { return hudWindowIds_[0] >= 0 ? findProduct(hudWindowIds_[0], true) : nullptr; }

GuiBattleHpQvtWindow* GuiManager::getHpQvtWindow() {
    GuiProduct* product = hudWindowIds_[1] >= 0 ? findProduct(hudWindowIds_[1], true) : nullptr;
    return dynamic_cast<GuiBattleHpQvtWindow*>(product);
}

void GuiManager::showHideFieldMenu(bool visible, bool immediate) {
    notice("showHideFieldMenu() visible(%d)", visible);
    GuiManagerHold hold(this);
    hudFlags_ = visible ? hudFlags_ | kHudFieldMenuShown : hudFlags_ & ~kHudFieldMenuShown;
    if (visible) {
        enableShowNaviMap(0);
        if (GuiBattleHpQvtWindow* window = getHpQvtWindow()) window->setDisplayMode(GuiBattleHpQvtWindow::kShown);
    } else {
        disableShowNaviMap(0);
        hideHpDanger();
        setLowHpWarning(false);
    }
    setFieldReceiveMessageVisible(visible);
    setFieldMenuVisibleWord(visible ? 1 : 0);
    showHideFieldHpQvtWindow(visible);
    hudFlags_ = visible ? hudFlags_ | kHudFieldMenuBit8 : hudFlags_ & ~kHudFieldMenuBit8;
    setMissionEffectValue(visible ? 1 : 0);
    if (GuiProduct* menu = getFieldMenu()) {
        if (visible)
            menu->open(false, true);
        else
            menu->close(immediate);
    }
}

void GuiManager::suspendFieldHud(bool on) {
    GuiManagerHold hold(this);
    if (on == fieldHudSuspended_) return;
    fieldHudSuspended_ = on;
    if (on) {
        missionEffectBeforeSuspend_ = missionEffectValue_;
        setMissionEffectValue(0);
        destroyFieldActionNG();
    } else {
        setMissionEffectValue(missionEffectBeforeSuspend_);
    }
    applyWorldMarkerHold();
}

// By id, not by a mark on the screen: a screen the field makes again while the battle stands
// stays undrawn too.
bool GuiManager::isSuspendedFieldHud(const GuiProduct* screen) {
    if (!fieldHudSuspended_ || screen == nullptr) return false;
    const std::int32_t id = screen->getId();
    if (id < 0) return false;
    if (id == hudWindowIds_[0] || id == naviMapId_ || id == serviceIds_[kFieldItemMenuSlot]) return true;
    // The clock is a screen of its own that the field menu owns.
    auto* menu = dynamic_cast<tarka::field::FieldMenu*>(getFieldMenu());
    return menu != nullptr && id == menu->clockId();
}

void GuiManager::showHideFieldHpQvtWindow(bool visible) {
    notice("showHideFieldHpQvtWindow() visible(%d)", visible);
    GuiManagerHold hold(this);
    if (GuiBattleHpQvtWindow* window = getHpQvtWindow()) {
        if (visible && effect::getEffectManagerMode() == 0) refreshFieldHpQvtMember();
        if (visible)
            window->open(false, true);
        else
            window->close(false);
    }
}

namespace {
GuiBattleHpQvtWindowMember* fieldMember(GuiManager* manager) {
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    return window ? window->member(0) : nullptr;
}
}  // namespace

void GuiManager::setFieldHpQvtChara(std::int32_t chara) {
    if (auto* m = fieldMember(this)) m->chara = chara;
}
void GuiManager::setFieldHpQvtHp(std::int32_t value) {
    if (auto* m = fieldMember(this)) {
        m->hp = value;
        getHpQvtWindow()->setHp(0, value);
    }
}
void GuiManager::setFieldHpQvtValue(std::int32_t value) {
    if (auto* m = fieldMember(this)) {
        m->value = value;
        m->setQvtValue(value, 2);
    }
}
std::int32_t GuiManager::getFieldHpQvtPair(std::int32_t value) {
    auto* m = fieldMember(this);
    return m ? m->getValuePair(value) : 0;
}
void GuiManager::refreshFieldHpQvtMember() {
    GuiBattleHpQvtWindow* window = getHpQvtWindow();
    if (!window) return;
    const std::int32_t leader = db::getPartyLeader();
    if (leader < 0) {
        window->setMemberKind(0, 0);
        return;
    }
    // Her hit points and the maximum her style gives (the recorded pair is only their share).
    window->setMemberKind(0, kFieldMemberKind);
    window->setMaxHp(0, db::getMemberHpMax(leader));
    window->setHp(0, db::getMemberHp(leader));
    // Outside battle every Qvt operation goes to the field's bar.
    std::int32_t qvt = 0, qvtMax = 0;
    db::getMemberQvtPair(leader, &qvt, &qvtMax);
    window->setQvtMax(0, qvtMax, 2);
    window->setQvtValue(0, qvt, 2);
}

void GuiManager::setFieldHpQvtGauge(std::int32_t value) {
    if (auto* m = fieldMember(this)) m->gauge = value;
}

// ---- signs and cursors ----

std::int32_t GuiManager::showFieldActionSign(std::int32_t, const char textId[16], std::int32_t kind) {
    GuiManagerHold hold(this);
    if (GuiProduct* old = findProductByName("#FldAcSign", false)) {
        old->close(true);
        destroyProduct(old->getId(), false);
    }
    fieldActionSignId_ = -1;
    auto* sign = new GuiFieldActionSign();
    if (sign->getId() < 0) {
        delete sign;
        return -1;
    }
    sign->setProvider(getProvider(GuiFieldActionSign::kResource));
    sign->build();
    sign->setName("#FldAcSign");
    sign->setActionText(textId);
    sign->setRefused(kind);
    addProduct(sign);
    sign->open(false, false);
    fieldActionSignId_ = sign->getId();
    return fieldActionSignId_;
}

std::int32_t GuiManager::hideFieldActionSign() {
    GuiManagerHold hold(this);
    closeAndDestroyProduct(fieldActionSignId_, false);
    fieldActionSignId_ = -1;
    return 0;
}

void GuiManager::setFieldActionSignValue(std::int32_t value) {
    GuiManagerHold hold(this);
    if (auto* sign = accessed<GuiFieldActionSign>(findProduct(fieldActionSignId_, false), kAccessFieldActionSign))
        sign->updateRefused(value);
}

std::int32_t GuiManager::showFieldActionTargetCursor(std::int32_t kind) {
    GuiManagerHold hold(this);
    auto* cursor = accessed<GuiFieldActionTargetCursor>(findProduct(fieldTargetCursorId_, false),
                                                        kAccessFieldActionTargetCursor);
    if (!cursor) {
        cursor = new GuiFieldActionTargetCursor();
        if (cursor->getId() < 0) {
            delete cursor;
            return -1;
        }
        cursor->setProvider(getProvider(GuiFieldActionTargetCursor::kResource));
        cursor->build();
        addProduct(cursor);
        fieldTargetCursorId_ = cursor->getId();
    }
    cursor->setKind(kind & ~kCursorSoundFlag);
    cursor->open(false, false);
    playSE((kind & kCursorSoundFlag) ? 136 : 25);
    return fieldTargetCursorId_;
}

std::int32_t GuiManager::hideFieldActionTargetCursor() {
    GuiManagerHold hold(this);
    closeAndDestroyProduct(fieldTargetCursorId_, false);
    fieldTargetCursorId_ = -1;
    return 0;
}

std::int32_t GuiManager::setFieldActionTargetCursor(const GuiProduct::Vector& a, const GuiProduct::Vector& b,
                                                    std::int32_t kind) {
    {
        GuiManagerHold hold(this);
        auto* cursor = accessed<GuiFieldActionTargetCursor>(findProduct(fieldTargetCursorId_, false),
                                                            kAccessFieldActionTargetCursor);
        if (!cursor) return 0;
        cursor->updateKind(kind);
        cursor->setTargetPosition(a, b);
    }
    setFieldActionSignValue(kind);
    return 0;
}

void GuiManager::createActionTargetCursor(const char* name, std::int32_t value) {
    GuiManagerHold hold(this);
    if (GuiProduct* old = findProductByName(name, false)) destroyProduct(old->getId(), false);
    auto* cursor = new GuiFieldActionTargetCursor(value);
    if (cursor->getId() < 0) {
        delete cursor;
        return;
    }
    cursor->setProvider(getProvider(GuiFieldActionTargetCursor::kResource));
    cursor->build();
    cursor->setName(name);
    cursor->setKind(0);
    addProduct(cursor);
    cursor->open(false, false);
}

std::int32_t GuiManager::setNamedCursorPosition(const char* name, const GuiProduct::Vector& position) {
    GuiManagerHold hold(this);
    if (auto* cursor = accessed<GuiFieldActionTargetCursor>(findProductByName(name, false),
                                                            kAccessFieldActionTargetCursor))
        cursor->setTargetPosition(position, GuiProduct::Vector{0.0f, 0.0f, 0.0f, 0.0f});
    return 0;
}

namespace {
char gKeyGlyphSheet[17] = "button_En";
}  // namespace

const char* GuiManager::keyGlyphSheet() { return gKeyGlyphSheet; }

void GuiManager::setKeyGlyphSheet(const char* sheet) {
    if (!sheet || !sheet[0]) return;
    GuiManager* manager = api::getGuiManager();
    if (!manager) {
        // Before the GUI exists (the resident initialiser's thread): no reader yet.
        std::strncpy(gKeyGlyphSheet, sheet, sizeof gKeyGlyphSheet - 1);
        return;
    }
    // The screens read the name under the GUI lock.
    GuiManagerHold hold(manager);
    std::strncpy(gKeyGlyphSheet, sheet, sizeof gKeyGlyphSheet - 1);
}

void GuiManager::onKeyGlyphsChanged(const char* sheet) {
    if (!sheet || !sheet[0]) return;
    setKeyGlyphSheet(sheet);
    GuiManager* manager = api::getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    for (GuiProduct* p = manager->firstProduct(); p; p = p->newer()) p->forwardToRoot(1);
}

void GuiManager::showFieldActionNG(std::int32_t kind, std::int32_t value) {
    GuiManagerHold hold(this);
    hideFieldActionSign();
    destroyFieldActionNG();
    auto* screen = new GuiFieldActionNG();
    if (screen->getId() < 0) {
        delete screen;
        return;
    }
    screen->setProvider(getProvider(GuiFieldActionNG::kTextResource));
    screen->build(kind, value);
    screen->setName("#FldANG");
    addProduct(screen);
    screen->open(false, false);
    if (kind != 2) playSE(26);
}

bool GuiManager::isFieldActionNGShown(std::int32_t value) {
    GuiManagerHold hold(this);
    auto* screen = dynamic_cast<GuiFieldActionNG*>(findProductByName("#FldANG", false));
    return screen && screen->getValue() == value;
}

std::int32_t GuiManager::shownFieldActionNGKind() {
    GuiManagerHold hold(this);
    auto* screen = dynamic_cast<GuiFieldActionNG*>(findProductByName("#FldANG", false));
    return screen ? screen->getKind() : -1;
}

void GuiManager::destroyFieldActionNG() {
    GuiManagerHold hold(this);
    if (GuiProduct* screen = findProductByName("#FldANG", false)) destroyProduct(screen->getId(), false);
}

std::int32_t GuiManager::showFakeIcon() {
    GuiManagerHold hold(this);
    GuiProduct* icon = findProduct(fakeIconId_, false);
    if (!icon) {
        auto* made = new GuiFakeIcon();
        if (made->getId() < 0) {
            delete made;
            return -1;
        }
        made->build();
        made->setFlags(GuiProduct::kFlagPersistent, true);
        addProduct(made);
        icon = made;
        fakeIconId_ = icon->getId();
    }
    icon->open(false, false);
    flags_ |= kFlagFakeIconShown;
    return fakeIconId_;
}

std::int32_t GuiManager::hideFakeIcon() {
    GuiManagerHold hold(this);
    closeAndDestroyProduct(fakeIconId_, false);
    fakeIconId_ = -1;
    flags_ &= ~kFlagFakeIconShown;
    return 0;
}

// ---- key guides ----

void GuiManager::createKeyGuide(std::int32_t type) {
    GuiManagerHold hold(this);
    if (GuiProduct* old = findProductByName("#mkeyguide", false)) destroyProduct(old->getId(), false);
    auto* guide = makeScreen<GuiKeyGuide>(this);
    if (!guide) return;
    guide->setName("#mkeyguide");
    guide->setFlags(GuiProduct::kFlagPersistent, false);  // a menu's guide goes with the screens
    guide->setMode(type >= 1 && type <= 4 ? 10 + type : 10);
    guide->open(false, true);
}

std::int32_t GuiManager::closeMenuKeyGuide() {
    closeAndDestroyProductByName("#mkeyguide", false);
    return 0;
}

bool GuiManager::isMenuKeyGuidePresent() { return findProductByName("#mkeyguide", true) != nullptr; }

namespace {
GuiKeyGuide* residentGuide(GuiManager* manager, std::int32_t id) {
    return accessed<GuiKeyGuide>(manager->findProduct(id, false), kAccessKeyGuide);
}
}  // namespace

void GuiManager::openKeyGuide() {
    GuiManagerHold hold(this);
    if (GuiKeyGuide* guide = residentGuide(this, keyGuideId_)) guide->open(false, true);
}

void GuiManager::setKeyGuideButtonsA(bool on, std::uint32_t bits) {
    GuiManagerHold hold(this);
    if (GuiKeyGuide* guide = residentGuide(this, keyGuideId_)) guide->setButtons(0, bits, on);
}

void GuiManager::setKeyGuideButtonsB(bool on, std::uint32_t bits) {
    GuiManagerHold hold(this);
    if (GuiKeyGuide* guide = residentGuide(this, keyGuideId_)) guide->setButtons(1, bits, on);
}

std::int32_t GuiManager::touchKeyGuide() {
    GuiManagerHold hold(this);
    (void)residentGuide(this, keyGuideId_);
    return 0;
}

void GuiManager::setKeyGuideMode(std::int32_t mode) {
    GuiManagerHold hold(this);
    if (GuiKeyGuide* guide = residentGuide(this, keyGuideId_)) guide->setMode(mode);
}

std::int32_t GuiManager::getKeyGuideState() {
    GuiManagerHold hold(this);
    GuiKeyGuide* guide = residentGuide(this, keyGuideId_);
    return guide ? guide->stateByte() : 0;
}

std::int32_t GuiManager::getKeyGuideMode() {
    GuiManagerHold hold(this);
    GuiKeyGuide* guide = residentGuide(this, keyGuideId_);
    return guide ? guide->getMode() : 0;
}

void GuiManager::closeKeyGuide() {
    GuiManagerHold hold(this);
    if (GuiKeyGuide* guide = residentGuide(this, keyGuideId_)) guide->close(false);
}

// ---- field item menu ----

void GuiManager::showFieldItemMenu() {
    if (serviceIds_[kFieldItemMenuSlot] >= 0) return;
    auto* menu = new GuiFieldItemMenu();
    if (menu->getId() < 0) {
        delete menu;
        return;
    }
    menu->build();
    menu->setName("#FldItem");
    addProduct(menu);
    serviceIds_[kFieldItemMenuSlot] = menu->getId();
    menu->open(false, true);
}

GuiProduct* GuiManager::closeFieldItemMenu() {
    GuiProduct* menu = findProduct(serviceIds_[kFieldItemMenuSlot], false);
    closeAndDestroyProduct(serviceIds_[kFieldItemMenuSlot], false);
    serviceIds_[kFieldItemMenuSlot] = -1;
    return menu;
}

void GuiManager::setFieldItemMenuItem(const FixedName& item) {
    if (auto* menu = dynamic_cast<GuiFieldItemMenu*>(findProduct(serviceIds_[kFieldItemMenuSlot], false)))
        menu->setItemName(item);
}

void GuiManager::setFieldItemMenuCursor(std::int32_t count) {
    if (auto* menu = dynamic_cast<GuiFieldItemMenu*>(findProduct(serviceIds_[kFieldItemMenuSlot], false)))
        menu->setItemCount(count);
}

GuiProduct* GuiManager::setFieldItemMenuShown(bool shown) {
    fieldMenuWords_[1] = shown ? 1 : 0;
    GuiProduct* menu = findProduct(serviceIds_[kFieldItemMenuSlot], false);
    setRootHidden(menu, !shown);
    return menu;
}

void GuiManager::setFieldItemMenuRootShown(bool shown) {
    setRootHidden(findProduct(serviceIds_[kFieldItemMenuSlot], false), !shown);
}

// ---- encounter gauge and live events ----

void GuiManager::createEncountGauge(const std::int32_t values[7]) {
    GuiManagerHold hold(this);
    if (GuiProduct* old = findProductByName("#encount", false)) destroyProduct(old->getId(), false);
    auto* gauge = new GuiEncountGauge();
    if (gauge->getId() < 0) {
        delete gauge;
        return;
    }
    gauge->setProvider(getProvider(GuiEncountGauge::kResource));
    gauge->build(values);
    gauge->setName("#encount");
    addProduct(gauge);
    gauge->open(false, false);
}

std::int32_t GuiManager::setEncountGauge(const std::int32_t values[4]) {
    GuiManagerHold hold(this);
    if (auto* gauge = dynamic_cast<GuiEncountGauge*>(findProductByName("#encount", false))) gauge->setValues(values);
    return 0;
}

std::int32_t GuiManager::flashEncountGauge() {
    GuiManagerHold hold(this);
    if (auto* gauge = dynamic_cast<GuiEncountGauge*>(findProductByName("#encount", false))) gauge->flash();
    return 0;
}

std::int32_t GuiManager::closeEncountGauge() {
    closeAndDestroyProductByName("#encount", false);
    return 0;
}

void GuiManager::showLiveEventSign(std::int32_t kind) {
    GuiManagerHold hold(this);
    GuiProduct* sign = findProduct(serviceIds_[kLiveEventSignSlot], false);
    // A held sign keeps its first type.
    if (!sign) {
        auto* made = new GuiLiveEventSign(kind);
        if (made->getId() < 0) {
            delete made;
            return;
        }
        addProduct(made);
        sign = made;
        serviceIds_[kLiveEventSignSlot] = sign->getId();
    }
    sign->open(false, false);
}

std::int32_t GuiManager::updateLiveEventSign() {
    GuiManagerHold hold(this);
    if (auto* sign = dynamic_cast<GuiLiveEventSign*>(findProduct(serviceIds_[kLiveEventSignSlot], false))) sign->pulse();
    return 0;
}

std::int32_t GuiManager::hideLiveEventSign() {
    GuiManagerHold hold(this);
    if (GuiProduct* sign = findProduct(serviceIds_[kLiveEventSignSlot], false)) sign->close(false);
    serviceIds_[kLiveEventSignSlot] = -1;
    return 0;
}

void GuiManager::showLiveEventActionSelector(const void* data, std::int32_t value) {
    debugPrintf("[GuiManager::showLiveEventActionSelector] setLiveEventActionSelectorMode\n");
    GuiManagerHold hold(this);
    liveEventSelectorMode_ = 1;
    if (GuiProduct* old = findProductByName("#livetrg", false)) destroyProduct(old->getId(), false);
    pauseApplication(true, kLiveEventPauseReason);
    auto* selector = new GuiLiveEventActionSelector(data, value);
    if (selector->getId() < 0) {
        delete selector;
        return;
    }
    selector->build();
    selector->setName("#livetrg");
    selector->open(false, true);
}

bool GuiManager::isLiveEventActionSelectorShown() { return findProductByName("#livetrg", true) != nullptr; }

// ---- wait button ----

std::int32_t GuiManager::showWaitButton() {
    GuiManagerHold hold(this);
    if (!waitButton_) {
        waitButton_ = makeScreen<GuiWaitButton>(this);
        if (!waitButton_) return -1;
    }
    waitButton_->open(false, true);
    return waitButton_->getId();
}

std::int32_t GuiManager::setWaitButtonText(std::int32_t kind) {
    GuiManagerHold hold(this);
    if (auto* button = dynamic_cast<GuiWaitButton*>(waitButton_)) button->setGuideType(kind);
    return 0;
}

std::int32_t GuiManager::hideWaitButton() {
    GuiManagerHold hold(this);
    if (!waitButton_) return 0;
    waitButton_->setFlags(GuiProduct::kFlagAutoDestroy, true);
    waitButton_->close(false);
    waitButton_ = nullptr;
    return 0;
}

// ---- missions ----

void GuiManager::createMissionTitle(const char* text, std::int32_t duration, bool destroyAfter, bool takeInput,
                                    std::int32_t type, bool caption) {
    GuiManagerHold hold(this);
    if (serviceIds_[kMissionTitleSlot] >= 0) return;
    auto* title = new GuiMissionTitle();
    if (title->getId() < 0) {
        delete title;
        return;
    }
    title->setProvider(getProvider(kMissionTitleResource));
    title->build(text, duration, destroyAfter, takeInput, type, caption);
    if (!destroyAfter) serviceIds_[kMissionTitleSlot] = title->getId();
    title->open(false, true);
}

bool GuiManager::isMissionTitleShown() {
    GuiManagerHold hold(this);
    return serviceIds_[kMissionTitleSlot] >= 0 || findProductByName("#MISTITLE", false) ||
           findProductByName("GuiMissionTitle", false);
}

std::int32_t GuiManager::createMissionTargetIcon(std::int32_t object) {
    GuiManagerHold hold(this);
    destroyMissionTargetIcon();
    if (object == -1) return 0;
    auto* icon = new GuiMissionTargetIcon();
    if (icon->getId() < 0) {
        delete icon;
        return 0;
    }
    icon->setProvider(getProvider(kBattlePartsResource));
    icon->build(object);
    icon->open(false, true);
    serviceIds_[kMissionTargetSlot] = icon->getId();
    return 0;
}

std::int32_t GuiManager::destroyMissionTargetIcon() {
    GuiManagerHold hold(this);
    closeAndDestroyProduct(serviceIds_[kMissionTargetSlot], false);
    serviceIds_[kMissionTargetSlot] = -1;
    return 0;
}

std::int32_t GuiManager::setMissionTargetIconMarker(std::int32_t value) {
    GuiManagerHold hold(this);
    if (GuiProduct* found = findProduct(serviceIds_[kMissionTargetSlot], false))
        if (auto* icon = static_cast<GuiMissionTargetIcon*>(found->getAccessor(kAccessMissionTargetIcon)))
            icon->setShown(value != 0);
    return 0;
}

std::int32_t GuiManager::createFieldMissionIcon(const FieldMission& mission) {
    std::int32_t result = -1;
    {
        GuiManagerHold hold(this);
        GuiNaviMap* map = getNaviMap();
        MissionIcon* slot = nullptr;
        for (MissionIcon& s : missionIcons_)
            if (s.id == -1) {
                slot = &s;
                break;
            }
        if (map && slot) {
            struct Kind {
                std::int32_t type, argument;
                const char* effect;
            };
            static const Kind kKinds[4] = {
                {16, -1, "m_ref_mission02"}, {3, -1, "m_ref_mission01"}, {16, 0, nullptr}, {3, 0, nullptr}};
            std::int32_t effect = -1;
            if (mission.kind >= 0 && mission.kind < 4) {
                const Kind& k = kKinds[mission.kind];
                result = map->createIcon(k.type, 0, k.argument, nullptr);
                if (k.effect) effect = playMissionEffect(k.effect, mission.position);
                if (effect != -1 && worldMarkersHeld_) effect::setEffectActive(effect, 0, 0, 1);
                if (result >= 0) {
                    map->placeIcon(result, map->toMapPosition(mission.position));
                    slot->id = result;
                }
            }
            std::memcpy(slot->name, mission.name, sizeof slot->name);
            slot->effect = effect;
            slot->layer = mission.layer;
            map->refreshIcons();
        }
    }
    refreshMissionEffects(true);
    return result;
}

std::int32_t GuiManager::destroyFieldMissionIcon(std::int32_t iconId) {
    GuiManagerHold hold(this);
    GuiNaviMap* map = getNaviMap();
    if (!map) {
        if (iconId >= 0)
            reportDebugError(nullptr, __FILE__, __LINE__, 10, "ナビマップを破棄した後でミッションアイコン破棄");
        return 0;
    }
    for (MissionIcon& slot : missionIcons_)
        if (slot.id == iconId && iconId >= 0) {
            dropEffect(slot.effect);
            slot.id = slot.effect = slot.layer = -1;
            std::memset(slot.name, 0, sizeof slot.name);
            break;
        }
    notice("GuiManager::destroyFieldMissionIcon() iconId: %d", iconId);
    map->destroyIcon(iconId);
    // A place its sub-destination covered shows again.
    map->refreshIcons();
    return 0;
}

// The field's screens, which wait for the field to be in.
constexpr const char* kFieldHudScreens[] = {"#FieldMenu",  "#BtlHpQvt", "#NaviMap",     "#ClockMenu",
                                            "#encount",    "#FldAcSign", "#FldActTgtCur"};
static_assert(std::size(kFieldHudScreens) == 7, "one held id a screen");

void GuiManager::holdFieldHudWhileLoading() {
    GuiManagerHold hold(this);
    // Under a now-loading screen the world behind is not in yet: its HUD and the destinations'
    // beacons would stand on black. Only what this hid comes back: a screen hidden for its own
    // reasons (the map under a menu) stays hidden.
    const bool loading = nowLoadingIds_[0] >= 0;
    if (!loading && !fieldHudHeld_) return;
    if (loading) {
        for (std::size_t i = 0; i < std::size(kFieldHudScreens); ++i) {
            GuiProduct* screen = findProductByName(kFieldHudScreens[i], false);
            GuiActionObject* root = screen ? screen->getRoot() : nullptr;
            if (!root || (root->flags & kObjectHidden)) continue;
            root->setHidden(true);
            heldHudIds_[i] = screen->getId();
        }
    } else {
        for (std::int32_t& id : heldHudIds_) {
            if (GuiProduct* screen = id >= 0 ? findProduct(id, false) : nullptr) setRootHidden(screen, false);
            id = -1;
        }
    }
    if (loading == fieldHudHeld_) return;
    fieldHudHeld_ = loading;
    applyWorldMarkerHold();
    debugPrintf(loading ? "[GUI] the field HUD waits for the field\n" : "[GUI] the field HUD shows\n");
}

void GuiManager::applyWorldMarkerHold() {
    GuiManagerHold hold(this);
    const bool held = fieldHudHeld_ || fieldHudSuspended_;
    if (held == worldMarkersHeld_) return;
    worldMarkersHeld_ = held;
    for (const MissionIcon& slot : missionIcons_)
        if (slot.effect != -1) effect::setEffectActive(slot.effect, held ? 0 : 1, 0, 1);
    if (GuiDestPointManager* points = GuiDestPointManager::instance()) points->holdMarkers(held);
}

std::int32_t GuiManager::setMissionEffectValue(std::int32_t value) {
    GuiManagerHold hold(this);
    missionEffectValue_ = value;
    refreshMissionEffects(false);
    return 0;
}

void GuiManager::destroyMissionEffect(std::int32_t handle) {
    GuiManagerHold hold(this);
    if (handle == -1) return;
    for (MissionIcon& slot : missionIcons_)
        if (slot.effect == handle) {
            dropEffect(handle);
            slot.effect = -1;
        }
}

void GuiManager::refreshMissionEffects(bool lock) {
    GuiManagerHold hold(this, lock);
    for (const MissionIcon& slot : missionIcons_)
        if (slot.id != -1 && slot.effect != -1)
            gMissionParameterAbsent.Log("[GUI] effects take no parameters yet: mission effects keep their look", 3);
}

// ---- notices and the party change ----

std::int32_t GuiManager::createBattleStartMessage(std::int32_t type, std::int32_t value, const char* text,
                                                  std::int32_t value2, std::int32_t layer, bool playSound) {
    GuiManagerHold hold(this);
    const char* name = type == 22 ? "#RankUpG" : "#NoticeG";
    if (GuiProduct* old = findProductByName(name, false)) destroyProduct(old->getId(), false);
    auto* message = new GuiBattleStartMessage();
    if (message->getId() < 0) {
        delete message;
        return -1;
    }
    message->setName(name);
    message->setProvider(getProvider(kBattlePartsResource));
    char name16[16] = {};
    std::memcpy(name16, name, std::strlen(name));
    message->build(type, value, name16, text, value2);
    message->setFlags(GuiProduct::kFlagAutoDestroy, true);
    if (type == 2) {
        message->setDrawLayer(2);
    } else {
        message->setDrawLayer(std::uint32_t(layer));
        hideFakeIcon();
    }
    message->open(false, false);
    if (playSound) {
        static const char* const kCasino[3] = {"casino_secret", "casino_syou_get", "casino_callenge"};
        if (type >= 8 && type <= 10) {
            playInSecondSet(kCasino[type - 8]);
        } else {
            struct Sound {
                std::int32_t type, sound;
            };
            static const Sound kSounds[] = {{11, 169}, {13, 161}, {14, 162}, {15, 163}, {16, 164}, {17, 160},
                                            {18, 157}, {19, 158}, {20, 159}, {22, 170}, {24, 170}};
            std::int32_t sound = 46;
            for (const Sound& s : kSounds)
                if (s.type == type) sound = s.sound;
            playSE(sound);
        }
    }
    return message->getId();
}

std::int32_t GuiManager::closeBattleStartMessage(bool destroy) {
    GuiProduct* message = findProductByName("#BtlStartMsg", true);
    if (!message) return 0;
    GuiManagerHold hold(this);
    if (destroy)
        destroyProduct(message->getId(), false);
    else
        closeAndDestroyProduct(message->getId(), false);
    return 0;
}

std::int32_t GuiManager::showPartyChange(const void* joining, std::int32_t joiningCount, const void* leaving,
                                         std::int32_t leavingCount, std::int32_t displayMs) {
    GuiManagerHold hold(this);
    // At once: a notice shown again in the same frame finds no earlier one waiting to go.
    if (GuiProduct* old = findProductByName("#FldPChange", false)) destroyProduct(old->getId(), true);
    // The notice has a row for each of the caller's seven members at most.
    if (joiningCount > GuiFieldPartyChange::kMaxMembers || leavingCount > GuiFieldPartyChange::kMaxMembers) {
        reportDebugError(nullptr, __FILE__, __LINE__, kPartyChangeReportRole, "[GUI] party change of %d and %d members refused",
                         int(joiningCount), int(leavingCount));
        return -1;
    }
    debugPrintf("[GUI] party change: %d joining, %d leaving\n", int(joiningCount), int(leavingCount));
    auto* change = makeScreen<GuiFieldPartyChange>(this);
    if (!change) return -1;
    change->setProvider(getProvider(kBattlePartsResource));
    change->build(joining, joiningCount, leaving, leavingCount, displayMs);
    change->setName("#FldPChange");
    change->open(false, false);
    playSE(33);
    return change->getId();
}

std::int32_t GuiManager::hideHpDanger() {
    GuiManagerHold hold(this);
    if (GuiProduct* danger = hpDangerId_ >= 0 ? findProduct(hpDangerId_, false) : nullptr) {
        // Its close destroys it, and its destruction finishes the effect.
        danger->setFlags(GuiProduct::kFlagAutoDestroy, true);
        danger->close(false);
    }
    hpDangerId_ = -1;
    if (GuiFingerCursor* cursor = getFingerCursor()) cursor->setDangerLook(false);
    return 0;
}

void GuiManager::showSnsPlate(bool show, const std::int32_t* plate) {
    GuiManagerHold hold(this);
    std::int32_t& id = serviceIds_[kSnsPlateSlot];
    GuiProduct* current = id >= 0 ? findProduct(id, false) : nullptr;
    if (!show) {
        if (current) current->close(false);
        id = -1;
        return;
    }
    if (current) return;
    id = tarka::field::SnsPlate::create(plate);
    if (GuiProduct* made = id >= 0 ? findProduct(id, false) : nullptr) made->open(false, false);
}

// ---- the tutorial frame ----

std::int32_t GuiManager::createTutorialFrame(std::int32_t x, std::int32_t y, std::int32_t width,
                                             std::int32_t height, std::int32_t type, std::int32_t layer) {
    x = x - 20 < 0 ? 0 : x - 20;
    y = y - 20 < 0 ? 0 : y - 20;
    if (type == 2 && largeFont_) {
        width = std::int32_t(float(width) * 1.3f);
        height = std::int32_t(float(height) * 1.3f);
    }
    auto* frame = makeScreen<GuiTutorialFrame>(this, width, height);
    if (!frame) return -1;
    frame->setProvider(getProvider(kTutorialResource));
    frame->build(width, height);
    GuiProduct::Vector at{float(x), float(y), 0.0f, 1.0f};
    if (type == 1) {
        if (GuiProduct* chain = findProductByName("#BtlChain", false); chain && chain->getRoot()) {
            at.x += chain->getRoot()->position.x;
            at.y += chain->getRoot()->position.y;
        }
    }
    GuiComponent* root = frame->getRoot();
    root->position = at;
    root->flags |= kObjectDirty;
    frame->open(false, false);
    frame->setDrawLayer(std::uint32_t(layer));
    return frame->getId();
}

std::int32_t GuiManager::showTutorialFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                           std::int32_t type, std::int32_t layer) {
    GuiManagerHold hold(this);
    const std::int32_t id = createTutorialFrame(x, y, width, height, type, layer);
    playSE(21);
    return id;
}

void GuiManager::setTutorialFramePosition(float x, float y) {
    GuiManagerHold hold(this);
    GuiProduct* frame = findProductByName("#BtlTFrame", false);
    if (!frame || !frame->getRoot()) return;
    frame->getRoot()->position = GuiProduct::Vector{x, y, 0.0f, 1.0f};
    frame->getRoot()->flags |= kObjectDirty;
}

void GuiManager::closeBattleFrame() {
    GuiManagerHold hold(this);
    if (GuiProduct* frame = findProductByName("#BtlTFrame", false)) frame->close(false);
    stopSE(21);
}

// ---- damage numbers ----

namespace {
std::int32_t makeDamagePop(GuiManager* manager, const GuiProduct::Vector& position, std::int32_t object,
                           const DamagePopInfo& info) {
    GuiManagerHold hold(manager);
    auto* pop = makeScreen<GuiDamagePop>(manager, info, position, object);
    if (!pop) return -1;
    pop->setResources(manager->getProvider(kDamageFontResource), manager->getProvider(kBattleMessageResource),
                      manager->getProvider(kBattlePartsResource));
    pop->build();
    pop->open(false, false);
    pop->update(0.0f);
    return pop->getId();
}
}  // namespace

std::int32_t GuiManager::createDamagePop(const GuiProduct::Vector& position, const DamagePopInfo& info) {
    return makeDamagePop(this, position, -1, info);
}

std::int32_t GuiManager::createDamagePopAt(std::int32_t object, const DamagePopInfo& info) {
    return makeDamagePop(this, GuiProduct::Vector{0.0f, 0.0f, 0.0f, 1.0f}, object, info);
}

void GuiManager::forEachDamagePop(const Varn::Kiva::Engine::Math::Matrix44& context) {
    for (Gf::GfListNode* n = products_.head; n; n = n->next)
        if (auto* pop = accessed<GuiDamagePop>(static_cast<GuiProduct*>(n), kAccessDamagePop))
            pop->transformPosition(context);
}

// ---- the controller picture ----

std::int32_t GuiManager::showPadPicture() {
    if (controllerPictureId_ >= 0 && findProduct(controllerPictureId_, true)) return controllerPictureId_;
    GuiManagerHold hold(this);
    auto* picture = new GuiPadPicture();
    picture->setProvider(getProvider(kPadPictureResource));
    // Without its resource (or an id) it is never registered.
    if (picture->getId() < 0 || !picture->build()) {
        delete picture;
        return controllerPictureId_ = -1;
    }
    return controllerPictureId_ = picture->getId();
}

std::int32_t GuiManager::setPadPictureButton(std::int32_t button) {
    GuiManagerHold hold(this);
    GuiProduct* product = controllerPictureId_ >= 0 ? findProduct(controllerPictureId_, false) : nullptr;
    auto* picture = accessed<GuiPadPicture>(product, kAccessPadPicture);
    if (picture) picture->setMode(button);
    return 0;  // what the picture answered is the script's to drop
}

std::int32_t GuiManager::closePadPicture() {
    if (controllerPictureId_ < 0) return 0;
    closeProduct(controllerPictureId_, false);
    controllerPictureId_ = -1;
    return 0;
}

}  // namespace vireo::gui
