#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>

#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/product/GuiMenuInput.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundCancel = 3;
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
    for (std::int32_t i = 0; i < count && slot <= 3; ++i) {
        const std::uint32_t packed = rows[i].packed;
        if (std::int32_t(packed & 0xFu) != colosseum) continue;
        special = (packed & TsyColosseumMenu::kSpecialBit) != 0;
        ColosseumSlot& s = slots[special ? 1 : slot];
        s = ColosseumSlot{};
        s.shown = true;
        s.special = special;
        s.row = i;
        s.marked = offeredRowId == -1 || rows[i].rowId == offeredRowId;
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
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] no shop background yet: the colosseum page lists its bouts without their board\n");
    setState(kCreatedClosed);
    GuiProduct::close(true);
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
    planColosseumSlots(rows.data(), std::int32_t(rows.size()), colosseum_, offeredRowId_, slots_);
}

void TsyColosseumMenu::update(float ms) {
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
    switch (state_) {
    case kAwaitBackground:
        fillList();
        state_ = kEntrance;
        break;
    case kEntrance:
        // No background yet, so no entrance to wait for.
        state_ = kInput;
        break;
    case kAsking: {
        const std::int32_t choice = api::getSelectedItemIndexById(questionId_);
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
        if (api::isProductClosed(questionId_)) {
            api::destroyProduct(questionId_, false);
            questionId_ = -1;
            state_ = nextState_;
        }
        break;
    case kLeave:
        closeOrLeaveMainMenu(owner_, false);
        if (owner_ == nullptr) close(false);
        state_ = kDone;
        break;
    default: break;
    }
    updateHeader();
}

void TsyColosseumMenu::onDecide() {
    if (state_ != kInput) return;
    char text[128] = {};
    GuiString question;
    question.set("$clsm_win01");
    if (const char* q = question.text()) std::snprintf(text, sizeof text, "%s", q);
    util::appendYesNoChoices(text, sizeof text);
    questionId_ = api::openSystemWindowPlaced(FixedName::fromText("colosseumYesNo"), 0, 0, 20, 2, text, false, 0, 0.0f,
                                              4, 0, 1, 1);
    if (GuiManager* manager = getGuiManager())
        if (GuiProduct* window = manager->findProduct(questionId_, false)) {
            window->setDrawLayer(2);
            window->setFlags(kFlagAutoDestroy, false);
            window->setFlags(kFlagKeepsRunning, true);
        }
    state_ = kAsking;
}

void TsyColosseumMenu::onCancel() {
    if (state_ != kInput) return;
    result_ = 1;
    state_ = kLeave;
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCancel);
}

void TsyColosseumMenu::updateHeader() {
    if (mainMenu_ == nullptr) return;
    const bool guide = state_ == kInput;
    if (headerShown_ == std::int32_t(guide)) return;
    headerShown_ = std::int32_t(guide);
    mainMenu_->setHeaderText(guide ? "$f_bltn_but01" : "");
}

}  // namespace vireo::gui::tarka::field
