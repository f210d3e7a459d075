// s_sound: sounds by logical name; silent: nothing is mixed, one channel holds the last sound started
// until it is stopped, and the pause state is kept.
#include "s_sound.h"

#include <cstdio>

static SoundChannel lastsound;
static bool lastplaying;
static bool soundpaused;

static void S_StartSound(Actor *origin, Fixed x, Fixed y, int channel, const char *name, float volume,
                         int attenuation) {
    if (!name || !*name || !(volume > 0)) return;  // nothing plays
    lastsound = {origin, x, y, channel, attenuation, volume > 1 ? 1 : volume, {}};
    snprintf(lastsound.name, sizeof(lastsound.name), "%s", name);
    lastplaying = true;
}

void S_PlaySound(Actor *origin, int channel, const char *name, float volume, int attenuation) {
    S_StartSound(origin, 0, 0, channel, name, volume, attenuation);
}

void S_PlaySoundAt(Fixed x, Fixed y, int channel, const char *name, float volume, int attenuation) {
    S_StartSound(nullptr, x, y, channel, name, volume, attenuation);
}

void S_StopChannelSound(Actor *origin, int channel) {
    if (lastplaying && lastsound.origin == origin && lastsound.channel == channel) lastplaying = false;
}

void S_MoveSoundOrigin(Actor *from, Actor *to) {
    if (lastplaying && lastsound.origin == from) lastsound.origin = to;
}

void S_SilenceAll() { lastplaying = false; }

void S_PauseSound(bool pause) { soundpaused = pause; }
bool S_SoundPaused() { return soundpaused; }
void S_RepositionSounds(Actor *) {}
void S_LevelStart() { lastplaying = false; }

const SoundChannel *S_LastSound() { return lastplaying ? &lastsound : nullptr; }

int S_FindSoundNumber(const char *) { return -1; }
int S_DefineSoundLump(const char *, int) { return -1; }

void S_ResetSound() {
    lastsound = {};
    lastplaying = soundpaused = false;
}
