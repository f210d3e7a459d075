// p_scroll: scrollers, currents, friction and pushers; inert: nothing scrolls, carries or pushes.
#include "p_scroll.h"

#include "c_console.h"
#include "p_setup.h"

// Whether the level being set up has said that its scrollers are inert; its set-up ends with
// the pushers.
static bool toldinert;

static void P_Inert(const char *what, int number) {
    if (!toldinert) C_DevPrint("%s %d: scrollers, currents, friction and pushers are inert\n", what, number);
    toldinert = true;
}

void P_MakeCurrents(Sector *sector, int) { P_Inert("Sector", (int)(sector - sectors)); }

// Scrollers, friction and pushers come from the specials 100..103, 218..225 and 227 on lines.
void P_MakeScrollers() {
    for (int i = 0; i < numlines; i++) {
        int s = lines[i].special;
        if ((s >= 100 && s <= 103) || (s >= 218 && s <= 225) || s == 227) {
            P_Inert("Line", i);
            return;
        }
    }
}

void P_MakeFrictionZones() {}

void P_MakePushers() { toldinert = false; }
