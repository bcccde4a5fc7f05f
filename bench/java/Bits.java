// Bit-by-bit loops over byte arrays with boolean temporaries, shifts and masks: CRC-32,
// CRC-16/CCITT and CRC-8 computed one bit at a time, and a parity and bit-count pass.
public class Bits {
    static byte[] data(int length, int seed) {
        byte[] out = new byte[length];
        for (int i = 0; i < length; i++) {
            seed ^= seed << 13;
            seed ^= seed >>> 17;
            seed ^= seed << 5;
            out[i] = (byte) seed;
        }
        return out;
    }

    static int crc32(byte[] bytes) {
        int crc = 0xFFFFFFFF;
        for (byte b : bytes) {
            crc ^= b & 0xFF;
            for (int bit = 0; bit < 8; bit++) {
                boolean low = (crc & 1) != 0;
                crc >>>= 1;
                if (low) crc ^= 0xEDB88320;
            }
        }
        return ~crc;
    }

    static int crc16(byte[] bytes) {
        int crc = 0xFFFF;
        for (int i = 0; i < bytes.length; i++) {
            int b = bytes[i];
            for (int bit = 7; bit >= 0; bit--) {
                boolean in = ((b >> bit) & 1) == 1;
                boolean top = (crc & 0x8000) != 0;
                crc = (crc << 1) & 0xFFFF;
                if (in ^ top) crc ^= 0x1021;
            }
        }
        return crc;
    }

    static int crc8(byte[] bytes) {
        int crc = 0;
        for (int i = 0; i < bytes.length; i++) {
            crc ^= bytes[i];
            for (int k = 0; k < 8; k++) crc = (crc & 0x80) != 0 ? ((crc << 1) ^ 0x07) & 0xFF : (crc << 1) & 0xFF;
        }
        return crc;
    }

    public static int crcs() {
        byte[] bytes = data(1024, 777);
        int acc = 0;
        for (int round = 0; round < 8; round++) {
            bytes[round] ^= (byte) round;
            acc = acc * 31 + crc32(bytes);
            acc = acc * 31 + crc16(bytes);
            acc = acc * 31 + crc8(bytes);
        }
        return acc;
    }

    public static int parity() {
        byte[] bytes = data(1024, 4242);
        int ones = 0, oddBytes = 0, runs = 0;
        boolean last = false;
        for (int round = 0; round < 24; round++) {
            for (int i = 0; i < bytes.length; i++) {
                int v = bytes[i] & 0xFF;
                boolean odd = false;
                for (int bit = 0; bit < 8; bit++) {
                    boolean set = ((v >>> bit) & 1) != 0;
                    if (set) {
                        ones++;
                        odd = !odd;
                    }
                    if (set != last) runs++;
                    last = set;
                }
                if (odd) oddBytes++;
            }
        }
        return ones * 7 + oddBytes * 1009 + runs;
    }
}
