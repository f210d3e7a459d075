// i_cpu: processor and operating-system detection, and the system start-up step.
#pragma once
#include "m_types.h"

extern bool UseMMX;  // the processor has MMX and -nommx was not given

// Fills vendor (up to 16 characters and a terminator) with the processor's
// identification, empty when unknown; returns whether MMX is present.
bool I_DetectProcessor(char vendor[17]);
// Prints the operating system, its version and its distribution.
void I_DetectSystem();
// At start-up, before the display: the processor report, then the input devices (I_StartInput),
// then the operating system.
void I_StartSystem(bool developer, void (*post)(const Event *ev));
