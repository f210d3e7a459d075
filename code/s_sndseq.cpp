// s_sndseq: sound sequences; silent: no sequence starts.
#include "s_sndseq.h"

void S_StartSoundSequence(SoundOrigin *, int, int) {}
void S_StartNamedSequence(SoundOrigin *, const char *) {}
void S_StopSoundSequence(SoundOrigin *) {}
void S_HaltAllSequences() {}
