#include <app/common/gui/product/hud/GuiAugur.h>

#include <app/common/db/battle/AugurInfo.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/util/GuiEffectUtil.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionLoop = 2;
constexpr std::int32_t kSoundPage = 42, kSoundCancel = 43;
constexpr std::int32_t kCodeName = 1, kCodeHp = 4, kCodeLevel = 5;
constexpr std::int32_t kRoleProgrammer = 14;
constexpr std::int32_t kMaxLines = 6;
constexpr float kPartRowX = -495.0f;
constexpr std::int32_t kHpGlyphPitch = 26;

constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr std::uint8_t kGrey[4] = {144, 144, 144, 255};
constexpr std::uint8_t kLockedDrop[4] = {96, 96, 96, 255};

struct Affinity {
    const char* text;
    std::uint8_t main[4];
    std::uint8_t second[4];
};
constexpr Affinity kAffinities[6] = {
    {"$augur_13", {255, 255, 255, 255}, {144, 144, 144, 255}},
    {"$augur_08", {220, 255, 255, 255}, {128, 220, 220, 255}},
    {"$augur_09", {255, 255, 220, 255}, {220, 220, 96, 255}},
    {"$augur_12", {255, 240, 220, 255}, {220, 160, 0, 255}},
    {"$augur_10", {255, 220, 220, 255}, {220, 96, 96, 255}},
    {"$augur_11", {211, 180, 220, 255}, {180, 96, 220, 255}},
};

// Element rows by slot: the slots 0, 1, 2, 4, 6, 7 have one each, with its icon of the battle
// parts.
constexpr std::int32_t kElementRowSlots[GuiAugur::kElementRows] = {0, 1, 2, 4, 6, 7};
constexpr std::int32_t kElementIcons[GuiAugur::kElementRows] = {88, 117, 108, 133, 1073, 1090};
constexpr std::int32_t kStatusCodes[GuiAugur::kStatusEntries] = {32, 33, 27, 28, 21, 20, 25, 23, 24, 39};

GuiAugur::HidListener gListener;

GuiLabel* labelOf(GuiActionObject* object) {
    GuiComponent* c = object ? object->asComponent() : nullptr;
    return c ? c->asLabel() : nullptr;
}

GuiActionObject* lastChild(GuiActionObject* object) {
    GuiActionObject* child = object ? object->getFirstChild() : nullptr;
    while (child && child->getNextSibling()) child = child->getNextSibling();
    return child;
}

void place(GuiActionObject* object, float x, float y) {
    if (!object) return;
    object->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
    object->flags |= kObjectDirty;
}

void hide(GuiActionObject* object, bool hidden) {
    if (object) object->setHidden(hidden);
}

FixedName specOf(std::int32_t handle) {
    const api::BattleValueSource* s = api::getBattleValueSource();
    FixedName spec{};
    if (!s || !s->combatantSpecName || !s->combatantSpecName(handle, &spec)) return FixedName{};
    return spec;
}

// The book's redirect of an enemy id: its row's alias when it has one.
FixedName redirected(const FixedName& id) {
    const FixedName alias = db::getMonsterBookAlias(&id);
    return alias.isEmpty() ? id : alias;
}

// Lines of a text: one and one more per line break ("@r").
std::int32_t lineCount(const char* text) {
    std::int32_t lines = 1;
    for (const char* p = text; p && *p; ++p)
        if (p[0] == '@' && p[1] == 'r') ++lines;
    return lines;
}

// The information items of statuses (those that exist: 26, 29, 30 and 36-38 never do).
bool isStatusCode(std::int32_t code) {
    if (code < 19 || code > 39) return false;
    return code != 26 && code != 29 && code != 30 && (code < 36 || code > 38);
}

std::int32_t dropUnlockTier() {
    const api::BattleValueSource* s = api::getBattleValueSource();
    return s && s->dropUnlockTier ? s->dropUnlockTier() : 0;
}

std::int32_t scaleBookHp(std::int32_t hp, const FixedName& id) {
    const api::BattleValueSource* s = api::getBattleValueSource();
    return s && s->scaleHpForDifficulty ? s->scaleHpForDifficulty(hp, id) : hp;
}

}  // namespace

