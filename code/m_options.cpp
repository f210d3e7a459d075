// m_options: the text option menus and their items on cvars, key bindings and dmflags, and the
// video-mode menu with its five-second test.
#include "m_options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "c_bind.h"
#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_keys.h"
#include "g_rules.h"
#include "g_state.h"
#include "i_system.h"
#include "i_video.h"
#include "m_config.h"
#include "m_menu.h"
#include "s_sound.h"
#include "v_text.h"
#include "v_video.h"
#include "z_zone.h"

// Runs the text option menus: item tables say which cvar, key binding, dmflags bit or video mode a
// row stands for, and key events on that row change it. M_OptionEvent gives a pending key capture
// the first claim on an event, then moves, adjusts or chooses by the item's kind. M_DrawOptionMenu
// looks the settings up afresh whenever it draws, so the items hold no copy of a value that could
// go stale. The video-mode rows are built when their menu is opened, so that menu must be entered
// through M_OpenOptionMenu. Event and drawing code share the file's static state.
static bool capturing;                         // a key-binding item waits for its key
static int testendtic;                         // of the running mode test, 0 none
static int testwidth, testheight, testformat;  // the mode to go back to
// Kept apart from the item index, so moving up or down stays in the same column; M_MoveItem cuts
// it back when the new row is shorter.
static int modecolumn;                         // the selected mode of a video-mode row
static bool edited;                            // the current slider or value list was changed

// The five seconds promised in the menu's texts, at 35 tics a second; those texts have to change
// along with it.
#define MODE_TESTTICS 175
#define MENU_BOTTOM 188  // rows below belong to the edited cvar's line

// clang-format off
static const ValueName offon[] = {{0, "Off"}, {1, "On"}};
static const ValueName noyes[] = {{0, "No"}, {1, "Yes"}};
// The reverse of noyes, for a label that asks the opposite of its cvar: with am_usecustomcolors at
// 0, "Standard map colors" shows "Yes".
static const ValueName yesno[] = {{0, "Yes"}, {1, "No"}};
static const ValueName crosshairs[] = {{0, "None"}, {1, "Cross 1"}, {2, "Cross 2"}, {3, "X"}, {4, "Diamond"},
                                       {5, "Dot"}, {6, "Box"}, {7, "Angle"}, {8, "Big Thing"}};
static const ValueName columnmethods[] = {{0, "Original"}, {1, "Optimized"}};
static const ValueName details[] = {{0, "Normal"}, {1, "Double Horizontally"}, {2, "Double Vertically"},
                                    {3, "Double Horiz and Vert"}};
static const ValueName wipes[] = {{0, "None"}, {1, "Melt"}, {2, "Burn"}, {3, "Crossfade"}};
static const ValueName bloodtypes[] = {{0, "Sprites"}, {1, "Sprites and Particles"}, {2, "Particles"}};
static const ValueName pufftypes[] = {{0, "Sprites"}, {1, "Particles"}};
static const ValueName messagelevels[] = {{0, "Item Pickup"}, {1, "Obituaries"}, {2, "Critical Messages"}};
// The numbers serve twice, as the cvar's value and as the colour M_DrawValue passes to the text
// drawer, so they can't be renumbered freely.
static const ValueName textcolours[] = {{0, "brick"}, {1, "tan"}, {2, "gray"}, {3, "green"},
                                        {4, "brown"}, {5, "gold"}, {6, "red"}, {7, "blue"}};
// clang-format on

#define COUNT(a) int(sizeof(a) / sizeof((a)[0]))

// Item makers: each kind fills the fields it reads.
static OptionItem M_Item(int kind, const char *label) {
    // Zeroes the fields a kind doesn't use. Later code counts on that: a null cvar makes
    // M_ItemCVar return null, and a null routine isn't called.
    OptionItem item{};
    item.kind = kind;
    item.label = label;
    return item;
}
static OptionItem M_Spacer() { return M_Item(OI_REDTEXT, " "); }
static OptionItem M_Link(const char *label, void (*routine)(), int kind = OI_LINK) {
    OptionItem item = M_Item(kind, label);
    item.routine = routine;
    return item;
}
static OptionItem M_Slider(const char *label, const char *cvar, float min, float max, float step) {
    OptionItem item = M_Item(OI_SLIDER, label);
    item.cvar = cvar;
    item.min = min;
    item.max = max;
    item.step = step;
    return item;
}
// count must not exceed the length of values, since stepping and lookup index the table by it; the
// longer tables pass COUNT for that reason.
static OptionItem M_Values(const char *label, const char *cvar, const ValueName *values, int count,
                           int kind = OI_VALUES) {
    OptionItem item = M_Item(kind, label);
    item.cvar = cvar;
    item.values = values;
    item.count = count;
    return item;
}
static OptionItem M_Control(const char *label, const char *command) {
    OptionItem item = M_Item(OI_CONTROL, label);
    item.command = command;
    return item;
}
// inverted is for bits that forbid something while the label allows it, so that "On" still means
// allowed.
static OptionItem M_Flag(const char *label, uint32_t mask, bool inverted) {
    OptionItem item = M_Item(OI_FLAG, label);
    item.mask = mask;
    item.inverted = inverted;
    return item;
}

