// hu_chat: the chat prompt with its commands and macros, and the deathmatch scoreboard.
#pragma once
#include "g_state.h"  // ChatMode is session state: the console and the bindings read it

struct Event;

#define HU_MAXLINE 126  // characters of the chat prompt's line

void HU_InitChat();                  // messagemode, messagemode2, say, say_team and the chat macros
bool HU_ChatEvent(const Event *ev);  // the chat responder, asked first in a level
void HU_DrawOverlay();               // after the status bar: the prompt and the scoreboard
void HU_DrawScoreboard(int player);  // the frag table, player's own row highlighted
// The scoreboard's rows: the eight slots, player's last, sorted by frags, most first.
void HU_ScoreOrder(int player, int order[MAXPLAYERS]);
const char *HU_ChatLine();  // what has been typed so far
void HU_ResetChat();        // prompt closed and empty, Alt up
