// s_sndseq: SNDSEQ definitions, the platform, door and environment number maps, and the active
// sequences that play, repeat, loop, wait and stop sounds on their origins each game tic.
#include "s_sndseq.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "c_console.h"
#include "g_state.h"
#include "m_alloc.h"
#include "m_argv.h"
#include "m_random.h"
#include "s_sound.h"
#include "sc_man.h"
#include "w_wad.h"

// Compiles SNDSEQ text into arrays of command words and runs them as small programs, at most one
// command per game tic for each active sequence. Reading goes from S_BeginSndSeq through
// S_ReadSndSeqScript for each lump to S_EndSndSeq, with the open definition kept in statics
// between lumps. S_StartSoundSequence links a sequence in at the head of a list, S_RunSequences
// steps the list, and S_StopSoundSequence, called from outside or by the end word, unlinks and
// frees. An active sequence holds an index into SequenceTable, so its definition must stay in
// place while it runs.
SoundSequence **SequenceTable;
int NumSequences;
static int maxsequences;

#define NUMSEQMAPS 3
#define SEQMAPSIZE 64
// Entries are indexes into SequenceTable, -1 for none. Static storage starts at 0, which is a
// valid index, so S_BeginSndSeq has to fill in the -1 before the maps are used.
static int seqmaps[NUMSEQMAPS][SEQMAPSIZE];  // platform, door, environment

struct ActiveSequence {
    int position;  // command word index
    int sequence;
    SoundOrigin *origin;
    // The sound whose end the commands wait for; -1 is none, which S_IsPlaying reports as not
    // playing.
    int currentsound;
    int delay;  // > 0 tics to wait; < 0 tics to wait while the current sound plays
    float volume;
    // Copied from the definition at the start, so S_HaltAllSequences can overwrite it without
    // changing the definition.
    int stopsound;
    int attenuation;
    ActiveSequence *next, *prev;
};
static ActiveSequence *activehead;
static int activecount;

// The definition being read, which may run on into the next lump.
static int openindex = -1;
static char openname[SC_TOKENSIZE];
static int openstop;
static std::vector<int> openwords;

// An operand with all 24 bits set stands for -1, so an unknown sound survives packing:
// S_Word(SS_PLAY, -1) is 0x01FFFFFF and S_RunSequence reads it back as -1. Other operands keep
// just their low 24 bits.
#define OPERAND_NONE 0xFFFFFF
static int S_Word(int code, int operand) {
    return (int)((uint32_t)code << 24 | ((uint32_t)operand & OPERAND_NONE));
}

int S_FindSequence(const char *name) {
    for (int i = 0; i < NumSequences; i++)
        if (SequenceTable[i] && !strcasecmp(SequenceTable[i]->name, name)) return i;
    return -1;
}

// Leaves a null slot instead of closing the gap, because the number maps refer to sequences by
// index.
static void S_FreeSequence(int index) {
    if (!SequenceTable[index]) return;
    free(SequenceTable[index]->commands);
    free(SequenceTable[index]);
    SequenceTable[index] = nullptr;
}

//
// SNDSEQ.
//
static const char *const seqkeywords[] = {
    "play", "playuntildone", "playtime",    "playrepeat", "playloop", "delay",       "delayrand",    "volume",
    "end",  "stopsound",     "attenuation", "door",       "platform", "environment", "nostopcutoff", nullptr,
};
// Must keep the order of seqkeywords: the position SC_TokenIndex finds there is used as the case
// in S_ReadCommand.
enum {
    KW_PLAY,
    KW_PLAYUNTILDONE,
    KW_PLAYTIME,
    KW_PLAYREPEAT,
    KW_PLAYLOOP,
    KW_DELAY,
    KW_DELAYRAND,
    KW_VOLUME,
    KW_END,
    KW_STOPSOUND,
    KW_ATTENUATION,
    KW_DOOR,
    KW_PLATFORM,
    KW_ENVIRONMENT,
    KW_NOSTOPCUTOFF,
};
// The position in this list is stored as the attenuation code and later handed to
// S_PlaySoundNumber, so the order must match S_AttenuationOf: "static" is 3 and "surround" is 4.
static const char *const attenuationnames[] = {"none", "normal", "idle", "static", "surround", nullptr};

