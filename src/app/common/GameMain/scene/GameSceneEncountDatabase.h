// The encounter code's view of the database: the monster book, the battle scenes' enemy lists,
// the breakable parts of the battle specs and the party's work values.
#pragma once

namespace vireo::scene {
class ISceneEncountDatabase;
}

namespace vireo {

// The one instance the scene is given; it lives as long as the program (made on first use).
scene::ISceneEncountDatabase* gameSceneEncountDatabase();

}  // namespace vireo
