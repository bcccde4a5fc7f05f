/*
 * Shows a title text for a set time on one of several part trees. build() chooses the banner, a
 * type 1 or 2 plate or the title's own plate, fills the labels, adds the caption line if asked and
 * registers the title closed. updateActive() then counts the time and closes the title. A confirm
 * press comes in through one listener object shared by the titles and ends in skip(), which moves
 * the timer to its end, so an early finish takes the same closing path as a normal one.
 */
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiMissionTitle.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/io/Hid.h>

#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kDrawLayer = 8;
constexpr std::int32_t kType1Labels[] = {274, 275, 279, 282, 284, 285};
constexpr std::int32_t kType2Labels[] = {233, 234, 238, 241, 243, 244};
constexpr std::int32_t kBannerLabels = 5;
constexpr std::int32_t kOldBannerLabels = 4;
constexpr const char* kBannerText = "$abcb_perf";
constexpr const char* kBannerSign = "$abcb_sign";

class MissionTitleHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        // The listener holds no state and finds its title through the product it is called with.
        // The cast relies on this accessor slot being answered by a GuiMissionTitle.
        auto* title = product ? static_cast<GuiMissionTitle*>(product->getAccessor(kAccessMissionTitle)) : nullptr;
        io::Hid* hid = io::getHid();
        // The id is unsigned, so the range test must come before the subtraction, which would wrap
        // for smaller ids. The first pad id maps to index 0.
        io::PadState* pad = hid && hidId >= GuiProduct::kFirstPadHidId ? hid->pads[hidId - GuiProduct::kFirstPadHidId]
                                                                       : nullptr;
        if (!title || !pad) return;
        // The pressed buttons pass the manager's mask first, so a confirm press that it removes
        // does not skip the title.
        if (getGuiManager()->maskInput(pad->pressed) & io::confirmButtonMask) title->skip();
    }
};

MissionTitleHidListener gListener;

// Compared as a 16-character name: bytes past the terminator do not count.
bool isBannerText(const char* text) { return text && std::strncmp(text, kBannerText, 16) == 0; }

// Returns null without a provider, without a tree, or when the tree is no component. In the last
// case the tree is deleted here, because the caller gets no pointer to it.
GuiComponent* buildParts(GuiResourceProvider* provider, std::int32_t id) {
    GuiActionObject* tree = provider ? provider->createParts(id) : nullptr;
    GuiComponent* root = tree ? tree->asComponent() : nullptr;
    if (tree && !root) delete tree;
    return root;
}

void place(GuiActionObject* object, float x, float y) {
    object->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    object->flags |= kObjectDirty;
}

// A "$" id the label resolves itself; a literal it takes as its text id (kept by the title).
void show(GuiFontLabel* label, const char* text) {
    // A missing label is passed over, so callers need not test the result of asFontLabel(). The
    // text itself must not be null, as its first character is read; an empty one goes the literal
    // way.
    if (!label) return;
    if (text[0] == '$')
        label->setText(text);
    else
        label->textId = text;
}

// Counts from 0 and gives null when the parent has too few children.
GuiActionObject* childAt(GuiActionObject* parent, std::int32_t index) {
    GuiActionObject* child = parent ? parent->getFirstChild() : nullptr;
    for (std::int32_t i = 0; child && i < index; ++i) child = child->getNextSibling();
    return child;
}

}  // namespace

void setTextOnFontLabels(GuiActionObject* first, const char* text) {
    // show() reads the first character, so null becomes an empty text before the walk. The walk
    // covers the given object, its later siblings and everything below them.
    if (!text) text = "";
    for (GuiActionObject* object = first; object; object = object->getNextSibling()) {
        if (GuiFontLabel* label = util::asFontLabel(object)) {
            show(label, text);
            label->drawMode = object->partsId == 161 || object->partsId == 162 ? 3 : 1;
        }
        setTextOnFontLabels(object->getFirstChild(), text);
    }
}

GuiMissionTitle::GuiMissionTitle() : GuiProduct("#MISTITLE") {
    setFlags(kFlagFront, true);
    setDrawLayer(kDrawLayer);
    setFlags(kFlagFocusable, false);
}

void GuiMissionTitle::buildOwnPlate(const char* text, bool plain) {
    GuiComponent* root = buildParts(getProvider(), kOwnParts);
    // Without the part the title has no root yet; build() then supplies an empty frame.
    if (!root) return;
    place(root, kOwnX, kOwnY);
    // A literal is converted for the language; a "$" id the labels resolve themselves.
    if (text && text[0] != '$') {
        text_.set(text, plain);
        // From here text points into the member text_, which outlasts this call, as the labels
        // need for a literal. A conversion without a result shows as empty.
        text = text_.text() ? text_.text() : "";
    }
    setRoot(root);
    setTextOnFontLabels(root, text);
}

