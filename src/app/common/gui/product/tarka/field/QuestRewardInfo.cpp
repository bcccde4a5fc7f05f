/*
 * Builds the reward window of one quest and drives it with a small state machine. The constructor
 * does nearly all the work: it reads the reward record, limits the growth values, writes each text
 * into a table of label cells and queues the product, so turning the page later just switches
 * which cells are shown. Button presses go through press(), which only sets the wanted state and
 * plays a sound; update() then carries out the opening, the wait for the entrance and the closing.
 * A reward with nothing to show ends the constructor early with registered_ false, and update()
 * does no window work for such an object.
 */
#include <app/common/gui/product/tarka/field/QuestRewardInfo.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseResident.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/field/FieldLabelText.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kReportRole = 18;
constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::int32_t kSoundOpen = 144, kSoundPress = 52;
constexpr std::int32_t kLeaderMaxHp = 1, kLeaderPhysical = 5, kLeaderMagic = 6;
constexpr std::int32_t kBagCap = 12;
constexpr std::int32_t kFirstChainWord = 2, kRepeatChainWord = 10, kGpWord = 1;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

// A negative cap gives 0, because the lower bound is applied last: a leader with 50010 HP under a
// maximum of 50000 has a cap of -10, and any growth becomes 0.
std::int32_t limited(std::int64_t value, std::int64_t cap) {
    return std::int32_t(std::max<std::int64_t>(0, std::min(value, cap)));
}

// A text id with one count argument.
std::string withCount(const char* id, std::int64_t count) {
    std::string pattern;
    resolvedText(&pattern, id);
    // The argument carries the count as 32 bits, so a larger value would be cut here.
    const GuiTextArgument argument{GuiString::emptyText(), std::int32_t(count)};
    char out[256] = {};
    util::localizeTextCodes(out, sizeof out, pattern.c_str(), &argument, 1);
    return out;
}

}  // namespace

// The columns follow the order of enum Column: count, item name, growth text, value, caption. Row
// 0 therefore has its growth text in part 2270. A new column must be added to both at the same
// place.
const std::int32_t QuestRewardInfo::kRowParts[kRows][kColumns] = {
    {2267, 2268, 2270, 2272, 2273}, {2459, 2460, 2461, 2463, 2464}, {2466, 2467, 2468, 2470, 2471},
    {2473, 2474, 2475, 2477, 2478}, {2480, 2481, 2482, 2484, 2485}, {2487, 2488, 2489, 2491, 2492},
    {2494, 2495, 2496, 2498, 2499},
};

// The order is more than display order: computeGrowth() pairs each entry with the cap of the same
// index, divides entry 0 by the GP unit and treats the first and last entries specially on a
// repeat. The words match the layout the constructor builds, where growth g lies in word 3 + g or
// 11 + g; "$fl_q_rew_atk" is thus growth 2, in words 5 and 13.
const QuestRewardInfo::GrowthRow QuestRewardInfo::kGrowthRows[kGrowths] = {
    {"$fl_q_rew_mgp", 3, 11}, {"$fl_q_rew_mhp", 4, 12}, {"$fl_q_rew_qvt", 7, 15}, {"$fl_q_rew_agi", 8, 16},
    {"$fl_q_rew_atk", 5, 13}, {"$fl_q_rew_mgk", 6, 14}, {"$fl_q_rew_bag", 9, 17},
};

void QuestRewardInfo::computeGrowth(const char* quest, const std::int32_t words[18], bool firstTime,
                                    const GrowthLimits& limits, std::int32_t out[kGrowths]) {
    const char* name = quest ? quest : "";
    // The unit is a divisor below, so 0 has to be replaced before the loop. It is held in 64 bits
    // like the values.
    std::int64_t unit = limits.gpUnit;
    if (unit == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "GpUnitの値が0になっていますよ！");
        unit = 1;
    }
    // Same order as kGrowthRows. HP, physical and magic are capped by the room the leader has
    // left: with hpMax 50000 and 49950 HP, a record value of 200 comes out as 50. The two qvt caps
    // are the plain maximums, with nothing subtracted.
    const std::int64_t caps[kGrowths] = {
        kGpCap,
        std::int64_t(limits.hpMax) - limits.leaderHp,
        limits.qvtMax,
        limits.qvtSpeedMax,
        std::int64_t(limits.atkPhyMax) - limits.leaderPhysical,
        std::int64_t(limits.atkMagMax) - limits.leaderMagic,
        kBagCap,
    };
    for (std::int32_t i = 0; i < kGrowths; ++i) {
        const GrowthRow& row = kGrowthRows[i];
        std::int64_t value = words[firstTime ? row.firstWord : row.repeatWord];
        if (i == 0) {
            if (value % unit != 0)
                reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                                 firstTime ? "クエスト報酬<%.16s>Gp成長値がGpUnitの整数倍じゃない！"
                                           : "クエスト報酬<%.16s>Gp2回目成長値がGpUnitの整数倍じゃない！",
                                 name);
            // The division drops the remainder: with a unit of 2000, a word of 6000 gives 3, while
            // 5000 is reported and gives 2.
            value /= unit;
        }
        // On a repeat of a listed quest the GP and bag growth count as nothing. This comes after
        // the multiple check, so a bad GP word is still reported.
        if (!firstTime && limits.listed && (i == 0 || i == kGrowths - 1)) value = 0;
        out[i] = limited(value, caps[i]);
    }
}

