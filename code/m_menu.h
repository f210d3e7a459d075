// m_menu: the menus over every run state. None opens: the main menu stays closed, no key is
// taken and nothing is drawn.
#pragma once

struct Event;

// A menu is open: it takes the keyboard before the console's keypad digits and scroll-back, and
// the mouse is left free.
extern bool MenuActive;

void M_OpenMenu();                    // the main menu
bool M_HandleEvent(const Event *ev);  // true when a menu takes the event
void M_Tick();
void M_Draw();  // over everything else, last in a frame
