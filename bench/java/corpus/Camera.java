// Counting corpus: camera and movement scripts working on vector objects, the x, y, z
// float fields natives hand to scripts.
public class Camera {
    static class Vector {
        float x;
        float y;
        float z;

        Vector(float x, float y, float z) {
            this.x = x;
            this.y = y;
            this.z = z;
        }
    }

    Vector eye = new Vector(0f, 2f, -6f);
    Vector focus = new Vector(0f, 1f, 0f);
    Vector velocity = new Vector(0f, 0f, 0f);
    float distance = 6f;
    float yaw;

    static float dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    static float lengthSquared(Vector a) { return dot(a, a); }

    // Moves the eye toward the wanted point with a spring, as a follow camera does.
    void follow(Vector target, float dt) {
        float wx = target.x - distance * 0.7f;
        float wy = target.y + 2f;
        float wz = target.z - distance * 0.7f;
        float ax = (wx - eye.x) * 12f - velocity.x * 5f;
        float ay = (wy - eye.y) * 12f - velocity.y * 5f;
        float az = (wz - eye.z) * 12f - velocity.z * 5f;
        yaw += ax / focus.y * 0.001f - ay / eye.y * 0.001f;
        velocity.x += ax * dt;
        velocity.y += ay * dt;
        velocity.z += az * dt;
        eye.x += velocity.x * dt;
        eye.y += velocity.y * dt;
        eye.z += velocity.z * dt;
        focus.x += (target.x - focus.x) * 0.2f;
        focus.y += (target.y + 1f - focus.y) * 0.2f;
        focus.z += (target.z - focus.z) * 0.2f;
    }

    // The angle-free facing test scripts use: is the point in front and within range?
    boolean sees(Vector p, float range) {
        float fx = focus.x - eye.x, fy = focus.y - eye.y, fz = focus.z - eye.z;
        float px = p.x - eye.x, py = p.y - eye.y, pz = p.z - eye.z;
        float along = fx * px + fy * py + fz * pz;
        return along > 0f && px * px + py * py + pz * pz < range * range;
    }

    public static int run() {
        Camera c = new Camera();
        Vector hero = new Vector(0f, 0f, 0f);
        Vector[] marks = {new Vector(3f, 0f, 4f), new Vector(-5f, 1f, 2f), new Vector(0f, 0f, 20f)};
        int seen = 0;
        float travelled = 0f;
        for (int frame = 0; frame < 600; frame++) {
            hero.x += 0.05f;
            hero.z += frame % 200 < 100 ? 0.08f : -0.08f;
            c.follow(hero, 1f / 30f);
            for (int i = 0; i < marks.length; i++) if (c.sees(marks[i], 12f)) seen++;
            travelled += lengthSquared(c.velocity);
        }
        return seen * 1000 + (int) (travelled * 10f) + (int) (c.eye.x * 100f) + (int) (c.yaw * 1000f);
    }
}
