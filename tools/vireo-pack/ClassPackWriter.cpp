/*
 * Reads javac class files at the byte level and packs a set of them into one package in load
 * order. buildClassPack tests the number of classes, has orderBySuperclass bring superclasses
 * forward, then names the entries by their place in that order. renameClass and classMethodNames
 * stand apart from it and walk the constant pool themselves, going from entry to entry by the size
 * its tag gives. The functions return false on bad input and share no state.
 */
#include "ClassPackWriter.h"

#include <app/common/lang/java/vm/ClassTable.h>

#include <cstdio>
#include <utility>

#include "KvqWriter.h"

namespace vireo::pack {

namespace {

// A class while it is being ordered. file is moved out once placed is set; after that only name,
// super and placed may be read.
struct Named {
    ClassFileBytes file;
    std::string name;
    std::string super;
    bool placed = false;
};

}  // namespace

bool classMethodNames(const std::uint8_t* data, std::size_t size, std::string* className,
                      std::vector<std::string>* methods) {
    methods->clear();
    bool ok = true;
    // Big-endian, as class files are. A read past the end clears ok and gives 0 instead of
    // touching the bytes, so the loops below test ok once a round rather than at each read.
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        if (at + 2 > size) return ok = false, 0;
        return std::uint32_t(data[at]) << 8 | data[at + 1];
    };
    const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (size < 10 || u16(0) != 0xCAFE || u16(2) != 0xBABE) return false;
    const std::uint32_t count = u16(8);
    std::vector<std::string> texts(count);
    // classes[i] keeps the name index of a class entry, texts[i] the text of a text entry. The
    // name may stand after the class entry that points to it, so the two are joined once the whole
    // pool is read: self, then classes[self], then its text.
    std::vector<std::uint32_t> classes(count, 0);
    std::size_t at = 10;
    for (std::uint32_t index = 1; index < count && ok; ++index) {
        if (at >= size) return false;
        const std::uint8_t tag = data[at];
        std::size_t entry = 0;
        switch (tag) {
        case 1: entry = 3 + u16(at + 1); break;
        case 7: case 8: case 16: case 19: case 20: entry = 3; break;
        case 15: entry = 4; break;
        case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18: entry = 5; break;
        case 5: case 6: entry = 9; break;
        default: return false;
        }
        if (at + entry > size) return false;
        if (tag == 1) texts[index].assign(reinterpret_cast<const char*>(data + at + 3), entry - 3);
        if (tag == 7) classes[index] = u16(at + 1);
        at += entry;
        if (tag == 5 || tag == 6) ++index;  // a long or double takes two slots
    }
    const std::uint32_t self = u16(at + 2);
    if (!ok || self >= count || classes[self] >= count) return false;
    *className = texts[classes[self]];
    at += 6;
    at += 2 + 2 * std::size_t(u16(at));  // the interfaces
    // Fields, then methods: access, name, descriptor, then their attributes.
    for (int table = 0; table < 2 && ok; ++table) {
        const std::uint32_t members = u16(at);
        at += 2;
        for (std::uint32_t m = 0; m < members && ok; ++m) {
            const std::uint32_t name = u16(at + 2);
            if (table == 1 && name < count) methods->push_back(texts[name]);
            const std::uint32_t attributes = u16(at + 6);
            at += 8;
            // Attributes are skipped by their stated length: two bytes of name, four of length,
            // then that many bytes. An attribute of length 2 moves at by 8.
            for (std::uint32_t a = 0; a < attributes && ok; ++a) at += 6 + std::size_t(u32(at + 2));
        }
    }
    // The length of the last attribute can carry at past the end with no further read to notice
    // it, hence the second test.
    return ok && at <= size;
}