//
// Links.
//
static void M_GoToControls() { M_OpenOptionMenu(&ControlsMenu); }
static void M_GoToGameplay() { M_OpenOptionMenu(&GameplayMenu); }
static void M_GoToDisplay() { M_OpenOptionMenu(&DisplayMenu); }
static void M_GoToVideoModes() { M_OpenOptionMenu(&VideoModesMenu); }
static void M_GoToMessages() { M_OpenOptionMenu(&MessagesMenu); }
static void M_GoToConsole() {
    M_CloseMenu();
    C_FlipConsole();
}
// The configuration file read again: every setting as it was last saved.
static void M_ResetToSaved() { C_ExecuteText(("exec " + C_QuoteString(M_ConfigFileName().c_str())).c_str()); }
// The order matters: clearing after binddefaults would take away the bindings just made.
static void M_ResetKeys() { C_ExecuteText("unbindall; binddefaults"); }

static OptionItem optionsitems[] = {
    M_Link("Customize Controls", M_GoToControls),
    M_Link("Go to console", M_GoToConsole),
    M_Link("Gameplay Options", M_GoToGameplay),
    M_Link("Display Options", M_GoToDisplay),
    M_Link("Set video mode", M_GoToVideoModes),
    M_Spacer(),
    M_Slider("Mouse speed", "mouse_sensitivity", 0.5f, 2.5f, 0.1f),
    M_Slider("MIDI music volume", "snd_midivolume", 0, 1, 0.05f),
    M_Slider("MOD music volume", "snd_musicvolume", 0, 64, 1),
    M_Slider("Sound volume", "snd_sfxvolume", 0, 15, 1),
    M_Values("Always Run", "cl_run", offon, 2),
    M_Values("Always Mouselook", "freelook", offon, 2),
    M_Values("Invert Mouse", "invertmouse", offon, 2),
    M_Values("Lookspring", "lookspring", offon, 2),
    M_Values("Lookstrafe", "lookstrafe", offon, 2),
    M_Spacer(),
    M_Link("Reset to last saved", M_ResetToSaved, OI_VALUEACTION),
};

#define CONTROLS_HEADING "ENTER to change, BACKSPACE to clear"
#define CONTROLS_CAPTURE "Press new key for control or ESC to cancel"

// The heading must stay at index 0, because the start and end of a key capture swap the label of
// controlsitems[0].
static OptionItem controlsitems[] = {
    M_Item(OI_WHITETEXT, CONTROLS_HEADING),
    M_Spacer(),
    M_Control("Attack", "+attack"),
    M_Control("Next Weapon", "weapnext"),
    M_Control("Previous Weapon", "weapprev"),
    M_Control("Use / Open", "+use"),
    M_Control("Jump", "+jump"),
    M_Control("Walk forward", "+forward"),
    M_Control("Backpedal", "+back"),
    M_Control("Turn left", "+left"),
    M_Control("Turn right", "+right"),
    M_Control("Run", "+speed"),
    M_Control("Step left", "+moveleft"),
    M_Control("Step right", "+moveright"),
    M_Control("Sidestep", "+strafe"),
    M_Control("Look up", "+lookup"),
    M_Control("Look down", "+lookdown"),
    M_Control("Center view", "centerview"),
    M_Control("Mouse look", "+mlook"),
    M_Control("Keyboard look", "+klook"),
    M_Control("Toggle automap", "togglemap"),
    M_Control("Chasecam", "chase"),
    M_Link("Reset to default keys", M_ResetKeys, OI_VALUEACTION),
};

