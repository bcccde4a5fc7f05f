// Row operations on float arrays: Gauss-Jordan inversion of a matrix kept as rows of an
// augmented table, then the inverse multiplied back against the original.
public class Rows {
    static int seed;

    static float random() {
        seed = seed * 1103515245 + 12345;
        return ((seed >>> 8) % 2000 - 1000) / 500.0f;
    }

    static float abs(float v) { return v < 0 ? -v : v; }

    public static int invert() {
        seed = 7;
        final int n = 8;
        int check = 0;
        for (int round = 0; round < 150; round++) {
            float[][] m = new float[n][];
            float[][] aug = new float[n][];
            for (int i = 0; i < n; i++) {
                m[i] = new float[n];
                aug[i] = new float[2 * n];
                float sum = 0.0f;
                for (int j = 0; j < n; j++) {
                    float v = random();
                    m[i][j] = v;
                    sum += v < 0 ? -v : v;
                }
                m[i][i] += sum + 1.0f;
                for (int j = 0; j < n; j++) aug[i][j] = m[i][j];
                aug[i][n + i] = 1.0f;
            }
            for (int col = 0; col < n; col++) {
                int pivot = col;
                for (int r = col + 1; r < n; r++)
                    if (abs(aug[r][col]) > abs(aug[pivot][col])) pivot = r;
                float[] t = aug[col];
                aug[col] = aug[pivot];
                aug[pivot] = t;
                float[] p = aug[col];
                float inv = 1.0f / p[col];
                for (int j = 0; j < 2 * n; j++) p[j] *= inv;
                for (int r = 0; r < n; r++) {
                    if (r == col) continue;
                    float[] row = aug[r];
                    float f = row[col];
                    if (f == 0.0f) continue;
                    for (int j = 0; j < 2 * n; j++) row[j] -= f * p[j];
                }
            }
            float error = 0.0f;
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) {
                    float s = 0.0f;
                    for (int k = 0; k < n; k++) s += m[i][k] * aug[k][n + j];
                    float want = i == j ? 1.0f : 0.0f;
                    error += abs(s - want);
                }
            check = check * 31 + (int) (aug[round % n][n + round % n] * 100000.0f) + (error < 0.001f ? 1 : 0);
        }
        return check;
    }
}
