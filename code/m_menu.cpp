// m_menu: the picture menus with the skull cursor, the menu stack, message boxes, text entry, the
// player set-up screen with its preview and fire, the menu commands, gamma and message toggling.
#include "m_menu.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "c_console.h"
#include "c_cvars.h"
#include "d_iwad.h"
#include "d_keys.h"
#include "d_player.h"
#include "d_title.h"
#include "hu_font.h"
#include "g_demo.h"
#include "g_level.h"
#include "g_save.h"
#include "i_input.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_options.h"
#include "p_info.h"
#include "r_data.h"
#include "r_main.h"
#include "r_skins.h"
#include "s_sound.h"
#include "v_palette.h"
#include "v_text.h"
#include "v_video.h"
#include "z_zone.h"

// Keeps a stack of picture and option menus, shows the top one and turns key presses into menu
// actions. M_HandleEvent passes a key to the option menu, the text entry, the message box or the
// picture menu. Item routines then push another menu, open a box whose answer routine runs later,
// begin a text entry, or request a game and close the menus. M_Tick drives the blinking and the
// player preview. currentitem belongs to the top menu; the menus below keep theirs in lastitem.
// M_Init fills the main menu's items, so it must run before that menu is shown.
#define LINEHEIGHT 16
#define SKULLTICS 8

// The menu stack: picture or option menus.
struct StackEntry {
    // One of the two is set and the other is null, which tells the kind of menu.
    PictureMenu *picture;
    OptionMenu *option;
};
static StackEntry stack[MENU_STACKSIZE];
static int stackdepth;
static int currentitem;
static int skullframe;
static int skulltics = SKULLTICS;

// The message box.
static bool boxshown;
static std::string boxtext;
// Called with the answer once the box is closed; null for a box that just informs.
static void (*boxroutine)(int answer);
static bool boxyesno;
static bool boxmenuactive;  // MenuActive before the box opened

// Text entry into a save description, the player's name or team.
enum { ENTRY_SAVE, ENTRY_NAME, ENTRY_TEAM };
static bool entryactive;
static int entrytarget;
// Has a meaning for ENTRY_SAVE; the name and team entries pass 0.
static int entryslot;
static int entrymax;
// Shown by both the load and the save menu, and edited in place while a description is typed.
static char savedescs[MENU_SAVESLOTS][MENU_DESCRIPTIONSIZE + 1];
static char nametext[MAXPLAYERNAME], teamtext[MAXPLAYERNAME];
// The text as it was when the entry began, put back when Escape ends it.
static char oldtext[MENU_DESCRIPTIONSIZE + 1];

// The slot that quick save and quick load use: -1 when none is chosen, -2 when the next save made
// from the menu is to set it.
static int quicksaveslot = -1;
static bool devparm;  // -devparm: F1 takes a screenshot
// Counts from 0; M_StartGame adds one for the map name.
static int chosenepisode;

// The player set-up screen: the fire canvas behind the preview and the preview's state.
#define FIREWIDTH 72
#define FIREHEIGHT 77
// Heat values 0 to 255, row by row from the top. Allocated by M_PlayerSetup and freed when the
// menus close, so it is null at other times.
static byte *fire;
// The palette index for each heat value divided by 8.
static byte fireramp[32];
static bool firerampbuilt;
static int previewstate, previewtics;

// The fire's own random numbers: they depend on how long a person looks at the menu, so they
// never come from the game's streams.
static uint32_t fireseed = 0x2545f491u;
static int M_FireRandom() {
    fireseed = fireseed * 1103515245u + 12345u;
    // Takes bits 16 to 23, a value from 0 to 255. The lowest bits of a generator of this kind
    // repeat after very few steps.
    return int(fireseed >> 16) & 0xff;
}

static void M_Sound(const char *name) { S_PlaySound(nullptr, CHAN_VOICE, name, 1, ATTN_NONE); }

// Null for an empty stack and also when the top is an option menu, so callers can use it to test
// the kind.
static PictureMenu *M_TopPicture() { return stackdepth ? stack[stackdepth - 1].picture : nullptr; }
static OptionMenu *M_TopOption() { return stackdepth ? stack[stackdepth - 1].option : nullptr; }

//
// The stack.
//
// Keeps the current item of the menu being left, then pushes; a full stack has its top replaced.
static void M_Push(PictureMenu *picture, OptionMenu *option) {
    if (PictureMenu *p = M_TopPicture()) p->lastitem = int16_t(currentitem);
    if (OptionMenu *o = M_TopOption()) o->lastitem = currentitem;
    // The item of the menu being replaced was stored just above, but the menu itself is no longer
    // on the way back.
    if (stackdepth == MENU_STACKSIZE) stackdepth--;
    stack[stackdepth++] = {picture, option};
    // Follows the top of the stack, so M_PopMenu and M_CloseMenu update it too.
    PlayerSetupMenuOpen = picture == &PlayerSetupMenu;
}

void M_SetMenu(PictureMenu *menu) {
    M_Push(menu, nullptr);
    // Set after M_Push, which still needs the old menu's currentitem. The range check covers a
    // remembered item that lies past the end of a list M_LayOutMenus has shortened.
    currentitem = menu->lastitem >= 0 && menu->lastitem < menu->numitems ? menu->lastitem : 0;
}

void M_SetOptionMenu(OptionMenu *menu) {
    M_Push(nullptr, menu);
    currentitem =
        M_FirstOptionItem(menu, menu->lastitem >= 0 && menu->lastitem < menu->numitems ? menu->lastitem : 0);
}

static void M_EndTextEntry() { entryactive = false; }

// With a menu already active this changes nothing, so a menu command pushes its menu on top of the
// present stack and Escape leads back to where the player was.
void M_OpenMenu() {
    if (MenuActive) return;
    MenuActive = true;
    stackdepth = 0;
    M_SetMenu(&MainMenu);
    C_CloseConsole();
    I_FreeCursor();
}

// Drops the whole stack at once, whatever its depth, and ends a text entry or key capture so that
// neither takes keys after the menus are gone. The top menu's currentitem is not stored here; the
// key handlers do that before they call a routine that may close the menus.
void M_CloseMenu() {
    free(fire);
    fire = nullptr;
    stackdepth = 0;
    PlayerSetupMenuOpen = false;
    MenuActive = false;
    M_EndTextEntry();
    M_EndKeyCapture();
    C_CloseConsole();
    I_CaptureCursor();
    // With a reduced view the menu may have been drawn over the border around it, which then has
    // to be painted again.
    if (RunState == RS_LEVEL && R_ViewReduced()) R_RedrawBorder();
}

// Goes back one menu, or closes the menus when the last one is left; the two cases have different
// sounds. The caller stores the current item first if it is to be remembered, because currentitem
// is overwritten with that of the menu below.
void M_PopMenu() {
    M_EndTextEntry();
    if (stackdepth < 2) {
        M_CloseMenu();
        M_Sound("switches/exitbutn");
        return;
    }
    stackdepth--;
    PlayerSetupMenuOpen = M_TopPicture() == &PlayerSetupMenu;
    if (PictureMenu *p = M_TopPicture()) currentitem = p->lastitem;
    else currentitem = M_FirstOptionItem(M_TopOption(), M_TopOption()->lastitem);
    M_Sound("switches/normbutn");
}

