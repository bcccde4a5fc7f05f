/*
 * Builds a prompt and a result from part templates under one root frame, and drives them through
 * actions 1 (in), 2 (loop) and 3 (out). The create methods place the root, build the part, close
 * at once and register the product as closed. After that, update moves the prompt from in to loop
 * to out as the actions end, and counts the result's time down until it leaves. A template that
 * can't be made leaves its pointer null, which the closing and update code accepts.
 */
#include <app/common/gui/product/hud/GuiBattleCinematicCommandText.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiColorUtil.h>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3;
constexpr std::int32_t kCommandObject = 194, kCaptionObject = 195;
constexpr float kEnlargedScale = 1.125f;

GuiLabel* asLabel(GuiActionObject* object) {
    GuiComponent* c = object ? object->asComponent() : nullptr;
    return c ? util::asLabel(c) : nullptr;
}

// Without enlargement the label keeps the scale its template gave it. The scale is assigned rather
// than multiplied, so setting a text twice doesn't grow it.
void setLabel(GuiLabel* label, const char* text, bool enlarged) {
    label->textId = text;
    label->flags |= kObjectDirty;
    if (enlarged) {
        label->scaleX = kEnlargedScale;
        label->scaleY = kEnlargedScale;
    }
}

// Its first child plays (or holds, ended) action 1 or 2.
bool firstChildPlaysInOrLoop(GuiActionObject* part) {
    // A null part or one without children counts as not playing, so the close methods can run
    // before anything is built.
    GuiActionObject* first = part ? part->getFirstChild() : nullptr;
    return first && (first->isActionPlaying(kActionIn) || first->isActionPlaying(kActionLoop));
}

// The part must not be null; both callers have passed firstChildPlaysInOrLoop, which is false for
// null.
void playOut(GuiActionObject* part) {
    part->stopAction(kActionIn);
    part->stopAction(kActionLoop);
    part->playAction(kActionOut);
}

}  // namespace

GuiBattleCinematicCommandText::GuiBattleCinematicCommandText(const char* name, GuiResourceProvider* resource)
    : GuiProduct(name) {
    setFlags(kFlagFocusable, false);
    setProvider(resource);
    setDrawLayer(6);
    setRoot(new GuiFrame());
}

const char* GuiBattleCinematicCommandText::commandTextOf(const CinematicCommandPlacement& placement) {
    // Only whether the high nibble is zero matters: 0x1F selects the set, 0x0F doesn't.
    const bool highSet = (placement.first >> 4) != 0;
    // The low byte alone is the kind. Flags 0x0807 give kind 7 with bit 11 set, so the text is h10
    // whatever the nibble says.
    switch (placement.flags & 0xFF) {
    case 1: return "$abcb_com_h02";
    case 5: return "$abcb_com_h05a";
    case 3: return highSet ? "$abcb_com_h06" : "$abcb_com_h07a";
    case 7:
        if (placement.flags & 0x800) return "$abcb_com_h10";
        return highSet ? "$abcb_com_h08" : "$abcb_com_h09a";
    default: return highSet ? "$abcb_com_h01" : "$abcb_com_h03a";
    }
}

// Outside 1..4 the answer is -1, on which buildResult stops before it looks up a text. Type 3
// gives kParts[2], part 201.
std::int32_t GuiBattleCinematicCommandText::resultPartsOf(std::int32_t type) {
    static const std::int32_t kParts[4] = {116, 117, 201, 199};
    return type >= 1 && type <= 4 ? kParts[type - 1] : -1;
}

const char* GuiBattleCinematicCommandText::resultTextOf(std::int32_t type) {
    static const char* const kTexts[4] = {"$abcb_com_res2", "$abcb_com_res1", "$abcb_com_res3", "$abcb_com_res4"};
    return type >= 1 && type <= 4 ? kTexts[type - 1] : nullptr;
}

void GuiBattleCinematicCommandText::placeRoot(const CinematicCommandPlacement& placement) {
    command_ = std::int32_t(placement.flags);
    GuiComponent* root = getRoot();
    root->position = Vector{float(placement.x), float(placement.y), 0.0f, 1.0f};
    root->flags |= kObjectDirty;
}

void GuiBattleCinematicCommandText::createPrompt(const CinematicCommandPlacement& placement) {
    // The root must be placed first, because buildPrompt reads its x for horizontal mode 2.
    placeRoot(placement);
    buildPrompt(placement);
    getRoot()->setOwnerProduct(this);
    // The end pose of its out action, registered closed (not closing).
    close(true);
    setState(kCreatedClosed);
    update(0.0f);
}

