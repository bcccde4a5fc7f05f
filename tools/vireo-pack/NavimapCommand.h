// vireo-pack navimap TEXT OUT: the scene pack's "navimap" entry (NavimapFormat.txt) from a
// small text form (one item a line; '#' starts a comment), read back through the game's reader
// before it is written; a text the reader refuses writes nothing.
//   map <number>                     the map number of the pictures (0-65535), once
//   blocksize <units>                half the side of a picture's square (1-65535), once
//   texturesize <pixels>             side of a picture (1-4096), once
//   picture <group> <layer> <x> <z>  a map picture "%07x_%07x" (group, layer), both 1-65535,
//                                    its square of side blocksize from its low corner (x, z)
//   tile <group> <layer> <x> <z> <w> <d> [ry=<radians>] [value=<0|1>] [box=<name>]
//        [region=<u>,<v>,<uw>,<vh>]  a tile of that picture: centre, half width and depth
#pragma once

namespace vireo::pack {

int navimapCommand(const char* textPath, const char* outPath);

}  // namespace vireo::pack
