/*
 * Holds the sound driver's settings as one constant string joined from adjacent literals, with its
 * length beside it. The seven buses with positive counts match MAX_BUS, and their counts add up to
 * MAX_SOUND: 5 + 59 + 16 + 15 + 40 + 26 + 10 = 171. A negative count is the one-based position of
 * the bus whose sounds are shared, so -2 means SE and -7 means MENU; reordering the first seven
 * lines would break these references.
 */
#include <app/common/GameMain/sound/SoundConfigurationText.h>

namespace vireo {

// Entries padded to 28 columns; the shared-sound buses end in two tabs instead.
const char kDefaultSoundConfigurationText[] =
    "\t\t\t  OUTPUT_CHANNELS   6         \r\n"
    "\t\t\t  MAX_SOUND       171         \r\n"
    "\t\t\t  MAX_BUS           7         \r\n"
    "\t\t\t  MAX_REVERB        1         \r\n"
    "\t\t\t  MAX_BANK        1000        \r\n"
    "\t\t\t  BUS MUSIC         5 2D      \r\n"
    "\t\t\t  BUS SE           59 3D      \r\n"
    "\t\t\t  BUS VOICE        16 3D      \r\n"
    "\t\t\t  BUS SYSTEM       15 2D      \r\n"
    "\t\t\t  BUS Ambient      40 3D      \r\n"
    "\t\t\t  BUS FootStep     26 3D      \r\n"
    "\t\t\t  BUS MENU         10 2D      \r\n"
    "\t\t\t  BUS SE2          -2 3D\t\t\r\n"
    "\t\t\t  BUS SE3          -2 3D\t\t\r\n"
    "\t\t\t  BUS SE4          -2 3D\t\t\r\n"
    "\t\t\t  BUS SE5          -2 3D\t\t\r\n"
    "\t\t\t  BUS SE6          -2 3D\t\t\r\n"
    "\t\t\t  BUS SE7          -2 3D\t\t\r\n"
    "\t\t\t  BUS VOICE2       -3 3D\t\t\r\n"
    "\t\t\t  BUS Ambient2     -5 3D\t\t\r\n"
    "\t\t\t  BUS Ambient3     -5 3D\t\t\r\n"
    "\t\t\t  BUS FootStep2    -6 3D\t\t\r\n"
    "\t\t\t  BUS MENU2        -7 3D\t\t\r\n"
    "\t\t\t  VOLUME_CURVE VIREO          \r\n"
    "\t\t\t  LISTENER_PAN_MODE NORMAL    \r\n"
    "\t\t\t  XAUDIO2_PROCESSOR 16        \r\n"
    "\t\t\t  MULTISTREAM_PRIORITY 1001   \r\n"
    "\t\t\t  END                         \r\n"
    "\t\t";

// The subtraction drops the terminating null that sizeof counts. The length is computed here
// because the header declares the array without a size, so sizeof cannot be applied there.
const std::size_t kDefaultSoundConfigurationTextLength = sizeof kDefaultSoundConfigurationText - 1;

}  // namespace vireo
