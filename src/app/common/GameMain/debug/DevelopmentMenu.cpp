/*
 * Puts the debug pages on screen as one grid of buttons and acts on the row that is pressed.
 * Starting registers the page functions and hands a single window object to the page system. A
 * page function fills that window with a heading and rows, and each row carries an action number.
 * A press comes back to the window's key callback, which picks the operation from the range the
 * number falls in. The page functions reach the window through a file-level pointer, so they add
 * nothing while the menu is stopped.
 */
#include <app/common/GameMain/debug/DevelopmentMenu.h>

#include <app/common/debug/DebugMenuHidInterface.h>
#include <app/common/debug/DebugUi.h>
#include <app/common/debug/LoadViewer/ViewerManager.h>
#include <app/common/debug/menu/DebugMenuWindows.h>
#include <app/common/debug_terminal/Terminal.h>
#include <app/common/prototype/GridMenu.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

namespace Kit = PrototypeMenu;
namespace Viewers = debug::LoadViewer;

constexpr std::int32_t kViewerRowsPerPage = 12;
// Rounded up, so a last page that is only partly filled still counts: 40 kinds would give (40 +
// 11) / 12 = 4 pages.
constexpr std::int32_t kViewerPages = (Viewers::kViewerKindCount + kViewerRowsPerPage - 1) / kViewerRowsPerPage;

// What a row does: value 1 of its button; value 2 is its index in the grid.
enum Action : std::int32_t {
    kNothing = 0,
    kFieldDebug = 1,
    kLayoutBrowser = 2,
    kOpenShell = 3,
    // The offsets keep the ranges apart: tool windows use 100 to 999, viewers 1000 and up. A new
    // single action needs a free value below 100.
    kToolWindow = 100,  // + the context menu's item
    kViewer = 1000,     // + the viewer kind
};

// Without a viewer manager the row reads as off.
std::string viewerRowLabel(std::int32_t kind) {
    const Viewers::ViewerManager* manager = Viewers::ViewerManager::instance();
    const bool open = manager != nullptr && manager->isViewerOpen(Viewers::ViewerKind(kind));
    return std::string(open ? "[on]  " : "[off] ") + Viewers::viewerKindName(Viewers::ViewerKind(kind));
}

class PageWindow : public IDebugPageWindow, public Kit::CallBack {
public:
    PageWindow() : grid_(std::make_unique<Kit::GridMenu>(kDevelopmentMenuWindow, 1, true, 250, 18)) {
        grid_->setCallBack(this, false);
        grid_->setPosition(980, 40);
    }
    ~PageWindow() override {
        // The window is closed while its grid still exists, and the grid goes while the callback
        // object it was given is still whole.
        Kit::closeWindow(kDevelopmentMenuWindow);
        grid_.reset();
    }

    void clearContents() override {
        grid_->clear();
        rows_ = 0;
    }
    // At most 16 rows show at once. A full viewer page needs 13, its heading and 12 viewers.
    void layOut() override { grid_->setVisibleRows(rows_ < 16 ? rows_ : 16); }
    void setTitle(const char*) override {}  // each page's first row names it
    void show() override {
        Kit::openWindow(kDevelopmentMenuWindow, 0);
        debugPrintf("[DebugMenu] the debug menu shows \"%s\"\n", heading_.c_str());
    }
    void close() override {
        Kit::closeWindow(kDevelopmentMenuWindow);
        debugPrintf("[DebugMenu] the debug menu closed\n");
    }

    void addRow(const std::string& label, std::int32_t action) {
        // The first row added after a clear is the page's heading, kept for the log line in
        // show().
        if (rows_ == 0) heading_ = label;
        // The row count before the increment is the button's second value, so it equals the row's
        // index in the grid.
        grid_->addButton(label.c_str(), action, rows_);
        ++rows_;
    }

