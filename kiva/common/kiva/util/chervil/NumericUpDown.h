// A value field with four step buttons on one row: "<<" and "<" lower the value by the large
// and the small step, ">" and ">>" raise it, within a range; changes made with the buttons
// are told to ActionEvent listeners as (up-down, id).
#pragma once
#include <kiva/util/chervil/Component.h>
#include <kiva/util/chervil/Controls.h>

namespace Varn::Kiva::Util::Chervil {

namespace Detail {

template <class T>
class NumericUpDownBase : public Panel, public ActionEvent {
public:
    NumericUpDownBase();

    // Into the range (a minimum above the maximum gives the minimum); tells nobody.
    void SetValue(T v);
    T GetValue() const { return value; }
    bool AddActionListener(ActionEvent* listener) { return listeners.Add(listener); }
    // From the four buttons.
    void OnAction(Component* source, std::int32_t) override;

    // Destroyed from the last up: the listeners first, then ">>" back to "<<".
    Button fastDownButton;
    Button downButton;
    Text valueText;
    Button upButton;
    Button fastUpButton;
    ListenerList<ActionEvent> listeners;
    T value = 0;
    T minimum = -100, maximum = 100;
    T smallStep = 1, largeStep = 10;
    std::int32_t decimals = 2;  // the float form's digits after the point, used as 0..9

private:
    T Clamp(T v) const;
    void Format();
};

extern template class NumericUpDownBase<int>;
extern template class NumericUpDownBase<float>;

}  // namespace Detail

class NumericIntUpDown final : public Detail::NumericUpDownBase<int> {};
class NumericFloatUpDown final : public Detail::NumericUpDownBase<float> {};

}  // namespace Varn::Kiva::Util::Chervil
