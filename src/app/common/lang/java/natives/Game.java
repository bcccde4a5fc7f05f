// The script class of the game's engine-wide services: cinemas started, steered and polled,
// battles started, ended and polled, field requests, save steps, the game's pause and timed
// script runs. Every method is a native of the game.
public final class Game {
    private Game() {}

    public static native int playCinema(int kind, String name, String succession, String exitMethod, Object position, Object direction, String name7, String name8);
    public static native void endCinema(String name);
    public static native void skipCinema(String name);
    public static native boolean isCinemaPlaying(String name);
    public static native void queueSafeActionCinemaScript(String script1, String script2, String script3);
    public static native boolean isCinemaScriptActive(String name);
    public static native void startBattle(int battleId, int requestBits, String extraName, String battleScene);
    public static native int startBattleChecked(int battleId, int requestBits, String extraName, String battleScene);
    public static native void finishBattleAndWait();
    public static native int requestFinishBattle();
    public static native int isBattleIdle();
    public static native boolean isBattleEnding();
    public static native void changeFieldLocation(String destination, String entry, int b, int a, String event, int fadeColour);
    public static native int addTimerEvent(String scriptId, int delay);
    public static native void queueScriptWaitFieldIdle(String name1, String name2);
    public static native int stepAutoSave(String name, int a, String entry);
    public static native int stepMainSave(String name, int a, String unused);
    public static native void fieldCommand(int command);
    public static native void refreshAppMode1(int unused);
    public static native void refreshAppMode2(int unused1, int unused2);
    public static native void setGamePause(boolean on);
    public static native boolean isCinemaStopped(String name);
    public static native int getBattleResultRate();
    public static native void ensureBattleResult(int battleId);
    public static native int requestLoaderCommand45();
}
