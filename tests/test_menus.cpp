// Menus: navigation, text entry, save descriptions, sliders, value lists, flags, key bindings, the
// player set-up, message boxes, the menu commands, and a shot of the main menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "c_bind.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_event.h"
#include "d_keys.h"
#include "d_title.h"
#include "g_level.h"
#include "g_state.h"
#include "hu_font.h"
#include "m_menu.h"
#include "m_options.h"
#include "m_random.h"
#include "p_info.h"
#include "s_sound.h"
#include "test_support.h"
#include "v_text.h"
#include "v_video.h"
#include "z_zone.h"

// Feeds key-down events and console commands to the menu code, then reads the result back through
// its accessors, cvars, key bindings and the name of the last sound. The fixture brings up an
// engine for each of its tests and moves into a temporary directory, so the savegames a test
// writes are the ones the load and save menus find. The current menu, the cvars and flags such as
// UserGame are global, so the table-driven tests put the relevant state back before each case. The
// tests outside the fixture run the whole program instead, and the screenshot tests compare its
// picture with patches drawn here.
static const char *LastSound() {
    const SoundChannel *s = S_LastSound();
    return s ? s->name : "";
}

// The tests set no more than the state they depend on and go through Key or C_RunCommand for the
// rest, so they take the same path as a player's input.
class Menus : public ::testing::Test {
protected:
    std::string olddir;
    // A failed ASSERT here keeps the test body from running. The engine starts before the
    // messages, the font and the menus are set up on top of it.
    void SetUp() override {
        ASSERT_TRUE(StartEngine({.commands = true,
                                 .cvars = true,
                                 .files = {DataPath("sample.wad")},
                                 .palette = true,
                                 .width = 320,
                                 .height = 200}));
        P_InitMessages();
        HU_LoadFont();
        M_Init();
        // Savegames are read from the current directory.
        char cwd[PATH_MAX];
        // The absolute path is kept before the directory changes, since it is the only way back
        // for TearDown.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        olddir = cwd;
        ASSERT_EQ(chdir(MakeTempDir().c_str()), 0);
    }
    // The current directory belongs to the whole process, so leaving it changed would affect the
    // tests that run later.
    void TearDown() override { ASSERT_EQ(chdir(olddir.c_str()), 0); }

    // Calls M_HandleEvent directly, past the event queue. The event carries the plain and the
    // shifted character; leaving out shifted sends ch for both, and leaving out ch as well, as for
    // the arrow keys, sends no character.
    static void Key(int key, int ch = 0, int shifted = 0) {
        Event ev = {EV_KEYDOWN, key, ch, shifted ? shifted : ch};
        M_HandleEvent(&ev);
    }
    // Each character goes out with the key code KEY_A, so only the character field tells the keys
    // apart. That is enough for text entry but not for keys known by their code, such as Enter.
    static void Type(const char *text) {
        for (const char *c = text; *c; c++) Key(KEY_A, *c);
    }
    // Moves down the option menu shown to the item with that label.
    static void GoTo(const char *label) {
        const OptionMenu *menu = M_CurrentOptionMenu();
        ASSERT_NE(menu, nullptr);
        // At most numitems steps, so a label that is not in the menu ends in the failed assertion
        // below and not in an endless loop. The cursor may wrap past the bottom, so the starting
        // item does not matter.
        for (int n = 0; n < menu->numitems && strcmp(menu->items[M_CurrentItem()].label, label); n++)
            Key(KEY_DOWNARROW);
        ASSERT_STREQ(menu->items[M_CurrentItem()].label, label);
    }
    // Needs an option menu to be showing; picture menus have no value texts.
    static std::string ValueText() { return M_OptionValueText(M_CurrentOptionMenu(), M_CurrentItem()); }
    // The cvar must exist, as the lookup result is used unchecked. Tests compare its text, so the
    // way a number is printed counts too: 0.5 and 0.50 would differ.
    static std::string CVarText(const char *name) { return C_LookupCVar(name)->text; }
    // The path is relative and so lands in the temporary directory; slot 2 becomes quilsv2.zds.
    // Write the file before the command that opens the menu or prompt meant to show it.
    static void WriteSave(int slot, const std::string &bytes) {
        ASSERT_TRUE(WriteFile("quilsv" + std::to_string(slot) + ".zds", bytes));
    }
};

//
// Navigation.
//
static void Nothing(int) {}
// clang-format off
static MenuItem navitems[] = {
    {MI_NOTSELECTABLE, "", Nothing, 0},
    {MI_NORMAL, "", Nothing, 'a'},
    {MI_NORMAL, "", Nothing, 'b'},
    {MI_NOTSELECTABLE, "", Nothing, 'b'},
    {MI_NORMAL, "", Nothing, 'a'},
    {MI_NOTSELECTABLE, "", Nothing, 0},
};
// clang-format on
static PictureMenu navmenu = {6, navitems, nullptr, 100, 50, 0};

