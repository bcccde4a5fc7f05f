// What an item menu tells the screen that opened it: the item picked (its 16-byte name, all
// zero for "no item"), or a cancel. The menu borrows the listener for as long as it lives. GUI
// thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::gui {

class ItemSelectionListener {
public:
    virtual ~ItemSelectionListener() = default;
    virtual void onItemSelected(const FixedName& item) = 0;
    virtual void onCancel() = 0;
};

}  // namespace vireo::gui
