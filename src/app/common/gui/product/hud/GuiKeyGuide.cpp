/*
 * Chooses two text ids from the guide mode and the posting state and shows one of the two lines at
 * a time. setMode() and update() both lead to setTexts(), which keeps the ids and makes the texts,
 * and showTexts() then hands these to the labels, so the two have to run in that order. update()
 * asks for the posting state on every call but remakes texts only when an answer changes and the
 * mode depends on it. draw() picks the visible line from the mode and the alternate flag word.
 */
#include <app/common/gui/product/hud/GuiKeyGuide.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiFont.h>

#include <cmath>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::int32_t kPostingMenuFlag = 11;
constexpr float kScreenWidth = 1280.0f, kScreenHeight = 720.0f;

GuiKeyGuide::SnsQueries gQueries;

// The pause menu's own test, so its post row and the guide's post hint agree.
bool postingAvailable() {
    return gQueries.postingAvailable ? gQueries.postingAvailable() : api::isSnsPostAvailable();
}

bool pendingNotice() { return gQueries.pendingNotice ? gQueries.pendingNotice() : db::hasPendingNotice(); }

struct ModeTexts {
    const char* first;
    const char* second;
};

// Modes 0 to 14; any other mode reads as 1. Modes 4 and 5 depend on the social network.
constexpr ModeTexts kModeTexts[15] = {
    {"", ""},
    {"", "$pause_03"},
    {"$pause_01", "$pause_03"},
    {"$pause_01", "$pause_03"},
    {nullptr, "$pause_03"},
    {nullptr, nullptr},
    {"$gameover_01", "$pause_03"},
    {"$summonsskip", "$pause_03"},
    {"$amhc_pause", "$pause_03"},
    {"$sys_ss_key_02", "$pause_03"},
    {"$m_res_gln_ride", "$pause_03"},
    {"$m_res_gln_off", "$pause_03"},
    {"$ammk_puzzle", "$pause_03"},
    {"$ammk_puzzle2", "$pause_03"},
    {"$ammk_puzzle3", "$pause_03"},
};

GuiTextLabel* makeLine(float x, float y, std::int32_t width, std::int32_t height) {
    auto* line = new GuiTextLabel();
    line->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
    line->boxWidth = width;
    line->boxHeight = height;
    line->alignmentKind = 4;  // right-aligned in the box
    for (int c = 0; c < 4; ++c) line->colors[0][c] = line->colors[1][c] = 0xFF;
    line->flags |= kObjectDirty;
    return line;
}

}  // namespace

void GuiKeyGuide::setSnsQueries(const SnsQueries& queries) { gQueries = queries; }

const char* GuiKeyGuide::fieldText(bool posting, bool notice) {
    if (!posting) return "";
    if (!db::isMenuFlagSet(kPostingMenuFlag)) return notice ? "$pause_07" : "$pause_08";
    return notice ? "$pause_10" : "";
}

GuiKeyGuide::GuiKeyGuide() : GuiResidentScreen(kAccessKeyGuide, nullptr) {
    setName("#GuiKeyGuide");
    setDrawLayer(kDrawLayer);
    setFlags(kFlagFront | kFlagKeepsRunning, true);
    GuiManager* manager = getGuiManager();
    const GuiFont* font = manager ? &manager->getFont(1) : nullptr;
    const std::int32_t lineHeight = font ? std::int32_t(font->lineBoxHeight) : 0;
    // Room for 32 cells, each with 2 units to spare, ending at 92.5 percent of the screen: a cell
    // of 24 gives a width of 26 * 32 = 832 and x = 1184 - 832 = 352. A line height of 30 gives
    // baseY_ = 666 - 30 = 636.
    const std::int32_t width = (font ? std::int32_t(font->cell) + 2 : 2) * kLineSize;
    const float x = std::trunc(0.925f * kScreenWidth) - float(width);
    baseY_ = std::trunc(0.925f * kScreenHeight) - float(lineHeight);
    auto* root = new GuiFrame();
    // Both lines share one place; draw() hides one of them, so they do not overlap.
    lines_[0] = makeLine(x, baseY_, width, lineHeight);
    lines_[1] = makeLine(x, baseY_, width, lineHeight);
    root->appendChild(lines_[0]);
    root->appendChild(lines_[1]);
    root->addAction(GuiAction::createQuickFadeIn(kActionIn));
    root->addAction(GuiAction::createQuickFadeOut(kActionOut));
    setRoot(root);
    adoptRootTree();
    setTexts("", "");
    showTexts();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
}