// The menus opened if they are not, with the opening sound (every menu command starts so).
static void M_Activate() {
    M_OpenMenu();
    M_Sound("switches/normbutn");
}

//
// Message boxes.
//
void M_OpenMessageBox(const char *text, void (*routine)(int answer), bool needsyesno) {
    // Remembered so that M_BoxKey can put it back: a box opened during play returns to play, one
    // opened from a menu returns to the menu.
    boxmenuactive = MenuActive;
    MenuActive = true;
    boxshown = true;
    // Copied, since callers pass text from local buffers and temporary strings.
    boxtext = text ? text : "";
    boxroutine = routine;
    boxyesno = needsyesno;
}

// A table text with its first "%s" replaced by arg; nothing else in it is read as a format.
static std::string M_Substitute(const char *text, const char *arg) {
    std::string s = text;
    size_t at = s.find("%s");
    // Replaces the two characters of "%s"; a text without it comes back unchanged.
    if (at != std::string::npos) s.replace(at, 2, arg);
    return s;
}

//
// Save descriptions.
//
// The first 24 bytes of a slot's savegame, shown safely: terminated, with no colour escape left
// hanging at the end. False when the file cannot be read.
static bool M_ReadDescription(int slot, char *out) {
    FILE *f = fopen(G_SaveFileName(slot), "rb");
    if (!f) return false;
    // Clears all of out, which must hold MENU_DESCRIPTIONSIZE + 1 bytes, so a file shorter than a
    // description still gives a terminated text.
    memset(out, 0, MENU_DESCRIPTIONSIZE + 1);
    size_t got = fread(out, 1, MENU_DESCRIPTIONSIZE, f);
    fclose(f);
    out[got] = 0;
    size_t length = strlen(out);
    // An escape as the last character would take whatever is drawn after it, such as the blinking
    // '_', for its colour code.
    if (length && byte(out[length - 1]) == TEXTCOLOR_ESCAPE) out[length - 1] = 0;
    return true;
}

// Reads all slots again each time, so the list matches the files on disk. A slot that cannot be
// read shows the "empty" text and gets MI_EMPTY in the load menu, which M_ChooseItem refuses; in
// the save menu it can still be chosen.
static void M_ReadSaveDescriptions() {
    for (int i = 0; i < MENU_SAVESLOTS; i++) {
        bool present = M_ReadDescription(i, savedescs[i]);
        if (!present) snprintf(savedescs[i], sizeof savedescs[i], "%s", P_Message(MSG_EMPTYSTRING));
        LoadMenu.items[i].status = present ? MI_NORMAL : MI_EMPTY;
        SaveMenu.items[i].status = MI_NORMAL;
    }
}

const char *M_SlotDescription(int slot) { return slot >= 0 && slot < MENU_SAVESLOTS ? savedescs[slot] : ""; }

//
// Leaving for a game.
//
static void M_LeaveFullConsole() {
    // A game started or loaded from the full-screen console has to let the console go away; other
    // run states are left alone.
    if (RunState == RS_FULLCONSOLE) RunState = RS_HIDECONSOLE;
}

// skill is the item's index in the skill menu, 0 to 4. The game is queued here and not started on
// the spot, so the menus can still be closed in order.
static void M_StartGame(int skill) {
    C_AssignCVarNumber(C_LookupCVar("skill"), skill);
    bool mapxx = (GameInfo.flags & GI_MAPXX) != 0;
    // Games with GI_MAPXX have a single run of maps and start at 1, 1. In the others, the third
    // episode (chosenepisode 2) starts at 3, 1.
    G_QueueNewGame(G_MapName(mapxx ? 1 : chosenepisode + 1, 1));
    M_LeaveFullConsole();
    M_CloseMenu();
}

//
// The picture menus' routines.
//
static void M_NightmareAnswer(int answer) {
    // Skill 4 is the one that had to be confirmed; with any other answer the skill menu stays as
    // it was.
    if (answer == 'y') M_StartGame(4);
}

static void M_ChooseSkill(int choice) {
    if (choice == 4) {
        M_OpenMessageBox(P_Message(MSG_NIGHTMARE), M_NightmareAnswer, true);
        return;
    }
    M_StartGame(choice);
}

static void M_ChooseEpisode(int choice) {
    // The first episode, choice 0, is the one that can be started here. Any other shows the
    // message, with the first help page already pushed behind it, so that page appears when the
    // box closes.
    if ((GameInfo.flags & GI_SHAREWARE) && choice) {
        M_OpenMessageBox(P_Message(MSG_SWSTRING), nullptr, false);
        M_SetMenu(&ReadThisMenu1);
        return;
    }
    chosenepisode = choice;
    M_SetMenu(&SkillMenu);
}

static void M_NewGame(int) {
    // A demo of a network game also sets NetGame, and it must not block a new game.
    if (NetGame && !DemoPlayback) {
        M_OpenMessageBox(P_Message(MSG_NEWGAME), nullptr, false);
        return;
    }
    // No episode to choose, so the skill menu follows directly.
    if (GameInfo.flags & GI_MAPXX) {
        chosenepisode = 0;
        M_SetMenu(&SkillMenu);
    } else {
        M_SetMenu(&EpisodeMenu);
    }
}

// Also reached from M_QuickLoad when no quick save slot is set. The descriptions are read before
// the menu is pushed, because its drawer shows them and its items need their status.
static void M_LoadGame(int) {
    if (NetGame) {
        M_OpenMessageBox(P_Message(MSG_LOADNET), nullptr, false);
        return;
    }
    M_ReadSaveDescriptions();
    M_SetMenu(&LoadMenu);
}

static void M_LoadSlot(int slot) {
    char description[MENU_DESCRIPTIONSIZE + 1];
    // The description is read just to learn whether the file can be opened; the text is thrown
    // away.
    if (!M_ReadDescription(slot, description)) return;  // a missing file would end the running game
    G_RequestLoad(G_SaveFileName(slot));
    M_LeaveFullConsole();
    M_CloseMenu();
}

// Refuses in two ways: with a message when no user game is running, silently when the run state is
// not a level. M_QuickSave looks at the top menu afterwards to learn whether the save menu was
// opened.
static void M_SaveGame(int) {
    if (!UserGame) {
        M_OpenMessageBox(P_Message(MSG_SAVEDEAD), nullptr, false);
        return;
    }
    if (RunState != RS_LEVEL) return;
    M_ReadSaveDescriptions();
    M_SetMenu(&SaveMenu);
}

// Only prepares the entry; M_EntryKey then edits the text in place and M_EndEntry finishes it. max
// is the number of characters allowed, without the terminating zero.
static void M_StartEntry(int target, int slot, char *text, int max) {
    entryactive = true;
    entrytarget = target;
    entryslot = slot;
    entrymax = max;
    snprintf(oldtext, sizeof oldtext, "%s", text);
}

