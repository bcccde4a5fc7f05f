// Bit-packing codecs moving bits between int words and byte arrays: fields of mixed widths
// packed into int words and read back, a variable-length integer coding over a byte array,
// and a six-bit text coding of bytes with its decoder.
public class Packs {
    private final int[] words;
    private int bitPosition;

    Packs(int capacity) {
        words = new int[capacity];
    }

    void write(int value, int bits) {
        int index = bitPosition >>> 5;
        int offset = bitPosition & 31;
        int masked = bits == 32 ? value : value & ((1 << bits) - 1);
        words[index] |= masked << offset;
        if (offset + bits > 32) words[index + 1] |= masked >>> (32 - offset);
        bitPosition += bits;
    }

    int read(int position, int bits) {
        int index = position >>> 5;
        int offset = position & 31;
        int value = words[index] >>> offset;
        if (offset + bits > 32) value |= words[index + 1] << (32 - offset);
        return bits == 32 ? value : value & ((1 << bits) - 1);
    }

    public static int fields() {
        int acc = 0;
        for (int round = 0; round < 24; round++) {
            Packs p = new Packs(300);
            int seed = round + 1;
            for (int i = 0; i < 1000; i++) {
                seed = seed * 1103515245 + 12345;
                int bits = 1 + (i % 17);
                p.write(seed >>> 7, bits);
            }
            int position = 0;
            for (int i = 0; i < 1000; i++) {
                int bits = 1 + (i % 17);
                acc = acc * 31 + p.read(position, bits);
                position += bits;
            }
        }
        return acc;
    }

    static int encodeVarints(int[] values, byte[] out) {
        int n = 0;
        for (int v : values) {
            while ((v & ~0x7F) != 0) {
                out[n++] = (byte) ((v & 0x7F) | 0x80);
                v >>>= 7;
            }
            out[n++] = (byte) v;
        }
        return n;
    }

    static int decodeVarints(byte[] in, int length, int[] values) {
        int count = 0, i = 0;
        while (i < length) {
            int value = 0, shift = 0;
            boolean more = true;
            while (more) {
                int b = in[i++];
                value |= (b & 0x7F) << shift;
                shift += 7;
                more = (b & 0x80) != 0;
            }
            values[count++] = value;
        }
        return count;
    }

    static final char[] ALPHABET = new char[64];
    static final int[] REVERSE = new int[128];
    static {
        for (int i = 0; i < 26; i++) {
            ALPHABET[i] = (char) ('A' + i);
            ALPHABET[26 + i] = (char) ('a' + i);
        }
        for (int i = 0; i < 10; i++) ALPHABET[52 + i] = (char) ('0' + i);
        ALPHABET[62] = '+';
        ALPHABET[63] = '/';
        for (int i = 0; i < 64; i++) REVERSE[ALPHABET[i]] = i;
    }

    public static int codecs() {
        int[] values = new int[80];
        byte[] bytes = new byte[80 * 5];
        int[] back = new int[80];
        final int[] reverse = REVERSE;
        char[] text = new char[(bytes.length + 2) / 3 * 4];
        byte[] decoded = new byte[bytes.length];
        int acc = 0;
        for (int round = 0; round < 150; round++) {
            int seed = round * 97 + 5;
            for (int i = 0; i < values.length; i++) {
                seed = seed * 1664525 + 1013904223;
                values[i] = seed >>> (i % 29);
            }
            int length = encodeVarints(values, bytes);
            int count = decodeVarints(bytes, length, back);
            for (int i = 0; i < count; i++) acc = acc * 31 + back[i];
            int t = 0;
            for (int i = 0; i + 2 < length; i += 3) {
                int triple = (bytes[i] & 0xFF) << 16 | (bytes[i + 1] & 0xFF) << 8 | (bytes[i + 2] & 0xFF);
                text[t++] = ALPHABET[triple >>> 18];
                text[t++] = ALPHABET[(triple >>> 12) & 63];
                text[t++] = ALPHABET[(triple >>> 6) & 63];
                text[t++] = ALPHABET[triple & 63];
            }
            int d = 0;
            for (int i = 0; i + 3 < t + 1; i += 4) {
                int triple = reverse[text[i]] << 18 | reverse[text[i + 1]] << 12 | reverse[text[i + 2]] << 6
                        | reverse[text[i + 3]];
                decoded[d++] = (byte) (triple >>> 16);
                decoded[d++] = (byte) (triple >>> 8);
                decoded[d++] = (byte) triple;
            }
            for (int i = 0; i < d; i++) acc = acc * 7 + decoded[i];
        }
        return acc;
    }
}
