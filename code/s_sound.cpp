// s_sound: sounds by logical name; silent: no channel is ever busy.
#include "s_sound.h"

void S_PlaySound(Actor *, int, const char *, float, int) {}
void S_PlaySoundAt(Fixed, Fixed, int, const char *, float, int) {}
void S_StopChannelSound(Actor *, int) {}
void S_MoveSoundOrigin(Actor *, Actor *) {}
void S_SilenceAll() {}
void S_PauseSound(bool) {}
void S_RepositionSounds(Actor *) {}
void S_LevelStart() {}