static char *M_EntryText() {
    return entrytarget == ENTRY_SAVE ? savedescs[entryslot] : entrytarget == ENTRY_NAME ? nametext : teamtext;
}

static void M_SaveSlot(int slot) {
    // The entry starts before the text is cleared, so oldtext holds the "empty" wording and Escape
    // brings it back.
    M_StartEntry(ENTRY_SAVE, slot, savedescs[slot], MENU_MAXDESCRIPTION);
    if (!strcmp(savedescs[slot], P_Message(MSG_EMPTYSTRING))) savedescs[slot][0] = 0;
}

static void M_DoSave(int slot) {
    G_RequestSave(slot, savedescs[slot]);
    M_CloseMenu();
    // Completes a quick save that had no slot yet: from now on quick saves go to this one.
    if (quicksaveslot == -2) quicksaveslot = slot;
}

static void M_Options(int) { M_OpenOptionMenu(&OptionsMenu); }

static void M_PlayerSetup(int);

static void M_ReadThis(int) { M_SetMenu(&ReadThisMenu1); }
static void M_ReadThisNext(int) {
    // Games with GI_MAPXX have one help page, so choosing it goes back; the others go on to the
    // second page.
    if (GameInfo.flags & GI_MAPXX) M_PopMenu();
    else M_SetMenu(&ReadThisMenu2);
}
static void M_ReadThisDone(int) {
    // The second page lies on top of the first, so two steps lead back to the menu from which help
    // was opened.
    M_PopMenu();
    M_PopMenu();
}

// The quit messages: the table's own first, then the engine's.
static const char *const quitmessages[] = {
    nullptr,  // QUITMSG
    "the exit is right there.\nso is the next level.",
    "leaving already?\nthe monsters were just warming up.",
    "go on, leave.\nthe lights will stay on for you.",
    "you could always save first...\nnot that anyone ever does.",
    "quitting is a kind of retreat.\nretreating is a kind of losing.",
    "the desktop is a dull place.\nstay a little longer.",
    "one more level won't hurt.\nwell, it will, but not you.",
    "your keys will still be here\nwhen you come back. probably.",
    "are you sure?\nsomething is still moving out there.",
    "every door you leave closed\nhides something. sleep well.",
    "the snow keeps falling\nwhether you watch or not.",
    "fine. but the last monster\nyou missed will remember you.",
};

static void M_QuitAnswer(int answer) {
    if (answer != 'y') return;
    if (!NetGame) {
        // The index runs from 0 to 7 and changes every four tics, so a quitsounds table needs
        // eight entries.
        const char *sound = GameInfo.quitsounds ? GameInfo.quitsounds[(GameTic >> 2) & 7] : nullptr;
        if (sound) S_PlaySound(nullptr, CHAN_VOICE, sound, 1, ATTN_SURROUND);
        if (!Headless) {
            unsigned until = I_Milliseconds() + 105;
            while (I_Milliseconds() < until) I_SleepTics(1);
        }
    }
    I_Quit(0);
}

static void M_QuitGame(int) {
    char text[512];
    // Picks one of entries 1 to 12 by the current tic: tic 25 gives 1 + 1, entry 2. The null entry
    // 0 is never reached.
    const char *message = quitmessages[1 + GameTic % 12];
    snprintf(text, sizeof text, "%s\n\n%s", message, P_Message(MSG_DOSY));
    M_OpenMessageBox(text, M_QuitAnswer, true);
}

static void M_EndGameAnswer(int answer) {
    if (answer != 'y') return;
    M_CloseMenu();
    // Begins after M_CloseMenu, so the title cycle starts with no menu on the stack.
    D_BeginTitleCycle();
}

static void M_EndGame() {
    if (!UserGame) {
        M_Sound("player/male/grunt1");
        return;
    }
    if (NetGame) {
        M_OpenMessageBox(P_Message(MSG_NETEND), nullptr, false);
        return;
    }
    M_OpenMessageBox(P_Message(MSG_ENDGAME), M_EndGameAnswer, true);
}

static void M_QuickSaveAnswer(int answer) {
    if (answer != 'y') return;
    M_DoSave(quicksaveslot);
    M_Sound("switches/exitbutn");
}

static void M_QuickSave() {
    if (!UserGame) {
        M_Sound("player/male/grunt1");
        return;
    }
    if (RunState != RS_LEVEL) return;
    // Covers both -1 and -2: the player picks a slot in the save menu, and -2 marks that M_DoSave
    // is to keep it. The mark is set only if M_SaveGame really opened that menu.
    if (quicksaveslot < 0) {
        M_SaveGame(0);
        if (M_TopPicture() == &SaveMenu) quicksaveslot = -2;
        return;
    }
    // Read again so the prompt names what the file holds now, not what was last shown.
    M_ReadSaveDescriptions();
    std::string prompt = M_Substitute(P_Message(MSG_QSPROMPT), savedescs[quicksaveslot]);
    M_OpenMessageBox(prompt.c_str(), M_QuickSaveAnswer, true);
}

static void M_QuickLoadAnswer(int answer) {
    if (answer != 'y') return;
    M_LoadSlot(quicksaveslot);
    M_Sound("switches/exitbutn");
}

static void M_QuickLoad() {
    if (NetGame) {
        M_OpenMessageBox(P_Message(MSG_QLOADNET), nullptr, false);
        return;
    }
    // Without a quick save slot this is an ordinary load. The slot picked there does not become
    // the quick save slot.
    if (quicksaveslot < 0) {
        M_LoadGame(0);
        return;
    }
    M_ReadSaveDescriptions();
    std::string prompt = M_Substitute(P_Message(MSG_QLPROMPT), savedescs[quicksaveslot]);
    M_OpenMessageBox(prompt.c_str(), M_QuickLoadAnswer, true);
}

//
// The player set-up screen.
//
static const char *const genders[] = {"male", "female", "cyborg"};
// In rising order, which M_StepAutoaim relies on.
static const float autoaimsteps[] = {0, 0.25f, 0.5f, 1, 2, 3, 5000};

// Gives 0 for a cvar that does not exist, as M_CVarText gives an empty text, so the set-up screen
// can be drawn without checks.
static float M_CVarValue(const char *name) {
    CVar *cvar = C_LookupCVar(name);
    return cvar ? cvar->value : 0;
}
static const char *M_CVarText(const char *name) {
    CVar *cvar = C_LookupCVar(name);
    return cvar ? cvar->text : "";
}

static void M_StartPreview() {
    previewstate = ActorDefs[MT_PLAYER].seestate;
    previewtics = States[previewstate].tics;
}

static void M_PlayerSetup(int) {
    // Works on copies: the cvars change when Enter accepts the entry, so Escape has nothing to
    // undo there.
    snprintf(nametext, sizeof nametext, "%s", M_CVarText("name"));
    snprintf(teamtext, sizeof teamtext, "%s", M_CVarText("team"));
    M_StartPreview();
    // Zeroed, so the fire begins cold. The canvas is kept while the player moves between menus and
    // is made again after they have been closed; the fire code accepts a null one.
    if (!fire) fire = static_cast<byte *>(calloc(FIREWIDTH * FIREHEIGHT, 1));
    M_SetMenu(&PlayerSetupMenu);
    // The preview takes the place of a demo: the title cycle holds on its page while the menu is shown.
    if (DemoPlayback) G_EndDemo();
}

