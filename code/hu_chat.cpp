// hu_chat: the chat prompt, the say commands and chat macros, and the deathmatch scoreboard.
#include "hu_chat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_keys.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_level.h"
#include "g_rules.h"
#include "hu_font.h"
#include "p_mobj.h"
#include "r_main.h"
#include "st_stuff.h"
#include "v_palette.h"
#include "v_text.h"
#include "v_video.h"

// Collects a chat line or picks a macro, sends it as a network command, and draws the prompt and
// the frag table. ChatMode ties the parts together: the messagemode commands set it, HU_ChatEvent
// edits chatline while it is nonzero, and HU_DrawOverlay draws the prompt from the same buffer.
// Enter, macros and the say commands all end in HU_Send, and the say commands leave the prompt
// alone. HU_InitChat must run first, since it registers the commands and creates the macro
// variables.
#define MAXSAY 1023  // the network's text limit, less its terminator

static char chatline[HU_MAXLINE + 1];
static int chatlength;
static bool altdown;
static CVar *cv_scaletext, *cv_teamplay, *cv_timelimit;

static void HU_OpenPrompt(int mode) {
    ChatMode = mode;
    C_CloseConsole();
    chatline[0] = 0;
    chatlength = 0;
}

static void HU_ClosePrompt() {
    ChatMode = 0;
    chatline[0] = 0;
    chatlength = 0;
}

// The text goes out as a network command; every node, this one too, shows it when it runs.
static void HU_Send(int mode, const char *text) {
    // Enter on a blank prompt ends here, so it closes the prompt without sending.
    if (!text[0]) return;
    char message[MAXSAY + 1];
    // Cuts longer text to 1023 characters and always terminates it.
    snprintf(message, sizeof message, "%s", text);
    NC_PutByte(NC_SAY);
    NC_PutByte(mode == 2 ? 1 : 0);
    NC_PutString(message);
}

static void Cmd_MessageMode(Player *, int, char **) { HU_OpenPrompt(1); }
static void Cmd_MessageMode2(Player *, int, char **) { HU_OpenPrompt(2); }

static void HU_SayCommand(int mode, int argc, char **argv) {
    if (argc < 2) return;
    std::string text = argv[1];
    // The size test runs before each append, so the last word can overshoot: 1020 characters plus
    // a space and a 10-letter word gives 1031, which HU_Send cuts to 1023.
    for (int i = 2; i < argc && text.size() < MAXSAY; i++) text += std::string(" ") + argv[i];
    HU_Send(mode, text.c_str());
}
static void Cmd_Say(Player *, int argc, char **argv) { HU_SayCommand(1, argc, argv); }
static void Cmd_SayTeam(Player *, int argc, char **argv) { HU_SayCommand(2, argc, argv); }

void HU_InitChat() {
    static const CommandDef commands[] = {{"messagemode", Cmd_MessageMode},
                                          {"say", Cmd_Say},
                                          {"messagemode2", Cmd_MessageMode2},
                                          {"say_team", Cmd_SayTeam},
                                          {nullptr, nullptr}};
    C_RegisterCommandTable(commands);
    static const char *const macros[10] = {
        "No",        "I'm ready to kick butt!", "I'm OK.",    "I'm not looking too good!", "Help!",
        "You suck!", "Next time, scumbag...",   "Come here!", "I'll take care of it.",     "Yes"};
    for (int i = 0; i < 10; i++) {
        char name[16];
        snprintf(name, sizeof name, "chatmacro%d", i);
        // The names chatmacro0 to chatmacro9 must match those HU_ChatEvent builds from a digit
        // key.
        C_CreateCVar(name, macros[i], CVAR_ARCHIVE);
    }
}