// Items 1, 2 and 4 of navmenu can be selected. The letter a belongs to items 1 and 4, and b to
// item 2 and the unselectable item 3, so each shortcut case has a competing match or a dead end.
TEST_F(Menus, NavigationWrapsSkipsAndFollowsShortcuts) {
    struct Case {
        int start;
        std::vector<int> keys;  // key codes, or characters for shortcuts (as negative numbers)
        int expected;
        const char *what;
    } cases[] = {
        {1, {KEY_UPARROW}, 4, "up from the first selectable item wraps to the last, skipping"},
        {4, {KEY_DOWNARROW}, 1, "down from the last wraps to the first, skipping"},
        {2, {KEY_DOWNARROW}, 4, "down skips a non-selectable item"},
        {4, {KEY_UPARROW}, 2, "up skips a non-selectable item"},
        {1, {-'a'}, 4, "a shortcut goes to the next item after the current one"},
        {4, {-'a'}, 1, "else to the first from the top"},
        {1, {-'b'}, 2, "an item that cannot be selected is not a shortcut's target"},
        {2, {-'b'}, 2, "the only match stays"},
        {1, {-'z'}, 1, "an unmatched key moves nothing"},
        {1, {KEY_DOWNARROW, KEY_DOWNARROW, KEY_DOWNARROW}, 1, "three steps go round"},
    };
    for (const Case &c : cases) {
        M_CloseMenu();
        M_OpenMenu();
        // M_SetMenu puts the cursor on the menu's lastitem, so the start has to be stored before
        // the call.
        navmenu.lastitem = int16_t(c.start);
        M_SetMenu(&navmenu);
        ASSERT_EQ(M_CurrentItem(), c.start);
        // A negative entry is sent as a character: -'a' becomes Key(KEY_A, 'a'). A positive one is
        // a bare key code with no character, so it cannot set off a shortcut.
        for (int k : c.keys) k < 0 ? Key(KEY_A, -k) : Key(k);
        EXPECT_EQ(M_CurrentItem(), c.expected) << c.what;
        EXPECT_EQ(M_CurrentPictureMenu(), &navmenu) << c.what;
    }
}

TEST_F(Menus, LastItemIsRememberedAndMovesSound) {
    M_OpenMenu();
    ASSERT_EQ(M_CurrentPictureMenu(), &MainMenu);
    Key(KEY_DOWNARROW);
    EXPECT_STREQ(LastSound(), "plats/pt1_stop");
    // The second step down leaves the cursor on item 2, the position that must survive closing and
    // reopening the menu.
    Key(KEY_DOWNARROW);
    Key(KEY_ESCAPE);
    EXPECT_FALSE(MenuActive);
    EXPECT_STREQ(LastSound(), "switches/exitbutn");
    M_OpenMenu();
    EXPECT_EQ(M_CurrentItem(), 2) << "the main menu opens at the item chosen last";

    Key(KEY_UPARROW);
    Key(KEY_ENTER);  // load: a submenu
    EXPECT_EQ(M_CurrentPictureMenu(), &LoadMenu);
    // With a submenu open, Escape goes back one level; only on the bottom menu does it close them.
    Key(KEY_ESCAPE);
    EXPECT_EQ(M_CurrentPictureMenu(), &MainMenu);
    EXPECT_EQ(M_CurrentItem(), 1) << "back on the item that opened the submenu";
}

TEST_F(Menus, EscapeOpensTheMainMenuOnTheTitleScreenAndInALevel) {
    for (int state : {RS_DEMOSCREEN, RS_LEVEL}) {
        M_CloseMenu();
        RunState = state;
        // This event goes through the queue and the dispatcher, unlike those from Key, because the
        // test is about who gets Escape while no menu is up. 27 is its ASCII code.
        Event ev = {EV_KEYDOWN, KEY_ESCAPE, 27, 27};
        D_QueueEvent(&ev);
        D_DispatchEvents();
        EXPECT_TRUE(MenuActive) << state;
        EXPECT_EQ(M_CurrentPictureMenu(), &MainMenu) << state;
        EXPECT_STREQ(LastSound(), "switches/normbutn");
    }
    // A false result means the event was not consumed. The menu is still open at this point, so
    // key-ups pass through even then.
    Event up = {EV_KEYUP, KEY_ESCAPE, 27, 27};
    EXPECT_FALSE(M_HandleEvent(&up)) << "key-up events are left to the game";
}

TEST_F(Menus, TheStackDepthIsGuarded) {
    M_OpenMenu();
    // Two menus take turns, so each call really changes the menu, and three times the stack's size
    // is asked for. Without a limit the later calls would write past the stack.
    for (int i = 0; i < 3 * MENU_STACKSIZE; i++) M_SetMenu(i & 1 ? &LoadMenu : &navmenu);
    EXPECT_LE(M_StackDepth(), MENU_STACKSIZE);
    // One Escape takes off one level, so MENU_STACKSIZE presses are enough for a full stack. The
    // bound also ends the loop if the menus fail to close.
    for (int i = 0; i < MENU_STACKSIZE && MenuActive; i++) Key(KEY_ESCAPE);
    EXPECT_FALSE(MenuActive);
    EXPECT_EQ(M_StackDepth(), 0);
}