// A bad line is reported with the script's line and skipped; reading goes on with the next line.
static void S_SeqError(const char *message) {
    C_Print(PRINT_HIGH, "Script error, \"SNDSEQ\" line %d: %s\n", ScLine, message);
    while (SC_ReadToken()) {
        if (ScCrossed) {
            SC_PushBack();
            return;
        }
    }
}

// An unknown sound name is no error here. The number becomes -1, the command is still stored, and
// S_StartSound ignores it when it runs.
static bool S_SeqSound(int *number) {
    if (!SC_ReadToken()) {
        S_SeqError("Missing string.");
        return false;
    }
    *number = S_FindSoundNumber(ScToken);
    return true;
}

// Base 0 lets a script write 0x10 for 16, but also makes 010 mean 8. On false the error is already
// reported and the rest of the line skipped, so the caller just drops the command.
static bool S_SeqNumber(int *value) {
    if (!SC_ReadToken()) {
        S_SeqError("Missing integer.");
        return false;
    }
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(ScToken, &end, 0);
    if (end == ScToken || *end) {
        char message[128];
        snprintf(message, sizeof(message), "Bad numeric constant \"%s\".", ScToken);
        S_SeqError(message);
        return false;
    }
    *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
    return true;
}

// A name defined again keeps its index, so map entries made for the earlier definition lead to the
// new one. The old commands are freed at once, even if the new definition never reaches its end.
static void S_OpenDefinition(const char *name) {
    int index = S_FindSequence(name);
    if (index >= 0) {
        S_FreeSequence(index);
    } else {
        if (NumSequences == maxsequences) {
            maxsequences = maxsequences ? maxsequences * 2 : 64;
            SequenceTable =
                (SoundSequence **)M_Realloc(SequenceTable, (size_t)maxsequences * sizeof(*SequenceTable));
        }
        index = NumSequences++;
        // The slot stays null until S_CloseDefinition fills it, so an unfinished definition can be
        // neither found nor started.
        SequenceTable[index] = nullptr;
    }
    snprintf(openname, sizeof(openname), "%s", name);
    openindex = index;
    openstop = -1;
    openwords.clear();
}

// Adding the end word here gives every stored sequence at least one word, which
// S_RestoreSequenceState relies on when it clamps to count - 1.
static void S_CloseDefinition() {
    SoundSequence *seq = (SoundSequence *)M_Calloc(1, sizeof(SoundSequence));
    snprintf(seq->name, sizeof(seq->name), "%s", openname);
    seq->stopsound = openstop;
    openwords.push_back(S_Word(SS_END, 0));
    seq->count = (int)openwords.size();
    seq->commands = (int *)M_Alloc(openwords.size() * sizeof(int));
    memcpy(seq->commands, openwords.data(), openwords.size() * sizeof(int));
    SequenceTable[openindex] = seq;
    openindex = -1;
}

// Every number on the keyword's line enters this sequence into the map.
static void S_ReadMapNumbers(int map) {
    while (SC_ReadToken()) {
        if (ScCrossed) {
            SC_PushBack();
            return;
        }
        // The mask wraps large numbers into the map: 70 & 63 enters the sequence at 6. A later
        // sequence with the same number replaces the earlier one.
        if (M_IsNumber(ScToken)) seqmaps[map][strtol(ScToken, nullptr, 10) & (SEQMAPSIZE - 1)] = openindex;
    }
}

