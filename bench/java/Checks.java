// Bit-twiddling int loops: CRC-32 by a table of nibbles and an Adler-32 sum over the same
// bytes, then check digits of generated numbers (Luhn, ISBN-13, ISBN-10 and Damm's table).
public class Checks {
    public static int sums() {
        byte[] data = new byte[1500];
        int x = 12345;
        for (int i = 0; i < data.length; i++) {
            x ^= x << 13;
            x ^= x >>> 17;
            x ^= x << 5;
            data[i] = (byte) x;
        }
        int[] nibble = new int[16];
        for (int n = 0; n < 16; n++) {
            int c = n;
            for (int k = 0; k < 4; k++) c = (c >>> 1) ^ ((c & 1) == 0 ? 0 : 0xEDB88320);
            nibble[n] = c;
        }
        int result = 0;
        for (int round = 0; round < 24; round++) {
            int crc = ~round;
            for (int i = 0; i < data.length; i++) {
                crc ^= data[i] & 0xFF;
                crc = (crc >>> 4) ^ nibble[crc & 15];
                crc = (crc >>> 4) ^ nibble[crc & 15];
            }
            int a = 1, b = 0;
            for (int i = 0; i < data.length; i++) {
                a = (a + (data[i] & 0xFF)) % 65521;
                b = (b + a) % 65521;
            }
            result = result * 13 + ~crc + ((b << 16) | a);
        }
        return result;
    }

    public static int digits() {
        int[][] damm = new int[10][];
        for (int i = 0; i < 10; i++) {
            damm[i] = new int[10];
            for (int j = 0; j < 10; j++) damm[i][j] = (i * 3 + j * 7 + (i * j) % 10) % 10;
        }
        char[] text = new char[16];
        int x = 99;
        int luhnOk = 0, isbn13 = 0, isbn10 = 0, dammSum = 0;
        for (int n = 0; n < 6000; n++) {
            for (int i = 0; i < text.length; i++) {
                x = x * 1103515245 + 12345;
                text[i] = (char) ('0' + ((x >>> 16) % 10));
            }
            int sum = 0;
            boolean twice = false;
            for (int i = text.length - 1; i >= 0; i--) {
                int d = text[i] - '0';
                if (twice) {
                    d *= 2;
                    if (d > 9) d -= 9;
                }
                sum += d;
                twice = !twice;
            }
            if (sum % 10 == 0) luhnOk++;
            int s13 = 0;
            for (int i = 0; i < 12; i++) s13 += (text[i] - '0') * ((i & 1) == 0 ? 1 : 3);
            isbn13 += (10 - s13 % 10) % 10;
            int s10 = 0;
            for (int i = 0; i < 9; i++) s10 += (text[i] - '0') * (10 - i);
            isbn10 += (11 - s10 % 11) % 11;
            int interim = 0;
            for (int i = 0; i < text.length; i++) interim = damm[interim][text[i] - '0'];
            dammSum += interim;
        }
        return luhnOk * 1000003 + isbn13 * 1009 + isbn10 * 31 + dammSum;
    }
}
