// Float loops with division and iterated roots: a Leibniz-style series with a square root
// by Newton steps per term, Newton's cube roots of a range, and an escape-time iteration
// over a small grid with few array reads.
public class Floats {
    static float sqrt(float x) {
        if (x <= 0f) return 0f;
        float r = x > 1f ? x * 0.5f : 1f;
        for (int i = 0; i < 12; i++) r = 0.5f * (r + x / r);
        return r;
    }

    public static int series() {
        float sum = 0f;
        float sign = 1f;
        for (int k = 0; k < 80000; k++) {
            float term = sign / (2f * k + 1f);
            sum += term;
            sign = -sign;
            if ((k & 255) == 0) sum += sqrt(term * term) * 1e-6f;
        }
        float harmonic = 0f;
        for (int k = 1; k <= 60000; k++) harmonic += 1f / k - 1f / (k + 0.5f);
        return (int) (sum * 1000000f) + (int) (harmonic * 100000f);
    }

    public static int newton() {
        int total = 0;
        for (int n = 1; n <= 6000; n++) {
            final float a = n * 0.37f;
            float x = a > 1f ? a / 3f : 1f;
            int steps = 0;
            while (steps < 40) {
                float next = x - (x * x * x - a) / (3f * x * x);
                float diff = next - x;
                x = next;
                steps++;
                if (diff < 1e-5f && diff > -1e-5f) break;
            }
            total += steps + (int) (x * 100f);
        }
        return total;
    }

    public static int escape() {
        int inside = 0;
        int iterations = 0;
        final int width = 96, height = 64, limit = 64;
        for (int py = 0; py < height; py++) {
            float ci = -1.2f + 2.4f * py / height;
            for (int px = 0; px < width; px++) {
                float cr = -2.1f + 3.0f * px / width;
                float zr = 0f, zi = 0f;
                int n = 0;
                boolean escaped = false;
                while (n < limit) {
                    float zr2 = zr * zr, zi2 = zi * zi;
                    if (zr2 + zi2 > 4f) {
                        escaped = true;
                        break;
                    }
                    zi = 2f * zr * zi + ci;
                    zr = zr2 - zi2 + cr;
                    n++;
                }
                iterations += n;
                if (!escaped) inside++;
            }
        }
        return inside * 100000 + iterations;
    }
}
