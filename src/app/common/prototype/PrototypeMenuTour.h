// A developer's run's window over the kit's ready-made windows: a grid menu "Prototype menus"
// whose buttons show the timed pop-up and the selection list (its answer told in a pop-up) and
// put the grid away, and buttons that open the debug menus' windows registered with it. It
// waits for the windows opened before it (the demo's dialog): the first time pad 0 is let go
// of, the grid opens with it.
#pragma once
#include <app/common/prototype/CallBack.h>

#include <cstdint>

namespace vireo::PrototypeMenu {

constexpr const char* kTourWindow = "Prototype menus";
constexpr const char* kTourList = "proto_list";

// The grid's buttons, in order, send their action as value 1; the list speaks with its tag.
enum TourAction : std::int32_t {
    kTourShowPopup = 1,
    kTourShowList = 2,
    kTourClose = 3,
    kTourFirstLink = 10,
    kTourListTag = 100
};
constexpr std::int32_t kTourLinkLimit = 8;

// A button before Close that opens the named window on pad 0, first running build (null:
// none) when no window of that name is there yet: windows built only once asked for keep the
// kit as the demo's script finds it at the start. Registered before the grid opens (false
// once it is open, or with kTourLinkLimit links there).
bool addPrototypeMenuTourLink(const char* label, const char* window, void (*build)() = nullptr);

// False without a manager or when the tour runs already.
bool startPrototypeMenuTour();
// Once a frame, after the menus' update: the waiting tour opens its grid on pad 0 once a
// window has held that pad and none does.
void stepPrototypeMenuTour();
// Before the manager goes (the links are forgotten too); nothing when no tour runs.
void stopPrototypeMenuTour();

}  // namespace vireo::PrototypeMenu