// One less than the size of the buffer, leaving room for the terminating zero.
static void M_EditName(int) { M_StartEntry(ENTRY_NAME, 0, nametext, MAXPLAYERNAME - 1); }
static void M_EditTeam(int) { M_StartEntry(ENTRY_TEAM, 0, teamtext, MAXPLAYERNAME - 1); }

// One channel of the player's colour moved by 16 (0 red, 1 green, 2 blue), held within 0..255.
static void M_StepColour(int channel, int direction) {
    // Starts from the cvar each time, so a colour set from the console is stepped from its present
    // value.
    uint32_t colour = V_ParseColorOrName(M_CVarText("color"));
    int c[3] = {int(colour >> 16 & 0xff), int(colour >> 8 & 0xff), int(colour & 0xff)};
    c[channel] += direction ? 16 : -16;
    // A step that meets the limit is shortened: 250 goes up to 255, and the next step down gives
    // 239, not 250.
    c[channel] = c[channel] < 0 ? 0 : c[channel] > 255 ? 255 : c[channel];
    char text[16];
    snprintf(text, sizeof text, "%02x %02x %02x", c[0], c[1], c[2]);
    C_AssignCVar("color", text);
}
static void M_StepRed(int choice) { M_StepColour(0, choice); }
static void M_StepGreen(int choice) { M_StepColour(1, choice); }
static void M_StepBlue(int choice) { M_StepColour(2, choice); }

static void M_StepGender(int choice) {
    // A gender that is not in the list counts as the first, so a step to the right from it gives
    // "female".
    int at = 0;
    for (int i = 0; i < 3; i++)
        if (!strcasecmp(M_CVarText("gender"), genders[i])) at = i;
    // Adding 2 modulo 3 is a step back that never goes negative: from "male" (0) a step left gives
    // 2, "cyborg".
    C_AssignCVar("gender", genders[(at + (choice ? 1 : 2)) % 3]);
}

static void M_StepSkin(int choice) {
    if (NumSkins <= 0) return;
    int skin = R_SkinNumber(M_CVarText("skin"));
    // NumSkins - 1 is one step back modulo NumSkins, so the first skin is followed by the last
    // when going left.
    skin = (skin + (choice ? 1 : NumSkins - 1)) % NumSkins;
    C_AssignCVar("skin", R_SkinName(skin));
}

static void M_StepAutoaim(int choice) {
    float aim = M_CVarValue("autoaim");
    int count = int(sizeof autoaimsteps / sizeof autoaimsteps[0]);
    float next = aim;
    if (choice) {
        // Runs downwards, so the last match is the smallest step above aim, and the other branch
        // mirrors it. From 0.3 a step right gives 0.5 and a step left 0.25; at either end next
        // stays equal to aim.
        for (int i = count - 1; i >= 0; i--)
            if (autoaimsteps[i] > aim) next = autoaimsteps[i];
    } else {
        for (int i = 0; i < count; i++)
            if (autoaimsteps[i] < aim) next = autoaimsteps[i];
    }
    C_AssignCVarNumber(C_LookupCVar("autoaim"), next);
}

static const char *M_AutoaimName(float aim) {
    // The limits are the values of autoaimsteps, so each step has its own name, and a value
    // between two steps takes the name of the higher one.
    if (aim <= 0) return "Never";
    if (aim <= 0.25f) return "Very Low";
    if (aim <= 0.5f) return "Low";
    if (aim <= 1) return "Medium";
    if (aim <= 2) return "High";
    if (aim <= 3) return "Very High";
    return "Always";
}

static void M_BuildFireRamp() {
    // Without a palette nothing is marked as built, so the next draw tries again.
    if (firerampbuilt || !GamePalette) return;
    for (int i = 0; i < 32; i++) {
        // Red rises first, then green from entry 16, then blue from 28. Entry 8 is (128, 0, 0),
        // entry 16 is (255, 0, 0) and entry 31 is (255, 240, 144).
        int r = i * 16 > 255 ? 255 : i * 16, g = i < 16 ? 0 : (i - 16) * 16, b = i < 28 ? 0 : (i - 28) * 48;
        fireramp[i] = byte(V_NearestColor(GamePalette->colours, r, g, b, GamePalette->count));
    }
    firerampbuilt = true;
}

// Seeds the bottom rows, then each cell rises from the average of itself and the three below it.
static void M_BurnFire() {
    if (!fire) return;
    for (int x = 0; x < FIREWIDTH; x++) {
        int v = M_FireRandom();
        // A value above 128 gives full heat, the rest at most 64, so hot and cool spots lie side
        // by side and change each tic.
        fire[(FIREHEIGHT - 1) * FIREWIDTH + x] = byte(v > 128 ? 255 : v / 2);
    }
    // Goes from the top down and stops above the seeded row. The row below still holds its values
    // from the last tic, so heat climbs one row per tic.
    for (int y = 0; y + 1 < FIREHEIGHT; y++)
        for (int x = 0; x < FIREWIDTH; x++) {
            const byte *below = fire + (y + 1) * FIREWIDTH;
            // The left and right edges are joined: column 0 has column 71 as its left neighbour.
            int left = below[(x + FIREWIDTH - 1) % FIREWIDTH], right = below[(x + 1) % FIREWIDTH];
            int avg = (fire[y * FIREWIDTH + x] + left + below[x] + right) / 4;
            // Each step loses 2, so the flames die out on the way up: a cold cell over three of
            // 255 gets 765 / 4 = 191, then 189. The test keeps small values from wrapping below
            // zero.
            fire[y * FIREWIDTH + x] = byte(avg > 2 ? avg - 2 : 0);
        }
}

static void M_TickPreview() {
    M_BurnFire();
    // A negative duration holds the state for good. Otherwise the count runs down and the next
    // state is entered when it reaches zero.
    if (previewtics < 0 || --previewtics > 0) return;
    int next = States[previewstate].nextstate;
    // A sequence that ends, or points outside the table, starts again, so previewstate stays a
    // valid index.
    if (next <= S_NULL || next >= NUMSTATES) next = ActorDefs[MT_PLAYER].seestate;
    previewstate = next;
    previewtics = States[previewstate].tics;
}