GuiAugur::HidListener& GuiAugur::hidListener() {
    return gListener;
}

GuiAugur::GuiAugur(AugurCommandListener* listener, bool switching)
    : GuiProduct("#Augur"), listener_(listener), switching_(switching) {
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning, true);
    viewer_ = util::getMainMenuModelViewer();
    if (!viewer_) viewer_ = ownViewer_ = new GuiPcModelViewer(2);
    viewer_->resetView();
    viewer_->setCameraParam(2);
}

GuiAugur::~GuiAugur() {
    // Destroyed while open (a destroy of every screen): the player gets the pad back.
    if (holdsPlayerPad_) setPlayerControl(true);
    if (effect_ >= 0) effect::destroyEffect(effect_);
    if (ownViewer_) {
        if (viewerShown_) ownViewer_->hide();
        delete ownViewer_;
    }
}

void GuiAugur::build(GuiResourceProvider* second) {
    GuiManager* manager = getGuiManager();
    manager->addAugurProduct(this);
    GuiResourceProvider* own = getProvider();
    auto made = [](GuiResourceProvider* from, std::int32_t id) {
        return from ? from->createParts(id) : nullptr;
    };
    auto root = new GuiFrame();
    setRoot(root);
    auto* panel = new GuiPanel();
    root->appendChild(panel);
    auto add = [&](GuiActionObject* parent, GuiResourceProvider* from, std::int32_t id, float x, float y) {
        GuiActionObject* part = made(from, id);
        if (!part) return part;
        place(part, x, y);
        parent->appendChild(part);
        return part;
    };
    auto labelIn = [](GuiActionObject* within, std::int32_t id) {
        return labelOf(within ? GuiActionObject::findById(within, id) : nullptr);
    };

    // The header: name, HP and, in a group of its own, the level.
    if ((headerPart_ = add(panel, own, 15, 0.0f, 80.0f)) != nullptr) {
        const std::int32_t ids[kHeaderLabels] = {59, 62, 97, 98, 99, 57, 56};
        const char* texts[kHeaderLabels] = {"$augur_20", "$f_sta_00", "$augur_21", "/",
                                            "$augur_21", "$augur_00", "$augur_22"};
        for (std::int32_t i = 0; i < kHeaderLabels; ++i) {
            header_[i] = labelIn(headerPart_, ids[i]);
            setText(header_[i], texts[i]);
        }
        levelGroup_ = GuiActionObject::findById(headerPart_, 7);
        hide(levelGroup_, true);
        levelSibling_ = header_[kLevelCaption] ? header_[kLevelCaption]->getPrevSibling() : nullptr;
        for (GuiLabel* hp : {header_[kHp], header_[kMaxHp]})
            if (auto* font = hp ? hp->asFontLabel() : nullptr) font->fixedAdvance = kHpGlyphPitch;
    }
    // Category and class, each a header over a row with a mark of the battle parts.
    if (GuiActionObject* heading = add(panel, own, 0, 0.0f, 105.0f))
        setText(util::findLabel(heading), "$augur_19");
    if (GuiActionObject* row = add(panel, own, 3, -45.0f, 137.0f)) {
        category_ = labelIn(row, 53);
        setText(category_, "$augur_18");
        if (GuiActionObject* mark = add(row, second, 1165, 148.0f, 5.0f)) mark->playAction(kActionLoop);
    }
    if ((classHeader_ = add(panel, own, 0, 0.0f, 175.0f)) != nullptr)
        setText(util::findLabel(classHeader_), "$augur_24");
    if ((classRow_ = add(panel, own, 3, -45.0f, 207.0f)) != nullptr) {
        class_ = labelIn(classRow_, 53);
        setText(class_, "$augur_20");
        if (GuiActionObject* mark = add(classRow_, second, 1155, 148.0f, 5.0f)) mark->playAction(kActionLoop);
    }
    if (GuiActionObject* heading = add(panel, own, 0, 0.0f, 245.0f))
        setText(util::findLabel(heading), "$augur_03");
    for (std::int32_t k = 0; k < kDropRows; ++k) {
        GuiActionObject* row = add(panel, own, 3, -45.0f, 277.0f + 37.0f * float(k));
        if (!row) continue;
        drops_[k] = labelIn(row, 53);
        setText(drops_[k], "$augur_20");
        if (GuiActionObject* mark = add(row, second, 1127, 148.0f, 5.0f)) mark->playAction(kActionLoop);
    }
    // Status resistances: each entry a mark (rate 0) and a label.
    if (GuiActionObject* heading = add(panel, own, 38, 1280.0f, 88.0f))
        setText(util::findLabel(heading), "$augur_06");
    if (GuiActionObject* entries = add(panel, own, 81, 850.0f, 124.0f)) {
        std::int32_t i = 0;
        for (GuiActionObject* e = entries->getFirstChild(); e && i < kStatusEntries;
             e = e->getNextSibling(), ++i) {
            statusMark_[i] = e->getFirstChild();
            hide(statusMark_[i], true);
            status_[i] = labelOf(lastChild(e));
            setText(status_[i], "?");
        }
    }
    if (GuiActionObject* heading = add(panel, own, 38, 1350.0f, 152.0f))
        setText(util::findLabel(heading), "$augur_07");
    for (std::int32_t n = 0; n < kElementRows; ++n) {
        GuiActionObject* row = add(panel, own, 43, 1330.0f, 184.0f + 38.0f * float(n));
        if (!row) continue;
        add(row, second, kElementIcons[n], -176.0f, 5.0f);
        GuiLabel* label = util::findLabel(row);
        element_[kElementRowSlots[n]] = label;
        setText(label, "$augur_23");
    }
    if (GuiActionObject* area = add(panel, own, 0, 0.0f, 463.0f)) {
        guide_ = labelIn(area, 50);
        if (!guide_) guide_ = util::findLabel(area);
        setText(guide_, "$augur_25");
    }
    add(panel, own, 123, 640.0f, 496.0f);
    // The part rows, drawn clipped to their band.
    if (GuiActionObject* holder = add(panel, own, 22, 640.0f, 496.0f)) {
        partPanel_ = new GuiPanel();
        holder->appendChild(partPanel_);
        for (std::int32_t i = 0; i < kPartRows; ++i) {
            GuiActionObject* row = made(own, 151);
            if (!row) continue;
            partPanel_->appendChild(row);
            partRow_[i] = row;
            partName_[i] = labelOf(row) ? labelOf(row) : util::findLabel(row);
            setText(partName_[i], "$augur_20");
            if (GuiActionObject* number = made(own, 151)) {
                place(number, -32.0f, 0.0f);
                row->appendChild(number);
                char text[8];
                std::snprintf(text, sizeof text, "%d:", int(i + 1));
                setText(labelOf(number) ? labelOf(number) : util::findLabel(number), text);
            }
            if ((partIcon_[i] = made(second, 988)) != nullptr) {
                row->appendChild(partIcon_[i]);
                partIcon_[i]->setHidden(true);
            }
        }
    }
    up_ = add(panel, own, 1006, 640.0f, 496.0f);
    down_ = add(panel, own, 1007, 640.0f, 624.0f);
    hide(up_, true);
    hide(down_, true);
    if (GuiActionObject* bar = add(panel, own, 48, 750.0f, 630.0f)) {
        GuiActionObject* holder = GuiActionObject::findById(bar, 4);
        button_ = labelIn(holder, 18);
        if (!button_) button_ = util::findLabel(bar);
        setText(button_, switching_ ? "$augur_but_00" : "$augur_but_02");
    }
    if ((noDataPanel_ = add(panel, second, 2999, 640.0f, 320.0f)) != nullptr) {
        noDataPanel_->playAction(kActionLoop);
        noDataPanel_->setHidden(true);
        setText(labelIn(noDataPanel_, 3002), "?");
        setText(labelIn(noDataPanel_, 3003), "?");
        setText(labelIn(noDataPanel_, 3001), "$augur_40");
    }
    layoutPartRows();
    root->setOwnerProduct(this);
    root->flags |= kObjectDirty;
    GuiProduct::close(true);
    setState(kCreatedClosed);
    update(0.0f);
}