// Reads the party leader's parameters at the moment of the call. The constructor takes them once,
// so the shown values do not follow later changes of the leader.
QuestRewardInfo::GrowthLimits QuestRewardInfo::currentLimits(const FixedName& quest) {
    GrowthLimits limits;
    const db::BattleConstants constants;
    limits.gpUnit = db::getGpUnit();
    limits.hpMax = constants.getHpMax();
    limits.qvtMax = constants.getQvtMax();
    limits.qvtSpeedMax = constants.getQvtSpeedMax();
    limits.atkPhyMax = constants.getAtkPhyMax();
    limits.atkMagMax = constants.getAtkMagMax();
    const std::int32_t leader = db::getPartyLeader();
    limits.leaderHp = db::getMemberParam(leader, kLeaderMaxHp);
    limits.leaderPhysical = db::getMemberParam(leader, kLeaderPhysical);
    limits.leaderMagic = db::getMemberParam(leader, kLeaderMagic);
    // The result is an index, so 0 is a hit as well.
    limits.listed = db::findMarkedName(&quest) >= 0;
    return limits;
}

// Keeps two more digits than the growth value: a word of 5000 with a unit of 2000 gives 250 here
// and 2 in computeGrowth(). The product needs 64 bits, since a word of 50000000 times 100 is
// already past the 32-bit range. A unit of 0 is taken as 1 without a report.
std::int32_t QuestRewardInfo::gpRowValue(std::int32_t word, std::int32_t gpUnit) {
    const std::int64_t unit = gpUnit == 0 ? 1 : gpUnit;
    return limited(std::int64_t(word) * 100 / unit, kGpCap);
}

