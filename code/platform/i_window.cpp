// i_window: the program's SDL window, created hidden at entry and shown by the display output.
#include <SDL.h>

#include "i_platform.h"
#include "i_system.h"

SDL_Window *I_MainWindow;

void I_CreateMainWindow() {
    if (Headless) return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        I_DieWithError("Could not open window (%s); use -headless to run without a display", SDL_GetError());
    I_MainWindow =
        SDL_CreateWindow("Quil Krag '99 - DEC 25 1999", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640,
                         400, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!I_MainWindow) I_DieWithError("Could not open window");
}

void I_DestroyMainWindow() {
    if (I_MainWindow) SDL_DestroyWindow(I_MainWindow);
    I_MainWindow = nullptr;
}
