// Float helpers of the kind game code keeps in a class of its own: one or two lines each,
// some with early returns, some calling each other. The fourth table's programs call them
// many times per element.
public final class Scalar {
    private Scalar() {}

    public static float abs(float x) { return x < 0f ? -x : x; }

    public static float min(float a, float b) { return a < b ? a : b; }

    public static float max(float a, float b) { return a > b ? a : b; }

    public static float clamp(float x, float lo, float hi) {
        if (x < lo) return lo;
        if (x > hi) return hi;
        return x;
    }

    public static float saturate(float x) { return clamp(x, 0f, 1f); }

    // Halves away from zero.
    public static int round(float x) {
        if (x >= 0f) return (int) (x + 0.5f);
        return -(int) (0.5f - x);
    }

    public static int floor(float x) {
        int i = (int) x;
        return x < i ? i - 1 : i;
    }

    public static float fract(float x) { return x - floor(x); }

    public static float sign(float x) {
        if (x > 0f) return 1f;
        if (x < 0f) return -1f;
        return 0f;
    }

    public static float lerp(float a, float b, float t) { return a + (b - a) * t; }

    public static boolean near(float a, float b, float epsilon) { return abs(a - b) <= epsilon; }

    public static int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

    public static float sqrt(float x) {
        if (x <= 0f) return 0f;
        float r = x < 1f ? 1f : x * 0.5f;
        for (int i = 0; i < 8; i++) r = 0.5f * (r + x / r);
        return r;
    }
}
