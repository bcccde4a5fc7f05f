/*
 * Builds a window that shows one row of the post list: a title, a body typed out in a briefing
 * box, and a picture that arrives through the load manager. The constructor assembles and
 * registers the window closed, and the update method then steps a phase from picture wait to open
 * wait, reading, closing and closed. Calls from outside mostly leave marks for that phase machine:
 * an open request waits until the picture is placed, and a close button press takes effect at the
 * next update. The close button counts only after the key guide has been shown.
 */
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>

#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiPrimitive.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tips/GuiBriefingWindow.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui::tarka::common {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;
using Vector = GuiActionObject::Vector;
// For the log lines only: "%08x" takes an unsigned, so on a 64-bit build the upper half of the
// address is dropped.
unsigned addressWord(const void* object) { return unsigned(reinterpret_cast<std::uintptr_t>(object)); }

constexpr std::int32_t kPostListSheet = 5;
constexpr std::uint32_t kFlagTagged = 0x400;
const Vector kBriefingPosition{330.0f, 370.0f, 0.0f, 1.0f};
const Vector kKeyGuidePosition{1024.0f, 646.0f, 0.0f, 1.0f};
constexpr std::int32_t kBriefingWidth = 620, kBriefingHeight = 240;
constexpr std::uint32_t kPictureCorner = 0xFF808080u;  // ARGB (128, 128, 128, 255)
constexpr std::uint32_t kPictureMode = 4;

GuiComponent* asComponentOrNull(GuiActionObject* object) { return object ? object->asComponent() : nullptr; }

// A label's R, G, B, A colour bytes as 0xAARRGGBB.
std::uint32_t argbOf(const std::uint8_t rgba[4]) {
    // Bytes {0x11, 0x22, 0x33, 0xFF} give 0xFF112233. The casts come before the shifts because a
    // byte promotes to int, where 0xFF << 24 would not fit.
    return std::uint32_t(rgba[3]) << 24 | std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 | rgba[2];
}

// Copies bytes instead of writing through a cast pointer, so the target needs no alignment; the
// value lands in the machine's own byte order.
void put32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }


}  // namespace

// Fills out only when it returns true; a negative row, a sheet without a body or a missing row
// leaves it untouched.
bool readPostListRecord(std::int32_t r, PostListRecord* out) {
    ds::Datasheet* sheet = db::getResidentDatasheet(kPostListSheet);
    if (!sheet || !sheet->hasBody() || r < 0) return false;
    const std::uint8_t* record = sheet->body().getRowData(r);
    if (!record) return false;
    static const db::SheetFields layouts(ds::schema::kPostListFields,
                                         std::uint32_t(sizeof ds::schema::kPostListFields / sizeof(const char*)));
    // Two steps: the layout tells which word of the record belongs to the field, and the sheet
    // turns that word into text. A missing text becomes "", so callers need no null test on the
    // fields.
    auto field = [&](std::size_t index) {
        const char* text = sheet->text(ds::readRecordWord(record, layouts[index].word));
        return text ? text : "";
    };
    out->sender = field(db::fieldIndex(ds::schema::kPostListFields, "sSenderStrId"));
    out->key = field(db::fieldIndex(ds::schema::kPostListFields, "sImageId"));
    out->title = field(db::fieldIndex(ds::schema::kPostListFields, "sTitleStrId"));
    out->body = field(db::fieldIndex(ds::schema::kPostListFields, "sBodyStrId"));
    return true;
}

// "facebook012" gives 12 and "facebook7x" gives 7. A null key, another prefix or no digit gives 0,
// so 0 does not tell a failure from a real zero. The terminator is not a digit, which ends the
// loop inside the string.
std::int32_t parsePictureNumber(const char* key) {
    static constexpr char kPrefix[] = "facebook";
    constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
    if (!key || std::strncmp(key, kPrefix, kPrefixLength) != 0) return 0;
    std::int32_t number = 0;
    // Nine digits always fit the number; a longer run is read as its first nine.
    for (std::size_t i = kPrefixLength; i < kPrefixLength + 9 && key[i] >= '0' && key[i] <= '9'; ++i)
        number = number * 10 + (key[i] - '0');
    return number;
}

void TrainHalcyraTalkMenu::MyHidListener::onInput(std::uint32_t, GuiProduct* product) {
    if (!product) return;
    // This test is what makes the downcast below valid, so the constructor must set the same kind.
    if (product->kind != kKind) return;
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    if (!pad) return;
    ButtonRecord table[kMenuButtonCount];
    util::buildButtonStates(table, pad, 0xFFFFFFFFu);
    util::dispatchButtons(table, static_cast<TrainHalcyraTalkMenu*>(product));
}