// The fire canvas at (x, y) of the 320x200 layout, scaled like the pictures around it.
static void M_DrawFire(int x, int y) {
    M_BuildFireRamp();
    // The ramp holds palette indices, so the fire is left out on a canvas that is not 8-bit.
    if (!fire || !Screen.buffer || !Screen.is8bit || !firerampbuilt) return;
    // The layout's centre (160, 100) falls on the centre of the screen. At 640x400 with a scale of
    // 2, x = 240 gives 2 * 80 + 320 = 480.
    int left = UiScaleX * (x - 160) + Screen.width / 2, top = UiScaleY * (y - 100) + Screen.height / 2;
    for (int fy = 0; fy < FIREHEIGHT * UiScaleY; fy++) {
        int sy = top + fy;
        if (sy < 0 || sy >= Screen.height) continue;
        const byte *row = fire + (fy / UiScaleY) * FIREWIDTH;
        byte *dest = Screen.buffer + size_t(sy) * Screen.pitch;
        for (int fx = 0; fx < FIREWIDTH * UiScaleX; fx++) {
            int sx = left + fx, v = row[fx / UiScaleX];
            // Cells of 8 or less are not drawn and let the box behind show through. The shift
            // turns 9 to 255 into entries 1 to 31.
            if (sx >= 0 && sx < Screen.width && v > 8) dest[sx] = fireramp[v >> 3];
        }
    }
}

static void M_DrawPreview(int x, int y) {
    V_DrawPatchCentered(DM_NORMAL, x, y, &Screen, V_CachePatchName("M_PBOX", PU_CACHE));
    // Drawn after the box and before the sprite, so the figure stands in front of the flames.
    M_DrawFire(x + 4, y + 4);
    int sprite = R_SkinSprite(R_SkinNumber(M_CVarText("skin")));
    // The tables may not be loaded yet when the menu is open; box and fire are then shown without
    // a figure.
    if (sprite < 0 || sprite >= NumSprites || !Sprites || !ColorTranslations) return;
    const SpriteDef &def = Sprites[sprite];
    // The mask removes the flag bits that share the field with the frame number.
    int frame = States[previewstate].frame & FF_FRAMEMASK;
    if (frame >= def.numframes || def.frames[frame].rotate < 0) return;
    const Patch *patch = V_CachePatch(def.frames[frame].lump[0], PU_CACHE);
    if (!patch) return;
    // Rebuilt from the cvar on every draw, so a moved colour slider shows on the figure at once.
    // The table must be selected before the translated drawing below.
    V_MakePlayerColors(ConsolePlayer, V_ParseColorOrName(M_CVarText("color")));
    TextColorTable = V_Translation(TRANSLATION_PLAYER0 + ConsolePlayer);
    V_DrawPatchCentered(DM_TRANSLATED, x + 40, y + 76, &Screen, patch);
}

static void M_DrawPlayerSetup() {
    PictureMenu &m = PlayerSetupMenu;
    const Patch *title = V_CachePatchName("M_PSTTL", PU_CACHE);
    if (title) V_DrawPatchCentered(DM_NORMAL, 160 - title->width / 2, 15, &Screen, title);
    // In the order of setupitems; the switch below uses the same numbers, so a new or moved item
    // has to change in all three places.
    static const char *const labels[] = {"Name", "Team", "Red", "Green", "Blue", "Gender", "Skin", "Autoaim"};
    uint32_t colour = V_ParseColorOrName(M_CVarText("color"));
    int channels[3] = {int(colour >> 16 & 0xff), int(colour >> 8 & 0xff), int(colour & 0xff)};
    for (int i = 0; i < m.numitems; i++) {
        int y = m.y + LINEHEIGHT * i, x = m.x + 56;
        V_DrawHudTextCentered(CR_RED, m.x, y, labels[i]);
        switch (i) {
        case 0:
        case 1: {
            std::string text = i ? teamtext : nametext;
            // The '_' goes into the local copy, not into the text being edited, and blinks with
            // the skull.
            if (entryactive && entrytarget == (i ? ENTRY_TEAM : ENTRY_NAME) && skullframe) text += '_';
            V_DrawHudTextCentered(CR_GRAY, x, y, text.c_str());
            break;
        }
        case 2:
        case 3:
        case 4: M_DrawSlider(x, y, 0, 255, float(channels[i - 2])); break;
        case 5: V_DrawHudTextCentered(CR_GRAY, x, y, M_CVarText("gender")); break;
        case 6: V_DrawHudTextCentered(CR_GRAY, x, y, R_SkinName(R_SkinNumber(M_CVarText("skin")))); break;
        case 7: V_DrawHudTextCentered(CR_GRAY, x, y, M_AutoaimName(M_CVarValue("autoaim"))); break;
        }
    }
    M_DrawPreview(236, m.y + 70);
}

//
// The other drawers.
//
static void M_DrawPicture(const char *name, int x, int y) {
    V_DrawPatchCentered(DM_NORMAL, x, y, &Screen, V_CachePatchName(name, PU_CACHE));
}
static void M_DrawMain() { M_DrawPicture("M_KRAG", 94, 2); }
static void M_DrawEpisode() { M_DrawPicture("M_EPISOD", 54, 38); }
static void M_DrawSkill() {
    M_DrawPicture("M_NEWG", 96, 14);
    M_DrawPicture("M_SKILL", 54, 38);
}

// Serves both menus, as they share savedescs. The '_' shows in the slot being typed into, and only
// for a save entry.
static void M_DrawSlots(const PictureMenu &m) {
    for (int i = 0; i < m.numitems; i++) {
        std::string text = savedescs[i];
        if (entryactive && entrytarget == ENTRY_SAVE && entryslot == i && skullframe) text += '_';
        V_DrawHudTextCentered(CR_RED, m.x, m.y + LINEHEIGHT * i, text.c_str());
    }
}
static void M_DrawLoad() {
    M_DrawPicture("M_LOADG", 72, 28);
    M_DrawSlots(LoadMenu);
}
static void M_DrawSave() {
    M_DrawPicture("M_SAVEG", 72, 28);
    M_DrawSlots(SaveMenu);
}

// A full-screen page, or nothing when the game has none of that name.
static void M_DrawPage(const char *name) {
    const Patch *page = V_CachePatchName(name, PU_CACHE);
    if (page) V_DrawPatchVirtual(DM_NORMAL, 0, 0, &Screen, page);
}
static void M_DrawReadThis1() { M_DrawPage(GameInfo.flags & GI_MAPXX ? "HELP" : "HELP1"); }
static void M_DrawReadThis2() { M_DrawPage(GameInfo.helppage); }

