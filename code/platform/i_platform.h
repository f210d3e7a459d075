// i_platform: state shared only among the platform modules (the SDL window).
#pragma once
#include <SDL.h>

extern SDL_Window *I_MainWindow;  // null when headless or before the window exists
void I_DestroyMainWindow();       // closes the window (the display output's renderer must be gone)

// Input (i_input.cpp). The poll is the one reader of the SDL event queue: window
// events that input does not use go to the display output's hook.
#include "m_types.h"
extern void (*I_DisplayEventHook)(const SDL_Event *ev);
extern void (*I_PostEvent)(const Event *ev);  // where input events go, from I_StartInput
int I_KeyFromScancode(int sdlscancode);       // engine key code, 0 for none
void I_HandleSDLEvent(const SDL_Event *ev);   // one event as the poll handles it
void I_AddWheelDelta(int delta);              // wheel movement in 120ths of a notch
int I_JoystickAxis(int position, int centre, double threshold, double sensitivity, double speed);
