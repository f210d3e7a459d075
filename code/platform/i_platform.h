// i_platform: state shared only among the platform modules (the SDL window).
#pragma once
#include <SDL.h>

extern SDL_Window *I_MainWindow;  // null when headless or before the window exists
