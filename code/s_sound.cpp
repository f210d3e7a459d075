// s_sound: the sound table and SNDINFO, starting and stopping sounds on mixer channels by priority,
// their volume and stereo place from the listener, ambient sound things and the effect volume.
#include "s_sound.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_player.h"
#include "i_sound.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_bytes.h"
#include "m_fixed.h"
#include "m_random.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_main.h"
#include "r_skins.h"
#include "s_music.h"
#include "s_sndseq.h"
#include "sc_man.h"
#include "v_text.h"
#include "w_wad.h"
#include "z_zone.h"

// Keeps the table of named sounds, fills it from SNDINFO, and decides for each request whether it
// is heard, on which mixer channel, how loud and from which side. The play functions note the
// request for S_LastSound and meet in S_StartSound. What plays is recorded twice: originsounds is
// timed in game tics whatever is audible and answers S_IsPlaying, while channels mirrors the
// output and is refreshed by S_RepositionSounds. Until S_Init opens the channels, sounds are noted
// on their origins but not mixed.
SoundRecord *SoundTable;
int NumSounds;
// The capacity of the table and also the modulus of the name hash, so changing it calls for
// S_RebuildHash.
static int maxsounds;

// The sounds some rules single out, found after SNDINFO; -1 when not defined.
static int sfx_sawup = -1, sfx_itemup = -1, sfx_chat2 = -1, sfx_plasma = -1, sfx_chaingun = -1,
           sfx_chainguy = -1;
static int emptylump = -1;  // "dsempty", played in place of missing sounds

#define MAXDISTANCE 2024                // distance index beyond which a sound is out of range
#define NOSOUNDCLIPPING 0x8             // the level flag that keeps far sounds at the last distance
// Indexes 0 to MAXDISTANCE are real distances; the one extra entry at MAXDISTANCE + 1 serves far
// sounds on levels with NOSOUNDCLIPPING.
static byte sndcurve[MAXDISTANCE + 2];  // volume 0..127 by distance index

static MixChannel *channels;
static int numchannels;
static int lastchosen;  // the round robin of channel stealing starts after it

// What game code started on an origin and for how long it lasts in tics, whatever is heard.
struct OriginSound {
    const void *origin;
    int channel, number;
    int until;  // LevelTime at which it is over; INT_MAX while it loops
};
static std::vector<OriginSound> originsounds;

static SoundChannel lastsound;
static bool lastplaying;
static bool soundpaused;
static uint32_t soundrandom = 1;  // sounds started outside a game tic draw from this
static bool localstart;           // a sound only this machine hears is being started

#define NUMAMBIENTS 256
// The low two bits hold the kind as a number, not as flags: continuous is 3 and contains the bits
// of random and periodic, so the kind has to be compared through AMB_KINDMASK.
enum {
    AMB_RANDOM = 1,
    AMB_PERIODIC = 2,
    AMB_CONTINUOUS = 3,
    AMB_KINDMASK = 3,
    AMB_POINT = 4,
    AMB_SURROUND = 16
};
struct Ambient {
    int type;
    int periodmin, periodmax;  // tics
    float volume;
    float attenuation;  // 0 none, > 0 point, -1 surround
    char sound[64];
};
static Ambient ambients[NUMAMBIENTS];

//
// The sound table.
//
static unsigned S_NameHash(const char *name) {
    // Letters are folded to lower case because the chains are searched with strcasecmp; names
    // equal there must share a bucket.
    unsigned h = 0;
    for (; *name; name++) h = h * 31 + (unsigned)tolower((unsigned char)*name);
    return h;
}

// The chains hang from the record whose index is the hash modulo the table's capacity; records
// past the last sound only hold chain heads.
static unsigned S_Bucket(const char *name) { return S_NameHash(name) % (unsigned)maxsounds; }

// One record plays two parts: its first field heads the chain of a bucket, while its name and next
// field belong to a sound that may hang in another chain.
static void S_LinkName(int i) {
    SoundRecord &head = SoundTable[S_Bucket(SoundTable[i].name)];
    SoundTable[i].next = head.first;
    head.first = i;
}

// Needed after each growth because the bucket depends on the capacity: hash 200 is in bucket 72 of
// 128 but bucket 200 of 256. Record 0 is left out, so a search never returns 0.
static void S_RebuildHash() {
    for (int i = 0; i < maxsounds; i++) SoundTable[i].first = -1;
    for (int i = 1; i < NumSounds; i++) S_LinkName(i);
}

// Record 0 exists from the start: no name, no lump.
static void S_EnsureTable() {
    if (SoundTable) return;
    maxsounds = 128;
    SoundTable = (SoundRecord *)M_Calloc((size_t)maxsounds, sizeof(SoundRecord));
    NumSounds = 1;
    SoundTable[0].lumpnum = SoundTable[0].link = SoundTable[0].next = -1;
    SoundTable[0].tics = -1;
    S_RebuildHash();
}

int S_FindSoundNumber(const char *name) {
    if (!name || !*name || !SoundTable) return -1;
    for (int i = SoundTable[S_Bucket(name)].first; i >= 0; i = SoundTable[i].next)
        if (!strcasecmp(SoundTable[i].name, name)) return i;
    return -1;
}

// Growing may move the table, so a reference to a record taken before this call must not be used
// after it.
static int S_AddSound(const char *name) {
    S_EnsureTable();
    bool grow = NumSounds == maxsounds;
    if (grow) {
        maxsounds *= 2;
        SoundTable = (SoundRecord *)M_Realloc(SoundTable, (size_t)maxsounds * sizeof(SoundRecord));
        memset(SoundTable + NumSounds, 0, (size_t)(maxsounds - NumSounds) * sizeof(SoundRecord));
    }
    SoundRecord &s = SoundTable[NumSounds];
    // The new slot may already head a chain for its bucket, so its first field has to survive the
    // clearing.
    int first = s.first;
    s = {};
    s.first = first;
    snprintf(s.name, sizeof(s.name), "%s", name);
    s.lumpnum = s.link = -1;
    // -1 marks a sound not started yet; the first start turns it into 1.
    s.usecount = -1;
    s.tics = -1;
    NumSounds++;
    if (grow) S_RebuildHash();
    else S_LinkName(NumSounds - 1);
    return NumSounds - 1;
}

