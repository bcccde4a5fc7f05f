// Writes script class packs: javac class files (or prepared class images) as the entries
// of one XKQ package, in load order. A class loads best after its superclass (static
// initialisation runs after every load), so superclasses in the set come first; otherwise
// the given order holds. Entry i is named by its index in four digits and the end of the
// class's simple name ("0003Pickup"), so the package's name order is the load order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

struct ClassFileBytes {
    std::string source;  // for messages
    std::vector<std::uint8_t> bytes;
};

// A class file whose class is named to instead of from (internal names, "a/B"): the constant
// pool's texts equal to from, and its type descriptors naming it ("Lfrom;"), are rewritten, the
// rest of the file kept byte for byte. So a class can carry a name javac cannot give it
// ("#QuestWindow"). False with a message for a file that is no class file or whose pool runs
// past its end; a file that does not name from comes back unchanged.
bool renameClass(ClassFileBytes* file, const std::string& from, const std::string& to, std::string* error);
// The class's internal name ("a/B") and the names of its methods, read from a javac class
// file; false for bytes that are no class file or run short.
bool classMethodNames(const std::uint8_t* data, std::size_t size, std::string* className,
                      std::vector<std::string>* methods);
// Reorders classes as above. False with a message for an unreadable class file or a
// superclass cycle.
bool orderBySuperclass(std::vector<ClassFileBytes>* classes, std::string* error);
// The ordered classes as a package. False with a message as above, for no classes at all
// and for more than the class table holds.
bool buildClassPack(std::vector<ClassFileBytes> classes, std::vector<std::uint8_t>* out, std::string* error);

}  // namespace vireo::pack