//
// Text entry and save descriptions.
//
TEST_F(Menus, SaveDescriptionEntry) {
    // Both settings are needed before menu_save; without a game in a level the command shows a
    // message box in place of the save menu.
    UserGame = true;
    RunState = RS_LEVEL;
    WriteSave(2, std::string("MY GAME") + std::string(40, '\0'));
    C_RunCommand("menu_save");
    ASSERT_EQ(M_CurrentPictureMenu(), &SaveMenu);
    EXPECT_STREQ(M_SlotDescription(0), "empty slot");
    EXPECT_STREQ(M_SlotDescription(2), "MY GAME");

    Key(KEY_ENTER);
    ASSERT_TRUE(M_TextEntryActive());
    EXPECT_STREQ(M_SlotDescription(0), "") << "an empty slot starts empty";
    // Thirty characters against a limit of 23, which with the terminator fills the 24 bytes of a
    // description. The last seven presses must change nothing.
    for (int i = 0; i < 30; i++) Key(KEY_X, 'x');
    EXPECT_STREQ(M_SlotDescription(0), std::string(23, 'X').c_str()) << "23 characters, upper-cased";
    Key(KEY_ESCAPE);
    EXPECT_FALSE(M_TextEntryActive());
    EXPECT_STREQ(M_SlotDescription(0), "empty slot") << "Escape restores the old text";
    EXPECT_TRUE(MenuActive);

    // Digits are shortcuts to the slots, counted from one: the character 3 selects item 2. KEY_1 +
    // 2 relies on the digit key codes being consecutive.
    Key(KEY_1 + 2, '3');
    ASSERT_EQ(M_CurrentItem(), 2);
    Key(KEY_ENTER);
    Key(KEY_BACKSPACE);
    Key(KEY_BACKSPACE);
    EXPECT_STREQ(M_SlotDescription(2), "MY GA");
    // Two characters were removed, so this shows that cancelling brings back the text from before
    // the edit, not merely the empty-slot label.
    Key(KEY_ESCAPE);
    EXPECT_STREQ(M_SlotDescription(2), "MY GAME");

    Key(KEY_1, '1');
    Key(KEY_ENTER);
    // The first Enter opens the entry and the second ends it with no text. That leaves the entry
    // but keeps the menu up.
    Key(KEY_ENTER);
    EXPECT_FALSE(M_TextEntryActive());
    EXPECT_TRUE(MenuActive) << "an empty description saves nothing";
    Key(KEY_ENTER);
    // Three blanks count as text, so the save goes ahead and closes the menus; only a length of
    // zero is refused.
    Type("   ");
    Key(KEY_ENTER);
    EXPECT_FALSE(MenuActive) << "a description of blanks is saved";
}

TEST_F(Menus, SlotDescriptionsAreShownSafely) {
    std::string twentyfour = "ABCDEFGHIJKLMNOPQRSTUVWX";
    // The first 24 bytes hold no terminator, so the reader has to stop by length. Reading on would
    // show MORE DATA as part of the name.
    WriteSave(1, twentyfour + "MORE DATA AFTER IT");
    // The escape is the 24th and last byte of the description. A colour escape takes the character
    // after it as its colour, so one left at the end would make the text drawing read past the
    // string.
    WriteSave(3, std::string(23, 'B') + char(TEXTCOLOR_ESCAPE) + std::string(20, '\0'));
    // A file of five bytes, shorter than the description field, must still give a terminated
    // string.
    WriteSave(4, "SHORT");
    C_RunCommand("menu_load");
    ASSERT_EQ(M_CurrentPictureMenu(), &LoadMenu);
    EXPECT_EQ(std::string(M_SlotDescription(1)), twentyfour) << "24 bytes, unterminated";
    EXPECT_EQ(std::string(M_SlotDescription(3)), std::string(23, 'B')) << "no escape left hanging";
    EXPECT_STREQ(M_SlotDescription(4), "SHORT");
    EXPECT_STREQ(M_SlotDescription(5), "empty slot");
    EXPECT_EQ(LoadMenu.items[5].status, MI_EMPTY);
    // Nothing is checked after this call; it runs the drawing code over the odd descriptions,
    // which must not bring the program down.
    M_Draw();

    Key(KEY_1 + 5, '6');
    ASSERT_EQ(M_CurrentItem(), 5) << "an empty slot can be selected";
    Key(KEY_ENTER);
    EXPECT_TRUE(MenuActive) << "an empty load slot ignores Enter";
    EXPECT_EQ(M_CurrentPictureMenu(), &LoadMenu);
    Key(KEY_1 + 4, '5');
    Key(KEY_ENTER);
    // Only the menu's side is checked here: the choice is accepted and the menus close. Whether
    // five bytes make a loadable game is not looked at.
    EXPECT_FALSE(MenuActive) << "a slot with a file loads and closes the menus";

    UserGame = true;
    RunState = RS_LEVEL;
    C_RunCommand("menu_save");
    // Slot 5 still has no file. In the load menu that made Enter do nothing, while here it starts
    // the description.
    Key(KEY_1 + 5, '6');
    Key(KEY_ENTER);
    EXPECT_TRUE(M_TextEntryActive()) << "save slots stay selectable";
}

TEST_F(Menus, SavingNeedsAGameInALevel) {
    C_RunCommand("menu_save");
    ASSERT_NE(M_MessageBoxText(), nullptr);
    EXPECT_EQ(std::string(M_MessageBoxText()), P_Message(MSG_SAVEDEAD));
    Key(KEY_Q, 'q');
    EXPECT_EQ(M_MessageBoxText(), nullptr) << "any key closes a box without a question";
    EXPECT_TRUE(MenuActive) << "the menus stay as they were";
}

