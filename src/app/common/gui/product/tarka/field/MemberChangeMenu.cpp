/*
 * Builds a party-change notice in its constructor and then drives it from update(). build() picks
 * one table row by change kind and one by member, creates up to three parts from the GUI resource
 * and fills their labels from strings the object keeps. update() steps state_ from waiting for the
 * entrance to closing, and gets there even when no part could be created. open() adds a sound to
 * the base class's opening.
 */
#include <app/common/gui/product/tarka/field/MemberChangeMenu.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/component/GuiBattleFaceIcon.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kReportRole = 18;
constexpr std::int32_t kSoundMember = 33;  // "system_member"
constexpr std::uint32_t kActionIn = 1;
constexpr std::uint32_t kNameLabelFlag = 0x100;
constexpr std::int32_t kCaptionLabels[3] = {1219, 1220, 1221};
constexpr float kCentreX = 640.0f, kFrameY = 340.0f, kMemberY = 360.0f;

// The row index is the change kind. Kind 0 creates parts 1177 and 1213, and build() looks for the
// face placeholder 1188 and the name label 1191 under 1177.
constexpr MemberChangeMenu::Layout kLayouts[2] = {
    {1177, 1188, 1191, 1190, 1213, "$mbchg_fix03"},
    {1192, 1200, 1203, 1204, 1214, "$mbchg_fix02"},
};
// Indexed by member. The null name of row 1 sends build() to the custom name instead of a fixed
// text.
constexpr MemberChangeMenu::Member kMembers[2] = {{4, "$mbchg_name01"}, {37, nullptr}};

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

GuiLabel* labelAt(GuiActionObject* root, std::int32_t partsId) {
    return util::findLabel(GuiActionObject::findById(root, partsId));
}

// Takes no input: the notice has no button handlers.
class MyHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct*) override {}
};

MyHidListener& hidListener() {
    static MyHidListener listener;
    return listener;
}

}  // namespace

const MemberChangeMenu::Layout& MemberChangeMenu::layoutOf(std::int32_t changeKind) {
    return kLayouts[changeKind == 0 ? 0 : 1];
}

const MemberChangeMenu::Member* MemberChangeMenu::memberOf(std::int32_t member) {
    return member == 0 || member == 1 ? &kMembers[member] : nullptr;
}

MemberChangeMenu::MemberChangeMenu(std::int32_t changeKind, std::int32_t member)
    : GuiProduct("#MemberChange"), kind_(changeKind), member_(member) {
    Printer::GetInstance()->Print(3, "MemberChangeMenu() 0x%08llx", addressOf(this));
    build();
}

MemberChangeMenu::~MemberChangeMenu() {
    Printer::GetInstance()->Print(3, "~MemberChangeMenu() 0x%08llx", addressOf(this));
}

