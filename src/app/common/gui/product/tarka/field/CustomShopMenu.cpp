#include <app/common/gui/product/tarka/field/CustomShopMenu.h>
#include <app/common/gui/product/tarka/field/ShopPageParts.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/component/CustomStatusFrame.h>
#include <app/common/gui/component/EquipStatusFrame.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/shop/GuiMainShopBuyList.h>
#include <app/common/gui/product/shop/GuiMainShopSellList.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 54,
                       kSoundShopClose = 99;
constexpr float kListX = -24.0f;
constexpr std::int32_t kResultPart = 2288;
constexpr std::int32_t kItemListClipWidth = 1280, kItemListScrollColumn = 543;

struct Row {
    std::int32_t id;
    const char* label;
    const char* help;
};
constexpr Row kCommandRows[5] = {
    {CustomShopMenu::kBuy, "$shop_00", "$shop_01h"},
    {CustomShopMenu::kSell, "$shop_01", "$shop_02h"},
    {CustomShopMenu::kUpgrade, "$shop_67", "$shop_62h"},
    {CustomShopMenu::kDowngrade, "$shop_71", "$shop_63h"},
    {CustomShopMenu::kLeave, "$shop_02", "$shop_03h"},
};
struct KindPageRow {
    Row row;
    const char* header;
    const char* window;
};
constexpr KindPageRow kKindRows[3] = {
    {{CustomShopMenu::kWeapons, "$shop_99", "$shop_99h_c"}, "$f_equ_mtxt_04", "$f_equ_mtxt_02"},
    {{CustomShopMenu::kShields, "$shop_100", "$shop_100h_c"}, "$f_equ_mtxt_25", "$f_equ_mtxt_21"},
    {{CustomShopMenu::kStylePieces, "$shop_101", "$shop_101h_c"}, "$f_sho_mtxt_33", "$f_sho_mtxt_34"},
};

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

void play(std::int32_t sound) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(sound);
}

const char* rowHelp(const Row* rows, std::int32_t n, std::int32_t id) {
    for (std::int32_t i = 0; i < n; ++i)
        if (rows[i].id == id) return rows[i].help;
    return "";
}

CustomShopMenu* shopOf(GuiProduct* window, CustomShopMenu* fallback) {
    auto* w = dynamic_cast<GuiMessageWindow*>(window);
    void* data = w != nullptr ? w->userData() : nullptr;
    return data != nullptr ? static_cast<CustomShopMenu*>(data) : fallback;
}

}  // namespace

// ---- construction ----

CustomShopMenu::CustomShopMenu(GuiMainMenu* mainMenu, const char* shop)
    : GuiProduct("#CustomShopMenu"), mainMenu_(mainMenu) {
    Printer::GetInstance()->Print(3, "CustomShopMenu() 0x%08llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(6);
    setFlags(kFlagKeepDrawOrder | kFlagKeepsRunning, true);
    char name[17] = {};
    if (shop != nullptr) std::memcpy(name, shop, strnlen(shop, 16));
    GuiManager* manager = getGuiManager();
    if (manager != nullptr) {
        // An unknown shop is reported and replaced by the manager's fallback shop.
        manager->setCurrentShop(name);
        manager->setShopKind(kShopKind);
    }
    shop_ = FixedName::fromText(name);
    const FixedName titleId = db::findShopRow(&shop_) != nullptr ? db::getShopNameTextId(&shop_) : FixedName{};
    titleText_.set(titleId.c_str());
    setRoot(new GuiFrame());
    statusInfo_.setAnchor(638.0f, 483.0f);
    if (canStartTutorial()) {
        tutorial_ = true;
        state_ = kTutorialTitle;
    } else if (!db::isShopVisited(&shop_)) {
        state_ = kGreeting;
    }
    setState(kCreatedClosed);
    GuiProduct::close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    getRoot()->setOwnerProduct(this);
    if (manager != nullptr) {
        manager->updateFingerCursor();
        refreshHelpText();
        manager->addProduct(this);
    }
}

CustomShopMenu::~CustomShopMenu() {
    Printer::GetInstance()->Print(3, "~CustomShopMenu() 0x%08llx", addressOf(this));
    db::setShopVisited(&shop_);
    // The question window points at the listener inside this object.
    closeQuestion();
    sortInfo_.close();
    statusInfo_.hide();
    GuiManager* manager = getGuiManager();
    if (manager != nullptr && tradeListId_ >= 0 && manager->findProduct(tradeListId_, false) != nullptr)
        manager->destroyProduct(tradeListId_, true);
    endHighlight();
}

bool CustomShopMenu::canStartTutorial() { return !db::getMenuStateBit(kTutorialBit) && api::isSysFinedFlagSet(); }

// ---- the GuiProduct side ----

void CustomShopMenu::update(float ms) {
    clock_ += ms;
    while (clock_ >= 1000.0f) clock_ -= 1000.0f;
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    if (stateByte() != kActive) return;
    runStates();
    destroyHiddenPages();
}

void CustomShopMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    showPage(0, true);
}