//
// The menus.
//
// clang-format off
static const MenuItem mainitems[] = {
    {MI_NORMAL, "M_NGAME", M_NewGame, 'n'},
    {MI_NORMAL, "M_LOADG", M_LoadGame, 'l'},
    {MI_NORMAL, "M_SAVEG", M_SaveGame, 's'},
    {MI_NORMAL, "M_OPTION", M_Options, 'o'},
    {MI_NORMAL, "M_PSETUP", M_PlayerSetup, 'p'},
    {MI_NORMAL, "M_RDTHIS", M_ReadThis, 'r'},
    {MI_NORMAL, "M_QUITG", M_QuitGame, 'q'},
};
// A copy of mainitems that M_LayOutMenus can rearrange; its entries are zero until then.
static MenuItem mainmenu[7];
// Two items share 't'. M_Shortcut searches on from the current item, so pressing it again moves
// between them.
static MenuItem episodeitems[] = {
    {MI_NORMAL, "M_EPI1", M_ChooseEpisode, 'k'},
    {MI_NORMAL, "M_EPI2", M_ChooseEpisode, 't'},
    {MI_NORMAL, "M_EPI3", M_ChooseEpisode, 'i'},
    {MI_NORMAL, "M_EPI4", M_ChooseEpisode, 't'},
};
static MenuItem skillitems[] = {
    {MI_NORMAL, "M_JKILL", M_ChooseSkill, 'i'},
    {MI_NORMAL, "M_ROUGH", M_ChooseSkill, 'h'},
    {MI_NORMAL, "M_HURT", M_ChooseSkill, 'h'},
    {MI_NORMAL, "M_ULTRA", M_ChooseSkill, 'u'},
    {MI_NORMAL, "M_NMARE", M_ChooseSkill, 'n'},
};
// The status of these items is rewritten from the files by M_ReadSaveDescriptions. The empty
// picture names leave the text to M_DrawSlots.
static MenuItem loaditems[MENU_SAVESLOTS] = {
    {MI_NORMAL, "", M_LoadSlot, '1'}, {MI_NORMAL, "", M_LoadSlot, '2'}, {MI_NORMAL, "", M_LoadSlot, '3'},
    {MI_NORMAL, "", M_LoadSlot, '4'}, {MI_NORMAL, "", M_LoadSlot, '5'}, {MI_NORMAL, "", M_LoadSlot, '6'},
    {MI_NORMAL, "", M_LoadSlot, '7'}, {MI_NORMAL, "", M_LoadSlot, '8'},
};
static MenuItem saveitems[MENU_SAVESLOTS] = {
    {MI_NORMAL, "", M_SaveSlot, '1'}, {MI_NORMAL, "", M_SaveSlot, '2'}, {MI_NORMAL, "", M_SaveSlot, '3'},
    {MI_NORMAL, "", M_SaveSlot, '4'}, {MI_NORMAL, "", M_SaveSlot, '5'}, {MI_NORMAL, "", M_SaveSlot, '6'},
    {MI_NORMAL, "", M_SaveSlot, '7'}, {MI_NORMAL, "", M_SaveSlot, '8'},
};
static MenuItem readthis1items[] = {{MI_NORMAL, "", M_ReadThisNext, 0}};
static MenuItem readthis2items[] = {{MI_NORMAL, "", M_ReadThisDone, 0}};
static MenuItem setupitems[] = {
    {MI_NORMAL, "", M_EditName, 'n'},
    {MI_NORMAL, "", M_EditTeam, 't'},
    {MI_ADJUSTABLE, "", M_StepRed, 'r'},
    {MI_ADJUSTABLE, "", M_StepGreen, 'g'},
    {MI_ADJUSTABLE, "", M_StepBlue, 'b'},
    {MI_ADJUSTABLE, "", M_StepGender, 'e'},
    {MI_ADJUSTABLE, "", M_StepSkin, 's'},
    {MI_ADJUSTABLE, "", M_StepAutoaim, 'a'},
};
// clang-format on

PictureMenu MainMenu = {7, mainmenu, M_DrawMain, 97, 64, 0};
PictureMenu EpisodeMenu = {3, episodeitems, M_DrawEpisode, 48, 63, 0};
// The last number is the item first selected, here the third; M_ResetMenus puts back the same
// value.
PictureMenu SkillMenu = {5, skillitems, M_DrawSkill, 48, 63, 2};
PictureMenu LoadMenu = {MENU_SAVESLOTS, loaditems, M_DrawLoad, 80, 54, 0};
PictureMenu SaveMenu = {MENU_SAVESLOTS, saveitems, M_DrawSave, 80, 54, 0};
PictureMenu ReadThisMenu1 = {1, readthis1items, M_DrawReadThis1, 280, 185, 0};
PictureMenu ReadThisMenu2 = {1, readthis2items, M_DrawReadThis2, 330, 175, 0};
PictureMenu PlayerSetupMenu = {8, setupitems, M_DrawPlayerSetup, 48, 47, 0};

// The main menu and the episode menu as the game mode has them.
static void M_LayOutMenus() {
    // Starts from the untouched table and the base values, so it can run again after the game mode
    // has changed.
    memcpy(mainmenu, mainitems, sizeof mainitems);
    MainMenu.numitems = 7;
    MainMenu.y = 64;
    if (GameInfo.flags & GI_MAPXX) {
        // Quit takes the place of the help item, and the shorter list moves down by 8, to y = 72.
        mainmenu[5] = mainitems[6];
        MainMenu.numitems = 6;
        MainMenu.y += 8;
    }
    // GI_NOEPISODES wins over GI_FOUREPISODES; without the fourth episode its item stays in the
    // table but is out of reach.
    bool four = (GameInfo.flags & GI_FOUREPISODES) && !(GameInfo.flags & GI_NOEPISODES);
    EpisodeMenu.numitems = four ? 4 : 3;
}

//
// Commands.
//
static void Cmd_MenuMain(Player *, int, char **) {
    M_Activate();
    // Empties the stack so that the main menu becomes its sole entry, even when the command is
    // given deep inside other menus.
    stackdepth = 0;
    M_SetMenu(&MainMenu);
}
static void Cmd_MenuLoad(Player *, int, char **) {
    M_Activate();
    // The same routine as the menu item, so its refusals apply here as well. The main menu is
    // already open underneath, and it is what a refused command leaves on the screen.
    M_LoadGame(0);
}
static void Cmd_MenuSave(Player *, int, char **) {
    M_Activate();
    M_SaveGame(0);
}
static void Cmd_MenuHelp(Player *, int, char **) {
    M_Activate();
    M_ReadThis(0);
}
static void Cmd_QuickSave(Player *, int, char **) {
    M_Activate();
    M_QuickSave();
}
static void Cmd_QuickLoad(Player *, int, char **) {
    M_Activate();
    M_QuickLoad();
}
static void Cmd_MenuEndGame(Player *, int, char **) {
    M_Activate();
    M_EndGame();
}
static void Cmd_MenuQuit(Player *, int, char **) {
    M_Activate();
    M_QuitGame(0);
}
static void Cmd_MenuGame(Player *, int, char **) {
    M_Activate();
    M_NewGame(0);
}
static void Cmd_MenuPlayer(Player *, int, char **) {
    M_Activate();
    M_PlayerSetup(0);
}
// The option menus' commands.
static void M_ActivateOption(OptionMenu *menu) {
    M_Activate();
    M_OpenOptionMenu(menu);
}
static void Cmd_MenuOptions(Player *, int, char **) { M_ActivateOption(&OptionsMenu); }
static void Cmd_MenuDisplay(Player *, int, char **) { M_ActivateOption(&DisplayMenu); }
static void Cmd_MenuKeys(Player *, int, char **) { M_ActivateOption(&ControlsMenu); }
static void Cmd_MenuVideo(Player *, int, char **) { M_ActivateOption(&VideoModesMenu); }
static void Cmd_MenuGameplay(Player *, int, char **) { M_ActivateOption(&GameplayMenu); }

