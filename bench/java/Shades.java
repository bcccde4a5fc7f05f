// Colour-space conversions over a grid of inputs, each conversion a method that allocates and
// returns its three components (a float[3] or an int[3]) which the caller reads once and
// drops: RGB to HSV and back, RGB to YCbCr and back with rounding, and colours unpacked,
// blended and packed again.
public class Shades {
    static float[] toHsv(float r, float g, float b) {
        float max = Scalar.max(r, Scalar.max(g, b));
        float min = Scalar.min(r, Scalar.min(g, b));
        float delta = max - min;
        float[] hsv = new float[3];
        hsv[2] = max;
        if (max <= 0f) return hsv;
        hsv[1] = delta / max;
        if (delta <= 0f) return hsv;
        float h;
        if (max == r) {
            h = (g - b) / delta;
        } else if (max == g) {
            h = 2f + (b - r) / delta;
        } else {
            h = 4f + (r - g) / delta;
        }
        h *= 60f;
        if (h < 0f) h += 360f;
        hsv[0] = h;
        return hsv;
    }

    static int[] fromHsv(float h, float s, float v) {
        float c = v * s;
        float hh = h / 60f;
        float x = c * (1f - Scalar.abs(hh - 2f * Scalar.floor(hh * 0.5f) - 1f));
        float r = 0f, g = 0f, b = 0f;
        int sector = Scalar.floor(hh);
        switch (sector) {
            case 0: r = c; g = x; break;
            case 1: r = x; g = c; break;
            case 2: g = c; b = x; break;
            case 3: g = x; b = c; break;
            case 4: r = x; b = c; break;
            default: r = c; b = x; break;
        }
        float m = v - c;
        int[] rgb = new int[3];
        rgb[0] = Scalar.round((r + m) * 255f);
        rgb[1] = Scalar.round((g + m) * 255f);
        rgb[2] = Scalar.round((b + m) * 255f);
        return rgb;
    }

    public static int hsv() {
        int error = 0;
        int hues = 0;
        for (int r = 0; r < 256; r += 15) {
            for (int g = 0; g < 256; g += 17) {
                for (int b = 0; b < 256; b += 19) {
                    float[] hsv = toHsv(r / 255f, g / 255f, b / 255f);
                    hues += (int) hsv[0];
                    int[] back = fromHsv(hsv[0], hsv[1], hsv[2]);
                    error += Math2.absInt(back[0] - r) + Math2.absInt(back[1] - g) + Math2.absInt(back[2] - b);
                }
            }
        }
        return error * 1000003 + hues;
    }

    static int[] toYcc(int rgb) {
        int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
        int[] ycc = new int[3];
        ycc[0] = Scalar.round(0.299f * r + 0.587f * g + 0.114f * b);
        ycc[1] = Scalar.clampInt(Scalar.round(128f - 0.168736f * r - 0.331264f * g + 0.5f * b), 0, 255);
        ycc[2] = Scalar.clampInt(Scalar.round(128f + 0.5f * r - 0.418688f * g - 0.081312f * b), 0, 255);
        return ycc;
    }

    static int[] fromYcc(int y, int cb, int cr) {
        float fb = cb - 128f, fr = cr - 128f;
        int[] rgb = new int[3];
        rgb[0] = Scalar.clampInt(Scalar.round(y + 1.402f * fr), 0, 255);
        rgb[1] = Scalar.clampInt(Scalar.round(y - 0.344136f * fb - 0.714136f * fr), 0, 255);
        rgb[2] = Scalar.clampInt(Scalar.round(y + 1.772f * fb), 0, 255);
        return rgb;
    }

    public static int ycc() {
        int exact = 0;
        int sum = 0;
        for (int i = 0; i < 9000; i++) {
            int rgb = (i * 2654435 ^ (i << 9)) & 0xFFFFFF;
            int[] ycc = toYcc(rgb);
            int[] back = fromYcc(ycc[0], ycc[1], ycc[2]);
            int again = back[0] << 16 | back[1] << 8 | back[2];
            if (again == rgb) exact++;
            sum += ycc[0] + ycc[1] * 3 + ycc[2] * 7;
        }
        return exact * 1000000 + sum;
    }

    static float[] unpack(int argb) {
        float[] c = new float[3];
        c[0] = ((argb >> 16) & 255) / 255f;
        c[1] = ((argb >> 8) & 255) / 255f;
        c[2] = (argb & 255) / 255f;
        return c;
    }

    static float[] blend(float[] a, float[] b, float t) {
        float[] out = new float[3];
        for (int i = 0; i < 3; i++) out[i] = Scalar.lerp(a[i], b[i], t);
        return out;
    }

    static int pack(float[] c) {
        int r = Scalar.round(Scalar.saturate(c[0]) * 255f);
        int g = Scalar.round(Scalar.saturate(c[1]) * 255f);
        int b = Scalar.round(Scalar.saturate(c[2]) * 255f);
        return r << 16 | g << 8 | b;
    }

    public static int mix() {
        int acc = 0;
        for (int y = 0; y < 40; y++) {
            for (int x = 0; x < 60; x++) {
                int left = 0x102030 + x * 0x030201;
                int right = 0xF0E0D0 - y * 0x010203;
                float t = Ease.smoother(x / 59f);
                int c = pack(blend(unpack(left), unpack(right), t));
                acc = acc * 31 + c;
            }
        }
        return acc;
    }
}