// Defining a name again keeps its number, so numbers held elsewhere stay valid. Link, loaded flag
// and length are reset, which makes the next play load and measure the new lump.
int S_DefineSoundLump(const char *name, int lump) {
    if (!name || !*name) return -1;
    int n = S_FindSoundNumber(name);
    if (n < 0) n = S_AddSound(name);
    SoundRecord &s = SoundTable[n];
    s.lumpnum = lump >= 0 && lump < numlumps ? lump : -1;
    s.link = -1;
    s.loaded = false;
    s.tics = -1;
    return n;
}

int S_DefineSound(const char *name, const char *lumpname) {
    return S_DefineSoundLump(name, lumpname && strlen(lumpname) <= 8 ? W_CheckNumForName(lumpname) : -1);
}

// The special numbers are looked up once here, so this has to run after the sounds are defined.
// One left at -1 matches nothing, since S_StartSound refuses numbers below 1.
void S_HashSounds() {
    S_EnsureTable();
    S_RebuildHash();
    sfx_sawup = S_FindSoundNumber("weapons/sawup");
    sfx_itemup = S_FindSoundNumber("misc/i_pkup");
    sfx_chat2 = S_FindSoundNumber("misc/chat2");
    sfx_plasma = S_FindSoundNumber("weapons/plasmaf");
    sfx_chaingun = S_FindSoundNumber("weapons/chngun");
    sfx_chainguy = S_FindSoundNumber("chainguy/attack");
    emptylump = W_CheckNumForName("dsempty");
}

//
// SNDINFO.
//
// A position in one text with the line it is on, for messages.
struct SndInfoText {
    const char *name;
    const char *counted;  // newlines are counted up to here
    int line;
};

// Counts forward from the last position asked for, so positions have to be passed in text order;
// an earlier one gets the line reached so far.
static int S_LineAt(SndInfoText *t, const char *p) {
    for (; t->counted < p; t->counted++)
        if (*t->counted == '\n') t->line++;
    return t->line;
}

static const char *S_SkipLine(const char *p) {
    while (*p && *p != '\n') p++;
    return p;
}

// The last token into out, cut to size.
static void S_CopyToken(char *out, size_t size) {
    size_t n = strnlen(TokenText, size - 1);
    memcpy(out, TokenText, n);
    out[n] = 0;
}

// The next token into out (cut to size); null at the end of the text.
static const char *S_Token(const char *p, char *out, size_t size) {
    p = SC_NextToken(p);
    if (p) S_CopyToken(out, size);
    return p;
}

// Accepts a token only if the whole of it is a finite number; "12x" and "inf" are refused.
static bool S_ParseReal(const char *text, double *value) {
    char *end = nullptr;
    *value = strtod(text, &end);
    return end != text && !*end && std::isfinite(*value);
}

// seconds x 35 in whole tics, held to what an int holds
static int S_ClampToInt(double t) {
    // A value that is not a number fails every comparison, t == t included, and gives 0. The
    // bounds come first because converting a double outside the range of int is undefined.
    return t >= INT_MAX ? INT_MAX : t <= INT_MIN ? INT_MIN : t == t ? (int)t : 0;
}

static int S_SecondsToTics(double seconds) { return S_ClampToInt(seconds * 35); }

static void S_SndInfoMessage(SndInfoText *t, const char *p, const char *text) {
    C_Print(PRINT_HIGH, "%s line %d: %s", t->name, S_LineAt(t, p), text);
}

// $ambient index name [point [attenuation] | surround] kind [min max | period] volume
static const char *S_ParseAmbient(SndInfoText *t, const char *p) {
    // A line with a bad index is still read to its end, into this throwaway entry, so the next
    // command starts at the right token.
    static Ambient scratch;
    char word[SC_TOKENSIZE], message[128];
    const char *start = p;
    if (!(p = S_Token(p, word, sizeof(word)))) return nullptr;
    double index = -1;
    Ambient *amb = &scratch;
    if (S_ParseReal(word, &index) && index >= 0 && index < NUMAMBIENTS && index == (int)index) {
        amb = &ambients[(int)index];
    } else {
        snprintf(message, sizeof(message), "Bad ambient index (%d)\n", (int)std::clamp(index, -1e9, 1e9));
        S_SndInfoMessage(t, start, message);
    }
    *amb = {};
    if (!(p = S_Token(p, amb->sound, sizeof(amb->sound)))) return nullptr;
    if (strlen(TokenText) >= sizeof(amb->sound)) {
        S_SndInfoMessage(t, p, "Sound name longer than 63 characters\n");
        // An entry without a sound name makes S_AmbientTick remove the thing that uses it.
        amb->sound[0] = 0;
    }
    if (!(p = S_Token(p, word, sizeof(word)))) return nullptr;
    double v;
    if (!strcasecmp(word, "point")) {
        amb->type |= AMB_POINT;
        if (!(p = S_Token(p, word, sizeof(word)))) return nullptr;
        // The number after "point" is optional. In "point 2 continuous" it becomes the attenuation
        // and one more token is read; in "point continuous" the token is already the kind and the
        // attenuation is 1.
        if (S_ParseReal(word, &v) && v > 0) {
            amb->attenuation = (float)v;
            if (!(p = S_Token(p, word, sizeof(word)))) return nullptr;
        } else {
            amb->attenuation = 1;
        }
    } else if (!strcasecmp(word, "surround")) {
        amb->type |= AMB_SURROUND;
        amb->attenuation = -1;
        if (!(p = S_Token(p, word, sizeof(word)))) return nullptr;
    }
    if (!strcasecmp(word, "continuous")) {
        amb->type |= AMB_CONTINUOUS;
    } else if (!strcasecmp(word, "random")) {
        amb->type |= AMB_RANDOM;
        if (!(p = S_Token(p, word, sizeof(word)))) return nullptr;
        amb->periodmin = S_SecondsToTics(atof(word));
        if (!(p = S_Token(p, word, sizeof(word)))) return nullptr;
        amb->periodmax = S_SecondsToTics(atof(word));
    } else if (!strcasecmp(word, "periodic")) {
        amb->type |= AMB_PERIODIC;
        if (!(p = S_Token(p, word, sizeof(word)))) return nullptr;
        amb->periodmin = S_SecondsToTics(atof(word));
    } else {
        snprintf(message, sizeof(message), "Unknown ambient type (%s)\n", word);
        S_SndInfoMessage(t, p, message);
    }
    if (!(p = S_Token(p, word, sizeof(word)))) return nullptr;
    v = atof(word);
    // Held to 0..1; the comparison also turns a value that is not a number into 0.
    amb->volume = v >= 0 ? (float)std::min(v, 1.0) : 0.0f;
    return p;
}

