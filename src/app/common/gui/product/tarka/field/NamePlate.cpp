/*
 * Builds a character's name plate in create() and then keeps it current from two places: update()
 * opens or closes it, tests visibility and sets the fade, while draw() moves it to the projected
 * head position. flags_ carries the character type, the good level on show and the last
 * line-of-sight result between calls. width_ serves both for centring and as a switch, since
 * update() does no plate work while it is zero. The three requestUpdate methods refresh name, good
 * marks and stars; create() runs them once, after the actor and its type flags are set.
 */
#include <app/common/gui/product/tarka/field/NamePlate.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/field/SnsPlate.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstdint>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

constexpr std::uint32_t kHudPlateSwitch = 0x08;

// Writes the same colour to both colour entries. Alpha stays at 255 because update() applies the
// fade to the whole part instead.
void setLabelColours(GuiLabel* label, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (!label) return;
    for (int c = 0; c < 2; ++c) {
        label->colors[c][0] = r;
        label->colors[c][1] = g;
        label->colors[c][2] = b;
        label->colors[c][3] = 255;
    }
}

// Takes the pointer by reference and clears it, so later null checks on the member skip the
// destroyed object.
void destroyChild(GuiActionObject*& object) {
    if (!object) return;
    object->detach();
    delete object;
    object = nullptr;
}

}  // namespace

NamePlate::NamePlate() : GuiProduct("#NamePlate") {
    Printer::GetInstance()->Print(3, "NamePlate() 0x%016llx", addressOf(this));
    kind = kScreenKind;
    setFlags(kFlagKeepsRunning, true);
    setFlags(kFlagFocusable, false);
    setFlags(kFlagAutoDestroy, false);
    setDrawLayer(kDrawLayer);
}

NamePlate::~NamePlate() { Printer::GetInstance()->Print(3, "~NamePlate() 0x%016llx", addressOf(this)); }

// Mark ids are consecutive: i = 4 looks up 2506 + 4 = 2510. Returns null for plates that are not
// social, whose group create() has destroyed.
GuiActionObject* NamePlate::goodMark(std::int32_t i) const {
    if (!goodGroup_ || i < 0 || i >= kGoodMarks) return nullptr;
    return GuiActionObject::findById(goodGroup_, kFirstGoodMark + i);
}

std::int32_t NamePlate::create(const CreateArgs* args, const char* name) {
    GuiManager* manager = getGuiManager();
    // Fails before any member is changed. From here on create() does not fail: a plate without
    // parts is still queued and its id returned.
    if (!manager || !args || args->actor < 0) return -1;
    actor_ = args->actor;
    value_ = args->value;
    given_ = name ? name : "";
    if (scene::Scene* scene = scene::Scene::getInstance()) stamp_ = scene->nextStamp();
    auto* root = new GuiFrame();
    setRoot(root);
    // The type flags must be known before the steps below: kMission selects the part and the width
    // rule, kSocial the way the name is stored and whether the good marks survive.
    if (scene::api::IsObjectSocialCharacter(actor_)) flags_ |= kSocial;
    if (scene::api::IsObjectMissionCharacter(actor_)) flags_ |= kMission;
    const bool mission = (flags_ & kMission) != 0;
    GuiResourceProvider* provider = manager->getProvider(kResource);
    parts_ = provider ? provider->createParts(mission ? kMissionPlateParts : kPlateParts) : nullptr;
    if (parts_) {
        root->appendChild(parts_);
        label_ = util::findLabel(GuiActionObject::findById(parts_, kNameLabel));
        second_ = util::findLabel(GuiActionObject::findById(parts_, kSecondLabel));
        iconGroup_ = GuiActionObject::findById(parts_, kIconGroup);
        if (iconGroup_) {
            marker_ = GuiActionObject::findById(iconGroup_, kMarker);
            socialMark_ = GuiActionObject::findById(iconGroup_, kSocialMark);
            goodGroup_ = GuiActionObject::findById(iconGroup_, kGoodGroup);
        }
        for (std::int32_t i = 0; i < kStars; ++i) stars_[i] = GuiActionObject::findById(parts_, kFirstStar + i);
    } else {
        debugPrintf("[NamePlate] part %d of \"gr_btlparts01\" is missing: an empty plate\n",
                    int(mission ? kMissionPlateParts : kPlateParts));
    }
    requestUpdateName();
    // requestUpdateName() leaves width_ alone on mission plates, so this value survives later name
    // changes. It is above zero, which lets update() run, yet shifts the plate by only 0.005 in
    // draw().
    if (mission) width_ = kMissionWidth;
    if (marker_) marker_->setHidden(true);
    if (!(flags_ & kSocial)) {
        destroyChild(socialMark_);
        destroyChild(goodGroup_);
    }
    requestUpdateSnsGoodLevel();
    requestUpdateMissionLevel();
    if (parts_ && width_ <= 0.0f) {
        parts_->setPaused(true);
        parts_->setHidden(true);
    }
    root->setOwnerProduct(this);
    setState(kCreatedClosed);
    close(true);
    // update() opens a plate only from kCreatedClosed or kClosed, so the state is set again after
    // close().
    setState(kCreatedClosed);
    // The base update alone runs here, without this class's HUD switch, ray test and fade.
    GuiProduct::update(0.0f);
    manager->addProduct(this);
    debugPrintf("NamePlate::create() memory size: %0.3f KB\n", double(sizeof(NamePlate)) / 1024.0);
    return getId();
}

