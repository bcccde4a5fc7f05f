#include "ClassPackWriter.h"

#include <app/common/lang/java/vm/ClassTable.h>

#include <cstdio>
#include <utility>

#include "KvqWriter.h"

namespace vireo::pack {

namespace {

struct Named {
    ClassFileBytes file;
    std::string name;
    std::string super;
    bool placed = false;
};

}  // namespace

bool orderBySuperclass(std::vector<ClassFileBytes>* classes, std::string* error) {
    std::vector<Named> named;
    for (ClassFileBytes& c : *classes) {
        char thisName[256];
        char superName[256];
        if (!lang::java::peekClassNames(c.bytes.data(), c.bytes.size(), thisName, sizeof thisName, superName,
                                        sizeof superName)) {
            *error = c.source + " is not a readable class file";
            return false;
        }
        named.push_back({std::move(c), thisName, superName});
    }
    classes->clear();
    while (classes->size() < named.size()) {
        bool progressed = false;
        for (Named& n : named) {
            if (n.placed) continue;
            bool superWaiting = false;
            for (const Named& m : named) superWaiting = superWaiting || (!m.placed && &m != &n && m.name == n.super);
            if (superWaiting) continue;
            n.placed = true;
            progressed = true;
            classes->push_back(std::move(n.file));
        }
        if (!progressed) {
            *error = "the classes' superclasses form a cycle";
            return false;
        }
    }
    return true;
}

bool buildClassPack(std::vector<ClassFileBytes> classes, std::vector<std::uint8_t>* out, std::string* error) {
    if (classes.empty()) {
        *error = "no class files";
        return false;
    }
    if (classes.size() > std::size_t(lang::java::kMaxClasses)) {
        *error = std::to_string(classes.size()) + " classes do not fit the class table of " +
                 std::to_string(lang::java::kMaxClasses);
        return false;
    }
    if (!orderBySuperclass(&classes, error)) return false;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        char thisName[256];
        char superName[256];
        lang::java::peekClassNames(classes[i].bytes.data(), classes[i].bytes.size(), thisName, sizeof thisName,
                                   superName, sizeof superName);
        std::string simple = thisName;
        simple = simple.substr(simple.find_last_of('/') + 1);
        if (simple.size() > 11) simple = simple.substr(simple.size() - 11);
        char index[24];
        std::snprintf(index, sizeof index, "%04zu", i);
        entries.emplace_back(index + simple, std::move(classes[i].bytes));
    }
    *out = buildXkq(std::move(entries));
    return true;
}

}  // namespace vireo::pack
