// Int helpers with early returns, a second helper class beside Scalar.
public class Math2 {
    static int absInt(int v) {
        if (v < 0) return -v;
        return v;
    }

    static int minInt(int a, int b) { return a < b ? a : b; }

    static int maxInt(int a, int b) { return a > b ? a : b; }
}