void CustomShopMenu::close(bool immediate) {
    GuiManager* manager = getGuiManager();
    if (stateByte() != kCreatedClosed && tradeListId_ >= 0 && manager != nullptr)
        if (GuiProduct* list = manager->findProduct(tradeListId_, false))
            if (list->stateByte() == kOpening || list->stateByte() == kActive) list->close(immediate);
    GuiProduct::close(immediate);
    if (mainMenu_ != nullptr)
        if (GuiModelViewer* viewer = mainMenu_->getModelViewer()) viewer->resetView();
}

void CustomShopMenu::getCursorRect(Vector* out) {
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    auto listRect = [out](GuiMainMenuList* list) {
        if (list == nullptr) return;
        const Vector p = list->getCursorPosition(), at = list->position;
        *out = Vector(p.x + at.x, p.y + at.y, p.z + at.z, p.w + at.w);
    };
    switch (state_) {
    case kCommands: listRect(commandList_); break;
    case kKinds: listRect(kindList_); break;
    case kStyles:
        if (styleList_ != nullptr && styleList_->count() > 0) {
            const Vector p = styleList_->getCursorPosition(), at = styleList_->position;
            const Vector panel = stylePanel_ != nullptr ? stylePanel_->position : Vector(0.0f, 0.0f, 0.0f, 0.0f);
            *out = Vector(p.x + at.x + panel.x, p.y + at.y + panel.y, 0.0f, 1.0f);
        }
        break;
    case kItems:
        if (itemList_ != nullptr && itemList_->impl().count > 0) *out = itemList_->getCursorPosition();
        break;
    case kRows:
    case kEditing:
        if (customFrame_ != nullptr) *out = customFrame_->getCursorPoint();
        break;
    default: break;
    }
}

