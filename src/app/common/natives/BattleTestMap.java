// The script class of zone building: zones created and released step by step (call a step
// again until it answers 1), jumps between zones, zone triggers and state, the party's
// script mode words and the weather. Every method is a native of the zone services.
public final class BattleTestMap {
    private BattleTestMap() {}

    public static native int jumpToZone(int zone);
    public static native int jumpToZoneAt(int zone, String name1);
    public static native int jumpToZoneAt2(int zone, String name1, String name2);
    public static native int jumpToZoneAt3(int zone, String name1, String name2, String name3);
    public static native void clearScriptModeWord0();
    public static native void setScriptModeWord0();
    public static native int getScriptModeWord0();
    public static native void clearScriptModeWord1();
    public static native void setScriptModeWord1();
    public static native int getScriptModeWord1();
    public static native void clearScriptModeWord2();
    public static native void setScriptModeWord2();
    public static native int getScriptModeWord2();
    public static native void clearScriptModeWord3();
    public static native void setScriptModeWord3();
    public static native int getScriptModeWord3();
    public static native void clearScriptModeWord4();
    public static native void setScriptModeWord4();
    public static native int getScriptModeWord4();
    public static native void clearScriptModeWord5();
    public static native void setScriptModeWord5();
    public static native int getScriptModeWord5();
    public static native void clearScriptModeWord6();
    public static native void setScriptModeWord6();
    public static native int getScriptModeWord6();
    public static native int getCurrentZoneId();
    public static native int getZoneState();
    public static native void sendZoneTrigger(int trigger);
    public static native int findZoneSlotByNamePart(String name);
    public static native String[] listZoneSlotNames();
    public static native String getZoneBgmName2();
    public static native String getZoneBgmName();
    public static native void createZoneStep(int zone);
    public static native int createZoneStep2(int zone);
    public static native int createZoneStep3(int zone);
    public static native int prepareBattleTestMap(int zone);
    public static native void createBattleSceneZone(int battleScene);
    public static native void createTestMapZone(int row, int unused);
    public static native int createRememberedZone(int unused);
    public static native void destroyZoneStep();
    public static native int destroyZoneStep2();
    public static native void changeWeather(int weather, int value, float time);
    public static native boolean isWeatherChanging();
    public static native void suspendWeather(int weather);
    public static native int getZoneQuickSaveFlag();
    public static native boolean isEventOnFieldIdle();
    public static native void setZoneFakeIconSkip(int value);
}
