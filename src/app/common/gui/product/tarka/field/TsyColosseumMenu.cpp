/*
 * Lists the bouts of one colosseum on a four-slot board and asks the player whether to enter.
 * update drives a state machine by at most one step a call: wait for the background, fill the
 * board, wait for the entrance action, take input, poll the question window, drop it, leave. The
 * button handlers act only in kInput; confirm opens the question, while cancel goes straight to
 * leaving. result_ stays -1 until the player accepts or cancels, and answering no returns to input
 * with it unchanged.
 */
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>

#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tarka/field/FieldLabelText.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundCancel = 3;
constexpr std::uint32_t kActionEntrance = 1;
// Word 8 is the last one fillList reads, so a record needs nine 4-byte words, 36 bytes.
constexpr std::uint32_t kRecordBytes = 36;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

// A text word of a bout record; offset 0 (no text given) is none.
const char* textAt(const ds::Datasheet* sheet, const std::uint8_t* record, std::uint32_t word) {
    const std::uint32_t offset = ds::readRecordWord(record, word);
    return offset != 0 ? sheet->text(offset) : nullptr;
}

class MyHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* page = dynamic_cast<TsyColosseumMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        if (page == nullptr || page->kind != TsyColosseumMenu::kScreenKind || !readMenuPad(hidId, &pressed, &moves)) return;
        // Confirm wins when both buttons are pressed in one call; directions have no use on this
        // page.
        if (pressed & io::confirmButtonMask)
            page->onDecide();
        else if (pressed & io::cancelButtonMask)
            page->onCancel();
    }
};

MyHidListener& hidListener() {
    static MyHidListener listener;
    return listener;
}

}  // namespace

std::int32_t planColosseumSlots(const ColosseumRow* rows, std::int32_t count, std::int32_t colosseum,
                                std::int32_t offeredRowId, ColosseumSlot slots[4]) {
    for (std::int32_t i = 0; i < 4; ++i) slots[i] = ColosseumSlot{};
    std::int32_t slot = 0;
    bool special = false;
    // Four ordinary bouts fill the board and stop the scan, so a special bout after them is not
    // reached.
    for (std::int32_t i = 0; i < count && slot <= 3; ++i) {
        const std::uint32_t packed = rows[i].packed;
        if (std::int32_t(packed & 0xFu) != colosseum) continue;
        special = (packed & TsyColosseumMenu::kSpecialBit) != 0;
        // A special bout goes to slot 1 whichever slot is next, and replaces an ordinary bout
        // already there.
        ColosseumSlot& s = slots[special ? 1 : slot];
        s = ColosseumSlot{};
        s.shown = true;
        s.special = special;
        s.row = i;
        // An offered row id of -1 marks each bout placed, not none.
        s.marked = offeredRowId == -1 || rows[i].rowId == offeredRowId;
        // The hours are packed above the four colosseum bits: start hour from bit 4, start minute
        // from bit 9, end hour from bit 15, end minute from bit 20. For example 0xA3D21 is
        // colosseum 1 with 18, 30, 20 and 0, printed as "18:30-20:00".
        if (!special)
            std::snprintf(s.hours, sizeof s.hours, "%02d:%02d-%02d:%02d", int(packed >> 4 & 0x1F), int(packed >> 9 & 0x3F),
                          int(packed >> 15 & 0x1F), int(packed >> 20 & 0x3F));
        if (special) break;
        ++slot;
    }
    // The slots past the bouts placed are hidden, but for a special bout in slot 1.
    for (std::int32_t i = slot; i < 4; ++i)
        if (!(special && i == 1)) slots[i] = ColosseumSlot{};
    return special ? 1 : slot;
}

// An owner that is no GuiMainMenu leaves mainMenu_ null: the page then leaves bars and header
// alone, but still hands owner_ over when it leaves.
TsyColosseumMenu::TsyColosseumMenu(GuiProduct* owner, std::int32_t colosseum, std::int32_t offeredRowId)
    : GuiProduct("#TsyColosseum"),
      owner_(owner),
      mainMenu_(dynamic_cast<GuiMainMenu*>(owner)),
      colosseum_(colosseum),
      offeredRowId_(offeredRowId) {
    Printer::GetInstance()->Print(3, "TsyColosseumMenu() 0x%08llx", addressOf(this));
    build();
}

TsyColosseumMenu::~TsyColosseumMenu() {
    Printer::GetInstance()->Print(3, "~TsyColosseumMenu() 0x%08llx", addressOf(this));
}

