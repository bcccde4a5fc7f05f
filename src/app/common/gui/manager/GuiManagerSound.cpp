/*
 * Turns numeric menu sound types into named sounds, and runs the low-HP warning, the HP danger
 * screen and the finger cursor. A type passes through a table to a name, and that name goes with a
 * flag for its sound set to the current sound port, which callers may replace. Stopping uses a
 * shorter table of its own, so a type can be playable and still have no stop entry. The warning is
 * a bit in hudFlags_, started and stopped through the same type calls. The danger screen and the
 * cursor are remembered by id and searched for among the products again on use, so a removed one
 * is noticed.
 */
#include <app/common/gui/manager/GuiManager.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/sound/SoundInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui {

namespace {

// Sounds of the "resident" group by menu sound type; "" plays nothing. Types 85-95 are the
// growth menu's own set.
const char* const kSoundNames[GuiManager::kSoundTypeCount] = {
    "system_syserr2", "system_encnt", "system_syserr", "menu_cancel2",  // 0
    "menu_kettei2", "menu_cusor2", "system_stock_ca", "system_stock",  // 4
    "menu_sort", "menu_equip", "system_tp_max", "system_enter",  // 8
    "system_qvtmax", "menu_pause", "menu_menuopen", "system_page",  // 12
    "system_f_sign", "system_cancel", "system_kettei", "system_carsor",  // 16
    "system_tutorial", "menu_kakoi", "system_g_over", "menu_p_start",  // 20
    "system_t_logo", "system_lockon1", "system_beep01", "system_r_hyouka",  // 24
    "system_result", "menu_page", "system_o_charge", "system_r_hyouji",  // 28
    "menu_kettei2", "system_member", "system_sensei", "system_stock2",  // 32
    "system_stock3", "system_stock4", "system_mi_comp", "system_mi_comp2",  // 36
    "system_obs_lvup", "system_smoke_in", "menu_page", "menu_cancel2",  // 40
    "system_resalt", "system_resalt2", "system_itemget", "system_me_casor",  // 44
    "system_me_kette", "system_sys_opn", "system_sys_cls", "system_me_casor",  // 48
    "menu_kettei2", "system_me_cance", "system_me_beep", "system_mascot",  // 52
    "system_navi_on", "system_navi_off", "", "system_navi_vfx",  // 56
    "", "", "", "",  // 60
    "", "", "system_auto_clp", "menu_menuopen",  // 64
    "menu_kettei2", "menu_mis_window", "menu_mi_rit_opn", "menu_mi_rit_cls",  // 68
    "menu_keikoku", "menu_beep", "menu_pge_sikaku", "menu_opt_kettei",  // 72
    "menu_ld_kettei", "menu_opt_cancel", "menu_so_carsol", "menu_kai_kettei",  // 76
    "menu_buki_lvup", "menu_buki_kaita", "menu_mi_rit_opn", "menu_mi_rit_cls",  // 80
    "menu_equip_off", "sys2_obs_carsol", "sys2_obs_kettei", "sys2_obs_cancel",  // 84
    "sys2_obs_line", "sys2_obs_get1", "sys2_obs_get2", "sys2_obs_get3",  // 88
    "sys2_obs_henk", "sys2_obs_bunk", "sys2_obsst_bg", "sys2_jingle",  // 92
    "menu_facewindow", "menu_itemchange", "menu_shop_open", "menu_shop_close",  // 96
    "menu_shop_buy", "menu_shop_sell", "menu_change", "menu_status01",  // 100
    "menu_status02", "menu_mi_rit_opn", "menu_kettei2", "system_qte_01",  // 104
    "system_qte_02", "system_qte_03", "system_qte_04", "system_qte_05",  // 108
    "menu_status01", "menu_sys_opn", "menu_kettei2", "system_happy",  // 112
    "system_zannen", "menu_t_1", "menu_t_2", "menu_t_3",  // 116
    "menu_t_1b", "menu_t_2b", "menu_t_3b", "menu_h_1",  // 120
    "menu_h_2", "menu_h_3", "menu_h_4", "menu_h_5",  // 124
    "menu_h_6", "menu_h_7", "menu_h_8", "menu_h_9",  // 128
    "menu_h_10", "menu_h_11", "menu_m_tg", "menu_c_crash",  // 132
    "system_click", "system_alart", "menu_que_u", "system_que_1",  // 136
    "system_que_2", "system_que_3", "menu_que_1", "menu_que_2",  // 140
    "menu_que_3", "system_que_dis", "menu_oshirase", "system_an_op",  // 144
    "system_an_c2", "system_an_c1", "menu_kaifuku", "menu_kaifuku2",  // 148
    "menu_kaifuku3", "menu_cos_c", "menu_cos_c", "menu_suteru",  // 152
    "menu_hokyu", "menu_seikou2", "menu_kousei", "menu_kaitai",  // 156
    "menu_seikou1", "menu_seikou2", "menu_kaitai", "menu_itemget",  // 160
    "menu_seikou1", "system_hinsi", "menu_b_p_in", "menu_b_p_out",  // 164
    "menu_m_go", "menu_alldead", "menu_itemget2", "menu_depart2",  // 168
};

constexpr std::int32_t kSecondSetFirst = 85;
constexpr std::int32_t kSecondSetLast = 95;
constexpr std::int32_t kLowHpWarningType = 165;
constexpr std::int32_t kCursorType = 19;
constexpr std::int32_t kBattleCursorStep = 3;

// One sound that can be stopped: the name is spelled out here again, so a row must be kept in step
// with kSoundNames at index type. The fade is in seconds, and 0 asks for no fade.
struct StopEntry {
    std::int32_t type;
    const char* name;
    float fade;
};
const StopEntry kStops[] = {
    {4, "menu_kettei2", 0.2f},  {21, "menu_kakoi", 0.0f},     {24, "system_t_logo", 1.0f}, {88, "sys2_obs_line", 0.0f},
    {93, "sys2_obs_bunk", 0.0f}, {94, "sys2_obsst_bg", 0.0f}, {118, "menu_t_2", 0.0f},     {121, "menu_t_2b", 0.0f},
    {132, "menu_h_10", 0.0f},    {137, "system_alart", 0.0f}, {153, "menu_cos_c", 0.0f},   {154, "menu_cos_c", 0.0f},
    {165, "system_hinsi", 0.0f},
};

// Both ends count: 85 and 95 belong to the second set, 84 and 96 to the resident group.
bool inSecondSet(std::int32_t type) { return type >= kSecondSetFirst && type <= kSecondSetLast; }

GuiSoundPort gDefaultPort;
// Not null at any time, since setGuiSoundPort puts the default back when given null; callers use
// it unchecked. The pointer is not owned, so an installed port must stay alive until it is
// replaced.
GuiSoundPort* gPort = &gDefaultPort;

}  // namespace

