/*
 * Shows the result of a battle as a summary page and, in mode 0, a rewards page after it. build()
 * copies the last battle record, creates the parts of both pages and registers the screen; open()
 * then picks the first page and starts its slide. From there two counters drive everything: flow_
 * is the step of the whole screen, moved by updateFlow() and by the player through advance(), and
 * progress_ holds, per page, the index of the last component that has finished appearing, moved by
 * updateActive(). Slides are actions started at a negative time, and the numbers count up through
 * counters_ in updateCounters(). The retry question and the share menu are separate products that
 * can open only while the summary waits at flow_ 1.
 */
#include <app/common/gui/product/hud/GuiBattleResult.h>
#include <app/common/gui/product/tarka/common/CommonMenuScreens.h>

#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

// Action numbers as the parts use them: one action to appear, one to loop while shown, two to
// leave. playSlideAction() stops the opposite pair before it starts one.
constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3, kActionOut2 = 4;
constexpr std::uint32_t kButtonShare = 0x40;
constexpr float kRowDelayFrames = 30.0f;

// Sound types of the manager's menu sounds ("system_resalt", "system_resalt2" for the boss
// replay and the rewards page, "system_r_hyouka", "system_result").
constexpr std::int32_t kSoundOpen = 44, kSoundOpenRewards = 45, kSoundStar = 27, kSoundLastStar = 28;
constexpr std::int32_t kSoundAdvance = 32, kSoundShare = 74;
constexpr std::int32_t kHpResultLayout = 2;

// Counters: the two reward rows, the points and the best points (3 and 4 stay unused).
constexpr std::int32_t kCounterGp = 0, kCounterDovin = 1, kCounterPoints = 2, kCounterBest = 5;

// Slide delays in frames, by component.
constexpr float kSummaryIn[GuiBattleResult::kSummaryComponents] = {0, 30, 60, 90, 120, 150, 240};
// The delays out are much shorter than those in: the button bar, index 6, waits 240 frames to
// appear but 30 to leave. At 60 frames a second that is 4 seconds against half a second.
constexpr float kSummaryOut[GuiBattleResult::kSummaryComponents] = {0, 5, 10, 15, 20, 25, 30};
// The stars appear 10 frames apart, the first together with the rank title, which also waits 120
// frames. On the way out they share the one delay below.
constexpr float kStarIn[GuiBattleResult::kStars] = {120, 130, 140, 150, 160};
constexpr float kStarOut = 20;
constexpr float kRewardsIn[GuiBattleResult::kRewardsComponents] = {0, 30, 60, 90, 90};
constexpr float kDropSlotIn = 60;
// Index of the rank frame in summary_. Its pieces slide one by one, and updateStars() decides when
// the page may go past it.
constexpr std::int32_t kRankPosition = 4;

// Indexed by difficulty 0 to 2; buildTitle() maps other values to index 1.
constexpr const char* kDifficultyTitles[3] = {"$title_easy", "$title_normal", "$title_hard"};
constexpr std::int32_t kLanguageSpanish = 6;

// Both listeners are shared by all screens of this type and get the product passed in with each
// call, so they must not store anything about one screen.
GuiBattleResult::HidListener gListener;
GuiBattleResult::BossBattleCommandListener gBossListener;

GuiLabel* labelOf(GuiActionObject* object) { return util::asLabel(object); }

// Falls back to 0 while the region settings are not ready, so the layout tweak for one language is
// simply not applied then.
std::int32_t language() { return main::isRegionSettingsReady() ? main::getLanguage() : 0; }

// May return null, so callers test the result before they use it.
IGuiFieldInterface* fieldInterface() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

bool isDeathZoneBattle() {
    IGuiFieldInterface* field = fieldInterface();
    return field && field->isDeathZoneBattle();
}

}  // namespace

GuiBattleResult::HidListener& GuiBattleResult::hidListener() { return gListener; }

