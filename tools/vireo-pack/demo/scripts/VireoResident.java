// The demo's resident script. The application runs its entry once a frame; the game's own
// resident script is not part of this project, so the entry returns at once.
public class VireoResident {
    public static void VireoMain() {
    }
}
