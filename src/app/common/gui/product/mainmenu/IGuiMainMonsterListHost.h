// What a monster list asks of the screen it opens over: to hide that screen's own rows while
// the enemy information shows and bring them back after, and the clock its rows' markers
// blink by, which the list's markers keep in step with. The list owns this interface and the
// subtype list implements it, so the calls run from the list to its host only through here.
// The defaults are what a list does without a host: nothing hidden, no shared clock (the
// list's markers then do not blink). GUI thread.
#pragma once

namespace vireo::gui {

class IGuiMainMonsterListHost {
public:
    virtual void setListVisible(bool) {}
    // Borrowed for as long as the list lives; null: none.
    virtual const float* markerClock() const { return nullptr; }

protected:
    ~IGuiMainMonsterListHost() = default;
};

}  // namespace vireo::gui
