// The field's item drops as the running game answers them: a death zone's drop count comes
// from the zone's own script; everything else keeps the field's answers.
#pragma once
#include <app/common/field/FieldItemDropManager.h>

namespace vireo {

class GameItemDropServices : public field::IFieldItemDropServices {
public:
    // "scm_dz_tre" of the script class named by the zone, given the zone's name; 0 when the
    // class or the function is missing (the field then drops nothing).
    std::int32_t deathZoneCount(const FixedName& zone) override;
};

}  // namespace vireo
