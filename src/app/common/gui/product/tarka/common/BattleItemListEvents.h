// What the battle item list tells the screen it serves once a question it opened is answered
// yes: an item used (the battle took it or not) or an item thrown away. The list owns these
// interfaces and its screens (the battle item menu, the battle pause menu) implement them, so
// the calls run from the list to its screen only through here. The defaults are what a list
// does without a receiver: nothing. Each is called from the question window's listener on
// the GUI thread, under the GUI lock, after the list has refreshed its rows.
#pragma once

namespace vireo::gui::tarka::common {

class IUseItemEvent {
public:
    virtual ~IUseItemEvent() = default;
    virtual void onItemUsed() {}
};

class IRemoveItemEvent {
public:
    virtual ~IRemoveItemEvent() = default;
    virtual void onItemRemoved() {}
};

}  // namespace vireo::gui::tarka::common