TEST_F(Menus, QuickSavePromptTakesTheDescriptionAsText) {
    UserGame = true;
    RunState = RS_LEVEL;
    C_RunCommand("quicksave");
    ASSERT_EQ(M_CurrentPictureMenu(), &SaveMenu) << "no slot yet: the save menu";
    // The value -2 marks that quicksave has no slot yet and that the next slot saved to becomes
    // the quicksave slot. Saving to slot 0 below turns it into 0.
    EXPECT_EQ(M_QuickSaveSlot(), -2);
    Key(KEY_ENTER);
    Type("x");
    Key(KEY_ENTER);
    EXPECT_EQ(M_QuickSaveSlot(), 0) << "the next save chose the slot";
    EXPECT_FALSE(MenuActive);

    // The file is rewritten with printf conversions as its description. If the prompt were built
    // by using the description as part of a format, these would be expanded or read missing
    // arguments, so the text must come out unchanged between its quotes.
    WriteSave(0, std::string("%s %n %d") + std::string(30, '\0'));
    C_RunCommand("quicksave");
    ASSERT_NE(M_MessageBoxText(), nullptr);
    std::string text = M_MessageBoxText();
    EXPECT_NE(text.find("'%s %n %d'"), std::string::npos) << text;
    // A box with a question stays up on other keys, unlike the plain message in
    // SavingNeedsAGameInALevel, which any key closes.
    Key(KEY_A, 'a');
    EXPECT_NE(M_MessageBoxText(), nullptr) << "a question takes only y, n, space and Escape";
    Key(KEY_N, 'n');
    EXPECT_EQ(M_MessageBoxText(), nullptr);
}

TEST_F(Menus, QuitAsksWithAQuitMessage) {
    C_RunCommand("menu_quit");
    ASSERT_NE(M_MessageBoxText(), nullptr);
    std::string text = M_MessageBoxText();
    // The quit message itself may vary, so only the fixed ending and the blank line before it are
    // checked.
    EXPECT_EQ(text.substr(text.size() - strlen(P_Message(MSG_DOSY))), P_Message(MSG_DOSY));
    EXPECT_NE(text.find("\n\n"), std::string::npos);
    M_Draw();
    Key(KEY_ESCAPE);
    EXPECT_EQ(M_MessageBoxText(), nullptr);
}

//
// Option menus.
//
TEST_F(Menus, SlidersStepAndClamp) {
    C_RunCommand("menu_options");
    ASSERT_EQ(M_CurrentOptionMenu(), &OptionsMenu);
    struct Case {
        const char *label, *cvar, *start;
        std::vector<int> keys;
        const char *expected;
    } cases[] = {
        {"Sound volume", "snd_sfxvolume", "14", {KEY_RIGHTARROW, KEY_RIGHTARROW}, "15"},
        {"Sound volume", "snd_sfxvolume", "15", {KEY_LEFTARROW}, "14"},
        {"Sound volume", "snd_sfxvolume", "1", {KEY_LEFTARROW, KEY_LEFTARROW}, "0"},
        {"Mouse speed", "mouse_sensitivity", "0.6", {KEY_LEFTARROW, KEY_LEFTARROW}, "0.5"},
        {"Mouse speed", "mouse_sensitivity", "1", {KEY_RIGHTARROW, KEY_RIGHTARROW, KEY_RIGHTARROW}, "1.3"},
        {"MIDI music volume", "snd_midivolume", "0.95", {KEY_RIGHTARROW, KEY_RIGHTARROW}, "1"},
        {"MOD music volume", "snd_musicvolume", "64", {KEY_RIGHTARROW}, "64"},
    };
    for (const Case &c : cases) {
        GoTo(c.label);
        // The cvar is set after the cursor is on the item, and each key press works from the
        // cvar's current value, so the cases don't depend on one another. From 14, two steps right
        // reach 15 and are held there; from 0.95, a step that would pass 1 gives 1.
        C_AssignCVar(c.cvar, c.start);
        for (int k : c.keys) Key(k);
        // Comparing text also checks that repeated tenths print cleanly: three steps from 1 must
        // read 1.3, without the tail of a binary fraction.
        EXPECT_EQ(CVarText(c.cvar), c.expected) << c.label << " from " << c.start;
    }
    // The last key press left the music volume at its limit of 64, and the slider sound is
    // expected all the same.
    EXPECT_STREQ(LastSound(), "plats/pt1_mid");
    M_Draw();

    C_RunCommand("menu_display");
    GoTo("Brightness");
    C_AssignCVar("gamma", "1");
    Key(KEY_RIGHTARROW);
    EXPECT_EQ(CVarText("gamma"), "1.1");
}

// The crosshair list runs from 0 to 8. A value outside it, such as 42, steps as if it were 8:
// right wraps to 0 and left goes to 7. Enter steps forward like the right arrow.
TEST_F(Menus, ValueListsStepWrapAndTakeUnknownValuesAsTheLast) {
    C_RunCommand("menu_display");
    GoTo("Crosshair");
    struct Case {
        const char *start;
        int key;
        const char *expected, *name;
    } cases[] = {
        {"0", KEY_RIGHTARROW, "1", "Cross 1"},  {"8", KEY_RIGHTARROW, "0", "None"},
        {"0", KEY_LEFTARROW, "8", "Big Thing"}, {"42", KEY_RIGHTARROW, "0", "None"},
        {"42", KEY_LEFTARROW, "7", "Angle"},    {"3", KEY_ENTER, "4", "Diamond"},
    };
    for (const Case &c : cases) {
        C_AssignCVar("crosshair", c.start);
        Key(c.key);
        EXPECT_EQ(CVarText("crosshair"), c.expected) << c.start;
        EXPECT_EQ(ValueText(), c.name) << c.start;
    }
    C_AssignCVar("crosshair", "42");
    // For display an unlisted value is not taken as the last one; it shows as Unknown until a key
    // press moves it into the list.
    EXPECT_EQ(ValueText(), "Unknown");
    M_Draw();

    GoTo("Standard map colors");
    C_AssignCVar("am_usecustomcolors", "0");
    // The label asks the opposite of what the cvar stores, so 0 has to read Yes.
    EXPECT_EQ(ValueText(), "Yes");
}