// This implementation has no second set to play from: such a request is dropped, with one log line
// for the whole run instead of one per sound.
void GuiSoundPort::play(bool secondSet, const FixedName& name) {
    if (secondSet) {
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] no growth-menu sound set: its sounds are not played\n");
        return;
    }
    sound::SoundHandle handle;  // released at once: the sound plays on
    sound::playResidentSe2d(&handle, name, 0.0f, 1);
}

// A second-set stop does nothing here, matching play, which starts nothing from that set.
void GuiSoundPort::stop(bool secondSet, const FixedName& name, float fadeSeconds) {
    if (!secondSet) sound::stopResidentSe(name, fadeSeconds);
}

void setGuiSoundPort(GuiSoundPort* port) { gPort = port ? port : &gDefaultPort; }

// Returns playEffect's result, or -1 without starting anything while the port silences the low-HP
// warning.
std::int32_t util::playScreenEffect(const char* name, const Varn::Kiva::Engine::Math::Matrix44& matrix,
                                    std::int32_t kind) {
    if (gPort->isLowHpWarningSilenced()) return -1;
    effect::EffectCreateInfo info;
    info.reset();
    info.resourceName = FixedName::fromText(name);
    info.matrix = matrix;
    info.category = kind;
    return effect::playEffect(info);
}

