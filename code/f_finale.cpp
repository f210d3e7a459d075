// f_finale: the finale; over at once: its text and flat are kept, nothing is drawn.
#include "f_finale.h"

#include <strings.h>

#include <cstdio>

#include "d_title.h"
#include "g_level.h"

const char *FinaleText = "Empty message";
char FinaleFlat[9];

void F_BeginFinale(const char *, const char *flat, const char *text) {
    FinaleText = text ? text : "Empty message";
    snprintf(FinaleFlat, sizeof(FinaleFlat), "%s", flat);
    // The end of the game leaves for the title pages; between clusters the pending next level follows.
    if (!strncasecmp(Completion.nextmap, "EndGame", 7)) D_BeginTitleCycle();
}
bool F_HandleEvent(const Event *) { return false; }
void F_Tick() {}
void F_Draw() {}
