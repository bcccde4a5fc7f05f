// The script class of the battle's characters. A script calls the character of a handle by
// number with four integers and a name; a handle that names no character answers 0.
public final class Chara {
    private Chara() {}

    public static native int nativeCall(int id, int handle, int a0, int a1, int a2, int a3, String name);
}
