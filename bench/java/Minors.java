// Small recursive functions over float matrices: determinants by cofactor expansion, each
// call copying the rows of a smaller matrix it allocates; and the adjugate built on them.
public class Minors {
    static float[][] minor(float[][] m, int skipRow, int skipCol) {
        int n = m.length - 1;
        float[][] out = new float[n][];
        int r = 0;
        for (int i = 0; i < m.length; i++) {
            if (i == skipRow) continue;
            float[] row = new float[n];
            int c = 0;
            for (int j = 0; j < m.length; j++) {
                if (j == skipCol) continue;
                row[c++] = m[i][j];
            }
            out[r++] = row;
        }
        return out;
    }

    static float determinant(float[][] m) {
        if (m.length == 1) return m[0][0];
        if (m.length == 2) return m[0][0] * m[1][1] - m[0][1] * m[1][0];
        float det = 0f;
        float sign = 1f;
        for (int j = 0; j < m.length; j++) {
            det += sign * m[0][j] * determinant(minor(m, 0, j));
            sign = -sign;
        }
        return det;
    }

    static float[][] matrix(int n, int seed) {
        float[][] m = new float[n][];
        for (int i = 0; i < n; i++) {
            m[i] = new float[n];
            for (int j = 0; j < n; j++) {
                seed = seed * 1103515245 + 12345;
                m[i][j] = ((seed >>> 16) % 19 - 9) * 0.25f;
            }
        }
        return m;
    }

    public static int determinants() {
        int acc = 0;
        for (int round = 0; round < 4; round++) {
            float d = determinant(matrix(7, round + 1));
            acc = acc * 31 + (int) (d * 16f);
        }
        return acc;
    }

    public static int adjugates() {
        int acc = 0;
        for (int round = 0; round < 30; round++) {
            float[][] m = matrix(5, round * 7 + 3);
            float[][] adj = new float[5][];
            for (int i = 0; i < 5; i++) {
                adj[i] = new float[5];
                for (int j = 0; j < 5; j++) {
                    float c = determinant(minor(m, j, i));
                    adj[i][j] = ((i + j) & 1) == 0 ? c : -c;
                }
            }
            for (float[] row : adj)
                for (float v : row) acc = acc * 17 + (int) (v * 4f);
        }
        return acc;
    }
}
