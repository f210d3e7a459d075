// s_sound: the sound table and SNDINFO, sounds started by logical name on things, sound origins,
// map points or nowhere, the mixer channels they take, the listener, ambient sound things and volumes.
#pragma once
#include <cstddef>

#include "i_sound.h"
#include "m_types.h"

struct Actor;
struct Player;
struct SoundOrigin;
struct WeaponOverlay;

extern SoundRecord *SoundTable;
extern int NumSounds;

// Logical channels of one origin; channel 4 belongs to sound sequences.
enum { CHAN_AUTO = 0, CHAN_WEAPON = 1, CHAN_VOICE = 2, CHAN_ITEM = 3, CHAN_BODY = 4 };
// Attenuation codes of the start calls.
enum { ATTN_NONE = 0, ATTN_NORM = 1, ATTN_IDLE = 2, ATTN_STATIC = 3, ATTN_SURROUND = 4 };

// Where a sound comes from: a thing, a sector's or polyobject's sound origin, or nothing.
struct SoundSource {
    const Actor *actor = nullptr;
    const SoundOrigin *spot = nullptr;
    SoundSource(std::nullptr_t) {}
    SoundSource(const Actor *a) : actor(a) {}
    SoundSource(const SoundOrigin *s) : spot(s) {}
    const void *Key() const { return actor ? (const void *)actor : (const void *)spot; }
};

// The last sound the game asked for by name or number, kept whether or not the sound exists or
// is heard, until it is stopped: its origin (null for a positioned or unpositioned sound), the
// place of a positioned one, its logical channel, attenuation code, volume and logical name.
struct SoundChannel {
    const Actor *origin;
    Fixed x, y;
    int channel, attenuation;
    float volume;
    char name[64];
    const SoundOrigin *spot;  // a sector's or polyobject's origin, else null
};

// One mixer channel (snd_channels of them, allocated by S_Init).
struct MixChannel {
    const Actor *actor;       // origin thing, or null
    const SoundOrigin *spot;  // origin sound spot, or null
    Fixed x, y;               // of a positioned sound, and an origin's last place
    SoundRecord *sound;       // null when free
    int handle;               // the output's handle
    int number;               // sound number, -1 when free
    int channel;              // logical channel 0..7
    int basepriority, priority;
    float attenuation;  // 0 none, > 0 falls off with distance, -1 surround
    float volume;       // 0..1
    int pitch;          // 128 normal
    bool looping;
    int level, separation;  // as last handed to the output: 0..254, 0..255 or -1 surround
};

// Start-up, in this order: every SNDINFO lump (after MAPINFO; mapmusic receives each "$map"
// entry), then S_Init (SNDCURVE, the callbacks, SNDSEQ, the volumes and the channels).
void S_ReadSndInfo(void (*mapmusic)(int map, const char *music));
// One SNDINFO text (zero-terminated); name appears in its messages.
void S_ParseSndInfo(const char *text, const char *name, void (*mapmusic)(int map, const char *music));
// After the SNDINFO texts and after sounds were defined: the name hash and the special numbers.
void S_HashSounds();
void S_Init(int sfxvolume, int musicvolume, bool numberedmapinfo);

int S_FindSoundNumber(const char *name);                    // -1 when unknown
int S_DefineSound(const char *name, const char *lumpname);  // adds or redefines; the number (-1 for "")
// Adds or redefines a logical sound played from a lump (a skin's sounds live in its namespace).
int S_DefineSoundLump(const char *name, int lump);

void S_PlaySound(SoundSource origin, int channel, const char *name, float volume, int attenuation);
void S_PlaySoundAt(Fixed x, Fixed y, int channel, const char *name, float volume, int attenuation);
// Heard everywhere on the voice channel, started for this machine alone (a chat message only some
// players see): its pitch never comes from the game's random streams, so the nodes stay in step.
void S_PlayLocalSound(const char *name);
void S_PlaySoundNumber(SoundSource origin, int channel, int number, float volume, int attenuation);
void S_PlayLoopedSoundNumber(SoundSource origin, int channel, int number, float volume, int attenuation);
void S_StopChannelSound(SoundSource origin, int channel);
// True while a sound of that number started on the origin lasts. The answer comes from the
// sound's own length in tics, never from the output, so every node and every run agrees.
bool S_IsPlaying(SoundSource origin, int number);
void S_MoveSoundOrigin(const Actor *from, const Actor *to);  // a removed thing's sounds keep its last place
void S_SilenceAll();                                         // every sound and sound sequence
void S_PauseSound(bool pause);  // while the game is paused or the window has no focus
bool S_SoundPaused();
void S_RepositionSounds(const Actor *listener);  // once per frame with the viewed player's body
void S_LevelStart(const char *music = "");       // stops every channel and starts the level's music
void S_SetEffectsVolume(int volume);             // 0..127

// The ambient sound thing (actor row 164): its argument 0 is the ambient index, its reaction
// time the wait. A_AmbientSound is the thing's state action.
void S_AmbientSpawn(Actor *thing, int index);
void S_AmbientTick(Actor *thing);
void A_AmbientSound(Actor *thing, Player *, WeaponOverlay *);

// The sound debug overlay, from row top down, while "noise" is set.
void S_DrawDebugInfo(int top);

const SoundChannel *S_LastSound();
const MixChannel *S_MixChannels(int *count);
void S_ResetSound();  // no sounds, channels, ambients or sequences; not paused
