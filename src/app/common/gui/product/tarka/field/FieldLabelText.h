// A label's text kept by its screen: a "$" id resolved in the current language (or a literal
// as it is), held in the screen's string that the label points at. Null label: only kept.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/text/GuiString.h>

#include <string>

namespace vireo::gui::tarka::field {

inline const char* resolvedText(std::string* keep, const char* idOrText, bool convert = false) {
    GuiString text;
    if (idOrText != nullptr && idOrText[0] != 0) text.set(idOrText, convert);
    *keep = text.text() ? text.text() : "";
    return keep->c_str();
}

inline void showLabelText(GuiLabel* label, std::string* keep, const char* idOrText, bool convert = false) {
    resolvedText(keep, idOrText, convert);
    if (label == nullptr) return;
    label->textId = keep->c_str();
    label->flags |= kObjectDirty;
}

// The kept text as it is (already resolved).
inline void showLabelLiteral(GuiLabel* label, std::string* keep, const char* text) {
    *keep = text ? text : "";
    if (label == nullptr) return;
    label->textId = keep->c_str();
    label->flags |= kObjectDirty;
}

}  // namespace vireo::gui::tarka::field
