// d_event: the event ring between the input devices and the console, the menus and the game.
#include "d_event.h"

#include "c_console.h"
#include "g_game.h"
#include "m_menu.h"
#include "m_options.h"

//
// Event ring: head is where the next event goes, tail the next to dispatch.
// A full ring drops the new event.
//
static Event events[MAXEVENTS];
static int eventhead, eventtail;

void D_QueueEvent(const Event *ev) {
    int next = (eventhead + 1) % MAXEVENTS;
    if (next == eventtail) return;
    events[eventhead] = *ev;
    eventhead = next;
}

int D_PendingEventCount() { return (eventhead - eventtail + MAXEVENTS) % MAXEVENTS; }

bool D_NextEvent(Event *ev) {
    if (eventtail == eventhead) return false;
    *ev = events[eventtail];
    eventtail = (eventtail + 1) % MAXEVENTS;
    return true;
}

void D_DispatchEvents() {
    if (M_ModeTestRunning()) return;  // the events wait until the tested mode is undone
    while (eventtail != eventhead) {
        Event *ev = &events[eventtail];
        eventtail = (eventtail + 1) % MAXEVENTS;
        if (C_ConsoleInput(ev) || M_HandleEvent(ev))
            continue;  // the console sees every event first, then the menus
        G_TakeEvent(ev);
    }
}

void D_ResetEvents() { eventhead = eventtail = 0; }