const char* GuiAugur::textOf(const GuiLabel* label) const {
    auto it = shown_.find(label);
    return it != shown_.end() ? it->second.c_str() : "";
}

void GuiAugur::setText(GuiLabel* label, const char* text) {
    if (!label) return;
    shown_[label] = text ? text : "";
    GuiString& s = texts_[label];
    if (text && text[0] == '$')
        s.set(text);
    else
        s.copyFrom(text ? text : "");
    label->textId = s.text();
    label->flags |= kObjectDirty;
}

void GuiAugur::setColours(GuiLabel* label, const std::uint8_t main[4], const std::uint8_t second[4]) {
    if (!label) return;
    std::memcpy(label->colors[0], main, 4);
    std::memcpy(label->colors[1], second, 4);
    label->flags |= kObjectDirty;
}

std::int32_t GuiAugur::getResistIndex(std::int32_t code) {
    for (std::int32_t i = 0; i < kStatusEntries; ++i)
        if (kStatusCodes[i] == code) return i;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                     "[battle]オーガー状態変化耐性に無い項目があります");
    return -1;
}

std::int32_t GuiAugur::elementSlot(std::int32_t code) {
    static constexpr std::int32_t kSlots[8] = {6, 7, 0, 1, 2, 3, 4, 5};
    return code >= 10 && code <= 17 ? kSlots[code - 10] : -1;
}

