// The script class of the game's windows: screens opened, queried and closed by id or name,
// their parts, and the named fade layers. Every method is a native of the GUI.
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
}
