// g_demo: demos: recording every player's tic commands and network commands into a chunk file,
// playing them back in place of the players' input, timed playback, and the demo commands.
#pragma once
#include <cstddef>

#include "c_dispatch.h"
#include "g_state.h"
#include "m_types.h"

#define DEMOVERSION 273        // written into VKHD; newer demos ask for more than this
#define DEMOLOWESTVERSION 269  // the oldest engine a demo written here plays on
#define DEMOBUFFERSIZE 131072  // the least the record buffer starts with

// Takes a copy of a demo's bytes and reads its chunks. A demo that is refused changes nothing and
// gives the reason ("Demo is mangled!"); one that is accepted has its players in the game with their
// user information, its settings set (the player's own saved until the demo ends), its seed, its
// console player and its tic stream ready for G_ReplayTic, and map holds the map it starts on.
const char *G_BeginPlayback(const byte *data, size_t size, char map[9]);
extern const char *const ClassicDemoMessage;  // the reason for data that does not begin with "FORM"

// Recording.
void G_PrepareDemoRecording(const char *name);  // -record: ".lmp" added when there is no extension
void G_WriteDemoHeader();                       // the header chunks of the game as it starts
void G_RecordTic(const TicCmd *cmd, int player);

// Playback.
void G_QueueDemo(const char *name);         // a title-cycle demo: played at the next tic
void G_StartDemoPlayback();                 // pending action: the demo asked for
void G_ReplayTic(TicCmd *cmd, int player);  // replaces the command by the demo's
void G_StartTimedDemo(const char *name);    // timed playback in single tics
// A level has loaded: the first of a timed demo starts its clock; the level of a game that took over
// from a demo ends what was left of the demo.
void G_StartDemoTiming();
void G_EndDemo();  // ends recording and playback

// Start-up: -playdemo, -fastdemo or -timedemo queue their demo; false when none is given.
bool G_QueueCommandLineDemo();

// Timed playback with -nodraw draws no frame; with -noblit it draws but presents nothing.
extern bool DemoNoDraw, DemoNoBlit;
extern int PlaybackDemoVersion;  // the version in the header of the demo read last

// Back to no demo recorded, played, queued or timed.
void G_ResetDemo();

// "playdemo", "timedemo", "stop".
extern const CommandDef DemoCommands[];