void S_ParseSndInfo(const char *text, const char *name, void (*mapmusic)(int map, const char *music)) {
    S_EnsureTable();
    SndInfoText t = {name, text, 1};
    char word[SC_TOKENSIZE], lump[SC_TOKENSIZE], message[256];
    const char *p = text;
    while (p && (p = SC_NextToken(p))) {
        // Messages use the place of the first token, because p moves on to later lines while
        // arguments are read.
        const char *at = p;
        if (TokenText[0] == ';') {
            p = S_SkipLine(p);
            continue;
        }
        // Measured now, since reading the lump name overwrites TokenText and word holds only the
        // cut copy.
        bool toolong = strlen(TokenText) >= sizeof(word);
        S_CopyToken(word, sizeof(word));
        if (word[0] != '$') {
            if (!(p = S_Token(p, lump, sizeof(lump)))) {
                S_SndInfoMessage(&t, at, "Missing lump name at the end\n");
                return;
            }
            if (!word[0]) {
                S_SndInfoMessage(&t, at, "Empty sound name\n");
            } else if (toolong) {
                snprintf(message, sizeof(message), "Sound name %.40s... longer than 63 characters\n", word);
                S_SndInfoMessage(&t, at, message);
            } else if (strlen(TokenText) > 8) {
                snprintf(message, sizeof(message), "Lump name %.40s for %s longer than 8 characters\n",
                         TokenText, word);
                S_SndInfoMessage(&t, at, message);
            } else {
                S_DefineSound(word, lump);
            }
        } else if (!strcasecmp(word, "$ambient")) {
            p = S_ParseAmbient(&t, p);
        } else if (!strcasecmp(word, "$map")) {
            char music[SC_TOKENSIZE];
            if (!(p = S_Token(p, lump, sizeof(lump))) || !(p = S_Token(p, music, sizeof(music)))) break;
            if (strlen(TokenText) > 8) {
                snprintf(message, sizeof(message), "Music name %.40s longer than 8 characters\n", TokenText);
                S_SndInfoMessage(&t, at, message);
            } else if (mapmusic) {
                mapmusic(atoi(lump), music);
            }
        } else {
            snprintf(message, sizeof(message), "Unknown SNDINFO command %s\n", word);
            S_SndInfoMessage(&t, at, message);
            p = S_SkipLine(p);
        }
    }
}

void S_ReadSndInfo(void (*mapmusic)(int map, const char *music)) {
    S_EnsureTable();
    int last = 0, lump;
    while ((lump = W_NextLumpNamed("SNDINFO", &last)) >= 0) {
        char name[1100];
        snprintf(name, sizeof(name), "SNDINFO in %s", W_LumpFileName(lump));
        // The cache block carries a terminating zero; a zero inside the lump ends the text there.
        const char *text = (const char *)W_CacheLumpNum(lump, PU_STATIC);
        S_ParseSndInfo(text, name, mapmusic);
        // The text was cached as PU_STATIC so that the zone cannot purge it during parsing; only
        // now may it be thrown out.
        Z_ChangeTag(text, PU_CACHE);
    }
    S_HashSounds();
}

//
// Sound data.
//
static int S_LumpMilliseconds(int lump, int depth = 0);

// What a lump plays for, in milliseconds, read from its header as the output reads it; data the
// output refuses plays the empty sound.
static int S_LumpMilliseconds(int lump, int depth) {
    if (lump < 0 || lump >= numlumps) return 0;
    int length = W_LumpLength(lump);
    const byte *data = (const byte *)W_CacheLumpNum(lump, PU_CACHE);
    ByteReader r;
    M_InitReader(&r, data, (size_t)length);
    int64_t frames = -1, rate = 0;
    if (length >= 4 && !memcmp(data, "RIFF", 4)) {
        M_SkipBytes(&r, 4);
        uint32_t riffsize = M_ReadLE32(&r);
        bool wave =
            length >= 12 && !memcmp(data + 8, "WAVE", 4) && (uint64_t)riffsize + 8 <= (uint64_t)length;
        size_t end = std::min<size_t>((size_t)length, (size_t)riffsize + 8);
        int align = 0, format = 0;
        // Walks the chunks, each a four-byte name, a four-byte size and a body, up to the data
        // chunk. The format chunk has to come before it, or frames stays -1.
        for (size_t pos = 12; wave && pos + 8 <= end;) {
            uint32_t size =
                data[pos + 4] | data[pos + 5] << 8 | data[pos + 6] << 16 | (uint32_t)data[pos + 7] << 24;
            size_t body = pos + 8;
            if (!memcmp(data + pos, "fmt ", 4) && size >= 16 && body + 16 <= (size_t)length) {
                format = data[body] | data[body + 1] << 8;
                rate = data[body + 4] | data[body + 5] << 8 | data[body + 6] << 16 |
                       (int64_t)data[body + 7] << 24;
                align = data[body + 12] | data[body + 13] << 8;
            } else if (!memcmp(data + pos, "data", 4)) {
                // Only PCM with 1, 2 or 4 bytes per frame is measured. For example 44100 data
                // bytes at 2 bytes per frame are 22050 frames, which at a rate of 22050 last 1000
                // ms. The size is cut to what the lump really holds.
                if (format == 1 && (align == 1 || align == 2 || align == 4))
                    frames = std::min<int64_t>(size, (int64_t)length - (int64_t)body) / align;
                break;
            }
            pos = body + size;
        }
    } else if (length >= 8) {
        M_SkipBytes(&r, 2);
        rate = M_ReadLE16(&r);
        // The header takes 8 bytes, so a frame count larger than the rest of the lump is cut to
        // length - 8.
        frames = std::min<int64_t>(M_ReadLE32(&r), length - 8);
    }
    // The depth keeps an unreadable empty sound from calling this again; it then counts as 0 ms.
    if (frames < 0) return depth == 0 && lump != emptylump ? S_LumpMilliseconds(emptylump, 1) : 0;
    if (rate <= 0) rate = 11025;
    // The cap at INT_MAX / 35 lets callers multiply by 35 without overflow.
    return (int)std::min<int64_t>(frames * 1000 / rate, INT_MAX / 35);
}