// Rows named "Allow ..." over a DF_NO_ bit are inverted, as is "Friendly fire": with DF_NO_HEALTH
// set, "Allow health (DM)" reads "Off".
static OptionItem gameplayitems[] = {
    M_Flag("Falling damage", DF_FALLING_DAMAGE, false),
    M_Flag("Weapons stay (DM)", DF_WEAPONS_STAY, false),
    M_Flag("Allow powerups (DM)", DF_NO_POWERUPS, true),
    M_Flag("Allow health (DM)", DF_NO_HEALTH, true),
    M_Flag("Allow armor (DM)", DF_NO_ARMOR, true),
    M_Flag("Spawn farthest (DM)", DF_SPAWN_FARTHEST, false),
    M_Flag("Same map (DM)", DF_SAME_LEVEL, false),
    M_Flag("Force respawn (DM)", DF_FORCE_RESPAWN, false),
    M_Flag("Allow exit (DM)", DF_NO_EXIT, true),
    M_Flag("Infinite ammo", DF_INFINITE_AMMO, false),
    M_Flag("No monsters", DF_NO_MONSTERS, false),
    M_Flag("Monsters respawn", DF_MONSTERS_RESPAWN, false),
    M_Flag("Items respawn", DF_ITEMS_RESPAWN, false),
    M_Flag("Fast monsters", DF_FAST_MONSTERS, false),
    M_Flag("Allow jump", DF_NO_JUMP, true),
    M_Flag("Allow freelook", DF_NO_FREELOOK, true),
    M_Flag("Friendly fire", DF_NO_FRIENDLY_FIRE, true),
    M_Spacer(),
    M_Values("Teamplay", "teamplay", offon, 2),
};

static OptionItem displayitems[] = {
    M_Link("Messages", M_GoToMessages),
    M_Spacer(),
    M_Slider("Screen size", "screenblocks", 3, 12, 1),
    M_Slider("Brightness", "gamma", 1, 3, 0.1f),
    M_Values("Crosshair", "crosshair", crosshairs, COUNT(crosshairs)),
    M_Values("Column render mode", "r_columnmethod", columnmethods, COUNT(columnmethods)),
    M_Values("Detail mode", "r_detail", details, COUNT(details)),
    M_Values("Stretch short skies", "r_stretchsky", offon, 2),
    M_Values("Stretch status bar", "st_scale", offon, 2),
    M_Values("Screen wipe style", "wipetype", wipes, COUNT(wipes)),
    M_Values("DirectDraw palette hack", "vid_palettehack", offon, 2),
    M_Spacer(),
    M_Values("Use fuzz effect", "r_drawfuzz", noyes, 2),
    M_Values("Rocket Trails", "cl_rockettrails", offon, 2),
    M_Values("Blood Type", "cl_bloodtype", bloodtypes, COUNT(bloodtypes)),
    M_Values("Bullet Puff Type", "cl_pufftype", pufftypes, COUNT(pufftypes)),
    M_Spacer(),
    M_Values("Rotate automap", "am_rotate", offon, 2),
    M_Values("Overlay automap", "am_overlay", offon, 2),
    M_Values("Standard map colors", "am_usecustomcolors", yesno, 2),
};

static OptionItem messagesitems[] = {
    M_Values("Scale text in high res", "con_scaletext", offon, 2),
    M_Values("Minimum message level", "msg", messagelevels, COUNT(messagelevels)),
    M_Spacer(),
    M_Item(OI_WHITETEXT, "Message Colors"),
    M_Spacer(),
    M_Values("Item Pickup", "msg0color", textcolours, COUNT(textcolours), OI_COLORVALUES),
    M_Values("Obituaries", "msg1color", textcolours, COUNT(textcolours), OI_COLORVALUES),
    M_Values("Critical Messages", "msg2color", textcolours, COUNT(textcolours), OI_COLORVALUES),
    M_Values("Chat Messages", "msg3color", textcolours, COUNT(textcolours), OI_COLORVALUES),
    M_Values("Team Messages", "msg4color", textcolours, COUNT(textcolours), OI_COLORVALUES),
    M_Values("Centered Messages", "msgmidcolor", textcolours, COUNT(textcolours), OI_COLORVALUES),
};

// A title takes at most eight characters, as title[9] also holds the closing zero. The indent of 0
// makes the first drawing compute it.
OptionMenu OptionsMenu = {"M_OPTTTL", 0, COUNT(optionsitems), 0, optionsitems};
// Starts at item 2, "Attack", since the heading and the spacer before it can't be selected.
OptionMenu ControlsMenu = {"M_CONTRO", 2, COUNT(controlsitems), 0, controlsitems};
OptionMenu GameplayMenu = {"M_GMPLAY", 0, COUNT(gameplayitems), 0, gameplayitems};
OptionMenu DisplayMenu = {"M_VIDEO", 0, COUNT(displayitems), 0, displayitems};
OptionMenu MessagesMenu = {"M_MESS", 0, COUNT(messagesitems), 0, messagesitems};
// Empty until M_BuildModeMenu points it at modeitems; M_OptionEvent takes nothing but Escape while
// numitems is 0.
OptionMenu VideoModesMenu = {"M_VIDMOD", 0, 0, 0, nullptr};

