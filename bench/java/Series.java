// Float series with a helper call for every term: exponentials summed until a term is
// negligible, sines and cosines after a range reduction, and slowly converging sums whose
// terms a helper weighs by range.
public class Series {
    static float nextTerm(float term, float x, int k) { return term * x / k; }

    static float exp(float x) {
        float sum = 1f;
        float term = 1f;
        for (int k = 1; k < 40; k++) {
            term = nextTerm(term, x, k);
            sum += term;
            if (Scalar.abs(term) < 1e-7f * Scalar.abs(sum)) break;
        }
        return sum;
    }

    public static int exps() {
        int acc = 0;
        for (int i = -600; i < 600; i++) {
            float x = i / 100f;
            acc += Scalar.round(exp(x) * 100f) ^ i;
        }
        return acc;
    }

    static final float TWO_PI = 6.2831855f;

    // Into [-pi, pi).
    static float wrap(float x) {
        float turns = x / TWO_PI + 0.5f;
        return (turns - Scalar.floor(turns) - 0.5f) * TWO_PI;
    }

    static float taylorStep(float term, float x2, int k) { return -term * x2 / ((2 * k) * (2 * k + 1)); }

    static float cosStep(float term, float x2, int k) { return -term * x2 / ((2 * k - 1) * (2 * k)); }

    static float sin(float x) {
        x = wrap(x);
        float x2 = x * x;
        float term = x, sum = x;
        for (int k = 1; k < 9; k++) {
            term = taylorStep(term, x2, k);
            sum += term;
        }
        return sum;
    }

    static float cos(float x) {
        x = wrap(x);
        float x2 = x * x;
        float term = 1f, sum = 1f;
        for (int k = 1; k < 9; k++) {
            term = cosStep(term, x2, k);
            sum += term;
        }
        return sum;
    }

    public static int trig() {
        int acc = 0;
        int unit = 0;
        for (int i = 0; i < 2500; i++) {
            float a = i * 0.0137f - 12f;
            float s = sin(a), c = cos(a);
            if (Scalar.near(s * s + c * c, 1f, 1e-4f)) unit++;
            acc += Scalar.round(s * 1000f) * 3 + Scalar.round(c * 1000f);
        }
        return acc * 10 + unit;
    }

    static float weight(int k) {
        if (k < 8) return 1f;
        if (k < 64) return 0.5f;
        if (k < 512) return 0.25f;
        return 0.125f;
    }

    static float inverseSquare(int k) {
        float f = k;
        return 1f / (f * f);
    }

    public static int sums() {
        float basel = 0f;
        float weighted = 0f;
        float alternating = 0f;
        float sign = 1f;
        for (int k = 1; k <= 20000; k++) {
            float term = inverseSquare(k);
            basel += term;
            weighted += weight(k) * term;
            alternating += sign * Scalar.min(term * k, 1f);
            sign = -sign;
        }
        return (int) (basel * 1e6f) + (int) (weighted * 1e5f) + (int) (alternating * 1e4f);
    }
}
