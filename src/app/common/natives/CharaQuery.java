// The script class that finds a character's scene object by the character's name.
public final class CharaQuery {
    private CharaQuery() {}

    // -1 for a null name, an unknown character or one without a scene object.
    public static native int getCharaSceneHandle(String name);
}
