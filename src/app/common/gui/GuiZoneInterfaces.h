// The interfaces through which GUI screens ask the zone for data: the battle result screen
// and the Annalis cross. The zone state machine implements both; their operations come with
// the screens that call them.
#pragma once

namespace vireo::gui {

class IGuiResultInterface {
public:
    virtual ~IGuiResultInterface() = default;
};

class IGuiAnnalisCrossInterface {
public:
    virtual ~IGuiAnnalisCrossInterface() = default;
};

}  // namespace vireo::gui
