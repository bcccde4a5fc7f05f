// The script class of the game's windows: screens opened, queried and closed by id or name,
// their parts, the named fade layers, and the message windows and dialogs. Every method is a
// native of the GUI.
public final class Window {
    private Window() {}

    public static native void openSystemWindowByName(String name, boolean wait);
    public static native int hideProduct(int id);
    public static native int openProduct(int id);
    public static native void _hideProductWithHideDestroy(int id);
    public static native void destroyProduct(int id);
    public static native boolean isProductOpening(boolean byName, int id, String name);
    public static native boolean isProductOpen(boolean byName, int id, String name);
    public static native boolean isProductClosing(boolean byName, int id, String name);
    public static native boolean isProductClosed(boolean byName, int id, String name);
    public static native int getProductIdByName(String name);
    public static native boolean productExists(int id);
    public static native void setProductName(int id, String name);
    public static native void setProductAltLayer(int id, boolean on);
    public static native void setFingerCursorAltLayer(boolean on);
    public static native void setInputMask(int type, boolean raw);
    public static native int createGeneralProduct(String name);
    public static native boolean addProductParts(int id, int provider, int partsId);
    public static native void setProductPartsHidden(int id, int partsId, int hidden);
    public static native void setProductPartsPosition(int id, int partsId, int x, int y);
    public static native boolean isFadingByName(String name);
    public static native boolean isFadingByLayer(int layer);
    public static native void clearFades();
    public static native boolean addFadeLayer(String name, int layer, int hold);
    public static native void removeFadeLayer(String name);

    // Fade requests, the generic screen's texts and the rows with fixed answers.
    public static native void setGeneralProductTexts(int id, int partsId, String text);
    public static native void fadeScreen(int kind, float time);
    public static native void fadeLayer(int kind, int layer, float time, int mode);
    public static native void startFadeByName(String name, int r1, int g1, int b1, int a1, int r2, int g2, int b2, int a2, float time, boolean twoColours);
    public static native int findCinemaProduct(String name);
    public static native int isCinemaGuiReady(int value);
    public static native void reserved106(int a);
    public static native void reserved140(int a);
    public static native void reserved157(int a);
    public static native void reserved116(int a, int b);
    public static native void reserved117(int a, int b);
    public static native void reserved126(String a);
    public static native void reserved107();
    public static native void reserved110();
    public static native void reserved142();
    public static native void reserved143();
    public static native void reserved144();
    public static native int reserved111();
    public static native int reserved118();
    public static native int reserved127();
    public static native int reserved128(int a);
    public static native int reserved115(int a, int b);
    public static native int reserved129(int a, int b, int c, int d, int e);
    public static native int reserved139(String a);
    public static native int reserved132();
    public static native String reserved112();
    public static native String reserved113();
    public static native String getAutoSaveText();

    // Messages, notices, confirmations and the prototype debug-menu kit's dialogs.
    public static native int runPrototypeTitleMenu();
    public static native int setPrototypeMenuPosition(float x, float y, int anchor);
    public static native int setPrototypeMenuMode(int mode);
    public static native int resetPrototypeMenuMode();
    public static native int pollPrototypeDialog(String name);
    public static native int closePrototypeDialog(String name);
    public static native int askMessage(String text);
    public static native int openMessageDialog(String name, String text);
    public static native int askConfirm(String text);
    public static native int openConfirmDialog(String name, String text);
    public static native int askChoice(String text, String choices);
    public static native int openChoiceDialog(String name, String text, String choices);
    public static native int askChoiceFrom(String text, String choices, int start);
    public static native int openChoiceDialogFrom(String name, String text, String choices, int start);
    public static native int askChoiceList(String text, String[] choices);
    public static native int openChoiceListDialog(String name, String text, String[] choices);
    public static native int askChoiceListFrom(String text, String[] choices, int start);
    public static native int openChoiceListDialogFrom(String name, String text, String[] choices, int start);
    public static native int askNumber(String text, int digits, int initial);
    public static native int openNumberDialog(String name, String text, int digits, int initial);
    public static native int showPrototypePopup(int a, int b, String text, Object reference);
    public static native int openSystemWindow(String name, int x, int y, int width, int height, String text, int front, boolean wait, int mode, int layout, int kind);
    public static native int openSystemChoiceWindow(String name, int x, int y, String text, String[] choices, int front, boolean wait, int mode, int layout, int height, int kind);
    public static native int createSystemWindow(String name, int x, int y, int width, int height, String text, int front, int mode, int layout, int kind);
    public static native void setSystemWindowChoiceDisabled(String name, int index, boolean disabled);
    public static native boolean isWaitingDecideOrCancel(String name);
    public static native int getSelectedItemIndex(String name);
    public static native int getSelectedItemIndexById(int id);
    public static native int askChoiceMenu(int a, int b, String choices, boolean highLayer);
    public static native void setSystemWindowPlacement(String name, int horizontal, int vertical);
    public static native int showNotice(String text);
    public static native int showTimedNotice(String text, int placement, int time);
    public static native int openYesNoConfirm(String text, int modal, int front);
    public static native int openTutorialYesNoConfirm(String text, int modal, int front);
    public static native int openYesNoConfirmKeepOpen(String text, int modal, int front);
    public static native int openYesNoConfirmFull(String text, int modal, int front, int tutorial, int keepOpen, int kind);
    public static native void setMessageText(int id, String text);
    public static native void setSelectionIndex(int id, int index);
    public static native int showCinemaMessage(String text, int time);
    public static native int showSubLocationTitle(String title, String subtitle, int time);
    public static native float showMirvashTitle();
    public static native void setAutoTalkAutoHideFlag(int on);
    public static native int openTitleMenu();
    public static native int pollTitleMenu(int id);
    public static native int getShopTally(int index);
    public static native int getInnMenuResult(int id);
    public static native int getCodeInputResult(int id);
    public static native int[] getCodeInputDigits(int id);
    public static native boolean isTrainTalkFinished();
    public static native void postTrainTalk();
    public static native int getBulletinMenuState(int ignored);
    public static native int getMainMenuExitCode();
    public static native int getColosseumEntryState();
    public static native void showMemberChangeMenu(int a, int b);
}
