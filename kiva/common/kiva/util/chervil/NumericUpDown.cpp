/*
 * Lays out four step buttons round a value text and turns their presses into steps within the
 * range. A press comes back through OnAction, which picks the step by the button's address, stores
 * the result with SetValue and only then tells the listeners. The text is rewritten only when the
 * value changes, so a new `decimals` shows at the next change.
 */
#include <kiva/util/chervil/NumericUpDown.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace Varn::Kiva::Util::Chervil::Detail {

namespace {
// Room for the widest value of either form: a float's 39 integer digits, sign, point and 9
// decimals.
constexpr std::size_t kTextBytes = 64;
constexpr std::int32_t kMaxDecimals = 9;
constexpr std::int32_t kMinimumRow = 4;
}  // namespace

template <class T>
NumericUpDownBase<T>::NumericUpDownBase() {
    fastDownButton.SetLabel("<<");
    downButton.SetLabel("<");
    upButton.SetLabel(">");
    fastUpButton.SetLabel(">>");
    Format();
    std::int32_t x = 0, row = kMinimumRow;
    for (Component* c : {static_cast<Component*>(&fastDownButton), static_cast<Component*>(&downButton),
                         static_cast<Component*>(&valueText), static_cast<Component*>(&upButton),
                         static_cast<Component*>(&fastUpButton)}) {
        c->x = x;
        // The text is centred on the row height reached so far, set by the two buttons before it:
        // 20 high buttons and a 12 high text give y = 4.
        c->y = c == &valueText ? (row - c->height) / 2 : 0;
        row = std::max(row, c->height);
        x += c->width;
        AddChild(c);
    }
    for (Button* b : {&fastDownButton, &downButton, &upButton, &fastUpButton}) b->AddActionListener(this);
    SetSize(x, row);
}

template <class T>
T NumericUpDownBase<T>::Clamp(T v) const {
    // Upper limit first, so a minimum above the maximum wins.
    if (v > maximum) v = maximum;
    if (v < minimum) v = minimum;
    return v;
}

template <class T>
void NumericUpDownBase<T>::Format() {
    char text[kTextBytes];
    if constexpr (std::is_integral_v<T>)
        std::snprintf(text, sizeof text, "%10d", value);
    else
        std::snprintf(text, sizeof text, "%+10.*f", std::clamp(decimals, 0, kMaxDecimals), double(value));
    valueText.SetText(text);
}

template <class T>
void NumericUpDownBase<T>::SetValue(T v) {
    v = Clamp(v);
    if (v == value) return;
    value = v;
    Format();
}

template <class T>
void NumericUpDownBase<T>::OnAction(Component* source, std::int32_t) {
    // Ints step in 64 bits: a large step at the ends of the range would overflow.
    using Wide = std::conditional_t<std::is_integral_v<T>, std::int64_t, T>;
    Wide next = Wide(value);
    if (source == &fastDownButton)
        next -= Wide(largeStep);
    else if (source == &downButton)
        next -= Wide(smallStep);
    else if (source == &upButton)
        next += Wide(smallStep);
    else if (source == &fastUpButton)
        next += Wide(largeStep);
    // The limits apply before narrowing back to T: 2147483640 plus a step of 10, with the maximum
    // at 2147483647, ends at that maximum.
    if (next > Wide(maximum)) next = Wide(maximum);
    if (next < Wide(minimum)) next = Wide(minimum);
    const T stepped = T(next);
    // A press at the limit changes nothing and is not reported.
    if (stepped == value) return;
    SetValue(stepped);
    for (std::int32_t i = 0; i < listeners.Count(); ++i) listeners.At(i)->OnAction(this, id);
}

// The member bodies live here and the header declares both forms extern, so another T needs its
// own line here to link.
template class NumericUpDownBase<int>;
template class NumericUpDownBase<float>;

}  // namespace Varn::Kiva::Util::Chervil::Detail