// A mode outside 0 to 2 becomes 0. Mode 0 is the only one that can reach the rewards page; modes 1
// and 2 end after the summary, and mode 2 also offers the retry question.
GuiBattleResult::GuiBattleResult(std::int32_t mode) : GuiProduct("#BattleResult"), mode_(mode >= 0 && mode <= 2 ? mode : 0) {
    Printer::GetInstance()->Print(3, "GuiBattleResult() 0x%016llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    setFlags(kFlagFront, true);
    if (mode_ == 0) {
        setDrawLayer(8);
    } else {
        setDrawLayer(4);
        setFlags(kFlagKeepsRunning, true);
    }
    setRoot(new GuiFrame());
}

GuiBattleResult::~GuiBattleResult() {
    Printer::GetInstance()->Print(3, "~GuiBattleResult() 0x%016llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    // The share menu is created with auto destroy off, so it has to be destroyed here if the
    // screen goes away while the menu still exists.
    if (shareMenu_) getGuiManager()->destroyProduct(shareMenu_->getId(), true);
}

// --- Formatting -------------------------------------------------------------------------

void GuiBattleResult::formatTime(char* out, std::size_t size, std::int32_t ms) {
    // Zero and negative times share one text, which also keeps minus signs out of the divisions
    // below.
    if (ms <= 0) {
        std::snprintf(out, size, "00:00:00");
        return;
    }
    // 356400000 ms is 99 hours. The cap keeps the hours at two digits, so the text is 8 characters
    // and fits the 16 byte buffers of the callers.
    if (ms >= 356400000) {
        std::snprintf(out, size, "99:59:59");
        return;
    }
    // Each remainder drops the larger unit and the rest below a second is cut off: 3725999 ms
    // gives 1 hour, 125999 ms left gives 2 minutes, 5999 ms left gives 5 seconds, so "01:02:05".
    std::snprintf(out, size, "%02d:%02d:%02d", ms / 3600000, ms % 3600000 / 60000, ms % 60000 / 1000);
}

void GuiBattleResult::formatRowValue(char* out, std::size_t size, std::int32_t row, std::int32_t value) {
    // Row 0 holds hundredths, so 1234 reads "12.34"; row 1 is a plain whole number. Other rows
    // give an empty text, written only if the buffer has room for the terminator.
    if (row == 0)
        std::snprintf(out, size, "%0.2f", double(value) * 0.01);
    else if (row == 1)
        std::snprintf(out, size, "%d", value);
    else if (size > 0)
        out[0] = '\0';
}

// Kind 1 is an added amount and any other kind a factor: 1.5 gives "+1.5" or "x1.5", followed by
// the matching menu text, or by nothing if that text is null.
void GuiBattleResult::formatBonusText(char* out, std::size_t size, std::int32_t kind, float value) {
    GuiString text;
    text.set(kind == 1 ? "$result_bonus00" : "$result_bonus01");
    std::snprintf(out, size, "%c%0.1f %s", kind == 1 ? '+' : 'x', double(value), text.text() ? text.text() : "");
}

// Value of a running counter at its elapsed time, going in a straight line from start to target.
// It changes nothing, so it can be called at any point.
std::int32_t GuiBattleResult::counterValue(const Counter& c) {
    // A negative elapsed time is a delay still running, and the start value stands until it is
    // over.
    if (c.elapsed < 0.0f) return c.start;
    // A counter with no duration counts as finished, which also avoids a division by zero.
    const double t = c.duration > 0.0f ? double(c.elapsed) / double(c.duration) : 1.0;
    if (t >= 1.0) return c.target;
    // Fractions are cut toward zero: from 0 to 5 at half the duration gives 2.5, shown as 2. The
    // exact target comes from the test above, not from this formula.
    const double v = std::trunc(double(c.start) * (1.0 - t) + double(c.target) * t);
    // Converting a double outside the range of the integer type is undefined in C++, so both ends
    // are clamped before the cast.
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return std::int32_t(v);
}

// Applies to mode 0 only and needs the config database to be present. While it holds,
// buildSummary() hides the points value, sets its target to 0 and uses rank 0.
bool GuiBattleResult::isScoringOff() const {
    return mode_ == 0 && db::hasDatabaseConfig() && db::getConfigFlag(22);
}

// --- Building ---------------------------------------------------------------------------

GuiComponent* GuiBattleResult::addPart(GuiComponent* parent, std::int32_t partId, float x, float y) {
    // Creates a part, places it and appends it to the parent if there is one. The result is not
    // null even when the part can't be created, so callers use it without a test; label lookups
    // inside an empty frame just have to cope with finding nothing.
    GuiResourceProvider* provider = getProvider();
    GuiActionObject* tree = provider ? provider->createParts(partId) : nullptr;
    GuiComponent* part = tree ? tree->asComponent() : nullptr;
    if (!part) {
        // Missing in the resource: an empty frame keeps the page's order and flow.
        delete tree;
        part = new GuiFrame();
        part->partsId = partId;
    }
    part->position = Vector(x, y, 0.0f, 1.0f);
    part->flags |= kObjectDirty;
    if (parent) parent->appendChild(part);
    return part;
}

// Sets a label found by its part id. A text starting with '$' goes through set() as a menu text
// id, anything else through copyFrom() as literal text, and null becomes an empty text. Returns
// null and stores nothing if the label is not there.
GuiLabel* GuiBattleResult::setLabel(GuiActionObject* within, std::int32_t labelPart, const char* text) {
    GuiLabel* label = labelOf(GuiActionObject::findById(within, labelPart));
    if (!label) return nullptr;
    // Each text gets its own entry in texts_, which holds it beyond this call. The build steps use
    // this once per label; the counters, which change on every update, have their own strings in
    // counterTexts_.
    GuiString& s = texts_.emplace_back();
    if (text && text[0] == '$')
        s.set(text);
    else
        s.copyFrom(text ? text : "");
    label->textId = s.text();
    return label;
}

// The title and the button bar are two parts each, held by one frame so that they slide as one.
GuiComponent* GuiBattleResult::buildTitle(GuiComponent* parent, const char* title, std::int32_t difficulty) {
    auto* holder = new GuiFrame();
    parent->appendChild(holder);
    GuiComponent* difficultyPart = addPart(holder, 153, 640, 46);
    // A difficulty out of range shows the normal title rather than reading past the table.
    const char* id = kDifficultyTitles[difficulty >= 0 && difficulty <= 2 ? difficulty : 1];
    GuiActionObject* first = difficultyPart->getFirstChild();
    GuiLabel* label = labelOf(difficultyPart);
    // The label may be the part itself or one of its direct children. The first one found wins,
    // and deeper levels are not searched.
    for (GuiActionObject* o = first; !label && o; o = o->getNextSibling()) label = labelOf(o);
    if (label) {
        GuiString& s = texts_.emplace_back();
        s.set(id);
        label->textId = s.text();
        // Only the easy title in this language is shrunk to three quarters and moved up by 2. The
        // dirty flag must follow, since the fields are written directly.
        if (difficulty == 0 && language() == kLanguageSpanish) {
            label->position.y -= 2.0f;
            label->scaleX = label->scaleY = 0.75f;
            label->textureOffsetU = 0.0f;
            label->textureOffsetV = 32.0f;
            label->flags |= kObjectDirty;
        }
    }
    GuiComponent* heading = addPart(holder, 8, -230, 50);
    setLabel(heading, 152, title);
    setLabel(heading, 150, title);
    return holder;
}

// Builds the bar and, if label is given, hands back its text label, which can be null. The summary
// keeps that label so that onRetryAnswered() can hide it; the rewards page passes null.
GuiComponent* GuiBattleResult::buildButtonBar(GuiComponent* parent, const char* text, GuiLabel** label) {
    auto* holder = new GuiFrame();
    parent->appendChild(holder);
    addPart(holder, 155, 640, 676);
    GuiComponent* bar = addPart(holder, 0, -350, 630);
    GuiLabel* shown = labelOf(bar);
    for (GuiActionObject* o = bar->getFirstChild(); !shown && o; o = o->getNextSibling()) shown = labelOf(o);
    if (shown) {
        GuiString& s = texts_.emplace_back();
        s.set(text);
        shown->textId = s.text();
    }
    if (label) *label = shown;
    return holder;
}

// Fills the record and sets two flags the build depends on: valid_ tells whether a record could be
// copied, built_ whether there is a summary page. It must run before the other build steps.
void GuiBattleResult::readResult(db::DatabaseBattleResult* result) {
    result->reset();
    db::DatabaseBattleResultManager* manager = db::DatabaseBattleResultManager::instance();
    valid_ = manager && manager->copyPreviousResult(result);
    if (valid_) {
        // In mode 0 a valid record without a score name leaves built_ as it was, so no summary is
        // made on its account and open() can start directly on the rewards.
        if (!result->scoreName.isEmpty()) {
            shareTime_ = result->resultTimeMs;
            sharePoints_ = result->score;
            // The name field need not end in a zero, so it is copied into a buffer one byte longer
            // that starts out zeroed. The same pattern is used wherever a FixedName is read as
            // text.
            char name[FixedName::kSize + 1] = {};
            std::memcpy(name, result->scoreName.chars, FixedName::kSize);
            shareName_.copyFrom(name);
            built_ = true;
        }
    } else {
        // Reset again, because the build steps still read fields such as the difficulty and the
        // drop count, and a failed copy should leave nothing behind in them.
        result->reset();
        debugPrintf("GuiBattleResult : invalidBattleResult\n");
        reportDebugError(nullptr, "GuiBattleResult", 368, 10, "バトルリザルトデータが不正");
        shareTime_ = sharePoints_ = kInvalidShareValue;
        shareName_.copyFrom("VS Test");
        built_ = true;
    }
    // Modes 1 and 2 consist of the summary alone, so they need it even if the record has no name.
    if (mode_ != 0) built_ = true;
}

void GuiBattleResult::buildSummary(const db::DatabaseBattleResult& result) {
    GuiComponent* root = getRoot();
    // The picture set behind both pages.
    if (!background_) {
        background_ = new ShopBgInfo();
        root->appendChild(background_);
        background_->requestBackground(kBackgroundKind);
    }
    summaryFrame_ = new GuiFrame();
    root->appendChild(summaryFrame_);
    const bool scoringOff = isScoringOff();
    const bool share = api::isSnsPostAvailable();
    // The index in summary_ is the order in which updateActive() lets the components settle, while
    // the order of the addPart() calls is the order in the tree. The button bar is therefore
    // created second but stored last.
    summary_[0] = buildTitle(summaryFrame_, "$result_title08", result.difficulty);
    // The button text depends on two things: whether the mode offers a retry and whether sharing
    // is available right now.
    const char* buttons = mode_ == 2 ? (share ? "$result_but_02" : "$result_but_03")
                                     : (share ? "$result_but_01" : "$result_but_00");
    summary_[6] = buildButtonBar(summaryFrame_, buttons, &buttonLabel_);

    // Battle name.
    summary_[1] = addPart(summaryFrame_, 428, 640, 110);
    if (valid_) {
        char name[FixedName::kSize + 1] = {};
        std::memcpy(name, result.scoreName.chars, FixedName::kSize);
        setLabel(summary_[1], 434, name[0] ? name : "");
    } else {
        setLabel(summary_[1], 434, "VS");
    }
    // Time.
    summary_[2] = addPart(summaryFrame_, 407, 1900, 208);
    setLabel(summary_[2], 415, "$result_title09");
    char time[16] = {};
    formatTime(time, sizeof time, valid_ ? result.resultTimeMs : 0);
    setLabel(summary_[2], 426, time);
    // Points.
    summary_[3] = addPart(summaryFrame_, 370, 740, 240);
    if (scoringOff) setLabel(summary_[3], 435, "$result_07");
    setLabel(summary_[3], 425, "$result_title02");
    pointsLabel_ = labelOf(GuiActionObject::findById(summary_[3], 371));
    counterLabels_[kCounterPoints] = pointsLabel_;
    // An invalid record shows a fixed value; otherwise the points count up to the score, or to 0
    // when scoring is off.
    counters_[kCounterPoints].target = !valid_ ? kInvalidPoints : (scoringOff ? 0 : result.score);
    setCounterLabel(kCounterPoints);
    if (pointsLabel_ && scoringOff) pointsLabel_->setHidden(true);
    // Rank.
    summary_[4] = new GuiFrame();
    summaryFrame_->appendChild(summary_[4]);
    GuiComponent* rankTitle = addPart(summary_[4], 157, -370, 300);
    setLabel(rankTitle, 163, "$result_title04");
    addPart(summary_[4], 203, 640, 352);
    // Without a valid, scored result the rank is 0. splitRank() then turns the rank into the tier,
    // which picks the star part, and the number of stars.
    const std::int32_t rank = valid_ && !scoringOff ? result.grade : 0;
    db::splitRank(&tier_, &stars_, rank);
    const std::int32_t starPart = tier_ == 1 ? 255 : (tier_ == 2 ? 270 : 306);
    // Five places are filled at x 240, 440, 640, 840 and 1040, each with a base and a star on top.
    // Stars beyond the rank are hidden and their bases stay visible; an earned star hides its base
    // when it is revealed.
    for (std::int32_t i = 0; i < kStars; ++i) {
        starBases_[i] = addPart(summary_[4], 225, 240.0f + 200.0f * float(i), 396);
        starParts_[i] = addPart(summary_[4], starPart, 240.0f + 200.0f * float(i), 396);
        if (i >= stars_) starParts_[i]->setHidden(true);
    }
    // Best points.
    summary_[5] = addPart(summaryFrame_, 370, 740, 460);
    setLabel(summary_[5], 425, "$result_title10");
    bestLabel_ = labelOf(GuiActionObject::findById(summary_[5], 371));
    counterLabels_[kCounterBest] = bestLabel_;
    counters_[kCounterBest].target = valid_ ? result.bestScore : kInvalidPoints;
    setCounterLabel(kCounterBest);
    // New record.
    if (valid_ && result.newRecord) {
        newRecord_ = addPart(summaryFrame_, 382, 1320, 500);
        setLabel(newRecord_, 378, "$result_title11");
    }
}

void GuiBattleResult::buildRewards(const db::DatabaseBattleResult& result) {
    GuiComponent* root = getRoot();
    rewardsFrame_ = new GuiFrame();
    root->appendChild(rewardsFrame_);
    // In a death zone battle the drop heading and both reward rows get an extra text with the
    // bonus that applies there.
    const bool deathZone = isDeathZoneBattle();
    const db::BattleConstants constants;
    rewards_[1] = addPart(rewardsFrame_, 164, 1080, 150);
    setLabel(rewards_[1], 170, "$result_title01");
    rewards_[0] = buildTitle(rewardsFrame_, "$result_title00", result.difficulty);
    // Capped so that the notices in updateFlow() do not index past the record's list.
    extinctCount_ = result.getExtinctCount() < db::kBattleExtinctCount ? result.getExtinctCount()
                                                                        : db::kBattleExtinctCount;
    // The empty frame carries the default in and out actions: it only paces the page.
    rewards_[3] = new GuiFrame();
    rewardsFrame_->appendChild(rewards_[3]);
    rewards_[4] = buildButtonBar(rewardsFrame_, "$result_but_00", nullptr);
    rewards_[2] = addPart(rewardsFrame_, 391, 1080, 300);
    setLabel(rewards_[2], 399, "$btl_mtxt_03");
    if (deathZone) {
        char bonus[64] = {};
        formatBonusText(bonus, sizeof bonus, 0, constants.getDZItmDrpRate());
        setLabel(rewards_[2], 438, bonus);
    }
    buildDropSlots(result);

    // The row number is also the counter index, so counters_[0] and counters_[1] belong to these
    // rows. The rows are kept outside rewards_, and every step that slides or skips the page has
    // to handle them as well.
    for (std::int32_t row = 0; row < 2; ++row) {
        rows_[row] = addPart(rewardsFrame_, 181, 630, row == 0 ? 160.0f : 210.0f);
        if (row == 0) {
            char id[16] = {};
            std::snprintf(id, sizeof id, "$result_%02d", 1);
            setLabel(rows_[row], 400, id);
        } else {
            setLabel(rows_[row], 400, "$result_08");
        }
        if (deathZone) {
            char bonus[64] = {};
            if (row == 0) {
                const std::int32_t scale = db::getGpUnit();
                // A unit of 0 gives a bonus of 0 instead of dividing by it.
                formatBonusText(bonus, sizeof bonus, 1, float(scale != 0 ? constants.getDZGpAdd() / scale : 0));
            } else {
                formatBonusText(bonus, sizeof bonus, 0, constants.getDZDovinRate());
            }
            setLabel(rows_[row], 437, bonus);
        }
        Counter& c = counters_[row];
        // The target of row 0 is in hundredths, as formatRowValue() expects; that of row 1 is a
        // whole number.
        c.target = row == 0 ? (valid_ ? result.percent : kInvalidGp) : (valid_ ? result.dovin : kInvalidDovin);
        rowLabels_[row] = labelOf(GuiActionObject::findById(rows_[row], 202));
        counterLabels_[row] = rowLabels_[row];
        setCounterLabel(row);
    }
}

void GuiBattleResult::buildDropSlots(const db::DatabaseBattleResult& result) {
    // The record never stores more than 16 drops; a count claiming more reads as 16.
    std::int32_t drops = result.getDropCount();
    if (drops > db::kBattleDropCount) drops = db::kBattleDropCount;
    if (drops < 0) drops = 0;
    // Too many drops are reported but do not stop the page: the slots are filled in order and the
    // rest is not shown.
    if (drops > kDropSlots)
        reportDebugError(nullptr, "GuiBattleResult", 822, 19, "ドロップアイテム種別がひょうじ枠数を超えています(%d)",
                         int(drops));
    // The cursor runs on across slots, so skipped drops leave no gap. With a first drop of count 0
    // and a second of count 2, slot 0 shows the second one.
    std::int32_t cursor = 0;
    for (std::int32_t k = 0; k < kDropSlots; ++k) {
        dropSlots_[k] = addPart(rewardsFrame_, 319, 790, 308.0f + 26.0f * float(k));
        while (cursor < drops) {
            const db::BattleDrop& drop = result.getDrop(cursor++);
            char name[FixedName::kSize + 1] = {};
            std::memcpy(name, drop.item.chars, FixedName::kSize);
            // A drop without a name is passed over, and the loop tries the next one for the same
            // slot.
            if (name[0] == '\0') continue;
            const db::ItemRef item(drop.item);
            char text[64] = {};
            if (item.itemRecord())
                item.getDisplayName(text, sizeof text);
            else
                std::snprintf(text, sizeof text, "%s", name);
            // Items of kind 4 are also queued for a notice after the page has appeared, up to
            // kItemNotices. This comes before the test for a zero count, so the notice does not
            // depend on the drop getting a slot.
            if (item.itemRecord() && item.getKind() == 4 && itemNoticeCount_ < kItemNotices) {
                ItemNotice& notice = itemNotices_[itemNoticeCount_++];
                std::snprintf(notice.text, sizeof notice.text, "%s", text);
                notice.item = drop.item;
                notice.count = drop.count;
            }
            if (drop.count == 0) continue;
            GuiComponent* slot = dropSlots_[k];
            GuiLabel* nameLabel = labelOf(GuiActionObject::findById(slot, 327));
            GuiLabel* iconLabel = labelOf(GuiActionObject::findById(slot, 329));
            char icon[16] = {};
            // Kind 5 uses a marked icon, and name and icon are tinted if the item has an ability:
            // the first colour becomes 255, 255, 220 and the second 220, 220, 96. Without one both
            // stay white.
            if (item.getKind() == 5) {
                item.getDisplayName(text, sizeof text);
                util::makeMarkedIcon(icon, item.getIconKind(), item.hasAbility(), true);
                const bool ability = item.hasAbility();
                for (GuiLabel* l : {nameLabel, iconLabel}) {
                    if (!l) continue;
                    const std::uint8_t main[4] = {255, 255, ability ? std::uint8_t(220) : std::uint8_t(255), 255};
                    const std::uint8_t second[4] = {ability ? std::uint8_t(220) : std::uint8_t(255),
                                                    ability ? std::uint8_t(220) : std::uint8_t(255),
                                                    ability ? std::uint8_t(96) : std::uint8_t(255), 255};
                    std::memcpy(l->colors[0], main, 4);
                    std::memcpy(l->colors[1], second, 4);
                }
            } else {
                util::makeIconGlyph(icon, item.getIconKind());
            }
            setLabel(slot, 327, text);
            setLabel(slot, 329, icon);
            char count[8] = {};
            std::snprintf(count, sizeof count, "%2d", int(drop.count));
            setLabel(slot, 328, count);
            // One drop per slot. If the drops run out first, the slot keeps its part with no text
            // set.
            break;
        }
    }
}

void GuiBattleResult::build() {
    db::DatabaseBattleResult result;
    readResult(&result);
    // The summary is built only if readResult() asked for it, while the rewards are built in all
    // modes. Without a summary its pointers stay unset, which is why later steps test them.
    if (built_) buildSummary(result);
    buildRewards(result);
    adoptRootTree();
    setFlags(kFlagFocusable, true);
    // The state is set first so that close() skips its own clean-up: it would hide the components,
    // and nothing here shows them again.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    // Registered last, once the tree is complete and has had its first update.
    getGuiManager()->addProduct(this);
}

// --- Opening, closing -------------------------------------------------------------------

void GuiBattleResult::open(bool, bool withInput) {
    // Starts the sound, the slides and the flow. With a summary the flow begins at 0 on page 0;
    // without one it jumps to 3 on page 1, as if the summary had already left.
    setState(kActive);
    GuiManager* manager = getGuiManager();
    manager->playSE(mode_ == 2 ? kSoundOpenRewards : kSoundOpen);
    if (mode_ == 0) {
        // The party's HP beside the result, in its result layout (the field takes its own back).
        if (GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow()) {
            hp->setLayout(kHpResultLayout);
            hp->open(false, true);
        }
    }
    // After a battle the manager's routine hands the input over as it opens the screen.
    if (mode_ != 0 || withInput) manager->setFocusProduct(this, false);
    if (built_) {
        flow_ = 0;
        page_ = 0;
        slideSummary(true);
    } else {
        flow_ = 3;
        page_ = 1;
        slideRewards();
    }
}

void GuiBattleResult::close(bool immediate) {
    // A screen that was created but not opened has no HP window to close and must keep its
    // components visible for open().
    if (stateByte() != kCreatedClosed) {
        if (mode_ == 0) closeHpWindow();
        hideComponents();
    }
    GuiProduct::close(immediate);
}

void GuiBattleResult::hideComponents() {
    for (GuiComponent* c : summary_)
        if (c) c->setHidden(true);
    for (GuiComponent* c : rewards_)
        if (c) c->setHidden(true);
}

void GuiBattleResult::closeHpWindow() {
    // The window is looked up by id each time instead of being remembered, so it may already be
    // gone. One that is closing or closed is left alone.
    GuiManager* manager = getGuiManager();
    GuiProduct* hp = manager->findProduct(manager->getHpQvtWindowId(), false);
    if (hp && hp->stateByte() != kClosing && hp->stateByte() != kClosed) hp->close(false);
}

bool GuiBattleResult::hpWindowGone() const {
    GuiManager* manager = getGuiManager();
    GuiProduct* hp = manager->findProduct(manager->getHpQvtWindowId(), false);
    // Both a window that no longer exists and one that has finished closing count as gone, so
    // waiting on this also ends in modes that opened none.
    return !hp || hp->stateByte() == kClosed;
}

// --- Slides -----------------------------------------------------------------------------

void GuiBattleResult::playSlideAction(bool in, GuiActionObject* component, float delayFrames) {
    if (!component) return;
    const std::uint32_t played = in ? kActionIn : kActionOut;
    // The opposite actions are stopped first so that a part is not moved in and out at once when a
    // slide starts while another still runs.
    if (in) {
        component->stopAction(kActionOut);
        component->stopAction(kActionOut2);
    } else {
        component->stopAction(kActionIn);
        component->stopAction(kActionLoop);
    }
    component->playAction(played);
    // The delay is a negative start time in milliseconds: 30 frames at 60 a second start the
    // action at -500, and it reaches 0 half a second later. updateStars() relies on this sign.
    component->setActionTime(played, -(delayFrames / 60.0f * 1000.0f));
}

void GuiBattleResult::slideSummary(bool in) {
    for (std::int32_t i = 0; i < kSummaryComponents; ++i)
        if (i != kRankPosition) playSlideAction(in, summary_[i], in ? kSummaryIn[i] : kSummaryOut[i]);
    // The pieces of the rank frame share the frame's delay, except for stars and bases, which are
    // recognised by pointer and started below.
    GuiComponent* rank = summary_[kRankPosition];
    if (rank) {
        // The rank frame's own pieces; the stars keep their own delays.
        for (GuiActionObject* o = rank->getFirstChild(); o; o = o->getNextSibling()) {
            bool isStar = false;
            for (std::int32_t i = 0; i < kStars; ++i) isStar = isStar || o == starParts_[i] || o == starBases_[i];
            if (!isStar) playSlideAction(in, o, in ? kSummaryIn[kRankPosition] : kSummaryOut[kRankPosition]);
        }
    }
    for (std::int32_t i = 0; i < kStars; ++i) {
        const float delay = in ? kStarIn[i] : kStarOut;
        if (GuiComponent* base = starBases_[i]) {
            base->stopAction(in ? kActionOut : kActionIn);
            base->playAction(in ? kActionIn : kActionOut);
            base->setActionTime(in ? kActionIn : kActionOut, -(delay / 60.0f * 1000.0f));
        }
        if (GuiComponent* s = starParts_[i]) {
            // Started without a delay, then moved back to the star's own start time. The third
            // star waits 140 frames, about 2333 ms.
            playSlideAction(in, s, 0.0f);
            s->setActionTime(in ? kActionIn : kActionOut, -(delay / 60.0f * 1000.0f));
        }
    }
}

void GuiBattleResult::slideRewards() {
    for (std::int32_t i = 0; i < kRewardsComponents; ++i) playSlideAction(true, rewards_[i], kRewardsIn[i]);
    for (std::int32_t row = 0; row < 2; ++row) {
        playSlideAction(true, rows_[row], kRowDelayFrames);
        // The counter gets the same delay as its row, so the number stays at its start value until
        // the row begins to move.
        counters_[row].elapsed = -(kRowDelayFrames / 60.0f * 1000.0f);
    }
    for (GuiComponent* slot : dropSlots_) playSlideAction(true, slot, kDropSlotIn);
}

GuiComponent* GuiBattleResult::pageComponent(std::int32_t page, std::int32_t index) const {
    // Any page other than 0 means the rewards. An index out of range gives null, which
    // updateActive() treats as a component that is already done.
    if (page == 0) return index >= 0 && index < kSummaryComponents ? summary_[index] : nullptr;
    return index >= 0 && index < kRewardsComponents ? rewards_[index] : nullptr;
}

// --- Update -----------------------------------------------------------------------------

void GuiBattleResult::setCounterLabel(std::int32_t index) {
    GuiLabel* label = counterLabels_[index];
    if (!label) return;
    char text[32] = {};
    const std::int32_t value = counterValue(counters_[index]);
    // The two lowest counter indices equal the reward row numbers, so the index can be passed on
    // as the row.
    if (index == kCounterGp || index == kCounterDovin)
        formatRowValue(text, sizeof text, index, value);
    else
        std::snprintf(text, sizeof text, "%d", value);
    // The same string is refilled on each update and the label is pointed at its text again, as
    // the text may have moved.
    counterTexts_[index].copyFrom(text);
    label->textId = counterTexts_[index].text();
}

void GuiBattleResult::updateCounters(float ms) {
    // The share menu is only watched here. Once it has closed it is destroyed, and clearing the
    // pointer lets canOpenSubWindow() allow a new one.
    if (shareMenu_ && shareMenu_->stateByte() == kClosed) {
        getGuiManager()->destroyProduct(shareMenu_->getId(), false);
        shareMenu_ = nullptr;
    }
    for (std::int32_t row = 0; row < 2; ++row) {
        if (!rows_[row]) continue;
        Counter& c = counters_[row];
        // Elapsed time stops at the duration, so a finished counter keeps returning its target.
        c.elapsed = c.elapsed + ms < c.duration ? c.elapsed + ms : c.duration;
        setCounterLabel(row);
    }
    for (std::int32_t index : {kCounterPoints, kCounterBest}) {
        if (!counterLabels_[index]) continue;
        Counter& c = counters_[index];
        c.elapsed = c.elapsed + ms < c.duration ? c.elapsed + ms : c.duration;
        setCounterLabel(index);
    }
}

// Jumps two counters to their end and writes the labels at once, so the final values are on screen
// before the page moves or the skip ends.
void GuiBattleResult::finishCounters(std::int32_t first, std::int32_t second) {
    counters_[first].elapsed = counters_[first].duration;
    counters_[second].elapsed = counters_[second].duration;
    setCounterLabel(first);
    setCounterLabel(second);
}

// The last component is the button bar, so the player's input starts to count when the bar has
// settled.
bool GuiBattleResult::isSummaryAppearing() const { return progress_[0] < kSummaryComponents - 1; }

// Share menu and retry question exclude each other, and both need the summary at rest in flow_ 1.
bool GuiBattleResult::canOpenSubWindow() const { return flow_ == 1 && !shareMenu_ && retryId_ < 0; }

void GuiBattleResult::update(float ms) {
    if (stateByte() != kCreatedClosed) {
        updateCounters(ms);
        updateFlow();
    }
    GuiProduct::update(ms);
    // The call gets the state noted at the end of the previous update, so seenState_ may be
    // refreshed only after it.
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
}

void GuiBattleResult::updateFlow() {
    GuiManager* manager = getGuiManager();
    // Steps: 0 summary appears, 1 waits for the player, 2 summary leaves, 3 rewards appear, 4 and
    // 5 show notices, 6 and 7 pass one update each, 8 waits for the player, 10 and 11 close, 12 is
    // the end. Steps without a case here are left through advance() or not at all.
    switch (flow_) {
    case 0:
        if (!isSummaryAppearing()) flow_ = 1;
        break;
    case 2:
        if (mode_ == 0) {
            if (summaryFrame_ && summaryFrame_->isAnyActionPlaying(0)) break;
            // With this battle flag set the screen ends after the summary and the rewards page is
            // not shown.
            const bool endsHere = db::testFieldBattleFlag(15);
            if (endsHere && (flags_ & kFlagShareOpened)) {
                // advance() began closing the HP window under the same flag; the snap is requested
                // only once that window is gone.
                if (!hpWindowGone()) break;
                api::requestSnap(8, 0, 0, -1);
            }
            if (endsHere) {
                close(false);
                flow_ = 12;
            } else {
                slideRewards();
                manager->playSE(kSoundOpenRewards);
                page_ = 1;
                flow_ = 3;
            }
        } else if (flags_ & kFlagRetry) {
            // A retry takes two passes: when the question window can no longer be found the
            // encounter animation starts and the id is cleared, and the next update closes the
            // screen at once.
            if (retryId_ >= 0) {
                if (manager->findProduct(retryId_, false)) break;
                retryId_ = -1;
                api::startBeforeEncountAnim(0, 3);
            } else {
                close(true);
                flow_ = 12;
            }
        } else if (!summaryFrame_ || !summaryFrame_->isAnyActionPlaying(0)) {
            close(false);
            flow_ = 12;
        }
        break;
    case 3:
        if (progress_[1] >= kRewardsComponents - 1) flow_ = 4;
        break;
    case 4:
        // One notice at a time: each pass waits until the previous one has gone. The same test in
        // the next step keeps the last of these apart from the first item notice.
        if (manager->isNoticeShown()) break;
        if (extinctIndex_ < extinctCount_) {
            // The result is read again: the notices show what the record holds now.
            db::DatabaseBattleResult result;
            db::DatabaseBattleResultManager* results = db::DatabaseBattleResultManager::instance();
            if (results && results->copyPreviousResult(&result) && extinctIndex_ < result.getExtinctCount()) {
                char name[FixedName::kSize + 1] = {};
                std::memcpy(name, result.getExtinctMonster(extinctIndex_).chars, FixedName::kSize);
                char text[256] = {};
                util::formatTextWithArg(text, sizeof text, "$augur_39", name);
                manager->createBattleStartMessage(11, 1000, text, 0, 4, true);
            }
            // Advances even when no name could be read, so a record that has changed cannot hold
            // the flow here.
            ++extinctIndex_;
        }
        if (extinctIndex_ >= extinctCount_) flow_ = 5;
        break;
    case 5:
        if (manager->isNoticeShown()) break;
        if (itemNoticeIndex_ < itemNoticeCount_) {
            const ItemNotice& notice = itemNotices_[itemNoticeIndex_++];
            char text[256] = {};
            api::formatItemGetText(text, sizeof text, notice.item.chars, notice.count);
            IGuiFieldInterface* field = fieldInterface();
            // An item a quest asks for gets its own message type. Without a field interface the
            // ordinary one is used.
            const bool wanted = field && field->isItemWantedByQuest(notice.item.chars);
            manager->createBattleStartMessage(wanted ? 12 : 15, 1000, text, 0, 4, true);
        }
        if (itemNoticeIndex_ >= itemNoticeCount_) flow_ = 6;
        break;
    case 6:
    case 7:
        ++flow_;
        break;
    case 10:
        // After sharing, the components are hidden and the HP window is closed first, and the next
        // step waits for that before it requests the snap. Otherwise the screen closes directly.
        if (flags_ & kFlagShareOpened) {
            closeHpWindow();
            hideComponents();
            flow_ = 11;
        } else {
            close(false);
            flow_ = 12;
        }
        break;
    case 11:
        if (!hpWindowGone()) break;
        api::requestSnap(8, 0, 0, -1);
        close(false);
        flow_ = 12;
        break;
    default:
        break;
    }
}

void GuiBattleResult::updateStars() {
    // With no stars there is nothing to wait for, so the rank counts as done as soon as the
    // component before it is.
    if (stars_ <= 0) {
        if (progress_[0] == kRankPosition - 1) progress_[0] = kRankPosition;
        return;
    }
    GuiManager* manager = getGuiManager();
    for (std::int32_t i = 0; i < stars_; ++i) {
        GuiComponent* s = starParts_[i];
        if (!s) continue;
        if (!revealed_[i]) {
            // Due once its in action has passed its delay (or it has none to wait on).
            if (s->isActionPlaying(kActionIn) && s->getActionTime(kActionIn) <= 0.0f) continue;
            revealed_[i] = true;
            // The closing sound needs at least three stars: with three, the first two play the
            // normal sound and the third the closing one, while with two both play the normal one.
            manager->playSE(i == stars_ - 1 && stars_ >= 3 ? kSoundLastStar : kSoundStar);
            if (starBases_[i]) starBases_[i]->setHidden(true);
        } else if (!looping_[i] && !s->isAnyActionPlaying(kActionIn)) {
            looping_[i] = true;
            s->stopAction(kActionIn);
            s->playAction(kActionLoop);
            // The last star decides when the rank is done. Progress is only raised, so a late star
            // cannot pull the page back.
            if (i == stars_ - 1 && progress_[0] < kRankPosition) progress_[0] = kRankPosition;
        }
    }
}

void GuiBattleResult::updateActive(float) {
    const std::int32_t count = page_ == 0 ? kSummaryComponents : kRewardsComponents;
    // A reference, so when updateStars() changes progress_[0] the tests below see the new value in
    // the same pass.
    std::int32_t& progress = progress_[page_];
    for (std::int32_t i = 0; i < count; ++i) {
        if (i <= progress) continue;
        if (page_ == 0 && i == kRankPosition) {
            if (progress == kRankPosition - 1) updateStars();
            // Stops here until the stars are done, so the best points and the button bar do not
            // settle before them.
            if (progress < kRankPosition) break;
            continue;
        }
        GuiComponent* c = pageComponent(page_, i);
        // Components settle strictly in order: one that still slides in holds back those after it,
        // even if they have finished. A missing one counts as done.
        if (c && c->isAnyActionPlaying(kActionIn)) break;
        if (c) {
            c->stopAction(kActionIn);
            c->playAction(kActionLoop);
        }
        progress = i;
    }
    // Stars still to loop after the page has gone on.
    if (page_ == 0 && progress >= kRankPosition) updateStars();
}

// --- Input ------------------------------------------------------------------------------

void GuiBattleResult::HidListener::onInput(std::uint32_t hidId, GuiProduct* product) {
    // The accessor gives null for a product that is not this screen, so the cast is made only for
    // the right type.
    auto* screen = product ? static_cast<GuiBattleResult*>(product->getAccessor(kAccessBattleResult)) : nullptr;
    if (!screen) return;
    io::Hid* hid = io::getHid();
    io::PadState* pad = hid && hidId >= kFirstPadHidId ? hid->pads[hidId - kFirstPadHidId] : nullptr;
    if (!pad) return;
    const std::uint32_t pressed = getGuiManager()->maskInput(pad->pressed);
    // One call performs one action: confirm goes before cancel, and cancel before share.
    if (pressed & io::confirmButtonMask)
        screen->onDecide();
    else if (pressed & io::cancelButtonMask)
        screen->onCancel();
    else if (pressed & kButtonShare)
        screen->openSnsMenu();
}

void GuiBattleResult::onDecide() {
    if (mode_ != 2) {
        advance();
        return;
    }
    // The question can be asked only while the summary is at rest; presses during the slide have
    // no effect.
    if (flow_ != 1 || !canOpenSubWindow()) return;
    const std::int32_t id = api::createYesNoScreen("$result_mes_00");
    auto* window = dynamic_cast<GuiMessageWindow*>(getGuiManager()->findProduct(id, false));
    if (!window) return;
    window->setCommandListener(&gBossListener);
    // The shared listener finds its way back to this screen through the user data, so this must be
    // set before the window can be answered.
    window->setUserData(this);
    window->setDrawLayer(2);
    window->open(false, true);
    // From here on the id blocks a second question and the share menu, and updateFlow() uses it to
    // wait for the window to go.
    retryId_ = id;
}

void GuiBattleResult::onCancel() {
    // Mode 0 has to be left with confirm; in the other modes cancel moves on without setting the
    // retry flag.
    if (mode_ != 0) advance();
}

void GuiBattleResult::advance() {
    GuiManager* manager = getGuiManager();
    // Acts only in steps 1, 3 and 8. Presses in other steps are ignored, so a slide out or a
    // notice can't be skipped.
    switch (flow_) {
    case 1:
        if (flags_ & kFlagRetry) {
            // The score list's menu scene takes over; the main menu's own indicators wait for
            // its host screen.
        } else {
            finishCounters(kCounterPoints, kCounterBest);
            slideSummary(false);
            if (db::testFieldBattleFlag(15)) closeHpWindow();
            manager->playSE(kSoundAdvance);
        }
        flow_ = 2;
        break;
    case 3: {
        bool skipped = false;
        // One press settles all components still to come. Progress ends at the last index, and the
        // next updateFlow() moves on to the notices.
        for (std::int32_t i = progress_[1] + 1; i < kRewardsComponents; ++i) {
            GuiComponent* c = rewards_[i];
            if (c && c->isAnyActionPlaying(kActionIn)) {
                c->stopAction(kActionIn);
                c->playAction(kActionLoop);
                skipped = true;
            }
            progress_[1] = i;
            if (i == 1) finishCounters(kCounterGp, kCounterDovin);
        }
        // The rows and slots outside the five components appear with them.
        for (GuiComponent* c : rows_)
            if (c && c->isAnyActionPlaying(kActionIn)) c->finishAction(kActionIn);
        for (GuiComponent* c : dropSlots_)
            if (c && c->isAnyActionPlaying(kActionIn)) c->finishAction(kActionIn);
        // The sound is played only if something was really cut short.
        if (skipped) manager->playSE(kSoundAdvance);
        break;
    }
    case 8:
        flow_ = 10;
        manager->playSE(kSoundAdvance);
        break;
    default:
        break;
    }
}

void GuiBattleResult::onRetryAnswered(GuiMessageWindow* window) {
    if (!window || window->cursorIndex() != 0) return;
    // The flag must be set before advance(), which then skips the slide out and the sound and
    // makes step 2 follow the retry path.
    flags_ |= kFlagRetry;
    if (buttonLabel_) buttonLabel_->setHidden(true);
    advance();
}

void GuiBattleResult::openSnsMenu() {
    if (!canOpenSubWindow() || !api::isSnsPostAvailable()) return;
    char time[16] = {};
    // The menu gets the time both as text and in milliseconds, from the values readResult() kept,
    // as the record itself is gone after build().
    formatTime(time, sizeof time, shareTime_);
    GuiProduct* menu = tarka::common::createScoreSnsMenu(shareName(), time, sharePoints_, shareTime_);
    if (!menu) return;
    // With auto destroy on, the menu could vanish while shareMenu_ still points to it. Off, it
    // stays until updateCounters() or the destructor removes it.
    menu->setFlags(kFlagAutoDestroy, false);
    menu->open(false, true);
    shareMenu_ = menu;
    getGuiManager()->playSE(kSoundShare);
}

std::int32_t GuiBattleResult::BossBattleCommandListener::onDecide(GuiProduct* screen) {
    // A product of another type or one without user data is ignored.
    auto* window = dynamic_cast<GuiMessageWindow*>(screen);
    auto* result = window ? static_cast<GuiBattleResult*>(window->userData()) : nullptr;
    if (result) result->onRetryAnswered(window);
    return 0;
}

// Cancel takes the same path, so the answer depends on the window's cursor index and not on the
// button pressed.
std::int32_t GuiBattleResult::BossBattleCommandListener::onCancel(GuiProduct* screen) { return onDecide(screen); }

}  // namespace vireo::gui
