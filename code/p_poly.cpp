// p_poly: polyobjects; still: none is built.
#include "p_poly.h"

void PO_Init(const PolySpot *) {}
