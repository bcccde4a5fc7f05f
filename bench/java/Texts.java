// String algorithms over char arrays with int arrays beside them: the prefix (border)
// function and a search built on it, the Z function, palindrome centres (Manacher) and the
// least rotation (Booth).
public class Texts {
    static char[] text(int length, int seed, int alphabet) {
        char[] out = new char[length];
        for (int i = 0; i < length; i++) {
            seed = seed * 1103515245 + 12345;
            out[i] = (char) ('a' + (seed >>> 16) % alphabet);
        }
        return out;
    }

    static int min(int a, int b) {
        return a < b ? a : b;
    }

    static int[] prefix(char[] s) {
        int[] pi = new int[s.length];
        for (int i = 1; i < s.length; i++) {
            int k = pi[i - 1];
            while (k > 0 && s[i] != s[k]) k = pi[k - 1];
            if (s[i] == s[k]) k++;
            pi[i] = k;
        }
        return pi;
    }

    static int count(char[] haystack, char[] needle) {
        int[] pi = prefix(needle);
        int found = 0, k = 0;
        for (char c : haystack) {
            while (k > 0 && c != needle[k]) k = pi[k - 1];
            if (c == needle[k]) k++;
            if (k == needle.length) {
                found++;
                k = pi[k - 1];
            }
        }
        return found;
    }

    static int[] z(char[] s) {
        int n = s.length;
        int[] z = new int[n];
        int l = 0, r = 0;
        for (int i = 1; i < n; i++) {
            if (i < r) z[i] = min(r - i, z[i - l]);
            while (i + z[i] < n && s[z[i]] == s[i + z[i]]) z[i]++;
            if (i + z[i] > r) {
                l = i;
                r = i + z[i];
            }
        }
        return z;
    }

    public static int borders() {
        char[] hay = text(200, 5, 3);
        int acc = 0;
        for (int round = 0; round < 180; round++) {
            char[] needle = text(4 + round % 6, 100 + round, 3);
            acc = acc * 31 + count(hay, needle);
            int[] zs = z(hay);
            int sum = 0;
            for (int v : zs) sum += v;
            acc = acc * 31 + sum;
        }
        return acc;
    }

    static int longestPalindrome(char[] s) {
        int n = s.length;
        char[] t = new char[2 * n + 1];
        for (int i = 0; i < n; i++) {
            t[2 * i] = '#';
            t[2 * i + 1] = s[i];
        }
        t[2 * n] = '#';
        int[] p = new int[t.length];
        int centre = 0, right = 0, best = 0;
        for (int i = 0; i < t.length; i++) {
            if (i < right) p[i] = min(right - i, p[2 * centre - i]);
            while (i - p[i] - 1 >= 0 && i + p[i] + 1 < t.length && t[i - p[i] - 1] == t[i + p[i] + 1]) p[i]++;
            if (i + p[i] > right) {
                centre = i;
                right = i + p[i];
            }
            if (p[i] > best) best = p[i];
        }
        return best;
    }

    static int leastRotation(char[] s) {
        int n = s.length;
        int[] f = new int[2 * n];
        for (int i = 0; i < f.length; i++) f[i] = -1;
        int k = 0;
        for (int j = 1; j < 2 * n; j++) {
            char sj = s[j % n];
            int i = f[j - k - 1];
            while (i != -1 && sj != s[(k + i + 1) % n]) {
                if (sj < s[(k + i + 1) % n]) k = j - i - 1;
                i = f[i];
            }
            if (sj != s[(k + i + 1) % n]) {
                if (sj < s[k % n]) k = j;
                f[j - k] = -1;
            } else {
                f[j - k] = i + 1;
            }
        }
        return k;
    }

    public static int centres() {
        int acc = 0;
        for (int round = 0; round < 80; round++) {
            char[] s = text(150, round * 31 + 7, 2 + (round & 1));
            acc = acc * 31 + longestPalindrome(s);
            acc = acc * 31 + leastRotation(s);
        }
        return acc;
    }
}