// A record whose lump is missing: a player sound takes the male player's lump of that name,
// anything else the empty sound.
static void S_FindLump(SoundRecord *s) {
    if (s->lumpnum >= 0) return;
    if (!strncasecmp(s->name, "player/", 7)) {
        if (const char *rest = strchr(s->name + 7, '/')) {
            char male[96];
            // For "player/female/pain" the rest after the second slash is "pain", so
            // "player/male/pain" is tried. The lump found is stored in the record, so the search
            // is not repeated.
            snprintf(male, sizeof(male), "player/male/%s", rest + 1);
            int m = S_FindSoundNumber(male);
            if (m >= 0 && SoundTable[m].lumpnum >= 0) {
                s->lumpnum = SoundTable[m].lumpnum;
                return;
            }
        }
    }
    s->lumpnum = emptylump;
}

// Following one link is enough, because S_LoadSound links only to records that have no link
// themselves.
static SoundRecord *S_Resolve(int n) {
    SoundRecord *s = &SoundTable[n];
    return s->link >= 0 ? &SoundTable[s->link] : s;
}

static int S_SoundMilliseconds(int n) {
    SoundRecord *s = S_Resolve(n);
    S_FindLump(s);
    return S_LumpMilliseconds(s->lumpnum);
}

// How many tics one play of sound n lasts, at least one.
static int S_PlayTics(int n) {
    SoundRecord *s = S_Resolve(n);
    // Computed once per definition: 1000 ms give 35 tics, and 20 ms would give 0 and are raised to
    // 1.
    if (s->tics < 0) s->tics = std::max(1, S_SoundMilliseconds(n) * 35 / 1000);
    return s->tics;
}

// The record that plays for sound n, loaded: through its link, or linked now to a loaded record
// of the same lump, or loaded by the output.
static SoundRecord *S_LoadSound(int n) {
    SoundRecord *s = S_Resolve(n);
    if (s->loaded) return s;
    S_FindLump(s);
    for (int i = 1; i < NumSounds; i++) {
        SoundRecord &o = SoundTable[i];
        // Records that are themselves links are passed over, so chains of links never form.
        if (&o == s || !o.loaded || o.link >= 0 || o.lumpnum != s->lumpnum) continue;
        C_DevPrint("Linked to %s (%d)\n", o.name, i);
        s->link = i;
        s->loaded = true;
        s->data = o.data;
        s->length = o.length;
        s->rate = o.rate;
        s->size = o.size;
        // Returns the record linked to, not s, so that channels and use counts refer to the record
        // S_Resolve will give from now on.
        return &o;
    }
    C_DevPrint("loading sound \"%s\" (%d)\n", s->name, (int)(s - SoundTable));
    I_LoadSoundData(s);
    s->loaded = true;
    return s;
}

//
// Channels.
//
static void S_FreeChannel(MixChannel *c) {
    *c = {};
    // A cleared number would read as sound 0; -1 matches no sound. The null sound pointer is what
    // marks the channel as free.
    c->number = -1;
}

static void S_StopMixChannel(MixChannel *c) {
    if (!c->sound) return;
    I_StopSample(c->handle);
    if (c->sound->usecount > 0) c->sound->usecount--;
    S_FreeChannel(c);
}

// A null key matches nothing, so sounds without an origin never replace one another here.
static bool S_SameOrigin(const MixChannel &c, const void *key) {
    return key && (c.actor ? (const void *)c.actor : (const void *)c.spot) == key;
}

// A number 0..255: inside a game tic from random stream 0, as every node and demo draws it;
// elsewhere (menus, the console) and for sounds only this machine hears, from the sound
// system's own generator.
static int S_RandomByte() {
    if (GameTicRunning && !localstart) return M_RandomByte(0);
    soundrandom = soundrandom * 1103515245u + 12345u;
    // The high half is used because the low bits of a generator of this kind repeat after short
    // periods.
    return (int)(soundrandom >> 16) & 255;
}

// 128 is the neutral pitch. Two sounds keep it and draw no random number; the saw start gets
// 121..136 and the others 113..144.
static int S_DrawPitch(int n) {
    if (n == sfx_itemup || n == sfx_chat2) return 128;
    int r = S_RandomByte();
    return n == sfx_sawup ? 136 - (r & 15) : 144 - (r & 31);
}

// The octagonal distance approximation in whole units, in 64 bits so that the far corners of a
// large map stay far.
static int64_t S_Distance(const Actor *listener, Fixed x, Fixed y) {
    int64_t ax = std::llabs((int64_t)listener->x - x), ay = std::llabs((int64_t)listener->y - y);
    // The larger difference plus half the smaller: 30 and 40 units give 70 - 15 = 55, where the
    // true distance is 50.
    return (ax + ay - std::min(ax, ay) / 2) >> FRACBITS;
}

// Distance index of a sound with attenuation a > 0, or -1 when out of range.
static int S_DistanceIndex(const Actor *listener, Fixed x, Fixed y, float attenuation) {
    if (!listener) return 0;
    // Attenuation stretches the distance: 500 units at attenuation 3 give index 1500, while 700
    // give 2100, which is past MAXDISTANCE and out of range.
    double d = std::floor((double)S_Distance(listener, x, y) * attenuation);
    if (d > MAXDISTANCE) return (MapSettings.flags & NOSOUNDCLIPPING) ? MAXDISTANCE + 1 : -1;
    return d < 0 ? 0 : (int)d;
}

static int S_Separation(const Actor *listener, Fixed x, Fixed y, int distance) {
    if (!listener || distance < 1) return 128;
    Angle a = M_AngleBetween(listener->x, listener->y, x, y) - listener->angle;
    // 128 is the centre. A source straight to the left of the listener has a sine near 1 and gets
    // about 32; one straight to the right gets about 224.
    return 128 - (MulFixed(96 << FRACBITS, SineTable[a >> ANGLETOFINESHIFT]) >> FRACBITS);
}

