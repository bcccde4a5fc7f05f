// What an item menu tells the screen that opened it when an item is picked. The menu borrows
// the listener for as long as it lives. GUI thread.
#pragma once
#include <cstdint>

namespace vireo::gui {

class ItemSelectionListener {
public:
    virtual ~ItemSelectionListener() = default;
    virtual void onItemSelected(std::int32_t itemId) = 0;
};

}  // namespace vireo::gui
