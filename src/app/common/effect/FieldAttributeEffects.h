// The looping field effects a layout scene attribute (by 16-byte attribute name) places, as
// far as the weather switch drives them: told to leave their loops, tested for having
// finished, then ended. The attribute effects themselves are not built yet: the record keeps
// the attribute it was told about and a "finished" flag, set by the game (and by tests) once
// the effects have run out; it is false after each leave request. Game update thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::effect {

class FieldAttributeEffects {
public:
    void leaveLoops(const FixedName& attribute);
    bool areLoopsFinished(const FixedName& attribute) const;
    void endLoops(const FixedName& attribute);

    void setFinished(bool finished) { finished_ = finished; }
    const FixedName& getLeavingAttribute() const { return leaving_; }
    int getEndCount() const { return endCount_; }

private:
    FixedName leaving_{};
    bool finished_ = true;
    int endCount_ = 0;
};

// The process-wide record installed by the game; null while there is none.
FieldAttributeEffects* getFieldAttributeEffects();
void setFieldAttributeEffects(FieldAttributeEffects* effects);

}  // namespace vireo::effect
