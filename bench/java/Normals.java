// Surface normals of a generated height field: each step a method returning a new float[3]
// (a difference of two points, a cross product, a normalised vector), read once by its
// caller, then quantised to bytes with rounding.
public class Normals {
    static float height(int x, int y) {
        int h = x * 374761393 + y * 668265263;
        h = (h ^ (h >>> 13)) * 1274126177;
        return ((h >>> 20) & 255) / 64f + x * 0.05f - y * 0.03f;
    }

    static float[] point(int x, int y) {
        float[] p = new float[3];
        p[0] = x;
        p[1] = height(x, y);
        p[2] = y;
        return p;
    }

    static float[] sub(float[] a, float[] b) {
        float[] d = new float[3];
        d[0] = a[0] - b[0];
        d[1] = a[1] - b[1];
        d[2] = a[2] - b[2];
        return d;
    }

    static float[] cross(float[] a, float[] b) {
        float[] c = new float[3];
        c[0] = a[1] * b[2] - a[2] * b[1];
        c[1] = a[2] * b[0] - a[0] * b[2];
        c[2] = a[0] * b[1] - a[1] * b[0];
        return c;
    }

    static float[] normalise(float[] v) {
        float length = Scalar.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        float[] n = new float[3];
        if (length <= 0f) return n;
        n[0] = v[0] / length;
        n[1] = v[1] / length;
        n[2] = v[2] / length;
        return n;
    }

    static int quantise(float f) { return Scalar.clampInt(Scalar.round(f * 127f), -127, 127) & 255; }

    public static int field() {
        int acc = 0;
        int steep = 0;
        for (int y = 0; y < 40; y++) {
            for (int x = 0; x < 40; x++) {
                float[] centre = point(x, y);
                float[] n = normalise(cross(sub(point(x, y + 1), centre), sub(point(x + 1, y), centre)));
                if (Scalar.abs(n[1]) < 0.7f) steep++;
                acc = acc * 31 + (quantise(n[0]) << 16 | quantise(n[1]) << 8 | quantise(n[2]));
            }
        }
        return acc + steep;
    }
}
