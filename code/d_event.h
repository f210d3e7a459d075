// d_event: the event ring between the input devices and the console, the menus and the game.
#pragma once
#include "m_types.h"

#define MAXEVENTS 128
void D_QueueEvent(const Event *ev);  // the input devices' post; a full ring drops the new event
void D_DispatchEvents();             // each queued event to the console, else the menus, else the game
int D_PendingEventCount();
bool D_NextEvent(Event *ev);  // takes the oldest queued event without dispatching it
void D_ResetEvents();         // no event queued