QuestRewardInfo::QuestRewardInfo(GuiProduct* owner, const char* quest, bool firstTime, bool noKeyGuide)
    : GuiProduct("#QuestRwdInfo"), owner_(owner), firstTime_(firstTime), noKeyGuide_(noKeyGuide) {
    Printer::GetInstance()->Print(3, "QuestRewardInfo() 0x%016llx", addressOf(this));
    // A null quest leaves the name zeroed, and a long one is cut at the size of the fixed name.
    if (quest) std::memcpy(quest_.chars, quest, strnlen(quest, FixedName::kSize));
    kind = kScreenKind;
    setDrawLayer(4);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);

    db::QuestRewards rewards;
    db::readQuestRewards(quest_, &rewards);
    // Rebuilds the word numbering that kGrowthRows refers to: GP in word 1, first-time growth from
    // word 3, repeat growth from word 11. Words 2 and 10 are the places of the chain names and
    // stay 0, as the chain is passed on separately. With 18 words there is room for seven growths
    // per set.
    std::int32_t words[18] = {};
    words[kGpWord] = rewards.gp;
    for (std::int32_t g = 0; g < db::QuestRewards::kGrowthCount; ++g) {
        words[kFirstChainWord + 1 + g] = rewards.growth[0][g];
        words[kRepeatChainWord + 1 + g] = rewards.growth[1][g];
    }
    const GrowthLimits limits = currentLimits(quest_);
    std::int32_t growth[kGrowths] = {};
    computeGrowth(quest_.c_str(), words, firstTime, limits, growth);
    const FixedName& chain = rewards.chain[firstTime ? 0 : 1];
    // Growth is judged after limiting, so a reward whose values are all capped to 0 has no second
    // page. Items are judged by the raw record, where GP of 1 or a chain name is enough.
    hasGrowth_ = std::any_of(growth, growth + kGrowths, [](std::int32_t v) { return v > 0; });
    hasItems_ = rewards.gp >= 1 || !chain.isEmpty();
    if (!hasGrowth_ && !hasItems_) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                         "quest報酬<%.16s>は空っぽのようです！データ設定を見直して下さい", quest_.c_str());
        return;
    }

    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr;
    // Without a provider the window and all cells stay null, yet fillRows() still runs, and the
    // texts can be read through rowText().
    if (provider != nullptr) window_ = provider->createParts(kWindowParts);
    if (window_ != nullptr) {
        root->appendChild(window_);
        showLabelText(util::findLabel(GuiActionObject::findById(window_, kTitleLabel)), &title_, "$f_bltn_rwd01");
        // The cells must be looked up before fillRows(), which writes the labels through them.
        for (std::int32_t r = 0; r < kRows; ++r)
            for (std::int32_t c = 0; c < kColumns; ++c) cells_[r][c] = GuiActionObject::findById(window_, kRowParts[r][c]);
    }
    fillRows(words, chain, growth, limits.gpUnit);
    if (!noKeyGuide_ && provider != nullptr) keyGuide_ = provider->createParts(kKeyGuideParts);
    if (keyGuide_ != nullptr) {
        keyGuide_->position = Vector(kKeyGuideX, kKeyGuideY, 0.0f, 1.0f);
        keyGuide_->flags |= kObjectDirty;
        root->appendChild(keyGuide_);
        keyGuideLabel_ = util::findLabel(GuiActionObject::findById(keyGuide_, kKeyGuideLabel));
    }
    for (auto& row : cells_)
        for (GuiActionObject* cell : row) {
            if (cell == nullptr) continue;
            cell->addAction(GuiAction::createDefaultIn(kActionIn));
            cell->addAction(GuiAction::createDefaultOut(kActionOut));
        }
    root->setOwnerProduct(this);
    registered_ = true;
    // The state is set once more after close(true), so that the product is in kCreatedClosed when
    // it is queued. Queuing comes last, when everything the manager may reach has been built.
    setState(kCreatedClosed);
    close(true);
    setState(kCreatedClosed);
    if (manager) manager->addProduct(this);
}

QuestRewardInfo::~QuestRewardInfo() { Printer::GetInstance()->Print(3, "~QuestRewardInfo() 0x%016llx", addressOf(this)); }

const std::string& QuestRewardInfo::rowText(std::int32_t row, std::int32_t column) const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return row >= 0 && row < kRows && column >= 0 && column < kColumns ? texts_[row][column] : none;
}

void QuestRewardInfo::writeRow(std::int32_t row, std::int32_t column, const char* text) {
    // The label gets a pointer into texts_, which belongs to the product, so the string must not
    // be a local. Writing the same cell again replaces the string, and the label is then given the
    // new pointer.
    texts_[row][column] = text ? text : "";
    if (GuiLabel* label = util::findLabel(cells_[row][column])) {
        label->textId = texts_[row][column].c_str();
        label->flags |= kObjectDirty;
    }
}