bool renameClass(ClassFileBytes* file, const std::string& from, const std::string& to, std::string* error) {
    const std::vector<std::uint8_t>& in = file->bytes;
    const auto u16 = [&](std::size_t at) { return std::uint32_t(in[at]) << 8 | in[at + 1]; };
    // The length comes first, since this u16 has no bounds test of its own.
    if (in.size() < 10 || u16(0) != 0xCAFE || u16(2) != 0xBABE) {
        *error = file->source + " is not a class file";
        return false;
    }
    const std::string descriptor = "L" + from + ";", renamedDescriptor = "L" + to + ";";
    // The first ten bytes go over as they are, the pool's count among them: entries are rewritten
    // one for one, none added or dropped, so the pool indices in the rest of the file still hold.
    std::vector<std::uint8_t> out(in.begin(), in.begin() + 10);
    const std::uint32_t count = u16(8);
    std::size_t at = 10;
    for (std::uint32_t index = 1; index < count; ++index) {
        if (at >= in.size()) break;
        const std::uint8_t tag = in[at];
        std::size_t size = 0;
        switch (tag) {
        case 1:
            if (at + 3 > in.size()) break;
            size = 3 + u16(at + 1);
            break;
        case 7: case 8: case 16: case 19: case 20: size = 3; break;
        case 15: size = 4; break;
        case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18: size = 5; break;
        case 5: case 6: size = 9; break;
        default: break;
        }
        if (size == 0 || at + size > in.size()) {
            *error = file->source + ": the constant pool runs past the file or holds an unknown entry";
            return false;
        }
        if (tag == 1) {
            std::string text(in.begin() + std::ptrdiff_t(at + 3), in.begin() + std::ptrdiff_t(at + size));
            if (text == from) {
                text = to;
            } else {
                // With from "a/B" and to "#Q", "(La/B;I)V" becomes "(L#Q;I)V". The search goes on
                // behind the inserted text, so a replacement is not searched again.
                for (std::size_t p = text.find(descriptor); p != std::string::npos;
                     p = text.find(descriptor, p + renamedDescriptor.size()))
                    text.replace(p, descriptor.size(), renamedDescriptor);
            }
            if (text.size() > 0xFFFF) {
                *error = file->source + ": a renamed text is too long";
                return false;
            }
            out.push_back(1);
            out.push_back(std::uint8_t(text.size() >> 8));
            out.push_back(std::uint8_t(text.size()));
            out.insert(out.end(), text.begin(), text.end());
        } else {
            out.insert(out.end(), in.begin() + std::ptrdiff_t(at), in.begin() + std::ptrdiff_t(at + size));
        }
        at += size;
        if (tag == 5 || tag == 6) ++index;  // a long or double takes two slots
    }
    if (at > in.size()) {
        *error = file->source + ": the constant pool runs past the file";
        return false;
    }
    out.insert(out.end(), in.begin() + std::ptrdiff_t(at), in.end());
    // in refers to file->bytes, so the new bytes are built aside and moved in last; the failing
    // returns above leave the file unchanged.
    file->bytes = std::move(out);
    return true;
}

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
    // Each round places the classes that wait for no unplaced superclass of the set; a superclass
    // outside the set holds nothing up. Given C (extends B), A, B (extends A), the first round
    // places A and then B, the second C.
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
        // A round that places nothing would repeat for ever: the classes left wait for one
        // another.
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
        // The result needs no test: orderBySuperclass has read the same bytes with buffers of the
        // same size.
        lang::java::peekClassNames(classes[i].bytes.data(), classes[i].bytes.size(), thisName, sizeof thisName,
                                   superName, sizeof superName);
        std::string simple = thisName;
        simple = simple.substr(simple.find_last_of('/') + 1);
        // The last 11 characters at most, which with four digits make 15: class InventoryWindow at
        // place 3 becomes "0003ntoryWindow".
        if (simple.size() > 11) simple = simple.substr(simple.size() - 11);
        char index[24];
        // The zeros in front keep name order and number order the same: "0009" sorts before
        // "0010", where "9" would sort after "10".
        std::snprintf(index, sizeof index, "%04zu", i);
        entries.emplace_back(index + simple, std::move(classes[i].bytes));
    }
    *out = buildXkq(std::move(entries));
    return true;
}

}  // namespace vireo::pack