TEST_F(Menus, FlagItemsToggleTheirBitAndInvertTheirMeaning) {
    C_RunCommand("menu_gameplay");
    ASSERT_EQ(M_CurrentOptionMenu(), &GameplayMenu);
    struct Case {
        const char *label;
        uint32_t mask;
        // True where a set bit forbids what the label allows. Allow jump reads On with flags 0,
        // and Enter sets 0x10000, stored as 65536, and turns it to Off.
        bool inverted;
    } cases[] = {
        {"Falling damage", 0x8, false},     {"Weapons stay (DM)", 0x4, false},
        {"Allow powerups (DM)", 0x2, true}, {"Allow health (DM)", 0x1, true},
        {"Allow armor (DM)", 0x200, true},  {"Same map (DM)", 0x40, false},
        {"Allow exit (DM)", 0x400, true},   {"Infinite ammo", 0x800, false},
        {"Allow jump", 0x10000, true},      {"Allow freelook", 0x20000, true},
        {"Friendly fire", 0x10, true},      {"Fast monsters", 0x8000, false},
    };
    for (const Case &c : cases) {
        // Starting from zero means the cvar must equal the mask alone afterwards, so a wrong or
        // additional bit is noticed.
        C_AssignCVar("dmflags", "0");
        GoTo(c.label);
        EXPECT_EQ(ValueText(), c.inverted ? "On" : "Off") << c.label;
        Key(KEY_ENTER);
        EXPECT_EQ(CVarText("dmflags"), std::to_string(c.mask)) << c.label;
        EXPECT_EQ(ValueText(), c.inverted ? "Off" : "On") << c.label;
    }
    // 9 is 8 + 1; toggling falling damage takes away the 8 and must leave the 1.
    C_AssignCVar("dmflags", "9");
    GoTo("Falling damage");
    Key(KEY_ENTER);
    EXPECT_EQ(CVarText("dmflags"), "1") << "the other bits stay";
    M_Draw();
}

TEST_F(Menus, DmflagsStayDuringDemoPlayback) {
    C_RunCommand("menu_gameplay");
    GoTo("Infinite ammo");
    C_AssignCVar("dmflags", "4");
    // Playback depends on the rules the demo was recorded with, so Enter must leave the flags
    // alone. Once the flag is cleared, the same key on the same item gives 4 + 0x800 = 2052, which
    // shows that playback alone held it back.
    DemoPlayback = true;
    Key(KEY_ENTER);
    EXPECT_EQ(CVarText("dmflags"), "4");
    DemoPlayback = false;
    Key(KEY_ENTER);
    EXPECT_EQ(CVarText("dmflags"), "2052");
}

TEST_F(Menus, KeyBindingItemsCaptureAndClear) {
    C_RunCommand("menu_keys");
    ASSERT_EQ(M_CurrentOptionMenu(), &ControlsMenu);
    GoTo("Attack");
    // The binding is made while the menu is already open, and the item shows it at once.
    C_SetBinding(KEY_CTRL, "+attack");
    EXPECT_EQ(ValueText(), "ctrl");
    Key(KEY_ENTER);
    EXPECT_TRUE(M_CapturingKey());
    // While a key is being captured, the prompt takes the place of the first item's label,
    // whichever item is being bound.
    EXPECT_STREQ(ControlsMenu.items[0].label, "Press new key for control or ESC to cancel");
    Key(KEY_K, 'k');
    EXPECT_FALSE(M_CapturingKey());
    EXPECT_STREQ(C_GetBinding(KEY_K), "+attack");
    // The new key is added to the old one and does not replace it.
    EXPECT_EQ(ValueText(), "ctrl or k");
    Key(KEY_ENTER);
    Key(KEY_ESCAPE);
    EXPECT_FALSE(M_CapturingKey());
    EXPECT_EQ(M_CurrentOptionMenu(), &ControlsMenu) << "Escape cancels the capture only";
    EXPECT_EQ(C_GetBinding(KEY_ESCAPE), nullptr);
    // Backspace removes both keys of the command, ctrl and k; the empty value text covers k as
    // well.
    Key(KEY_BACKSPACE);
    EXPECT_EQ(ValueText(), "");
    EXPECT_EQ(C_GetBinding(KEY_CTRL), nullptr);
    M_Draw();
}

