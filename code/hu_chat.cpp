// hu_chat: the chat prompt and scoreboard; closed for good: it takes nothing and draws nothing.
#include "hu_chat.h"

bool HU_ChatEvent(const Event *) { return false; }
void HU_DrawOverlay() {}