static const Actor *S_Listener() {
    return ConsolePlayer >= 0 && ConsolePlayer < MAXPLAYERS ? players[ConsolePlayer].camera : nullptr;
}

// The logical channel the sound takes on its origin: channel c replaces what played there; the
// automatic channel takes the highest one the origin leaves free, -1 when all eight are busy.
static int S_NoteOriginSound(const void *origin, int c, int n, bool looping) {
    // Finished entries are cleared out only when a new sound is noted, which is why S_IsPlaying
    // compares the end time as well.
    std::erase_if(originsounds, [](const OriginSound &o) { return o.until <= LevelTime; });
    if (c == CHAN_AUTO) {
        unsigned busy = 0;
        for (const OriginSound &o : originsounds)
            if (o.origin == origin) busy |= 1u << o.channel;
        // Searches from 7 downwards: with 7 and 6 busy the sound gets 5.
        for (c = 7; c >= 0 && (busy & (1u << c)); c--) {}
        if (c < 0) return -1;
    } else {
        std::erase_if(originsounds,
                      [&](const OriginSound &o) { return o.origin == origin && o.channel == c; });
    }
    // The length comes from the lump header, not from the output, so the end tic does not depend
    // on whether anything is heard.
    int tics = S_PlayTics(n);
    originsounds.push_back(
        {origin, c, n, looping || LevelTime > INT_MAX - tics ? INT_MAX : LevelTime + tics});
    return c;
}

// The start of every sound. The pitch is drawn and the origin's sound noted before anything that
// depends on the listener or the output can drop it, so every run and node draws alike.
static void S_StartSound(SoundSource src, bool positioned, Fixed x, Fixed y, int c, int n, float volume,
                         float attenuation, bool looping) {
    // The negated comparison also refuses a volume that is not a number.
    if (n <= 0 || n >= NumSounds || !(volume > 0)) return;
    volume = std::min(volume, 1.0f);
    c &= 7;
    int pitch = S_DrawPitch(n);
    if (src.actor && P_ActorRemoved(src.actor)) {  // a removed thing's sound starts at its last place
        x = src.actor->x;
        y = src.actor->y;
        positioned = true;
        // Without an origin the sound is not noted in originsounds, and S_StopChannelSound passes
        // over it.
        src = nullptr;
    } else if (src.actor || src.spot) {
        x = src.actor ? src.actor->x : src.spot->x;
        y = src.actor ? src.actor->y : src.spot->y;
        positioned = true;
    }
    // A sound with neither origin nor place cannot fade with distance, so it plays unattenuated;
    // surround, which is negative, stays as it is.
    if (!positioned && attenuation > 0) attenuation = 0;
    if (src.Key() && (c = S_NoteOriginSound(src.Key(), c, n, looping)) < 0) return;
    // From here on the work depends on this machine's listener and output, so no shared random
    // number may be drawn and nothing the game reads may be changed below.
    if (!numchannels) return;

    const Actor *listener = S_Listener();
    int distance = 0, separation = 128;
    if (attenuation > 0) {
        distance = S_DistanceIndex(listener, x, y, attenuation);
        if (distance < 0) return;
        separation = S_Separation(listener, x, y, distance);
    } else if (attenuation < 0) {
        separation = -1;
    }
    SoundRecord *sfx = S_LoadSound(n);

    int base;
    if (emptylump >= 0 && sfx->lumpnum == emptylump) base = -1000;
    else if (attenuation <= 0) base = 200;
    else {
        base = c == CHAN_WEAPON ? 100 : c == CHAN_VOICE ? 75 : c == CHAN_ITEM ? 25 : 50;
        if (attenuation == 1.0f) base += 50;
        if (distance == 0) base += 30;
    }
    // A weapon sound with attenuation 1 at distance 0 gets (100 + 50 + 30) * 10 = 1800; at
    // distance index 1010 it gets 150 * 5 = 750. From index 2020 on the result is 0.
    int priority = base * (10 - distance / 202);

    // At most two of one sound at once (more of the rapid-fire ones): the weakest gives way.
    int limit = n == sfx_plasma || n == sfx_chaingun || n == sfx_chainguy ? numchannels / 2 + 1 : 2;
    int count = 0, weakest = -1;
    for (int i = 0; i < numchannels; i++) {
        if (channels[i].number != n) continue;
        count++;
        if (channels[i].priority <= priority &&
            (weakest < 0 || channels[i].priority < channels[weakest].priority))
            weakest = i;
    }
    if (count >= limit) {
        // Each channel that plays this sound has a higher priority, so the new one is dropped. The
        // limit is 2, or for the rapid-fire sounds 5 of 8 channels.
        if (weakest < 0) return;
        S_StopMixChannel(&channels[weakest]);
    }

    int chosen = -1;
    if (src.Key()) {
        for (int i = 0; i < numchannels && chosen < 0; i++) {
            if (!channels[i].sound || !S_SameOrigin(channels[i], src.Key()) || channels[i].channel != c)
                continue;
            // A new sound on the same origin and logical channel takes over whatever the
            // priorities are.
            S_StopMixChannel(&channels[i]);
            chosen = i;
        }
    }
    for (int i = 0; i < numchannels && chosen < 0; i++)
        if (!channels[i].sound) chosen = i;
    for (int k = 1; k <= numchannels && chosen < 0; k++) {
        // Takes the first channel after lastchosen whose priority is not higher, not the weakest
        // of all, which spreads the stealing over the channels.
        int i = (lastchosen + k) % numchannels;
        if (channels[i].priority > priority) continue;
        S_StopMixChannel(&channels[i]);
        chosen = i;
    }
    if (chosen < 0) return;
    lastchosen = chosen;

    MixChannel &ch = channels[chosen];
    // The curve ends at 127 and the volume at 1, so the level runs from 0 to 254: a curve value of
    // 100 at volume 0.5 gives 100.
    int level = (int)(sndcurve[distance] * volume * 2);
    ch.handle = I_PlaySample(sfx, level, separation, pitch, chosen, looping);
    ch.actor = src.actor;
    ch.spot = src.spot;
    ch.x = x;
    ch.y = y;
    ch.sound = sfx;
    // The number asked for, which differs from the record in ch.sound when the sound is linked.
    // The limit on equal sounds above counts by this number.
    ch.number = n;
    ch.channel = c;
    ch.basepriority = base;
    ch.priority = priority;
    ch.attenuation = attenuation;
    ch.volume = volume;
    ch.pitch = pitch;
    ch.looping = looping;
    ch.level = level;
    ch.separation = separation;
    sfx->usecount = sfx->usecount < 0 ? 1 : sfx->usecount + 1;
}

