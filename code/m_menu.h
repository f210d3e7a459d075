// m_menu: the menus over every run state. None opens: the main menu stays closed, no key is
// taken and nothing is drawn.
#pragma once
#include "g_state.h"  // MenuActive is session state: the console and the frame drawer read it

struct Event;

void M_OpenMenu();                    // the main menu
bool M_HandleEvent(const Event *ev);  // true when a menu takes the event
void M_Tick();
void M_Draw();  // over everything else, last in a frame