// Reads all operands of a command before it pushes a word, so a bad line never leaves half a
// command behind.
static void S_ReadCommand(int keyword) {
    int a, b;
    switch (keyword) {
    case KW_PLAY:
    case KW_PLAYREPEAT:
        if (S_SeqSound(&a)) openwords.push_back(S_Word(keyword == KW_PLAY ? SS_PLAY : SS_REPEAT, a));
        break;
    case KW_PLAYUNTILDONE:
        if (!S_SeqSound(&a)) break;
        openwords.push_back(S_Word(SS_PLAY, a));
        openwords.push_back(S_Word(SS_WAITDONE, 0));
        break;
    case KW_PLAYTIME:
        if (!S_SeqSound(&a) || !S_SeqNumber(&b)) break;
        openwords.push_back(S_Word(SS_PLAY, a));
        openwords.push_back(S_Word(SS_DELAY, b));
        break;
    case KW_PLAYLOOP:
        if (!S_SeqSound(&a) || !S_SeqNumber(&b)) break;
        openwords.push_back(S_Word(SS_LOOP, a));
        // The second word is the bare number without a command code, so it must not be reached as
        // a command; SS_LOOP stays on its own word and SS_DELAYRANDOM steps over both.
        openwords.push_back(b);
        break;
    case KW_DELAY:
    case KW_VOLUME:
        if (S_SeqNumber(&a)) openwords.push_back(S_Word(keyword == KW_DELAY ? SS_DELAY : SS_VOLUME, a));
        break;
    case KW_DELAYRAND:
        if (!S_SeqNumber(&a) || !S_SeqNumber(&b)) break;
        openwords.push_back(S_Word(SS_DELAYRANDOM, a));
        openwords.push_back(b);
        break;
    case KW_END: S_CloseDefinition(); break;
    case KW_STOPSOUND:
        if (!S_SeqSound(&a)) break;
        openstop = a;
        // S_RunSequence has no case for SS_HOLD, so the sequence rests on this word until it is
        // stopped from outside.
        openwords.push_back(S_Word(SS_HOLD, 0));
        break;
    case KW_ATTENUATION:
        if (!SC_ReadToken()) {
            S_SeqError("Missing string.");
        } else if ((a = SC_TokenIndex(attenuationnames)) < 0) {
            S_SeqError("Bad syntax.");
        } else {
            openwords.push_back(S_Word(SS_ATTENUATION, a));
        }
        break;
    case KW_DOOR: S_ReadMapNumbers(1); break;
    case KW_PLATFORM: S_ReadMapNumbers(0); break;
    case KW_ENVIRONMENT: S_ReadMapNumbers(2); break;
    case KW_NOSTOPCUTOFF:
        // With -2, S_StopSoundSequence neither plays a stop sound nor cuts the playing one.
        openstop = -2;
        openwords.push_back(S_Word(SS_HOLD, 0));
        break;
    }
}

// Reads the open script to its end.
static void S_ReadSndSeqScript() {
    while (SC_ReadToken()) {
        if (ScToken[0] == ':') {
            if (openindex >= 0) {
                // The unfinished definition is dropped; the new one is read.
                C_Print(PRINT_HIGH, "Script error, \"SNDSEQ\" line %d: S_ParseSndSeq: Nested Script Error\n",
                        ScLine);
                openindex = -1;
            }
            S_OpenDefinition(ScToken + 1);
            continue;
        }
        // After an end word, and before the first name, tokens are passed over without a message
        // until one starts with a colon.
        if (openindex < 0) continue;
        int keyword = SC_TokenIndex(seqkeywords);
        if (keyword < 0) S_SeqError("Bad syntax.");
        else S_ReadCommand(keyword);
    }
}

static void S_BeginSndSeq() {
    for (auto &map : seqmaps)
        for (int &entry : map) entry = -1;
    openindex = -1;
    openstop = -1;
    openwords.clear();
}

// A definition without an end is dropped here and not at the end of a lump, since the next lump
// may continue it.
static void S_EndSndSeq(bool numberedmapinfo) {
    if (openindex >= 0) {
        C_Print(PRINT_HIGH, "S_ParseSndSeq: sequence %s has no end\n", openname);
        openindex = -1;
    }
    openwords = {};
    if (!numberedmapinfo) return;
    static const struct {
        const char *name;
        int map, number;
    } numbered[] = {
        {"Platform", 0, 0},      {"Platform", 0, 1},   {"Platform", 0, 3},
        {"PlatformMetal", 0, 2}, {"Silence", 0, 4},    {"Silence", 1, 4},
        {"Lava", 0, 5},          {"Lava", 1, 5},       {"Water", 0, 6},
        {"Water", 1, 6},         {"Ice", 0, 7},        {"Ice", 1, 7},
        {"Earth", 0, 8},         {"Earth", 1, 8},      {"PlatformMetal2", 0, 9},
        {"DoorNormal", 1, 0},    {"DoorHeavy", 1, 1},  {"DoorMetal", 1, 2},
        {"DoorCreak", 1, 3},     {"DoorMetal2", 1, 9}, {"Wind", 2, 10},
    };
    for (const auto &e : numbered) {
        int index = S_FindSequence(e.name);
        // A name that was not defined leaves the entry as the scripts set it; a defined one
        // overrides it.
        if (index >= 0) seqmaps[e.map][e.number] = index;
    }
}

