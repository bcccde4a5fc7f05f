/*
 * Runs two stamps, one for a discovered quest and one for an accepted or completed quest. Both
 * build their parts in the constructor and queue themselves with the GUI manager, so the creator
 * must not queue them again. Their update() methods wait for the entrance action to start, play a
 * sound, wait for the action to end and then close the owner, or the stamp itself if it has none.
 * The status stamp also starts an effect with the sound and holds for a while before closing. A
 * stamp whose parts could not be created still passes through all the states.
 */
#include <app/common/gui/product/tarka/field/QuestEmblem.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/tarka/field/FieldLabelText.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kReportRole = 18;
constexpr std::uint32_t kFlag400 = 0x400;
constexpr std::uint32_t kActionIn = 1;
constexpr std::int32_t kEffectCategory = 7;

// kindRow() uses the kind itself as index, so the row order must match the values of kAccepted and
// kCompleted.
const QuestStatusEmblem::KindRow kKinds[2] = {
    {2592, {2595, 2596}, {2598, 2599}, "$f_bltn_stmp02", "m_request_rec", 142},
    {2601, {2604, 2605}, {2607, 2608}, "$f_bltn_stmp03", "m_request_comp", 143},
};

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

GuiResourceProvider* partsProvider(std::int32_t index) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getProvider(index) : nullptr;
}

void playSound(std::int32_t type) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(type);
}

// Accepts a null tree, so the constructors can ask for a label even when the stamp has no parts.
GuiLabel* labelUnder(GuiActionObject* tree, std::int32_t partsId) {
    return tree ? util::findLabel(GuiActionObject::findById(tree, partsId)) : nullptr;
}

void queue(GuiProduct* screen) {
    if (GuiManager* manager = getGuiManager()) manager->addProduct(screen);
}

}  // namespace

// ---- the discovered stamp ----

QuestDiscoveredEmblem::QuestDiscoveredEmblem(GuiProduct* owner, std::int32_t questId)
    : GuiProduct("#QuestDiscoverd"), owner_(owner), questId_(questId) {
    Printer::GetInstance()->Print(3, "QuestDiscoveredEmblem() 0x%016llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(4);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder | kFlagAutoDestroy, true);
    auto* root = new GuiFrame();
    setRoot(root);
    if (GuiResourceProvider* provider = partsProvider(kResource)) stamp_ = provider->createParts(kStampParts);
    if (stamp_ != nullptr) {
        // The shift is added to the position the resource gave the part. The field is written
        // directly, so the dirty flag has to be set by hand.
        stamp_->position.x += kStampShift;
        stamp_->flags |= kObjectDirty;
        root->appendChild(stamp_);
        showLabelText(labelUnder(stamp_, kCaptionLabel), &caption_, "$f_bltn_dscv01");
    }
    GuiInterface* frame = getGuiInterface();
    IGuiFieldInterface* field = frame ? frame->fieldInterfaceB : nullptr;
    // The text id must fit into 17 bytes including its terminator.
    char textId[17] = {};
    if (field == nullptr) {
        static Varn::Kiva::Engine::SaidOnce said;
        said.Log("[QuestDiscoveredEmblem] no field interface: the stamp keeps its default name", 2);
    } else if (questId >= 0 && field->findQuestNameText(questId, textId)) {
        showLabelText(labelUnder(stamp_, kNameLabel), &name_, textId);
    } else {
        // A bad id is only reported: the stamp is still built, queued and closed in the usual way,
        // without a quest name set here.
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "ID<%d>は有効なクエストIDではありません！",
                         int(questId));
    }
    root->setOwnerProduct(this);
    // Every part in its out pose, one update, then queued.
    setState(kCreatedClosed);
    close(true);
    setState(kCreatedClosed);
    // A virtual call in a constructor runs this class's own update(), so the state machine can
    // already take its first step here. Without parts it plays the sound at once and moves on to
    // kWaitEnd.
    update(0.0f);
    // Queued last, when the root, the labels and the initial state are all in place.
    queue(this);
}

QuestDiscoveredEmblem::~QuestDiscoveredEmblem() {
    Printer::GetInstance()->Print(3, "~QuestDiscoveredEmblem() 0x%016llx", addressOf(this));
}

void QuestDiscoveredEmblem::update(float ms) {
    // Copied first because lastState_ is overwritten before onStateChanged() is told the earlier
    // state.
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    switch (state_) {
    case kWaitEntrance:
        // Without its parts (absent from the resource) the stamp still holds and closes: the
        // quest board waits for it.
        if (stamp_ == nullptr || stamp_->isActionPlaying(kActionIn)) {
            // Played in the first update that finds the entrance running; leaving kWaitEntrance
            // keeps it from repeating.
            playSound(kSound);
            state_ = kWaitEnd;
        }
        break;
    case kWaitEnd:
        if (stamp_ == nullptr || !stamp_->isAnyActionPlaying(kActionIn)) state_ = kClosing;
        break;
    // When there is an owner, close() goes to it and not to the stamp, so the owner must still
    // exist when this state is reached.
    case kClosing:
        (owner_ ? owner_ : this)->close(false);
        state_ = kClosed;
        break;
    default: break;
    }
}