const char* GuiManager::soundName(std::int32_t type) {
    return type >= 0 && type < kSoundTypeCount ? kSoundNames[type] : "";
}

void GuiManager::playResidentSound(const FixedName& name) { gPort->play(false, name); }

// The checks run in order: range, then empty name or muted HUD, then substitution. Muting
// therefore stops the substitutes as well.
void GuiManager::playSE(std::int32_t type) {
    // Scripts pass types too: one outside the table plays nothing.
    if (type < 0 || type >= kSoundTypeCount) {
        debugPrintf("[GUI] playSE: no sound type %d\n", type);
        return;
    }
    FixedName name = FixedName::fromText(kSoundNames[type]);
    if (name.isEmpty() || (hudFlags_ & kHudSoundsMuted)) return;
    // While the port reports itself held, four types change to menu sounds: type 49, for example,
    // goes from system_sys_opn to menu_sys_opn. Type 54 depends on pause_ instead, so it can
    // change without a hold.
    const bool held = gPort->isHeld();
    const char* substitute = nullptr;
    if (held && type == 49) substitute = "menu_sys_opn";
    if (held && type == 50) substitute = "menu_sys_cls";
    if (held && type == 51) substitute = "menu_cusor2";
    if (held && type == 53) substitute = "menu_cancel2";
    if (pause_ && type == 54) substitute = "menu_beep";
    if (substitute) name = FixedName::fromText(substitute);
    // The set follows the requested type, not the substituted name. That works because the
    // substituted types, 49 to 51, 53 and 54, lie outside 85 to 95, so their replacements go to
    // the resident group.
    gPort->play(inSecondSet(type), name);
}

// Only types listed in kStops can be stopped; another type is logged as unknown and nothing
// reaches the port. The printer line at the end is written in both cases.
void GuiManager::stopSE(std::int32_t type) {
    const StopEntry* entry = nullptr;
    for (const StopEntry& s : kStops) {
        if (s.type == type) entry = &s;
    }
    if (!entry) {
        debugPrintf("GuiManager::stopSE unknown type\n");
    } else {
        gPort->stop(inSecondSet(type), FixedName::fromText(entry->name), entry->fade);
        // Type 88 ends with a closing sound, played from the second set after the stop request has
        // gone out.
        if (type == 88) gPort->play(true, FixedName::fromText("sys2_obs_off"));
    }
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(3, "stopSE type: %d", type);
}

// Cursor sounds need a battle that accepts commands. Type 19 alone also passes at battle step 3;
// type 16 at that step stays silent unless commands are accepted.
void GuiManager::playCursorSE(std::int32_t type) {
    if (gPort->battleAcceptsCommands() || (type == kCursorType && gPort->battleStep() == kBattleCursorStep)) {
        playSE(type);
    }
}

void GuiManager::playInSecondSet(const char* name) { gPort->play(true, FixedName::fromText(name)); }

void GuiManager::stopInSecondSet(const char* name) { gPort->stop(true, FixedName::fromText(name), 0.0f); }

// Callers state the wish, and the two checks below can only turn it off. A call with true may
// therefore stop a warning that is already sounding.
void GuiManager::setLowHpWarning(bool on) {
    if (gPort->isLowHpWarningSilenced()) on = false;
    // Outside a battle only the field's warning flag lets it sound.
    if (effect::getEffectManagerMode() == 0 && !(hudFlags_ & kHudFieldMenuShown)) on = false;
    // Acts only on a change, so repeated calls with the same value neither restart the sound nor
    // send another stop.
    if (on == ((hudFlags_ & kHudLowHpWarning) != 0)) return;
    hudFlags_ = on ? hudFlags_ | kHudLowHpWarning : hudFlags_ & ~kHudLowHpWarning;
    if (on) {
        playSE(kLowHpWarningType);
    } else {
        stopSE(kLowHpWarningType);
    }
}

