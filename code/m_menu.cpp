// m_menu: the menus; closed for good: opening one does nothing.
#include "m_menu.h"

void M_OpenMenu() {}
bool M_HandleEvent(const Event *) { return false; }
void M_Tick() {}
void M_Draw() {}
