// The script class of named sound sessions: a session records the sounds a script loads into
// the group of its name, and destroying it stops and releases them. Every method is a native.
public final class SoundSession {
    private SoundSession() {}

    public static native void createSoundSession(String name, int count);
    public static native boolean hasSoundSession(String name);
    public static native String duplicateString(String text);
    public static native void addSoundSessionResource(String session, String resource);
    public static native void destroySoundSession(String name, float fade);
}