// Gamma up by a tenth, from above 3 back to 1.
static void Cmd_BumpGamma(Player *, int, char **) {
    CVar *gamma = C_LookupCVar("gamma");
    if (!gamma) return;
    // Counts in whole tenths. The 0.5 matters because a float of 1.3 is slightly less: times ten
    // it would be cut to 12, and the result would be 1.3 again. With it, 1.3 gives 14 / 10.
    double next = double(long(double(gamma->value) * 10 + 0.5) + 1) / 10;
    // From 3 the next value would be 3.1, so it goes back to 1.
    C_AssignCVarNumber(gamma, next > 3 ? 1 : next);
    C_Print(PRINT_HIGH, "Gamma correction level %g\n", double(gamma->value));
}

static void Cmd_ToggleMessages(Player *, int, char **) {
    CVar *show = C_LookupCVar("show_messages");
    if (!show) return;
    if (show->value != 0) {
        // Printed before the cvar is cleared, and in the other branch after it is set, so both
        // notices are printed while messages are on.
        C_Print(PRINT_ALWAYS, "%s\n", P_Message(MSG_MSGOFF));
        C_AssignCVar("show_messages", "0");
    } else {
        C_AssignCVar("show_messages", "1");
        C_Print(PRINT_ALWAYS, "%s\n", P_Message(MSG_MSGON));
    }
}

const CommandDef MenuCommands[] = {
    {"menu_main", Cmd_MenuMain},
    {"menu_load", Cmd_MenuLoad},
    {"menu_save", Cmd_MenuSave},
    {"menu_help", Cmd_MenuHelp},
    {"quicksave", Cmd_QuickSave},
    {"quickload", Cmd_QuickLoad},
    {"menu_endgame", Cmd_MenuEndGame},
    {"menu_quit", Cmd_MenuQuit},
    {"menu_game", Cmd_MenuGame},
    {"menu_options", Cmd_MenuOptions},
    {"menu_display", Cmd_MenuDisplay},
    {"menu_keys", Cmd_MenuKeys},
    {"menu_player", Cmd_MenuPlayer},
    {"menu_video", Cmd_MenuVideo},
    {"menu_gameplay", Cmd_MenuGameplay},
    {"bumpgamma", Cmd_BumpGamma},
    {"togglemessages", Cmd_ToggleMessages},
    {nullptr, nullptr},
};

void M_Init() {
    // M_FindArg gives the argument's index, or 0 when it is absent.
    devparm = M_FindArg("-devparm") != 0;
    M_LayOutMenus();
    C_RegisterCommandTable(MenuCommands);
}

//
// Events.
//
static void M_EndEntry(bool accept) {
    char *text = M_EntryText();
    // Cleared first, because saving closes the menus and no further key may reach this text.
    entryactive = false;
    if (!accept) {
        snprintf(text, size_t(entrymax + 1), "%s", oldtext);
        return;
    }
    // An empty text ends the entry, but nothing is saved and no cvar changes.
    if (!text[0]) return;
    switch (entrytarget) {
    case ENTRY_SAVE: M_DoSave(entryslot); break;
    // Straight into the cvars: a typed quote cannot break a command built around it.
    case ENTRY_NAME: C_AssignCVar("name", text); break;
    case ENTRY_TEAM: C_AssignCVar("team", text); break;
    }
}

static void M_EntryKey(const Event *ev) {
    char *text = M_EntryText();
    size_t length = strlen(text);
    switch (ev->data1) {
    case KEY_ESCAPE: M_EndEntry(false); return;
    case KEY_BACKSPACE:
        if (length) text[length - 1] = 0;
        return;
    case KEY_ENTER: M_EndEntry(true); return;
    }
    // Text is kept in capitals. data3 is preferred, and data2 serves when it is zero.
    int ch = toupper(ev->data3 ? ev->data3 : ev->data2);
    // Keys without a printable character are ignored, as is typing past entrymax.
    if (ch < 32 || ch > 127 || int(length) >= entrymax) return;
    text[length] = char(ch);
    text[length + 1] = 0;
    // Limits the width as well as the count: the new character is taken back if the text gets too
    // wide. With entrymax 20 the limit would be 152 pixels.
    if (V_TextWidth(text) >= entrymax * 8 - 8) text[length] = 0;
}

static bool M_BoxKey(const Event *ev) {
    int answer;
    switch (ev->data1) {
    case KEY_ESCAPE: answer = 27; break;
    case KEY_SPACE: answer = ' '; break;
    case KEY_N: answer = 'n'; break;
    case KEY_Y: answer = 'y'; break;
    default:
        // A yes/no box ignores other keys and reports them as not handled; a plain box is closed
        // by any key, with answer 0.
        if (boxyesno) return false;
        answer = 0;
        break;
    }
    // The box is fully closed and MenuActive restored before the routine runs. The routine may
    // close the menus or open another box, and restoring afterwards would undo that.
    boxshown = false;
    MenuActive = boxmenuactive;
    void (*routine)(int) = boxroutine;
    boxroutine = nullptr;
    M_Sound("switches/exitbutn");
    if (routine) routine(answer);
    return true;
}

static void M_MoveSkull(PictureMenu *menu, int direction) {
    // At most one full round, so a menu without a selectable item cannot loop for ever.
    for (int n = 0; n < menu->numitems; n++) {
        // Adding numitems keeps the sum from going negative: from item 0 of 7, a step up gives 6.
        currentitem = (currentitem + direction + menu->numitems) % menu->numitems;
        if (menu->items[currentitem].status != MI_NOTSELECTABLE) break;
    }
    M_Sound("plats/pt1_stop");
}

static void M_ChooseItem(PictureMenu *menu) {
    MenuItem &item = menu->items[currentitem];
    // Relies on the order of the status values: MI_EMPTY and those below it cannot be chosen.
    if (!item.routine || item.status <= MI_EMPTY) return;
    // Stored before the routine runs, because it may close the menus, which does not store it.
    menu->lastitem = int16_t(currentitem);
    if (item.status == MI_ADJUSTABLE) {
        M_Sound("plats/pt1_mid");
        // An adjustable item gets a direction, here a step up as with the right arrow; other items
        // get their own index, which serves as slot, skill or episode.
        item.routine(1);
    } else {
        M_Sound("weapons/pistol");
        item.routine(currentitem);
    }
}

static void M_Shortcut(PictureMenu *menu, int ch) {
    ch = tolower(ch);
    // Items without a shortcut have 0 there, so a key without a character would match them.
    if (!ch) return;
    // Begins after the current item and comes to it last, so repeated presses go through the items
    // with the same letter. In the skill menu 'h' moves from item 1 to 2 and back to 1.
    for (int n = 1; n <= menu->numitems; n++) {
        int i = (currentitem + n) % menu->numitems;
        if (menu->items[i].shortcut == ch && menu->items[i].status != MI_NOTSELECTABLE) {
            currentitem = i;
            M_Sound("plats/pt1_stop");
            return;
        }
    }
}

