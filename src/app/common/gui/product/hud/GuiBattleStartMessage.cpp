/*
 * Turns a notice type into a banner: the type picks a resource slot, a part and its place, an
 * effect and the texts. Building runs set-up, part choice and text placement in that order, since
 * each step reads members the one before it filled, and registers the finished tree with the
 * manager last. Afterwards the banner waits for its opening action, counts its display time while
 * active and closes itself. Decide does not close it directly but moves the elapsed time to its
 * end, so both ways out go through the same update.
 */
#include <app/common/gui/product/hud/GuiBattleStartMessage.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiEffectUtil.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1;
constexpr std::int32_t kEffectCategory = 8;

GuiBattleStartMessage::HidListener gListener;

// Cuts the text to size - 1 characters and always terminates it, so size must be at least 1. A
// null text gives an empty string, and memcpy is never reached with it.
void copyBounded(char* out, std::size_t size, const char* text) {
    std::size_t n = 0;
    if (text)
        while (n + 1 < size && text[n] != '\0') ++n;
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
}

// The label the object is, or the first one under it.
GuiLabel* labelIn(GuiActionObject* object) {
    if (!object) return nullptr;
    if (GuiComponent* c = object->asComponent())
        if (auto* label = util::asLabel(c)) return label;
    // Depth first: the whole subtree of a child is searched before its next sibling. The siblings
    // of the object passed in are not looked at.
    for (GuiActionObject* child = object->getFirstChild(); child != nullptr; child = child->getNextSibling())
        if (GuiLabel* label = labelIn(child)) return label;
    return nullptr;
}

void setLabelText(GuiActionObject* object, const char* text) {
    if (GuiLabel* label = labelIn(object)) {
        label->textId = text;
        label->flags |= kObjectDirty;
    }
}

// The children of a part, at most 64 (more are not read).
struct Children {
    GuiActionObject* at[64] = {};
    int count = 0;
    explicit Children(GuiActionObject* part) {
        for (GuiActionObject* c = part ? part->getFirstChild() : nullptr; c != nullptr && count < 64;
             c = c->getNextSibling())
            at[count++] = c;
    }
    // An index outside the children gives null, which setLabelText accepts, so callers can ask for
    // a fixed position in a short part.
    GuiActionObject* get(int i) const { return i >= 0 && i < count ? at[i] : nullptr; }
};

struct Placement {
    std::int32_t slot, parts;
    float x, y;  // a negative value stands for the centre
    const char* effect;
};

// The default covers every type without a case of its own, including type 1 when its dedicated
// resource is not there. Types 21 and 22 use the same part 810 but at the fixed heights 240 and
// 420 instead of the centre.
Placement placementOf(std::int32_t type) {
    using B = GuiBattleStartMessage;
    switch (type) {
    case 3: return {B::kBannerSlot, 2117, -1.0f, 280.0f, nullptr};
    case 13:
    case 19: return {B::kCraftSlot, 2260, 640.0f, 278.0f, "m_recustom_nor"};
    case 14: return {B::kCraftSlot, 2261, 640.0f, 278.0f, "m_recustom_down"};
    case 15:
    case 20: return {B::kCraftSlot, 2315, 640.0f, 278.0f, nullptr};
    case 16:
    case 18: return {B::kCraftSlot, 2259, 640.0f, 278.0f, "m_recustom_rank"};
    case 17: return {B::kCraftSlot, 2258, -1.0f, -1.0f, "m_recustom_rare"};
    case 21: return {B::kBannerSlot, 810, 640.0f, 240.0f, nullptr};
    case 22: return {B::kBannerSlot, 810, 640.0f, 420.0f, nullptr};
    default: return {B::kBannerSlot, 810, -1.0f, -1.0f, nullptr};
    }
}

}  // namespace

GuiBattleStartMessage::GuiBattleStartMessage() : GuiProduct("#BtlStartMsg") {
    setFlags(kFlagFocusable, false);
    // An empty root stands in until build replaces it, for callers that only use setUp.
    setRoot(new GuiFrame());
}

GuiBattleStartMessage::HidListener& GuiBattleStartMessage::hidListener() { return gListener; }

void GuiBattleStartMessage::setUp(std::int32_t type, std::int32_t value, const char name[16], const char* text,
                                  std::int32_t value2) {
    type_ = type;
    displayTime_ = value;
    extra_ = value2;
    // Exactly 16 bytes are read, so the name needs no terminator but must have 16 readable bytes.
    // It is copied before the text because a null text falls back to name_.
    std::memcpy(name_, name, 16);
    name_[16] = '\0';
    copyBounded(text_, sizeof text_, text ? text : name_);
}

