// m_menu: the menus over every run state: the picture menus with the skull cursor, the menu stack,
// message boxes, text entry, the player set-up screen with its preview and fire, and the menu commands.
#pragma once
#include "c_dispatch.h"
#include "g_state.h"  // MenuActive is session state: the console and the frame drawer read it

struct Event;
struct OptionMenu;

// Item status.
enum { MI_NOTSELECTABLE = -1, MI_EMPTY = 0, MI_NORMAL = 1, MI_ADJUSTABLE = 2 };

typedef void (*MenuRoutine)(int choice);  // the item's index, or 0 / 1 for left / right on adjustable items

struct MenuItem {
    int16_t status;
    char picture[10];  // lump; empty on menus drawn as text
    MenuRoutine routine;
    char shortcut;
};

struct PictureMenu {
    int16_t numitems;
    MenuItem *items;
    void (*drawer)();  // before the items
    int16_t x, y;      // of the first item
    int16_t lastitem;  // current again when the menu is shown again
};

extern PictureMenu MainMenu, EpisodeMenu, SkillMenu, LoadMenu, SaveMenu, ReadThisMenu1, ReadThisMenu2,
    PlayerSetupMenu;

#define MENU_STACKSIZE 8
#define MENU_SAVESLOTS 8
#define MENU_DESCRIPTIONSIZE 24  // bytes of a savegame's description
#define MENU_MAXDESCRIPTION 23   // characters a player may type

// Start-up: the menus laid out for the game mode, the menu commands registered.
void M_Init();
void M_OpenMenu();  // the main menu, unless a menu is open
void M_CloseMenu();
void M_SetMenu(PictureMenu *menu);
void M_SetOptionMenu(OptionMenu *menu);
void M_PopMenu();  // Escape: back one menu, or closed
// A box over the current screen; routine (or none) gets the key's character, 27 for Escape.
void M_OpenMessageBox(const char *text, void (*routine)(int answer), bool needsyesno);
bool M_HandleEvent(const Event *ev);  // true when a menu takes the event
void M_Tick();
void M_Draw();  // over everything else, last in a frame

int M_BlinkTics();  // tics until the skull's frame flips

// What is shown: the menu on top of the stack (one of the two), its current item, the box and the entry.
const PictureMenu *M_CurrentPictureMenu();
const OptionMenu *M_CurrentOptionMenu();
int M_CurrentItem();
int M_StackDepth();
const char *M_MessageBoxText();  // null when no box is shown
bool M_TextEntryActive();
const char *M_SlotDescription(int slot);  // as the load and save menus show it
int M_QuickSaveSlot();                    // -1 none chosen yet, -2 the next save chooses it

// "menu_main", "menu_load", "menu_save", "menu_help", "quicksave", "quickload", "menu_endgame",
// "menu_quit", "menu_game", "menu_options", "menu_display", "menu_keys", "menu_player", "menu_video",
// "menu_gameplay", "bumpgamma", "togglemessages".
extern const CommandDef MenuCommands[];

void M_ResetMenus();  // closed, nothing on the stack, no box, no entry, no quick-save slot
