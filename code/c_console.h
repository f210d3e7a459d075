// c_console: every message of the program, the scroll-back and the drop-down console.
#pragma once
#include "m_types.h"

// Message levels of C_Print.
enum {
    PRINT_LOW = 0,       // item pick-ups
    PRINT_MEDIUM = 1,    // obituaries
    PRINT_HIGH = 2,      // critical and normal messages
    PRINT_CHAT = 3,
    PRINT_TEAMCHAT = 4,
    PRINT_ECHO = 127,    // echo of an entered command line
    PRINT_ALWAYS = 128,  // shown even when messages are off
};

extern bool DeveloperMode;  // the "developer" cvar

int C_Print(int level, const char *format, ...) PRINTF_LIKE(2, 3);
int C_PrintBold(const char *format, ...) PRINTF_LIKE(1, 2);
int C_DevPrint(const char *format, ...) PRINTF_LIKE(1, 2);
// Writes text to standard output without colour escapes or highlight bits.
void C_WriteStdout(const char *text);
