// hu_chat: the chat prompt and the deathmatch scoreboard. The prompt never opens: no key is
// taken and nothing is drawn.
#pragma once
#include "g_state.h"  // ChatMode is session state: the console and the bindings read it

struct Event;

bool HU_ChatEvent(const Event *ev);  // the chat responder, asked first in a level
void HU_DrawOverlay();               // after the status bar: the prompt and the scoreboard