std::int32_t NamePlate::requestUpdateName() {
    const char* text = scene::api::GetObjectDisplayName(actor_);
    const std::string next = text ? text : "";
    // The result only tells the caller whether the name differs. Labels and width are refreshed
    // either way, and a null display name counts as empty.
    const bool changed = next != name_;
    name_ = next;
    // A social character's name is the player's own text: shown as written.
    if (flags_ & kSocial)
        nameText_.copyFrom(name_.c_str());
    else
        nameText_.set(name_.c_str());
    if (label_) {
        label_->setTextFromString(nameText_);
        label_->flags |= kObjectDirty;
    }
    if (second_) {
        second_->setTextFromString(nameText_);
        second_->flags |= kObjectDirty;
    }
    GuiManager* manager = getGuiManager();
    // Without a manager or text the width becomes 0, and update() then returns early.
    if (!(flags_ & kMission))
        width_ = manager && nameText_.text() ? float(manager->measureTextWidth(nameText_.text())) : 0.0f;
    return changed ? 1 : 0;
}

std::int32_t NamePlate::requestUpdateSnsGoodLevel() {
    // flags_ starts as 0x1c, which reads as (0x1c & 0xe) >> 1 = level 6 with the sight bit set. A
    // first level of 0 to 5 therefore differs from it and sets the marks.
    const std::int32_t shown = std::int32_t((flags_ & kGoodMask) >> kGoodShift);
    if (!(flags_ & kSocial) || !goodGroup_) return shown;
    // The clamp keeps the level within the three bits reserved for it. Levels 5 to 7 all show the
    // five marks.
    const std::int32_t level = std::clamp(scene::api::GetObjectGoodLevel(actor_), 0, 7);
    debugPrintf("~NamePlate::requestUpdateSnsGoodLevel()%s Level: %d\n", DebugAddress(this).c_str(),
                int(level));
    if (level == shown) return shown;
    for (std::int32_t i = 0; i < kGoodMarks; ++i)
        if (GuiActionObject* mark = goodMark(i)) mark->setHidden(i >= level);
    // Replaces only the level bits: level 2 is stored as 2 << 1 = 0x4, and the other flags are
    // kept.
    flags_ = (flags_ & ~kGoodMask) | (std::uint32_t(level) << kGoodShift);
    return level;
}

void NamePlate::requestUpdateMissionLevel() {
    // A count of 2 hides star 2 and shows stars 0 and 1; a count of 0 hides all three.
    const std::int32_t count = scene::api::GetObjectStarLevel(actor_);
    debugPrintf("~NamePlate::requestUpdateMissionLevel()%s Star: %d\n", DebugAddress(this).c_str(),
                int(count));
    for (std::int32_t i = 0; i < kStars; ++i) {
        // Taken away once, the stars stay away: their places are cleared with them.
        if (count == -1)
            destroyChild(stars_[i]);
        else if (stars_[i])
            stars_[i]->setHidden(i >= count);
    }
}

void NamePlate::update(float ms) {
    GuiProduct::update(ms);
    GuiComponent* root = getRoot();
    if (!root || !parts_ || width_ <= 0.0f) return;
    GuiManager* manager = getGuiManager();
    const bool switchOn = manager && (manager->getHudFlags() & kHudPlateSwitch) != 0;
    const std::uint8_t state = stateByte();
    // Opening waits for a fully closed state. If the switch comes back on while the plate is still
    // closing, it opens once kClosed is reached.
    if (switchOn && (state == kCreatedClosed || state == kClosed))
        open(false, true);
    else if (!switchOn && isActive())
        close(false);
    const bool talk = scene::api::CanObjectTalk(actor_);
    const bool social = (flags_ & kSocial) != 0, mission = (flags_ & kMission) != 0;
    scene::Scene* scene = scene::Scene::getInstance();
    Vector at;
    float factor = 1.0f;
    bool visible = false;
    // On the plate's interval frames the ray is cast and its result kept in kSight. On other
    // frames the projection is still done, for the distance factor, and combined with the stored
    // result.
    if (scene && scene->isIntervalFrame(stamp_, kSightInterval)) {
        ++sightTests_;
        visible = SnsPlate::projectPlate(actor_, &at, &factor, true, mission);
        flags_ = visible ? flags_ | kSight : flags_ & ~kSight;
    } else {
        visible = SnsPlate::projectPlate(actor_, &at, &factor, false) && (flags_ & kSight);
    }
    if (marker_) marker_->setHidden(!(talk && !social));
    const float alpha = SnsPlate::fade(ms, &fadeTimer_, factor, visible);
    // Adding 0.5 rounds to the nearest step: alpha 0.5 gives 127.5 + 0.5 = 128. The clamp keeps
    // the result within a byte.
    parts_->setColor(255, 255, 255, std::uint8_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f));
    // A mission plate disappears at once when its character can no longer talk, while loss of
    // sight goes through the fade.
    parts_->setHidden(alpha <= 0.0f || (mission && !talk));
    if (social)
        setLabelColours(label_, 128, 128, 255);
    else
        setLabelColours(label_, 255, 255, 255);
}

void NamePlate::draw(std::int32_t pass) {
    GuiComponent* root = getRoot();
    if (root && !(root->flags & kObjectHidden)) {
        Vector at;
        float factor = 1.0f;
        // Projects again without a ray, so the plate follows the head at draw time. If the
        // projection fails, the last position stays. A width of 80 puts the root 40 to the left of
        // the projected point.
        if (SnsPlate::projectPlate(actor_, &at, &factor, false)) {
            // Centred on the head: the name's middle at the projected point.
            root->position = Vector(at.x - width_ / 2.0f, at.y, at.z, 1.0f);
            root->flags |= kObjectDirty;
            // Processes the new position before drawing. The base version with zero time is used
            // so that the fade timer and ray test do not run a second time in the frame.
            GuiProduct::update(0.0f);
        }
    }
    GuiProduct::draw(pass);
}

}  // namespace vireo::gui::tarka::field
