// Writes script class packs: javac class files (or prepared class images) as the entries
// of one XKQ package, in load order. A class loads best after its superclass (static
// initialisation runs after every load), so superclasses in the set come first; otherwise
// the given order holds. Entry i is named by its index in four digits and the end of the
// class's simple name ("0003Pickup"), so the package's name order is the load order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

struct ClassFileBytes {
    std::string source;  // for messages
    std::vector<std::uint8_t> bytes;
};

// Reorders classes as above. False with a message for an unreadable class file or a
// superclass cycle.
bool orderBySuperclass(std::vector<ClassFileBytes>* classes, std::string* error);
// The ordered classes as a package. False with a message as above, for no classes at all
// and for more than the class table holds.
bool buildClassPack(std::vector<ClassFileBytes> classes, std::vector<std::uint8_t>* out, std::string* error);

}  // namespace vireo::pack
