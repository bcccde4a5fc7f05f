// What every renderer program shares. The compiler's Direct3D 9 mode takes VPOS, POSITION
// and DEPTH as plain varyings, so the device would never see a vertex position, a pixel
// position or a written depth; the system-value names are the ones it maps.
#define VERTEX_POSITION SV_Position
#define PIXEL_DEPTH SV_Depth
// The pixel position input (a float4). PIXEL_COORDINATES gives Direct3D 9's VPOS from it:
// whole numbers at pixel centres, where the device reports centres at .5.
#define PIXEL_POSITION SV_Position
#define PIXEL_COORDINATES(p) ((p).xy - 0.5)
