// The GUI's named textures. Every picture a screen names is a record here: textures of the
// "txbh" entries of GUI packages, made when the GUI resource loader registers a package,
// and render textures for face and map pictures. Widgets keep the record, not the texture,
// so a texture replaced later (the button set) still reaches them. No lock of its own: the
// loader's callbacks and the GUI start-up and shut-down change the list on the main thread.
// The "txbh" entries are described in GuiTextureFormat.txt.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace vireo::gui {

class GuiTextureManager {
public:
    using Texture = ::Varn::Kiva::Engine::Dw::RenderInterface::Texture;

    enum State : std::int32_t {
        kStateNew = 0,
        kStateFound = 1,    // found in a package, not created
        kStateWaiting = 2,  // update creates it
        kStateCreated = 3,
        kStateEmbedded = 4,  // set by an owner that embeds a record of its own; draws texture B
        kStateFailed = 5,
    };
    static constexpr std::uint32_t kNameLength = 16;

    class TextureInfo : public GuiObject {
    public:
        TextureInfo() = default;
        virtual ~TextureInfo();  // releases texture A and texture B
        TextureInfo(const TextureInfo&) = delete;
        TextureInfo& operator=(const TextureInfo&) = delete;

        // Texture B when the record has a source or is embedded, otherwise texture A.
        Texture* drawTexture() const;
        const char* name() const { return name_; }
        void setName(const char* name);  // at most 16 characters

        TextureInfo* next = nullptr;
        TextureInfo* prev = nullptr;
        FixedName package{};
        char name_[kNameLength + 1] = {};
        Texture* textureA = nullptr;  // set by owners outside the manager
        Texture* textureB = nullptr;  // made by the manager
        std::int32_t state = kStateNew;
        const std::uint8_t* header = nullptr;  // the "txbh" data inside the loaded package
        std::uint32_t headerSize = 0;          // that entry's size
        const void* source = nullptr;          // the loader's context object
    };

    GuiTextureManager();
    ~GuiTextureManager();  // destroys every record
    GuiTextureManager(const GuiTextureManager&) = delete;
    GuiTextureManager& operator=(const GuiTextureManager&) = delete;

    // The program's instance: made once (null when memory runs out), deleted by destroyInstance.
    static GuiTextureManager* createInstance();
    static GuiTextureManager* getInstance();
    static void destroyInstance();

    // The first record of that name; null for an empty name or none. Nothing is ever searched
    // for in the packages: a load request is answered as without it, with one log line.
    TextureInfo* getTexture(const char* name, const char* package = nullptr, bool load = false);

    // Registers the textures of a loaded GUI package of size bytes (relocated here); a GTEX
    // texture that keeps its levels apart takes them from file (the package's image bank of
    // fileSize bytes; none: no texture). Without a package the package name decides:
    // "face..." makes a face texture (from file when given, else a blank render texture), a
    // name whose first seven characters read as hexadecimal 1234 a texture from file (fileSize
    // bytes); any other name nothing. The count of textures that could not be made (their
    // records stay failed); *firstFailed (when given) the first one's name, valid while its
    // record is, else null.
    std::int32_t createTextures(const char* packageName, std::uint8_t* package, std::uint32_t size,
                                const void* source, const void* file = nullptr, std::uint32_t fileSize = 0,
                                const char** firstFailed = nullptr);
    // A map picture's texture: from the picture file's bytes (DDS, GTEX or PNG) when given,
    // else a blank size x size render texture; without a source only the log line. False
    // when a texture was asked for and could not be made.
    bool createMapTexture(const char* name, const void* source, std::int32_t size, const void* file = nullptr,
                          std::uint32_t fileSize = 0);
    // Creates the textures of records waiting for creation.
    void update();
    // Unlinks and deletes every record of the package.
    void destroyTextures(const char* packageName);
    // The first record of the package named oldName is named newName; false when none.
    bool renameTexture(const char* packageName, const char* oldName, const char* newName);

    // A render texture of width by height in an engine format, one level (null when the device
    // refuses it). The face and map loaders fill it from their source.
    static Texture* createTextureFromSource(const void* source, std::uint32_t width, std::uint32_t height,
                                            std::uint32_t format);

    // Where the texture file of a "txbh" header of size bytes starts, and its length; false
    // when the header's length or data offset points outside the entry.
    static bool locateTextureData(const std::uint8_t* header, std::uint32_t size, std::uint32_t* offset,
                                  std::uint32_t* length);

    // The button-set switch: "publishing_mode" was "yes" when the manager was made.
    bool buttonSetSwitch() const { return buttonSetSwitch_; }
    void setButtonSetSwitch(bool on) { buttonSetSwitch_ = on; }
    std::int32_t menuTextureSet() const { return menuTextureSet_; }
    void setMenuTextureSet(std::int32_t set) { menuTextureSet_ = set; }

    TextureInfo* first() const { return head_; }
    std::int32_t count() const { return count_; }

private:
    TextureInfo* append(const char* name, const FixedName& package, std::int32_t state, const void* source);
    void unlink(TextureInfo* info);
    // bank: where levels kept apart come from (null: nowhere).
    bool createFromHeader(TextureInfo* info, const void* bank = nullptr, std::uint32_t bankSize = 0);

    TextureInfo* head_ = nullptr;
    TextureInfo* tail_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t menuTextureSet_ = -1;
    bool buttonSetSwitch_ = false;
};

namespace api {
// The GUI resource loader's callbacks (main thread). A package of size bytes registers its
// "txbh" textures (levels kept apart from the image bank of bankSize bytes); face and
// save-icon names take data as the source's picture, a face without data its bank (the
// picture file). Without the instance each says so in one line. The count of textures that
// could not be made (*firstFailed: the first one's name, or null), or kNotAGuiPackage when
// data was given for a package and is none (nothing made).
constexpr std::int32_t kNotAGuiPackage = -1;
std::int32_t createGuiTextures(const char* name, std::uint8_t* data, std::uint32_t size, const void* source,
                               const void* bank = nullptr, std::uint32_t bankSize = 0,
                               const char** firstFailed = nullptr);
// False when the picture's texture could not be made.
bool createGuiMapTextures(const char* name, const void* source, std::int32_t size, const void* file = nullptr,
                          std::uint32_t fileSize = 0);
// The map picture of the name from the info (b its size; the picture file's bytes when given),
// then the navigation map keeps the name with x, y, a, b and c and adds the picture's tiles
// (nothing there without the map). False when the picture's texture could not be made.
bool createGuiMapTextures(const char* name, const void* info, std::int32_t a, std::int32_t b, float x, float y,
                          std::int32_t c, const void* file = nullptr, std::uint32_t fileSize = 0);
// The navigation map lets the name's textures go, then they are destroyed.
void destroyGuiTextures(const char* name);
}  // namespace api

}  // namespace vireo::gui
