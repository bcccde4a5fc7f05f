/*
 * Pairs the new and the delete of a wait; releasing null does nothing.
 */
#include <app/common/scene/core/SceneCharaLoadWait.h>

namespace vireo::scene {

SceneCharaLoadWait* createCharaLoadWait() { return new SceneCharaLoadWait(); }

void releaseCharaLoadWait(SceneCharaLoadWait* wait) { delete wait; }

}  // namespace vireo::scene
