// p_poly: polyobjects, groups of lines that move and rotate as one; still: none is built.
#pragma once
#include "m_types.h"

struct Line;
struct PolySpot;

void PO_Init(const PolySpot *spots);  // after a map's things are spawned, with its polyobject spots

// The starts of the specials; each returns true when a mover was started. Rotation takes the
// special's angular speed and byte angle as they are; direction +1 anticlockwise, -1 clockwise.
bool EV_RotatePoly(Line *line, int number, int speed, int byteangle, int direction, bool override);
bool EV_MovePoly(Line *line, int number, Fixed speed, Angle angle, Fixed distance, bool override);
// kind 1 slides (speed per tic, along angle, for distance), kind 2 swings (the special's angular
// speed, through angle); both wait delay tics before closing.
enum { PODOOR_SLIDE = 1, PODOOR_SWING = 2 };
bool EV_OpenPolyDoor(Line *line, int number, Fixed speed, Angle angle, int delay, Fixed distance, int kind);