static float S_AttenuationOf(int code) {
    static const float values[5] = {0, 1, 1, 3, -1};
    // Codes 1 and 2 mean the same here, 4 becomes the negative value for surround, and an unknown
    // code counts as 1.
    return code >= 0 && code < 5 ? values[code] : 1;
}

// The request, kept for S_LastSound.
static void S_NoteRequest(SoundSource src, Fixed x, Fixed y, int c, const char *name, float volume,
                          int attn) {
    if (!name || !*name || !(volume > 0)) return;
    if (src.actor && P_ActorRemoved(src.actor)) {
        x = src.actor->x;
        y = src.actor->y;
        src = nullptr;
    }
    // Kept whether or not the name is known or the sound is later dropped, and with a leading "*"
    // unresolved.
    lastsound = {src.actor, x, y, c, attn, std::min(volume, 1.0f), {}, src.spot};
    snprintf(lastsound.name, sizeof(lastsound.name), "%s", name);
    lastplaying = true;
}

// Sound number of a name; "*name" is the player sound of the origin's skin, then of its
// gender, then of the male player.
static int S_ResolveName(SoundSource src, const char *name) {
    // For a player, "*pain" tries "player/<skin>/pain", then the gender such as
    // "player/female/pain", then "player/male/pain". Other origins go straight to the last.
    if (name[0] != '*') return S_FindSoundNumber(name);
    char full[160];
    int n;
    if (src.actor && src.actor->player) {
        const UserInfo &u = src.actor->player->userinfo;
        snprintf(full, sizeof(full), "player/%s/%s", R_SkinName(u.skin), name + 1);
        if ((n = S_FindSoundNumber(full)) >= 0) return n;
        static const char *const genders[NUMGENDERS] = {"male", "female", "cyborg"};
        snprintf(full, sizeof(full), "player/%s/%s",
                 genders[u.gender >= 0 && u.gender < NUMGENDERS ? u.gender : 0], name + 1);
        if ((n = S_FindSoundNumber(full)) >= 0) return n;
    }
    snprintf(full, sizeof(full), "player/male/%s", name + 1);
    return S_FindSoundNumber(full);
}

static void S_StartNamed(SoundSource src, bool positioned, Fixed x, Fixed y, int c, const char *name,
                         float volume, float attenuation, bool looping) {
    if (!name || !*name) return;
    int n = S_ResolveName(src, name);
    if (n < 0) {
        C_DevPrint("Unknown sound %s\n", name);
        return;
    }
    S_StartSound(src, positioned, x, y, c, n, volume, attenuation, looping);
}

void S_PlaySound(SoundSource origin, int channel, const char *name, float volume, int attenuation) {
    S_NoteRequest(origin, 0, 0, channel, name, volume, attenuation);
    S_StartNamed(origin, false, 0, 0, channel, name, volume, S_AttenuationOf(attenuation), false);
}

void S_PlayLocalSound(const char *name) {
    // Keeps S_RandomByte off the shared random stream even inside a game tic, since other nodes do
    // not start this sound and would fall out of step.
    localstart = true;
    S_PlaySound(nullptr, CHAN_VOICE, name, 1.0f, ATTN_NONE);
    localstart = false;
}

void S_PlaySoundAt(Fixed x, Fixed y, int channel, const char *name, float volume, int attenuation) {
    S_NoteRequest(nullptr, x, y, channel, name, volume, attenuation);
    S_StartNamed(nullptr, true, x, y, channel, name, volume, S_AttenuationOf(attenuation), false);
}

static void S_StartNumber(SoundSource origin, int channel, int number, float volume, int attenuation,
                          bool looping) {
    if (number > 0 && number < NumSounds)
        S_NoteRequest(origin, 0, 0, channel, SoundTable[number].name, volume, attenuation);
    S_StartSound(origin, false, 0, 0, channel, number, volume, S_AttenuationOf(attenuation), looping);
}

void S_PlaySoundNumber(SoundSource origin, int channel, int number, float volume, int attenuation) {
    S_StartNumber(origin, channel, number, volume, attenuation, false);
}

void S_PlayLoopedSoundNumber(SoundSource origin, int channel, int number, float volume, int attenuation) {
    S_StartNumber(origin, channel, number, volume, attenuation, true);
}

// Clears both records of what plays; with the entry left in originsounds, S_IsPlaying would go on
// saying yes. A sound started on the automatic channel is found only under the channel it was
// given.
void S_StopChannelSound(SoundSource origin, int channel) {
    const void *key = origin.Key();
    for (int i = 0; i < numchannels; i++)
        if (channels[i].sound && S_SameOrigin(channels[i], key) && channels[i].channel == channel)
            S_StopMixChannel(&channels[i]);
    std::erase_if(originsounds,
                  [&](const OriginSound &o) { return o.origin == key && o.channel == channel; });
    if (lastplaying && lastsound.channel == channel && lastsound.origin == origin.actor &&
        lastsound.spot == origin.spot)
        lastplaying = false;
}

// Asks originsounds and not the mixer, so a sound too far away to be heard still counts as
// playing. Sequences wait on this answer.
bool S_IsPlaying(SoundSource origin, int number) {
    const void *key = origin.Key();
    if (!key || number < 0 || (origin.actor && P_ActorRemoved(origin.actor))) return false;
    for (const OriginSound &o : originsounds)
        if (o.origin == key && o.number == number && o.until > LevelTime) return true;
    return false;
}

