/*
 * Opens message windows through the GuiManager and lets callers follow them by screen id. The id
 * is looked up anew at each step, so a window that has gone in the meantime shows up as null
 * instead of a stale pointer. A caller that wants an answer opens the window, polls its id until a
 * choice is made, and taking the choice lets the window destroy itself. An id of -1 stands for no
 * window and is passed along as a failure.
 */
#include <app/common/gui/util/GuiMessageUtil.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/component/GradeStatusFrame.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>

namespace vireo::gui::util {

namespace {

GuiMessageWindow* messageWindow(std::int32_t id) {
    // Covers failed creations, so callers can hand an id on without testing it first.
    if (id < 0) return nullptr;
    GuiProduct* product = getGuiManager()->findProduct(id, true);
    // The static_cast relies on the accessor being asked for kAccessMessageWindow; a null result
    // passes through unchanged.
    return product != nullptr ? static_cast<GuiMessageWindow*>(product->getAccessor(kAccessMessageWindow))
                              : nullptr;
}

}  // namespace

std::int32_t openTutorialMessage(const char* textId, std::int32_t placementX, std::int32_t placementY,
                                 bool immediate) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return -1;
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, textId, true, 0.0f, 0, 0, 0, 0, false, 0);
    GuiMessageWindow* window = messageWindow(id);
    if (window == nullptr) return -1;
    // No answer is collected from this message, so it has to remove itself when closed.
    window->setFlags(GuiProduct::kFlagAutoDestroy | GuiProduct::kFlagKeepsRunning, true);
    window->setPlacement(placementX, placementY);
    window->setDrawLayer(3);
    window->open(immediate, true);
    return id;
}

namespace {
// Shared setup that neither opens the window nor sets auto-destroy: the caller decides when it
// opens and how it is let go. A failed creation comes back as -1.
std::int32_t placeSystemMessage(std::int32_t id) {
    GuiMessageWindow* window = messageWindow(id);
    if (window == nullptr) return -1;
    window->setPlacement(1, 1);
    window->setDrawLayer(6);
    window->setFlags(GuiProduct::kFlagKeepsRunning, true);
    return id;
}
}  // namespace

std::int32_t openSystemMessage(const char* text) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return -1;
    return placeSystemMessage(
        manager->createSystemMessage(0, 0, 0, 0, text != nullptr ? text : "", false, 0.0f, 0, 0, 0, 0, false, 0));
}

GuiMessageWindow* openSystemMessageWithListener(const char* text, GuiProduct::CommandListener* listener,
                                                void* data, std::int32_t initialChoice) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return nullptr;
    GuiString resolved;
    if (text != nullptr && text[0] == '$') resolved.set(text, false);
    // When resolved holds no text, the caller's own text is shown, and a null one becomes the
    // empty string.
    const char* shown = resolved.text() != nullptr ? resolved.text() : (text != nullptr ? text : "");
    GuiMessageWindow* window = messageWindow(placeSystemMessage(
        manager->createSystemMessage(0, 0, 0, 0, shown, false, 0.0f, 0, 0, 0, initialChoice, false, 0)));
    if (window == nullptr) return nullptr;
    // Without a listener auto-destroy is turned off, so the caller has to let the window go
    // itself.
    window->setFlags(GuiProduct::kFlagAutoDestroy, listener != nullptr);
    if (listener != nullptr) window->setCommandListener(listener);
    if (data != nullptr) window->setUserData(data);
    return window;
}

std::int32_t openSystemMessageText(const char* text) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return -1;
    return placeSystemMessage(manager->createNamedChoiceMessage("#sysmsg", 0, 0, text != nullptr ? text : "", nullptr,
                                                                0, false, 0, 0.0f, 0, 0, 0, 0));
}

std::int32_t showSystemMessage(const char* textId) {
    const std::int32_t id = openSystemMessage(textId);
    GuiMessageWindow* window = messageWindow(id);
    if (window == nullptr) return -1;
    // openSystemMessage leaves this flag to its caller; it is set before opening, so the window is
    // already marked when it closes.
    window->setFlags(GuiProduct::kFlagAutoDestroy, true);
    window->open(true, true);
    return id;
}

std::int32_t showDowngradeItems(const char* textId, const MaterialList& materials, bool flag) {
    // A notice already on screen is neither replaced nor queued behind; the materials are then not
    // shown.
    if (api::isNoticeShown()) return -1;
    GuiString text;
    text.set(textId);
    const std::int32_t id = api::showNotice(flag ? 15 : 20, -1, text.text() ? text.text() : textId, 0, 4, true);
    GuiManager* manager = getGuiManager();
    GuiProduct* notice = id >= 0 && manager != nullptr ? manager->findProduct(id, false) : nullptr;
    // The id goes back even when the product cannot be found, so a valid id does not prove that
    // the frame was added.
    if (notice == nullptr) return id;
    if (GuiComponent* root = notice->getRoot()) {
        auto* frame = new DownGradeItemListStatusFrame(materials);
        frame->build();
        const GuiActionObject::Vector origin = frame->getOriginAnchor(), at = root->position;
        // Turns the anchor into an offset from the root, the frame's parent: an anchor at 100, 40
        // and a root at 30, 10 give 70, 30.
        frame->position = GuiActionObject::Vector(origin.x - at.x, origin.y - at.y, 0.0f, 1.0f);
        root->appendChild(frame);
        frame->showEquipmentId(-1);
    }
    notice->setFlags(GuiProduct::kFlagKeepsRunning, true);
    notice->setDrawLayer(3);
    manager->setFocusProduct(notice);
    return id;
}

bool isMessageGone(std::int32_t& id) {
    // Existence alone counts: a finished window that is still there is not gone yet.
    if (id >= 0 && getGuiManager()->findProduct(id, true) != nullptr) return false;
    id = -1;
    return true;
}

std::int32_t takeMessageChoice(std::int32_t& id) {
    GuiMessageWindow* window = messageWindow(id);
    // A missing window also answers -1 and keeps the id, so polling this alone could wait for
    // ever; isMessageGone tells the two cases apart.
    if (window == nullptr || !window->isFinished(true)) return -1;
    // The caller loses the id below, so the window has to be told to remove itself while it can
    // still be reached.
    window->setFlags(GuiProduct::kFlagAutoDestroy, true);
    id = -1;
    return window->cursorIndex();
}

std::int32_t openTutorialQuestion(const char* textId) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return -1;
    char text[512] = {};
    composeRestartText(text, sizeof text, textId);
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 0, 0, 0, false, 0);
    GuiMessageWindow* window = messageWindow(id);
    if (window == nullptr) return -1;
    // Auto-destroy is left out here because takeTutorialAnswer must still find the finished window
    // to read its cursor.
    window->setFlags(GuiProduct::kFlagKeepsRunning, true);
    window->setDrawLayer(6);
    window->setPlacement(1, 1);
    window->open(true, true);
    return id;
}

std::int32_t takeTutorialAnswer(std::int32_t& id) {
    GuiMessageWindow* window = messageWindow(id);
    if (window == nullptr) {
        // An id of -1 lands here too, so asking again after an answer gives 1: the caller has to
        // keep the first answer.
        id = -1;
        return 1;
    }
    if (!window->isFinished(true)) return -1;
    window->setFlags(GuiProduct::kFlagAutoDestroy, true);
    id = -1;
    // Folding every other index into 1 also keeps a negative cursor from being read as still open.
    return window->cursorIndex() == 0 ? 0 : 1;
}

}  // namespace vireo::gui::util