void GuiBattleCinematicCommandText::createResult(const CinematicCommandPlacement& placement, std::int32_t type) {
    placeRoot(placement);
    buildResult(type);
    getRoot()->setOwnerProduct(this);
    close(true);
    setState(kCreatedClosed);
    update(0.0f);
}

void GuiBattleCinematicCommandText::buildPrompt(const CinematicCommandPlacement& placement) {
    GuiComponent* root = getRoot();
    // In mode 2 the offset cancels the root's x: with x = 200 it is 440, and 200 + 440 puts the
    // prompt at 640.
    const float xOffset = ((placement.flags >> 8) & 7) == 2 ? float(640 - int(root->position.x)) : 0.0f;
    commandText_.set(commandTextOf(placement));
    caption_.set("$abcb_com_h04");
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* resource = manager->getProvider(kResourceSlot);
    GuiActionObject* prompt = resource ? resource->createParts(kPromptParts) : nullptr;
    if (!prompt) return;
    root->appendChild(prompt);
    prompt->position = Vector{xOffset, 10.0f, 0.0f, 1.0f};
    prompt->flags |= kObjectDirty;
    const bool enlarged = manager->isLargeFont();
    for (GuiActionObject* child = prompt->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        GuiLabel* label = asLabel(child);
        if (!label) continue;
        if (child->partsId == kCommandObject) setLabel(label, commandText_.text(), enlarged);
        if (child->partsId == kCaptionObject) setLabel(label, caption_.text(), enlarged);
    }
    prompt_ = prompt;
}

void GuiBattleCinematicCommandText::buildResult(std::int32_t type) {
    value_ = type;
    // A result is built once. Later calls still record the type in value_ but keep the existing
    // part, its text and its remaining time.
    if (result_ || type == 0) return;
    const std::int32_t parts = resultPartsOf(type);
    if (parts < 0) return;
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* resource = manager->getProvider(kResourceSlot);
    if (!resource) return;
    resultText_.set(resultTextOf(type));
    if (GuiActionObject* result = resource->createParts(parts)) {
        getRoot()->appendChild(result);
        result->setOwnerProduct(this);
        const bool enlarged = manager->isLargeFont();
        // Unlike the prompt, which matches part ids, a result gives the same text to all its
        // direct label children.
        for (GuiActionObject* child = result->getFirstChild(); child != nullptr; child = child->getNextSibling())
            if (GuiLabel* label = asLabel(child)) setLabel(label, resultText_.text(), enlarged);
        result_ = result;
    }
    // The time starts at the build, not in showResult, and runs even if the part couldn't be made;
    // closeResult then finds null and does nothing.
    resultTime_ = kResultMs;
}

void GuiBattleCinematicCommandText::closePrompt() {
    if (firstChildPlaysInOrLoop(prompt_)) playOut(prompt_);
}

void GuiBattleCinematicCommandText::showResult(std::int32_t type) {
    buildResult(type);
    if (result_) result_->playAction(kActionIn);
}

void GuiBattleCinematicCommandText::closeResult() {
    const std::uint8_t state = stateByte();
    if (state != kOpening && state != kActive) return;
    if (firstChildPlaysInOrLoop(result_)) playOut(result_);
}

void GuiBattleCinematicCommandText::close(bool immediate) {
    // Both go before the base call because closeResult reads the product's state and acts only
    // while it is opening or active.
    closePrompt();
    closeResult();
    GuiProduct::close(immediate);
}

void GuiBattleCinematicCommandText::update(float ms) {
    if (resultTime_ > 0) {
        // The conversion drops the fraction: 1000 less 16.7 ms leaves 983, so a frame can cost up
        // to a millisecond more than it lasted.
        resultTime_ = std::int32_t(float(resultTime_) - ms);
        if (resultTime_ <= 0) {
            closeResult();
            resultTime_ = 0;
        }
    }
    const std::uint8_t state = stateByte();
    // An ended action is still reported by isActionPlaying on the first child, so with nothing
    // running that test tells which step has just finished.
    if (prompt_ && (state == kOpening || state == kActive) && !prompt_->isAnyActionPlaying(0)) {
        GuiActionObject* first = prompt_->getFirstChild();
        if (first && first->isActionPlaying(kActionIn)) {
            // The in action ended: the loop once.
            prompt_->stopAction(kActionIn);
            prompt_->playAction(kActionLoop);
            // With the loop flag cleared the action comes to an end, which lets a later update
            // reach the branch that plays out.
            prompt_->setActionPlayFlags(kActionLoop, kPlayLoop, false);
        } else if (first && first->isActionPlaying(kActionLoop)) {
            prompt_->stopAction(kActionLoop);
            prompt_->playAction(kActionOut);
        }
    }
    GuiProduct::update(ms);
}

}  // namespace vireo::gui