//
// Player set-up.
//
TEST_F(Menus, AutoaimSteps) {
    C_RunCommand("menu_player");
    ASSERT_EQ(M_CurrentPictureMenu(), &PlayerSetupMenu);
    Key(KEY_A, 'a');
    ASSERT_EQ(M_CurrentItem(), 7);
    struct Case {
        const char *start;
        int key;
        const char *expected;
    } cases[] = {
        {"3", KEY_RIGHTARROW, "5000"},  {"5000", KEY_RIGHTARROW, "5000"},
        {"5000", KEY_LEFTARROW, "3"},   {"0", KEY_LEFTARROW, "0"},
        {"0", KEY_RIGHTARROW, "0.25"},  {"0.3", KEY_RIGHTARROW, "0.5"},
        {"0.3", KEY_LEFTARROW, "0.25"}, {"1", KEY_ENTER, "2"},
    };
    for (const Case &c : cases) {
        C_AssignCVar("autoaim", c.start);
        Key(c.key);
        EXPECT_EQ(CVarText("autoaim"), c.expected) << c.start;
    }
}

TEST_F(Menus, PlayerNameIsAssignedToItsCVarDirectly) {
    C_RunCommand("menu_player");
    Key(KEY_ENTER);
    ASSERT_TRUE(M_TextEntryActive());
    // More presses than a name has characters, so the text is empty whatever the default name was;
    // backspace on empty text does nothing.
    for (int i = 0; i < 20; i++) Key(KEY_BACKSPACE);
    Key(KEY_A, 'a');
    // Text entry takes the shifted character, the double quote. Together with the semicolon below
    // it would break up a console command, so both arriving intact shows that the name is not set
    // by running one.
    Key(KEY_APOSTROPHE, '\'', '"');
    Key(KEY_B, 'b');
    Key(KEY_SEMICOLON, ';');
    Key(KEY_ENTER);
    EXPECT_EQ(CVarText("name"), "A\"B;");
    Key(KEY_T, 't');
    Key(KEY_ENTER);
    for (int i = 0; i < 20; i++) Key(KEY_R, 'r');
    Key(KEY_ENTER);
    EXPECT_EQ(CVarText("team"), std::string(15, 'R')) << "15 characters";

    // The components are hexadecimal. Green falls from 10 to 00 in one step, and a step of that
    // size would take red from f8, or 248, past 255, so it stops at ff.
    C_AssignCVar("color", "f8 10 00");
    Key(KEY_R, 'r');
    Key(KEY_RIGHTARROW);
    Key(KEY_G, 'g');
    Key(KEY_LEFTARROW);
    EXPECT_EQ(CVarText("color"), "ff 00 00") << "held within 0..255";
    Key(KEY_E, 'e');
    C_AssignCVar("gender", "male");
    // The gender list wraps: left from male, its first value, gives cyborg.
    Key(KEY_LEFTARROW);
    EXPECT_EQ(CVarText("gender"), "cyborg");
    M_Draw();
}

TEST_F(Menus, PlayerSetupHoldsTheTitleCycle) {
    C_RunCommand("menu_player");
    EXPECT_TRUE(PlayerSetupMenuOpen);
    Key(KEY_ESCAPE);
    // The flag has to fall when the menu is left, or the title screens would stay held up.
    EXPECT_FALSE(PlayerSetupMenuOpen);
}

TEST(MenuProgram, PlayerSetupEndsTheDemoBeingPlayed) {
    std::string dir = MakeTempDir();
    // The configuration goes into the temporary directory, so the runs neither read nor change the
    // user's own. All three share it, which is how playback finds rec.lmp.
    std::vector<std::string> base = {"-iwad", DataPath("sample.wad"), "-config", dir + "/velka.cfg"};
    std::vector<std::string> record = base;
    record.insert(record.end(), {"-record", "rec", "-warp", "1", "+wait", "60", "+quit"});
    ASSERT_EQ(RunVelka(record, 60, dir).status, 0);
    // Both runs wait 10 and then 5, well short of the 60 recorded. The run without the menu shows
    // that the demo does not end by itself in that time, so the message in the other one comes
    // from menu_player.
    for (bool setup : {false, true}) {
        std::vector<std::string> play = base;
        play.insert(play.end(), {"-playdemo", "rec.lmp", "+wait", "10"});
        if (setup) play.push_back("+menu_player");
        play.insert(play.end(), {"+wait", "5", "+quit"});
        RunResult r = RunVelka(play, 60, dir);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("Demo ended.") != std::string::npos, setup) << r.output;
    }
}

TEST_F(Menus, TheFireDrawsNoGameRandomNumbers) {
    std::vector<uint32_t> before;
    for (int i = 0; i < 60; i++) before.push_back(M_RandomStreamState(i));
    // The call counts are compared as well as the stream states, so a draw is noticed even if it
    // leaves a state looking the same. Game random numbers must stay in step for demos, so the
    // menu's fire may not use them.
    int zero = M_RandomCallsStreamZero(), others = M_RandomCallsOtherStreams();
    C_RunCommand("menu_player");
    // Ticking and drawing both run, so a draw from either side of the animation would show.
    for (int t = 0; t < 200; t++) {
        M_Tick();
        M_Draw();
    }
    for (int i = 0; i < 60; i++) EXPECT_EQ(M_RandomStreamState(i), before[i]) << "stream " << i;
    EXPECT_EQ(M_RandomCallsStreamZero(), zero);
    EXPECT_EQ(M_RandomCallsOtherStreams(), others);
    M_CloseMenu();
}

