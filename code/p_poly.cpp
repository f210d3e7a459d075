// p_poly: polyobjects; still: none is built.
#include "p_poly.h"

#include "c_console.h"

// Whether this level has said that its polyobjects stay still.
static bool toldstill;

void PO_Init(const PolySpot *) { toldstill = false; }

static bool PO_Still(int number) {
    if (!toldstill)
        C_DevPrint("Polyobjects stay still: polyobject %d and the level's others do not move\n", number);
    toldstill = true;
    return false;
}

bool EV_RotatePoly(Line *, int number, int, int, int, bool) { return PO_Still(number); }

bool EV_MovePoly(Line *, int number, Fixed, Angle, Fixed, bool) { return PO_Still(number); }

bool EV_OpenPolyDoor(Line *, int number, Fixed, Angle, int, Fixed, int) { return PO_Still(number); }
