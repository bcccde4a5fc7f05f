// Counting corpus: a battle AI weighing abilities with floats, as enemy scripts choose.
public class Tactics {
    float[] weights = {1.0f, 0.5f, 2.0f, 0.8f, 1.2f};
    int[] cost = {0, 5, 12, 8, 20};
    int[] cooldown = new int[5];
    float aggression = 0.6f;
    int mp = 40;

    float score(int ability, float hpRatio, float targetRatio, float distance) {
        if (cooldown[ability] > 0 || cost[ability] > mp) return -1f;
        float s = weights[ability];
        switch (ability) {
            case 0: s *= 1f + aggression; break;
            case 1: s *= distance > 4f ? 2f : 0.5f; break;
            case 2: s *= (1f - targetRatio) * 3f; break;
            case 3: s *= hpRatio < 0.3f ? 4f : 0.2f; break;
            default: s *= targetRatio > 0.5f ? 1.5f : 0.7f;
        }
        return s - cost[ability] * 0.02f;
    }

    int choose(float hpRatio, float targetRatio, float distance) {
        int best = 0;
        float bestScore = -1f;
        for (int a = 0; a < weights.length; a++) {
            float v = score(a, hpRatio, targetRatio, distance);
            if (v > bestScore) {
                bestScore = v;
                best = a;
            }
        }
        for (int a = 0; a < cooldown.length; a++) if (cooldown[a] > 0) cooldown[a]--;
        cooldown[best] = best == 0 ? 0 : 2 + best;
        mp -= cost[best];
        if (mp < 0) mp = 0;
        return best;
    }

    public static int run() {
        Tactics t = new Tactics();
        int s = 0;
        float hp = 1f, target = 1f, distance = 8f;
        for (int turn = 0; turn < 400; turn++) {
            int a = t.choose(hp, target, distance);
            s = s * 7 + a;
            target -= a == 2 ? 0.08f : 0.03f;
            if (target < 0.05f) target = 1f;
            hp -= 0.02f;
            if (a == 3) hp += 0.3f;
            if (hp > 1f) hp = 1f;
            if (hp < 0.05f) hp = 1f;
            distance = distance > 1f ? distance - 0.5f : 8f;
            t.mp += 3;
        }
        return s;
    }
}
