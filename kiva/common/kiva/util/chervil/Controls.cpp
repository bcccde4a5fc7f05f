/*
 * Turns mouse and pad input into listener calls for three small widgets. A press inside a button
 * takes the shared capture pointer, so mouse events go straight to it until the release notifies
 * its listeners. Pad input needs no capture: the repeat handler runs on the frame of the press too
 * and ends in the same notification. The check box listens to its own inner button, so every user
 * toggle passes through OnClick.
 */
#include <kiva/util/chervil/Controls.h>

#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Draw.h>

namespace Varn::Kiva::Util::Chervil {

// ---- Text ----

Text::Text() { colour = {0xFF, 0xFF, 0xFF, 0xFF}; }

Text::Text(const char* value) : Text() { SetText(value); }

bool Text::SetText(const char* value) {
    // Equal text returns before any resize, so a size set by hand survives.
    if (text.Equals(value)) return true;
    if (!text.Assign(value)) return false;
    if (alignment == 0) SetSize(GetTextWidth(text.Data()), GetTextHeight(text.Data()));
    return true;
}

void Text::FitToText() { SetSize(GetTextWidth(text.Data()), GetTextHeight(text.Data())); }

void Text::Draw(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    if (!text.Length()) return;
    const std::int32_t w = GetTextWidth(text.Data());
    // With width 100 and a text 40 wide, alignment 2 shifts by 30 and alignment 3 by 60.
    if (alignment == 2) x += (width - w) / 2;
    if (alignment == 3) x += width - w;
    DrawText(x, y, text.Data(), colour.r, colour.g, colour.b, colour.a);
}

void Text::OnDecideRepeat() {
    for (std::int32_t i = 0; i < clickListeners.Count(); ++i) clickListeners.At(i)->OnClick(this);
}

// ---- Button ----

Button::Button() {
    focusable = true;
    Add(&frame);
    Add(&label);
    label.x = label.y = 3;
}

Button::Button(const char* text) : Button() { SetLabel(text); }

bool Button::SetLabel(const char* text) {
    if (!label.SetText(text)) return false;
    // Runs even when the text is unchanged, so an alignment 0 button loses a size given by SetSize
    // at the next SetLabel.
    if (label.alignment == 0) FitToLabel();
    return true;
}

void Button::FitToLabel() {
    label.FitToText();
    // The extra 6 is the label's offset of 3 on both sides; SetSize takes off the same 6.
    width = label.width + 6;
    height = label.height + 6;
    frame.SetSize(width, height);
}

void Button::SetSize(std::int32_t w, std::int32_t h) {
    width = w;
    height = h;
    frame.SetSize(w, h);
    label.SetSize(w - 6, h - 6);
}

bool Button::OnLeftButtonDown(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    capture = this;
    frame.style = 1;
    // One more than the resting offset of 3, so the label shifts while held; OnLeftButtonUp puts
    // it back.
    label.x = label.y = 4;
    RequestFocus();
    return true;
}

void Button::Notify() {
    for (std::int32_t i = 0; i < clickListeners.Count(); ++i) clickListeners.At(i)->OnClick(this);
    for (std::int32_t i = 0; i < actionListeners.Count(); ++i) actionListeners.At(i)->OnAction(this, id);
}

bool Button::OnLeftButtonUp(std::int32_t, std::int32_t) {
    if (capture != this) return false;
    // Cleared before Notify, so a listener that takes the capture itself keeps it.
    capture = nullptr;
    frame.style = 0;
    label.x = label.y = 3;
    Notify();
    return true;
}

void Button::Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
                  std::int32_t clipHeight) {
    if (focus == this) {
        const Colour saved = frame.colour;
        frame.colour = {std::uint8_t(saved.r / 2), std::uint8_t(saved.g / 2), std::uint8_t(saved.b / 2), saved.a};
        Container::Draw(x, y, clipX, clipY, clipWidth, clipHeight);
        // Restored so that the next draw halves the real colour again instead of darkening it
        // further.
        frame.colour = saved;
        return;
    }
    Container::Draw(x, y, clipX, clipY, clipWidth, clipHeight);
}

void Button::OnDecideRepeat() { Notify(); }

void Button::OnCancelRepeat() {
    for (std::int32_t i = 0; i < clickListeners.Count(); ++i) clickListeners.At(i)->OnCancel(this);
}

// ---- CheckBox ----

CheckBox::CheckBox() {
    focusable = true;
    mark.SetLabel(" ");
    mark.AddClickListener(this);
    Add(&mark);
    Add(&caption);
    width = mark.width;
    height = mark.height;
}

// Tells no listener; only OnClick does that, after the new state is stored.
void CheckBox::SetTicked(bool value) {
    if (value == ticked) return;
    ticked = value;
    mark.SetLabel(value ? "X" : " ");
}

bool CheckBox::SetText(const char* text) {
    if (!caption.SetText(text)) return false;
    caption.x = mark.width + 5;
    // A caption as tall as the mark's own label lands at y 3, level with it.
    caption.y = (mark.height - caption.height) / 2;
    SetSize(mark.width + 5 + caption.width, mark.height);
    return true;
}

bool CheckBox::OnLeftButtonDown(std::int32_t x, std::int32_t y) {
    if (Container::OnLeftButtonDown(x, y)) return true;
    if (capture || x < 0 || y < 0 || x >= width || y >= height) return false;
    // Reached for presses beside the mark, such as on the caption; the release then comes here and
    // toggles as if the mark had been clicked.
    capture = this;
    RequestFocus();
    return true;
}

bool CheckBox::OnLeftButtonUp(std::int32_t x, std::int32_t y) {
    if (Container::OnLeftButtonUp(x, y)) return true;
    if (capture != this) return false;
    OnClick(&mark);
    capture = nullptr;
    return true;
}

void CheckBox::OnClick(Component* source) {
    if (source != &mark) return;
    SetTicked(!ticked);
    for (std::int32_t i = 0; i < listeners.Count(); ++i) listeners.At(i)->OnAction(this, ticked ? 1 : 0);
}

void CheckBox::OnDecideRepeat() { OnClick(&mark); }

}  // namespace Varn::Kiva::Util::Chervil
