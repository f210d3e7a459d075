// s_sndseq: the sound sequences of SNDSEQ and the sequences that moving sectors, polyobjects and
// scripts run on their sound origins.
#pragma once

struct SoundOrigin;

// mode 0 platform, 1 door, 2 environment number maps; 3 and 4 take number as a sequence index.
void S_StartSoundSequence(SoundOrigin *origin, int number, int mode);
void S_StartNamedSequence(SoundOrigin *origin, const char *name);
void S_StopSoundSequence(SoundOrigin *origin);
void S_HaltAllSequences();

// Reads every SNDSEQ lump in file order; with the numbered MAPINFO style the named sequences of
// that style are entered into the number maps.
void S_ParseSndSeq(bool numberedmapinfo);
// One SNDSEQ text (need not end in a zero) as the next lump after S_ResetSequences or the
// texts before it; last ends the reading (tests and fuzzing).
void S_ParseSndSeqText(const char *text, int length, bool last);
// Advances every active sequence by one game tic.
void S_RunSequences();

// Command codes of the command words (bits 24..31; the operand is in bits 0..23).
enum {
    SS_PLAY = 1,
    SS_WAITDONE = 2,
    SS_REPEAT = 4,
    SS_LOOP = 5,
    SS_DELAY = 6,
    SS_DELAYRANDOM = 7,
    SS_VOLUME = 8,
    SS_HOLD = 9,
    SS_ATTENUATION = 10,
    SS_END = 11,
};

struct SoundSequence {
    char name[64];
    int stopsound;  // -1: stopping cuts channel 4 of the origin; -2: nothing is cut
    int count;      // command words, the end word included
    int *commands;
};

extern SoundSequence **SequenceTable;
extern int NumSequences;
int S_FindSequence(const char *name);          // -1 when undefined
int S_SequenceMapEntry(int mode, int number);  // the map entry of mode 0..2, -1 none
int S_ActiveSequenceCount();

// What a saved game keeps of an active sequence, the newest being 0.
struct SequenceState {
    const char *name;
    int delay;
    float volume;
    int position;  // command word index from the start of its commands
    int currentsound;
    SoundOrigin *origin;
};
bool S_GetSequenceState(int index, SequenceState *state);
// Applies a saved state to the sequence S_StartNamedSequence has just started.
void S_RestoreSequenceState(int position, int delay, float volume, int sound);

void S_ResetSequences();  // no definitions and no active sequences
