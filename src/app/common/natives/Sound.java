// The script class of the game's sound: music, sound effects (2-D, placed, kept under a key,
// bound to an actor), the buses by name, the field music layers and the warp sounds. Every
// method is a native; none waits.
public final class Sound {
    private Sound() {}

    public static native void playBgm(String name, float fade);
    public static native void discardedRequest(String name, float fade);
    public static native void stopBgm(String name, float fade);
    public static native void playBgmBattle(String name, float fade);
    public static native void lazyPlayBgmBattle(String name, float fade);
    public static native void stopBgmBattle(String name, float fade);
    public static native void playFieldBgm(String name, float fade);
    public static native void playFieldBgm2(String name, float fade);
    public static native void stopFieldBgm(String name, float fade);
    public static native void stopFieldBgmLayer2(float fade);
    public static native void playBattleTrack1();
    public static native void holdFieldBgmForCinema();
    public static native void releaseFieldBgmFromCinema();
    public static native void keepBgmOnNextChange();
    public static native void setBattleFanfare(int on);
    public static native void pauseFieldBgm(float fade);
    public static native void pauseBgm(String name, float fade);
    public static native void resumeBgm(String name, float fade);
    public static native void playSe(String group, String name, Object position, float fade);
    public static native void playSeByKey(String key, String group, String name, Object position, float fade);
    public static native void playGeneralSe(String name, Object position, float fade);
    public static native void playSeOnActorOfGroup(String group, String name, String actor, String joint, float fade, boolean flag);
    public static native void playSeOnActor(String name, String actor, String joint, float fade);
    public static native void stopSeOnActor(String name, String actor, float fade);
    public static native void stopSe(String group, String name, float fade);
    public static native void stopSeByKey(String key, float fade);
    public static native void setScriptBusVolume(String bus, float volume);
    public static native void setScriptBusVolumeFade(String bus, float volume, float fade);
    public static native void stopBus(String bus, float fade);
    public static native void muteBus(String bus, float fade);
    public static native void unmuteBus(String bus, float fade);
    public static native String getCurrentBgm();
    public static native void setLayoutSoundSelector(int value);
    public static native void switchSoundObstructionA(String name);
    public static native void switchSoundObstructionB(String name);
    public static native void deleteDynamicSoundObjects(String command);
    public static native void playWarpIn(float fade);
    public static native void stopWarpIn(float fade);
    public static native void playWarpOut(float fade);
    public static native void playWarpIn2(float fade);
    public static native void stopWarpIn2(float fade);
    public static native void playWarpOut2(float fade);
    public static native void silenceLayer2Buses();
    public static native void restoreLayer2Buses();
    public static native void playWhoosh(float fade);
    public static native void stopWhoosh(float fade);
}