TrainHalcyraTalkMenu::TrainHalcyraTalkMenu(GuiProduct* owner, std::int32_t row)
    : GuiProduct("#TrainHalcyTalk"), owner_(owner) {
    Printer::GetInstance()->Print(3, "TrainHalcyraTalkMenu() 0x%08x", addressWord(this));
    kind = kKind;
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder | kFlagTagged, true);
    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kResourceSlot) : nullptr;
    panel_ = asComponentOrNull(provider ? provider->createParts(kPanelPart) : nullptr);
    // An empty frame stands in when the part can't be made, so panel_ can be appended and searched
    // without null tests.
    if (!panel_) panel_ = new GuiFrame();
    root->appendChild(panel_);
    PostListRecord post;
    const char* key = "";
    const char* title = "";
    const char* body = "";
    // A negative row shows row 0. When the read fails, no briefing box, key guide or picture
    // request is made, which is why the other methods test these members first.
    if (readPostListRecord(std::max(row, 0), &post)) {
        key = post.key;
        title = post.title;
        body = post.body;
        if (auto* label = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(panel_, kTitlePart)))
            label->setText(title);
        if (auto* place = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(panel_, kBodyPart))) {
            briefing_ = new GuiBriefingWindow(kBriefingWidth, kBriefingHeight);
            // The box types in place, in the colours of the label it stands for, and keeps
            // typing while the game is paused.
            briefing_->fixedLayout = 1;
            briefing_->keepRunning = 1;
            briefing_->textColour = argbOf(place->colors[0]);
            briefing_->secondColour = argbOf(place->colors[1]);
            briefing_->position = kBriefingPosition;
            briefing_->flags |= kObjectDirty;
            // The label is the anchor for the insertion, so it must still be attached here. Its
            // colours had to be read earlier, because it is deleted below.
            place->insertAfter(briefing_);
            briefing_->setText(body);
            place->detach();
            delete place;
        }
        keyGuide_ = asComponentOrNull(provider ? provider->createParts(kKeyGuidePart) : nullptr);
        if (!keyGuide_) keyGuide_ = new GuiFrame();
        keyGuide_->position = kKeyGuidePosition;
        keyGuide_->flags |= kObjectDirty;
        root->appendChild(keyGuide_);
        if (auto* label = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(keyGuide_, kKeyGuideLabelPart)))
            label->setText("$hytalk_key01");
        keyGuide_->setHidden(true);
        pictureNumber_ = parsePictureNumber(key);
        // The post's picture is the SNS picture "fb%03d" of its number.
        if (GuiLoadManager* loads = GuiLoadManager::instance()) picture_ = loads->requestIcon(pictureNumber_, true);
    }
    adoptRootTree();
    setState(kCreatedClosed);
    GuiProduct::close(true);
    // Zero elapsed time still runs a whole update, phase step included, before the manager knows
    // the product.
    update(0.0f);
    root->setOwnerProduct(this);
    if (manager) {
        manager->addProduct(this);
        manager->setTrainTalkOpen(true);
    }
}

TrainHalcyraTalkMenu::~TrainHalcyraTalkMenu() {
    Printer::GetInstance()->Print(3, "~TrainHalcyraTalkMenu() 0x%08x", addressWord(this));
    if (picture_)
        if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releaseRequest(picture_);
    if (GuiManager* manager = getGuiManager()) manager->setTrainTalkOpen(false);
}

// Only records the request; update carries it out once the picture is placed. Of several calls
// before that, the last one's arguments count.
void TrainHalcyraTalkMenu::open(bool immediate, bool withInput) {
    openArguments_[0] = immediate;
    openArguments_[1] = withInput;
    openPending_ = 1;
}

void TrainHalcyraTalkMenu::close(bool immediate) {
    // Drops a request that has not been carried out yet; otherwise update could still open the
    // window after this close.
    openPending_ = 0;
    GuiProduct::close(immediate);
}

void TrainHalcyraTalkMenu::showKeyGuide() {
    // Unlocks onCloseButton, which ignores presses until this is set.
    keyGuideShown_ = 1;
    if (keyGuide_) {
        keyGuide_->setHidden(false);
        keyGuide_->playAction(1);
    }
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundKeyGuide);
    api::hideNowLoading(1);
}

void TrainHalcyraTalkMenu::onCloseButton() {
    // Leaving kReading also makes a second press do nothing, so the sound plays once.
    if (!keyGuideShown_ || phase_ != kReading) return;
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundClose);
    phase_ = kClosing;
}