void TsyColosseumMenu::build() {
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepDrawOrder | kFlagKeepsRunning, true);
    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    setProvider(manager ? manager->getProvider(kResource) : nullptr);
    background_ = new ShopBgInfo();
    root->appendChild(background_);
    background_->requestBackground(kPictureSet);
    setState(kCreatedClosed);
    GuiProduct::close(true);
    // Set again so that the page starts from kCreatedClosed whatever the close did to the state.
    // The base update below is called by its qualified name, which keeps the page's state machine
    // from running during construction.
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    root->setOwnerProduct(this);
    if (mainMenu_) {
        mainMenu_->setTopBarVisible(false);
        mainMenu_->setBottomBarVisible(false);
    }
}

void TsyColosseumMenu::fillList() {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kSheet);
    const ds::Datasheet* bouts = sheet ? sheet->subSheet(1) : nullptr;
    // A sheet without its sub-sheets keeps its bouts in its own rows.
    if (bouts == nullptr) bouts = sheet;
    std::vector<ColosseumRow> rows;
    if (bouts != nullptr && bouts->hasBody()) {
        const std::int32_t count = bouts->getCount(false);
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint32_t size = 0;
            const std::uint8_t* record = bouts->body().getRowData(i, &size);
            // Skipped records are not kept as gaps, so an index into rows can differ from the
            // sheet's row index.
            if (record == nullptr || size < kRecordBytes) continue;
            ColosseumRow row;
            row.rowId = std::int32_t(ds::readRecordWord(record, 0));
            row.packed = ds::readRecordWord(record, 8);
            row.opponent = textAt(bouts, record, 1);
            row.text = textAt(bouts, record, 4);
            row.prize = textAt(bouts, record, 5);
            rows.push_back(row);
        }
    }
    // With no rows the count is 0 and all four slots come out hidden.
    planColosseumSlots(rows.data(), std::int32_t(rows.size()), colosseum_, offeredRowId_, slots_);
    // The slots hold indices into the local rows, so the board has to be filled before this
    // function returns.
    showSlots(rows.data());
}

// A part that is missing or is no label reaches showLabelText as null. keep points at the page's
// own string for that label, which lives as long as the page does.
void TsyColosseumMenu::setLabel(std::int32_t partsId, std::string* keep, const char* idOrText) {
    GuiActionObject* found = background_->findPart(partsId);
    GuiComponent* part = found ? found->asComponent() : nullptr;
    showLabelText(part ? part->asLabel() : nullptr, keep, idOrText);
}

// The board shows what the slots hold: a slot without a bout hides its ten parts.
void TsyColosseumMenu::showSlots(const ColosseumRow* rows) {
    setLabel(kTitlePart, &texts_[0], "$clsm_fix01");
    setLabel(kKeyGuidePart, &texts_[1], "$clsm_keyguide");
    const ds::Datasheet* specs = db::getResidentDatasheet(kSpecSheet);
    for (std::int32_t i = 0; i < 4; ++i) {
        const ColosseumSlot& s = slots_[i];
        const std::int32_t* parts = kSlotParts[i];
        // The title and key guide take the first two strings, then each slot takes seven: slot 2
        // has texts_[16] to texts_[22], and slot 3 ends at texts_[29], the last one.
        std::string* keep = &texts_[2 + i * 7];
        if (!s.shown) {
            for (std::int32_t p = 0; p < kSlotPartCount; ++p)
                if (GuiActionObject* part = background_->findPart(parts[p])) part->setHidden(true);
            continue;
        }
        const ColosseumRow& row = rows[s.row];
        setLabel(parts[kHours], &keep[0], s.special ? "$clsm_fix04" : s.hours);
        setLabel(parts[kText], &keep[1], row.text);
        // Without a prize text the buffer stays empty, and that empty string goes to the label.
        char prize[512] = {};
        if (row.prize) util::formatRewardText(prize, sizeof prize, FixedName::fromText(row.prize), false, false, true);
        setLabel(parts[kPrize], &keep[2], prize);
        setLabel(parts[kCaption], &keep[3], "$clsm_fix03");
        // Without the opponent's record the label keeps the board's own text.
        const std::uint8_t* spec = specs && row.opponent ? specs->findRecord(FixedName::fromText(row.opponent)) : nullptr;
        // The bout's opponent text is the name of a record in kSpecSheet; word 2 of that record is
        // the name shown.
        const char* name = spec ? textAt(specs, spec, 2) : nullptr;
        if (name) setLabel(parts[kOpponent], &keep[4], name);
        if (s.marked) {
            setLabel(parts[kMark1], &keep[5], "$clsm_fix02");
            setLabel(parts[kMark2], &keep[6], "$clsm_fix02");
        } else {
            for (const std::int32_t unmarked : {kUnmarked1, kUnmarked2})
                if (GuiActionObject* part = background_->findPart(parts[unmarked])) part->setHidden(true);
        }
    }
}

