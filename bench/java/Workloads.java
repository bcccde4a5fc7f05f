// Programs of kinds the game's own scripts seldom are, written the way such code is usually
// written elsewhere: sieves and bit sets over byte and boolean arrays, dynamic programming
// over two-dimensional int tables, row operations on float arrays, bit-twiddling int loops
// and small recursive trees of objects. They stay within the script machine's subset (no
// long or double, no library calls, recursion under its frame limit). Not tuned against:
// the machine is tuned on other work and these measure it.
public class Workloads {
    static int seed;

    static int next() {
        seed = seed * 1664525 + 1013904223;
        return seed >>> 9;
    }

    // Primes below a bound, counted and summed: a segmented sieve over a boolean window, the
    // small primes kept in an int array.
    public static int sieve() {
        final int limit = 150000, window = 1024;
        int[] small = new int[80];
        int smallCount = 0;
        boolean[] seen = new boolean[400];
        for (int i = 2; i < 400; i++) {
            if (seen[i]) continue;
            small[smallCount++] = i;
            for (int j = i * i; j < 400; j += i) seen[j] = true;
        }
        boolean[] composite = new boolean[window];
        int count = 0, sum = 0;
        for (int low = 2; low < limit; low += window) {
            for (int i = 0; i < window; i++) composite[i] = false;
            for (int k = 0; k < smallCount; k++) {
                int p = small[k];
                if (p * p >= low + window) break;
                int start = (low + p - 1) / p * p;
                if (start < p * p) start = p * p;
                for (int j = start - low; j < window; j += p) composite[j] = true;
            }
            for (int i = 0; i < window && low + i < limit; i++)
                if (!composite[i]) {
                    count++;
                    sum += low + i;
                }
        }
        return count * 1000003 + sum;
    }

    static void setBit(byte[] bits, int i) { bits[i >> 3] |= (byte) (1 << (i & 7)); }

    static boolean testBit(byte[] bits, int i) { return (bits[i >> 3] & (1 << (i & 7))) != 0; }

    static int popCount(byte[] bits) {
        int c = 0;
        for (int i = 0; i < bits.length; i++) {
            int v = bits[i] & 0xFF;
            while (v != 0) {
                v &= v - 1;
                c++;
            }
        }
        return c;
    }

    // Bit sets in byte arrays: hashed members, union, intersection and membership tests.
    public static int bitSet() {
        seed = 3;
        final int size = 1 << 11;
        int result = 0;
        for (int round = 0; round < 160; round++) {
            byte[] a = new byte[size >> 3];
            byte[] b = new byte[size >> 3];
            for (int i = 0; i < 400; i++) {
                setBit(a, next() & (size - 1));
                setBit(b, next() & (size - 1));
            }
            byte[] both = new byte[a.length];
            byte[] either = new byte[a.length];
            for (int i = 0; i < a.length; i++) {
                both[i] = (byte) (a[i] & b[i]);
                either[i] = (byte) (a[i] | b[i]);
            }
            int hits = 0;
            for (int i = 0; i < size; i += 3)
                if (testBit(either, i) && !testBit(both, i)) hits++;
            result = result * 17 + popCount(both) * 3 + popCount(either) + hits;
        }
        return result;
    }

    // Levenshtein distance between generated texts, over a full two-dimensional table.
    public static int editDistance() {
        seed = 21;
        int total = 0;
        for (int round = 0; round < 300; round++) {
            char[] s = new char[18];
            char[] t = new char[15];
            for (int i = 0; i < s.length; i++) s[i] = (char) ('a' + next() % 6);
            for (int i = 0; i < t.length; i++) t[i] = (char) ('a' + next() % 6);
            int[][] d = new int[s.length + 1][];
            for (int i = 0; i <= s.length; i++) d[i] = new int[t.length + 1];
            for (int i = 0; i <= s.length; i++) d[i][0] = i;
            for (int j = 0; j <= t.length; j++) d[0][j] = j;
            for (int i = 1; i <= s.length; i++)
                for (int j = 1; j <= t.length; j++) {
                    int cost = s[i - 1] == t[j - 1] ? 0 : 1;
                    int best = d[i - 1][j] + 1;
                    if (d[i][j - 1] + 1 < best) best = d[i][j - 1] + 1;
                    if (d[i - 1][j - 1] + cost < best) best = d[i - 1][j - 1] + cost;
                    d[i][j] = best;
                }
            total += d[s.length][t.length] * (round % 7 + 1);
        }
        return total;
    }

    // 0/1 knapsack with the whole table kept, then the chosen items read back from it.
    public static int knapsack() {
        seed = 8;
        final int items = 14, capacity = 30;
        int total = 0;
        for (int round = 0; round < 400; round++) {
            int[] weight = new int[items];
            int[] value = new int[items];
            for (int i = 0; i < items; i++) {
                weight[i] = 1 + next() % 12;
                value[i] = 10 + next() % 200;
            }
            int[][] best = new int[items + 1][];
            for (int i = 0; i <= items; i++) best[i] = new int[capacity + 1];
            for (int i = 1; i <= items; i++) {
                int w = weight[i - 1], v = value[i - 1];
                int[] row = best[i], above = best[i - 1];
                for (int c = 0; c <= capacity; c++) {
                    int keep = above[c];
                    if (c >= w && above[c - w] + v > keep) keep = above[c - w] + v;
                    row[c] = keep;
                }
            }
            int chosen = 0;
            for (int i = items, c = capacity; i > 0; i--)
                if (best[i][c] != best[i - 1][c]) {
                    chosen = chosen * 3 + i;
                    c -= weight[i - 1];
                }
            total = total * 7 + best[items][capacity] + chosen;
        }
        return total;
    }