void MemberChangeMenu::build() {
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepsRunning, false);
    setFlags(kFlagKeepDrawOrder | kFlagAutoDestroy, true);
    // An unknown kind is reported but the notice is still built. With kind 5, value(0) keeps
    // returning 5 while layoutOf() supplies row 1.
    if (kind_ != 0 && kind_ != 1)
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "定義されていない変更種別です！<%d>", int(kind_));
    const Layout& layout = layoutOf(kind_);
    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    // Without a manager or provider the three part pointers stay null, so the code below tests
    // each one before using it.
    GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr;
    if (provider) {
        frame_ = provider->createParts(kFrameParts);
        secondPart_ = provider->createParts(layout.secondParts);
        memberPart_ = provider->createParts(layout.memberParts);
    }
    caption_.set("$mbchg_fix01");
    if (frame_) {
        root->appendChild(frame_);
        frame_->setPosition2D(kCentreX, kFrameY);
        for (std::int32_t id : kCaptionLabels)
            if (GuiLabel* label = labelAt(frame_, id)) label->textId = caption_.text();
    }
    if (secondPart_) {
        root->appendChild(secondPart_);
        secondPart_->setPosition2D(kCentreX, kMemberY);
    }
    if (memberPart_) {
        root->appendChild(memberPart_);
        memberPart_->setPosition2D(kCentreX, kMemberY);
    }
    const Member* member = memberOf(member_);
    if (member == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "定義されていないメンバーです！<%d>", int(member_));
    } else {
        // The member's face takes the placeholder's place and size.
        GuiActionObject* placeholder = memberPart_ ? GuiActionObject::findById(memberPart_, layout.faceParts) : nullptr;
        // A parent is required because the new icon is inserted as the placeholder's sibling. The
        // size and position are read, and the icon inserted, while the placeholder is still in the
        // tree; only then is it detached and deleted.
        if (placeholder && placeholder->getParent()) {
            face_ = new GuiBattleFaceIcon(placeholder->getWidth(), placeholder->getHeight());
            face_->position = placeholder->position;
            face_->flags |= kObjectDirty;
            face_->setFace(member->face, 0);
            placeholder->insertAfter(face_);
            placeholder->detach();
            delete placeholder;
        }
        if (member->name) {
            name_.set(member->name);
        } else {
            db::DatabaseMenu::copyCheckedText(customName_, sizeof customName_);
            // Forces a terminator into the last of the 32 bytes, so at most 31 are read as the
            // name whatever was copied.
            customName_[sizeof customName_ - 1] = '\0';
            // An empty custom name falls back to a fixed text. The custom one goes through
            // copyFrom(), which takes it as plain text, while set() accepts text ids.
            if (customName_[0] != '\0')
                name_.copyFrom(customName_);
            else
                name_.set("$mbchg_name02");
        }
        // name_ is already filled here, so shownName() works even when there is no label to show
        // it.
        if (GuiLabel* label = memberPart_ ? labelAt(memberPart_, layout.nameParts) : nullptr) {
            label->textId = name_.text();
            label->labelOptions |= kNameLabelFlag;
        }
    }
    text_.set(layout.text);
    GuiActionObject* textPart = memberPart_ ? GuiActionObject::findById(memberPart_, layout.textParts) : nullptr;
    // The text label may sit in either part: the member part is searched first, the second part
    // only when that finds nothing.
    if (!textPart && secondPart_) textPart = GuiActionObject::findById(secondPart_, layout.textParts);
    if (GuiLabel* label = util::findLabel(textPart)) label->textId = text_.text();
    setProvider(provider);
    setState(kCreatedClosed);
    GuiProduct::close(true);
    // Puts the state back to kCreatedClosed, whatever close() left in it.
    setState(kCreatedClosed);
    // The qualified call bypasses this class's update(). That one would advance state_ during
    // construction: with no frame it would leave kAwaitEntrance before the notice was ever opened.
    GuiProduct::update(0.0f);
    root->setOwnerProduct(this);
    // The creator queues the screen with the manager (makeScreen).
}

void MemberChangeMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundMember);
}

void MemberChangeMenu::update(float ms) {
    // This is the state stored by the previous update, not the one just before the base update, so
    // a change made in between, for example by open(), also reaches onStateChanged().
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
    // One step at most is taken per update, so a notice without parts still needs three updates to
    // go from kAwaitEntrance to kEnded.
    switch (state_) {
    case kAwaitEntrance:
        // Without a frame there is no entrance to wait for; an entrance shorter than one
        // update has already ended when the notice is open.
        if (frame_ == nullptr || frame_->isActionPlaying(kActionIn) || isActive()) state_ = kEntering;
        break;
    case kEntering: {
        const auto playing = [](GuiActionObject* o) { return o && o->isAnyActionPlaying(kActionIn); };
        // A null part counts as not playing. The slowest of the three parts decides when the
        // notice may close.
        if (!playing(frame_) && !playing(memberPart_) && !playing(secondPart_)) state_ = kEnding;
        break;
    }
    case kEnding:
        close(false);
        // kEnded has no case of its own, so close() is requested once only.
        state_ = kEnded;
        break;
    default: break;
    }
}

}  // namespace vireo::gui::tarka::field
