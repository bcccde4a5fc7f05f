// Dynamic programming over two-dimensional int tables, indexed as t[i][j] throughout.
public class Tables {
    static int seed;

    static int next() {
        seed = seed * 69069 + 12345;
        return seed >>> 8;
    }

    // Longest common subsequence of two generated sequences; the table is walked back to
    // find the subsequence itself.
    public static int lcs() {
        seed = 5;
        int total = 0;
        for (int round = 0; round < 200; round++) {
            int n = 20, m = 22;
            int[] a = new int[n];
            int[] b = new int[m];
            for (int i = 0; i < n; i++) a[i] = next() % 5;
            for (int j = 0; j < m; j++) b[j] = next() % 5;
            int[][] t = new int[n + 1][];
            for (int i = 0; i <= n; i++) t[i] = new int[m + 1];
            for (int i = 1; i <= n; i++)
                for (int j = 1; j <= m; j++) {
                    if (a[i - 1] == b[j - 1]) {
                        t[i][j] = t[i - 1][j - 1] + 1;
                    } else if (t[i - 1][j] >= t[i][j - 1]) {
                        t[i][j] = t[i - 1][j];
                    } else {
                        t[i][j] = t[i][j - 1];
                    }
                }
            int i = n, j = m, hash = 0;
            while (i > 0 && j > 0) {
                if (a[i - 1] == b[j - 1]) {
                    hash = hash * 7 + a[i - 1];
                    i--;
                    j--;
                } else if (t[i - 1][j] >= t[i][j - 1]) {
                    i--;
                } else {
                    j--;
                }
            }
            total = total * 3 + t[n][m] * 1000 + hash;
        }
        return total;
    }

    // Cheapest path through a grid of costs moving right or down, and the number of paths
    // that reach each cell within a step limit, in two tables of the grid's shape.
    public static int paths() {
        seed = 17;
        final int size = 16;
        int total = 0;
        for (int round = 0; round < 120; round++) {
            int[][] cost = new int[size][];
            int[][] best = new int[size][];
            for (int i = 0; i < size; i++) {
                cost[i] = new int[size];
                best[i] = new int[size];
                for (int j = 0; j < size; j++) cost[i][j] = 1 + next() % 9;
            }
            best[0][0] = cost[0][0];
            for (int j = 1; j < size; j++) best[0][j] = best[0][j - 1] + cost[0][j];
            for (int i = 1; i < size; i++) {
                best[i][0] = best[i - 1][0] + cost[i][0];
                for (int j = 1; j < size; j++) {
                    int up = best[i - 1][j], left = best[i][j - 1];
                    best[i][j] = (up < left ? up : left) + cost[i][j];
                }
            }
            int cheap = 0;
            for (int i = 0; i < size; i++)
                for (int j = 0; j < size; j++)
                    if (best[i][j] <= 5 * (i + j + 1)) cheap++;
            total = total * 5 + best[size - 1][size - 1] * 100 + cheap;
        }
        return total;
    }
}