void GuiAugur::resetModelView() {
    if (viewer_) viewer_->resetView();
}

// A battle chara spec shows the model of the scene character it names.
void GuiAugur::showModel(const FixedName& id) {
    if (!viewer_) return;
    if (id.isEmpty()) {
        viewer_->clearModel();
        return;
    }
    db::BattleCharaSpecInfo spec;
    const FixedName chara = spec.assign(id) ? spec.getCharaSpecName() : FixedName();
    viewer_->loadModel(chara.isEmpty() ? id : chara);
}

void GuiAugur::showNoData() {
    hide(noDataPanel_, false);
    resetModelView();
}

void GuiAugur::changeEnemy(std::int32_t code, const FixedName& id, const db::IAugurInfo* info) {
    if (id == enemyId_) return;
    if (id.isEmpty()) {
        if (noData_)
            resetModelView();
        else
            showModel(id);
    } else if (code == kCodeName && info && info->isRevealed(kCodeName)) {
        noData_ = false;
        showModel(id);
    } else if (noData_) {
        showNoData();
    } else {
        showModel(id);
    }
    enemyId_ = id;
}

void GuiAugur::setName(const FixedName& id, const db::IAugurInfo* info) {
    noData_ = false;
    hide(noDataPanel_, true);
    char name[64] = {};
    const FixedName nameId = info->getNameText();
    if (!id.isEmpty() && !nameId.isEmpty()) {
        GuiString text;
        text.set(nameId.c_str());
        util::copyBounded(name, sizeof name, text.text() ? text.text() : "");
        const std::int32_t letter = info->getSlot8();
        if (letter >= 0) util::appendNameLetter(name, sizeof name, letter, main::getLanguage());
    }
    setText(header_[kName], name);
    hide(header_[kName], false);
    // A name id whose second character is 's' keeps its HP and level to itself.
    const bool secret = nameId.chars[1] == 's';
    for (GuiActionObject* o :
         {static_cast<GuiActionObject*>(header_[kHpCaption]), static_cast<GuiActionObject*>(header_[kHp]),
          static_cast<GuiActionObject*>(header_[kSlash]), static_cast<GuiActionObject*>(header_[kMaxHp]),
          static_cast<GuiActionObject*>(header_[kLevelCaption]),
          static_cast<GuiActionObject*>(header_[kLevel]), levelSibling_})
        hide(o, secret);
}