bool HU_ChatEvent(const Event *ev) {
    // Alt is tracked before the ChatMode test, so an Alt already held when the prompt opens still
    // counts. Returning false lets the event travel on.
    if (ev->data1 == KEY_ALT) {
        if (ev->type == EV_KEYDOWN) altdown = true;
        if (ev->type == EV_KEYUP) altdown = false;
        return false;
    }
    // Key releases pass through even with the prompt open, so a key held down before it opened can
    // still be released elsewhere.
    if (ev->data1 == KEY_SHIFT || ev->type != EV_KEYDOWN || RunState != RS_LEVEL || !ChatMode) return false;
    int ch = ev->data2;
    // Alt+3 sends the text of chatmacro3 to the prompt's audience and discards whatever was typed.
    // The prompt closes even if the variable is not found.
    if (altdown && ch >= '0' && ch <= '9') {
        char name[16];
        snprintf(name, sizeof name, "chatmacro%d", ch - '0');
        CVar *macro = C_LookupCVar(name);
        if (macro) HU_Send(ChatMode, macro->text);
        HU_ClosePrompt();
        return true;
    }
    switch (ev->data1) {
    case KEY_ESCAPE: HU_ClosePrompt(); break;
    case KEY_BACKSPACE:
        if (chatlength) chatline[--chatlength] = 0;
        break;
    case KEY_ENTER:
        // Send before closing: HU_ClosePrompt clears both the mode and the line that are passed
        // here.
        HU_Send(ChatMode, chatline);
        HU_ClosePrompt();
        break;
    default:
        // Only printable characters: a key that types nothing adds nothing.
        if (ch >= 32 && ch < 127 && chatlength < HU_MAXLINE) {
            chatline[chatlength++] = char(ch);
            chatline[chatlength] = 0;
        }
    }
    // Every other key press is consumed, even one that changed nothing, such as backspace on an
    // empty line.
    return true;
}

const char *HU_ChatLine() { return chatline; }

//
// Drawing.
//

static int HU_GlyphWidth(char c) {
    const Patch *g = HU_Glyph(c);
    return g ? g->width : 4;
}

static void HU_DrawPrompt() {
    bool scaled = C_CachedValue(&cv_scaletext, "con_scaletext") != 0;
    int sx = scaled ? UiScaleX : 1, sy = scaled ? UiScaleY : 1;
    int base = ST_Top();
    int y = base - (ViewActive ? 10 : 30) * sy;
    const char *prompt = "Say: ";
    int promptwidth = V_TextWidth(prompt);
    // From the end, as much of the line as fits after the prompt and the cursor.
    int width = promptwidth + 2 * HU_GlyphWidth('_');
    int start = chatlength;
    // Widths are summed in unscaled units and multiplied by sx only to compare with the screen.
    // With a start width of 46, glyphs 8 wide, sx 1 and a 320-pixel screen, the last 34 characters
    // fit (46 + 272 = 318).
    while (start > 0 && (width + HU_GlyphWidth(chatline[start - 1])) * sx < Screen.width) {
        width += HU_GlyphWidth(chatline[start - 1]);
        start--;
    }
    std::string shown = std::string(chatline + start) + "_";
    if (scaled) {
        V_DrawHudTextFactor(CR_RED, 0, y, prompt);
        V_DrawHudTextFactor(CR_GRAY, promptwidth * sx, y, shown.c_str());
    } else {
        V_DrawHudText(CR_RED, 0, y, prompt);
        V_DrawHudText(CR_GRAY, promptwidth, y, shown.c_str());
    }
    BorderTopDirty = true;
}

static bool HU_Teamplay() { return C_CachedValue(&cv_teamplay, "teamplay") != 0; }

void HU_ScoreOrder(int player, int order[MAXPLAYERS]) {
    for (int i = 0, n = 0; i < MAXPLAYERS; i++)
        if (i != player) order[n++] = i;
    // The loop leaves exactly this slot free, provided player is in 0..MAXPLAYERS-1. Empty player
    // slots are sorted too; the drawing loop skips them.
    order[MAXPLAYERS - 1] = player;
    std::sort(order, order + MAXPLAYERS,
              [](int a, int b) { return players[a].fragtotal > players[b].fragtotal; });
}