// The caption line of the own resource, formatted from the database's caption record, on the
// part's first child; without the part or a record there is no line.
void GuiMissionTitle::buildCaption() {
    db::TitleCaptionRecord record;
    // Read before the part is built, so a missing record leaves nothing to free.
    if (!db::getTitleCaptionRecord(kCaptionRecord, &record)) return;
    GuiComponent* part = buildParts(getProvider(), kCaptionParts);
    if (!part) return;
    // The extra zero byte ends a name that fills all kSize characters.
    char format[FixedName::kSize + 1] = {}, argument[FixedName::kSize + 1] = {};
    std::memcpy(format, record.format.chars, FixedName::kSize);
    std::memcpy(argument, record.argument.chars, FixedName::kSize);
    api::formatTextWithText(caption_, sizeof caption_, format, argument, record.number);
    GuiActionObject* first = part->getFirstChild();
    if (GuiFontLabel* glyphs = util::asFontLabel(first))
        glyphs->textId = caption_;
    else if (GuiComponent* component = first ? first->asComponent() : nullptr; component && component->asLabel())
        component->asLabel()->setTextData(caption_, true);
    getRoot()->appendChild(part);
}

void GuiMissionTitle::build(const char* text, std::int32_t duration, bool destroyAfter, bool takeInput,
                            std::int32_t type, bool caption) {
    duration_ = duration;
    destroyAfter_ = destroyAfter;
    // Without takeInput no listener is attached here, and the confirm button does not shorten the
    // title.
    if (takeInput) {
        setFlags(kFlagFocusable, true);
        attachListener(&gListener, kFirstPadHidId);
    }
    GuiManager* manager = getGuiManager();
    if (!text) text = "";
    std::strncpy(given_, text, sizeof given_ - 1);
    if (isBannerText(text)) {
        GuiResourceProvider* banner = manager->getProvider(kBannerResource);
        if (GuiComponent* root = buildParts(banner, kBannerParts)) {
            place(root, float(util::getScreenWidth() >> 1), float(util::getScreenHeight() >> 1));
            setRoot(root);
            // A newer banner has five text labels and a sign label as its last child; an older one
            // has four and no sign. A stamp equal to kBannerSignStamp still counts as old.
            const bool signed_ = banner->stamp() > kBannerSignStamp;
            const std::int32_t labels = signed_ ? kBannerLabels : kOldBannerLabels;
            for (std::int32_t i = 0; i < labels; ++i)
                if (GuiActionObject* child = childAt(root, i)) show(util::asFontLabel(child), text);
            if (signed_) show(util::asFontLabel(static_cast<GuiActionObject*>(root->getLastChild())), kBannerSign);
        }
    } else if (getProvider()) {
        // Reached when the title's own provider exists, which types 1 and 2 need as well, although
        // their parts come from kMissionResource.
        GuiComponent* root = nullptr;
        if (type == 1 || type == 2) {
            root = buildParts(manager->getProvider(kMissionResource), type == 1 ? kType1Parts : kType2Parts);
            if (root) {
                place(root, float(util::getScreenWidth() >> 1), float(util::getScreenHeight() >> 1));
                setRoot(root);
                // The label ids are looked up below the root's second child.
                GuiActionObject* group = childAt(root, 1);
                for (std::int32_t id : type == 1 ? kType1Labels : kType2Labels)
                    show(util::asFontLabel(GuiActionObject::findById(group, id)), text);
            } else {
                // The type's plate could not be built, so the own plate stands in.
                buildOwnPlate(text, true);
            }
        } else {
            buildOwnPlate(text, false);
        }
    }
    // buildCaption() appends to the root, so one must exist by now, even if no parts could be
    // built.
    if (!getRoot()) setRoot(new GuiFrame());
    if (caption) buildCaption();
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    GuiProduct::update(0.0f);
    manager->addProduct(this);
}

void GuiMissionTitle::updateActive(float ms) {
    // Counted from 0 in updates of 16 ms, a duration of 3000 closes the title at the 188th, at
    // 3008. A duration of 0 closes it at the first.
    timer_ += ms;
    if (timer_ < float(duration_)) return;
    // Back to 0, so that a title kept after closing starts its next showing with the full time.
    timer_ = 0.0f;
    if (destroyAfter_) setFlags(kFlagAutoDestroy, true);
    close(false);
}

void GuiMissionTitle::skip() {
    // The next updateActive() finds the time used up and closes the title, with destroyAfter_
    // applied as usual.
    timer_ = float(duration_);
    getGuiManager()->playSE(kSkipSound);
}

}  // namespace vireo::gui
