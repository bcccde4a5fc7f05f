// Look-ups in small two-dimensional int tables inside loops over digit arrays: Verhoeff's
// check digit (multiplication, permutation and inverse tables), Damm's quasigroup, and a
// weighted mod-97 check over static tables.
public class Digits {
    static final int[][] D = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 0, 6, 7, 8, 9, 5}, {2, 3, 4, 0, 1, 7, 8, 9, 5, 6},
        {3, 4, 0, 1, 2, 8, 9, 5, 6, 7}, {4, 0, 1, 2, 3, 9, 5, 6, 7, 8}, {5, 9, 8, 7, 6, 0, 4, 3, 2, 1},
        {6, 5, 9, 8, 7, 1, 0, 4, 3, 2}, {7, 6, 5, 9, 8, 2, 1, 0, 4, 3}, {8, 7, 6, 5, 9, 3, 2, 1, 0, 4},
        {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
    static final int[][] P = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 5, 7, 6, 2, 8, 3, 0, 9, 4}, {5, 8, 0, 3, 7, 9, 6, 1, 4, 2},
        {8, 9, 1, 6, 0, 4, 3, 5, 2, 7}, {9, 4, 5, 3, 1, 2, 6, 8, 7, 0}, {4, 2, 8, 6, 5, 7, 3, 9, 0, 1},
        {2, 7, 9, 3, 8, 0, 6, 4, 1, 5}, {7, 0, 4, 6, 9, 1, 3, 2, 5, 8}};
    static final int[] INV = {0, 4, 3, 2, 1, 5, 6, 7, 8, 9};
    static final int[][] DAMM = {
        {0, 3, 1, 7, 5, 9, 8, 6, 4, 2}, {7, 0, 9, 2, 1, 5, 4, 8, 6, 3}, {4, 2, 0, 6, 8, 7, 1, 3, 5, 9},
        {1, 7, 5, 0, 9, 8, 3, 4, 2, 6}, {6, 1, 2, 3, 0, 4, 5, 9, 7, 8}, {3, 6, 7, 4, 2, 0, 9, 5, 8, 1},
        {5, 8, 6, 9, 7, 2, 0, 1, 3, 4}, {8, 9, 4, 5, 3, 6, 2, 0, 1, 7}, {9, 4, 3, 8, 6, 1, 7, 2, 0, 5},
        {2, 5, 8, 1, 4, 3, 6, 7, 9, 0}};

    static int verhoeff(int[] digits) {
        int c = 0;
        int n = digits.length;
        for (int i = 0; i < n; i++) c = D[c][P[(i + 1) % 8][digits[n - 1 - i]]];
        return INV[c];
    }

    static int damm(int[] digits) {
        int interim = 0;
        for (int d : digits) interim = DAMM[interim][d];
        return interim;
    }

    static void fill(int[] digits, int seed) {
        for (int i = 0; i < digits.length; i++) {
            seed = seed * 1664525 + 1013904223;
            digits[i] = (seed >>> 24) % 10;
        }
    }

    public static int checks() {
        int[] digits = new int[18];
        int v = 0, d = 0;
        for (int n = 0; n < 5000; n++) {
            fill(digits, n * 7919 + 1);
            v += verhoeff(digits);
            d += damm(digits);
        }
        return v * 100003 + d;
    }

    public static int mod97() {
        int[][] weights = new int[4][];
        for (int k = 0; k < 4; k++) {
            weights[k] = new int[24];
            int w = 1;
            for (int i = 0; i < 24; i++) {
                weights[k][i] = w;
                w = (w * (10 + k)) % 97;
            }
        }
        int[] digits = new int[24];
        int total = 0;
        for (int n = 0; n < 3000; n++) {
            fill(digits, n * 104729 + 17);
            for (int k = 0; k < 4; k++) {
                int[] row = weights[k];
                int sum = 0;
                for (int i = 0; i < digits.length; i++) sum += digits[i] * row[i];
                total += 98 - sum % 97;
            }
        }
        return total;
    }
}