//
// The video-mode menu: rows of the listed modes, then its instructions.
//
struct ModeRow {
    // How many places of width and height are filled, from the left; a row is made only when there
    // is a mode to put in it, so it's 1 to 3.
    int count;
    int width[3], height[3];
};
static std::vector<ModeRow> moderows;
// VideoModesMenu.items points into this vector, so whatever clears or grows it must set that
// pointer and numitems again.
static std::vector<OptionItem> modeitems;
// Static because menu items keep pointers to defaulttext and currenttext as labels: writing the
// buffers again changes the shown lines without rebuilding the menu.
static char defaulttext[64], currenttext[64], testtext[64];

// The current mode comes from the display variables and the default from the vid_def cvars. A cvar
// that doesn't exist yet shows as 0 or as an empty format name.
static void M_UpdateModeTexts() {
    const char *format = I_FormatName(DisplayFormat);
    snprintf(defaulttext, sizeof defaulttext, "D to make %dx%d (%s) the default", DisplayWidth, DisplayHeight,
             format);
    snprintf(currenttext, sizeof currenttext, "Current default is %dx%d (%s)",
             int(C_LookupCVar("vid_defwidth") ? C_LookupCVar("vid_defwidth")->value : 0),
             int(C_LookupCVar("vid_defheight") ? C_LookupCVar("vid_defheight")->value : 0),
             C_LookupCVar("vid_defid") ? C_LookupCVar("vid_defid")->text : "");
    snprintf(testtext, sizeof testtext, "TESTING %dx%d (%s)", DisplayWidth, DisplayHeight, format);
}

// Packs the listed modes three to a row, then adds the instruction lines and selects the mode now
// in use. Seven modes, for example, give rows of 3, 3 and 1.
static void M_BuildModeMenu() {
    moderows.clear();
    modeitems.clear();
    I_StartModeIteration(8);
    int width, height;
    while (I_NextMode(&width, &height)) {
        // A new row is opened only when a mode is at hand, so no empty row is left at the end; the
        // braces start its count at 0.
        if (moderows.empty() || moderows.back().count == 3) moderows.push_back({});
        ModeRow &row = moderows.back();
        row.width[row.count] = width;
        row.height[row.count] = height;
        row.count++;
    }
    for (size_t i = 0; i < moderows.size(); i++) {
        OptionItem item = M_Item(OI_MODEROW, "");
        // Mode rows come first in the menu, so an item's index equals its index in moderows. The
        // selection of the current mode below relies on this.
        item.row = int(i);
        modeitems.push_back(item);
    }
    M_UpdateModeTexts();
    modeitems.push_back(M_Spacer());
    modeitems.push_back(M_Item(OI_REDTEXT, "Press ENTER to set mode"));
    modeitems.push_back(M_Item(OI_REDTEXT, "T to test mode for 5 seconds"));
    modeitems.push_back(M_Item(OI_REDTEXT, defaulttext));
    modeitems.push_back(M_Spacer());
    modeitems.push_back(M_Item(OI_REDTEXT, currenttext));
    // Taken only after the last push_back, as a growing vector may move its items and leave an
    // earlier pointer dangling.
    VideoModesMenu.items = modeitems.data();
    VideoModesMenu.numitems = int(modeitems.size());
    // The current mode selected.
    VideoModesMenu.lastitem = 0;
    // Row 0 and column 0 remain selected if the display's size isn't in the list.
    modecolumn = 0;
    for (size_t i = 0; i < moderows.size(); i++)
        for (int c = 0; c < moderows[i].count; c++)
            if (moderows[i].width[c] == DisplayWidth && moderows[i].height[c] == DisplayHeight) {
                VideoModesMenu.lastitem = int(i);
                modecolumn = c;
            }
}

// Text lines are passed over by the cursor; a mode row also has to exist in moderows and hold at
// least one mode.
static bool M_Selectable(const OptionItem &item) {
    if (item.kind == OI_WHITETEXT || item.kind == OI_REDTEXT) return false;
    return item.kind != OI_MODEROW || (item.row < int(moderows.size()) && moderows[item.row].count > 0);
}

int M_FirstOptionItem(const OptionMenu *menu, int item) {
    for (int n = 0; n < menu->numitems; n++) {
        // n starts at 0, so item itself is tried first. With 23 items and item 22 the order is 22,
        // 0, 1 and so on.
        int i = (item + n) % menu->numitems;
        if (M_Selectable(menu->items[i])) return i;
    }
    return item;
}

void M_OpenOptionMenu(OptionMenu *menu) {
    // The build comes before M_SetOptionMenu because it replaces the item array, numitems and
    // lastitem.
    if (menu == &VideoModesMenu) M_BuildModeMenu();
    edited = false;
    M_SetOptionMenu(menu);
}

bool M_CapturingKey() { return capturing; }

