// p_scroll: scrolling walls and flats, currents, friction and pushers, set up at level start;
// inert: nothing scrolls, carries or pushes, and floors keep the normal friction.
#pragma once

struct Sector;

void P_MakeCurrents(Sector *sector, int type);  // sector types 201..224
void P_MakeScrollers();                         // from the level-start line specials, in this order
void P_MakeFrictionZones();
void P_MakePushers();