// Hands the sounds of one thing to another. With a null target the channels play on at the last
// place, which is why the position is copied before the pointer is replaced.
void S_MoveSoundOrigin(const Actor *from, const Actor *to) {
    if (!from) return;
    for (int i = 0; i < numchannels; i++) {
        MixChannel &c = channels[i];
        if (!c.sound || c.actor != from) continue;
        c.x = from->x;
        c.y = from->y;
        c.actor = to;
    }
    if (to) {
        for (OriginSound &o : originsounds)
            if (o.origin == from) o.origin = to;
    } else {
        std::erase_if(originsounds, [&](const OriginSound &o) { return o.origin == from; });
    }
    if (lastplaying && lastsound.origin == from) {
        lastsound.x = from->x;
        lastsound.y = from->y;
        lastsound.origin = to;
    }
}

void S_SilenceAll() {
    // Sequences go first, so that none is left to start a sound after the channels are cleared.
    S_HaltAllSequences();
    for (int i = 0; i < numchannels; i++) S_StopMixChannel(&channels[i]);
    originsounds.clear();
    lastplaying = false;
}

void S_PauseSound(bool pause) {
    // A repeated call with the same state does nothing, so suspend and continue reach the music in
    // turn.
    if (pause == soundpaused) return;
    soundpaused = pause;
    if (pause) S_SuspendMusic();
    else S_ContinueMusic();
}

bool S_SoundPaused() { return soundpaused; }

void S_RepositionSounds(const Actor *listener) {
    for (int i = 0; i < numchannels; i++) {
        MixChannel &c = channels[i];
        if (!c.sound) continue;
        if (!I_SampleIsPlaying(c.handle)) {
            // Frees the channel of a sound that has run out, so that S_StartSound finds it free.
            S_StopMixChannel(&c);
            continue;
        }
        // Unattenuated and surround sounds, and those of the listener itself, keep the level and
        // place they started with.
        if (c.number < 0 || !(c.attenuation > 0) || !listener || c.actor == listener) continue;
        if (c.actor) {
            c.x = c.actor->x;
            c.y = c.actor->y;
        } else if (c.spot) {
            c.x = c.spot->x;
            c.y = c.spot->y;
        }
        int distance = S_DistanceIndex(listener, c.x, c.y, c.attenuation);
        if (distance < 0) {
            // Stops looping sounds too. The entry in originsounds stays, so S_IsPlaying is not
            // affected by the listener walking away.
            S_StopMixChannel(&c);
            continue;
        }
        c.level = (int)(sndcurve[distance] * c.volume * 2);
        c.separation = S_Separation(listener, c.x, c.y, distance);
        I_AdjustSample(c.handle, c.level, c.separation, c.pitch);
        // The same formulas as in S_StartSound; level and priority have to be changed in both
        // places.
        c.priority = (10 - distance / 202) * c.basepriority;
    }
}

void S_LevelStart(const char *music) {
    S_SilenceAll();
    S_PauseSound(false);
    S_PlayMusic(music ? music : "", true);
}

void S_SetEffectsVolume(int volume) {
    if (volume < 0 || volume >= 128) {
        C_Print(PRINT_HIGH, "Attempt to set sfx volume at %d\n", volume);
        return;
    }
    I_SetEffectsVolume(volume / 15.0f * 256.0f / 255.0f);
}

//
// Ambient sound things.
//
// The wait of a random ambient: a number 0..32767 made from the thing's place and the level
// time, the same on every node and after a saved game is loaded.
static int S_AmbientRandom(const Actor *thing) {
    uint32_t h = (uint32_t)thing->x * 0x9e3779b1u ^ (uint32_t)thing->y * 0x85ebca77u ^
                 (uint32_t)LevelTime * 0xc2b2ae3du;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return (int)(h & 32767);
}

static int S_AmbientWait(const Actor *thing, const Ambient &amb) {
    switch (amb.type & AMB_KINDMASK) {
    case AMB_CONTINUOUS: return 1;
    case AMB_RANDOM:
        // A random number of 0 gives periodmin and 32767 gives periodmax. The difference is taken
        // in double so that it cannot overflow an int.
        return S_ClampToInt(amb.periodmin +
                            (double)S_AmbientRandom(thing) / 32767 * ((double)amb.periodmax - amb.periodmin));
    default: return amb.periodmin;
    }
}

void S_AmbientSpawn(Actor *thing, int index) {
    Ambient &amb = ambients[index & (NUMAMBIENTS - 1)];
    if (!(amb.type & AMB_KINDMASK)) {
        int n = S_FindSoundNumber(amb.sound);
        // An entry without a kind gets the play length of its sound as its period, so
        // S_AmbientWait's default case repeats it end to end. This writes to the shared table
        // entry, not to the thing.
        amb.periodmin = n > 0 ? S_SoundMilliseconds(n) * 35 / 1000 : 0;
        thing->reactiontics = 1;
    } else {
        thing->reactiontics = S_AmbientWait(thing, amb);
    }
}

void S_AmbientTick(Actor *thing) {
    const Ambient &amb = ambients[thing->args[0]];
    bool continuous = (amb.type & AMB_KINDMASK) == AMB_CONTINUOUS;
    // While the loop still plays, the thing just looks again next tic; starting it anew each time
    // would cut it off and restart it.
    if (continuous && S_IsPlaying(thing, S_FindSoundNumber(amb.sound))) {
        thing->reactiontics = 1;
        return;
    }
    if (!amb.sound[0]) {
        // The thing must not be touched after its removal, so the function returns before setting
        // the next wait.
        P_RemoveActor(thing);
        return;
    }
    // The entry holds a ready attenuation factor, not a code, so S_AttenuationOf is passed by. No
    // request is noted, and S_LastSound does not report ambient sounds.
    S_StartNamed(thing, false, 0, 0, CHAN_BODY, amb.sound, amb.volume, amb.attenuation, continuous);
    thing->reactiontics = S_AmbientWait(thing, amb);
}

void A_AmbientSound(Actor *thing, Player *, WeaponOverlay *) {
    if (--thing->reactiontics <= 0) S_AmbientTick(thing);
}

