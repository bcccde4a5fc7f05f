// Prime sieves as they are usually written: a boolean flag per number, and a bit per odd
// number packed into int words, with a byte-array filter of the primes found.
public class Sieve {
    // Eratosthenes over a boolean array, counting primes and twin pairs, many times over.
    public static int flags() {
        final int limit = 1400;
        int result = 0;
        for (int round = 0; round < 110; round++) {
            boolean[] composite = new boolean[limit + 1];
            for (int i = 2; i * i <= limit; i++)
                if (!composite[i])
                    for (int j = i * i; j <= limit; j += i) composite[j] = true;
            int primes = 0, twins = 0;
            for (int i = 2; i <= limit; i++) {
                if (!composite[i]) {
                    primes++;
                    if (i + 2 <= limit && !composite[i + 2]) twins++;
                }
            }
            result = result * 31 + primes * 7 + twins + round;
        }
        return result;
    }

    // Odd numbers only, one bit each in int words; the primes then set bits of a small
    // byte-array filter, which is probed with every number.
    public static int words() {
        final int limit = 20000;
        final int bits = limit / 2;
        int result = 0;
        for (int round = 0; round < 6; round++) {
            int[] word = new int[(bits >> 5) + 1];
            for (int i = 1; 2 * i + 1 <= 141; i++) {
                if ((word[i >> 5] & (1 << (i & 31))) != 0) continue;
                int p = 2 * i + 1;
                for (int j = (p * p) >> 1; j < bits; j += p) word[j >> 5] |= 1 << (j & 31);
            }
            byte[] filter = new byte[256];
            int count = 1;
            for (int i = 1; i < bits; i++) {
                if ((word[i >> 5] & (1 << (i & 31))) == 0) {
                    count++;
                    int h = (2 * i + 1) * 40503;
                    filter[(h >>> 5) & 255] |= (byte) (1 << (h & 7));
                }
            }
            int maybe = 0;
            for (int n = round; n < limit; n += 3) {
                int h = n * 40503;
                if ((filter[(h >>> 5) & 255] & (1 << (h & 7))) != 0) maybe++;
            }
            result = result * 17 + count * 3 + maybe;
        }
        return result;
    }
}