    // Keys other than decide are left alone, and heading rows fall through to the default case and
    // do nothing.
    std::int32_t onKey(std::int32_t key, std::intptr_t value1, std::intptr_t value2) override {
        if (key != Kit::kKeyDecide) return Kit::kFeedbackNone;
        const auto action = std::int32_t(value1);
        if (action >= kViewer && action < kViewer + Viewers::kViewerKindCount) {
            Viewers::ViewerManager* manager = Viewers::ViewerManager::instance();
            if (manager == nullptr) return Kit::kFeedbackCancelled;
            const auto kind = Viewers::ViewerKind(action - kViewer);
            manager->setViewerEnabled(kind, !manager->isViewerOpen(kind));
            // The label is set by item name, so the pressed row's index is first turned into its
            // name. The text is built after the toggle and asks the manager again, so it shows the
            // state that resulted.
            char item[32];
            grid_->getItemName(item, sizeof item, std::int32_t(value2));
            Kit::setItemLabel(kDevelopmentMenuWindow, item, viewerRowLabel(action - kViewer).c_str());
            Kit::refreshItemLabel(kDevelopmentMenuWindow, item);
            debugPrintf("[DebugMenu] %s %s\n", Viewers::viewerKindName(kind),
                        manager->isViewerOpen(kind) ? "on" : "off");
            return Kit::kFeedbackDecided;
        }
        if (action >= kToolWindow && action < kViewer)
            return debug::openDebugToolWindow(action - kToolWindow) ? Kit::kFeedbackDecided : Kit::kFeedbackCancelled;
        switch (action) {
        case kFieldDebug: return DebugMenu::openFieldDebugWindow() ? Kit::kFeedbackDecided : Kit::kFeedbackCancelled;
        case kLayoutBrowser:
            return DebugMenu::openLayoutBrowserWindow() ? Kit::kFeedbackDecided : Kit::kFeedbackCancelled;
        case kOpenShell:
            if (debug::terminal::Terminal* terminal = debug::terminal::installedTerminal()) terminal->open();
            return Kit::kFeedbackDecided;
        default: return Kit::kFeedbackNone;
        }
    }

private:
    std::unique_ptr<Kit::GridMenu> grid_;
    std::int32_t rows_ = 0;
    std::string heading_;
};

PageWindow* gWindow = nullptr;
bool gPagesRegistered = false;

// The page is a template parameter, giving each page its own function without arguments to
// register. With more than 13 kinds, kind 13 lands on Page 1 at row 2, after the heading and kind
// 12, and carries action 1013.
template <std::int32_t Page>
void enterViewerPage() {
    if (gWindow == nullptr) return;
    char title[32];
    std::snprintf(title, sizeof title, "- Viewers %d/%d -", Page + 1, kViewerPages);
    gWindow->addRow(title, kNothing);
    for (std::int32_t kind = Page * kViewerRowsPerPage;
         kind < (Page + 1) * kViewerRowsPerPage && kind < Viewers::kViewerKindCount; ++kind)
        gWindow->addRow(viewerRowLabel(kind), kViewer + kind);
}

void enterDebugPages() {
    if (gWindow == nullptr) return;
    gWindow->addRow("- Debug pages -", kNothing);
    gWindow->addRow("Field debug", kFieldDebug);
    gWindow->addRow("Layout browser", kLayoutBrowser);
}

void enterToolWindows() {
    if (gWindow == nullptr) return;
    using Item = debug::BackgroundScreenWindow::ContextMenu::Item;
    gWindow->addRow("- Tool windows -", kNothing);
    gWindow->addRow("Outliner", kToolWindow + std::int32_t(Item::kOutliner));
    gWindow->addRow("Debug pad", kToolWindow + std::int32_t(Item::kDebugPad));
    gWindow->addRow("Photo camera settings", kToolWindow + std::int32_t(Item::kSnsCamera));
}

void enterShell() {
    if (gWindow == nullptr) return;
    gWindow->addRow("- Shell -", kNothing);
    gWindow->addRow("Open the shell (` key)", kOpenShell);
}

}  // namespace

bool startDevelopmentMenu() {
    // Checked before anything is registered or built, as the window's grid belongs to the
    // prototype kit.
    if (Kit::getPrototypeMenuManager() == nullptr) {
        debugPrintf("[DebugMenu] no prototype kit: the debug menu stays off\n");
        return false;
    }
    if (gWindow != nullptr) return true;
    // Stopping leaves this flag set, so a later start makes a new window without registering the
    // pages twice.
    if (!gPagesRegistered) {
        bool ok = registerDebugPage(&enterViewerPage<0>, nullptr, "Viewers 1/4") &&
                  registerDebugPage(&enterViewerPage<1>, nullptr, "Viewers 2/4") &&
                  registerDebugPage(&enterViewerPage<2>, nullptr, "Viewers 3/4") &&
                  registerDebugPage(&enterViewerPage<3>, nullptr, "Viewers 4/4") &&
                  registerDebugPage(&enterDebugPages, nullptr, "Debug pages") &&
                  registerDebugPage(&enterToolWindows, nullptr, "Tool windows") &&
                  registerDebugPage(&enterShell, nullptr, "Shell");
        if (!ok) {
            debugPrintf("[DebugMenu] the debug pages are full: the debug menu stays off\n");
            return false;
        }
        gPagesRegistered = true;
    }
    gWindow = new PageWindow();
    setDebugPageWindow(gWindow);
    debugPrintf("[DebugMenu] debug menu ready: F10 and F11 turn its pages, F9 closes it\n");
    return true;
}

void stopDevelopmentMenu() {
    if (gWindow == nullptr) return;
    // The page system lets go of the window before it is deleted, so it is not left with a
    // dangling pointer.
    setDebugPageWindow(nullptr);
    delete gWindow;
    gWindow = nullptr;
}

}  // namespace vireo
