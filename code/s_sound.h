// s_sound: sounds started by logical name on a thing, a map point or nowhere, their channels and the
// listener. Silent: nothing is mixed, one channel holds the last sound started until it is stopped,
// and no call changes game state.
#pragma once
#include "m_types.h"

struct Actor;

// One logical sound: its name and the data the output loaded for it. The table of these grows
// from 128 records by doubling; record 0 always exists.
struct SoundRecord {
    char name[64];    // logical name, case-insensitive
    int lumpnum;      // -1 when the lump named for it does not exist
    int link;         // record whose data this one shares, -1 none
    int usecount;     // -1 until first used; then the channels playing it
    void *data;       // the output's sample, null until loaded
    int length;       // milliseconds once loaded
    int rate;         // Hz
    int size;         // bytes of sample data
    int next, first;  // hash chains over the names
};

// Logical channels of one origin; channel 4 belongs to sound sequences.
enum { CHAN_AUTO = 0, CHAN_WEAPON = 1, CHAN_VOICE = 2, CHAN_ITEM = 3, CHAN_BODY = 4 };
// Attenuation codes of the start calls.
enum { ATTN_NONE = 0, ATTN_NORM = 1, ATTN_IDLE = 2, ATTN_STATIC = 3, ATTN_SURROUND = 4 };

// A playing sound: its origin (null for a positioned or unpositioned sound), the place of a
// positioned one, its logical channel, attenuation code, volume and logical name.
struct SoundChannel {
    Actor *origin;
    Fixed x, y;
    int channel, attenuation;
    float volume;
    char name[64];
};

void S_PlaySound(Actor *origin, int channel, const char *name, float volume, int attenuation);
void S_PlaySoundAt(Fixed x, Fixed y, int channel, const char *name, float volume, int attenuation);
void S_StopChannelSound(Actor *origin, int channel);
void S_MoveSoundOrigin(Actor *from, Actor *to);  // the channels of a removed thing keep its last place
void S_SilenceAll();                             // every sound and sound sequence
void S_PauseSound(bool pause);                   // while the game is paused or the window has no focus
bool S_SoundPaused();
void S_RepositionSounds(Actor *listener);  // once per frame with the viewed player's body
void S_LevelStart();                       // stops every channel and starts the level's music
// The sound started last, while it plays; null when it was stopped or none was started.
const SoundChannel *S_LastSound();
int S_FindSoundNumber(const char *name);  // -1 when no sound has that logical name
// Adds or redefines a logical sound played from a lump (a skin's sounds live in its namespace).
int S_DefineSoundLump(const char *name, int lump);
void S_ResetSound();  // nothing playing, not paused
