/*
 * Starts a product on an empty root frame and puts texts on the label parts found under it by
 * parts id. setText finds the part, picks the string kept for that id, sets it and hands it to the
 * label. Font labels and ordinary labels keep their strings in separate lists, and the limit
 * counts the ordinary ones.
 */
#include <app/common/gui/product/common/GuiGeneralProduct.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

GuiGeneralProduct::GuiGeneralProduct(const char* name) : GuiProduct(name) { setRoot(new GuiFrame()); }

GuiString* GuiGeneralProduct::textFor(std::int32_t partsId) {
    for (const std::unique_ptr<Text>& t : texts_)
        if (t->partsId == partsId) return &t->string;
    if (texts_.size() >= kMaxTexts) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "プロダクトの文字列の最大数を超えました");
        return nullptr;
    }
    // Separate allocations keep the string pointers handed out good when the vector grows.
    texts_.push_back(std::unique_ptr<Text>(new Text{partsId, {}}));
    return &texts_.back()->string;
}

void GuiGeneralProduct::setText(std::int32_t partsId, const char* text, std::int32_t option) {
    GuiActionObject* part = GuiActionObject::findById(getRoot(), partsId);
    if (GuiFontLabel* font = util::asFontLabel(part)) {
        // Its own string, resolved first; font labels do not count against the sixteen.
        GuiString* string = nullptr;
        for (const std::unique_ptr<Text>& t : fontTexts_)
            if (t->partsId == partsId) string = &t->string;
        if (!string) {
            fontTexts_.push_back(std::unique_ptr<Text>(new Text{partsId, {}}));
            string = &fontTexts_.back()->string;
        }
        string->set(text ? text : "", option != 0);
        font->textId = string->text();
        return;
    }
    GuiLabel* label = util::asLabel(part);
    if (!label) return;
    // Asked for once the part is known to be a label, so an id without one uses up none of the
    // sixteen entries.
    GuiString* string = textFor(partsId);
    if (!string) return;
    string->set(text ? text : "", option != 0);
    label->setTextFromString(*string);
}

}  // namespace vireo::gui