// Puts the heading back along with the flag, so the prompt for a key can't outlast the capture.
// Calling it with no capture pending does no harm.
void M_EndKeyCapture() {
    capturing = false;
    controlsitems[0].label = CONTROLS_HEADING;
}

//
// Values.
//
static CVar *M_ItemCVar(const OptionItem &item) { return item.cvar ? C_LookupCVar(item.cvar) : nullptr; }

// The index of the cvar's value among the item's values, or -1.
static int M_ValueIndex(const OptionItem &item) {
    CVar *cvar = M_ItemCVar(item);
    if (!cvar) return -1;
    // The comparison is exact: a cvar set to 0.5 matches neither "Off" nor "On" and gives -1,
    // which is shown as "Unknown".
    for (int i = 0; i < item.count; i++)
        if (cvar->value == item.values[i].value) return i;
    return -1;
}

static void M_StepValue(const OptionItem &item, int direction) {
    CVar *cvar = M_ItemCVar(item);
    if (!cvar || item.count <= 0) return;
    int index = M_ValueIndex(item);
    // A value outside the list counts as the last one, so a step to the right goes to the first.
    if (index < 0) index = item.count - 1;
    // Adding count keeps the left operand from going negative: from index 0 of 4, a step left
    // gives (0 - 1 + 4) % 4 = 3.
    index = (index + direction + item.count) % item.count;
    C_AssignCVarNumber(cvar, item.values[index].value);
    edited = true;
}

static void M_StepSlider(const OptionItem &item, int direction) {
    CVar *cvar = M_ItemCVar(item);
    if (!cvar) return;
    // The sum is clamped to the slider's range before it is rounded, so a cvar set beyond the
    // range from elsewhere comes back to the nearer end with the next step.
    double value = double(cvar->value) + direction * double(item.step);
    if (value < item.min) value = item.min;
    if (value > item.max) value = item.max;
    // Steps of a tenth or a twentieth are kept from gathering float dust.
    value = double(long(value * 1000 + (value < 0 ? -0.5 : 0.5))) / 1000;
    // The rounding above goes to the nearest thousandth: 0.5 plus a float step of 0.1 becomes
    // 600.5 and a trace, is cut to 600 and stored as 0.6.
    C_AssignCVarNumber(cvar, value);
    edited = true;
}

static void M_ToggleFlag(const OptionItem &item) {
    if (DemoPlayback) return;  // a demo's rules are its own
    CVar *cvar = C_LookupCVar("dmflags");
    if (!cvar) return;
    char text[16];
    // The exclusive or flips this item's bit alone and leaves the other flags as they are. Sixteen
    // characters hold any 32-bit number with its sign and closing zero.
    snprintf(text, sizeof text, "%d", int(G_DMFlags() ^ item.mask));
    C_StoreCVar(cvar, text);
}

//
// Video-mode rows.
//
static ModeRow *M_Row(const OptionItem &item) {
    // Null for text lines too, so callers use it both to fetch a row and to ask whether an item is
    // one. The pointer goes stale when the menu is rebuilt.
    return item.kind == OI_MODEROW && item.row < int(moderows.size()) ? &moderows[item.row] : nullptr;
}

static void M_RequestMode(int width, int height, int format) {
    // Only records the request; the display variables don't change here, so code that runs right
    // after still reads the old mode from them.
    VideoModeRequest = {true, width, height, format};
}

// Moves the column along the row, to the neighbouring row at its ends.
static void M_MoveModeColumn(OptionMenu *menu, int *item, int direction) {
    ModeRow *row = M_Row(menu->items[*item]);
    if (!row) return;
    int column = modecolumn + direction;
    if (column >= 0 && column < row->count) {
        modecolumn = column;
        return;
    }
    // Past the end of a row the selection goes on to the neighbouring one: right from the third
    // mode of row 0 leads to the first of row 1, and left from there leads back.
    int next = *item + direction;
    // No upper bound is tested because the last mode row is always followed by the spacer and
    // instructions, for which M_Row gives null. Items placed differently would need that test.
    if (next < 0 || !M_Row(menu->items[next]) || !M_Row(menu->items[next])->count) return;
    *item = next;
    modecolumn = direction < 0 ? M_Row(menu->items[next])->count - 1 : 0;
}

// Asking also ends the test: the first call at or after testendtic requests the old mode, so this
// has to be polled while a test runs.
bool M_ModeTestRunning() {
    if (!testendtic) return false;
    if (I_TicCount() < testendtic) return true;
    // Cleared along with the request, so the return to the old mode is asked for once and later
    // calls stop at the first line.
    testendtic = 0;
    M_RequestMode(testwidth, testheight, testformat);
    return false;
}