bool GuiBattleStartMessage::isDismissable(std::int32_t type) {
    return (type >= 3 && type <= 20) || type == 23;
}

const char* GuiBattleStartMessage::titleOf(std::int32_t type, std::int32_t extra) {
    static const char* const kTitles[26] = {
        "$pre_mtxt_01", "$abm_title1",   "$amhc_newarea", "$fl_get_frag",     "$fl_get_oop",     "$fl_get_item",
        "$fl_get_live", "$pdx_scope",    "$amca_cr_msg0", "$amca_cr_msg1",    "$amca_cr_msg2",   "$augur_38",
        "$result_05",   "$shop_68",      "$shop_72",      "$fl_get_item",     "$shop_74",        "$shop_85",
        "$shop_82",     "$shop_87",      "$fl_get_item",  "$fl_get_item",     "$m_res_fl_agdup", "$m_res_fl_abie",
        "$m_res_fl_agdup", "$telepo_add",
    };
    // Type 2 has three titles chosen by the extra value: 0 or less the first, 1 the second, 2 and
    // above the third. Any type outside 0 to 25 takes the title of type 0.
    if (type == 2) return extra <= 0 ? "$amhc_newarea" : extra == 1 ? "$amhc_newarea2" : "$amhc_newarea4";
    return type >= 0 && type < 26 ? kTitles[type] : kTitles[0];
}

void GuiBattleStartMessage::build(std::int32_t type, std::int32_t displayTime, const char name[16], const char* text,
                                  std::int32_t extra) {
    setUp(type, displayTime, name, text, extra);
    auto* root = new GuiFrame();
    setRoot(root);
    // Has to come before placeTexts, which fills the labels of part_ and checks the marker that
    // choosePart may leave in type_.
    part_ = choosePart(root);
    placeTexts();
    root->setOwnerProduct(this);
    setFlags(kFlagFocusable, isDismissable(type));
    // The end pose of its out action, registered closed (not closing).
    close(true);
    setState(kCreatedClosed);
    update(0.0f);
    getGuiManager()->addProduct(this);
}

GuiActionObject* GuiBattleStartMessage::choosePart(GuiComponent* root) {
    GuiManager* manager = getGuiManager();
    const float cx = float(util::getScreenWidth() / 2), cy = float(util::getScreenHeight() / 2);
    GuiActionObject* part = nullptr;
    // Type 1 prefers its own resource. If that slot is empty it goes on to the shared part below,
    // but if the slot is filled and part 0 cannot be made, it returns null without trying the
    // shared one.
    if (type_ == 1) {
        if (GuiResourceProvider* own = manager->getProvider(kDedicatedSlot)) {
            part = own->createParts(0);
            if (part) {
                part->position = Vector{cx, cy, 0.0f, 1.0f};
                title_.set("$abm_title1");
                for (const std::int32_t id : {120, 118, 123, 126, 161, 162})
                    setLabelText(GuiActionObject::findById(part, id), title_.text());
                root->appendChild(part);
                // The marker lives only until placeTexts, which puts 1 back and leaves at once. On
                // this path message_ is therefore never set.
                type_ = -2;  // the texts are placed
            }
            return part;
        }
    }
    // The banner's own provider is required for every type that gets here, also for those whose
    // part comes from the craft slot.
    if (getProvider() == nullptr) return nullptr;
    const Placement p = placementOf(type_);
    GuiResourceProvider* resource = p.slot == kBannerSlot ? getProvider() : manager->getProvider(p.slot);
    if (resource == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] notice %d: resource slot %d is missing, the banner is empty", int(type_),
                             int(p.slot));
        return nullptr;
    }
    part = resource->createParts(p.parts);
    if (part == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] notice %d: parts %d are missing, the banner is empty", int(type_), int(p.parts));
        return nullptr;
    }
    // Each axis is tested by itself: on a screen 1280 wide, type 3 with x -1 and y 280 lands at
    // (640, 280).
    part->position = Vector{p.x < 0.0f ? cx : p.x, p.y < 0.0f ? cy : p.y, 0.0f, 1.0f};
    root->appendChild(part);
    // Reached only once the part exists, so an empty banner plays no effect and effect_ keeps its
    // -1.
    if (p.effect) {
        Varn::Kiva::Engine::Math::Matrix44 identity;
        identity.setIdentity();
        effect_ = util::playGuiEffect(p.effect, identity, kEffectCategory, nullptr, 0);
    }
    return part;
}

