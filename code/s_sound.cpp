// s_sound: sounds by logical name; silent: no channel is ever busy, only the pause state is kept.
#include "s_sound.h"

void S_PlaySound(Actor *, int, const char *, float, int) {}
void S_PlaySoundAt(Fixed, Fixed, int, const char *, float, int) {}
void S_StopChannelSound(Actor *, int) {}
void S_MoveSoundOrigin(Actor *, Actor *) {}
void S_SilenceAll() {}
static bool soundpaused;

void S_PauseSound(bool pause) { soundpaused = pause; }
bool S_SoundPaused() { return soundpaused; }
void S_RepositionSounds(Actor *) {}
void S_LevelStart() {}