    // Gaussian elimination with partial pivoting on float rows, then back substitution.
    public static int elimination() {
        seed = 13;
        final int n = 12;
        int check = 0;
        for (int round = 0; round < 300; round++) {
            float[][] a = new float[n][];
            for (int i = 0; i < n; i++) a[i] = new float[n + 1];
            for (int i = 0; i < n; i++) {
                float rowSum = 0;
                for (int j = 0; j < n; j++) {
                    a[i][j] = (next() % 2001 - 1000) / 250.0f;
                    rowSum += a[i][j] < 0 ? -a[i][j] : a[i][j];
                }
                a[i][i] += rowSum;  // diagonally dominant: the solution stays tame
                a[i][n] = (next() % 201 - 100) / 10.0f;
            }
            for (int k = 0; k < n; k++) {
                int pivot = k;
                float largest = a[k][k] < 0 ? -a[k][k] : a[k][k];
                for (int i = k + 1; i < n; i++) {
                    float v = a[i][k] < 0 ? -a[i][k] : a[i][k];
                    if (v > largest) {
                        largest = v;
                        pivot = i;
                    }
                }
                float[] swap = a[k];
                a[k] = a[pivot];
                a[pivot] = swap;
                float[] rowK = a[k];
                for (int i = k + 1; i < n; i++) {
                    float[] row = a[i];
                    float factor = row[k] / rowK[k];
                    for (int j = k; j <= n; j++) row[j] -= factor * rowK[j];
                }
            }
            float[] x = new float[n];
            for (int i = n - 1; i >= 0; i--) {
                float s = a[i][n];
                for (int j = i + 1; j < n; j++) s -= a[i][j] * x[j];
                x[i] = s / a[i][i];
            }
            for (int i = 0; i < n; i++) check = check * 31 + (int) (x[i] * 1000.0f);
        }
        return check;
    }

    // CRC-32 bit by bit, then with a table built the same way, over the same bytes.
    public static int crc() {
        seed = 99;
        byte[] data = new byte[1024];
        for (int i = 0; i < data.length; i++) data[i] = (byte) next();
        int slow = 0xFFFFFFFF;
        for (int i = 0; i < data.length * 12; i++) {
            slow ^= data[i % data.length] & 0xFF;
            for (int k = 0; k < 8; k++) slow = (slow >>> 1) ^ (0xEDB88320 & -(slow & 1));
        }
        int[] table = new int[256];
        for (int n = 0; n < 256; n++) {
            int c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) != 0 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
            table[n] = c;
        }
        int fast = 0;
        for (int round = 0; round < 100; round++) {
            int c = 0xFFFFFFFF;
            for (int i = 0; i < data.length; i++) c = table[(c ^ data[i]) & 0xFF] ^ (c >>> 8);
            fast ^= c + round;
        }
        return ~slow ^ fast;
    }

    static int luhn(int[] digits, int length) {
        int sum = 0;
        for (int i = 0; i < length; i++) {
            int d = digits[length - 1 - i];
            if ((i & 1) == 1) {
                d <<= 1;
                if (d > 9) d -= 9;
            }
            sum += d;
        }
        return sum % 10;
    }

    // Check digits: Luhn on card-like numbers, ISBN-10's weighted mod 11, a mod-97 remainder
    // taken digit by digit, and a bit-reversal and parity of each number.
    public static int checkDigits() {
        seed = 4;
        int[] digits = new int[16];
        int valid = 0, isbn = 0, mod97 = 0, bits = 0;
        for (int n = 0; n < 15000; n++) {
            for (int i = 0; i < 15; i++) digits[i] = next() % 10;
            digits[15] = 0;
            int missing = luhn(digits, 16);
            digits[15] = missing == 0 ? 0 : 10 - missing;
            if (luhn(digits, 16) == 0) valid++;
            int w = 0;
            for (int i = 0; i < 9; i++) w += (10 - i) * digits[i];
            isbn += (11 - w % 11) % 11;
            int r = 0;
            for (int i = 0; i < 16; i++) r = (r * 10 + digits[i]) % 97;
            mod97 += r;
            int v = next();
            int reversed = 0;
            for (int i = 0; i < 32; i++) {
                reversed = (reversed << 1) | (v & 1);
                v >>>= 1;
            }
            int parity = reversed;
            parity ^= parity >>> 16;
            parity ^= parity >>> 8;
            parity ^= parity >>> 4;
            parity ^= parity >>> 2;
            parity ^= parity >>> 1;
            bits += (parity & 1) + (reversed >>> 28);
        }
        return valid * 1000003 + isbn * 101 + mod97 * 7 + bits;
    }

    // --- Small recursive trees of objects ---

    Workloads left, right;
    int item;

    Workloads(Workloads left, Workloads right, int item) {
        this.left = left;
        this.right = right;
        this.item = item;
    }

    static Workloads build(int item, int depth) {
        if (depth == 0) return new Workloads(null, null, item);
        return new Workloads(build(2 * item - 1, depth - 1), build(2 * item, depth - 1), item);
    }

    int check() { return left == null ? item : item + left.check() - right.check(); }

    int depth() {
        if (left == null) return 1;
        int a = left.depth(), b = right.depth();
        return 1 + (a > b ? a : b);
    }

    static Workloads mirror(Workloads t) {
        if (t == null) return null;
        return new Workloads(mirror(t.right), mirror(t.left), t.item);
    }

    public static int trees() {
        int total = 0;
        Workloads longLived = build(0, 3);
        for (int depth = 1; depth <= 3; depth += 1) {
            int iterations = 1 << (12 - depth);
            for (int i = 1; i <= iterations; i++) {
                total += build(i, depth).check();
                total += mirror(build(-i, depth)).check() * 3;
            }
            total += longLived.depth();
        }
        return total + longLived.check();
    }
}
