// The script class of the player's party: who is in it, who fights and who leads, and the
// abilities a member knows, and the items it is given. Members are the party manager's member ids (-1 none), found by
// their character names.
public final class Party {
    private Party() {}

    public static native int findPartyMember(String name);
    public static native int joinParty(int a, int b, int c);
    public static native boolean addBattleMember(int member);
    public static native boolean isBattleMemberName(String name);
    public static native int getPartyLeader();
    public static native boolean setPartyLeader(int member);
    public static native boolean learnMemberAbility(int member, String ability);
    // Adds count of the item to the party (false when the item has no record or the count is
    // below 1); the field shows its received notice.
    public static native boolean addItem(String item, int count);
    // The inn's rest until the hour (0-23; the next day's once it has passed): the night's price
    // paid, the clock moved on, every member's hit points full. False, nothing changed, when the
    // party cannot pay.
    public static native boolean restAtInn(int hour);
}