GuiKeyGuide::~GuiKeyGuide() = default;

void GuiKeyGuide::setModeTexts(bool posting, bool notice) {
    // The table has null entries for modes 4 and 5, which the two tests below must replace before
    // setTexts() receives them.
    const ModeTexts& row = kModeTexts[mode_ >= 0 && mode_ < 15 ? mode_ : 1];
    const char* first = row.first;
    const char* second = row.second;
    if (mode_ == 4) first = fieldText(posting, notice);
    if (mode_ == 5) {
        const bool sns = posting && !db::isMenuFlagSet(kPostingMenuFlag);
        first = sns ? "$pause_09" : "$pause_01";
        second = sns ? "$pause_06" : "$pause_02";
    }
    setTexts(first, second);
}

// ids_ keeps only the pointers, and forwardToRoot() makes the texts from them again later, so
// callers must pass strings that outlive the guide.
void GuiKeyGuide::setTexts(const char* first, const char* second) {
    ids_[0] = first;
    ids_[1] = second;
    texts_[0].set(first);
    texts_[1].set(second);
}

void GuiKeyGuide::showTexts() {
    for (int i = 0; i < 2; ++i) {
        if (!lines_[i]) continue;
        lines_[i]->textId = texts_[i].text();
        lines_[i]->flags |= kObjectDirty;
    }
}

void GuiKeyGuide::setMode(std::int32_t mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // Works from the answers of the last update(), so a mode change does not run the queries
    // itself.
    setModeTexts(lastPosting_ != 0, lastNotice_ != 0);
    if (mode >= 10 && mode <= 14) setDrawLayer(kRideAndPuzzleLayer);
    // The puzzle modes lift the first line by one line; placed from its base each time, so
    // that going back and forth between modes never walks it off the screen.
    if (lines_[0]) {
        // With baseY_ at 636 and a box height of 30, modes 13 and 14 put the first line at 606 and
        // the other modes put it back at 636.
        const float lift = mode == 13 || mode == 14 ? float(lines_[0]->boxHeight) : 0.0f;
        lines_[0]->position.y = baseY_ - lift;
        lines_[0]->flags |= kObjectDirty;
    }
    showTexts();
}

void GuiKeyGuide::update(float ms) {
    const bool posting = postingAvailable();
    // A notice counts only while a post can be made, so with posting off a change of the notice
    // alone remakes nothing.
    const bool notice = posting && pendingNotice();
    if (std::int32_t(posting) != lastPosting_ || std::int32_t(notice) != lastNotice_) {
        lastPosting_ = posting;
        lastNotice_ = notice;
        if (mode_ == 4) {
            // In mode 4 only the first line depends on these answers; the second keeps its id.
            setTexts(fieldText(posting, notice), ids_[1]);
            showTexts();
        } else if (mode_ == 5) {
            setModeTexts(posting, notice);
            showTexts();
        }
    }
    GuiProduct::update(ms);
}

void GuiKeyGuide::draw(std::int32_t pass) {
    GuiManager* manager = getGuiManager();
    // Nothing of the guide is drawn while the manager finds its now-loading product.
    if (manager && manager->findProduct(manager->getNowLoadingId(), false)) return;
    // The second line replaces the first only in mode 5, while bit 0 of the alternate flag word is
    // on.
    const bool second = mode_ == 5 && (buttons_[1] & 1u) != 0;
    if (lines_[0]) lines_[0]->setHidden(second);
    if (lines_[1]) lines_[1]->setHidden(!second);
    GuiProduct::draw(pass);
}

std::int32_t GuiKeyGuide::forwardToRoot(std::int32_t kind) {
    const std::int32_t answer = GuiProduct::forwardToRoot(kind);
    if (kind != 0) {
        // The button glyphs changed: both texts are made again, so the lines lay them out anew.
        setTexts(ids_[0], ids_[1]);
        showTexts();
    }
    return answer;
}

}  // namespace vireo::gui