void GuiAugur::placeHpSlash() {
    GuiLabel* hp = header_[kHp];
    GuiLabel* slash = header_[kSlash];
    GuiLabel* maxHp = header_[kMaxHp];
    if (!hp || !slash || !maxHp) return;
    hp->ensureLayout();
    slash->ensureLayout();
    slash->position.x = hp->position.x + float(std::int32_t(hp->textState().widest * hp->scaleX));
    slash->flags |= kObjectDirty;
    maxHp->position.x = slash->position.x + float(std::int32_t(slash->textState().widest * slash->scaleX));
    maxHp->flags |= kObjectDirty;
}

std::int32_t GuiAugur::findPartRow(const FixedName& id, std::int32_t index) const {
    db::BattleCharaSpecInfo spec;
    if (!spec.assign(id)) return index;
    for (std::int32_t slot = 0; slot < kPartRows; ++slot)
        if (spec.getPropertyNumber(slot) == index + 1) return slot;
    return index;
}

void GuiAugur::setEntry(std::int32_t code, const FixedName& id, const db::IAugurInfo* info,
                        std::int32_t handle) {
    if (!info || code < 0 || code >= kCodeCount) return;
    const bool changed = id != enemyId_;
    changeEnemy(code, id, info);
    const bool revealed = info->isRevealed(code);
    if (code == kCodeName && revealed) {
        setName(id, info);
    } else if (code == kCodeHp) {
        if (revealed) {
            std::uint32_t maximum = info->getMaxHp();
            if (handle == -1) maximum = std::uint32_t(scaleBookHp(std::int32_t(maximum), id));
            const std::uint32_t current = listener_ ? std::uint32_t(info->getSlot10()) : maximum;
            char text[16];
            std::snprintf(text, sizeof text, "%d", int(current));
            setText(header_[kHp], text);
            std::snprintf(text, sizeof text, "%d", int(maximum));
            setText(header_[kMaxHp], text);
        } else {
            setText(header_[kHp], "$augur_21");
            setText(header_[kMaxHp], "$augur_21");
        }
        placeHpSlash();
    } else if (code == kCodeLevel) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(info->getLevelClass()));
        setText(header_[kLevel], revealed ? text : "$augur_22");
    } else if (code >= 10 && code <= 17) {
        GuiLabel* label = element_[elementSlot(code)];
        if (revealed) {
            std::int32_t level = info->getStatusValue(code - 10);
            if (level < 0 || level > 5) level = 0;
            setText(label, kAffinities[level].text);
            setColours(label, kAffinities[level].main, kAffinities[level].second);
        } else {
            setText(label, "$augur_23");
            setColours(label, kWhite, kGrey);
        }
    } else if (isStatusCode(code)) {
        const std::int32_t i = getResistIndex(code);
        if (i < 0) return;
        if (revealed) {
            const std::int32_t rate = info->getResistance(code == 39 ? 105 : code + 2);
            hide(statusMark_[i], rate != 0);
            hide(status_[i], rate == 0);
            setText(status_[i], "-");
        } else {
            hide(statusMark_[i], true);
            hide(status_[i], false);
            setText(status_[i], "?");
        }
    } else if (code >= 51 && code <= 55) {
        const std::int32_t row = findPartRow(id, code - 51);
        present_[row] = info->getBreakValue(code - 51) != 0;
        if (revealed) {
            const FixedName part = info->getPartName(code - 51);
            setText(partName_[row], part.isEmpty() ? "$ft_df000" : part.c_str());
        } else {
            setText(partName_[row], present_[row] ? "$augur_18" : "$ft_df000");
        }
        // The part's status icon stays hidden.
        layoutPartRows();
    } else if (code >= 56 && code <= 60) {
        const std::int32_t k = code - 56;
        db::BattleCharaSpecDrop drop{};
        info->getDrop(&drop, k);
        if (revealed) {
            if (info->getParameter(code)) {
                const db::ItemRef item(drop.item);
                char text[64] = {};
                if (item.itemRecord() && item.getDisplayName(text, sizeof text) > 0)
                    setText(drops_[k], text);
                else
                    setText(drops_[k], drop.item.c_str());
            } else {
                setText(drops_[k], "$ft_df300");
            }
        } else {
            setText(drops_[k], "$augur_20");
        }
        const bool locked = dropUnlockTier() < std::int32_t(drop.unlockTiming);
        setColours(drops_[k], locked ? kLockedDrop : kWhite, locked ? kLockedDrop : kWhite);
    } else if (!revealed && noData_) {
        hide(noDataPanel_, false);
        setText(labelOf(headerPart_ ? GuiActionObject::findById(headerPart_, 152) : nullptr), "$augur_21");
        hide(header_[kName], true);
    }
    if (changed && revealed) showCategoryAndClass(id);
}

