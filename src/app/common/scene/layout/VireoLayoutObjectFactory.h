// The game's choice of instance class for every placed instance of a map's layout: by the
// base object's type number and, for position markers, trigger boxes and collision boxes, by
// the kind word of the base object's parameter record. Everything the game gives no behaviour
// becomes a plain VireoLayoutInstanceObject. Holds no state. Main thread (map set-up).
#pragma once
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <cstdint>
#include <memory>

namespace vireo::scene::Layout {

class VireoLayoutObjectFactory {
public:
    using EngineInstance = VireoLayoutInstanceObject::EngineInstance;
    using Made = std::unique_ptr<VireoLayoutInstanceObject>;

    // The game instance over an engine instance (kept, not owned), given its instance info
    // (may be missing); null for trigger kind 2, which is no valid kind, and when nothing
    // could be allocated (not reported). A null engine instance is not placed: null.
    static Made createInstanceObject(EngineInstance* instance, GameRecord info);
    // The instance info the instance's game data points to (its extent running to the end of
    // the layout chunk); missing without game data or info.
    static GameRecord findInstanceInfo(EngineInstance* instance);

    // The kind dispatchers. An unknown kind is tried once more byte-reversed when
    // retrySwapped is set (the data may hold it big-endian), else it builds a plain instance.
    static Made createPositionMarkerInstance(EngineInstance* instance, GameRecord info, std::int32_t kind,
                                             bool retrySwapped);
    static Made createTriggerBoxInstance(EngineInstance* instance, GameRecord info, std::int32_t kind,
                                         bool retrySwapped);
    static Made createCollisionBoxInstance(EngineInstance* instance, GameRecord info, std::int32_t kind,
                                           bool retrySwapped);
    static bool hasBaseObjectParam(EngineInstance* instance);
    // The first word of the base object's parameter record (as the base object's set-up left
    // it); -1 without one.
    static std::int32_t readParamKind(EngineInstance* instance);
};

}  // namespace vireo::scene::Layout