void GuiBattleStartMessage::placeTexts() {
    if (type_ == -2) {  // type 1 on its own resource
        type_ = 1;
        return;
    }
    static const char* const kFixedMessages[] = {"$pre_attack", "$abm_txt00"};
    title_.set(titleOf(type_, extra_));
    // Only the types that reach the last branch show the caller's text; 0, 1, 7 and those out of
    // range have a fixed message.
    if (type_ == 0 || type_ >= 26 || type_ < 0)
        message_.set(kFixedMessages[0]);
    else if (type_ == 1)
        message_.set(kFixedMessages[1]);
    else if (type_ == 7)
        message_.set("$pdx_scope_2");
    else
        message_.set(text_);
    // The strings are set before this test, so titleText and messageText answer even for a banner
    // without a part.
    if (part_ == nullptr) return;
    const Children children(part_);
    if (type_ >= 13 && type_ <= 20) {
        // The first pass writes the title into the first label of every child and marks it dirty.
        // The second gives the message to the children that are labels themselves, so only labels
        // deeper down keep the title. In the reverse order the title would overwrite the messages.
        for (int i = 0; i < children.count; ++i) setLabelText(children.get(i), title_.text());
        for (int i = 0; i < children.count; ++i)
            if (GuiComponent* c = children.get(i)->asComponent())
                if (auto* label = util::asLabel(c)) label->textId = message_.text();
        return;
    }
    if (type_ == 3) {
        // The count part: fourth child the title, next-to-last the message, last the count,
        // third the count's plate. A part with fewer children shows what it has.
        if (children.count < 4)
            reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] notice 3: parts 2117 have %d children of 4", children.count);
        if (GuiActionObject* titles = children.get(3))
            for (GuiActionObject* c = titles->getFirstChild(); c != nullptr; c = c->getNextSibling())
                setLabelText(c, title_.text());
        // Message and count are found from the end: with six children the title is at 3, the
        // message at 4 and the count at 5, with the plate at 2.
        const int last = children.count - 1;
        if (last - 1 >= 0) setLabelText(children.get(last - 1), message_.text());
        // A count of 0 or less has nothing to show, so its label and plate are hidden instead.
        if (extra_ >= 1) {
            GuiString format;
            format.set("$m_res_fl_cpget");
            const GuiTextArgument argument{"", extra_};
            util::localizeTextCodes(count_, sizeof count_, format.text(), &argument, 1);
            if (last >= 0) setLabelText(children.get(last), count_);
        } else {
            if (GuiActionObject* plate = children.get(2)) plate->setHidden(true);
            if (last >= 0) children.get(last)->setHidden(true);
        }
        return;
    }
    for (const std::int32_t id : {1024, 1030, 1057}) setLabelText(GuiActionObject::findById(part_, id), title_.text());
    setLabelText(GuiActionObject::findById(part_, 850), message_.text());
}

void GuiBattleStartMessage::updateOpening(float) {
    GuiComponent* root = getRoot();
    // Waits until no action in the tree is playing. Without a root there is nothing to wait for
    // and the banner becomes active at once.
    if (root && root->isAnyActionPlaying(0)) return;
    // Read before setState overwrites it, since onStateChanged needs the state being left.
    const std::uint8_t previous = stateByte();
    if (root) root->stopAction(kActionIn);
    setState(kActive);
    // Plays the loop; a dismissable banner takes its listener and input.
    onStateChanged(&previous, (flags() & kFlagFocusable) ? &gListener : nullptr);
}

void GuiBattleStartMessage::updateActive(float ms) {
    // With a display time of -1 the banner stays until expire sets elapsed_ to exactly -1. The
    // next update of 16 ms then makes it 15, which is not below -1, and the banner closes.
    if (displayTime_ == -1 && elapsed_ != -1.0f) return;
    elapsed_ += ms;
    if (elapsed_ >= float(displayTime_)) {
        // Cleared before closing so that a later showing counts from zero, and a -1 banner waits
        // for decide again.
        elapsed_ = 0.0f;
        close(false);
    }
}

void GuiBattleStartMessage::HidListener::onInput(std::uint32_t hidId, GuiProduct* product) {
    // The accessor gives null for any other kind of screen, which is what makes the cast valid.
    auto* banner = product ? static_cast<GuiBattleStartMessage*>(product->getAccessor(kAccessor)) : nullptr;
    if (!banner) return;
    io::Hid* hid = io::getHid();
    // Ids below the first pad belong to other devices and are ignored.
    io::PadState* pad = hid && hidId >= kFirstPadHidId ? hid->pads[hidId - kFirstPadHidId] : nullptr;
    if (!pad) return;
    if (getGuiManager()->maskInput(pad->pressed) & io::confirmButtonMask) banner->expire();
}

}  // namespace vireo::gui
