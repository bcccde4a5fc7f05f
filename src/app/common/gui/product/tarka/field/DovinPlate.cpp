/*
 * Shows a small plate with either the player's money or a given text in its one label. The
 * constructor creates the parts for the chosen style, writes the amount and hands the finished
 * plate to the manager. After that update() writes the label only while state_ is 0, and setText()
 * returns it to 0 when the text or its flag differs. The label's string is kept in shown_ in both
 * cases.
 */
#include <app/common/gui/product/tarka/field/DovinPlate.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdint>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kReportRole = 18;
constexpr std::uint32_t kFlag400 = 0x400;
constexpr std::size_t kAmountBytes = 32;
// Indexed by style. The range checks in styleParts() and in the constructor have to follow when an
// entry is added.
constexpr DovinPlate::StyleParts kStyles[3] = {{2892, 2894}, {2899, 2903}, {2967, 2971}};

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

// Any style outside 0 to 2 falls back to entry 0, so the table is never read out of bounds.
DovinPlate::StyleParts DovinPlate::styleParts(std::int32_t style) {
    return style >= 0 && style < 3 ? kStyles[style] : kStyles[0];
}

DovinPlate::DovinPlate(GuiProduct* owner, std::int32_t style, const char* text, std::int32_t textFlag)
    : GuiProduct("#DovinPlate"), owner_(owner), text_(text ? text : ""), textFlag_(textFlag) {
    Printer::GetInstance()->Print(3, "DovinPlate() 0x%016llx", addressOf(this));
    if (style < 0 || style > 2) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "DovinPlate style<%d> is not 0..2: style 0",
                         int(style));
        style = 0;
    }
    style_ = style;
    kind = kScreenKind;
    setDrawLayer(8);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    setFlags(kFlagFocusable, false);
    setFlags(kFlag400 | kFlagAutoDestroy, true);
    // Remembered as the amount on the label, so update() can tell whether the money has changed
    // since.
    shownAmount_ = db::getDovin();

    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr;
    const StyleParts parts = styleParts(style_);
    if (GuiActionObject* plate = provider ? provider->createParts(parts.plate) : nullptr) {
        plate->position = Vector(kX, kY, 0.0f, 1.0f);
        plate->flags |= kObjectDirty;
        root->appendChild(plate);
        amountLabel_ = util::findLabel(GuiActionObject::findById(plate, parts.amountLabel));
    }
    // writeAmount() uses the label without checking it, so each caller has to make sure there is
    // one.
    if (amountLabel_ != nullptr) writeAmount(shownAmount_);
    root->setOwnerProduct(this);
    setState(kCreatedClosed);
    close(true);
    setState(kCreatedClosed);
    update(0.0f);
    // Comes last, so the manager receives a plate whose root, label and state are already set.
    if (manager) manager->addProduct(this);
}

DovinPlate::~DovinPlate() { Printer::GetInstance()->Print(3, "~DovinPlate() 0x%016llx", addressOf(this)); }

void DovinPlate::setText(const char* text, std::int32_t textFlag) {
    const std::string next = text ? text : "";
    // The label is written once; a different text writes it again at the next update.
    if (next != text_ || textFlag != textFlag_) state_ = 0;
    text_ = next;
    textFlag_ = textFlag;
}

const char* DovinPlate::labelText() const { return amountLabel_ ? shown_.c_str() : nullptr; }

void DovinPlate::writeAmount(std::int32_t amount) {
    char line[kAmountBytes];
    // A negative amount is shown as 0. Without the clamp the unsigned cast would turn -5 into
    // 4294967291.
    util::formatMoneyLine(line, sizeof line, std::uint32_t(amount < 0 ? 0 : amount), false, false);
    shown_ = line;
    amountLabel_->textId = shown_.c_str();
    amountLabel_->flags |= kObjectDirty;
}

void DovinPlate::update(float ms) {
    // A copy is needed because lastState_ is overwritten before onStateChanged() gets the earlier
    // value.
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    // State changes are reported on every update, but the label is left alone once state_ is 1. A
    // plate without a label stops here each time.
    if (state_ != 0 || amountLabel_ == nullptr) return;
    if (!text_.empty()) {
        GuiString resolved;
        resolved.set(text_.c_str(), textFlag_ != 0);
        // Copied into shown_ because resolved is gone at the end of this block; a null result
        // becomes an empty label.
        shown_ = resolved.text() ? resolved.text() : "";
        amountLabel_->textId = shown_.c_str();
        amountLabel_->flags |= kObjectDirty;
    } else if (const std::int32_t money = db::getDovin(); money != shownAmount_) {
        writeAmount(money);
        shownAmount_ = money;
    }
    state_ = 1;
}

}  // namespace vireo::gui::tarka::field
