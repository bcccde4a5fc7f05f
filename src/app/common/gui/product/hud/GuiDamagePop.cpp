/*
 * Builds a pop's digit sprites or word part once, then steps it through timed phases until it
 * closes. build() turns the request's kind and flags into content and a starting phase: words of
 * kinds 3, 4 and 6 go from phase 6 to 8, everything else runs 0, 4, 5, 7, 8. update() advances the
 * phase, puts fade and rise on the inner panel, then has followTarget() place the root and scale
 * the panel. Resources must be set before build(), and update() does nothing until build() has
 * made the inner panel. All pops share one digit table and one pending spawn position.
 */
#include <app/common/gui/product/hud/GuiDamagePop.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObject.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace vireo::gui {
namespace {

constexpr std::int32_t kImageSize = 64;
constexpr std::int32_t kTailSize = 16;
constexpr std::int32_t kBreakStampFrom = 20090406;

// The ten digit images of "gr104" (copies, with the pop's corner colours) and their source
// records, shared by every pop. Built at the first pop that finds them; a GUI with another
// "gr104" builds them again. Main thread.
struct DigitTable {
    bool built = false;
    // Compared by pointer only, to tell whether the table still belongs to the caller's provider.
    const GuiResourceProvider* from = nullptr;
    std::uint8_t images[10][kImageSize] = {};
    std::uint8_t tails[10][kTailSize] = {};
    std::int32_t width = 0;
};
DigitTable gDigits;

// A single slot in which w doubles as the "is set" mark. A second set before a build replaces the
// first.
GuiDamagePop::Vector gNextPosition{0.0f, 0.0f, 0.0f, 0.0f};

// Byte by byte, low byte first, so neither alignment nor host byte order matters.
void writeU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}
std::int32_t readI32(const std::uint8_t* at) {
    return std::int32_t(std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                        std::uint32_t(at[3]) << 24);
}

// Depth first through the object, its children and its following siblings. The result still sits
// among its own siblings, which buildDigitTable() then walks as digits 0 to 9.
GuiActionObject* firstRectangle(GuiActionObject* object) {
    for (GuiActionObject* o = object; o; o = o->getNextSibling()) {
        if (util::asRectangle(o)) return o;
        if (GuiActionObject* inner = firstRectangle(o->getFirstChild())) return inner;
    }
    return nullptr;
}

bool buildDigitTable(GuiResourceProvider* provider) {
    if (gDigits.built && gDigits.from == provider) return true;
    // Cleared before any copying: a failure halfway leaves some images overwritten, and the table
    // must not pass as complete.
    gDigits.built = false;
    if (provider == nullptr || provider->rootCount() == 0) return false;
    // The tree is only a source and dies on return, hence the copies of image and tail bytes.
    std::unique_ptr<GuiActionObject> tree(provider->createPartsFrom(0, 0));
    GuiActionObject* at = tree ? firstRectangle(tree.get()) : nullptr;
    for (std::int32_t d = 0; d < 10; ++d, at = at->getNextSibling()) {
        auto* rect = util::asRectangle(at);
        if (rect == nullptr || rect->data == nullptr || rect->tail == nullptr) return false;
        std::memcpy(gDigits.images[d], rect->data, kImageSize);
        std::memcpy(gDigits.tails[d], rect->tail, kTailSize);
        static constexpr std::uint32_t kCorners[4] = {0xFFFFFFFFu, 0xFF808080u, 0xFFFFFFFFu, 0xFF808080u};
        // Four 32-bit colours from 0x30 fill the record exactly to its 64th byte.
        for (int c = 0; c < 4; ++c) writeU32(gDigits.images[d] + 0x30 + 4 * c, kCorners[c]);
    }
    // Digit 0's width stands for all ten, so the digits are laid out at a fixed pitch.
    gDigits.width = readI32(gDigits.images[0] + 0x20);
    gDigits.from = provider;
    gDigits.built = true;
    return true;
}

}  // namespace

