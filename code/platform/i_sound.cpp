// i_sound: effect output; silent: no device is opened, and a sample ends as soon as it starts.
#include "i_sound.h"

void I_InitSound() {}
void I_OpenChannels(int) {}
void I_SetEffectsVolume(float) {}
void I_LoadSoundData(SoundRecord *) {}
int I_PlaySample(SoundRecord *, int, int, int, int channel, bool) { return channel + 1; }
void I_AdjustSample(int, int, int, int) {}
void I_StopSample(int) {}
bool I_SampleIsPlaying(int) { return false; }
void I_CloseSound() {}