//
// Commands.
//
TEST_F(Menus, BumpGammaAndToggleMessages) {
    C_AssignCVar("gamma", "1");
    C_RunCommand("bumpgamma");
    EXPECT_EQ(CVarText("gamma"), "1.1");
    // At 3, the top of the range, the next bump starts again at 1.
    C_AssignCVar("gamma", "3");
    C_RunCommand("bumpgamma");
    EXPECT_EQ(CVarText("gamma"), "1");

    C_AssignCVar("show_messages", "1");
    std::string out = ConsoleOutput("togglemessages");
    EXPECT_EQ(CVarText("show_messages"), "0");
    EXPECT_NE(out.find("Messages OFF"), std::string::npos) << out;
    out = ConsoleOutput("togglemessages");
    EXPECT_EQ(CVarText("show_messages"), "1");
    EXPECT_NE(out.find("Messages ON"), std::string::npos) << out;
}

TEST_F(Menus, EveryMenuCommandOpensItsMenu) {
    struct Case {
        const char *command;
        // Exactly one of the two pointers is set in each case. The null one is compared too, so a
        // picture menu must not also report an option menu.
        const PictureMenu *picture;
        const OptionMenu *option;
    } cases[] = {
        {"menu_main", &MainMenu, nullptr},          {"menu_load", &LoadMenu, nullptr},
        {"menu_help", &ReadThisMenu1, nullptr},     {"menu_game", &EpisodeMenu, nullptr},
        {"menu_player", &PlayerSetupMenu, nullptr}, {"menu_options", nullptr, &OptionsMenu},
        {"menu_display", nullptr, &DisplayMenu},    {"menu_keys", nullptr, &ControlsMenu},
        {"menu_gameplay", nullptr, &GameplayMenu},  {"menu_video", nullptr, &VideoModesMenu},
    };
    for (const Case &c : cases) {
        // Closing first makes each command open its menu from nothing, not on top of the one
        // before.
        M_CloseMenu();
        C_RunCommand(c.command);
        EXPECT_TRUE(MenuActive) << c.command;
        EXPECT_EQ(M_CurrentPictureMenu(), c.picture) << c.command;
        EXPECT_EQ(M_CurrentOptionMenu(), c.option) << c.command;
        EXPECT_STREQ(LastSound(), "switches/normbutn") << c.command;
        M_Draw();
    }
}

TEST_F(Menus, MenuMainSwitchesBackFromAnyMenu) {
    C_RunCommand("menu_keys");
    C_RunCommand("menu_main");
    EXPECT_EQ(M_CurrentPictureMenu(), &MainMenu);
    // A depth of one shows that menu_main starts the stack afresh; pushed on top of the key menu,
    // it would need two Escapes to close.
    EXPECT_EQ(M_StackDepth(), 1);
}

TEST_F(Menus, NewGameGoesThroughEpisodeAndSkill) {
    C_RunCommand("menu_game");
    ASSERT_EQ(M_CurrentPictureMenu(), &EpisodeMenu);
    Key(KEY_ENTER);
    ASSERT_EQ(M_CurrentPictureMenu(), &SkillMenu);
    EXPECT_EQ(M_CurrentItem(), 2) << "the skill menu starts on its middle item";
    // The same letter has two roles: here it is the shortcut to nightmare, and below, with the box
    // open, it answers no.
    Key(KEY_N, 'n');
    Key(KEY_ENTER);
    ASSERT_NE(M_MessageBoxText(), nullptr) << "nightmare asks first";
    Key(KEY_N, 'n');
    EXPECT_EQ(PendingAction, GA_NOTHING);
    // Refusing leaves the skill menu on nightmare. The item above it starts the game without
    // asking, and its index 3 ends up in the skill cvar.
    Key(KEY_UPARROW);
    Key(KEY_ENTER);
    EXPECT_EQ(PendingAction, GA_NEWGAME);
    EXPECT_EQ(CVarText("skill"), "3");
    EXPECT_FALSE(MenuActive);
}

//
// The main menu as the running program shows it.
//
// The pixels a picture covers, drawn on two canvases with different backgrounds: where both agree.
static void PicturePixels(const char *name, std::vector<int> *pixels, int *width, int *height) {
    const Patch *p = V_CachePatchName(name, PU_CACHE);
    ASSERT_NE(p, nullptr) << name;
    *width = p->width;
    *height = p->height;
    Canvas a = {}, b = {};
    ASSERT_TRUE(V_AllocCanvas(&a, p->width, p->height, 8));
    ASSERT_TRUE(V_AllocCanvas(&b, p->width, p->height, 8));
    V_LockCanvas(&a);
    V_LockCanvas(&b);
    // A transparent pixel keeps 0 on one canvas and 255 on the other and so differs. A drawn one
    // is the same on both, even if its own colour is 0 or 255.
    V_FillArea(0, 0, p->width, p->height, &a, 0);
    V_FillArea(0, 0, p->width, p->height, &b, 255);
    // Drawing subtracts the patch's offsets from the position, so passing them in puts its top
    // left corner at 0, 0 whatever they are.
    V_DrawWrapper(DM_NORMAL, p->leftoffset, p->topoffset, &a, p);
    V_DrawWrapper(DM_NORMAL, p->leftoffset, p->topoffset, &b, p);
    pixels->assign(size_t(p->width) * p->height, -1);
    for (int y = 0; y < p->height; y++)
        for (int x = 0; x < p->width; x++)
            if (a.buffer[y * a.pitch + x] == b.buffer[y * b.pitch + x])
                (*pixels)[size_t(y) * p->width + x] = a.buffer[y * a.pitch + x];
    V_UnlockCanvas(&a);
    V_UnlockCanvas(&b);
    V_FreeCanvas(&a);
    V_FreeCanvas(&b);
}