static void M_VideoModeKey(OptionMenu *menu, int item, int key) {
    if (key == KEY_D) {
        // D stores the mode the display is in, not the one under the cursor, so a mode has to be
        // set before it can be made the default.
        C_AssignCVarNumber(C_CreateCVar("vid_defwidth", "320", CVAR_ARCHIVE), DisplayWidth);
        C_AssignCVarNumber(C_CreateCVar("vid_defheight", "200", CVAR_ARCHIVE), DisplayHeight);
        C_AssignCVar("vid_defid", I_FormatName(DisplayFormat));
        M_UpdateModeTexts();
        return;
    }
    ModeRow *row = M_Row(menu->items[item]);
    // A test needs a mode under the cursor; on a text line, or with a column beyond the row's end,
    // T does nothing.
    if (key != KEY_T || !row || modecolumn >= row->count) return;
    // The mode to return to is noted before the request, since the display variables will describe
    // the tested mode once it's set.
    testwidth = DisplayWidth;
    testheight = DisplayHeight;
    testformat = DisplayFormat;
    testendtic = I_TicCount() + MODE_TESTTICS;
    M_RequestMode(row->width[modecolumn], row->height[modecolumn], PF_INDEX8);
}

//
// Events.
//
static void M_MoveItem(OptionMenu *menu, int *item, int direction) {
    int i = *item;
    // At most one full round: if nothing can be selected, i comes back to where it began and the
    // cursor stays put.
    for (int n = 0; n < menu->numitems; n++) {
        i = (i + direction + menu->numitems) % menu->numitems;
        if (M_Selectable(menu->items[i])) break;
    }
    if (M_Row(menu->items[i])) {
        // Coming from column 2 to a last row that holds one mode, the column drops to 0, so it
        // always names a mode in the row.
        int count = M_Row(menu->items[i])->count;
        if (modecolumn >= count) modecolumn = count - 1;
    }
    *item = i;
    // The line with the cvar's name and value belongs to the item just left, so it goes away with
    // the move.
    edited = false;
    S_PlaySound(nullptr, CHAN_VOICE, "plats/pt1_stop", 1, ATTN_NONE);
}

static void M_CaptureKey(const OptionItem &item, const Event *ev) {
    // Escape leaves the bindings alone, which also means that it can't be bound from this menu.
    // Other keys, arrows and Enter included, are taken as the new binding.
    if (ev->data1 != KEY_ESCAPE) C_SetBinding(ev->data1, item.command);
    M_EndKeyCapture();
}

static void M_AdjustItem(OptionMenu *menu, int *item, int direction) {
    const OptionItem &it = menu->items[*item];
    switch (it.kind) {
    case OI_SLIDER: M_StepSlider(it, direction); break;
    case OI_VALUES:
    case OI_COLORVALUES: M_StepValue(it, direction); break;
    case OI_MODEROW: M_MoveModeColumn(menu, item, direction); break;
    // Returns rather than breaks, so left and right make no sound on links, flags and controls.
    default: return;
    }
    S_PlaySound(nullptr, CHAN_VOICE, "plats/pt1_mid", 1, ATTN_NONE);
}

static void M_ChooseItem(OptionMenu *menu, int *item) {
    const OptionItem &it = menu->items[*item];
    switch (it.kind) {
    case OI_LINK:
    case OI_VALUEACTION:
        S_PlaySound(nullptr, CHAN_VOICE, "weapons/pistol", 1, ATTN_NONE);
        if (it.routine) it.routine();
        break;
    case OI_VALUES:
    // Enter works like a step to the right, so repeated presses go round the whole list.
    case OI_COLORVALUES: M_AdjustItem(menu, item, 1); break;
    case OI_CONTROL:
        // Nothing is bound yet: the next event to reach M_OptionEvent supplies the key, for the
        // item that is current then.
        capturing = true;
        controlsitems[0].label = CONTROLS_CAPTURE;
        break;
    case OI_FLAG: M_ToggleFlag(it); break;
    case OI_MODEROW:
        if (ModeRow *row = M_Row(it); row && modecolumn < row->count) {
            M_RequestMode(row->width[modecolumn], row->height[modecolumn], PF_INDEX8);
            S_PlaySound(nullptr, CHAN_VOICE, "weapons/pistol", 1, ATTN_NONE);
        }
        break;
    }
}

// The lookup reports two keys at most, so it is asked again after each removal until it finds
// none; a command on three or more keys is cleared as well.
static void M_ClearBindings(const char *command) {
    for (;;) {
        int first, second;
        C_FindKeysForCommand(command, &first, &second);
        if (!first) return;
        C_SetBinding(first, nullptr);
    }
}