// ---- the status stamp ----

const QuestStatusEmblem::KindRow* QuestStatusEmblem::kindRow(std::int32_t kind) {
    // Any other kind gives null, which the constructor and update() both test before using the
    // row.
    return kind == kAccepted || kind == kCompleted ? &kKinds[kind] : nullptr;
}

QuestStatusEmblem::QuestStatusEmblem(GuiProduct* owner, std::int32_t kind, std::int32_t soundSet)
    : GuiProduct("#QuestEmblem"), owner_(owner), kind_(kind), soundSet_(soundSet) {
    Printer::GetInstance()->Print(3, "QuestStatusEmblem() 0x%016llx", addressOf(this));
    // The parameter hides the inherited member of the same name, so this-> is needed. The member
    // holds the screen kind, while kind_ holds the stamp's own kind.
    this->kind = kScreenKind;
    setDrawLayer(4);
    setFlags(kFlagKeepDrawOrder | kFlag400 | kFlagKeepsRunning, true);
    const KindRow* row = kindRow(kind);
    // An unknown kind leaves here with no root and registered_ not set to true, and the screen is
    // not queued with the manager.
    if (row == nullptr) return;
    auto* root = new GuiFrame();
    setRoot(root);
    if (GuiResourceProvider* provider = partsProvider(kResource)) stamp_ = provider->createParts(row->stamp);
    if (stamp_ != nullptr) {
        root->appendChild(stamp_);
        GuiLabel* captions[2] = {labelUnder(stamp_, row->captions[0]), labelUnder(stamp_, row->captions[1])};
        GuiLabel* kinds[2] = {labelUnder(stamp_, row->kindLabels[0]), labelUnder(stamp_, row->kindLabels[1])};
        // The caption is drawn by a pair of labels and is set only if both exist. The second label
        // takes its text from caption_, so it must come after the call that fills that string.
        if (captions[0] && captions[1]) {
            showLabelText(captions[0], &caption_, "$f_bltn_stmp01");
            captions[1]->textId = caption_.c_str();
        }
        // The kind text follows the same rule, with kindText_ shared by its two labels.
        if (kinds[0] && kinds[1]) {
            showLabelText(kinds[0], &kindText_, row->kindText);
            kinds[1]->textId = kindText_.c_str();
        }
    }
    root->setOwnerProduct(this);
    registered_ = true;
    // Every part in its out pose, one update, then queued.
    setState(kCreatedClosed);
    close(true);
    setState(kCreatedClosed);
    // As with the discovered stamp, this runs the class's own update(). A stamp without parts
    // therefore starts its effect and sound during construction.
    update(0.0f);
    queue(this);
}

QuestStatusEmblem::~QuestStatusEmblem() {
    // -1 stands for no effect. Otherwise the effect ends with the stamp, however the stamp comes
    // to be destroyed.
    if (effect_ != -1) effect::destroyEffect(effect_);
    Printer::GetInstance()->Print(3, "~QuestStatusEmblem() 0x%016llx", addressOf(this));
}

void QuestStatusEmblem::update(float ms) {
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    const KindRow* row = kindRow(kind_);
    if (row == nullptr) return;
    switch (state_) {
    case kWaitEntrance:
        // Without its parts (absent from the resource) the stamp still holds and closes: the
        // quest board waits for it.
        if (stamp_ == nullptr || stamp_->isActionPlaying(kActionIn)) {
            // The effect and the sound start in the same update, the first one that sees the
            // entrance running. The handle is kept for the destructor.
            effect::EffectCreateInfo info;
            info.reset();
            info.resourceName = FixedName::fromText(row->effect);
            info.category = kEffectCategory;
            effect_ = effect::playEffect(info);
            playSound(row->sound);
            state_ = kWaitEnd;
        }
        break;
    case kWaitEnd:
        if (stamp_ == nullptr || !stamp_->isAnyActionPlaying(kActionIn)) {
            if (stamp_) stamp_->stopAction(kActionIn);
            state_ = kHolding;
        }
        break;
    case kHolding:
        // The hold is counted in update time and starts with the update after the entrance ended.
        // With 20 ms left, an update of 33 ms gives -13 and moves to kClose; the close itself
        // follows one update later.
        holdTime_ -= ms;
        if (holdTime_ <= 0.0f) state_ = kClose;
        break;
    case kClose:
        (owner_ ? owner_ : this)->close(false);
        // kClosed falls to the default case, so close() is not requested again.
        state_ = kClosed;
        break;
    default: break;
    }
}

}  // namespace vireo::gui::tarka::field