// The 320x200 pixels of a headless run's PCX screenshot taken after the commands.
static std::vector<byte> Shot(const std::vector<std::string> &commands) {
    // A directory for each run keeps the configuration and the shot apart from those of other
    // runs.
    std::string dir = MakeTempDir(), shot = dir + "/shot.pcx";
    std::vector<std::string> args = {"-iwad", DataPath("sample.wad"), "-config", dir + "/velka.cfg"};
    args.insert(args.end(), commands.begin(), commands.end());
    // Commands run in order, so the caller's come first, then the shot, then quit.
    args.insert(args.end(), {"+screenshot", shot, "+quit"});
    RunResult r = RunVelka(args, 60, dir);
    // ASSERT cannot be used in a function that returns a value, so a failed run is only recorded
    // here and the callers check the size before they index the pixels.
    EXPECT_EQ(r.status, 0) << r.output;
    int width = 0, height = 0;
    std::vector<byte> pixels = ReadShot(shot, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    return pixels;
}

// Lookups in this process must find the same lumps as the program did, or the comparison would be
// with the wrong pictures.
static bool StartWithGameFiles() {
    // The files in the program's order: the holiday file's lumps override the others.
    return StartEngine({.files = {DataPath("velka.wad"), DataPath("sample.wad"), DataPath("QUIL00.wad")},
                        .palette = true,
                        .width = 320,
                        .height = 200});
}

// How many of a picture's pixels at (x, y) the shot shows, of how many it covers.
static void Compare(const std::vector<byte> &pixels, const char *name, int x0, int y0, int *same, int *total,
                    std::vector<bool> *covered = nullptr) {
    // If the picture cannot be read, the sizes stay 0 and both counts come out 0. Callers
    // therefore also require a minimum total, as 0 of 0 would otherwise pass for a match.
    std::vector<int> pp;
    int w = 0, h = 0;
    PicturePixels(name, &pp, &w, &h);
    *same = *total = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int v = pp[size_t(y) * w + x], sx = x0 + x, sy = y0 + y;
            // Leaves out transparent pixels and those past the right or bottom edge. The left and
            // top are not tested, so x0 and y0 must not be negative.
            if (v < 0 || sx >= 320 || sy >= 200) continue;
            // Marks are only added, so one map of 320 * 200 entries can gather several pictures. A
            // pixel is marked even when it does not match.
            if (covered) (*covered)[sy * 320 + sx] = true;
            *same += pixels[sy * 320 + sx] == v;
            (*total)++;
        }
}

TEST(MenuShot, ThePausePictureTopsThePausedView) {
    // The first wait lets the map start before the pause, the second lets the paused view be drawn
    // before the shot.
    std::vector<byte> pixels = Shot({"+map", "MAP01", "+wait", "3", "+pause", "+wait", "10"});
    ASSERT_EQ(pixels.size(), 320u * 200);
    ASSERT_TRUE(StartWithGameFiles());
    const Patch *pause = V_CachePatchName("M_PAUSE", PU_CACHE);
    ASSERT_NE(pause, nullptr);
    int same, total;
    // The picture is centred across the 320 columns, with its top at row 4.
    Compare(pixels, "M_PAUSE", (320 - pause->width) / 2, 4, &same, &total);
    EXPECT_GT(total, 50);
    EXPECT_EQ(same, total);
}

TEST(MenuShot, MainMenuShowsTheTitlePictureAndTheItems) {
    std::vector<byte> pixels = Shot({"+menu_main", "+wait", "5"});
    ASSERT_EQ(pixels.size(), 320u * 200);
    ASSERT_TRUE(StartWithGameFiles());
    // The sample is a 32-map game: no read-this item, the rest 8 pixels lower.
    struct Picture {
        const char *name;
        // The items are 16 rows apart from 72 to 152. The skull belongs to the first item, 32
        // pixels to its left and 5 above.
        int x, y;
    } pictures[] = {
        {"M_KRAG", 94, 2},     {"M_NGAME", 97, 72},   {"M_LOADG", 97, 88},  {"M_SAVEG", 97, 104},
        {"M_OPTION", 97, 120}, {"M_PSETUP", 97, 136}, {"M_QUITG", 97, 152}, {"M_SKULL1", 65, 67},
    };
    std::vector<bool> covered(320 * 200);
    for (const Picture &pic : pictures) {
        int same, total;
        Compare(pixels, pic.name, pic.x, pic.y, &same, &total, &covered);
        EXPECT_GT(total, 20) << pic.name;
        EXPECT_EQ(same, total) << pic.name;
    }
    // Elsewhere the title page shows through.
    std::vector<int> title;
    int tw = 0, th = 0;
    PicturePixels("TITLEPIC", &title, &tw, &th);
    // The loop below uses one index for both pictures, which works only if the title is as wide as
    // the screen.
    ASSERT_EQ(tw, 320);
    int same = 0, total = 0;
    // The first 184 rows are compared, leaving out the bottom 16 and whatever the menu pictures
    // cover.
    for (int i = 0; i < 320 * 184; i++) {
        if (covered[i]) continue;
        same += pixels[i] == title[i];
        total++;
    }
    // More than 99 in 100 must match: of 50000 pixels, at least 49501. The menu pictures above had
    // to match exactly.
    EXPECT_GT(same, total * 99 / 100) << same << " of " << total;
}