void GuiAugur::showCategoryAndClass(const FixedName& id) {
    const std::int32_t category = db::getMonsterCategory(&id);
    if (category >= 1 && category <= 4) {
        char text[16];
        std::snprintf(text, sizeof text, "$augur_%02d", int(category + 30));
        setText(category_, text);
        hide(category_, false);
    } else {
        setText(category_, "$ft_df300");
        hide(category_, true);
    }
    static constexpr std::uint8_t kClassColours[3][4] = {
        {255, 255, 255, 255}, {255, 128, 0, 255}, {255, 0, 0, 255}};
    const std::int32_t cls = db::getMonsterClass(&id);
    const bool shown = cls >= 1 && cls <= 3;
    hide(classHeader_, !shown);
    hide(classRow_, !shown);
    if (!shown) return;
    char text[16];
    std::snprintf(text, sizeof text, "$augur_%02d", int(cls + 34));
    setText(class_, text);
    setColours(class_, kClassColours[cls - 1], kClassColours[cls - 1]);
}

void GuiAugur::setEntryForChara(std::int32_t code, std::int32_t handle) {
    if (handle == -1) return;
    const api::BattleValueSource* s = api::getBattleValueSource();
    const db::IAugurInfo* info = s && s->combatantAugurInfo ? s->combatantAugurInfo(handle) : nullptr;
    if (!info) return;
    const FixedName spec = specOf(handle);
    setEntry(code, redirected(spec), info, handle);
}

void GuiAugur::showMonster(const FixedName& id) {
    if (id.isEmpty()) return;
    db::AugurInfo info;
    if (!util::fillAugurInfo(&info, id)) return;
    const FixedName shown = redirected(id);
    for (std::int32_t code = 0; code < kCodeCount; ++code) setEntry(code, shown, &info, -1);
}

void GuiAugur::clear() {
    setPartScroll(0);
    enemyId_ = FixedName{};
}

void GuiAugur::setGuideText(const char* textId) {
    setText(guide_, textId);
}

void GuiAugur::layoutPartRows() {
    std::int32_t lines = 0;
    bool more = false;
    for (std::int32_t i = 0; i < kPartRows; ++i) {
        GuiActionObject* row = partRow_[i];
        if (i < scroll_) {
            hide(row, true);
            continue;
        }
        if (lines >= kMaxLines) {
            hide(row, true);
            more = true;
            continue;
        }
        hide(row, !present_[i]);
        place(row, kPartRowX, 8.0f + 24.0f * float(lines));
        lines += lineCount(textOf(partName_[i]));
        if (lines > kMaxLines - 1) more = true;
    }
    hide(up_, scroll_ < 1);
    hide(down_, !more);
}

void GuiAugur::setPartScroll(std::int32_t index) {
    scroll_ = index < 0 ? 0 : index > kPartRows - 1 ? kPartRows - 1 : index;
    layoutPartRows();
}

bool GuiAugur::previousPage() {
    if (!up_ || (up_->flags & kObjectHidden)) return false;
    const std::int32_t next = scroll_ > 0 ? scroll_ - 1 : 0;
    if (next == scroll_) return false;
    setPartScroll(next);
    return true;
}

bool GuiAugur::nextPage() {
    if (!down_ || (down_->flags & kObjectHidden)) return false;
    const std::int32_t next = scroll_ < kPartRows - 1 ? scroll_ + 1 : kPartRows - 1;
    if (next == scroll_) return false;
    setPartScroll(next);
    return true;
}