// Returns the id of the danger screen, or -1 when it is not to be shown or could not be made. With
// the warning silenced or the effect manager in mode 0, a screen left from earlier is hidden too.
std::int32_t GuiManager::showHpDanger() {
    if (gPort->isLowHpWarningSilenced() || effect::getEffectManagerMode() == 0) {
        hideHpDanger();
        return -1;
    }
    GuiManagerHold hold(this);
    // A stored id may outlive its product, so it is looked up as well; a stale one leads to a new
    // screen and a screen still present is reused.
    if (hpDangerId_ < 0 || findProduct(hpDangerId_, false) == nullptr) {
        auto* danger = new GuiBattleHpDanger();
        // A negative id means the new product did not get one. It is deleted here, before start
        // and open, and hpDangerId_ goes back to -1 so the next call tries again.
        if (danger->getId() < 0) {
            delete danger;
            return hpDangerId_ = -1;
        }
        danger->start();
        danger->open(false, true);
        hpDangerId_ = danger->getId();
    }
    if (GuiFingerCursor* cursor = getFingerCursor()) cursor->setDangerLook(true);
    return hpDangerId_;
}

// ---- the finger cursor ----

GuiFingerCursor* GuiManager::getFingerCursor() {
    if (fingerCursorId_ == -1) return nullptr;
    for (Gf::GfListNode* n = products_.head; n; n = n->next) {
        auto* p = static_cast<GuiProduct*>(n);
        // Null also results when the product with this id is not a finger cursor, so callers must
        // test the result.
        if (p->getId() == fingerCursorId_) return dynamic_cast<GuiFingerCursor*>(p);
    }
    return nullptr;
}

// Moves the cursor to the focused product's cursor rectangle. Without a focus the target stays all
// zeros, and moveTo is still called with it.
void GuiManager::updateFingerCursor() {
    GuiFingerCursor* cursor = getFingerCursor();
    if (!cursor) return;
    GuiProduct::Vector target(0.0f, 0.0f, 0.0f, 0.0f);
    if (focus_) {
        if (!inputWait_.active) {
            const std::uint32_t layer = focus_->getDrawLayer();
            // Layers 2, 4 and 6 are followed as they are and others become 8: a focus on layer 4
            // gives 4, one on layer 3 gives 8. During an active input wait the layer is left alone
            // while the position still follows.
            const std::uint32_t wanted = layer == 2 || layer == 4 || layer == 6 ? layer : 8;
            if (cursor->getDrawLayer() != wanted) cursor->setDrawLayer(wanted);
        }
        focus_->getCursorRect(&target);
    }
    cursor->moveTo(target);
}

void GuiManager::setFingerCursorVisible(bool visible) {
    GuiFingerCursor* cursor = getFingerCursor();
    if (cursor && cursor->getRoot()) cursor->getRoot()->setHidden(!visible);
}

// Finds the cursor by its class, not by fingerCursorId_, searching from the tail, and changes only
// the first one met. Front means layer 8, otherwise 10.
void GuiManager::setFingerCursorFront(bool front) {
    for (Gf::GfListNode* n = products_.tail; n; n = n->prev) {
        auto* cursor = dynamic_cast<GuiFingerCursor*>(static_cast<GuiProduct*>(n));
        if (!cursor) continue;
        cursor->setFlags(GuiFingerCursor::kFlagFront, front);
        cursor->setDrawLayer(front ? 8 : 10);
        return;
    }
}

}  // namespace vireo::gui