GuiDamagePop::GuiDamagePop(const DamagePopInfo& info, const Vector& position, std::int32_t object)
    : GuiHudScreen("#DamagePop"), info_(info), position_(position), object_(object) {}

void GuiDamagePop::setNextPosition(const Vector& position) { gNextPosition = position; }
void GuiDamagePop::clearNextPosition() { gNextPosition = Vector{0.0f, 0.0f, 0.0f, 0.0f}; }

std::int32_t GuiDamagePop::countDigits(std::int32_t value) {
    if (value < 0) return 0;
    // Divided down, not 10^n grown: 10^10 does not fit 32 bits.
    std::int32_t n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

void GuiDamagePop::build() {
    // The number counted up comes from value2, while the digit count and the break/miss choice
    // below use value.
    target_ = requested_ = info_.value2;
    if (gNextPosition.w > 0.0f) {
        position_ = gNextPosition;
        // Emptied on use, or the following pop would appear at the same place.
        clearNextPosition();
    }
    if (object_ >= 0) joint_ = info_.anchor;
    std::int32_t layer = 12;
    inner_ = new GuiPanel();
    getRoot()->appendChild(inner_);
    // Hidden until followTarget() first projects the position, so nothing is drawn at an unplaced
    // root.
    inner_->setHidden(true);
    const std::uint32_t kind = info_.styleWord & 0xFF;
    const std::uint32_t flags = info_.flagWord & 0xFFFF;
    const std::int32_t sizing = info_.value;
    bool number = false;
    // Small wins over large and gold when several size flags are set. A keep word stays in phase 0
    // and so runs the number's timing, rise included, with no digits to refresh.
    if (kind == 1) {
        if (flags & kFlagSmall)
            baseScale_ = 0.75f;
        else if (flags & (kFlagLarge | kFlagGold))
            baseScale_ = 1.5f;
        if (flags & kFlagKeep)
            buildWord(123, "$btl_keep");
        else
            number = true;
    } else if (kind == 2) {
        number = true;
    } else if (kind == 3) {
        // For kind 3 the sign of value picks the word: negative is a break, zero or more a miss.
        if (sizing < 0) {
            const GuiResourceProvider* words = resources_[1];
            buildWord(words && words->stamp() > kBreakStampFrom ? 102 : 6, "$btl_break");
            layer = 10;
        } else {
            buildWord(6, "$btl_miss");
        }
        phase_ = 6;
    } else if (kind == 4 || kind == 6) {
        buildWord(kind == 4 ? 36 : 145, kind == 4 ? "$btl_guard" : "$btl_dodge");
        phase_ = 6;
    }
    if (number) {
        digitCount_ = std::int16_t(countDigits(sizing));
        if (!buildDigitTable(resources_[0])) {
            // Tried again at the next pop: the resource may come later.
            reportDebugError(nullptr, __FILE__, __LINE__, 0, "GuiDamagePop: no digit images in gr104");
            // With a count of 0 refreshDigits() returns at once; the sprites stay hidden while the
            // pop still runs its phases and closes.
            digitCount_ = 0;
        }
        const std::int32_t w = gDigits.built ? gDigits.width : 0;
        // Digits extend leftwards from the origin, so half their total width shifts the number
        // back to centre before the random scatter. Three digits of width 40 give 60.
        offsetX_ = std::int16_t(((digitCount_ * w) >> 1) + Gf::randomRange(-160, 160));
        offsetY_ = std::int16_t(Gf::randomRange(-40, 40));
        digitPanel_ = new GuiPanel();
        inner_->appendChild(digitPanel_);
        for (GuiPrimitiveRectangle*& sprite : digits_) {
            sprite = new GuiPrimitiveRectangle();
            if (gDigits.built) {
                sprite->setImage(gDigits.images[0]);
                sprite->setSource(gDigits.tails[0]);
            }
            sprite->setHidden(true);
            digitPanel_->appendChild(sprite);
        }
        // Green is tested before gold and only for kind 1; kind 2 takes red whatever its flags.
        colourKind_ = (kind == 1 && (flags & kFlagGreen)) ? 2 : kind == 2 ? 3 : (flags & kFlagGold) ? 0 : 1;
        static constexpr std::uint8_t kColours[4][3] = {{188, 168, 128}, {128, 128, 128}, {88, 120, 88}, {128, 88, 88}};
        // The multipliers of the colour kind over the digits' doubled corner colours.
        digitPanel_->setColor(std::uint8_t(std::min(255, kColours[colourKind_][0] * 2)),
                              std::uint8_t(std::min(255, kColours[colourKind_][1] * 2)),
                              std::uint8_t(std::min(255, kColours[colourKind_][2] * 2)), 255);
    }
    setFlags(kFlagAutoDestroy, true);
    setDrawLayer(std::uint32_t(layer));
}

void GuiDamagePop::buildWord(std::int32_t partsId, const char* text) {
    GuiResourceProvider* words = resources_[1];
    GuiActionObject* part = words ? words->createParts(partsId) : nullptr;
    // wordPart_ stays null here, and phase 6 then closes the pop at its first update.
    if (part == nullptr) return;
    // The labels point at the resolved text, which lives in the text tables.
    GuiString resolved;
    resolved.set(text);
    // The fallback is the caller's own pointer, so text must outlive the labels; build() passes
    // literals.
    const char* shown = resolved.isResolved() ? resolved.text() : text;
    // Preorder walk without recursion: down to the first child, else up to the nearest ancestor
    // with a next sibling. Stopping at part keeps it inside this tree.
    for (GuiActionObject* o = part; o;) {
        if (auto* label = util::asLabel(o)) label->textId = shown;
        if (o->getFirstChild()) {
            o = o->getFirstChild();
            continue;
        }
        while (o && o != part && !o->getNextSibling()) o = o->getParent();
        o = (o && o != part) ? o->getNextSibling() : nullptr;
    }
    inner_->appendChild(part);
    wordPart_ = part;
}

void GuiDamagePop::update(float ms) {
    if (inner_ == nullptr) return;
    switch (phase_) {
    case 0: phase_ = 4; break;
    case 4: {
        // The target's magnitude: a negative one would never be passed.
        const float target = std::fabs(float(target_));
        // The rate scales with the target, so any number takes about 300 ms. 1500 grows by 5 per
        // ms, or 80 in a 16 ms step.
        shown_ += target / 300.0f * ms;
        // Clamping makes the last refresh show the exact target; a target of 0 finishes on the
        // first step.
        if (shown_ >= target || target == 0.0f) {
            shown_ = target;
            phase_ = 5;
        }
        refreshDigits();
        break;
    }
    case 5:
        timer_ += ms;
        if (timer_ > 400.0f) {
            timer_ = 0.0f;
            // Leaving -1 is what starts the rise and fade-out below. Words in phase 6 never get
            // here, so they only fade in.
            riseMs_ = 0.0f;
            phase_ = 7;
        }
        break;
    case 6:
        if (!wordPart_ || !wordPart_->isAnyActionPlaying(0)) {
            close(true);
            phase_ = 8;
        }
        break;
    case 7:
        timer_ += ms;
        if (timer_ > 500.0f) {
            close(true);
            timer_ = 0.0f;
            phase_ = 8;
        }
        break;
    // Phase 8 lands here, so close() is not called again.
    default: break;
    }
    // Fade in over 6 frames; rise 120 pixels and fade out over 30 frames.
    fadeMs_ += ms;
    float alpha = std::min(1.0f, fadeMs_ / (6.0f * kGuiFrameMs));
    float rise = 0.0f;
    if (riseMs_ >= 0.0f) {
        riseMs_ += ms;
        // Halfway, t = 0.5 gives a rise of -60 and halves the alpha.
        const float t = std::min(1.0f, riseMs_ / (30.0f * kGuiFrameMs));
        rise = -120.0f * t;
        alpha *= 1.0f - t;
    }
    inner_->setColor(255, 255, 255, std::uint8_t(alpha * 255.0f));
    // Rise, alpha and scale live on the inner panel and the projected place on the root, so
    // neither overwrites the other.
    inner_->position.y = rise;
    inner_->flags |= kObjectDirty;
    followTarget();
    GuiProduct::update(ms);
}

void GuiDamagePop::followTarget() {
    if (object_ >= 0 && joint_ != 0) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        // A failed lookup keeps the last known position, so the pop stays where its target was.
        if (scene::api::GetObjectJointMatrix(object_, &m, joint_)) position_ = Vector{m[3].x, m[3].y, m[3].z, 1.0f};
    }
    scene::Scene* scene = scene::Scene::getInstance();
    float screen[2] = {};
    // Only drawing stops while the point does not project; the phases keep running and the panel
    // shows again once it does.
    if (scene == nullptr || !scene->projectToScreen(screen, position_, 0.0f, 0.0f)) {
        inner_->setHidden(true);
        return;
    }
    GuiComponent* root = getRoot();
    root->position = Vector{screen[0] + float(offsetX_), screen[1] + float(offsetY_), 0.0f, 1.0f};
    root->flags |= kObjectDirty;
    inner_->setHidden(false);
    std::int32_t camera = -1;
    scene::api::GetCurrentCameraHandle(&camera);
    scene::SceneObject* object = camera >= 0 ? scene::SceneObjectHandle::resolve(camera) : nullptr;
    // Without a usable camera object the previous scale stays.
    if (object == nullptr || object == scene::SceneObjectHandle::sharedNullObject()) return;
    Varn::Kiva::Engine::Math::Matrix44 g;
    object->getGlobalMatrix(&g);
    const float d4[4] = {g[3].x - position_.x, g[3].y - position_.y, g[3].z - position_.z, g[3].w - position_.w};
    float d = std::sqrt(d4[0] * d4[0] + d4[1] * d4[1] + d4[2] * d4[2] + d4[3] * d4[3]);
    d = std::clamp(d, 5.0f, 7.0f);
    // Full size up to distance 5, three quarters from 7 on. At 6 the factor is 1 - 1 * 0.5 * 0.25
    // = 0.875, then times the base scale.
    const float scale = (1.0f - (d - 5.0f) * 0.5f * 0.25f) * baseScale_;
    inner_->scaleX = inner_->scaleY = scale;
}