void S_ParseSndSeq(bool numberedmapinfo) {
    S_BeginSndSeq();
    int last = 0, lump;
    while ((lump = W_NextLumpNamed("SNDSEQ", &last)) >= 0) {
        SC_Open(lump, "SNDSEQ");
        S_ReadSndSeqScript();
        SC_Release();
    }
    S_EndSndSeq(numberedmapinfo);
}

void S_ParseSndSeqText(const char *text, int length, bool last) {
    SC_OpenText("SNDSEQ", text, (size_t)(length > 0 ? length : 0));
    S_ReadSndSeqScript();
    SC_Release();
    if (last) S_EndSndSeq(false);
}

int S_SequenceMapEntry(int mode, int number) {
    return mode >= 0 && mode < NUMSEQMAPS && number >= 0 && number < SEQMAPSIZE ? seqmaps[mode][number] : -1;
}

//
// Active sequences.
//
static void S_Unlink(ActiveSequence *s) {
    // Frees s, so a loop over the list has to fetch the next pointer before calling this.
    if (s->prev) s->prev->next = s->next;
    else activehead = s->next;
    if (s->next) s->next->prev = s->prev;
    free(s);
    activecount--;
}

void S_StopSoundSequence(SoundOrigin *origin) {
    for (ActiveSequence *s = activehead, *next; s; s = next) {
        next = s->next;
        if (s->origin != origin) continue;
        // The stop sound goes to the channel the sequence plays on and so takes the place of its
        // current sound.
        if (s->stopsound >= 0) S_PlaySoundNumber(origin, CHAN_BODY, s->stopsound, s->volume, s->attenuation);
        else if (s->stopsound == -1) S_StopChannelSound(origin, CHAN_BODY);
        S_Unlink(s);
    }
}

// Stops what the origin runs before checking the number, so an invalid number still ends the old
// sequence. This also keeps one sequence per origin.
void S_StartSoundSequence(SoundOrigin *origin, int number, int mode) {
    S_StopSoundSequence(origin);
    int index;
    if (mode >= 0 && mode < NUMSEQMAPS) {
        if (number < 0 || number >= SEQMAPSIZE) return;
        index = seqmaps[mode][number];
    } else if (mode == 3 || mode == 4) {
        index = number;
    } else {
        return;
    }
    if (index < 0 || index >= NumSequences || !SequenceTable[index]) return;
    ActiveSequence *s = (ActiveSequence *)M_Calloc(1, sizeof(ActiveSequence));
    s->sequence = index;
    s->origin = origin;
    s->currentsound = -1;
    s->volume = 1.0f;
    s->stopsound = SequenceTable[index]->stopsound;
    s->attenuation = ATTN_IDLE;
    // The newest sequence goes to the head, which is what S_RestoreSequenceState and index 0 of
    // S_GetSequenceState count on.
    s->next = activehead;
    if (activehead) activehead->prev = s;
    activehead = s;
    activecount++;
}

void S_StartNamedSequence(SoundOrigin *origin, const char *name) {
    int index = name ? S_FindSequence(name) : -1;
    if (index >= 0) S_StartSoundSequence(origin, index, 4);
}

void S_HaltAllSequences() {
    while (activehead) {
        // Forces the stop to cut the sound, so halting never starts a stop sound.
        activehead->stopsound = -1;
        S_StopSoundSequence(activehead->origin);
    }
}

int S_ActiveSequenceCount() { return activecount; }