void M_OptionEvent(OptionMenu *menu, int *item, const Event *ev) {
    if (menu->numitems <= 0) {
        if (ev->data1 == KEY_ESCAPE) M_PopMenu();
        return;
    }
    // Comes before the switch, or the arrows, Enter and the mouse buttons would work the menu
    // instead of being bound.
    if (capturing) {
        M_CaptureKey(menu->items[*item], ev);
        return;
    }
    switch (ev->data1) {
    case KEY_ESCAPE:
    case KEY_MOUSE2:
        // The cursor's place is kept in the menu itself when it is left. For video modes the next
        // opening overwrites it with the current mode.
        menu->lastitem = *item;
        M_PopMenu();
        return;
    case KEY_UPARROW:
    case KEY_MWHEELUP: M_MoveItem(menu, item, -1); return;
    case KEY_DOWNARROW:
    case KEY_MWHEELDOWN: M_MoveItem(menu, item, 1); return;
    case KEY_LEFTARROW: M_AdjustItem(menu, item, -1); return;
    case KEY_RIGHTARROW: M_AdjustItem(menu, item, 1); return;
    case KEY_ENTER:
    case KEY_MOUSE1: M_ChooseItem(menu, item); return;
    case KEY_BACKSPACE:
        if (menu->items[*item].kind == OI_CONTROL) M_ClearBindings(menu->items[*item].command);
        return;
    }
    // Reached only by keys the switch doesn't handle, so the letters D and T have a meaning in
    // this one menu.
    if (menu == &VideoModesMenu) M_VideoModeKey(menu, *item, ev->data1);
}

//
// Drawing.
//
static void M_ComputeIndent(OptionMenu *menu) {
    int widest = 0;
    for (int i = 0; i < menu->numitems; i++) {
        const OptionItem &it = menu->items[i];
        // Centred lines and mode rows don't use the value column, so their widths must not push it
        // to the right.
        if (it.kind == OI_WHITETEXT || it.kind == OI_REDTEXT || it.kind == OI_MODEROW) continue;
        int w = V_TextWidth(it.label);
        if (w > widest) widest = w;
    }
    menu->indent = widest + 6;
}

void M_DrawSlider(int x, int y, float min, float max, float value) {
    if (value < min) value = min;
    if (value > max) value = max;
    V_DrawPatchCentered(DM_NORMAL, x, y, &Screen, V_CachePatchName("LSLIDE", PU_CACHE));
    for (int i = 0; i < 10; i++)
        V_DrawPatchCentered(DM_NORMAL, x + 8 + 8 * i, y, &Screen, V_CachePatchName("MSLIDE", PU_CACHE));
    V_DrawPatchCentered(DM_NORMAL, x + 88, y, &Screen, V_CachePatchName("RSLIDE", PU_CACHE));
    // The knob travels 78 pixels from x + 5 to x + 83. A value of 1.5 between 0.5 and 2.5 gives 1
    // * 78 / 2 = 39, so it's drawn at x + 44. An empty range keeps it at the left end instead of
    // dividing by zero.
    int knob = max > min ? int((value - min) * 78 / (max - min)) : 0;
    V_DrawPatchCentered(DM_NORMAL, x + 5 + knob, y, &Screen, V_CachePatchName("CSLIDE", PU_CACHE));
}

static std::string M_BoundKeys(const char *command) {
    int first, second;
    // A key number of 0 stands for no key, so an unbound command gives an empty text.
    C_FindKeysForCommand(command, &first, &second);
    std::string keys;
    if (first) keys = C_KeyName(first);
    if (second) keys += std::string(" or ") + C_KeyName(second);
    return keys;
}

std::string M_OptionValueText(const OptionMenu *menu, int item) {
    if (item < 0 || item >= menu->numitems) return "";
    const OptionItem &it = menu->items[item];
    switch (it.kind) {
    case OI_VALUES:
    case OI_COLORVALUES: {
        int index = M_ValueIndex(it);
        return index >= 0 ? it.values[index].name : "Unknown";
    }
    case OI_CONTROL: return M_BoundKeys(it.command);
    // Shows whether the bit differs from inverted: a set bit reads "On" on a plain item and "Off"
    // on an inverted one.
    case OI_FLAG: return ((G_DMFlags() & it.mask) != 0) != it.inverted ? "On" : "Off";
    }
    return "";
}

static void M_DrawValue(const OptionMenu *menu, int item, int x, int y) {
    const OptionItem &it = menu->items[item];
    if (it.kind == OI_SLIDER) {
        if (CVar *cvar = M_ItemCVar(it)) M_DrawSlider(x, y, it.min, it.max, cvar->value);
        return;
    }
    int index = it.kind == OI_COLORVALUES ? M_ValueIndex(it) : -1;
    // For colour lists the value is itself the text colour, so "gold" is drawn in colour 5. Other
    // kinds, and values not in the list, are gray.
    int colour = index >= 0 ? int(it.values[index].value) : CR_GRAY;
    V_DrawHudTextCentered(colour, x, y, M_OptionValueText(menu, item).c_str());
}

