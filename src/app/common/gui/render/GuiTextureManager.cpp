/*
 * Keeps a linked list of named texture records, grouped by package name, and builds their textures
 * from GUI packages, image files or a plain size and format. The functions in the api namespace
 * are the entrance: they find the single manager, decide what kind of input they were given and
 * pass it on to create, replace or destroy records. A record whose texture cannot be made stays in
 * the list marked as failed until its package name is destroyed. The manager must be created
 * first, since without it the api functions print a line and make no texture. Deleting a record
 * also destroys its textures.
 */
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <app/common/ds/Xkq.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/loader/GuiResourceLoader.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <new>

namespace vireo::gui {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {

constexpr std::uint32_t kReportCode = 10;
constexpr const char* kMenuTextureFailed = "[GUI] メニューテクスチャの生成に失敗しました %s";
constexpr const char* kMapTextureFailed = "[GUI] マップテクスチャの生成に失敗しました %s";
constexpr const char* kWaitingTextureFailed = "メニューテクスチャの生成に失敗しましたb %s";
// Serves twice in locateTextureData: as the base added to a small offset, and as the position of
// the 32-bit offset field used for a large one.
constexpr std::uint32_t kHeaderBase = 48;
// Compared with leadingHex, so it is matched by hexadecimal digits: a name starting "00004d2"
// matches, one starting "1234" does not.
constexpr std::uint32_t kSaveIconNumber = 1234;

// Null before createInstance and after destroyInstance; the api functions test it through
// managerFor on each call.
GuiTextureManager* gInstance = nullptr;

// Putting the value together byte by byte works at any alignment and on any host byte order.
std::uint32_t readLe16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// A GTEX texture file whose levels are not inside it (its embedded-data offset, big-endian
// at 20, is 0): they come from the package's image bank.
bool isGtexHeldApart(const std::uint8_t* file, std::uint32_t length) {
    // The size test comes first so that the four bytes at 20 to 23 can be read. They are only
    // compared with zero, which is the same in either byte order, so no swap is needed.
    constexpr std::uint32_t kGtexHeaderSize = 24;
    if (length < kGtexHeaderSize || std::memcmp(file, "GTEX", 4) != 0) return false;
    return (file[20] | file[21] | file[22] | file[23]) == 0;
}

// Lends a block of memory to the texture loader. It neither copies nor frees the bytes, so they
// must outlive it.
class BankSource final : public RI::DataSource {
public:
    BankSource(const void* data, std::uint32_t size) : data_(data), size_(size) {}
    const void* GetData() const override { return data_; }
    std::uint32_t GetSize() const override { return size_; }

private:
    const void* data_;
    std::uint32_t size_;
};

// The setting arrives as one integer that holds the address of its text. Only the exact text "yes"
// turns the mode on; a missing setting or a null address leaves it off.
bool readPublishingMode() {
    std::uintptr_t value = 0;
    if (io::getExeConfig().getIntList("publishing_mode", &value, 1) != 1) return false;
    const char* text = reinterpret_cast<const char*>(value);
    return text && std::strcmp(text, "yes") == 0;
}

// The first seven characters read as lowercase hexadecimal digits (stopping at the first
// that is none).
std::uint32_t leadingHex(const char* name) {
    std::uint32_t value = 0;
    for (int i = 0; i < 7 && name[i]; ++i) {
        const char c = name[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = std::uint32_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = std::uint32_t(c - 'a' + 10);
        } else {
            break;
        }
        // For "00004d2" the value stays 0 through the zeros, then goes 4, 4 * 16 + 13 = 77, 77 *
        // 16 + 2 = 1234. Seven digits need 28 bits, so it cannot overflow.
        value = value * 16 + digit;
    }
    return value;
}

// The value of the decimal digits that follow "face" (0 when none).
std::uint32_t faceNumber(const char* name) {
    // Skips four characters without looking at them, so the caller must have checked the "face"
    // prefix. "face012" gives 12; "face" and "face0" both give 0.
    std::uint32_t value = 0;
    for (const char* p = name + 4; *p >= '0' && *p <= '9'; ++p) value = value * 10 + std::uint32_t(*p - '0');
    return value;
}

}  // namespace

GuiTextureManager::TextureInfo::~TextureInfo() {
    // Each is taken out of the entry before it goes, so nothing can destroy it twice.
    Texture* a = textureA;
    Texture* b = textureB;
    textureA = nullptr;
    textureB = nullptr;
    RI::DestroyTexture(a);
    // Both slots may hold the same texture, which must then be destroyed only once.
    if (b != a) RI::DestroyTexture(b);
}

// The condition groups as (source or embedded) ? textureB : textureA. The creation functions here
// fill textureB, so a record made with a source draws that one.
GuiTextureManager::Texture* GuiTextureManager::TextureInfo::drawTexture() const {
    return source || state == kStateEmbedded ? textureB : textureA;
}

// Clears the whole field first so that no tail of a longer, earlier name is left. Text beyond
// kNameLength is cut, and null gives an empty name, which getTexture can never match.
void GuiTextureManager::TextureInfo::setName(const char* text) {
    std::memset(name_, 0, sizeof name_);
    if (text) std::strncpy(name_, text, kNameLength);
}

// The setting is read once, here; it decides which of the two button sets createTextures records.
GuiTextureManager::GuiTextureManager() : buttonSetSwitch_(readPublishingMode()) {}

GuiTextureManager::~GuiTextureManager() {
    // Unlinking moves head_ to the next record, which is what ends this loop.
    while (head_) {
        TextureInfo* info = head_;
        unlink(info);
        delete info;
    }
}

// Calling it again returns the manager that already exists. The result is null when the allocation
// fails.
GuiTextureManager* GuiTextureManager::createInstance() {
    if (!gInstance) gInstance = new (std::nothrow) GuiTextureManager();
    return gInstance;
}

GuiTextureManager* GuiTextureManager::getInstance() {
    return gInstance;
}

void GuiTextureManager::destroyInstance() {
    delete gInstance;
    gInstance = nullptr;
}

// Searches from the oldest record, so of two with the same name the earlier wins. Records marked
// as failed are returned too. A name longer than kNameLength matches nothing, because stored names
// are cut there and could otherwise match on the prefix alone. A miss loads nothing, whatever the
// load flag says.
GuiTextureManager::TextureInfo* GuiTextureManager::getTexture(const char* name, const char*, bool load) {
    if (!name || !*name) return nullptr;
    for (TextureInfo* info = head_; info; info = info->next) {
        if (std::strncmp(info->name_, name, kNameLength) == 0 && std::strlen(name) <= kNameLength)
            return info;
    }
    // Nothing reaches the list by searching the packages, so the found-not-created state never arises.
    if (load) debugPrintf("[GUI] texture <%s> is not searched for in the packages\n", name);
    return nullptr;
}

// Adds at the tail, which keeps the list in creation order. Duplicate names are not checked for,
// so a caller that means to replace a record must destroy the old one first.
GuiTextureManager::TextureInfo* GuiTextureManager::append(const char* name, const FixedName& package,
                                                          std::int32_t state, const void* source) {
    auto* info = new TextureInfo();
    if (!info) return nullptr;
    info->setName(name);
    info->package = package;
    info->state = state;
    info->source = source;
    info->prev = tail_;
    if (tail_) {
        tail_->next = info;
    } else {
        head_ = info;
    }
    tail_ = info;
    ++count_;
    return info;
}

// Takes the record out of the list without freeing it. Its own links are cleared, so a caller
// walking the list must read next beforehand.
void GuiTextureManager::unlink(TextureInfo* info) {
    if (info->prev) {
        info->prev->next = info->next;
    } else {
        head_ = info->next;
    }
    if (info->next) {
        info->next->prev = info->prev;
    } else {
        tail_ = info->prev;
    }
    info->next = info->prev = nullptr;
    --count_;
}

// Finds where the texture file starts inside an entry and takes everything from there to the end
// as its length. On success the length is at least 1; on failure the outputs are left untouched.
bool GuiTextureManager::locateTextureData(const std::uint8_t* header, std::uint32_t size,
                                          std::uint32_t* offset, std::uint32_t* length) {
    if (!header || size < 16) return false;
    const std::uint32_t e = readLe16(header + 14);
    std::uint32_t at;
    // A 16-bit value up to 48 is an offset past the 48-byte base: 16 gives 48 + 16 = 64. A larger
    // one means that the real offset, counted from the start of the entry, is the 32-bit value at
    // byte 48, so at least 52 bytes are needed.
    if (e <= kHeaderBase) {
        at = kHeaderBase + e;
    } else {
        if (size < kHeaderBase + 4) return false;
        at = readLe32(header + kHeaderBase);
    }
    if (at >= size) return false;
    *offset = at;
    *length = size - at;
    return true;
}

// Leaves the record's state alone; the caller sets it from the result.
bool GuiTextureManager::createFromHeader(TextureInfo* info, const void* bank, std::uint32_t bankSize) {
    std::uint32_t at = 0, length = 0;
    if (!locateTextureData(info->header, info->headerSize, &at, &length)) return false;
    const std::uint8_t* file = info->header + at;
    if (isGtexHeldApart(file, length)) {
        // The file holds no levels of its own, so without the bank there is nothing to fill the
        // texture with.
        if (!bank) return false;
        const BankSource source(bank, bankSize);
        info->textureB = RI::LoadGtex(file, length, &source, 0);
    } else {
        info->textureB = RI::CreateTextureFromMemory(file, length, 0);
    }
    return info->textureB != nullptr;
}

// Returns how many textures failed, not how many were made. Zero also covers a null name, a
// package that cannot be relocated and a name that is no picture, where no record is added.
std::int32_t GuiTextureManager::createTextures(const char* packageName, std::uint8_t* package, std::uint32_t size,
                                               const void* source, const void* file, std::uint32_t fileSize,
                                               const char** firstFailed) {
    if (firstFailed) *firstFailed = nullptr;
    if (!packageName) return 0;
    std::int32_t failed = 0;
    // A failure does not stop the run. The name handed back is that of the first failure only, and
    // it points into the record, so it is valid only while the record lives.
    auto fail = [&](TextureInfo* info, const char* format) {
        info->state = kStateFailed;
        reportDebugError(nullptr, __FILE__, __LINE__, kReportCode, format, info->name_);
        if (failed++ == 0 && firstFailed) *firstFailed = info->name_;
    };
    const FixedName packageKey = FixedName::fromText(packageName);
    if (package) {
        if (!ds::XkqPackage::relocate(package, size)) return 0;
        // A package may carry both button sets. With the switch on, "button_set01" is skipped and
        // "button_set01_" is recorded under the plain name below; with it off, "button_set01_" is
        // skipped. Either way the drawing side asks for "button_set01".
        const char* skip = buttonSetSwitch_ ? "button_set01" : "button_set01_";
        const std::uint32_t count = ds::XkqPackage::entryCount(package, size);
        for (std::uint32_t i = 0; i < count; ++i) {
            FixedName entryName{};
            std::uint32_t offset = 0, length = 0;
            if (!ds::XkqPackage::entryAt(package, size, i, &entryName, &offset, &length)) continue;
            char type[5] = {};
            // The entry's four type characters are read straight from the table; the fifth byte of
            // the buffer ends the string.
            std::memcpy(type, package + ds::kXkqHeaderSize + i * ds::kXkqEntrySize + 24, 4);
            // One byte longer than the stored name, which need not end in a zero when it fills its
            // field.
            char name[FixedName::kSize + 1] = {};
            std::memcpy(name, entryName.chars, FixedName::kSize);
            if (std::memcmp(type, "txbh", 4) != 0 || std::strcmp(name, skip) == 0) continue;
            debugPrintf("[vireo-gui] createTexture [%d] %s type %s\n", std::int32_t(i), name, type);
            std::uint32_t dataSize = 0;
            const std::uint8_t* data = ds::XkqPackage::findEntry(package, size, entryName, &dataSize);
            if (!data) continue;
            const char* recordName =
                buttonSetSwitch_ && std::strcmp(name, "button_set01_") == 0 ? "button_set01" : name;
            TextureInfo* info = append(recordName, packageKey, kStateCreated, source);
            if (!info) continue;
            // Points into the package rather than at a copy. update reads through it again for a
            // record in the waiting state, so the package memory must still be there then.
            info->header = data;
            info->headerSize = dataSize;
            if (!createFromHeader(info, file, fileSize)) fail(info, kMenuTextureFailed);
        }
        return failed;
    }
    // Without a package the name itself decides what is made, and it serves as both the record's
    // name and its package key. destroyTextures with the same name therefore removes it.
    const bool face = std::strncmp(packageName, "face", 4) == 0;
    if (!face && leadingHex(packageName) != kSaveIconNumber) return 0;
    TextureInfo* info = append(packageName, packageKey, kStateCreated, source);
    if (!info) return 0;
    if (face && file && fileSize > 0) {
        // A face picture that came as an image file is that picture.
        info->textureB = RI::CreateTextureFromMemory(file, fileSize, 0);
    } else if (face) {
        // A number other than zero asks for a 256 by 64 texture, as for "face012"; "face" or
        // "face0" gets a 1 by 1 one.
        const bool portrait = faceNumber(packageName) != 0;
        info->textureB =
            createTextureFromSource(source, portrait ? 256 : 1, portrait ? 64 : 1, portrait ? 26 : 24);
    } else if (file && fileSize > 0) {
        info->textureB = RI::CreateTextureFromMemory(file, fileSize, 0);
    }
    if (!info->textureB) fail(info, kMenuTextureFailed);
    return failed;
}

// False means only that a texture was attempted and failed. A missing source or name returns true
// with nothing made. Image bytes take precedence over the size, which is used for both width and
// height.
bool GuiTextureManager::createMapTexture(const char* name, const void* source, std::int32_t size, const void* file,
                                         std::uint32_t fileSize) {
    debugPrintf("[vireo-gui] createMapTexture [%s].\n", name ? name : "");
    if (!source || !name) return true;
    TextureInfo* info = append(name, FixedName::fromText(name), kStateCreated, source);
    if (!info) return true;
    if (file && fileSize > 0)
        info->textureB = RI::CreateTextureFromMemory(file, fileSize, 0);
    else if (size > 0)
        info->textureB = createTextureFromSource(source, std::uint32_t(size), std::uint32_t(size), 24);
    // Also reached when there were neither image bytes nor a positive size.
    if (!info->textureB) {
        info->state = kStateFailed;
        reportDebugError(nullptr, __FILE__, __LINE__, kReportCode, kMapTextureFailed, info->name_);
        return false;
    }
    return true;
}

GuiTextureManager::Texture* GuiTextureManager::createTextureFromSource(const void*, std::uint32_t width,
                                                                       std::uint32_t height,
                                                                       std::uint32_t format) {
    return RI::CreateTexture(width, height, 1, 0, format, 0);
}

void GuiTextureManager::update() {
    for (TextureInfo* info = head_; info; info = info->next) {
        if (info->state == kStateFound) {
            // Only a fault of ours could put a record here: nothing searches the packages.
            reportDebugError(nullptr, __FILE__, __LINE__, kReportCode,
                             "[GUI] texture <%s> was found but never created", info->name_);
            continue;
        }
        // A waiting record is tried once: it leaves this state as created or as failed.
        if (info->state != kStateWaiting) continue;
        if (createFromHeader(info)) {
            info->state = kStateCreated;
        } else {
            info->state = kStateFailed;
            reportDebugError(nullptr, __FILE__, __LINE__, kReportCode, kWaitingTextureFailed, info->name_);
        }
    }
}

void GuiTextureManager::destroyTextures(const char* packageName) {
    const FixedName key = FixedName::fromText(packageName);
    for (TextureInfo* info = head_; info;) {
        // Read before the delete below, which frees the record it comes from.
        TextureInfo* next = info->next;
        if (info->package == key) {
            unlink(info);
            delete info;
        }
        info = next;
    }
}

// Renames only the first match within the package. Textures and package key stay as they were, so
// destroying the package still removes the record. The old name is compared over its first
// kNameLength characters.
bool GuiTextureManager::renameTexture(const char* packageName, const char* oldName, const char* newName) {
    if (!oldName) return false;
    const FixedName key = FixedName::fromText(packageName);
    for (TextureInfo* info = head_; info; info = info->next) {
        if (info->package == key && std::strncmp(info->name_, oldName, kNameLength) == 0) {
            info->setName(newName);
            return true;
        }
    }
    return false;
}

namespace api {

namespace {
GuiTextureManager* managerFor(const char* name) {
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    if (!textures)
        debugPrintf("[GUI] textures of <%s>: the GUI texture manager does not exist\n", name ? name : "");
    return textures;
}
}  // namespace

// Returns the number of failed textures, or kNotAGuiPackage for data that is no usable package.
// Picture names are recognised before the package test, so their data is taken as an image file
// and never relocated.
std::int32_t createGuiTextures(const char* name, std::uint8_t* data, std::uint32_t size, const void* source,
                               const void* bank, std::uint32_t bankSize, const char** firstFailed) {
    if (firstFailed) *firstFailed = nullptr;
    GuiTextureManager* textures = managerFor(name);
    if (!textures || !name) return 0;
    const bool picture = std::strncmp(name, "face", 4) == 0 || leadingHex(name) == kSaveIconNumber;
    if (picture) {
        // A face picture has no data file: its image is the bank. Without a bank or a source
        // its file was missing, and a blank texture would show as a face.
        const bool face = std::strncmp(name, "face", 4) == 0;
        if (face && !data && !source && (!bank || bankSize == 0)) {
            debugPrintf("[GUI] face picture <%s> did not load: no texture\n", name);
            return 0;
        }
        // With no data file the bank takes the place of the image file. If there is no bank
        // either, the source alone leads to a plain texture of fixed size.
        if (face && !data) return textures->createTextures(name, nullptr, 0, source, bank, bankSize, firstFailed);
        return textures->createTextures(name, nullptr, 0, source, data, size, firstFailed);
    }
    if (!data) return 0;
    // Relocating twice is harmless: createTextures does it again.
    if (!ds::XkqPackage::hasMagic(data, size) || !ds::XkqPackage::relocate(data, size)) return kNotAGuiPackage;
    return textures->createTextures(name, data, size, source, bank, bankSize, firstFailed);
}

// Returns 0 on success, -1 when there is no manager or the file did not load, and otherwise the
// number of failures. The GUI manager is told of a picture only on success.
std::int32_t registerSaveIcon(const loader::GuiLoadNotice& record, std::int32_t index, std::int32_t) {
    const char* name = record.name.c_str();
    GuiTextureManager* textures = managerFor(name);
    if (!textures) return -1;
    // The picture is the image file's bytes, pinned while the texture is made from them.
    const void* file = record.stream ? record.stream->Lock() : nullptr;
    const std::uint32_t size = record.stream ? std::uint32_t(record.stream->GetSize()) : 0;
    // Stays at -1 unless creation is attempted, which separates a file that did not load from a
    // texture that failed. In the first case the earlier picture is kept, because it is destroyed
    // only once the new bytes are at hand.
    std::int32_t failed = -1;
    if (file && size > 0) {
        // One picture an entry: a later one (a slot saved over) replaces the earlier.
        textures->destroyTextures(name);
        failed = textures->createTextures(name, nullptr, 0, record.stream, file, size);
    }
    if (record.stream) record.stream->Unlock();
    if (failed < 0) {
        debugPrintf("[GUI] save icon <%s> of entry %d: its picture (file 0x%010llx) did not load: the slot shows no "
                    "picture\n",
                    name, int(index), (unsigned long long)record.imageFileId);
        return -1;
    }
    if (failed > 0) {
        // A record that failed would stand for a picture the screen cannot draw.
        textures->destroyTextures(name);
        return failed;
    }
    if (GuiManager* manager = getGuiManager()) manager->onSaveIconPicture(index, true);
    return 0;
}

// Only tells the GUI manager that the entry has no picture; the texture record is not touched
// here.
void dropSaveIcon(const char*, std::int32_t index) {
    if (GuiManager* manager = getGuiManager()) manager->onSaveIconPicture(index, false);
}

// A missing manager counts as success, so false always means that a texture could not be made.
bool createGuiMapTextures(const char* name, const void* source, std::int32_t size, const void* file,
                          std::uint32_t fileSize) {
    GuiTextureManager* textures = managerFor(name);
    return !textures || textures->createMapTexture(name, source, size, file, fileSize);
}

// Here b is also the texture's width and height. The GUI manager is called after the texture
// attempt and even when that failed; only the texture's result is returned.
bool createGuiMapTextures(const char* name, const void* info, std::int32_t a, std::int32_t b, float x, float y,
                          std::int32_t c, const void* file, std::uint32_t fileSize) {
    debugPrintf("createGuiMapTextures %s\n", name ? name : "");
    const bool made = createGuiMapTextures(name, info, b, file, fileSize);
    if (GuiManager* manager = getGuiManager()) manager->createGuiMapTextures(name, x, y, a, b, c);
    return made;
}

// The GUI manager is called first, while the textures it may refer to still exist.
void destroyGuiTextures(const char* name) {
    debugPrintf("destroyGuiTextures %s\n", name ? name : "");
    if (GuiManager* manager = getGuiManager()) manager->destroyGuiTextures(name);
    if (GuiTextureManager* textures = managerFor(name)) textures->destroyTextures(name);
}

}  // namespace api

}  // namespace vireo::gui
