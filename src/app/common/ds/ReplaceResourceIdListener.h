// The one listener the chara-spec sheet asks before it resolves a spec id: it may replace the
// id (a worn garb's model, a downloadable variant). Without a listener ids stay as they are.
// Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::ds {

class IReplaceResourceIdListener {
public:
    // True when id was replaced.
    virtual bool replaceResourceId(FixedName* id) = 0;

protected:
    ~IReplaceResourceIdListener() = default;
};

// A later listener takes the place of an earlier one; null removes it.
void setCharaSpecReplaceListener(IReplaceResourceIdListener* listener);
IReplaceResourceIdListener* getCharaSpecReplaceListener();
// Asks the listener: true when id was replaced.
bool replaceCharaSpecId(FixedName* id);

}  // namespace vireo::ds