void GuiDamagePop::refreshDigits() {
    if (digitCount_ <= 0) return;
    // Counted in double: a shown value past the int range would not convert.
    const std::int32_t n = std::int32_t(std::min<double>(shown_, 2147483647.0));
    const std::int32_t w = gDigits.width;
    std::int32_t sum = 0;
    std::int32_t power = 1;
    for (std::int32_t i = 0; i < kSprites; ++i) {
        GuiPrimitiveRectangle* sprite = digits_[i];
        const std::int32_t d = (n / power) % 10;
        // Past the number: hidden, but for the single 0 of a shown 0.
        const bool past = n / power == 0 && d == 0;
        if (past && !(i == 0 && shown_ == 0.0f)) {
            sprite->setHidden(true);
            shownDigits_[i] = -1;
        } else {
            sprite->setImage(gDigits.images[d]);
            sprite->setSource(gDigits.tails[d]);
            // Units first, each further digit to the left. With width 40 the sprites sit at -44,
            // -92 and -140.
            sprite->position = Vector{-float(sum + w + 4), 0.0f, 0.0f, 1.0f};
            sprite->setHidden(false);
            shownDigits_[i] = d;
            sum += w + 8;
        }
        // 214748364 is the largest value that can be multiplied by ten within 32 bits.
        if (power <= 214748364) power *= 10;
    }
}

}  // namespace vireo::gui