// A delay of 10 read in one tic is counted down over the next ten, and the following command runs
// in the tic after those.
static void S_RunSequence(ActiveSequence *s) {
    if (s->delay > 0) {
        s->delay--;
        return;
    }
    bool playing = S_IsPlaying(s->origin, s->currentsound);
    if (s->delay < 0 && playing) {
        s->delay++;
        return;
    }
    const SoundSequence *seq = SequenceTable[s->sequence];
    uint32_t word = (uint32_t)seq->commands[s->position];
    int o = (word & OPERAND_NONE) == OPERAND_NONE ? -1 : (int)(word & OPERAND_NONE);
    // Only the commands that take two words read the second; the parser always wrote it.
    uint32_t second = s->position + 1 < seq->count ? (uint32_t)seq->commands[s->position + 1] : 0;
    switch (word >> 24) {
    case SS_PLAY:
        // A play command that meets the previous sound still playing is passed over, not queued.
        if (!playing) {
            s->currentsound = o;
            S_PlaySoundNumber(s->origin, CHAN_BODY, o, s->volume, s->attenuation);
        }
        s->position++;
        break;
    case SS_WAITDONE:
        if (!playing) {
            s->currentsound = -1;
            s->position++;
        }
        break;
    case SS_REPEAT:
        if (!playing) {
            s->currentsound = o;
            S_PlayLoopedSoundNumber(s->origin, CHAN_BODY, o, s->volume, s->attenuation);
        }
        break;
    case SS_LOOP:
        s->currentsound = o;
        S_PlayLoopedSoundNumber(s->origin, CHAN_BODY, o, s->volume, s->attenuation);
        // "playloop x 20" sets the delay to -20. It counts up while the sound plays, and at 0, or
        // as soon as the sound stops, this same word starts the sound again, because the position
        // does not move.
        s->delay = (second & OPERAND_NONE) == OPERAND_NONE ? 1 : -(int)(second & OPERAND_NONE);
        break;
    case SS_DELAY:
        s->delay = o;
        // Forgetting the sound lets a play command after the delay start even if the earlier sound
        // has not finished.
        s->currentsound = -1;
        s->position++;
        break;
    case SS_DELAYRANDOM: {
        s->currentsound = -1;
        // The upper bound is not reached: "delayrand 10 20" has a span of 10 and waits 10 to 19
        // tics. The random number is a byte, so at most 255 tics are added.
        uint32_t span = second - (uint32_t)o;
        uint32_t r = (uint32_t)M_RandomByte(0);
        // Equal bounds wait the lower bound.
        s->delay = span ? (int)((uint32_t)o + r % span) : o;
        s->position += 2;
        break;
    }
    case SS_VOLUME:
        // A percentage: 50 becomes 0.5. It applies to sounds started from here on, not to the one
        // already playing.
        s->volume = (float)o / 100.0f;
        s->position++;
        break;
    case SS_ATTENUATION:
        s->attenuation = o;
        s->position++;
        break;
    case SS_END: S_StopSoundSequence(s->origin); break;
    }
}

void S_RunSequences() {
    if (!activehead || Paused) return;
    for (ActiveSequence *s = activehead, *next; s; s = next) {
        next = s->next;  // the end command removes s
        S_RunSequence(s);
    }
}

// The name points into the definition, so it is valid only until that definition is freed.
bool S_GetSequenceState(int index, SequenceState *state) {
    const ActiveSequence *s = activehead;
    for (; s && index > 0; index--) s = s->next;
    if (!s || index < 0) return false;
    *state = {SequenceTable[s->sequence]->name, s->delay, s->volume, s->position, s->currentsound, s->origin};
    return true;
}

void S_RestoreSequenceState(int position, int delay, float volume, int sound) {
    if (!activehead) return;
    int count = SequenceTable[activehead->sequence]->count;
    // A position from a file stays inside the commands.
    activehead->position = position < 0 ? 0 : position >= count ? count - 1 : position;
    activehead->delay = delay;
    activehead->volume = volume;
    activehead->currentsound = sound;
}

// Active sequences go first because they index the definitions freed next. They are unlinked
// directly, so no sound is started or cut.
void S_ResetSequences() {
    while (activehead) S_Unlink(activehead);
    for (int i = 0; i < NumSequences; i++) S_FreeSequence(i);
    free(SequenceTable);
    SequenceTable = nullptr;
    NumSequences = maxsequences = 0;
    S_BeginSndSeq();
    openwords = {};
}