void CustomShopMenu::refreshHelpText() {
    help_[0] = 0;
    switch (state_) {
    case kCommands: std::snprintf(help_, sizeof help_, "%s", rowHelp(kCommandRows, 5, commandRowId())); break;
    case kKinds: {
        const std::int32_t id = kindRowId();
        std::snprintf(help_, sizeof help_, "%s", id >= 0 && id < 3 ? kKindRows[id].row.help : "");
        break;
    }
    case kStyles: {
        char name[66] = {};
        if (styleList_ != nullptr) db::getStyleTextQuoted(styleRowId(), name, sizeof name);
        util::expandText1(help_, sizeof help_, "$shop_101h_st_c", name);
        break;
    }
    case kItems:
        if (itemList_ != nullptr) itemList_->getHelpText(help_, sizeof help_);
        break;
    case kRows:
        if (customFrame_ != nullptr) std::snprintf(help_, sizeof help_, "%s", customFrame_->getHelpTextId());
        break;
    case kEditing: std::snprintf(help_, sizeof help_, "%s", upgradeMode() ? "$shop_67h" : "$shop_71h"); break;
    default: break;
    }
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

void CustomShopMenu::onRefreshKeyGuide() {
    guide_[0] = 0;
    if (state_ == kItems && !tutorial_) {
        GuiString detail, compare;
        detail.set(statusInfo_.getDetailButtonText());
        if (kindRowId() != kStylePieces) compare.set("$f_ite_but_00");
        std::snprintf(guide_, sizeof guide_, "%s%s", detail.text() ? detail.text() : "",
                      compare.text() ? compare.text() : "");
    } else if (state_ == kEditing && customFrame_ != nullptr && !customFrame_->onDecideEntry()) {
        GuiString text;
        text.set(upgradeMode() ? "$shop_guide_00" : "$shop_guide_01");
        std::snprintf(guide_, sizeof guide_, "%s", text.text() ? text.text() : "");
    }
    if (mainMenu_ != nullptr) mainMenu_->setHeaderText(guide_);
}

// ---- pages ----

void CustomShopMenu::showPage(std::int32_t page, bool show) {
    showShopPage(pages_, kPages, pageMask_, page, show, [this](std::int32_t p) { createPage(p); });
}

void CustomShopMenu::destroyHiddenPages() {
    destroyHiddenShopPages(pages_, kPages, pageMask_, [this](std::int32_t p) { destroyPage(p); });
}

void CustomShopMenu::destroyPage(std::int32_t page) {
    switch (page) {
    case 0: commandList_ = nullptr; break;
    case 1:
        statusInfo_.hide();
        headerLabel_ = nullptr, windowTitle_ = nullptr, itemList_ = nullptr, kindPanel_ = nullptr, kindList_ = nullptr;
        break;
    case 2: stylePanel_ = nullptr, styleList_ = nullptr; break;
    case 3: customFrame_ = nullptr; break;
    default: return;
    }
    delete pages_[page];  // unlinks it from the root
    pages_[page] = nullptr;
}

void CustomShopMenu::createPage(std::int32_t page) {
    const std::int32_t before = GuiMemoryAllocator::bytesInUse();
    auto* root = new GuiFrame();
    root->addAction(GuiAction::createDefaultIn(1));
    root->addAction(GuiAction::createDefaultOut(3));
    getRoot()->appendChild(root);
    pages_[page] = root;
    switch (page) {
    case 0: {
        makeShopCaption(root, 420.0f, 88.0f, titleText());
        commandList_ = makeShopMenuList(root, kListX, 116.0f);
        const bool workshop = api::isSysFinedFlagSet();
        for (const Row& row : kCommandRows)
            if (workshop || (row.id != kUpgrade && row.id != kDowngrade)) commandList_->addItem(row.label, row.id);
        commandList_->setCursor(0);
        if (tutorial_) util::highlightListText(commandList_, commandList_->findIndexByValue(kUpgrade));
        break;
    }
    case 1: {
        captions_[0].set(kKindRows[0].header);
        headerLabel_ = makeShopCaption(root, 638.0f, 88.0f, captions_[0].text());
        captions_[1].set(kKindRows[0].window);
        windowTitle_ = makeShopCaption(root, 640.0f, 112.0f, captions_[1].text());
        itemList_ = new ItemList();
        itemList_->position = Vector(640.0f, 128.0f, 0.0f, 1.0f);
        // The rows slide across the screen when the planning page takes their place.
        itemList_->clipWidth = kItemListClipWidth;
        itemList_->setScrollBarColumn(kItemListScrollColumn);
        root->appendChild(itemList_);
        kindPanel_ = new GuiComponent();
        root->appendChild(kindPanel_);
        captions_[2].set("$f_sho_mtxt_26");
        makeShopCaption(kindPanel_, 420.0f, 155.0f, captions_[2].text());
        kindList_ = makeShopMenuList(kindPanel_, kListX, 184.0f);
        for (const KindPageRow& row : kKindRows) kindList_->addItem(row.row.label, row.row.id);
        kindList_->setCursor(0);
        if (tutorial_) util::highlightListText(kindList_, 0);
        applyKind();
        break;
    }
    case 2: {
        stylePanel_ = util::createStyleChoiceList(&styleList_);
        root->appendChild(stylePanel_);
        break;
    }
    case 3: {
        // The page's window title stands above the frame's own title, right of the chosen
        // row, which stays at the list's top.
        captions_[3].set(pieceUpgrade_ ? "$f_sho_mtxt_05" : "$f_sho_mtxt_12");
        makeShopCaption(root, 1010.0f, 136.0f, captions_[3].text());
        customFrame_ = new CustomStatusFrame(pieceKind_, pieceUpgrade_);
        customFrame_->build();
        customFrame_->position = Vector(638.0f, 161.0f, 0.0f, 1.0f);
        root->appendChild(customFrame_);
        customFrame_->setItem(piece_);
        customFrame_->setSelectedRow(0);
        break;
    }
    default: break;
    }
    root->setOwnerProduct(this);
    Printer::GetInstance()->Print(3, "createPage(%d) memory size: %0.3f KB", page,
                                  double(GuiMemoryAllocator::bytesInUse() - before) / 1024.0);
}

// ---- queries ----

std::int32_t CustomShopMenu::getMode() const { return commandList_ != nullptr ? commandRowId() : 5; }

std::int32_t CustomShopMenu::commandRowId() const { return commandList_ != nullptr ? commandList_->getCursorId() : -1; }
std::int32_t CustomShopMenu::styleRowId() const {
    return styleList_ != nullptr ? styleList_->itemValue(styleList_->cursor()) : -1;
}
std::int32_t CustomShopMenu::kindRowId() const { return kindList_ != nullptr ? kindList_->getCursorId() : -1; }

std::int32_t CustomShopMenu::getItemKind() const {
    switch (kindRowId()) {
    case kWeapons: return 1;
    case kShields: return 9;
    case kStylePieces: {
        const FixedName name = cursorItem();
        return name.isEmpty() ? 1 : db::ItemRef(name).getKind();
    }
    default: return -1;
    }
}

FixedName CustomShopMenu::cursorItem() const {
    return itemList_ != nullptr ? itemList_->impl().getEntry(itemList_->cursor()) : FixedName{};
}

db::EquipmentUpgrade* CustomShopMenu::cursorInstance() const {
    const std::int32_t id = db::EquipmentId::fromName(cursorItem());
    db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
    return id >= 0 && equipment != nullptr ? equipment->getUpgrade(id) : nullptr;
}

// ---- the kind and item pages ----

void CustomShopMenu::applyKind() {
    if (itemList_ == nullptr) return;
    auto& impl = itemList_->impl();
    using Impl = ItemRules;
    const std::int32_t row = kindRowId();
    impl.flags &= ~(Impl::kUpgradeMode | Impl::kDowngradeMode | Impl::kTutorialMode | Impl::kStyleMode);
    impl.flags |= upgradeMode() ? Impl::kUpgradeMode : Impl::kDowngradeMode;
    if (tutorial_) impl.flags |= Impl::kTutorialMode;
    if (row == kStylePieces) {
        impl.flags |= Impl::kStyleMode;
        impl.style = std::uint8_t(styleList_ != nullptr && styleList_->count() > 0 ? styleRowId() : 0);
    } else {
        impl.style = 255;
    }
    impl.setCategory(row == kShields ? 9 : 1);
    itemList_->resetToTop();
    const KindPageRow& k = kKindRows[row >= 0 && row < 3 ? row : 0];
    captions_[0].set(k.header);
    captions_[1].set(k.window);
    if (headerLabel_ != nullptr) {
        headerLabel_->textId = captions_[0].text();
        headerLabel_->flags |= kObjectDirty;
    }
    if (windowTitle_ != nullptr) {
        windowTitle_->textId = captions_[1].text();
        windowTitle_->flags |= kObjectDirty;
    }
}

void CustomShopMenu::changeKind(bool forward) {
    if (kindList_ == nullptr) return;
    if (forward)
        kindList_->cursorDownWrap();
    else
        kindList_->cursorUpWrap();
    applyKind();
}

void CustomShopMenu::changeStyle() { applyKind(); }

void CustomShopMenu::showCursorItem() {
    if (pages_[1] == nullptr) return;
    statusInfo_.show(pages_[1], getItemKind(), cursorItem());
}

void CustomShopMenu::enterItemList() {
    if (itemList_ == nullptr) return;
    itemList_->highlight = true;
    statusInfo_.setDetailShown(false);
    itemList_->resetToTop();
    showCursorItem();
    state_ = kItems;
}

void CustomShopMenu::chooseItem() {
    if (pages_[3] != nullptr || itemList_ == nullptr) return;
    const FixedName name = cursorItem();
    // Rows greyed for their level stay selectable: their message follows.
    if (name.isEmpty() ||
        (tutorial_ && db::ItemRef(name).getResolvedName() != FixedName::fromText(ItemRules::kTutorialWeapon))) {
        play(kSoundBeep);
        return;
    }
    db::EquipmentUpgrade* instance = cursorInstance();
    if (instance == nullptr) return;
    if (upgradeMode() && util::isEquipmentAtMaximum(instance)) {
        messageId_ = util::showSystemMessage("$shop_mes_32");
        play(kSoundDecide);
        return;
    }
    if (!upgradeMode() && util::isEquipmentAtZero(instance)) {
        messageId_ = util::showSystemMessage("$shop_mes_35");
        play(kSoundDecide);
        return;
    }
    openCustomPage(db::ItemRef(name).getKind() == 9 ? 9 : 1);
    play(kSoundDecide);
}

void CustomShopMenu::openCustomPage(std::int32_t kind) {
    piece_ = cursorItem();
    pieceUpgrade_ = upgradeMode();
    pieceKind_ = kind;
    if (itemList_ != nullptr) itemList_->setSlideMode(ItemList::kSlideOutHide, 0.0f);
    statusInfo_.hide();
    showPage(3, true);
    state_ = tutorial_ ? kTutorialRows : kRows;
}

void CustomShopMenu::closeCustomPage() {
    if (itemList_ != nullptr) {
        itemList_->setSlideMode(ItemList::kSlideIn, 0.0f);
        itemList_->refreshCells();
    }
    showCursorItem();
    showPage(3, false);
}

// ---- buttons ----

void CustomShopMenu::decided() { play(kSoundDecide); }

void CustomShopMenu::onUp(bool repeated) {
    switch (state_) {
    case kCommands:
        if (commandList_) commandList_->cursorUpWrap();
        play(kSoundCursor);
        break;
    case kKinds:
        changeKind(false);
        play(kSoundCursor);
        break;
    case kStyles:
        if (styleList_) stepListCursor(*styleList_, false);
        changeStyle();
        play(kSoundCursor);
        break;
    case kItems:
        if (itemList_ && itemList_->moveCursorUp(repeated)) {
            showCursorItem();
            play(kSoundCursor);
        }
        break;
    case kRows:
        if (customFrame_) customFrame_->moveRow(false, repeated);
        break;
    case kEditing:
        if (customFrame_) customFrame_->stepTen(true);
        break;
    default: return;
    }
    refreshHelpText();
}

void CustomShopMenu::onDown(bool repeated) {
    switch (state_) {
    case kCommands:
        if (commandList_) commandList_->cursorDownWrap();
        play(kSoundCursor);
        break;
    case kKinds:
        changeKind(true);
        play(kSoundCursor);
        break;
    case kStyles:
        if (styleList_) stepListCursor(*styleList_, true);
        changeStyle();
        play(kSoundCursor);
        break;
    case kItems:
        if (itemList_ && itemList_->moveCursorDown(repeated)) {
            showCursorItem();
            play(kSoundCursor);
        }
        break;
    case kRows:
        if (customFrame_) customFrame_->moveRow(true, repeated);
        break;
    case kEditing:
        if (customFrame_) customFrame_->stepTen(false);
        break;
    default: return;
    }
    refreshHelpText();
}

void CustomShopMenu::onLeft(bool repeated) {
    if (state_ == kItems && !repeated && itemList_ && itemList_->pageUp()) {
        showCursorItem();
        play(kSoundPage);
    } else if (state_ == kEditing && customFrame_) {
        customFrame_->stepOne(false);
    }
    refreshHelpText();
}

void CustomShopMenu::onRight(bool repeated) {
    if (state_ == kItems && !repeated && itemList_ && itemList_->pageDown()) {
        showCursorItem();
        play(kSoundPage);
    } else if (state_ == kEditing && customFrame_) {
        customFrame_->stepOne(true);
    }
    refreshHelpText();
}

void CustomShopMenu::onTriangle() {
    if (state_ != kItems || tutorial_ || kindRowId() == kStylePieces) return;
    if (itemList_) itemList_->highlight = false;
    sortInfo_.open(getItemKind(), -1, nullptr);
}

void CustomShopMenu::onSelect() {
    if (state_ != kItems || tutorial_ || !api::isSysFinedFlagSet() || pages_[1] == nullptr) return;
    statusInfo_.toggleDetail(pages_[1], getItemKind(), cursorItem());
}

void CustomShopMenu::onSortExecuted() {
    if (itemList_ == nullptr) return;
    itemList_->impl().setCategory(itemList_->impl().category);
    itemList_->resetToTop();
    showCursorItem();
    refreshHelpText();
}

void CustomShopMenu::onDecide() {
    switch (state_) {
    case kCommands: {
        const std::int32_t id = commandRowId();
        if (tutorial_ && id != kUpgrade) {
            play(kSoundBeep);
            return;
        }
        if (id == kLeave) {
            onCancel();
            return;
        }
        if (commandList_) commandList_->animate(2, 0.0f);
        if (id == kBuy || id == kSell) {
            GuiProduct* list = id == kBuy ? static_cast<GuiProduct*>(new GuiMainShopBuyList(ShopBuyListSetup{}, shop_, &clock_))
                                          : new GuiMainShopSellList(nullptr, shop_, &clock_);
            list->setFlags(kFlagAutoDestroy, true);
            list->open(true, true);
            tradeListId_ = list->getId();
            state_ = id == kBuy ? kBuying : kSelling;
        } else {
            showPage(1, true);
            if (kindList_) kindList_->setCursor(0);
            applyKind();
            state_ = tutorial_ ? kTutorialKinds : kKinds;
        }
        break;
    }
    case kKinds: {
        const std::int32_t id = kindRowId();
        if (tutorial_ && id != kWeapons) {
            play(kSoundBeep);
            return;
        }
        if (kindList_) kindList_->animate(2, 0.0f);
        statusInfo_.hide();
        if (id == kStylePieces) {
            showPage(2, true);
            applyKind();
            state_ = kStyles;
        } else {
            enterItemList();
        }
        break;
    }
    case kStyles:
        if (itemList_ == nullptr || itemList_->impl().count == 0) {
            play(kSoundBeep);
            return;
        }
        if (styleList_) styleList_->animate(2, 0.0f);
        if (kindPanel_) kindPanel_->setHidden(true);
        if (stylePanel_) {
            stylePanel_->position = Vector(0.0f, -67.0f, 0.0f, 1.0f);
            stylePanel_->flags |= kObjectDirty;
        }
        enterItemList();
        break;
    case kItems: chooseItem(); refreshHelpText(); return;
    case kRows:
        if (customFrame_ == nullptr) return;
        if (customFrame_->onDecideEntry()) {
            if (tutorial_ && !customFrame_->valueChosen()) {
                play(kSoundBeep);
                return;
            }
            confirm();
        } else {
            if (tutorial_ && (customFrame_->selectedRow() != 0 || customFrame_->valueChosen())) {
                play(kSoundBeep);
                return;
            }
            customFrame_->beginEdit();
            state_ = tutorial_ ? kTutorialEdit : kEditing;
        }
        break;
    case kEditing:
        if (customFrame_ == nullptr) return;
        if (tutorial_ && !customFrame_->valueChosen()) {
            play(kSoundBeep);
            return;
        }
        customFrame_->endEdit(false);
        state_ = tutorial_ ? kTutorialDecide : kRows;
        break;
    default: return;
    }
    refreshHelpText();
    decided();
}

void CustomShopMenu::leaveShop() {
    play(kSoundShopClose);
    if (mainMenu_ != nullptr)
        mainMenu_->close(false);
    else
        close(false);
    state_ = kLeft;
}

void CustomShopMenu::onCancel() {
    if (tutorial_ && state_ != kStyles) {
        if (state_ == kCommands || state_ == kKinds || state_ == kItems || state_ == kRows || state_ == kEditing)
            play(kSoundBeep);
        return;
    }
    switch (state_) {
    case kCommands:
        leaveShop();
        play(kSoundCancel);
        return;
    case kKinds:
        showPage(1, false);
        if (commandList_) commandList_->animate(1, 0.0f);
        state_ = kCommands;
        break;
    case kStyles:
        if (kindList_) kindList_->animate(1, 0.0f);
        showPage(2, false);
        applyKind();
        state_ = kKinds;
        break;
    case kItems:
        if (itemList_) itemList_->highlight = false;
        statusInfo_.hide();
        if (kindRowId() == kStylePieces) {
            if (styleList_) styleList_->animate(1, 0.0f);
            if (kindPanel_) kindPanel_->setHidden(false);
            if (stylePanel_) {
                stylePanel_->position = Vector(0.0f, 0.0f, 0.0f, 1.0f);
                stylePanel_->flags |= kObjectDirty;
            }
            state_ = kStyles;
        } else {
            if (kindList_) kindList_->animate(1, 0.0f);
            state_ = kKinds;
        }
        break;
    case kRows:
        closeCustomPage();
        state_ = kItems;
        break;
    case kEditing:
        if (customFrame_) customFrame_->endEdit(true);
        state_ = kRows;
        break;
    default: return;
    }
    refreshHelpText();
    play(kSoundCancel);
}

// ---- confirming and committing ----

void CustomShopMenu::confirm() {
    if (customFrame_ == nullptr || !customFrame_->isReady()) return;
    closeQuestion();
    if (getGuiManager() == nullptr) return;
    char text[512] = {};
    util::composeRestartText(text, sizeof text, pieceUpgrade_ ? "$shop_mes_34" : "$shop_mes_36");
    GuiMessageWindow* window = util::openSystemMessageWithListener(text, &upgradeListener_, this, 0);
    messageId_ = window != nullptr ? window->getId() : -1;
    if (window == nullptr) return;
    window->open(true, true);
}

void CustomShopMenu::closeQuestion() {
    GuiMessageWindow* window = messageId_ >= 0 ? findMessageWindow(messageId_) : nullptr;
    if (window != nullptr) {
        window->setCommandListener(nullptr);
        window->setUserData(nullptr);
        window->setFlags(kFlagAutoDestroy, true);
        window->close(true);
    }
    messageId_ = -1;
}

std::int32_t CustomShopMenu::UpGradeDoItCommandListener::onDecide(GuiProduct* window) {
    CustomShopMenu* shop = shopOf(window, shop_);
    shop->messageId_ = -1;
    auto* w = dynamic_cast<GuiMessageWindow*>(window);
    if (w != nullptr && w->cursorIndex() == 0) shop->commit();
    return 0;
}

void CustomShopMenu::commit() {
    if (itemList_ == nullptr || customFrame_ == nullptr) return;
    const std::int32_t id = db::EquipmentId::fromName(piece_);
    db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
    db::EquipmentUpgrade* instance = id >= 0 && equipment != nullptr ? equipment->getUpgrade(id) : nullptr;
    if (instance == nullptr) return;
    before_ = *instance;
    char name[64] = {};
    db::ItemRef(piece_).getDisplayName(name, sizeof name);
    util::expandText1(noticeText_, sizeof noticeText_, pieceUpgrade_ ? "$shop_69" : "$shop_73", name);
    if (!customFrame_->commit(instance)) return;
    noticeId_ = api::showNotice(pieceUpgrade_ ? kNoticeUpgrade : kNoticeDowngrade, -1, noticeText_, 0, 4, true);
    GuiManager* manager = getGuiManager();
    GuiProduct* notice = manager != nullptr && noticeId_ >= 0 ? manager->findProduct(noticeId_, false) : nullptr;
    beforeFrame_ = afterFrame_ = nullptr;
    if (notice != nullptr && notice->getRoot() != nullptr) {
        GuiComponent* root = notice->getRoot();
        const Vector at = root->position;
        if (GuiActionObject* extra = util::createCommonParts(kResultPart)) {
            extra->position = Vector(640.0f - at.x, 405.0f - at.y, 0.0f, 1.0f);
            root->appendChild(extra);
        }
        // The first frame shows the piece as it was, the second as it is now against it.
        for (std::int32_t i = 0; i < 2; ++i) {
            auto* frame = new WeaponStatusFrame(pieceKind_);
            frame->statusFlags |= 0x8;
            frame->statusFlags &= ~0x41u;
            frame->build();
            frame->position = Vector((i == 0 ? 150.0f : 750.0f) - at.x, 367.0f - at.y, 0.0f, 1.0f);
            root->appendChild(frame);
            if (i == 0) {
                EquipStatusSource source(piece_);
                source.currentRecord = source.newRecord = &before_;
                frame->showSource(source);
                beforeFrame_ = frame;
            } else {
                frame->options = 1;
                EquipStatusSource source(piece_);
                source.currentRecord = &before_;
                frame->showSource(source);
                afterFrame_ = frame;
            }
        }
        root->playAction(1);
        root->update(0.0f);
        notice->setFlags(kFlagKeepsRunning, true);
        notice->setDrawLayer(3);
        manager->setFocusProduct(notice);
    }
    itemList_->refreshCells();
    state_ = kResultWait;
}

void CustomShopMenu::requestTrophies() {
    const bool shield = pieceKind_ == 9;
    db::tellTrophyProgress(shield ? kTrophyShield : kTrophyWeapon);
    if (!pieceUpgrade_) return;
    const std::int32_t counter = shield ? 1 : 0;
    db::incrementUseCounter(counter);
    if (db::getUseCounter(counter) > 29) db::tellTrophyProgress(shield ? kTrophyThirtyShields : kTrophyThirtyWeapons);
}

// ---- the states ----

void CustomShopMenu::runStates() {
    GuiManager* manager = getGuiManager();
    switch (state_) {
    case kGreeting:
        messageId_ = util::showSystemMessage("$shop_mes_47");
        state_ = kGreetingWait;
        break;
    case kGreetingWait:
        if (!util::isMessageGone(messageId_)) break;
        state_ = kCommands;
        refreshHelpText();
        break;
    case kBuying:
    case kSelling:
        if (tradeListId_ >= 0 && manager != nullptr && manager->findProduct(tradeListId_, false) != nullptr) break;
        tradeListId_ = -1;
        if (commandList_) commandList_->animate(1, 0.0f);
        state_ = kCommands;
        refreshHelpText();
        break;
    case kItems:
        if (itemList_ != nullptr && !itemList_->highlight && sortInfo_.menu() == nullptr) itemList_->highlight = true;
        break;
    case kResultWait:
        if (api::isNoticeShown()) break;
        noticeId_ = -1;
        if (pieceUpgrade_) {
            state_ = tutorial_ ? kTutorialResult : kResultDone;
        } else {
            if (customFrame_ != nullptr) util::showDowngradeItems("$shop_94", customFrame_->downgradeItems(), true);
            state_ = kReturnsWait;
        }
        break;
    case kReturnsWait:
        if (api::isNoticeShown()) break;
        state_ = kResultDone;
        break;
    case kResultDone:
        requestTrophies();
        closeCustomPage();
        state_ = kPageClosing;
        break;
    case kPageClosing:
        if (pages_[3] != nullptr) break;
        state_ = kItems;
        refreshHelpText();
        break;
    default:
        if (state_ >= kTutorialTitle && state_ <= kTutorialEnd) runTutorial();
        break;
    }
}

}  // namespace vireo::gui::tarka::field
