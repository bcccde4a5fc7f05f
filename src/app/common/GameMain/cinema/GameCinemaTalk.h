// The cinemas' view of the field root's talk manager (its skip state).
#pragma once

namespace vireo::cinema {
class ICinemaTalkManager;
}

namespace vireo {

// The one instance the cinema controller is given; it lives as long as the program.
cinema::ICinemaTalkManager* gameCinemaTalk();

}  // namespace vireo
