// s_sndseq: the sound sequences that moving sectors and polyobjects play while they move; silent:
// no sequence runs.
#pragma once

struct SoundOrigin;

// mode 0 platform, 1 door, 2 environment number maps; 3 and 4 take number as a sequence index.
void S_StartSoundSequence(SoundOrigin *origin, int number, int mode);
void S_StartNamedSequence(SoundOrigin *origin, const char *name);
void S_StopSoundSequence(SoundOrigin *origin);
void S_HaltAllSequences();
