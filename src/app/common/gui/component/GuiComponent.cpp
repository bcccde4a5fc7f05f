#include <app/common/gui/component/GuiComponent.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiMemoryAllocator.h>
#include <app/common/gui/GuiRenderContext.h>
#include <app/common/gui/GuiTextureManager.h>
#include <app/common/gui/util/GuiTreeUtil.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vireo::gui {

// A plain frame widens its pieces whichever way it grows.
void GuiFrame::growWidth(std::int32_t dx) { util::stretchFrame(this, dx); }
void GuiFrame::growHeight(std::int32_t dy) { util::stretchFrame(this, dy); }

void argbToRgba(std::uint32_t argb, std::uint8_t out[4]) {
    out[0] = std::uint8_t(argb >> 16);
    out[1] = std::uint8_t(argb >> 8);
    out[2] = std::uint8_t(argb);
    out[3] = std::uint8_t(argb >> 24);
}

GuiPartsSet::~GuiPartsSet() { free(entries); }

bool GuiPartsSet::setEntryCount(std::uint32_t count, std::uint32_t second) {
    free(entries);
    entries = nullptr;
    entryCount = 0;
    secondValue = std::uint16_t(second);
    std::uint16_t n = std::uint16_t(count);
    if (n == 0) return true;
    void* memory = allocate(sizeof(Entry) * n);
    if (memory == nullptr) return false;
    entries = static_cast<Entry*>(memory);
    for (std::uint16_t i = 0; i < n; ++i) new (&entries[i]) Entry();
    entryCount = n;
    return true;
}

void GuiPartsSet::setEntry(std::uint32_t index, const std::uint8_t* image, const std::int32_t values[3]) {
    if (index >= entryCount) return;
    Entry& e = entries[index];
    e.image = image;
    std::memcpy(e.values, values, sizeof e.values);
    if (image != nullptr) {
        auto read = [image](int at) {
            return std::uint32_t(image[at]) | std::uint32_t(image[at + 1]) << 8 | std::uint32_t(image[at + 2]) << 16 |
                   std::uint32_t(image[at + 3]) << 24;
        };
        if (e.width == 0) e.width = std::int32_t(read(0x20));
        if (e.height == 0) e.height = std::int32_t(read(0x24));
        std::uint32_t imageFlags = read(0x28);
        if (imageFlags & 4) e.flags |= 1;
        if (imageFlags & 8) e.flags |= 2;
    }
}

}  // namespace vireo::gui

namespace vireo::gui {

void GuiGauge::update(float ms) {
    if (value_ != target_) {
        if (value_ > target_ && lag_) {
            const api::BattleValueSource* source = api::getBattleValueSource();
            const bool held = source && source->battleSuspended && source->battleSuspended();
            if (!held) {
                if (waited_ < lagWait_) {
                    waited_ += ms;
                } else {
                    const std::int32_t step = std::max<std::int32_t>(1, std::int32_t(float(maximum_) * lagSpeed_));
                    value_ = std::max(target_, value_ - step);
                }
            }
        } else if (value_ > target_ || !lag_) {
            // Half the rest, rounded away from the value so it arrives.
            const std::int32_t rest = target_ - value_;
            value_ += rest / 2 != 0 ? rest / 2 : rest;
        } else {
            value_ = target_;
        }
        applyFill();
    }
    GuiComponent::update(ms);
}

void GuiGauge::setValue(std::int32_t value, bool atOnce) {
    if (value != target_) waited_ = 0.0f;
    target_ = value;
    // A rise in lag mode jumps.
    if (atOnce || (lag_ && value > value_)) value_ = value;
    applyFill();
}

void GuiGauge::setMax(std::int32_t maximum) {
    maximum_ = maximum;
    applyFill();
}

void GuiGauge::setLagMode(float waitMs, float speed) {
    lag_ = true;
    lagWait_ = waitMs;
    lagSpeed_ = speed;
}

namespace {
// The marks' image records (no texture: their colours) and source record, made once.
struct TickImages {
    std::uint8_t small[64] = {};
    std::uint8_t tall[64] = {};
    std::uint8_t source[16] = {};
    TickImages() {
        auto put = [](std::uint8_t* at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
        };
        for (std::uint8_t* image : {small, tall}) {
            std::memcpy(image, "none", 4);
            put(image + 0x20, 2);
            put(image + 0x24, image == small ? 6 : 10);
            for (int c = 0; c < 4; ++c) put(image + 0x30 + 4 * c, 0xC0FFFFFFu);
        }
        put(source + 4, 1);  // blended by alpha
    }
};
const TickImages& tickImages() {
    static const TickImages images;
    return images;
}
}  // namespace

void GuiGauge::clearTicks() {
    if (tickParent_ != nullptr) {
        for (GuiActionObject* child = tickParent_->getFirstChild(); child != nullptr;) {
            GuiActionObject* next = child->getNextSibling();
            if (child->partsId == kTickPartsId) {
                child->detach();
                delete child;
            }
            child = next;
        }
    }
    tickParent_ = nullptr;
    tickCount_ = 0;
}

void GuiGauge::buildTicks(GuiActionObject* parent) {
    clearTicks();
    const std::int32_t width = part ? part->getWidth() : 0;
    if (parent == nullptr || width <= 0 || maximum_ <= 0) return;
    const TickImages& images = tickImages();
    for (std::int32_t i = 1; i < kMaxTicks + 1 && std::int64_t(i) * 500 < maximum_; ++i) {
        auto* mark = new GuiPrimitiveRectangle();
        mark->setImage(i % 5 == 0 ? images.tall : images.small);
        mark->setSource(images.source);
        mark->position = Vector{float(width) * float(i * 500) / float(maximum_), 0.0f, 0.0f, 1.0f};
        mark->partsId = kTickPartsId;
        parent->appendChild(mark);
        ++tickCount_;
    }
    tickParent_ = parent;
}

void GuiGauge::applyFill() {
    if (part == nullptr) return;
    const float fill = maximum_ > 0 ? float(std::clamp(value_, 0, maximum_)) / float(maximum_) : 0.0f;
    part->scaleX = fill;
    part->flags |= kObjectDirty;
}

}  // namespace vireo::gui
