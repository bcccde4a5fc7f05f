// Easing curves over [0, 1] built on Scalar, as an animation or a shading helper class has them.
public class Ease {
    static float smooth(float t) {
        t = Scalar.saturate(t);
        return t * t * (3f - 2f * t);
    }

    static float smoother(float t) {
        t = Scalar.saturate(t);
        return t * t * t * (t * (t * 6f - 15f) + 10f);
    }

    static float pingPong(float t) {
        float f = Scalar.fract(t * 0.5f) * 2f;
        return f > 1f ? 2f - f : f;
    }

    static float step(float edge, float x) { return x < edge ? 0f : 1f; }
}