static void M_PictureKey(PictureMenu *menu, const Event *ev) {
    switch (ev->data1) {
    case KEY_ESCAPE:
    case KEY_MOUSE2:
        menu->lastitem = int16_t(currentitem);
        M_PopMenu();
        return;
    case KEY_ENTER:
    case KEY_MOUSE1: M_ChooseItem(menu); return;
    case KEY_UPARROW:
    case KEY_MWHEELUP: M_MoveSkull(menu, -1); return;
    case KEY_DOWNARROW:
    case KEY_MWHEELDOWN: M_MoveSkull(menu, 1); return;
    case KEY_LEFTARROW:
    case KEY_RIGHTARROW: {
        MenuItem &item = menu->items[currentitem];
        if (item.routine && item.status == MI_ADJUSTABLE) {
            M_Sound("plats/pt1_mid");
            // 1 for the right arrow and 0 for the left, as the M_Step routines expect.
            item.routine(ev->data1 == KEY_RIGHTARROW);
        }
        return;
    }
    }
    M_Shortcut(menu, ev->data2);
}

bool M_HandleEvent(const Event *ev) {
    // Key releases are left to others, and while chat is open so are all keys.
    if (ev->type != EV_KEYDOWN || ChatMode) return false;
    // An option menu gets keys just when neither a box nor a text entry is in front of it. It
    // changes currentitem through the pointer.
    if (MenuActive && !boxshown && !entryactive && M_TopOption()) {
        M_OptionEvent(M_TopOption(), &currentitem, ev);
        return true;
    }
    if (entryactive) {
        M_EntryKey(ev);
        return true;
    }
    if (boxshown) return M_BoxKey(ev);
    if (devparm && ev->data1 == KEY_F1) {
        PendingAction = GA_SCREENSHOT;
        return true;
    }
    if (MenuActive && M_TopPicture()) {
        M_PictureKey(M_TopPicture(), ev);
        // A picture menu takes every key press, used or not, so none of them reaches the game
        // behind it.
        return true;
    }
    if (!MenuActive && ev->data1 == KEY_ESCAPE) {
        M_Sound("switches/normbutn");
        M_OpenMenu();
        return true;
    }
    return false;
}

//
// Ticker and drawing.
//
void M_Tick() {
    if (--skulltics <= 0) {
        // Switches between 0 and 1 every 8 tics, for the skull's two pictures and for the '_' of
        // the text entries.
        skullframe ^= 1;
        skulltics = SKULLTICS;
    }
    if (MenuActive && M_TopPicture() == &PlayerSetupMenu) M_TickPreview();
}

// Tics left until the next blink, from 1 to SKULLTICS.
int M_BlinkTics() { return skulltics; }

static void M_DrawMessageBox() {
    // The height of 'A' stands for the whole font; 8 is used when the glyph is missing.
    int lineheight = HU_Glyph('A') ? HU_Glyph('A')->height + 1 : 8;
    int count = 1;
    for (char c : boxtext) count += c == '\n';
    // Centres the block on the 200-line layout: three lines of height 8 start at 100 - 12 = 88.
    int y = 100 - count * lineheight / 2;
    size_t start = 0;
    for (int i = 0; i < count; i++, y += lineheight) {
        size_t end = boxtext.find('\n', start);
        std::string line = boxtext.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // After the last line start stays at the end of the text, where substr is still valid and
        // gives an empty line.
        start = end == std::string::npos ? boxtext.size() : end + 1;
        V_DrawHudTextCentered(CR_RED, 160 - V_TextWidth(line.c_str()) / 2, y, line.c_str());
    }
}

static void M_DrawPictureMenu(PictureMenu *menu) {
    if (menu->drawer) menu->drawer();
    for (int i = 0; i < menu->numitems; i++)
        if (menu->items[i].picture[0])
            M_DrawPicture(menu->items[i].picture, menu->x, menu->y + LINEHEIGHT * i);
    // The skull stands 32 to the left of the items and 5 above the current one's line.
    M_DrawPicture(skullframe ? "M_SKULL2" : "M_SKULL1", menu->x - 32, menu->y + LINEHEIGHT * currentitem - 5);
}

void M_Draw() {
    if (!Screen.buffer) return;
    // Screens of text are dimmed behind (dimamount, dimcolor) so that they can be read.
    if (boxshown) {
        // A box is drawn alone; the menu it was opened from is not shown until it closes.
        V_DimCanvas(&Screen);
        M_DrawMessageBox();
        return;
    }
    // MenuActive can be set by a message box while the stack is empty, so both are tested.
    if (!MenuActive || !stackdepth) return;
    const StackEntry &top = stack[stackdepth - 1];
    if (top.option || top.picture == &PlayerSetupMenu) V_DimCanvas(&Screen);
    if (top.option) M_DrawOptionMenu(top.option, currentitem);
    else M_DrawPictureMenu(top.picture);
}

//
// State for the tests and the frame drawer.
//
const PictureMenu *M_CurrentPictureMenu() { return MenuActive ? M_TopPicture() : nullptr; }
const OptionMenu *M_CurrentOptionMenu() { return MenuActive ? M_TopOption() : nullptr; }
int M_CurrentItem() { return currentitem; }
int M_StackDepth() { return stackdepth; }
// The pointer goes into boxtext and holds until another box is opened or the menus are reset.
const char *M_MessageBoxText() { return boxshown ? boxtext.c_str() : nullptr; }
bool M_TextEntryActive() { return entryactive; }
int M_QuickSaveSlot() { return quicksaveslot; }

// Puts the menu state back to its start values directly, without the sounds, cursor and console
// calls of M_CloseMenu. A new static variable in these menus needs a line here.
void M_ResetMenus() {
    free(fire);
    fire = nullptr;
    stackdepth = currentitem = 0;
    skullframe = 0;
    skulltics = SKULLTICS;
    boxshown = boxyesno = boxmenuactive = false;
    boxtext.clear();
    boxroutine = nullptr;
    entryactive = false;
    memset(savedescs, 0, sizeof savedescs);
    nametext[0] = teamtext[0] = oldtext[0] = 0;
    quicksaveslot = -1;
    devparm = false;
    chosenepisode = 0;
    // The colours are looked up again, since the palette may be another one by the next draw.
    firerampbuilt = false;
    // The same value as its initialiser, so the fire runs through the same sequence after each
    // reset.
    fireseed = 0x2545f491u;
    previewstate = previewtics = 0;
    MenuActive = false;
    PlayerSetupMenuOpen = false;
    for (PictureMenu *m :
         {&MainMenu, &EpisodeMenu, &LoadMenu, &SaveMenu, &ReadThisMenu1, &ReadThisMenu2, &PlayerSetupMenu})
        m->lastitem = 0;
    SkillMenu.lastitem = 2;
    for (MenuItem &item : loaditems) item.status = MI_NORMAL;
    M_ResetOptions();
    OptionsMenu.lastitem = GameplayMenu.lastitem = DisplayMenu.lastitem = MessagesMenu.lastitem = 0;
    ControlsMenu.lastitem = 2;
    // Comes last and lays the menus out from the present GameInfo. devparm is not read again here;
    // M_Init does that.
    M_LayOutMenus();
}