// Patches a byte image of the rectangle's data: name in bytes 0 to 15, source rectangle from 16,
// size from 32, mode at 40, four corner colours from 48.
void TrainHalcyraTalkMenu::placePicture() {
    GuiPrimitiveRectangle* rectangle = util::asRectangle(GuiActionObject::findById(panel_, kPicturePart));
    if (!rectangle) return;
    // Starts from the rectangle's present data, so bytes not written below keep their values.
    if (rectangle->data) std::memcpy(pictureImage_, rectangle->data, sizeof pictureImage_);
    // Clearing 16 bytes and copying at most 15 keeps the name terminated.
    std::memset(pictureImage_, 0, 16);
    std::strncpy(reinterpret_cast<char*>(pictureImage_), "fb_preview", 15);
    const std::int32_t width = rectangle->getWidthValue(), height = rectangle->getHeightValue();
    const std::uint32_t source[4] = {0, 0, std::uint32_t(width), std::uint32_t(height)};
    for (int i = 0; i < 4; ++i) put32(pictureImage_ + 16 + 4 * i, source[i]);
    put32(pictureImage_ + 32, std::uint32_t(width));
    put32(pictureImage_ + 36, std::uint32_t(height));
    for (int i = 0; i < 4; ++i) put32(pictureImage_ + 48 + 4 * i, kPictureCorner);
    rectangle->setImage(pictureImage_);
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    GuiTextureManager::TextureInfo* info = textures ? textures->getTexture("fb_preview") : nullptr;
    // A loaded picture is shown whole, whatever its size.
    Varn::Kiva::Engine::Dw::RenderInterface::Texture* surface = info ? info->drawTexture() : nullptr;
    if (surface) {
        // Offsets 24 and 28 are the source rectangle's last two words. For a 200 by 100 rectangle
        // and a 512 by 256 texture, the source becomes 512 by 256 while the size words stay 200 by
        // 100.
        put32(pictureImage_ + 24, surface->width);
        put32(pictureImage_ + 28, surface->height);
        put32(pictureImage_ + 40, kPictureMode);
        rectangle->setImage(pictureImage_);
        rectangle->setWidthValue(width);
        rectangle->setHeightValue(height);
    }
    rectangle->flags |= kObjectDirty;
}

void TrainHalcyraTalkMenu::readInput(std::uint32_t directions, float stickY, float ms) {
    // Counts before the early returns, so time without a push also uses up the gap.
    sinceScroll_ += ms;
    if (!briefing_ || !briefing_->visible()) return;
    const bool down = (directions & 0x2u) || stickY < -0.5f;
    const bool up = (directions & 0x1u) || stickY > 0.5f;
    if (!down && !up) return;
    // A held direction therefore acts once per gap. Finishing the typing restarts the gap too, so
    // the same push does not scroll straight away.
    if (sinceScroll_ < kScrollGapMs) return;
    sinceScroll_ = 0.0f;
    // While typing a push finishes it; in review it scrolls.
    if (!briefing_->inReview())
        briefing_->finishTyping();
    else if (down)
        briefing_->scrollDown();
    else
        briefing_->scrollUp();
}

void TrainHalcyraTalkMenu::update(float ms) {
    // Saved before the base update, which may change the state; the change handler needs the old
    // value.
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &hid_);
    // One case runs per update, so placing the picture and opening the window fall in different
    // updates even when the request is already waiting.
    switch (phase_) {
    case kWaitPicture:
        if (picture_ && picture_->state == kLoadLoaded && panel_) {
            placePicture();
            phase_ = kOpenRequested;
        }
        break;
    case kOpenRequested:
        if (openPending_) {
            // The base's open by name: this class's own open would only record the request again.
            GuiProduct::open(openArguments_[0], openArguments_[1]);
            openPending_ = 0;
            if (keyGuide_) {
                keyGuide_->playAction(3);
                keyGuide_->finishAction(3);
            }
            phase_ = kReading;
        }
        break;
    case kReading: {
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (pad && pad->slot >= 0) readInput(pad->buttons, pad->leftStick.y, ms);
        else sinceScroll_ += ms;
        break;
    }
    case kClosing:
        // Set before either close call, so the flag is already in place when closing begins.
        setFlags(kFlagAutoDestroy, true);
        if (owner_)
            owner_->close(false);
        else
            GuiProduct::close(false);
        // No case handles this phase, so the close is issued only once.
        phase_ = kClosed;
        break;
    default: break;
    }
}

}  // namespace vireo::gui::tarka::common