void HU_DrawScoreboard(int player) {
    if (player < 0 || player >= MAXPLAYERS) player = ConsolePlayer;
    int order[MAXPLAYERS];
    HU_ScoreOrder(player, order);
    const int n = MAXPLAYERS;

    bool teamplay = HU_Teamplay();
    int widest = 0;
    for (int i = 0; i < MAXPLAYERS; i++) {
        if (!PlayerInGame[i]) continue;
        const UserInfo &u = players[i].userinfo;
        int w = V_TextWidth(u.name);
        if (teamplay) w += V_TextWidth(u.team) + 24;
        widest = std::max(widest, w);
    }
    // The name column starts 40 + 32 units in, so 80 leaves 8 spare. With widest 100 and scale 2
    // the box is 360 pixels; on a 640-pixel screen left is 140 and fragx 220.
    int boxwidth = UiScaleX * (widest + 80);
    int left = Screen.width / 2 - boxwidth / 2;
    int fragx = left + 40 * UiScaleX;
    int top = ST_Top();
    // Both branches give 48 at top 192, so the table does not jump; top 400 gives 152.
    int y = top > 191 ? top / 2 - 48 : 48;

    float timelimit = C_CachedValue(&cv_timelimit, "timelimit");
    if (G_Deathmatch() && timelimit > 0 && RunState == RS_LEVEL) {
        // 35 tics make a second, 2100 a minute and 126000 an hour. A limit of 10 at LevelTime 3500
        // leaves 17500 tics, shown as 08:20.
        int remaining = int(timelimit * 2100) - LevelTime;
        if (remaining < 0) remaining = 0;
        int hours = remaining / 126000, minutes = remaining % 126000 / 2100,
            seconds = remaining % 126000 % 2100 / 35;
        char text[64];
        if (hours > 0) snprintf(text, sizeof text, "Level ends in %02d:%02d:%02d", hours, minutes, seconds);
        else snprintf(text, sizeof text, "Level ends in %02d:%02d", minutes, seconds);
        V_DrawHudTextFactor(CR_GRAY, (Screen.width - V_TextWidth(text) * UiScaleX) / 2, y - 12 * UiScaleY,
                            text);
    }

    const Patch *glyph = HU_Glyph('A');
    int glyphheight = glyph ? glyph->height : 7;
    // Rows stop short of the status bar, so when space runs out the lowest scores are the ones
    // left off.
    for (int k = 0; k < n && y < top - 12 * UiScaleY; k++) {
        int i = order[k];
        if (!PlayerInGame[i]) continue;
        V_FillArea(left, y, left + 24 * UiScaleX, y + glyphheight * UiScaleY, &Screen,
                   V_ScreenPixel(players[i].userinfo.color));
        char text[2 * MAXPLAYERNAME + 8];
        snprintf(text, sizeof text, "%d", players[i].fragtotal);
        V_DrawHudTextFactor(i == player ? CR_GREEN : CR_BRICK, fragx, y, text);
        const UserInfo &u = players[i].userinfo;
        if (teamplay && u.team[0]) snprintf(text, sizeof text, "%s (%s)", u.name, u.team);
        else snprintf(text, sizeof text, "%s", u.name);
        int colour = i == player ? CR_GREEN : DemoPlayback && i == ConsolePlayer ? CR_GOLD : CR_GRAY;
        V_DrawHudTextFactor(colour, fragx + 32 * UiScaleX, y, text);
        y += 10 * UiScaleY;
    }
    R_RedrawBorder();
}

void HU_DrawOverlay() {
    if (ChatMode) HU_DrawPrompt();
    if (!G_Deathmatch()) return;
    const Player *me = &players[ConsolePlayer];
    // This machine's own player decides whether the table appears, while the highlighted row is
    // the viewed player's. The body test covers a player without a map object.
    if ((ButtonBits & BUTTON_SHOWSCORES) || (me->body && me->body->health <= 0) || me->lifestate == PST_DEAD)
        HU_DrawScoreboard(DisplayPlayer);
}

void HU_ResetChat() {
    chatline[0] = 0;
    chatlength = 0;
    altdown = false;
    // Clearing the cached pointers keeps later calls from using variables found before the reset.
    cv_scaletext = cv_teamplay = cv_timelimit = nullptr;
}
