// p_poly: polyobjects, groups of lines that move and rotate as one; still: none is built.
#pragma once

struct PolySpot;

void PO_Init(const PolySpot *spots);  // after a map's things are spawned, with its polyobject spots