void GuiAugur::open(bool immediate, bool withInput) {
    debugPrintf("[GUI] the enemy information opens on <%s>\n", enemyId_.c_str());
    if (ownViewer_ && !noData_ && !viewerShown_) {
        ownViewer_->show();
        viewerShown_ = true;
    }
    // The pad steers this screen, not the player character, while it is open.
    setPlayerControl(false);
    GuiProduct::open(immediate, withInput);
    // In a battle the effects behind it play at their own rate, not the battle's slowed one.
    if (effect::getEffectManagerMode() != 0) effect::setEffectNormalSpeed(true);
}

void GuiAugur::close(bool immediate) {
    if (stateByte() != kCreatedClosed) {
        setPlayerControl(true);
        resetModelView();
        if (effect_ >= 0) {
            effect::destroyEffect(effect_);
            effect_ = -1;
        }
        if (ownViewer_ && viewerShown_) {
            ownViewer_->hide();
            viewerShown_ = false;
        }
        if (effect::getEffectManagerMode() != 0) effect::setEffectNormalSpeed(false);
    }
    GuiProduct::close(immediate);
}

void GuiAugur::setPlayerControl(bool on) {
    if (io::Hid* hid = io::getHid()) hid->playerControl = on ? 1 : 0;
    holdsPlayerPad_ = !on;
}

void GuiAugur::update(float ms) {
    GuiProduct::update(ms);
    onStateChanged(&seenState_, override_ ? override_ : &gListener);
    seenState_ = stateByte();
}

void GuiAugur::updateOpening(float) {
    if (!effectStarted_) {
        effectStarted_ = true;
        const Varn::Kiva::Engine::Math::Matrix44 identity;
        effect_ = util::playGuiEffect("m_reaugur", identity, 8, nullptr, 0);
    }
    updateLoopOpening();
}

void GuiAugur::updateActive(float ms) {
    if (ownViewer_ && viewerShown_) ownViewer_->update(ms);
}

void GuiAugur::draw(std::int32_t pass) {
    if (!partPanel_ || (partPanel_->flags & kObjectHidden)) {
        GuiProduct::draw(pass);
        return;
    }
    partPanel_->setHidden(true);
    GuiProduct::draw(pass);
    partPanel_->setHidden(false);
    if (stateByte() == kClosed || !getRoot() || (getRoot()->flags & kObjectHidden)) return;
    GuiRenderContext& context = getGuiManager()->getRenderContext();
    const Varn::Kiva::Engine::Math::Matrix44 identity;
    context.beginScissor(identity, 0.0f, 496.0f, float(util::getScreenWidth()), 128.0f);
    partPanel_->draw(pass);
    context.endScissor();
}

void GuiAugur::HidListener::onInput(std::uint32_t hidId, GuiProduct* product) {
    auto* screen = product ? static_cast<GuiAugur*>(product->getAccessor(kAccessAugur)) : nullptr;
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid && hidId >= kFirstPadHidId ? hid->pads[hidId - kFirstPadHidId] : nullptr;
    if (!screen || !pad) return;
    GuiManager* manager = getGuiManager();
    const std::uint32_t pressed = manager->maskInput(pad->pressed);
    const std::uint32_t repeated = manager->maskInput(pad->repeated);
    AugurCommandListener* listener = screen->commandListener();
    if (!listener) return;
    if (pressed & io::cancelButtonMask) {
        listener->onAugurCommand(screen, kCommandCancel, 0);
        manager->playSE(kSoundCancel);
    } else if ((pressed & (kButtonPrevious | kButtonNext)) && screen->switchingAllowed()) {
        const std::int32_t command = (pressed & kButtonPrevious) ? kCommandPrevious : kCommandNext;
        screen->clear();
        listener->onAugurCommand(screen, command, 0);
        manager->playSE(kSoundPage);
    } else if (repeated & io::pad::kLeftButtonUp) {
        screen->previousPage();
    } else if (repeated & io::pad::kLeftButtonDown) {
        screen->nextPage();
    }
}

}  // namespace vireo::gui
