// hu_chat: the chat prompt and the deathmatch scoreboard. The prompt never opens: no key is
// taken and nothing is drawn.
#pragma once

struct Event;

// The chat prompt: 0 closed, 1 to everybody, 2 to the team. While it is open the keyboard
// writes into it: the console does not drop and mouse and joystick buttons run no binding.
extern int ChatMode;

bool HU_ChatEvent(const Event *ev);  // the chat responder, asked first in a level
void HU_DrawOverlay();               // after the status bar: the prompt and the scoreboard
