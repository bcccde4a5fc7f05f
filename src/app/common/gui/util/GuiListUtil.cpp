/*
 * Supplies menu lists with parts built from loaded GUI resources, text colours, cleaned item text
 * and row stepping. The part builders go through the GuiManager to a resource provider and return
 * new objects that the caller then owns; where a list can't do without a component, a plain one
 * stands in for missing art. The colour functions write straight into a label's colour bytes and
 * mark it dirty, or pass words on to the list row by row. The text functions write into the
 * caller's buffer and stay within the size given.
 */
#include <app/common/gui/util/GuiListUtil.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiBuiltinActions.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui::util {

std::uint32_t ListCellLayoutFlags = 0;

namespace {
constexpr std::uint32_t kAlphaTrack = 12;
}  // namespace

GuiActionObject* createCommonParts(std::int32_t partsId) {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kCommonResourceSlot) : nullptr;
    return provider ? provider->createParts(partsId) : nullptr;
}

namespace {

// Takes ownership of made: an object that is no component is deleted here, and null passes through
// the delete harmlessly. Callers get a component either way and need no fallback of their own.
GuiComponent* asComponentOrPlain(GuiActionObject* made) {
    if (made && made->asComponent()) return made->asComponent();
    delete made;
    return new GuiComponent();
}

}  // namespace

GuiComponent* createNewMarkTag() { return asComponentOrPlain(createCommonParts(kNewMarkPart)); }

GuiActionObject* createCursorParts() {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kCursorResourceSlot) : nullptr;
    GuiActionObject* root = provider ? provider->createPartsFrom(0, -1) : nullptr;
    if (root == nullptr) return nullptr;
    // The resource's loops go; the root's own keeps the whole cursor at half alpha.
    GuiActionObject::removeActions(root, 2);
    // Both keys hold 0.5, so the loop runs without changing the alpha. The old actions are removed
    // before this one is added, so the removal can't take it away too.
    static constexpr GuiKey kLoopKeys[2] = {{0, 0.5f, 1}, {1, 0.5f, 1}};
    root->addAction(makeKeyAction(2, kAlphaTrack, kLoopKeys, 2, 0));
    return root;
}

GuiComponent* createCursorPartsOrMarker() {
    GuiActionObject* parts = createCursorParts();
    if (parts != nullptr && parts->asComponent() != nullptr) return parts->asComponent();
    auto* marker = new GuiCursor();
    if (marker == nullptr) {
        // The art has no parent yet at this point, so it has to be freed here or it would leak.
        delete parts;
        return nullptr;
    }
    marker->appendChild(parts);  // null appends nothing
    return marker;
}

// Disabled is tested first, so a disabled item with the ability mark still gets the grey pair.
// Both pointers are written unconditionally and must not be null.
void itemTextColours(bool enabled, bool abilityMark, std::uint32_t* colour, std::uint32_t* second) {
    if (!enabled) {
        *colour = *second = 0x404040FFu;
    } else if (abilityMark) {
        *colour = 0xFFFFDCFFu;
        *second = 0xDCDC60FFu;
    } else {
        *colour = *second = 0xFFFFFFFFu;
    }
}

void setLabelColours(GuiLabel* label, std::uint32_t colour, std::uint32_t second) {
    if (!label) return;
    const std::uint32_t words[2] = {colour, second};
    for (int i = 0; i < 2; ++i) {
        // The top byte is red and the lowest is alpha: 0xFFFFDCFF is stored as FF, FF, DC, FF.
        label->colors[i][0] = std::uint8_t(words[i] >> 24);
        label->colors[i][1] = std::uint8_t(words[i] >> 16);
        label->colors[i][2] = std::uint8_t(words[i] >> 8);
        label->colors[i][3] = std::uint8_t(words[i]);
    }
    label->flags |= kObjectDirty;
}

void setItemTextColors(GuiLabel* label, bool selected, bool enabled) {
    if (label == nullptr) return;
    std::uint32_t colour = 0xFFFFFFFFu, second = 0xFFFFFFFFu;
    if (!enabled) {
        // Alpha sits in the top byte here, so these words can't be exchanged with those of
        // itemTextColours: opaque dark grey is 0xFF404040 here but 0x404040FF there.
        colour = second = 0xFF404040u;
    } else if (selected) {
        colour = 0xFFDCFFFFu;
        second = 0xFF60DCDCu;
    }
    argbToRgba(colour, label->colors[0]);
    argbToRgba(second, label->colors[1]);
    label->flags |= kObjectDirty;
}

// An index that matches no row, other than -1, turns the whole list grey.
void highlightListText(GuiMainMenuList* list, std::int32_t index) {
    if (list == nullptr) return;
    for (std::int32_t row = 0; row < list->count(); ++row) {
        // The list's colours are RGBA words.
        const std::uint32_t colour = index == -1 || row == index ? 0xFFFFFFFFu : 0x808080FFu;
        list->setTextColours(row, colour, colour);
    }
}

void setItemTextColour(GuiLabel* label, bool enabled, bool abilityMark) {
    std::uint32_t colour = 0, second = 0;
    itemTextColours(enabled, abilityMark, &colour, &second);
    setLabelColours(label, colour, second);
}

std::size_t convertItemText(char* out, std::size_t size, const char* text) {
    if (!out || size == 0) return 0;
    std::size_t n = 0;
    // The n + 1 < size test keeps one byte for the terminator: with size 4, "abcdef" becomes "abc"
    // and 3 is returned. Dropped bytes don't use up room.
    for (const char* p = text ? text : ""; *p && n + 1 < size; ++p) {
        const auto c = static_cast<std::uint8_t>(*p);
        if (c < 0x20 && (c == 0 || c > 0x0F)) continue;
        out[n++] = *p;
    }
    out[n] = '\0';
    return n;
}

bool appendYesNoChoices(char* out, std::size_t size) {
    if (!out || size == 0) return false;
    GuiString yes, no;
    yes.set("$sys_yes");
    no.set("$sys_no");
    // These pointers come from yes and no, which therefore have to live until the copies below are
    // done.
    const char* a = yes.text() ? yes.text() : "";
    const char* b = no.text() ? no.text() : "";
    const std::size_t used = std::strlen(out), la = std::strlen(a), lb = std::strlen(b);
    // Counts two separators and the terminator: 10 characters in out with choices of 3 and 2 need
    // 10 + 2 + 3 + 2 + 1 = 18 bytes. Testing before the first write is what leaves out unchanged
    // on failure.
    if (used + 2 + la + lb + 1 > size) return false;
    char* at = out + used;
    *at++ = '|';
    std::memcpy(at, a, la);
    at += la;
    *at++ = '|';
    // The extra byte copies the terminator of the second choice, which ends the whole string.
    std::memcpy(at, b, lb + 1);
    return true;
}

std::int32_t stepListIndex(std::int32_t index, std::int32_t step, std::int32_t count, bool wrap) {
    if (count <= 0) return index;
    const std::int32_t next = index + step;
    // The remainder of a negative number is negative in C++, hence the added count and second
    // remainder: index 0, step -1, count 5 gives -1, then 4. Without wrap the same step stays at
    // 0.
    return wrap ? (next % count + count) % count : std::clamp(next, std::int32_t(0), count - 1);
}

}  // namespace vireo::gui::util
