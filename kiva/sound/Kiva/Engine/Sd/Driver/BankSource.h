// The object through which the game lends the driver a QZB image it may move or drop: Lock
// says whether the image is available, GetImage gives it (or null), Unlock ends the access.
// The driver calls Lock, GetImage and Unlock in that order around every use (Unlock also
// after a refused Lock). GetImageSize gives the image's length when the source knows it
// (0: unknown; the file header's size is then the bound).
#pragma once
#include <cstddef>

namespace Varn::Kiva::Engine::Sd::Driver {

class IBankSource {
public:
    virtual ~IBankSource() = default;
    virtual bool Lock() = 0;
    virtual void* GetImage() = 0;
    virtual void Unlock() = 0;
    virtual std::size_t GetImageSize() { return 0; }
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