void TsyColosseumMenu::update(float ms) {
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    // seenState_ dates from the end of the last update, so a state change made between two updates
    // is reported as well.
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
    switch (state_) {
    case kAwaitBackground:
        // The board is filled a single time, so this must wait until the background's parts can be
        // found.
        if (!background_->isReady()) break;
        fillList();
        state_ = kEntrance;
        break;
    case kEntrance:
        if (!background_->isAnyActionPlaying(kActionEntrance)) state_ = kInput;
        break;
    case kAsking: {
        const std::int32_t choice = api::getSelectedItemIndexById(questionId_);
        // A negative choice means no answer yet. Index 0 is yes; a higher one, or a window closed
        // without an answer, leads back to kInput.
        if (choice >= 0) api::closeProduct(questionId_, false);
        if (choice == 0) {
            result_ = 0;
            nextState_ = kLeave;
            state_ = kDropQuestion;
        } else if (choice >= 1 || api::isProductClosed(questionId_)) {
            nextState_ = kInput;
            state_ = kDropQuestion;
        }
        break;
    }
    case kDropQuestion:
        // Closing may take several updates, so the window is destroyed only once it reports
        // closed. nextState_ then tells whether the page leaves or takes input again.
        if (api::isProductClosed(questionId_)) {
            api::destroyProduct(questionId_, false);
            questionId_ = -1;
            state_ = nextState_;
        }
        break;
    case kLeave:
        closeOrLeaveMainMenu(owner_, false);
        // Without an owner the page closes itself. kDone has no case in the switch, so leaving
        // happens once.
        if (owner_ == nullptr) close(false);
        state_ = kDone;
        break;
    default: break;
    }
    // Called after the switch, so the header follows a state entered in this same update.
    updateHeader();
}

void TsyColosseumMenu::onDecide() {
    // Outside kInput confirm is ignored, so a second press cannot open another window over the
    // first.
    if (state_ != kInput) return;
    char text[128] = {};
    GuiString question;
    question.set("$clsm_win01");
    if (const char* q = question.text()) std::snprintf(text, sizeof text, "%s", q);
    // The choices are added behind the question in the same 128-byte buffer.
    util::appendYesNoChoices(text, sizeof text);
    // Mode 4: the window tells an answer from a close; it stays open until the page closes it.
    questionId_ = api::openSystemWindowPlaced(FixedName::fromText("colosseumYesNo"), 0, 0, 20, 2, text, false, 0, 0.0f,
                                              4, 0, 1, 1);
    if (GuiManager* manager = getGuiManager())
        if (GuiProduct* window = manager->findProduct(questionId_, false)) {
            window->setDrawLayer(2);
            // The page polls the window by its id and destroys it itself in kDropQuestion, so the
            // window must not go away on its own.
            window->setFlags(kFlagAutoDestroy, false);
            window->setFlags(kFlagKeepsRunning, true);
            // Opened before it kept running, it was refused the pad while the menu pauses
            // the game: it asks for it again now.
            manager->setFocusProduct(window, false);
        }
    state_ = kAsking;
}

void TsyColosseumMenu::onCancel() {
    if (state_ != kInput) return;
    result_ = 1;
    // The next update does the leaving; until then no further button is taken.
    state_ = kLeave;
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCancel);
}

void TsyColosseumMenu::updateHeader() {
    if (mainMenu_ == nullptr) return;
    const bool guide = state_ == kInput;
    // headerShown_ starts at -1, which equals neither 0 nor 1, so the first call sets the header;
    // later calls do so only when the page enters or leaves kInput.
    if (headerShown_ == std::int32_t(guide)) return;
    headerShown_ = std::int32_t(guide);
    mainMenu_->setHeaderText(guide ? "$f_bltn_but01" : "");
}

}  // namespace vireo::gui::tarka::field