void QuestRewardInfo::fillRows(const std::int32_t words[18], const FixedName& chain,
                               const std::int32_t growth[kGrowths], std::int32_t gpUnit) {
    // Seven records at most: the table has seven rows, and a chain that leads back to an
    // earlier record ends there too.
    db::TreasureLink links[kRows];
    const std::int32_t count = chain.isEmpty() ? 0 : db::readTreasureChain(&chain, links, kRows);
    bool dropped = false;
    std::int32_t row = 0;
    for (std::int32_t i = 0; i < count; ++i, ++row) {
        const db::TreasureLink& link = links[i];
        // A record without an item fills the caption and value columns; one with an item fills the
        // name and count columns.
        if (link.item.isEmpty()) {
            std::string caption;
            writeRow(row, kCaption, resolvedText(&caption, "$f_bltn_rwd05"));
            writeRow(row, kValue, withCount("$f_bltn_rwd06", link.count).c_str());
            continue;
        }
        const db::ItemRef item(link.item);
        FixedName textId{};
        db::getStyleItemName(&textId, &link.item);
        std::string name;
        // An item without a styled name falls back to its own name as the text id.
        resolvedText(&name, textId.isEmpty() ? link.item.c_str() : textId.c_str());
        // Starts out empty, so an item without a record is shown by its name alone.
        char glyph[8] = {};
        if (item.itemRecord() != nullptr) util::makeIconGlyph(glyph, item.getIconKind() & 0xFF);
        char line[256] = {};
        std::snprintf(line, sizeof line, "%s%s", glyph, name.c_str());
        writeRow(row, kItemName, line);
        writeRow(row, kCount, withCount("$f_bltn_rwd02", link.count).c_str());
    }
    // The GP row follows the chain. A chain of seven records leaves row at 7, and the GP row is
    // dropped.
    if (words[kGpWord] > 0) {
        if (row < kRows) {
            std::string caption;
            writeRow(row, kCaption, resolvedText(&caption, "$f_bltn_rwd03"));
            writeRow(row, kValue, withCount("$f_bltn_rwd04", gpRowValue(words[kGpWord], gpUnit)).c_str());
            ++row;
        } else {
            dropped = true;
        }
    }
    itemRows_ = row;
    std::int32_t growthRow = 0;
    // Growth rows are packed from the top: values {3, 0, 0, 0, 0, 5, 0} fill rows 0 and 1. They
    // share the rows with page 1 but use a column of their own, so neither page overwrites the
    // other.
    for (std::int32_t i = 0; i < kGrowths; ++i) {
        if (growth[i] <= 0) continue;
        if (growthRow >= kRows) {
            dropped = true;
            break;
        }
        writeRow(growthRow++, kGrowthText, withCount(kGrowthRows[i].textId, growth[i]).c_str());
    }
    growthRows_ = growthRow;
    if (dropped)
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "quest報酬<%.16s>: rows past %d not supported",
                         quest_.c_str(), int(kRows));
}

// Sets every cell found, in both directions, so one call shows a page and hides the other. The
// growth column is page 2, the other four are page 1.
void QuestRewardInfo::showPage(bool first) {
    for (auto& row : cells_)
        for (std::int32_t c = 0; c < kColumns; ++c) {
            GuiActionObject* cell = row[c];
            if (cell == nullptr) continue;
            const bool pageOne = c != kGrowthText;
            util::showComponent(cell, pageOne == first);
        }
}

// The first id is used where the next press closes, the second where it turns the page. In other
// states the guide is blank, matching press(), which ignores buttons then.
const char* QuestRewardInfo::getKeyGuideText() const {
    if (state_ == kPage2 || (state_ == kPage1 && !hasGrowth_)) return "$f_bltn_but04";
    if (state_ == kPage1) return "$f_bltn_but05";
    return "";
}

void QuestRewardInfo::press() {
    if (state_ == kPage1 && hasGrowth_) {
        showPage(false);
        nextState_ = kPage2;
        // While the page turns, presses are ignored; update() moves on to nextState_ once the
        // entrance has ended.
        state_ = kTurning;
    } else if (state_ == kPage1 || state_ == kPage2) {
        state_ = kClose;
    } else {
        return;
    }
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundPress);
}

void QuestRewardInfo::update(float ms) {
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    if (!registered_) return;
    switch (state_) {
    case kStart:
        if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundOpen);
        showPage(hasItems_);
        // A reward without items opens directly on the growth page, and the next press closes it.
        nextState_ = hasItems_ ? kPage1 : kPage2;
        state_ = kTurning;
        break;
    case kTurning:
        // A missing window has no entrance to wait for, so the state moves on at once.
        if (window_ == nullptr || !window_->isAnyActionPlaying(kActionIn)) state_ = nextState_;
        break;
    case kClose:
        (owner_ ? owner_ : this)->close(false);
        if (hasGrowth_) {
            for (auto& row : cells_)
                for (std::int32_t c : {kValue, kCaption, kCount, kItemName})
                    if (row[c] != nullptr) {
                        // The page 1 cells have their entrance stopped and their exit started and
                        // finished in the same update, so the exit does not run on over later
                        // frames.
                        row[c]->stopAction(kActionIn);
                        row[c]->playAction(kActionOut);
                        row[c]->finishAction(kActionOut);
                    }
        }
        // No case handles kClosed, so the close request is made once.
        state_ = kClosed;
        break;
    default: break;
    }
    // The guide's text ids are constants: a new one is looked up once.
    if (const char* guide = getKeyGuideText(); keyGuideLabel_ != nullptr && !noKeyGuide_ && guide != lastGuide_) {
        showLabelText(keyGuideLabel_, &keyGuideText_, guide);
        lastGuide_ = guide;
    }
}

}  // namespace vireo::gui::tarka::field