static void M_DrawModeRow(const OptionItem &it, bool current, int y) {
    const ModeRow *row = M_Row(it);
    if (!row) return;
    static const int columns[3] = {20, 124, 228};
    for (int c = 0; c < row->count; c++) {
        char name[32];
        snprintf(name, sizeof name, "%dx%d", row->width[c], row->height[c]);
        V_DrawHudTextCentered(current && c == modecolumn ? CR_GRAY : CR_RED, columns[c], y, name);
    }
}

void M_DrawOptionMenu(OptionMenu *menu, int item) {
    // Measured once and kept, as 0 means not computed; the 6 added to the widest label means a
    // computed indent is never 0.
    if (!menu->indent) M_ComputeIndent(menu);
    // Done at each drawing because the display's mode can change while this menu is open, by Enter
    // or by a test.
    if (menu == &VideoModesMenu) M_UpdateModeTexts();
    const Patch *title = V_CachePatchName(menu->title, PU_CACHE);
    int y = 15;
    if (title) {
        V_DrawPatchCentered(DM_NORMAL, 160 - title->width / 2, 10, &Screen, title);
        y += title->height;
    }
    // Reads testendtic directly, since M_ModeTestRunning could end the test from within the
    // drawing.
    if (menu == &VideoModesMenu && testendtic) {
        V_DrawHudTextCentered(CR_RED, 160 - V_TextWidth(testtext) / 2, y, testtext);
        V_DrawHudTextCentered(CR_RED, 160 - V_TextWidth("Please wait 5 seconds...") / 2, y + 16,
                              "Please wait 5 seconds...");
        return;
    }
    int indent = menu->indent;
    // A menu longer than the screen scrolls to keep the current item in view, above the edited line.
    int rows = (MENU_BOTTOM - y) / 8, first = 0;
    if (rows < 1) rows = 1;
    if (menu->numitems > rows) {
        first = item - rows / 2;
        // Centres the item, then holds the window inside the list. With 23 items, 19 rows and item
        // 22, first is 22 - 9 = 13 and is cut to 23 - 19 = 4, so the last row is item 22.
        first = first < 0 ? 0 : first > menu->numitems - rows ? menu->numitems - rows : first;
    }
    int last = first + rows < menu->numitems ? first + rows : menu->numitems;
    for (int i = first; i < last; i++, y += 8) {
        const OptionItem &it = menu->items[i];
        int width = V_TextWidth(it.label);
        switch (it.kind) {
        case OI_WHITETEXT: V_DrawHudTextCentered(CR_GRAY, 160 - width / 2, y, it.label); break;
        case OI_REDTEXT: V_DrawHudTextCentered(CR_RED, 160 - width / 2, y, it.label); break;
        case OI_LINK: V_DrawHudTextCentered(CR_GRAY, indent - width, y, it.label); break;
        case OI_VALUEACTION: V_DrawHudTextCentered(CR_GRAY, indent + 14, y, it.label); break;
        case OI_MODEROW: M_DrawModeRow(it, i == item, y); break;
        default:
            V_DrawHudTextCentered(CR_RED, indent - width, y, it.label);
            M_DrawValue(menu, i, indent + 14, y);
            break;
        }
        // The cursor blinks, but stands still while a key is awaited.
        if (i == item && (capturing || M_BlinkTics() <= 5))
            V_DrawPatchCentered(DM_NORMAL, indent + 3, y, &Screen, V_CachePatchName("LITLCURS", PU_CACHE));
    }
    const OptionItem &current = menu->items[item];
    CVar *cvar = M_ItemCVar(current);
    if (edited && cvar) {
        std::string text = std::string(cvar->name) + " = " + cvar->text;
        V_DrawHudTextCentered(CR_GRAY, 160 - V_TextWidth(text.c_str()) / 2, 190, text.c_str());
    }
}

// The mode vectors are emptied together with the menu's pointer and count, so nothing refers to
// freed items; opening the menu builds them again.
void M_ResetOptions() {
    M_EndKeyCapture();
    testendtic = 0;
    modecolumn = 0;
    edited = false;
    moderows.clear();
    modeitems.clear();
    VideoModesMenu.items = nullptr;
    VideoModesMenu.numitems = 0;
    // The video-mode menu is left out because none of its items count towards the indent, which
    // comes to 6 whenever it is computed.
    for (OptionMenu *menu : {&OptionsMenu, &ControlsMenu, &GameplayMenu, &DisplayMenu, &MessagesMenu})
        menu->indent = 0;
}