//
// Console commands and the debug overlay.
//
static void Cmd_SoundList(Player *, int, char **) {
    for (int i = 1; i < NumSounds; i++) {
        const SoundRecord &s = SoundTable[i];
        // S_FindLump stores its substitute in the record, so a missing sound is listed with the
        // substitute's lump once it has been measured or loaded.
        if (s.lumpnum < 0) {
            C_Print(PRINT_HIGH, "%3d. %s **not present**\n", i, s.name);
        } else {
            char lump[9];
            W_CopyLumpName(lump, s.lumpnum);
            C_Print(PRINT_HIGH, "%3d. %s (%s)\n", i, s.name, lump);
        }
    }
}

static void Cmd_SoundLinks(Player *, int, char **) {
    for (int i = 1; i < NumSounds; i++)
        if (SoundTable[i].link >= 0)
            C_Print(PRINT_HIGH, "%s -> %s\n", SoundTable[i].name, SoundTable[SoundTable[i].link].name);
}

static const CommandDef soundcommands[] = {
    {"soundlist", Cmd_SoundList},
    {"soundlinks", Cmd_SoundLinks},
    {nullptr, nullptr},
};

void S_DrawDebugInfo(int top) {
    const Actor *listener = S_Listener();
    // Bit 4 of the frame counter makes the title blink, 16 frames on and 16 off.
    if (FrameCount & 16) V_DrawHudText(CR_TAN, 0, top, "*** SOUND DEBUG INFO ***");
    static const char *const headings[] = {"name", "x", "y", "vol", "pri", "dist", "chan"};
    static const int columns[] = {0, 70, 120, 170, 200, 240, 280};
    for (int k = 0; k < 7; k++) V_DrawHudText(CR_GOLD, columns[k], top + 8, headings[k]);
    for (int i = 0; i < numchannels; i++) {
        const MixChannel &c = channels[i];
        int y = top + 16 + 8 * i;
        if (!c.sound) {
            V_DrawHudText(CR_GRAY, 0, y, "------");
            continue;
        }
        Fixed x = c.x, sy = c.y;
        // A sound that does not fade is shown at the listener's place, with distance 0.
        if (!(c.attenuation > 0) && listener) {
            x = listener->x;
            sy = listener->y;
        }
        char text[7][32];
        snprintf(text[0], sizeof(text[0]), "%.8s", SoundTable[c.number].name);
        snprintf(text[1], sizeof(text[1]), "%d", x >> FRACBITS);
        snprintf(text[2], sizeof(text[2]), "%d", sy >> FRACBITS);
        snprintf(text[3], sizeof(text[3]), "%g", c.volume);
        snprintf(text[4], sizeof(text[4]), "%d", c.priority);
        snprintf(text[5], sizeof(text[5]), "%d", listener ? (int)S_Distance(listener, x, sy) : 0);
        snprintf(text[6], sizeof(text[6]), "%d", c.channel);
        for (int k = 0; k < 7; k++) V_DrawHudText(c.looping ? CR_GREEN : CR_BRICK, columns[k], y, text[k]);
    }
}

//
// Start-up and state.
//
static void S_SfxVolumeChanged(CVar *v) { S_SetEffectsVolume((int)v->value); }
static void S_MusicVolumeChanged(CVar *v) { S_SetMusicLevel((int)v->value); }

void S_Init(int sfxvolume, int musicvolume, bool numberedmapinfo) {
    S_EnsureTable();
    int curve = W_CheckNumForName("SNDCURVE");
    if (curve < 0) I_DieWithError("S_Init: SNDCURVE lump not found");
    memset(sndcurve, 0, sizeof(sndcurve));
    const byte *data = (const byte *)W_CacheLumpNum(curve, PU_CACHE);
    memcpy(sndcurve, data, std::min<size_t>(sizeof(sndcurve), (size_t)W_LumpLength(curve)));
    // A lump shorter than the table leaves its far end at 0, which is silent. The cap of 127 keeps
    // the level within 254.
    for (byte &v : sndcurve) v = std::min<byte>(v, 127);
    if (CVar *v = C_LookupCVar("snd_sfxvolume")) v->callback = S_SfxVolumeChanged;
    if (CVar *v = C_LookupCVar("snd_musicvolume")) v->callback = S_MusicVolumeChanged;
    C_Print(PRINT_HIGH, "S_Init: default sfx volume %d\n", sfxvolume);
    // Sequence commands store sound numbers, not names, so the sounds have to be defined before
    // this call; later names would be stored as -1.
    S_ParseSndSeq(numberedmapinfo);
    S_SetEffectsVolume(sfxvolume);
    S_SetMusicLevel(musicvolume);

    // A setting from a configuration file is held to what the output can open.
    CVar *count = C_LookupCVar("snd_channels");
    // At least one channel is kept, because 0 is the state in which S_StartSound mixes nothing.
    numchannels = std::clamp(count ? (int)count->value : 8, 1, 128);
    free(channels);
    channels = (MixChannel *)M_Calloc((size_t)numchannels, sizeof(MixChannel));
    for (int i = 0; i < numchannels; i++) S_FreeChannel(&channels[i]);
    // Makes the first round of stealing begin at channel 0.
    lastchosen = numchannels - 1;
    I_OpenChannels(numchannels);
    soundpaused = false;
    for (int i = 1; i < NumSounds; i++) SoundTable[i].usecount = -1;
    C_RegisterCommandTable(soundcommands);
}

const SoundChannel *S_LastSound() { return lastplaying ? &lastsound : nullptr; }

// The array is replaced by S_Init and freed by S_ResetSound, so callers should not keep the
// pointer across either.
const MixChannel *S_MixChannels(int *count) {
    *count = numchannels;
    return channels;
}

// Puts the sound state back as it was before start-up; the next S_EnsureTable builds a new table
// with just record 0.
void S_ResetSound() {
    S_ResetSequences();
    free(channels);
    channels = nullptr;
    numchannels = lastchosen = 0;
    free(SoundTable);
    SoundTable = nullptr;
    NumSounds = maxsounds = 0;
    sfx_sawup = sfx_itemup = sfx_chat2 = sfx_plasma = sfx_chaingun = sfx_chainguy = emptylump = -1;
    memset(sndcurve, 0, sizeof(sndcurve));
    memset(ambients, 0, sizeof(ambients));
    originsounds.clear();
    lastsound = {};
    lastplaying = soundpaused = false;
    // Back to the first seed, so pitches drawn outside game tics repeat after a reset.
    soundrandom = 1;
}
