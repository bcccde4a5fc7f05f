// Loops over grids and ranges that call small float helpers of other classes many times per
// element: levels of a generated image with gain, clamping, a curve and rounding into a
// histogram; distances to a few centres by abs, min and max; and values snapped to steps with
// floor, fract and sign, converted between float and int on the way.
public class Clamps {
    static final float[] CENTRE_X = {3.5f, 17.25f, 40f, 55.5f, 12f, 29.75f, 48.5f, 61f};
    static final float[] CENTRE_Y = {5f, 30.5f, 12.25f, 41f, 44.5f, 21f, 2.75f, 26f};

    public static int levels() {
        int[] histogram = new int[16];
        final int width = 64, height = 48;
        for (int pass = 0; pass < 4; pass++) {
            float gain = 1.1f + pass * 0.3f;
            float offset = -0.2f + pass * 0.05f;
            for (int y = 0; y < height; y++) {
                for (int x = 0; x < width; x++) {
                    float u = (float) x / width;
                    float v = (float) y / height;
                    float value = (u * 0.7f + v * 0.5f - u * v) * gain + offset;
                    value = Scalar.saturate(value);
                    float curved = Ease.smooth(value);
                    int level = Scalar.round(curved * 255f);
                    level = Scalar.clampInt(level, 0, 255);
                    histogram[level >> 4]++;
                }
            }
        }
        int acc = 0;
        for (int i = 0; i < histogram.length; i++) acc = acc * 31 + histogram[i];
        return acc;
    }

    static float chebyshev(float dx, float dy) { return Scalar.max(Scalar.abs(dx), Scalar.abs(dy)); }

    public static int distances() {
        int near = 0;
        int total = 0;
        for (int y = 0; y < 48; y++) {
            for (int x = 0; x < 64; x++) {
                float px = x + 0.5f, py = y + 0.5f;
                float best = 1e9f;
                float bestManhattan = 1e9f;
                for (int c = 0; c < CENTRE_X.length; c++) {
                    float dx = px - CENTRE_X[c];
                    float dy = py - CENTRE_Y[c];
                    best = Scalar.min(best, chebyshev(dx, dy));
                    bestManhattan = Scalar.min(bestManhattan, Scalar.abs(dx) + Scalar.abs(dy));
                }
                if (best < 6f) near++;
                total += Scalar.round(best) * 3 + (int) bestManhattan;
            }
        }
        return near * 100000 + total;
    }

    // The step a value falls into, and how far along it is.
    static int bucket(float value, float step) { return Scalar.floor(value / step); }

    public static int snaps() {
        int acc = 0;
        int exact = 0;
        for (int i = -9000; i < 9000; i++) {
            float value = i * 0.0173f;
            float step = 0.25f + (i & 7) * 0.125f;
            int b = bucket(value, step);
            float snapped = b * step;
            float along = Scalar.fract(value / step);
            if (Scalar.near(value, snapped, 0.01f)) exact++;
            float back = Scalar.lerp(snapped, snapped + step, along);
            acc += b + (int) (Scalar.sign(back - value) * 2f) + Scalar.round(Ease.pingPong(value) * 10f);
        }
        return acc * 7 + exact;
    }
}
