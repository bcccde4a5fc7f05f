# Sourced by the tools' tests. complete_folder PACK DIR gives a folder that "vireo-pack build"
# wrote (its main pair) what start-up needs beside it, so that "vireo-pack check" reads it as a
# game's data folder: empty second and script pairs and a blank debug font (every texel clear).
complete_folder() {
  "$1" build /dev/null "$2" --pair 2 > /dev/null 2>&1 || { echo "FAIL: the second pair of $2" >&2; exit 1; }
  "$1" build /dev/null "$2" --pair scr > /dev/null 2>&1 || { echo "FAIL: the script pair of $2" >&2; exit 1; }
  mkdir -p "$2/sys/debug"
  head -c 131072 /dev/zero | tr '\0' '\377' > "$2/sys/debug/DebugFontTextureDDS.bin"
}
