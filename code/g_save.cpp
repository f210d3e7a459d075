// g_save: savegames and level snapshots: the archive stream, the stored records, the snapshot of a level
// (compressed with LZO) that a hub keeps and a savegame carries, and the save and load commands.
#include "g_save.h"

#include <lzo/lzo1x.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "c_console.h"
#include "c_cvars.h"
#include "d_player.h"
#include "g_game.h"
#include "g_level.h"
#include "g_state.h"
#include "i_system.h"
#include "m_alloc.h"
#include "m_argv.h"
#include "m_bytes.h"
#include "m_random.h"
#include "p_acs.h"
#include "p_ceiling.h"
#include "p_doors.h"
#include "p_enemy.h"
#include "p_floor.h"
#include "p_info.h"
#include "p_lights.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_plats.h"
#include "p_poly.h"
#include "p_quake.h"
#include "p_scroll.h"
#include "p_setup.h"
#include "p_switch.h"
#include "r_data.h"
#include "s_sndseq.h"
#include "s_sound.h"
#include "v_palette.h"
#include "z_zone.h"

// Both signatures are exactly 16 characters, padded with spaces, and are written and compared
// without their terminating zero. Saves are written with the first one. The reader accepts either,
// and the second one makes it read map objects in the shorter, older record form.
static const char SIGNATURE[] = "VELKASAVE117b   ";
static const char OLDSIGNATURE[] = "VELKASAVE117    ";
#define SIGNATURESIZE 16
// These values separate the parts of a file and the reader refuses a part whose marker differs, so
// changing one makes existing saves unreadable. The end marker and the two script markers are
// single bytes; the polyobject, sequence, fraction and place markers are 32-bit big-endian
// numbers.
#define ENDMARKER 29
#define POLYMARKER 104
#define SEQUENCEMARKER 109
#define SCRIPTMARKER 'b'
#define SCRIPTSEND 'c'
// The optional tail of a snapshot stream, which readers of the plain form stop before: the fractions
// of the sector heights, which the whole-unit heights of the world section drop, and (in a level with
// polyobjects) the first vertices of every polyobject's segs with the mover that the polyobject
// records, which its spot and angle alone do not give exactly.
#define FRACTIONMARKER 110
#define POLYPLACEMARKER 111
// The record sizes follow from the words the writers put out: a button is 7 words of 4 bytes (28),
// an earthquake is 12 words (48) and a deferred request is 6 words (24). A field added to a writer
// needs the size and the offsets in its reader changed with it.
#define BUTTONSIZE 28
#define QUAKESIZE 48
#define UNSLOTTEDSCRIPT 2000  // added to the stored number of an instance that holds no slot
#define DEFERREDSIZE 24
#define NUMFRAMELETTERS 29  // frame letters A to '\'
#define MAXGRAVITY 100.0f   // a sector's gravity factor beyond this is no gravity a level has

//
// The archive stream: a heap buffer that grows before each write and keeps its largest size.
//
#define FIRSTARCHIVESIZE 180224
// The size the next archive starts with. G_CloseArchive raises it to the largest size reached, so
// later saves of a big level start large enough and need fewer reallocations.
static size_t archivesize = FIRSTARCHIVESIZE;

// The first used bytes of data are the stream so far, and used also gives the position from which
// alignment is counted. The buffer belongs to the archive from G_OpenArchive to G_CloseArchive,
// and a write may move it, so a pointer into data does not survive the next write.
struct Archive {
    byte *data;
    size_t size, used;
};

static void G_OpenArchive(Archive *a) {
    a->size = archivesize;
    a->data = (byte *)M_Alloc(a->size);
    a->used = 0;
}

static void G_CloseArchive(Archive *a) {
    if (a->size > archivesize) archivesize = a->size;
    free(a->data);
    a->data = nullptr;
}

// Every write makes room first: at least 1024 bytes beyond what it writes stay free.
static void G_Reserve(Archive *a, size_t n) {
    // The growth is n + 2047 rounded down to a multiple of 1024, which is at least n + 1024, so
    // one step is enough whatever n is. For n = 236 it is 2283 rounded down to 2048; for n = 1025
    // it is 3072.
    if (a->size >= a->used + n + 1024) return;
    a->size += (n + 2047) & ~(size_t)1023;
    a->data = (byte *)M_Realloc(a->data, a->size);
}

static void G_PutBytes(Archive *a, const void *data, size_t n) {
    G_Reserve(a, n);
    memcpy(a->data + a->used, data, n);
    a->used += n;
}

static void G_PutByte(Archive *a, int v) {
    byte b = (byte)v;
    G_PutBytes(a, &b, 1);
}

// The byte order is part of the format: section markers, level counters and polyobject places are
// big-endian, while most record fields are little-endian. Writing byte by byte keeps the file the
// same on any machine.
static void G_PutBE32(Archive *a, uint32_t v) {
    byte b[4] = {(byte)(v >> 24), (byte)(v >> 16), (byte)(v >> 8), (byte)v};
    G_PutBytes(a, b, 4);
}

static void G_PutLE16(Archive *a, int v) {
    byte b[2] = {(byte)v, (byte)(v >> 8)};
    G_PutBytes(a, b, 2);
}

static void G_PutLE32(Archive *a, uint32_t v) {
    byte b[4] = {(byte)v, (byte)(v >> 8), (byte)(v >> 16), (byte)(v >> 24)};
    G_PutBytes(a, b, 4);
}

// A lump-style name in n bytes, zero-padded.
static void G_PutName(Archive *a, const char *name, size_t n) {
    // The buffer has the size of the longest name written, the description, so n must not exceed
    // SAVE_DESCRIPTIONSIZE. A name that fills all n bytes is stored without a terminating zero;
    // G_ReadName adds one when it reads an 8-character map name back.
    char buf[SAVE_DESCRIPTIONSIZE] = {};
    size_t len = strnlen(name, n);
    memcpy(buf, name, len);
    G_PutBytes(a, buf, n);
}

static void G_PutString(Archive *a, const char *text) { G_PutBytes(a, text, strlen(text) + 1); }

static void G_Align(Archive *a) {
    static const byte zeros[4] = {};
    // Pads to the next multiple of 4 counted from the start of the archive: with 5 bytes used it
    // adds 3 zeros, with 8 used it adds none. The reader skips by the same rule from its own
    // start, so a level stream has to be written into an archive of its own.
    G_PutBytes(a, zeros, (4 - (a->used & 3)) & 3);
}

//
// Reading: the bounded reader of every untrusted stream; a failed check is a recoverable error.
//
NORETURN static void G_BadSave(const char *format, ...) PRINTF_LIKE(1, 2);
// Formats the reason and hands it to the recoverable error, which does not return. The checks
// below rely on that: code after a failed check is not reached, so a value that passed can be used
// as an index at once.
static void G_BadSave(const char *format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    I_RecoverableError("Bad savegame: %s", text);
}

// The reader ran past the end: the stream is cut inside the named part.
static void G_CheckCut(const ByteReader *r, const char *part) {
    // Reads past the end only set the reader's failed flag, so a group of reads can be made first
    // and tested once. The test has to come before the values are judged, or a cut file would be
    // reported as a field out of range.
    if (r->failed) G_BadSave("the data ends inside %s", part);
}

// Mirrors G_Align and has to be called at the same places as in the writer; one call more or less
// shifts everything that follows.
static void G_AlignReader(ByteReader *r) { M_SkipBytes(r, (4 - (r->pos & 3)) & 3); }

static int32_t G_GetLE32(const byte *p) {
    // The top byte is widened to unsigned before the shift, because shifting a byte of 128 or more
    // by 24 in a signed int would overflow.
    return (int32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24);
}
static int16_t G_GetLE16(const byte *p) { return (int16_t)(p[0] | p[1] << 8); }
static void G_SetLE32(byte *p, uint32_t v) {
    p[0] = (byte)v;
    p[1] = (byte)(v >> 8);
    p[2] = (byte)(v >> 16);
    p[3] = (byte)(v >> 24);
}
static void G_SetLE16(byte *p, int v) {
    p[0] = (byte)v;
    p[1] = (byte)(v >> 8);
}

// A number that must lie in [0, limit).
static int G_CheckIndex(int32_t v, int32_t limit, const char *what) {
    // Both bounds are tested on the signed value, so a stored number of 2^31 or more arrives
    // negative and is refused. Callers that allow 0 for none pass the count plus one as the limit:
    // with 10 objects the limit is 11 and 0 to 10 pass.
    if (v < 0 || v >= limit) G_BadSave("%s %d out of range (0..%d)", what, v, limit - 1);
    return v;
}

//
// Plain fields of the stored records: where each lies in the file and in memory, and its width.
//
struct FieldCodec {
    // The offset in the file is fixed by the format, while the offset in memory comes from
    // offsetof. Members of the structure may therefore be moved freely, but a change of a member's
    // width changes what is written and must be matched in the format.
    uint16_t file;
    uint16_t memory;
    uint8_t width;  // 1, 2 or 4 bytes
};

// Bytes of the output that no table entry covers are left untouched, which is why the callers
// clear the whole record first. Values go through memcpy because the record is addressed as bytes
// and the offset need not suit a wider type.
static void G_PackFields(byte *out, const void *record, const FieldCodec *fields, size_t count) {
    const byte *mem = (const byte *)record;
    for (size_t i = 0; i < count; i++) {
        const FieldCodec &f = fields[i];
        if (f.width == 1) {
            out[f.file] = mem[f.memory];
        } else if (f.width == 2) {
            uint16_t v;
            memcpy(&v, mem + f.memory, 2);
            G_SetLE16(out + f.file, v);
        } else {
            uint32_t v;
            memcpy(&v, mem + f.memory, 4);
            G_SetLE32(out + f.file, v);
        }
    }
}

static void G_UnpackFields(const byte *in, void *record, const FieldCodec *fields, size_t count,
                           size_t size) {
    byte *mem = (byte *)record;
    for (size_t i = 0; i < count; i++) {
        const FieldCodec &f = fields[i];
        // A field is skipped only when it does not fit completely into the given size, and then
        // the record keeps what it held before. G_ReadActor clears the map object first, so the
        // fields missing in the older form start as zero.
        if (f.file + f.width > size) continue;  // beyond the end of the older, shorter form
        if (f.width == 1) {
            mem[f.memory] = in[f.file];
        } else if (f.width == 2) {
            int16_t v = G_GetLE16(in + f.file);
            memcpy(mem + f.memory, &v, 2);
        } else {
            int32_t v = G_GetLE32(in + f.file);
            memcpy(mem + f.memory, &v, 4);
        }
    }
}

// The width is taken from the member itself, so the table holds only members of 1, 2 or 4 bytes;
// the pack and unpack code treats any width other than 1 and 2 as 4.
#define AF(fileoffset, field) \
    { fileoffset, (uint16_t)offsetof(Actor, field), (uint8_t)sizeof(((Actor *)nullptr)->field) }
#define AT(fileoffset, field)                                                            \
    {                                                                                    \
        fileoffset, (uint16_t)(offsetof(Actor, spawnthing) + offsetof(MapThing, field)), \
            (uint8_t)sizeof(((MapThing *)nullptr)->field)                                \
    }
#define AA(fileoffset, n) \
    { fileoffset, (uint16_t)(offsetof(Actor, args) + n), 1 }
#define AS(fileoffset, n) \
    { fileoffset, (uint16_t)(offsetof(Actor, spawnthing) + offsetof(MapThing, args) + n), 1 }

// The map object record: 236 bytes. Pointer slots (links, subsector, info, touching) are zero in the
// file; state, target, last enemy, player, tracer, goal and translation are written by G_PackActor.
// clang-format off
static const FieldCodec actorfields[] = {
    AF(12, x), AF(16, y), AF(20, z), AF(32, angle), AF(36, sprite), AF(40, frame), AF(44, effects),
    AF(48, pitch), AF(52, viewangle2), AF(68, floorbelow), AF(72, ceilingabove), AF(76, radius),
    AF(80, height), AF(84, velx), AF(88, vely), AF(92, velz), AF(96, visitstamp), AF(100, type),
    AF(108, tics), AF(116, damage), AF(120, flags), AF(124, moreflags), AF(128, scratch1),
    AF(132, scratch2), AF(136, health), AF(140, movedir), AF(141, visdir), AF(144, stepcount),
    AF(156, reactiontics), AF(160, threshold), AF(168, lookindex),
    AT(172, thingid), AT(174, x), AT(176, y), AT(178, height), AT(180, angle), AT(182, type),
    AT(184, flags), AT(186, special), AS(187, 0), AS(188, 1), AS(189, 2), AS(190, 3), AS(191, 4),
    AF(196, thingid), AF(198, special), AA(199, 0), AA(200, 1), AA(201, 2), AA(202, 3), AA(203, 4),
    AF(216, missilecount), AF(224, alpha), AF(228, snowcount),
};
// clang-format on
enum {
    // File offsets of the references, which cannot be copied as they lie in memory. Pointers to
    // map objects become object numbers, the state an index into States, the player a number from
    // 1, and the translation an offset into the translation tables.
    AO_STATE = 112,
    AO_TARGET = 148,
    AO_LASTENEMY = 152,
    AO_PLAYER = 164,
    AO_TRACER = 192,
    AO_GOAL = 212,
    AO_TRANSLATION = 220,
};

#define PF(fileoffset, field) \
    { fileoffset, (uint16_t)offsetof(Player, field), (uint8_t)sizeof(((Player *)nullptr)->field) }
#define PC(fileoffset, field)                                                    \
    {                                                                            \
        fileoffset, (uint16_t)(offsetof(Player, cmd) + offsetof(TicCmd, field)), \
            (uint8_t)sizeof(((TicCmd *)nullptr)->field)                          \
    }
// Element n lies 4 * n bytes into the array, so this suits arrays of 4-byte elements only. The
// file offsets in the table below advance by 4 for each element in the same way.
#define PA(fileoffset, array, n) \
    { fileoffset, (uint16_t)(offsetof(Player, array) + 4 * (n)), 4 }
#define PO(fileoffset, o, field)                                                  \
    {                                                                             \
        fileoffset,                                                               \
            (uint16_t)(offsetof(Player, overlays) + (o) * sizeof(WeaponOverlay) + \
                       offsetof(WeaponOverlay, field)),                           \
            4                                                                     \
    }

// The player record: 388 bytes. The user information (28..79) is written from the player and never
// read back; body, attacker and camera are zero; the overlay states are written by G_PackPlayer.
// clang-format off
static const FieldCodec playerfields[] = {
    PF(4, lifestate),
    PC(8, reserved), PC(9, buttons), PC(10, pitch), PC(12, yaw), PC(14, roll), PC(16, forwardmove),
    PC(18, sidemove), PC(20, upmove), PC(22, impulse), PC(23, extra), PC(24, consistency),
    PF(84, eyeheight), PF(88, eyeheightstep), PF(92, bob), PF(96, velx), PF(100, vely),
    PF(104, health), PF(108, armorvalue), PF(112, armorclass),
    PA(116, powers, 0), PA(120, powers, 1), PA(124, powers, 2), PA(128, powers, 3), PA(132, powers, 4),
    PA(136, powers, 5),
    PA(140, cards, 0), PA(144, cards, 1), PA(148, cards, 2), PA(152, cards, 3), PA(156, cards, 4),
    PA(160, cards, 5),
    PF(164, backpack),
    PA(168, frags, 0), PA(172, frags, 1), PA(176, frags, 2), PA(180, frags, 3), PA(184, frags, 4),
    PA(188, frags, 5), PA(192, frags, 6), PA(196, frags, 7),
    PF(200, fragtotal), PF(204, heldweapon), PF(208, wantedweapon),
    PA(212, ownedweapons, 0), PA(216, ownedweapons, 1), PA(220, ownedweapons, 2), PA(224, ownedweapons, 3),
    PA(228, ownedweapons, 4), PA(232, ownedweapons, 5), PA(236, ownedweapons, 6), PA(240, ownedweapons, 7),
    PA(244, ownedweapons, 8),
    PA(248, ammo, 0), PA(252, ammo, 1), PA(256, ammo, 2), PA(260, ammo, 3),
    PA(264, ammolimit, 0), PA(268, ammolimit, 1), PA(272, ammolimit, 2), PA(276, ammolimit, 3),
    PF(280, fireheld), PF(284, useheld), PF(288, cheats), PF(292, refire), PF(296, killtally),
    PF(300, itemtally), PF(304, secrettally), PF(308, hurttint), PF(312, bonustint), PF(320, lightboost),
    PF(324, forcedcolormap), PF(328, viewshake),
    PO(336, 0, tics), PO(340, 0, sx), PO(344, 0, sy), PO(352, 1, tics), PO(356, 1, sx), PO(360, 1, sy),
    PF(364, jumptics), PF(368, respawntime),
    PA(372, prevvel, 0), PA(376, prevvel, 1), PA(380, prevvel, 2),
};
// clang-format on
enum {
    // Offsets of the parts that G_PackPlayer writes by hand. Of these only the two overlay states
    // are read back; the name, team, user information and eye height have no entry in the field
    // table and are ignored on loading.
    PO_NAME = 28,
    PO_TEAM = 44,
    PO_USERINFO = 60,
    PO_EYEZ = 80,
    PO_WEAPONSTATE = 332,
    PO_FLASHSTATE = 348
};

static int32_t G_ActorNumber(const ActorNumbers &numbers, const Actor *a) {
    // Numbers start at 1, so 0 can stand for no object. A pointer to an object that was not
    // numbered, such as one already removed, also becomes 0, and the reference is simply gone
    // after loading.
    if (!a) return 0;
    auto it = numbers.find(a);
    return it == numbers.end() ? 0 : it->second;
}

void G_PackActor(byte out[SAVE_ACTORSIZE], const Actor *a, const ActorNumbers &numbers) {
    // Clearing first makes the unused slots zero, so equal objects give equal bytes and nothing of
    // the old stack contents reaches the file.
    memset(out, 0, SAVE_ACTORSIZE);
    G_PackFields(out, a, actorfields, sizeof(actorfields) / sizeof(actorfields[0]));
    // A null state is stored as 0, the same number as the first entry of States, so the two cannot
    // be told apart in the file; G_ApplyActors turns 0 into &States[0].
    G_SetLE32(out + AO_STATE, a->state ? (uint32_t)(a->state - States) : 0);
    G_SetLE32(out + AO_TARGET, G_ActorNumber(numbers, a->target));
    G_SetLE32(out + AO_LASTENEMY, G_ActorNumber(numbers, a->lastenemy));
    G_SetLE32(out + AO_TRACER, G_ActorNumber(numbers, a->tracer));
    G_SetLE32(out + AO_GOAL, G_ActorNumber(numbers, a->goal));
    G_SetLE32(out + AO_PLAYER, a->player ? (uint32_t)(a->player - players + 1) : 0);
    // The translation is stored as its distance from the start of ColorTranslations, with 256
    // entries to a table: the third table is stored as 512. A pointer that is null or lies outside
    // the tables becomes -1, which reads back as no translation.
    int32_t translation = -1;
    if (a->translation && ColorTranslations && a->translation >= ColorTranslations &&
        a->translation < ColorTranslations + NUMTRANSLATIONS * 256)
        translation = (int32_t)(a->translation - ColorTranslations);
    G_SetLE32(out + AO_TRANSLATION, (uint32_t)translation);
}

void G_PackPlayer(byte out[SAVE_PLAYERSIZE], const Player *p) {
    memset(out, 0, SAVE_PLAYERSIZE);
    G_PackFields(out, p, playerfields, sizeof(playerfields) / sizeof(playerfields[0]));
    const UserInfo &u = p->userinfo;
    memcpy(out + PO_NAME, u.name, MAXPLAYERNAME);
    memcpy(out + PO_TEAM, u.team, MAXPLAYERNAME);
    const int32_t info[5] = {u.aimdist, (int32_t)u.color, u.skin, u.gender, u.neverswitch};
    for (int i = 0; i < 5; i++) G_SetLE32(out + PO_USERINFO + 4 * i, (uint32_t)info[i]);
    // The height of the eyes is worked out from the body for the file only; it is not read back,
    // because eyeheight itself is among the plain fields.
    G_SetLE32(out + PO_EYEZ, p->body ? (uint32_t)(p->body->z + p->eyeheight) : 0);
    G_SetLE32(out + PO_WEAPONSTATE,
              p->overlays[ov_weapon].state ? (uint32_t)(p->overlays[ov_weapon].state - States) : 0);
    G_SetLE32(out + PO_FLASHSTATE,
              p->overlays[ov_flash].state ? (uint32_t)(p->overlays[ov_flash].state - States) : 0);
}

// A stored player over the current record, keeping its user information and the body and camera
// that the level's map objects gave it; the attacker is not known.
static void G_UnpackPlayer(const byte *in, Player *p) {
    // The user information and the pointers are set aside before the unpacking and put back after
    // it. They belong to the running game: the map objects have been restored by then and have
    // already set body and camera.
    UserInfo keep = p->userinfo;
    Actor *body = p->body, *camera = p->camera;
    // The numbers are checked in the file's bytes before anything is written to the player, so a
    // refused record leaves the player as it was. G_CheckSaveFile uses this by unpacking each
    // stored player into a scratch record before the game is touched.
    int held = G_GetLE32(in + 204), wanted = G_GetLE32(in + 208);
    G_CheckIndex(held, NUMWEAPONS, "held weapon");
    // A wanted weapon may also be WP_NOCHANGE, which means that no change is under way and which
    // need not lie below NUMWEAPONS, so it is let through before the range check.
    if (wanted != WP_NOCHANGE) G_CheckIndex(wanted, NUMWEAPONS, "wanted weapon");
    int lifestate = G_CheckIndex(G_GetLE32(in + 4), PST_REBORN + 1, "player state");
    int weaponstate = G_CheckIndex(G_GetLE32(in + PO_WEAPONSTATE), NUMSTATES, "weapon overlay state");
    int flashstate = G_CheckIndex(G_GetLE32(in + PO_FLASHSTATE), NUMSTATES, "flash overlay state");
    (void)lifestate;
    G_UnpackFields(in, p, playerfields, sizeof(playerfields) / sizeof(playerfields[0]), SAVE_PLAYERSIZE);
    p->userinfo = keep;
    p->body = body;
    p->camera = camera;
    p->attacker = nullptr;
    // State 0 in the file stands for an overlay that is not shown and becomes a null pointer, the
    // reverse of what G_PackPlayer writes.
    p->overlays[ov_weapon].state = weaponstate ? &States[weaponstate] : nullptr;
    p->overlays[ov_flash].state = flashstate ? &States[flashstate] : nullptr;
}

//
// The running script: 221 32-bit fields in the order of the instance. The links are zero, the
// position is a word offset into the BEHAVIOR data, the activator an object number (0 none) and the
// line an index (-1 none).
//
enum {
    // Each offset is derived from the one before, so a change of the stack size or the number of
    // variables moves all the later ones. The first 8 bytes belong to the two links and stay zero.
    SO_NUMBER = 8,
    SO_STACK = 12,
    SO_SP = SO_STACK + 4 * ACS_STACKSIZE,
    SO_VARS = SO_SP + 4,
    SO_PC = SO_VARS + 4 * ACS_SCRIPTVARS,
    SO_STATE = SO_PC + 4,
    SO_STATEDATA = SO_STATE + 4,
    SO_ACTIVATOR = SO_STATEDATA + 4,
    SO_LINE = SO_ACTIVATOR + 4,
    SO_SIDE = SO_LINE + 4,
    SO_PRINTSTART = SO_SIDE + 4,
};
// Stops the build when the offsets, the record size in the header and the size the script code
// states no longer agree, since existing saves could then not be read.
static_assert(SO_PRINTSTART + 4 == SAVE_SCRIPTSIZE && SAVE_SCRIPTSIZE == ACS_STOREDINSTANCESIZE);

void G_PackScript(byte out[SAVE_SCRIPTSIZE], const ScriptInstance *s, const ActorNumbers &numbers) {
    memset(out, 0, SAVE_SCRIPTSIZE);
    // An instance holds the slot of its script only when the table of running scripts points back
    // to it. One without a slot is stored with 2000 added: script 5 is written as 5 with its slot
    // and as 2005 without it.
    bool slotted = s->number >= 0 && s->number < ACS_MAXSCRIPTS && RunningScripts[s->number] == s;
    G_SetLE32(out + SO_NUMBER, (uint32_t)(s->number + (slotted ? 0 : UNSLOTTEDSCRIPT)));
    for (int i = 0; i < ACS_STACKSIZE; i++) G_SetLE32(out + SO_STACK + 4 * i, (uint32_t)s->stack[i]);
    G_SetLE32(out + SO_SP, (uint32_t)s->sp);
    for (int i = 0; i < ACS_SCRIPTVARS; i++) G_SetLE32(out + SO_VARS + 4 * i, (uint32_t)s->vars[i]);
    // The position is kept in bytes in memory and in 4-byte words in the file: byte 40 is stored
    // as word 10 and multiplied back by G_UnpackScript.
    G_SetLE32(out + SO_PC, (uint32_t)(s->pc / 4));
    G_SetLE32(out + SO_STATE, (uint32_t)s->state);
    G_SetLE32(out + SO_STATEDATA, (uint32_t)s->statedata);
    G_SetLE32(out + SO_ACTIVATOR, (uint32_t)G_ActorNumber(numbers, s->activator));
    G_SetLE32(out + SO_LINE, s->line ? (uint32_t)(s->line - lines) : 0xffffffffu);
    G_SetLE32(out + SO_SIDE, (uint32_t)s->side);
    G_SetLE32(out + SO_PRINTSTART, (uint32_t)s->printstart);
}

// A stored script, its references still numbers.
struct ScriptState {
    ScriptInstance script;  // links, activator and line null
    int32_t activator, line;
    bool slotted;
};

// A position beyond any lump becomes -1, which the check of the instance refuses.
static void G_UnpackScript(const byte *in, ScriptState *ss) {
    ScriptInstance *s = &ss->script;
    memset(s, 0, sizeof(*s));
    int32_t number = G_GetLE32(in + SO_NUMBER);
    // Reverses the marking of G_PackScript: a number below 2000 held its slot, and from any other
    // 2000 is taken off, so 2005 becomes script 5 without a slot.
    ss->slotted = number < UNSLOTTEDSCRIPT;
    s->number = ss->slotted ? number : number - UNSLOTTEDSCRIPT;
    for (int i = 0; i < ACS_STACKSIZE; i++) s->stack[i] = G_GetLE32(in + SO_STACK + 4 * i);
    s->sp = G_GetLE32(in + SO_SP);
    for (int i = 0; i < ACS_SCRIPTVARS; i++) s->vars[i] = G_GetLE32(in + SO_VARS + 4 * i);
    int32_t word = G_GetLE32(in + SO_PC);
    // The limit is the largest word whose byte offset still fits 32 signed bits: 536870911 times 4
    // is 2147483644. Testing before the multiplication avoids an overflow that could turn a bad
    // position into one that looks valid.
    s->pc = word >= 0 && word <= INT32_MAX / 4 ? word * 4 : -1;
    s->state = G_GetLE32(in + SO_STATE);
    s->statedata = G_GetLE32(in + SO_STATEDATA);
    ss->activator = G_GetLE32(in + SO_ACTIVATOR);
    ss->line = G_GetLE32(in + SO_LINE);
    s->side = G_GetLE32(in + SO_SIDE);
    s->printstart = G_GetLE32(in + SO_PRINTSTART);
}

//
// Special thinker classes: the stored record after its 12-byte header is the fields of the record in
// order, "i" 32 bits, "h" 16 bits, "b" a byte, exactly as the record lies in memory after its links;
// "p" is a pointer to a map object in memory and its 32-bit object number in the file.
//
struct SpecialClass {
    // Ties a class number in the stream to the think function that identifies it in memory and to
    // the layout that copies it. The layout must name the members in their order after the thinker
    // links; a changed mover structure needs its layout string changed too.
    int cls;
    size_t memsize;
    ThinkFn think;
    const char *layout;
    size_t sectorfield;  // memory offset of the sector index
    int slots;           // 1 the floor slot, 2 the ceiling slot of the sector
};

#define NOSECTORFIELD SIZE_MAX  // the record's references are checked by its own class
// For these classes the sector index is found through offsetof, so one check in G_ReadSpecials
// covers them, and slots tells G_ApplySpecials which of the sector's mover pointers to set. The
// value 3 sets both floor and ceiling, as for elevators and pillars.
#define SPECIAL(cls, T, think, layout, slots) \
    { cls, sizeof(T), think, layout, offsetof(T, sector), slots }
#define SPECIAL_OWNCHECKS(cls, T, think, layout) \
    { cls, sizeof(T), think, layout, NOSECTORFIELD, 0 }
// clang-format off
static const SpecialClass specialclasses[] = {
    SPECIAL(SC_CEILING, CeilingMover, P_CeilingThinker, "iiiiiiiiiiiiiiii", 2),
    SPECIAL(SC_DOOR, DoorMover, P_DoorThinker, "iiiiiii", 2),
    SPECIAL(SC_FLOOR, FloorMover, P_FloorThinker, "iiiihhiiiiiiii", 1),
    SPECIAL(SC_PLATFORM, Platform, P_PlatformThinker, "iiiiiiiiiiiii", 1),
    SPECIAL(SC_LIGHTFLASH, LightFlash, P_LightFlashThinker, "iiiiii", 0),
    SPECIAL(SC_STROBE, Strobe, P_StrobeThinker, "iiiiii", 0),
    SPECIAL(SC_GLOW, Glow, P_GlowThinker, "iiii", 0),
    SPECIAL(SC_FIREFLICKER, FireFlicker, P_FireFlickerThinker, "iiii", 0),
    SPECIAL(SC_ELEVATOR, Elevator, P_ElevatorThinker, "iiiiii", 3),
    SPECIAL(SC_GLOWFADE, GlowFade, P_GlowFadeThinker, "iiiiii", 0),
    SPECIAL(SC_WOBBLE, SurfaceWobble, P_WobbleThinker, "iiiiiiiii", 1),
    SPECIAL(SC_PHASEDLIGHT, PhasedLight, P_PhasedLightThinker, "ibbbb", 0),
    SPECIAL(SC_PILLAR, Pillar, P_PillarThinker, "iiiiiii", 3),
    SPECIAL(SC_FLICKER, Flicker, P_FlickerThinker, "iiii", 0),
    SPECIAL_OWNCHECKS(SC_SCROLLER, Scroller, P_ScrollerThinker, "iiiiiiiii"),
    SPECIAL_OWNCHECKS(SC_PUSHER, Pusher, P_PusherThinker, "ipiiiiiii"),
    SPECIAL_OWNCHECKS(SC_ROTATEPOLY, PolyMover, T_RotatePoly, "iiiiii"),
    SPECIAL_OWNCHECKS(SC_MOVEPOLY, PolyMover, T_MovePoly, "iiiiii"),
    SPECIAL_OWNCHECKS(SC_POLYDOOR, PolyDoor, T_PolyDoor, "iiiiiiiiiii"),
};
// clang-format on
#define NUMSPECIALCLASSES (sizeof(specialclasses) / sizeof(specialclasses[0]))

static size_t G_LayoutBytes(const char *layout) {
    size_t n = 0;
    // Counts the bytes in the file, where a pointer takes 4 whatever it takes in memory. The floor
    // mover's "iiiihhiiiiiiii" gives 16 + 4 + 32 = 52, which with the 12-byte header makes 64.
    for (const char *c = layout; *c; c++) n += *c == 'i' || *c == 'p' ? 4 : *c == 'h' ? 2 : 1;
    return n;
}

static const SpecialClass *G_FindClass(int cls) {
    for (const SpecialClass &c : specialclasses)
        if (c.cls == cls) return &c;
    return nullptr;
}

int G_SpecialClassSize(int cls) {
    const SpecialClass *c = G_FindClass(cls);
    return c ? (int)(12 + G_LayoutBytes(c->layout)) : 0;
}

static const SpecialClass *G_ClassOfThinker(const Thinker *t) {
    // The class is told by the think function alone. The two kinds of polyobject movers share the
    // type PolyMover and differ only here. A thinker in stasis has no function and is not found
    // this way; G_ArchiveSpecials looks for it in the active lists.
    for (const SpecialClass &c : specialclasses)
        if (c.think == t->function) return &c;
    return nullptr;
}

// A pointer field lies at the next multiple of its size within the record.
static size_t G_PointerOffset(size_t offset) {
    // With 8-byte pointers an offset of 28 is rounded up to 32, as the compiler pads the
    // structure; an offset already on a multiple stays. Without this step the copy would start
    // inside the padding.
    return (offset + alignof(void *) - 1) / alignof(void *) * alignof(void *);
}

static void G_PackSpecial(byte *out, const void *record, const char *layout, const ActorNumbers &numbers) {
    // Copying starts right behind the thinker links and walks memory and file together. The two
    // positions drift apart only at a pointer, which takes padding and its full size in memory but
    // 4 bytes in the file.
    const byte *base = (const byte *)record, *mem = base + sizeof(Thinker);
    memset(out, 0, 12);  // the links and the think function: nothing in a file
    out += 12;
    for (const char *c = layout; *c; c++) {
        if (*c == 'p') {
            mem = base + G_PointerOffset(size_t(mem - base));
            const Actor *a;
            memcpy(&a, mem, sizeof a);
            G_SetLE32(out, (uint32_t)G_ActorNumber(numbers, a));
            mem += sizeof a, out += 4;
        } else if (*c == 'i') {
            uint32_t v;
            memcpy(&v, mem, 4);
            G_SetLE32(out, v);
            mem += 4, out += 4;
        } else if (*c == 'h') {
            uint16_t v;
            memcpy(&v, mem, 2);
            G_SetLE16(out, v);
            mem += 2, out += 2;
        } else {
            *out++ = *mem++;
        }
    }
}

// The object number of a "p" field is kept in the pointer's place until the objects exist.
static void G_UnpackSpecial(const byte *in, void *record, const char *layout) {
    byte *base = (byte *)record, *mem = base + sizeof(Thinker);
    in += 12;
    for (const char *c = layout; *c; c++) {
        if (*c == 'p') {
            mem = base + G_PointerOffset(size_t(mem - base));
            // The stored number is widened without a sign to the size of a pointer, so every byte
            // of the pointer's place is defined. The place must not be followed as a pointer until
            // G_ApplySpecials has replaced the number.
            uintptr_t number = (uint32_t)G_GetLE32(in);
            memcpy(mem, &number, sizeof number);
            mem += sizeof(void *), in += 4;
        } else if (*c == 'i') {
            int32_t v = G_GetLE32(in);
            memcpy(mem, &v, 4);
            mem += 4, in += 4;
        } else if (*c == 'h') {
            int16_t v = G_GetLE16(in);
            memcpy(mem, &v, 2);
            mem += 2, in += 2;
        } else {
            *mem++ = *in++;
        }
    }
}

//
// Writing a snapshot stream.
//
static void G_ArchiveWorld(Archive *a) {
    G_Align(a);
    // A sector takes 32 bytes: ten 16-bit values, then gravity, color and fade as 32-bit values.
    // Only the whole units of the heights fit here; the right shift rounds down, so a height of
    // -0.5 is stored as -1 and the fraction in the tail brings it back up.
    for (int i = 0; i < numsectors; i++) {
        const Sector *s = &sectors[i];
        G_PutLE16(a, s->floorheight >> FRACBITS);
        G_PutLE16(a, s->ceilingheight >> FRACBITS);
        G_PutLE16(a, s->floorpic);
        G_PutLE16(a, s->ceilingpic);
        G_PutLE16(a, s->lightlevel);
        G_PutLE16(a, s->special);
        G_PutLE16(a, s->tag);
        G_PutLE16(a, 0);  // damage amount and kind: the special word carries the damage
        G_PutLE16(a, 0);
        G_PutLE16(a, s->seqtype);
        G_Align(a);
        uint32_t gravity;
        // The bits of the float are stored unchanged, so the gravity comes back exactly; the
        // reader has to refuse bit patterns that are not usable numbers.
        memcpy(&gravity, &s->gravity, 4);
        G_PutLE32(a, gravity);
        const SectorColormap *cm = s->floorcolormap;
        // A sector without a colormap is written as white light without fade. On loading,
        // G_ApplyWorld decides by the level in memory, not by the file, whether the sector gets a
        // colormap at all.
        G_PutLE32(a, cm ? cm->color : 0xffffff);
        G_PutLE32(a, cm ? cm->fade : 0);
    }
    for (int i = 0; i < numlines; i++) {
        const Line *l = &lines[i];
        G_PutLE16(a, l->flags);
        // Special and alpha share one 16-bit word, special in the high byte: special 80 with alpha
        // 255 is stored as 0x50FF.
        G_PutLE16(a, l->special << 8 | l->alpha);
        G_PutLE16(a, l->id);
        for (int j = 0; j < 5; j++) G_PutLE16(a, l->args[j]);
        for (int j = 0; j < 2; j++) {
            // A missing side writes nothing, so a line takes 16 bytes plus 10 for each side it
            // has. The reader finds out from the loaded map which sides exist, so the stream fits
            // only the same map.
            if (l->sidenum[j] < 0) continue;
            const Side *sd = &sides[l->sidenum[j]];
            G_PutLE16(a, sd->textureoffset >> FRACBITS);
            G_PutLE16(a, sd->rowoffset >> FRACBITS);
            G_PutLE16(a, sd->toptexture);
            G_PutLE16(a, sd->bottomtexture);
            G_PutLE16(a, sd->midtexture);
        }
    }
}

static void G_ArchiveActors(Archive *a, ActorNumbers *numbers) {
    G_PutBE32(a, 0);  // boss-brain target count and next target: collected again on restoring
    G_PutBE32(a, 0);
    int32_t n = 0;
    // The numbering is a pass of its own because an object may refer to one that comes later in
    // the list. Both passes skip the same objects, so the n-th record written is object number n,
    // and the reader can number by position.
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
        if (P_ThinkerIsActor(t) && !P_ActorRemoved((Actor *)t)) (*numbers)[(Actor *)t] = ++n;
    byte record[SAVE_ACTORSIZE];
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        if (!P_ThinkerIsActor(t) || P_ActorRemoved((Actor *)t)) continue;
        // A byte of 1 announces each object and a byte of 0 ends the list. The padding follows the
        // byte, so that the record itself starts on a multiple of 4.
        G_PutByte(a, 1);
        G_Align(a);
        G_PackActor(record, (Actor *)t, *numbers);
        G_PutBytes(a, record, SAVE_ACTORSIZE);
    }
    G_PutByte(a, 0);
}

// Finds a mover by the address of its thinker among the slots of an active list. This is how a
// ceiling or platform in stasis is recognized, since its think function is null.
template <class T>
static bool G_InActiveList(const ActiveList<T> &list, const Thinker *t) {
    for (const T *m : list.slots)
        if (m && &m->thinker == t) return true;
    return false;
}

static void G_ArchivePolyobjs(Archive *a) {
    // The tags are written along with the places so that the reader can tell that the polyobjects
    // of the loaded map are the same ones in the same order.
    G_PutBE32(a, POLYMARKER);
    G_PutBE32(a, (uint32_t)NumPolyObjects);
    for (int i = 0; i < NumPolyObjects; i++) {
        const Polyobj *po = &PolyObjects[i];
        G_PutBE32(a, (uint32_t)po->tag);
        G_PutBE32(a, po->angle);
        G_PutBE32(a, (uint32_t)po->startspot.x);
        G_PutBE32(a, (uint32_t)po->startspot.y);
    }
}

// The special thinkers go into the stream in the order of written, which the polyobjects' movers
// refer to.
static void G_ArchiveSpecials(Archive *a, const ActorNumbers &numbers,
                              std::vector<const Thinker *> *written) {
    // Switches waiting to flip back, in list order.
    G_PutByte(a, PendingButtons ? 1 : 0);
    // The first word of each record tells whether another follows, so one byte before the list is
    // enough and no count is stored. G_ReadSpecials reads in a loop that tests this word after
    // each record.
    for (const Button *b = PendingButtons; b; b = b->next) {
        G_Align(a);
        G_PutLE32(a, b->next ? 1 : 0);
        G_PutLE32(a, (uint32_t)(b->line - lines));
        G_PutLE32(a, (uint32_t)b->position);
        G_PutLE32(a, (uint32_t)b->texture);
        G_PutLE32(a, (uint32_t)b->timer);
        G_PutLE32(a, (uint32_t)b->x);
        G_PutLE32(a, (uint32_t)b->y);
    }
    if (ActiveQuakes) {
        G_PutByte(a, 1);
        for (const QuakeEntry *q = ActiveQuakes; q; q = q->next) {
            G_Align(a);
            G_PutLE32(a, q->next ? 1 : 0);
            G_PutLE32(a, (uint32_t)G_ActorNumber(numbers, q->centre));
            for (Fixed v : q->tremorbox) G_PutLE32(a, (uint32_t)v);
            for (Fixed v : q->damagebox) G_PutLE32(a, (uint32_t)v);
            G_PutLE32(a, (uint32_t)q->intensity);
            G_PutLE32(a, (uint32_t)q->tics);
        }
    } else {
        G_PutByte(a, 0);
    }
    // Large enough for the longest layout in the table, the ceiling mover with 12 + 64 = 76 bytes.
    // A longer layout has to keep within this size here and in G_ReadSpecials.
    byte record[128];
    for (Thinker *t = thinkercap.next; t != &thinkercap; t = t->next) {
        const SpecialClass *c;
        // Thinkers whose function belongs to no class, map objects among them, are passed over,
        // and so is a thinker without a function that is in neither active list.
        if (t->function) c = G_ClassOfThinker(t);
        else if (G_InActiveList(ActiveCeilings, t)) c = G_FindClass(SC_CEILING);  // in stasis
        else if (G_InActiveList(ActivePlatforms, t)) c = G_FindClass(SC_PLATFORM);
        else c = nullptr;
        if (!c) continue;
        G_PutByte(a, c->cls);
        G_Align(a);
        G_PackSpecial(record, t, c->layout, numbers);
        G_PutBytes(a, record, 12 + G_LayoutBytes(c->layout));
        // Recorded for each thinker written and in the same order, so that position k here is
        // record k + 1 for the polyobject places, and the reader can count its records to find the
        // same one.
        written->push_back(t);
    }
    G_PutByte(a, SC_ENDSPECIALS);
}

// The run list from its head, so that appending the instances in file order gives it back.
static void G_ArchiveScripts(Archive *a, const ActorNumbers &numbers) {
    byte record[SAVE_SCRIPTSIZE];
    // Each instance is announced by a marker byte and the list is closed by a different one, so an
    // empty run list is the closing byte alone.
    for (const ScriptInstance *s = ScriptRunHead; s; s = s->next) {
        G_PutByte(a, SCRIPTMARKER);
        G_Align(a);
        G_PackScript(record, s, numbers);
        G_PutBytes(a, record, SAVE_SCRIPTSIZE);
    }
    G_PutByte(a, SCRIPTSEND);
}

// Sources of sound sequences in the stream.
enum { SOURCE_SECTOR, SOURCE_POLYOBJ };

// The sector or polyobject whose sound origin that is; false for any other (a thing's).
static bool G_OriginSource(const SoundOrigin *origin, int *kind, int *index) {
    *kind = SOURCE_SECTOR;
    for (*index = 0; *index < numsectors; ++*index)
        if (&sectors[*index].soundorg == origin) return true;
    *kind = SOURCE_POLYOBJ;
    for (*index = 0; *index < NumPolyObjects; ++*index)
        if (&PolyObjects[*index].startspot == origin) return true;
    return false;
}

static SoundOrigin *G_SourceOrigin(int kind, int index) {
    return kind == SOURCE_SECTOR ? &sectors[index].soundorg : &PolyObjects[index].startspot;
}

// The active sequences on sector and polyobject origins, oldest first, so that restarting them in
// file order gives the same order again. The volume is the bits of its float.
static void G_ArchiveSequences(Archive *a) {
    std::vector<SequenceState> sequences;
    SequenceState st;
    int kind, index;
    // The active list is gone through from its last entry to its first. Sequences on other origins
    // are left out in this pass, because the count has to be written before the entries.
    for (int i = S_ActiveSequenceCount() - 1; i >= 0; i--)
        if (S_GetSequenceState(i, &st) && G_OriginSource(st.origin, &kind, &index)) sequences.push_back(st);
    G_PutBE32(a, SEQUENCEMARKER);
    G_PutBE32(a, (uint32_t)sequences.size());
    for (const SequenceState &q : sequences) {
        G_PutString(a, q.name);
        G_PutBE32(a, (uint32_t)q.delay);
        uint32_t volume;
        memcpy(&volume, &q.volume, 4);
        G_PutBE32(a, volume);
        G_PutBE32(a, (uint32_t)q.position);
        // Sounds are stored by name and not by number, so the reader looks up the number valid for
        // the loaded data. An empty name stands for no current sound and becomes -1 again.
        G_PutString(a,
                    q.currentsound >= 0 && q.currentsound < NumSounds ? SoundTable[q.currentsound].name : "");
        G_OriginSource(q.origin, &kind, &index);
        G_PutBE32(a, (uint32_t)kind);
        G_PutBE32(a, (uint32_t)index);
    }
}

// Per polyobject: its seg count and the first vertex of each seg, then the number of the mover it
// records (its 1-based position among the special thinkers written, 0 none).
static void G_ArchivePolyPlaces(Archive *a, const std::vector<const Thinker *> &specials) {
    G_PutBE32(a, POLYPLACEMARKER);
    for (int i = 0; i < NumPolyObjects; i++) {
        const Polyobj *po = &PolyObjects[i];
        // The seg count is stored so that the reader can refuse a polyobject of another shape
        // before it reads the vertices. Each polyobject takes 8 bytes for its seg count and mover
        // and 8 more for each seg.
        G_PutLE32(a, (uint32_t)po->numsegs);
        for (int j = 0; j < po->numsegs; j++) {
            G_PutLE32(a, (uint32_t)po->segs[j]->v1->x);
            G_PutLE32(a, (uint32_t)po->segs[j]->v1->y);
        }
        uint32_t mover = 0;
        // The search stops at the first match because mover is then no longer zero. A polyobject
        // that records no mover, or one that was not written as a special, is stored with 0.
        for (size_t k = 0; k < specials.size() && !mover; k++)
            if (specials[k] == po->specialdata) mover = (uint32_t)k + 1;
        G_PutLE32(a, mover);
    }
}

static void G_ArchiveLevel(Archive *a) {
    // The sections follow in the order in which G_ReadLevelState reads them. The objects must come
    // before specials and scripts, because G_ArchiveActors fills the numbers that those use, and
    // the polyobject places must follow the specials, whose order they refer to.
    ActorNumbers numbers;
    numbers.reserve(4096);
    G_PutBE32(a, CurrentLevel.flags);
    G_PutBE32(a, CurrentLevel.fadeto);
    G_PutBE32(a, (uint32_t)TotalKills);
    G_PutBE32(a, (uint32_t)TotalItems);
    G_PutBE32(a, (uint32_t)TotalSecrets);
    for (int32_t v : CurrentLevel.mapvars) G_PutLE32(a, (uint32_t)v);
    G_ArchiveWorld(a);
    G_ArchivePolyobjs(a);
    G_ArchiveActors(a, &numbers);
    std::vector<const Thinker *> specials;
    G_ArchiveSpecials(a, numbers, &specials);
    G_ArchiveScripts(a, numbers);
    G_ArchiveSequences(a);
    // The low 16 bits of the heights go here, so a floor at 40.5 is 40 in the world section and
    // 0x8000 here. A reader that finds no tail still gets the level with its heights in whole
    // units.
    G_PutBE32(a, FRACTIONMARKER);
    for (int i = 0; i < numsectors; i++) {
        G_PutLE16(a, sectors[i].floorheight & 0xffff);
        G_PutLE16(a, sectors[i].ceilingheight & 0xffff);
    }
    if (NumPolyObjects) G_ArchivePolyPlaces(a, specials);
}

std::vector<byte> G_LevelStateStream() {
    Archive a;
    G_OpenArchive(&a);
    G_ArchiveLevel(&a);
    // The stream is copied out before the archive is closed, since closing frees the buffer. The
    // result is the uncompressed form, which G_RestoreLevelStream takes back.
    std::vector<byte> stream(a.data, a.data + a.used);
    G_CloseArchive(&a);
    return stream;
}

//
// Compression.
//
static lzo_align_t lzowork[(LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t)];

static void G_InitLZO() {
    // LZO has to be initialized before its other functions are used. The flag makes later calls
    // return at once, so every path that compresses or decompresses can simply call this first.
    static bool ready;
    if (ready) return;
    if (lzo_init() != LZO_E_OK) I_DieWithError("G_InitLZO: the LZO library does not work on this machine");
    ready = true;
}

// LZO1X's worst case for incompressible input.
static size_t G_CompressBound(size_t n) { return n + n / 16 + 64 + 3; }

// Returns a heap block that the caller must free: the packed length, the plain length, then the
// data. A stream of 100000 bytes packed to 30000 gives a block of 30008 bytes.
static byte *G_MakeBlock(const byte *stream, size_t length, size_t *blocksize) {
    G_InitLZO();
    byte *block = (byte *)M_Alloc(8 + G_CompressBound(length));
    lzo_uint packed = 0;
    int result = lzo1x_1_compress(stream, length, block + 8, &packed, lzowork);
    uint32_t complen;
    // When compression fails or gains nothing the stream is stored as it is with a packed length
    // of 0. Zero can serve as this mark because LZO's output for a stream is never empty.
    if (result != LZO_E_OK || packed >= length) {
        C_DevPrint("Snapshot not compressable\n");
        memcpy(block + 8, stream, length);
        complen = 0;
        *blocksize = 8 + length;
    } else {
        C_DevPrint("Snapshot: %d .. %d bytes\n", (int)length, (int)packed);
        complen = (uint32_t)packed;
        *blocksize = 8 + packed;
    }
    G_SetLE32(block, complen);
    G_SetLE32(block + 4, (uint32_t)length);
    // The buffer was made for the worst case and is cut to what was used, since a snapshot may
    // stay with its level record for as long as the hub is played.
    return (byte *)M_Realloc(block, *blocksize);
}

std::vector<byte> G_CompressSnapshot(const std::vector<byte> &stream) {
    size_t size;
    byte *block = G_MakeBlock(stream.data(), stream.size(), &size);
    std::vector<byte> out(block, block + size);
    free(block);
    return out;
}

// The size of a block from its header, or 0 when it is cut or its lengths are impossible.
static size_t G_BlockSize(const byte *block, size_t available) {
    // Covers the header itself and also makes the subtraction of 8 at the end possible without
    // wrapping around.
    if (available < 8) return 0;
    uint32_t complen = (uint32_t)G_GetLE32(block), rawlen = (uint32_t)G_GetLE32(block + 4);
    // Refusing large lengths here keeps a corrupt header from causing a huge allocation in
    // G_DecompressSnapshot, which sizes its buffer by this number.
    if (rawlen == 0 || rawlen > SAVE_MAXSNAPSHOT) return 0;
    // LZO1X packs at most about 255 bytes into one, so a longer stated length is corrupt.
    if (complen && (uint64_t)rawlen > (uint64_t)complen * 256 + 64) return 0;
    // The data must fit into what is left after the header. With a packed length of 30000 at least
    // 30008 bytes must be available, and 30008 is returned, so the caller knows where the next
    // part starts.
    size_t data = complen ? complen : rawlen;
    return data <= available - 8 ? 8 + data : 0;
}

bool G_DecompressSnapshot(const byte *block, size_t size, std::vector<byte> *stream) {
    size_t blocksize = G_BlockSize(block, size);
    if (!blocksize) return false;
    uint32_t complen = (uint32_t)G_GetLE32(block), rawlen = (uint32_t)G_GetLE32(block + 4);
    if (!complen) {
        stream->assign(block + 8, block + 8 + rawlen);
        return true;
    }
    G_InitLZO();
    stream->resize(rawlen);
    // On the way in this is the room in the output buffer, on the way out the number of bytes
    // produced. A result of any other length than the header states counts as a failure, and the
    // stream is left empty.
    lzo_uint got = rawlen;
    int result = lzo1x_decompress_safe(block + 8, complen, stream->data(), &got, nullptr);
    if (result != LZO_E_OK || got != rawlen) {
        stream->clear();
        return false;
    }
    return true;
}

//
// Reading a snapshot stream: everything is read and checked into a level state first.
//
struct SectorState {
    Fixed floorheight, ceilingheight;
    int16_t floorpic, ceilingpic, lightlevel, special, tag, seqtype;
    float gravity;
    uint32_t color, fade;
};

// Kept apart from the lines because it is the sides array of the map that is filled back; the
// entries are indexed by side number, not by the order in the file.
struct SideState {
    Fixed textureoffset, rowoffset;
    int16_t toptexture, bottomtexture, midtexture;
};

struct LineState {
    uint16_t flags;
    byte special, alpha;
    int16_t id;
    int16_t args[5];
};

// The plain fields are already in place in actor, and the references wait as numbers: objects
// count from 1, the player from 1, state is an index and a translation of -1 means none.
struct ActorState {
    Actor actor;  // pointers null
    int32_t state, target, lastenemy, tracer, goal, player, translation;
};

struct QuakeState {
    int32_t centre;
    Fixed tremorbox[4], damagebox[4];
    int32_t intensity, tics;
};

struct ButtonState {
    int32_t line, position, texture, timer;
    Fixed x, y;
};

struct SpecialState {
    const SpecialClass *cls;
    // Already laid out as the real structure, so the reader can look at its members by casting and
    // G_ApplySpecials can copy it as a whole. In a pusher the source still holds an object number.
    std::vector<byte> record;  // the in-memory record, links zero
};

struct SavedSequence {
    char name[64];
    int32_t delay, position;
    float volume;
    int sound, kind, index;  // the source: a sector or a polyobject by index
};

struct PolyState {
    Angle angle;
    Fixed x, y;
    std::vector<Vertex> points;  // of the tail; empty: turned from the placed points
    int32_t mover;               // of the tail: 1-based special record, 0 none; -1 without the tail
};

// Holds a whole level between reading and applying. Its references are numbers and indexes into
// the loaded map, so filling it changes nothing in the game, and a stream that fails a check can
// be dropped at any point.
struct LevelState {
    uint32_t flags, fadeto;
    int32_t kills, items, secrets;
    int32_t mapvars[NUMMAPVARS];
    std::vector<SectorState> sectors;
    std::vector<LineState> lines;
    std::vector<SideState> sides;  // of every line that has them, in side number order
    std::vector<PolyState> polys;
    std::vector<ActorState> actors;
    std::vector<ButtonState> buttons;
    std::vector<QuakeState> quakes;
    std::vector<SpecialState> specials;
    std::vector<ScriptState> scripts;
    std::vector<SavedSequence> sequences;
};

static void G_ReadWorld(ByteReader *r, LevelState *ls) {
    G_AlignReader(r);
    // The sizes come from the map in memory, not from the stream, so the right map must be loaded
    // before its snapshot is read.
    ls->sectors.resize((size_t)numsectors);
    for (SectorState &s : ls->sectors) {
        // The sign is restored from 16 bits and the shift is done unsigned, as shifting a negative
        // number left is not well defined in older C++. The low half is left zero for
        // G_ReadFractions to fill.
        s.floorheight = (Fixed)((uint32_t)(int16_t)M_ReadLE16(r) << FRACBITS);
        s.ceilingheight = (Fixed)((uint32_t)(int16_t)M_ReadLE16(r) << FRACBITS);
        s.floorpic = (int16_t)M_ReadLE16(r);
        s.ceilingpic = (int16_t)M_ReadLE16(r);
        s.lightlevel = (int16_t)M_ReadLE16(r);
        s.special = (int16_t)M_ReadLE16(r);
        s.tag = (int16_t)M_ReadLE16(r);
        M_SkipBytes(r, 4);  // damage amount and kind
        s.seqtype = (int16_t)M_ReadLE16(r);
        G_AlignReader(r);
        uint32_t gravity = M_ReadLE32(r);
        memcpy(&s.gravity, &gravity, 4);
        s.color = M_ReadLE32(r);
        s.fade = M_ReadLE32(r);
        G_CheckCut(r, "the sectors");
        G_CheckIndex(s.floorpic, NumFlats, "floor flat");
        G_CheckIndex(s.ceilingpic, NumFlats, "ceiling flat");
        // The test for a finite value is needed besides the limit: a NaN compares false with
        // everything, so the limit alone would let it pass.
        if (!std::isfinite(s.gravity) || std::fabs(s.gravity) > MAXGRAVITY)
            G_BadSave("sector gravity %g out of range", (double)s.gravity);
    }
    ls->lines.resize((size_t)numlines);
    ls->sides.resize((size_t)numsides);
    // Starting from the sides of the loaded map gives each entry a defined value, so G_ApplyWorld
    // can write all of them back without asking which ones the stream contained.
    for (int i = 0; i < numsides; i++) {  // a side that no line uses stays as it is
        const Side *sd = &sides[i];
        ls->sides[(size_t)i] = {sd->textureoffset, sd->rowoffset, sd->toptexture, sd->bottomtexture,
                                sd->midtexture};
    }
    for (int i = 0; i < numlines; i++) {
        LineState &l = ls->lines[(size_t)i];
        l.flags = M_ReadLE16(r);
        uint16_t packed = M_ReadLE16(r);
        l.special = (byte)(packed >> 8);
        l.alpha = (byte)packed;
        l.id = (int16_t)M_ReadLE16(r);
        for (int16_t &arg : l.args) arg = (int16_t)M_ReadLE16(r);
        for (int j = 0; j < 2; j++) {
            int sn = lines[i].sidenum[j];
            if (sn < 0) continue;
            SideState &sd = ls->sides[(size_t)sn];
            sd.textureoffset = (Fixed)((uint32_t)(int16_t)M_ReadLE16(r) << FRACBITS);
            sd.rowoffset = (Fixed)((uint32_t)(int16_t)M_ReadLE16(r) << FRACBITS);
            sd.toptexture = (int16_t)M_ReadLE16(r);
            sd.bottomtexture = (int16_t)M_ReadLE16(r);
            sd.midtexture = (int16_t)M_ReadLE16(r);
            G_CheckCut(r, "the lines");
            G_CheckIndex(sd.toptexture, NumTextures, "upper texture");
            G_CheckIndex(sd.bottomtexture, NumTextures, "lower texture");
            G_CheckIndex(sd.midtexture, NumTextures, "middle texture");
        }
        G_CheckCut(r, "the lines");
    }
}

static void G_ReadPolyobjects(ByteReader *r, LevelState *ls) {
    if (M_ReadBE32(r) != POLYMARKER) {
        // A stream that ended here would also lack the marker; testing for the cut first gives the
        // message that fits.
        G_CheckCut(r, "the polyobjects");
        I_RecoverableError("Polyobject marker missing");
    }
    uint32_t count = M_ReadBE32(r);
    G_CheckCut(r, "the polyobjects");
    // Compared before the resize, so the number in the file does not decide how much memory is
    // taken.
    if (count != (uint32_t)NumPolyObjects) I_RecoverableError("UnarchivePolyobjs: Bad polyobj count");
    ls->polys.resize(count);
    for (int i = 0; i < NumPolyObjects; i++) {
        PolyState &ps = ls->polys[(size_t)i];
        int32_t tag = (int32_t)M_ReadBE32(r);
        ps.angle = M_ReadBE32(r);
        ps.x = (Fixed)M_ReadBE32(r);
        ps.y = (Fixed)M_ReadBE32(r);
        // Marks that no place has been read for this polyobject. It stays -1 when the tail is
        // missing, and then G_ApplySpecials keeps the mover it found itself; a 0 from the tail
        // means that there is none.
        ps.mover = -1;
        G_CheckCut(r, "the polyobjects");
        if (tag != PolyObjects[i].tag) I_RecoverableError("UnarchivePolyobjs: Invalid polyobj tag");
    }
}

static void G_ReadActor(ByteReader *r, ActorState *as, bool oldform) {
    size_t size = oldform ? SAVE_OLDACTORSIZE : SAVE_ACTORSIZE;
    // Cleared because the older form fills only the beginning: references that lie beyond its end
    // then read as 0, which means none.
    byte in[SAVE_ACTORSIZE] = {};
    M_ReadBytes(r, in, size);
    G_CheckCut(r, "the map objects");
    Actor *a = &as->actor;
    memset(a, 0, sizeof(*a));
    G_UnpackFields(in, a, actorfields, sizeof(actorfields) / sizeof(actorfields[0]), size);
    G_CheckIndex(a->type, NUMACTORTYPES, "actor type");
    as->state = G_CheckIndex(G_GetLE32(in + AO_STATE), NUMSTATES, "state");
    G_CheckIndex(a->sprite, NumSprites > NUMSPRITES ? NumSprites : NUMSPRITES, "sprite");
    // The frame is checked without bit 0x8000, so frames 0 to 28 pass whether or not that bit is
    // set.
    G_CheckIndex(a->frame & 0x7fff, NUMFRAMELETTERS, "sprite frame");
    G_CheckIndex(a->movedir, 9, "movement direction");
    as->player = G_CheckIndex(G_GetLE32(in + AO_PLAYER), MAXPLAYERS + 1, "player number");
    as->target = G_GetLE32(in + AO_TARGET);
    as->lastenemy = G_GetLE32(in + AO_LASTENEMY);
    as->tracer = G_GetLE32(in + AO_TRACER);
    as->goal = G_GetLE32(in + AO_GOAL);
    as->translation = oldform ? -1 : G_GetLE32(in + AO_TRANSLATION);
    // Apart from -1 the offset must lie within the tables and be a multiple of 256, so that it is
    // the start of a table: 512 passes, 513 would reach across two tables and is refused.
    if (as->translation != -1 &&
        (as->translation < 0 || as->translation >= NUMTRANSLATIONS * 256 || (as->translation & 255)))
        G_BadSave("translation offset %d out of range", as->translation);
    if (oldform) {
        // The older form kept translucency in the flags.
        a->alpha = (Fixed)((a->flags >> 15) & 0xc000);
        a->flags &= ~0x60000000u;
        // With neither bit set the object is either hidden or solid. A hidden one keeps alpha 0
        // and loses MF2_DONTDRAW, since the zero alpha now says the same; any other becomes fully
        // opaque.
        if (!a->alpha) {
            if (a->moreflags & MF2_DONTDRAW) a->moreflags &= ~MF2_DONTDRAW;
            else a->alpha = FRACUNIT;
        }
        if (a->type == MT_INVISIBILITY) a->effects |= 0x40;
        a->visdir = 0;
    }
}

static void G_ReadActors(ByteReader *r, LevelState *ls, bool oldform, bool keepplayers) {
    M_ReadBE32(r);  // boss-brain target count and next target: collected again
    M_ReadBE32(r);
    G_CheckCut(r, "the map objects");
    for (;;) {
        int marker = M_ReadByte(r);
        G_CheckCut(r, "the map objects");
        if (marker == 0) break;
        if (marker != 1) I_RecoverableError("Unknown tclass %i in snapshot", marker);
        G_AlignReader(r);
        ls->actors.emplace_back();
        G_ReadActor(r, &ls->actors.back(), oldform);
    }
    // The numbers can be checked only now, since an object may refer to one that comes later in
    // the file and the count is not known before the end marker.
    int32_t count = (int32_t)ls->actors.size();
    bool bodies[MAXPLAYERS] = {};
    for (const ActorState &as : ls->actors) {
        G_CheckIndex(as.target, count + 1, "target object number");
        G_CheckIndex(as.lastenemy, count + 1, "last enemy object number");
        G_CheckIndex(as.tracer, count + 1, "tracer object number");
        G_CheckIndex(as.goal, count + 1, "goal object number");
        // When the players keep their bodies, the stored ones are not created, so it does not
        // matter which players they name. Otherwise each player in the game must get exactly one
        // body.
        if (!as.player || keepplayers) continue;
        if (!PlayerInGame[as.player - 1]) G_BadSave("a body of player %d, who is not in the game", as.player);
        if (bodies[as.player - 1]) G_BadSave("two bodies of player %d", as.player);
        bodies[as.player - 1] = true;
    }
    // A player of the game needs a body: the one that map loading spawned is about to go.
    if (!keepplayers)
        for (int i = 0; i < MAXPLAYERS; i++)
            if (PlayerInGame[i] && !bodies[i]) G_BadSave("player %d has no body", i + 1);
}

static bool G_IsPolyMover(const SpecialState &ss) {
    return ss.cls->cls == SC_ROTATEPOLY || ss.cls->cls == SC_MOVEPOLY || ss.cls->cls == SC_POLYDOOR;
}

// The number of the polyobject that a polyobject mover's record moves.
static int32_t G_PolyMoverTarget(const SpecialState &ss) {
    // Only valid for records that G_IsPolyMover accepts: the record is viewed as one of the two
    // structures by its class, and any other class would be read at the wrong place.
    return ss.cls->cls == SC_POLYDOOR ? ((const PolyDoor *)ss.record.data())->polyobj
                                      : ((const PolyMover *)ss.record.data())->polyobj;
}

static void G_ReadSpecials(ByteReader *r, LevelState *ls, int32_t objects) {
    // Switches waiting to flip back.
    if (M_ReadByte(r)) {
        byte in[BUTTONSIZE];
        do {
            G_AlignReader(r);
            M_ReadBytes(r, in, BUTTONSIZE);
            G_CheckCut(r, "the switch buttons");
            ButtonState b;
            // The line becomes a pointer into lines later, so it must be an index of the loaded
            // map. Position and texture are checked for the same reason; the timer and the spot
            // are taken as they are.
            b.line = G_CheckIndex(G_GetLE32(in + 4), numlines, "switch line");
            b.position = G_CheckIndex(G_GetLE32(in + 8), 3, "switch texture position");
            b.texture = G_CheckIndex(G_GetLE32(in + 12), NumTextures, "switch texture");
            b.timer = G_GetLE32(in + 16);
            b.x = G_GetLE32(in + 20);
            b.y = G_GetLE32(in + 24);
            ls->buttons.push_back(b);
        } while (G_GetLE32(in));
    }
    if (M_ReadByte(r)) {
        byte in[QUAKESIZE];
        do {
            G_AlignReader(r);
            M_ReadBytes(r, in, QUAKESIZE);
            G_CheckCut(r, "the earthquakes");
            QuakeState q;
            // An earthquake's centre may be 0, which the object table turns into a null pointer;
            // the limit is therefore one above the number of objects.
            q.centre = G_CheckIndex(G_GetLE32(in + 4), objects + 1, "earthquake centre");
            for (int i = 0; i < 4; i++) {
                q.tremorbox[i] = G_GetLE32(in + 8 + 4 * i);
                q.damagebox[i] = G_GetLE32(in + 24 + 4 * i);
            }
            q.intensity = G_GetLE32(in + 40);
            q.tics = G_GetLE32(in + 44);
            ls->quakes.push_back(q);
        } while (G_GetLE32(in));
    }
    G_CheckCut(r, "the specials");
    byte in[128];
    for (;;) {
        int cls = M_ReadByte(r);
        G_CheckCut(r, "the specials");
        if (cls == SC_ENDSPECIALS) break;
        const SpecialClass *c = G_FindClass(cls);
        // The class has to be known before anything more is read, because the length of the record
        // is not in the file but comes from the layout of its class.
        if (!c) I_RecoverableError("P_UnarchiveSpecials: Unknown tclass %i in snapshot", cls);
        G_AlignReader(r);
        M_ReadBytes(r, in, 12 + G_LayoutBytes(c->layout));
        G_CheckCut(r, "the specials");
        SpecialState ss;
        ss.cls = c;
        // The record gets its size in memory filled with zeros, so the links and any padding are
        // defined. The think function stays null until G_ApplySpecials sets it from the class.
        ss.record.assign(c->memsize, 0);
        G_UnpackSpecial(in, ss.record.data(), c->layout);
        if (c->sectorfield != NOSECTORFIELD) {
            int32_t sector;
            memcpy(&sector, ss.record.data() + c->sectorfield, 4);
            G_CheckIndex(sector, numsectors, "mover sector");
        }
        if (cls == SC_SCROLLER) {
            const Scroller *m = (const Scroller *)ss.record.data();
            // The kind is checked first because it decides what the affectee is: a side number for
            // SCROLL_SIDE and a sector number for the others. A control of -1 means that no sector
            // controls the scroller.
            G_CheckIndex(m->kind, SCROLL_CARRY + 1, "scroller kind");
            G_CheckIndex(m->affectee, m->kind == SCROLL_SIDE ? numsides : numsectors, "scroller affectee");
            if (m->control != -1) G_CheckIndex(m->control, numsectors, "scroller control sector");
        } else if (cls == SC_PUSHER) {
            const Pusher *m = (const Pusher *)ss.record.data();
            // Reads the object number that G_UnpackSpecial left in the pointer's place. Stored
            // numbers of 2^31 or more turn negative in the conversion and are refused by the range
            // check.
            uintptr_t number;
            memcpy(&number, &m->source, sizeof number);
            G_CheckIndex((int32_t)number, objects + 1, "pusher source");
            G_CheckIndex(m->affectee, numsectors, "pusher sector");
        } else if (cls == SC_FLOOR) {
            const FloorMover *m = (const FloorMover *)ss.record.data();
            G_CheckIndex(m->texture, NumFlats, "floor mover flat");
        } else if (cls == SC_CEILING) {
            const CeilingMover *m = (const CeilingMover *)ss.record.data();
            G_CheckIndex(m->texture, NumFlats, "ceiling mover flat");
        } else if (G_IsPolyMover(ss)) {
            int32_t number = G_PolyMoverTarget(ss);
            // G_ApplySpecials uses the result of PO_Find without testing it, so a mover of an
            // unknown polyobject must be refused here.
            if (!PO_Find(number))
                G_BadSave("a mover of polyobject %d, which the level does not have", number);
            if (cls == SC_POLYDOOR) {
                int type = ((const PolyDoor *)ss.record.data())->type;
                if (type != PODOOR_SLIDE && type != PODOOR_SWING) G_BadSave("polyobject door kind %d", type);
            }
        }
        ls->specials.push_back(std::move(ss));
    }
}

static void G_ReadScripts(ByteReader *r, LevelState *ls, int32_t objects) {
    bool slots[ACS_MAXSCRIPTS] = {};
    for (;;) {
        int marker = M_ReadByte(r);
        G_CheckCut(r, "the scripts");
        if (marker == SCRIPTSEND) return;
        if (marker != SCRIPTMARKER) I_RecoverableError("Unknown sclass %d in snapshot", marker);
        // A level whose BEHAVIOR data holds no script has no instance that could point into it.
        if (!P_ScriptCount()) G_BadSave("a script runs in a level that has no scripts");
        G_AlignReader(r);
        byte in[SAVE_SCRIPTSIZE];
        M_ReadBytes(r, in, SAVE_SCRIPTSIZE);
        G_CheckCut(r, "the scripts");
        ls->scripts.emplace_back();
        ScriptState &ss = ls->scripts.back();
        G_UnpackScript(in, &ss);
        const ScriptInstance &s = ss.script;
        // The script code judges the instance itself, including the position that G_UnpackScript
        // may have set to -1. This comes before the script number is used as an index into slots.
        if (const char *fault = P_CheckRestoredScript(&s))
            G_BadSave("script %d has a bad %s", s.number, fault);
        G_CheckIndex(ss.activator, objects + 1, "script activator object number");
        if (ss.line != -1) G_CheckIndex(ss.line, numlines, "script line");
        // A slot can point to only one instance, so a second claim is refused. Further instances
        // of the same script are accepted when they are marked as holding no slot.
        if (ss.slotted && slots[s.number]) G_BadSave("two instances of script %d hold its slot", s.number);
        slots[s.number] |= ss.slotted;
    }
}

static void G_ReadSequences(ByteReader *r, LevelState *ls) {
    if (M_ReadBE32(r) != SEQUENCEMARKER) {
        G_CheckCut(r, "the sound sequences");
        I_RecoverableError("Sound sequence marker missing");
    }
    uint32_t count = M_ReadBE32(r);
    G_CheckCut(r, "the sound sequences");
    // Each entry takes at least 22 bytes, so a count beyond that is cut.
    if (count > M_ReaderLeft(r) / 22) G_BadSave("%u sound sequences in %zu bytes", count, M_ReaderLeft(r));
    for (uint32_t i = 0; i < count; i++) {
        SavedSequence s;
        char sound[64];
        if (!M_ReadString(r, s.name, sizeof(s.name))) G_BadSave("a sound sequence name is not terminated");
        s.delay = (int32_t)M_ReadBE32(r);
        uint32_t volume = M_ReadBE32(r);
        memcpy(&s.volume, &volume, 4);
        s.position = (int32_t)M_ReadBE32(r);
        if (!M_ReadString(r, sound, sizeof(sound))) G_BadSave("a sequence's sound name is not terminated");
        s.kind = (int)M_ReadBE32(r);
        s.index = (int)M_ReadBE32(r);
        G_CheckCut(r, "the sound sequences");
        // The sequence is looked up by name and its position checked against the length it has in
        // the loaded data, which may differ from the one it was saved with.
        int n = S_FindSequence(s.name);
        if (n < 0) G_BadSave("sound sequence %s is not defined", s.name);
        G_CheckIndex(s.position, SequenceTable[n]->count, "sound sequence position");
        s.sound = sound[0] ? S_FindSoundNumber(sound) : -1;
        if (sound[0] && s.sound < 0) G_BadSave("sound %s of a sequence is not defined", sound);
        if (!std::isfinite(s.volume)) G_BadSave("a sound sequence's volume is not a number");
        G_CheckIndex(s.kind, SOURCE_POLYOBJ + 1, "sound sequence source kind");
        if (s.kind == SOURCE_SECTOR) G_CheckIndex(s.index, numsectors, "sound sequence sector");
        else G_CheckIndex(s.index, NumPolyObjects, "sound sequence polyobject");
        ls->sequences.push_back(s);
    }
}

static void G_ReadFractions(ByteReader *r, LevelState *ls) {
    for (SectorState &s : ls->sectors) {
        // The whole units were read with their low 16 bits zero, so joining the fraction is
        // enough, also below zero: -1 with the fraction 0x8000 gives -0.5.
        s.floorheight |= M_ReadLE16(r);
        s.ceilingheight |= M_ReadLE16(r);
    }
    G_CheckCut(r, "the height fractions");
}

static void G_ReadPolyPlaces(ByteReader *r, LevelState *ls) {
    for (int i = 0; i < NumPolyObjects; i++) {
        PolyState &ps = ls->polys[(size_t)i];
        const Polyobj *po = &PolyObjects[i];
        uint32_t count = M_ReadLE32(r);
        G_CheckCut(r, "the polyobject places");
        // Checked before the resize for two reasons: the number then cannot ask for more memory
        // than the loaded polyobject calls for, and PO_SetPlace gets one point for each seg.
        if (count != (uint32_t)po->numsegs)
            G_BadSave("polyobject %d has %d segs, not %u", po->tag, po->numsegs, count);
        ps.points.resize(count);
        for (Vertex &v : ps.points) {
            v.x = (Fixed)M_ReadLE32(r);
            v.y = (Fixed)M_ReadLE32(r);
        }
        ps.mover = G_CheckIndex((int32_t)M_ReadLE32(r), (int32_t)ls->specials.size() + 1, "polyobject mover");
        G_CheckCut(r, "the polyobject places");
        if (!ps.mover) continue;
        const SpecialState &ss = ls->specials[(size_t)ps.mover - 1];
        // The class is tested before G_PolyMoverTarget looks into the record, which it may do only
        // for polyobject movers. The target must be this very polyobject, or it would record a
        // mover that belongs to another.
        if (!G_IsPolyMover(ss) || G_PolyMoverTarget(ss) != po->tag)
            G_BadSave("polyobject %d records special %d, which does not move it", po->tag, ps.mover);
    }
}

// The optional tail, each part at most once; the plain form ends before it.
static void G_ReadTail(ByteReader *r, LevelState *ls) {
    bool fractions = false, places = false;
    // Reads to the last byte of the stream, so leftover bytes are an error and not ignored. Either
    // part may be missing or come first; a repeated part or places in a level without polyobjects
    // end in the error below.
    while (M_ReaderLeft(r)) {
        uint32_t marker = M_ReadBE32(r);
        G_CheckCut(r, "the closing parts");
        if (marker == FRACTIONMARKER && !fractions) {
            fractions = true;
            G_ReadFractions(r, ls);
        } else if (marker == POLYPLACEMARKER && !places && NumPolyObjects) {
            places = true;
            G_ReadPolyPlaces(r, ls);
        } else {
            G_BadSave("unknown data after the sound sequences");
        }
    }
}

static void G_ReadLevelState(const byte *data, size_t size, bool oldform, bool keepplayers, LevelState *ls) {
    ByteReader r;
    // The order of reading is the order of G_ArchiveLevel. Specials and scripts get the number of
    // objects read before them, and the tail needs the sectors, polyobjects and specials already
    // in the state.
    M_InitReader(&r, data, size);
    ls->flags = M_ReadBE32(&r);
    ls->fadeto = M_ReadBE32(&r);
    ls->kills = (int32_t)M_ReadBE32(&r);
    ls->items = (int32_t)M_ReadBE32(&r);
    ls->secrets = (int32_t)M_ReadBE32(&r);
    for (int32_t &v : ls->mapvars) v = (int32_t)M_ReadLE32(&r);
    G_CheckCut(&r, "the level counters");
    G_ReadWorld(&r, ls);
    G_ReadPolyobjects(&r, ls);
    G_ReadActors(&r, ls, oldform, keepplayers);
    G_ReadSpecials(&r, ls, (int32_t)ls->actors.size());
    G_ReadScripts(&r, ls, (int32_t)ls->actors.size());
    G_ReadSequences(&r, ls);
    G_ReadTail(&r, ls);
}

//
// Applying a level state that passed every check.
//
static void G_ApplyWorld(const LevelState &ls) {
    CurrentLevel.flags = ls.flags;
    if (ls.fadeto != CurrentLevel.fadeto) {
        CurrentLevel.fadeto = ls.fadeto;
        // Building the colormaps is costly, so it is done only when the fade color really differs.
        // It comes before the loop over the sectors, which asks for colormaps of their own.
        if (FadeColor != ls.fadeto) {
            FadeColor = ls.fadeto;
            V_BuildColormaps();
        }
    }
    TotalKills = ls.kills;
    TotalItems = ls.items;
    TotalSecrets = ls.secrets;
    memcpy(CurrentLevel.mapvars, ls.mapvars, sizeof(ls.mapvars));
    for (int i = 0; i < numsectors; i++) {
        const SectorState &ss = ls.sectors[(size_t)i];
        Sector *s = &sectors[i];
        s->floorheight = ss.floorheight;
        s->ceilingheight = ss.ceilingheight;
        s->floorpic = ss.floorpic;
        s->ceilingpic = ss.ceilingpic;
        s->lightlevel = ss.lightlevel;
        s->special = ss.special;
        s->tag = ss.tag;
        s->seqtype = ss.seqtype;
        s->gravity = ss.gravity;
        if (s->floorcolormap) {  // a level whose light tables are built
            SectorColormap *cm =
                V_GetSectorColormap(ss.color >> 16 & 0xff, ss.color >> 8 & 0xff, ss.color & 0xff,
                                    ss.fade >> 16 & 0xff, ss.fade >> 8 & 0xff, ss.fade & 0xff);
            s->floorcolormap = s->ceilingcolormap = cm;
        }
        // These still point to movers of the level as loaded, which G_ClearLevelThinkers is about
        // to free. G_ApplySpecials sets the floor and ceiling pointers again for the stored
        // movers.
        s->floordata = s->ceilingdata = s->lightingdata = nullptr;
        s->soundtarget = nullptr;
    }
    for (int i = 0; i < numlines; i++) {
        const LineState &ln = ls.lines[(size_t)i];
        Line *l = &lines[i];
        l->flags = ln.flags;
        l->special = ln.special;
        l->alpha = ln.alpha;
        l->id = ln.id;
        memcpy(l->args, ln.args, sizeof(l->args));
    }
    for (int i = 0; i < numsides; i++) {
        const SideState &sd = ls.sides[(size_t)i];
        Side *s = &sides[i];
        s->textureoffset = sd.textureoffset;
        s->rowoffset = sd.rowoffset;
        s->toptexture = sd.toptexture;
        s->bottomtexture = sd.bottomtexture;
        s->midtexture = sd.midtexture;
    }
}

// Polyobjects are put in place directly: nothing of the level as loaded may block or be pushed.
static void G_ApplyPolyobjs(const LevelState &ls) {
    for (int i = 0; i < NumPolyObjects; i++) {
        const PolyState &ps = ls.polys[(size_t)i];
        // Stored points give the exact place; without them a null pointer makes PO_SetPlace work
        // from the angle and the spot alone.
        PO_SetPlace(&PolyObjects[i], ps.angle, ps.x, ps.y, ps.points.empty() ? nullptr : ps.points.data());
    }
}

// Every thinker of the level goes: movers are freed at once, map objects are removed as play removes
// them (freed on the next walk of the list, their references swept), except the bodies of the players
// when they stay.
static void G_ClearLevelThinkers(bool keepplayers) {
    // Emptied before the movers are freed, so that the lists do not keep pointers to freed memory.
    // The restored ceilings and platforms are entered again by G_ApplySpecials.
    P_ClearActiveList(ActiveCeilings);
    P_ClearActiveList(ActivePlatforms);
    for (Thinker *t = thinkercap.next; t != &thinkercap;) {
        // Taken before the thinker is dealt with, because a mover is freed within this pass and
        // its own link can no longer be read afterwards.
        Thinker *next = t->next;
        if (P_ThinkerIsActor(t)) {
            Actor *a = (Actor *)t;
            if (!(keepplayers && a->player)) P_RemoveActor(a);
        } else {
            t->prev->next = next;
            next->prev = t->prev;
            Z_Free(t);
        }
        t = next;
    }
    P_ClearItemRespawnQueue();  // what the removal queued was not taken by a player
    while (ActiveQuakes) {
        QuakeEntry *q = ActiveQuakes;
        ActiveQuakes = q->next;
        Z_Free(q);
    }
}

static std::vector<Actor *> G_ApplyActors(const LevelState &ls, bool keepplayers) {
    // Indexed by object number, with a null pointer at 0, so that a reference of none needs no
    // test of its own when the numbers are turned into pointers.
    std::vector<Actor *> table(ls.actors.size() + 1, nullptr);
    for (size_t i = 0; i < ls.actors.size(); i++) {
        const ActorState &as = ls.actors[i];
        if (as.player && keepplayers) {
            // The stored body is not created; references to it lead to the body the player has
            // now, which came into this level with the player.
            table[i + 1] = players[as.player - 1].body;
            continue;
        }
        Actor *a = (Actor *)Z_Malloc(sizeof(Actor), PU_LEVEL, nullptr);
        *a = as.actor;
        a->info = &ActorDefs[a->type];
        a->state = &States[as.state];
        if (as.player) {
            Player *p = &players[as.player - 1];
            a->player = p;
            p->body = p->camera = a;
        }
        a->touching = nullptr;
        // The object is linked into the map only after its fields and info are in place, and after
        // G_ApplyWorld and G_ApplyPolyobjs have put the map into its stored shape.
        P_LinkActor(a);
        a->thinker.function = P_ActorThinker;
        P_LinkThinker(&a->thinker);
        P_AddToTIDHash(a);
        table[i + 1] = a;
    }
    // A second pass, because an object may refer to one created later; only now does each number
    // have its entry in the table. Bodies that the players kept are left with the references they
    // have.
    for (size_t i = 0; i < ls.actors.size(); i++) {
        const ActorState &as = ls.actors[i];
        Actor *a = table[i + 1];
        if (as.player && keepplayers) continue;
        a->target = table[(size_t)as.target];
        a->lastenemy = table[(size_t)as.lastenemy];
        a->tracer = table[(size_t)as.tracer];
        a->goal = table[(size_t)as.goal];
        a->translation =
            as.translation >= 0 && ColorTranslations ? ColorTranslations + as.translation : nullptr;
    }
    for (const QuakeState &qs : ls.quakes) {
        QuakeEntry *q = P_NewQuake(true);
        q->centre = table[(size_t)qs.centre];
        memcpy(q->tremorbox, qs.tremorbox, sizeof(q->tremorbox));
        memcpy(q->damagebox, qs.damagebox, sizeof(q->damagebox));
        q->intensity = qs.intensity;
        q->tics = qs.tics;
    }
    // The stream holds no targets, only two zeros in their place, so they are collected from the
    // objects just created.
    P_CollectBrainTargets();
    return table;
}

// The map objects of the table by object number (0 none).
static void G_ApplySpecials(const LevelState &ls, const std::vector<Actor *> &table) {
    S_HaltAllSequences();  // the sequences of the level as loaded make way for the stored ones
    for (int i = 0; i < NumPolyObjects; i++) PolyObjects[i].specialdata = nullptr;  // their movers are gone
    // The buttons of the level as loaded are none; the stored ones are pushed last first, so that
    // the list keeps the stored order.
    PendingButtons = nullptr;
    for (size_t i = ls.buttons.size(); i-- > 0;) {
        const ButtonState &b = ls.buttons[i];
        P_QueueButtonReset(&lines[b.line], b.position, b.texture, b.timer, b.x, b.y);
    }
    std::vector<Thinker *> restored;
    for (const SpecialState &ss : ls.specials) {
        const SpecialClass *c = ss.cls;
        // The block gets the size of its class, and the copy brings zero links with it, which
        // P_LinkThinker fills in when the mover joins the list.
        Thinker *t = (Thinker *)Z_Malloc(c->memsize, PU_LEVSPEC, nullptr);
        memcpy((void *)t, ss.record.data(), c->memsize);
        t->function = c->think;
        if (c->cls == SC_PUSHER) {
            Pusher *m = (Pusher *)t;
            uintptr_t number;
            memcpy(&number, &m->source, sizeof number);
            // The object number that was kept in the pointer's place is replaced by the real
            // pointer; its range was checked when the record was read, and 0 gives null.
            m->source = table[number];
        }
        if (c->cls == SC_CEILING) {
            CeilingMover *m = (CeilingMover *)t;
            // A ceiling without a direction, like a platform with the status PLAT_STASIS, was
            // written while its think function was null, and gets none again. It still has to be
            // in the active list, through which G_ArchiveSpecials recognizes it at the next save.
            if (!m->direction) t->function = nullptr;  // in stasis
            P_AddActiveCeiling(m);
        } else if (c->cls == SC_PLATFORM) {
            Platform *p = (Platform *)t;
            if (p->status == PLAT_STASIS) t->function = nullptr;
            P_AddActivePlatform(p);
        }
        P_LinkThinker(t);
        // Keeps one entry for each stored special in file order, so that the mover number from the
        // tail, less one, is the index here.
        restored.push_back(t);
        // Without the polyobject places, each polyobject records the last of its movers.
        if (G_IsPolyMover(ss)) PO_Find(G_PolyMoverTarget(ss))->specialdata = t;
        if (!c->slots) continue;
        int32_t index;
        memcpy(&index, ss.record.data() + c->sectorfield, 4);
        Sector *s = &sectors[index];
        // The sector records its mover again, as the pointers were cleared by G_ApplyWorld.
        // Classes with slots 3 are recorded as both floor and ceiling mover.
        if (c->slots & 1) s->floordata = t;
        if (c->slots & 2) s->ceilingdata = t;
    }
    for (int i = 0; i < NumPolyObjects; i++) {
        int32_t mover = ls.polys[(size_t)i].mover;
        // The exact entry from the tail replaces the guess made in the loop above, and 0 clears
        // it. Without the tail the number is -1 and the last mover found stays.
        if (mover >= 0) PolyObjects[i].specialdata = mover ? restored[(size_t)mover - 1] : nullptr;
    }
    for (const SavedSequence &sq : ls.sequences) {
        S_StartNamedSequence(G_SourceOrigin(sq.kind, sq.index), sq.name);
        // The call names no origin, so it has to follow directly after the start of the sequence
        // it is meant for.
        S_RestoreSequenceState(sq.position, sq.delay, sq.volume, sq.sound);
    }
}

// The instances of the level as loaded (its open scripts) make way for the stored ones, which take
// the run list in file order.
static void G_ApplyScripts(const LevelState &ls, const std::vector<Actor *> &table) {
    // The old instances go before any stored one is linked, so that a stored instance finds its
    // slot free.
    P_FreeScriptInstances();
    for (const ScriptState &ss : ls.scripts) {
        ScriptInstance *s = (ScriptInstance *)Z_Malloc(sizeof(ScriptInstance), PU_SCRIPTS, nullptr);
        *s = ss.script;
        s->activator = table[(size_t)ss.activator];
        s->line = ss.line >= 0 ? &lines[ss.line] : nullptr;
        // The second argument says that the instance runs without the slot of its script, the
        // reverse of the flag kept in the state.
        P_LinkRestoredScript(s, !ss.slotted);
    }
}

static bool restoringoldform;  // the savegame being loaded has the older signature

void G_RestoreLevelStream(const byte *data, size_t size, bool keepplayers) {
    LevelState ls;
    // Everything that can be refused is refused in this call, before the first change. The steps
    // after it depend on their order: map geometry first, then the old thinkers go, then objects
    // are created, and last come the movers and scripts, which need the object table.
    G_ReadLevelState(data, size, restoringoldform, keepplayers, &ls);
    G_ApplyWorld(ls);
    G_ApplyPolyobjs(ls);
    G_ClearLevelThinkers(keepplayers);
    std::vector<Actor *> table = G_ApplyActors(ls, keepplayers);
    G_ApplySpecials(ls, table);
    G_ApplyScripts(ls, table);
}

//
// Snapshots of level records.
//
static void G_FreeSnapshot(LevelInfo *info) {
    free(info->snapshot);
    info->snapshot = nullptr;
}

static size_t G_SnapshotSize(const LevelInfo *info) {
    const byte *b = (const byte *)info->snapshot;
    // Needs a snapshot to be present. The header can be used without checks because the blocks
    // kept in records come from G_MakeBlock or passed G_BlockSize when a savegame was read.
    uint32_t complen = (uint32_t)G_GetLE32(b), rawlen = (uint32_t)G_GetLE32(b + 4);
    return 8 + (complen ? complen : rawlen);
}

void G_StoreLevelState() {
    LevelInfo *info = G_LevelRecord(CurrentLevel.mapname);
    // An earlier snapshot of the same level is replaced, so a record owns at most one block.
    G_FreeSnapshot(info);
    Archive a;
    G_OpenArchive(&a);
    G_ArchiveLevel(&a);
    size_t size;
    info->snapshot = G_MakeBlock(a.data, a.used, &size);
    G_CloseArchive(&a);
}

void G_RestoreLevelState(bool keepplayers) {
    // Cleared before the first return, so the flag does not stay set when the level has no
    // snapshot or when it cannot be unpacked.
    RestoringWorld = false;  // the saved world has arrived with this level
    LevelInfo *info = G_LevelRecord(CurrentLevel.mapname);
    if (!info->snapshot) return;
    std::vector<byte> stream;
    bool unpacked = G_DecompressSnapshot((const byte *)info->snapshot, G_SnapshotSize(info), &stream);
    // The stream is a copy of its own, so the block can go before the level is restored. A
    // snapshot is thus used once, and a block that does not unpack is dropped as well, leaving the
    // level as it was loaded.
    G_FreeSnapshot(info);
    if (!unpacked) {
        C_Print(PRINT_HIGH, "Could not decompress snapshot");
        return;
    }
    G_RestoreLevelStream(stream.data(), stream.size(), keepplayers);
}

void G_DropLevelStates() {
    // Both tables have to be gone through, as a level's record may be in either. Records without a
    // snapshot need no test, since freeing a null pointer does nothing.
    for (int i = 0; i < NumMapInfoLevels; i++) G_FreeSnapshot(&MapInfoLevels[i]);
    for (int i = 0; i < NUMBUILTINLEVELS; i++) G_FreeSnapshot(&BuiltinLevels[i]);
}

//
// Savegame files.
//
static std::string savefile;  // the file a save request names; empty: the slot's
static std::string loadfile;

const char *G_SaveFileName(int slot) {
    // The returned pointer is to this one string and holds only until the next call; a caller that
    // keeps the name has to copy it, as G_RequestLoad does.
    static std::string name;
    std::string dir =
        M_FindArg("-cdrom") ? std::string(I_UserDataDirectory()) + "velkadat/" : I_UserFilesDirectory();
    name = dir + P_Message(MSG_SAVEGAMENAME) + std::to_string(slot) + ".zds";
    return name.c_str();
}

// A plain file name goes with the user's other files; a path is taken as it is.
static std::string G_SavePath(const char *name) {
    // Any slash or backslash makes the name a path. A plain "hall" becomes "hall.zds" in the
    // user's directory, while "old/hall" is taken relative to where the program runs.
    std::string path =
        strchr(name, '/') || strchr(name, '\\') ? name : std::string(I_UserFilesDirectory()) + name;
    char buf[4096];
    snprintf(buf, sizeof(buf), "%s", path.c_str());
    M_FixSlashes(buf);
    M_AddExtensionIfNone(buf, sizeof(buf), ".zds");
    return buf;
}

static void G_SetDescription(const char *description) {
    snprintf(SaveDescription, sizeof(SaveDescription), "%s", description ? description : "");
}

void G_RequestSave(int slot, const char *description) {
    G_SetDescription(description);
    // In a network game only the request is recorded here, together with its slot, and no action
    // is set. The description is already stored at this point.
    if (NetGame) {
        NetSaveRequest = true;
        NetSaveSlot = slot;
        return;
    }
    SaveSlot = slot;
    // G_WriteSave prefers a file name over the slot, so a name left from an earlier request has to
    // be cleared for the slot to count.
    savefile.clear();
    PendingAction = GA_SAVEGAME;
}

void G_RequestSaveFile(const char *path, const char *description) {
    G_SetDescription(description);
    savefile = G_SavePath(path);
    PendingAction = GA_SAVEGAME;
}

void G_RequestLoad(const char *path) {
    // The text is copied, so the caller's buffer may change before the action is carried out;
    // G_ReadSave then completes the name.
    loadfile = path;
    PendingAction = GA_LOADGAME;
}

void G_CheckLoadGameArg() {
    int p = M_FindArg("-loadgame");
    // Only the first character of the argument is used, so "-loadgame 3" asks for slot 3. An
    // option without anything after it is ignored.
    if (p && p + 1 < ArgCount) G_RequestLoad(G_SaveFileName(ArgList[p + 1][0] - '0'));
}

// Writes the file under a temporary name and renames it over the old one only when it is complete.
static bool G_StoreFile(const std::string &path, const byte *data, size_t size) {
    std::string temp = path + ".tmp";
    FILE *f = I_CreateFreshFile(temp.c_str());  // a link planted at the name is removed, not followed
    if (!f) return false;
    // Each step is carried out even when an earlier one failed, so the file is closed in any case.
    // Flush and close are tested too, because a full disk may show only then; on failure the
    // temporary file goes and the old save stays.
    bool ok = fwrite(data, 1, size, f) == size;
    ok = fflush(f) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
    remove(temp.c_str());
    return false;
}

static void G_WriteSnapshots(Archive *a, LevelInfo *records, int count) {
    for (int i = 0; i < count; i++) {
        LevelInfo *info = &records[i];
        if (!info->snapshot) continue;
        // A map name starts with a non-zero byte, so the zero byte that G_WriteSave puts after the
        // last snapshot can be told from another entry.
        G_PutName(a, info->mapname, 8);
        G_Align(a);
        G_PutBytes(a, info->snapshot, G_SnapshotSize(info));
    }
}

// The deferred script requests of each record: the map name, then each request with its link
// (non-zero while more follow).
static void G_WriteDeferred(Archive *a, const LevelInfo *records, int count) {
    for (int i = 0; i < count; i++) {
        const DeferredScript *d = (const DeferredScript *)records[i].deferred;
        if (!d) continue;
        G_PutName(a, records[i].mapname, 8);
        for (; d; d = d->next) {
            // Each request is 6 words: the link, the kind, the script number and three arguments.
            // No padding is written between the entries, and the reader skips none.
            G_PutLE32(a, d->next ? 1 : 0);
            G_PutLE32(a, (uint32_t)d->kind);
            G_PutLE32(a, (uint32_t)d->script);
            for (int32_t arg : d->args) G_PutLE32(a, (uint32_t)arg);
        }
    }
}

void G_WriteSave() {
    // The name is taken and then cleared at once, and the action with it, so a save that is turned
    // down below leaves no request behind for the next one.
    std::string path = savefile.empty() ? G_SaveFileName(SaveSlot) : savefile;
    savefile.clear();
    PendingAction = GA_NOTHING;
    if (RunState != RS_LEVEL || !numsectors) {
        C_Print(PRINT_HIGH, "G_WriteSave: no level is being played\n");
        SaveDescription[0] = 0;
        return;
    }
    // Gives the current level a snapshot in its record, so that it is written below together with
    // those of the other levels in the hub.
    G_StoreLevelState();
    Archive a;
    G_OpenArchive(&a);
    G_PutName(&a, SaveDescription, SAVE_DESCRIPTIONSIZE);
    G_PutBytes(&a, SIGNATURE, SIGNATURESIZE);
    G_PutName(&a, CurrentLevel.mapname, 8);
    for (int i = 0; i < MAXPLAYERS; i++) G_PutByte(&a, PlayerInGame[i]);
    // The settings are packed straight into the buffer: room is made first, the packing advances
    // pos, and the distance it moved becomes part of used. The pointer is taken after G_Reserve,
    // which may move the buffer.
    size_t info = C_PackedCVarsLength(CVAR_SERVERINFO);
    G_Reserve(&a, info);
    byte *pos = a.data + a.used;
    C_PackCVars(&pos, a.data + a.size, CVAR_SERVERINFO);
    a.used = (size_t)(pos - a.data);

    // From here on the order is that of G_CheckSaveFile: snapshots, players, random state,
    // deferred requests, time and world variables. Each of the two lists is closed by a zero byte
    // written after both tables of records.
    G_WriteSnapshots(&a, MapInfoLevels, NumMapInfoLevels);
    G_WriteSnapshots(&a, BuiltinLevels, NUMBUILTINLEVELS);
    G_PutByte(&a, 0);
    Z_CheckHeap();
    byte record[SAVE_PLAYERSIZE];
    for (int i = 0; i < MAXPLAYERS; i++) {
        if (!PlayerInGame[i]) continue;
        G_Align(&a);
        G_PackPlayer(record, &players[i]);
        G_PutBytes(&a, record, SAVE_PLAYERSIZE);
    }
    Z_CheckHeap();
    byte random[RANDOMSTATESIZE];
    M_PackRandomState(random);
    G_PutBytes(&a, random, RANDOMSTATESIZE);
    Z_CheckHeap();
    G_WriteDeferred(&a, MapInfoLevels, NumMapInfoLevels);
    G_WriteDeferred(&a, BuiltinLevels, NUMBUILTINLEVELS);
    G_PutByte(&a, 0);
    Z_CheckHeap();
    G_PutBE32(&a, (uint32_t)LevelTime);
    for (int32_t v : WorldVars) G_PutLE32(&a, (uint32_t)v);
    G_PutByte(&a, ENDMARKER);

    // The current level's snapshot served the file only: a revisit must not find it.
    G_FreeSnapshot(G_LevelRecord(CurrentLevel.mapname));
    bool stored = G_StoreFile(path, a.data, a.used);
    G_CloseArchive(&a);
    SaveDescription[0] = 0;
    if (!stored) {
        C_Print(PRINT_HIGH, "Could not create savegame\n");
        return;
    }
    C_Print(PRINT_HIGH, "%s\n", P_Message(MSG_GGSAVED));
}

//
// Loading: the whole file is read and checked before anything of the game is replaced.
//
struct SavedSnapshot {
    char mapname[LEVELNAMESIZE];
    // Points into the loaded file and does not own the bytes, so the file's data has to stay in
    // memory until G_ReadSaveData has copied the block.
    const byte *block;
    size_t size;
};

struct SavedDeferred {
    char mapname[LEVELNAMESIZE];  // of a known level (records may move until the requests are applied)
    DeferredScript request;       // link null
};

// The parts of a file that passed the checks. The pointers lead into the file's data and are null
// for players who are not in it.
struct SaveFile {
    bool oldform;
    char mapname[LEVELNAMESIZE];
    bool present[MAXPLAYERS];
    const byte *serverinfo, *serverend;
    std::vector<SavedSnapshot> snapshots;
    const byte *players[MAXPLAYERS];
    const byte *random;
    std::vector<SavedDeferred> deferred;  // in file order
    int32_t leveltime;
    int32_t worldvars[NUMWORLDVARS];
};

static void G_ReadName(ByteReader *r, char *out, size_t n) {
    // The array must have n + 1 bytes; the extra zero ends a name that fills all n characters.
    memset(out, 0, n + 1);
    M_ReadBytes(r, out, n);
}

static void G_CheckSaveFile(const byte *data, size_t size, SaveFile *sf) {
    if (size < SAVE_MINFILESIZE) G_BadSave("the file has only %zu bytes", size);
    if (!memchr(data, 0, SAVE_DESCRIPTIONSIZE)) G_BadSave("the description is not terminated");
    ByteReader r;
    M_InitReader(&r, data, size);
    M_SkipBytes(&r, SAVE_DESCRIPTIONSIZE);
    char signature[SIGNATURESIZE];
    M_ReadBytes(&r, signature, SIGNATURESIZE);
    if (!memcmp(signature, SIGNATURE, SIGNATURESIZE)) sf->oldform = false;
    else if (!memcmp(signature, OLDSIGNATURE, SIGNATURESIZE)) sf->oldform = true;
    else I_RecoverableError("Savegame is from a different version\n");

    G_ReadName(&r, sf->mapname, 8);
    // One byte tells for each player whether a record follows further down; G_WriteSave wrote
    // records only for players in the game.
    for (bool &p : sf->present) p = M_ReadByte(&r) != 0;
    G_CheckCut(&r, "the header");
    if (!G_MapExists(sf->mapname)) G_BadSave("map %s is not in the loaded data files", sf->mapname);
    // Each player now in the game needs a record to be loaded from. A file may contain further
    // players, whose records are checked and then not used.
    for (int i = 0; i < MAXPLAYERS; i++)
        if (PlayerInGame[i] && !sf->present[i]) G_BadSave("player %d of the game is not in it", i + 1);

    sf->serverinfo = data + r.pos;
    // The packed settings have no stated length and end at the first zero byte; the search is
    // limited to what is left of the file.
    const byte *zero = (const byte *)memchr(sf->serverinfo, 0, M_ReaderLeft(&r));
    if (!zero) G_BadSave("the server information is not terminated");
    sf->serverend = zero + 1;
    M_SkipBytes(&r, (size_t)(sf->serverend - sf->serverinfo));

    std::vector<byte> stream;
    for (;;) {
        SavedSnapshot s;
        if (!M_ReaderLeft(&r)) G_BadSave("the data ends inside the snapshots");
        // Looks at the byte without taking it, because a non-zero one is already the first letter
        // of the next map name.
        if (data[r.pos] == 0) {
            M_ReadByte(&r);
            break;
        }
        G_ReadName(&r, s.mapname, 8);
        G_AlignReader(&r);
        G_CheckCut(&r, "the snapshots");
        s.block = data + r.pos;
        s.size = G_BlockSize(s.block, M_ReaderLeft(&r));
        if (!s.size) G_BadSave("the snapshot of %s is cut or its lengths are wrong", s.mapname);
        // Each snapshot is unpacked once as a test and the result thrown away, so that a damaged
        // one is found while the running game is still untouched.
        if (!G_DecompressSnapshot(s.block, s.size, &stream))
            G_BadSave("the snapshot of %s does not decompress", s.mapname);
        M_SkipBytes(&r, s.size);
        sf->snapshots.push_back(s);
    }
    for (int i = 0; i < MAXPLAYERS; i++) {
        sf->players[i] = nullptr;
        if (!sf->present[i]) continue;
        G_AlignReader(&r);
        sf->players[i] = data + r.pos;
        M_SkipBytes(&r, SAVE_PLAYERSIZE);
        G_CheckCut(&r, "the players");
        // A scratch player takes the record, so the checks of G_UnpackPlayer run now and the same
        // record can later be unpacked into the real player without failing.
        Player check = {};
        G_UnpackPlayer(sf->players[i], &check);
    }
    sf->random = data + r.pos;
    M_SkipBytes(&r, RANDOMSTATESIZE);
    G_CheckCut(&r, "the random state");
    if ((uint32_t)G_GetLE32(sf->random + 240) > 255 || (uint32_t)G_GetLE32(sf->random + 244) > 255)
        G_BadSave("a random call counter is above 255");
    for (;;) {
        char name[LEVELNAMESIZE];
        int first = M_ReadByte(&r);
        G_CheckCut(&r, "the deferred script actions");
        if (!first) break;
        // The byte that was read to look for the end of the list is the first letter of a map
        // name, so it is put back before the name is read.
        r.pos--;
        G_ReadName(&r, name, 8);
        G_CheckCut(&r, "the deferred script actions");
        // G_FindLevel gives the empty last record for a map it does not know. Refusing it here
        // lets G_ApplyDeferred use the record it finds without a test.
        if (G_FindLevel(name) == &BuiltinLevels[NUMBUILTINLEVELS])
            I_RecoverableError("Unknown map %s in savegame", name);
        byte action[DEFERREDSIZE];
        do {
            M_ReadBytes(&r, action, DEFERREDSIZE);
            G_CheckCut(&r, "the deferred script actions");
            SavedDeferred d = {{}, {nullptr, G_GetLE32(action + 4), G_GetLE32(action + 8), {}}};
            memcpy(d.mapname, name, sizeof(d.mapname));
            for (int i = 0; i < 3; i++) d.request.args[i] = G_GetLE32(action + 12 + 4 * i);
            G_CheckIndex(d.request.kind, DEFER_TERMINATE + 1, "deferred script action kind");
            sf->deferred.push_back(d);
        } while (G_GetLE32(action));
    }
    sf->leveltime = (int32_t)M_ReadBE32(&r);
    for (int32_t &v : sf->worldvars) v = (int32_t)M_ReadLE32(&r);
    G_CheckCut(&r, "the world variables");
    // The closing byte shows that writer and reader agreed on the length of every part before it;
    // the flag is tested as well, since the byte may itself be missing.
    if (M_ReadByte(&r) != ENDMARKER || r.failed) I_RecoverableError("Bad savegame");
}

static void G_DropDeferred(LevelInfo *records, int count) {
    for (int i = 0; i < count; i++) {
        for (DeferredScript *d = (DeferredScript *)records[i].deferred, *next; d; d = next) {
            // The link is taken before its request is freed, since it lies in the freed block.
            next = d->next;
            Z_Free(d);
        }
        records[i].deferred = nullptr;
    }
}

void G_DropDeferredScripts() {
    G_DropDeferred(MapInfoLevels, NumMapInfoLevels);
    G_DropDeferred(BuiltinLevels, NUMBUILTINLEVELS);
}

// The requests of the file replace every record's, each record's in file order.
static void G_ApplyDeferred(const std::vector<SavedDeferred> &deferred) {
    G_DropDeferredScripts();
    for (const SavedDeferred &sd : deferred) {
        DeferredScript **tail = (DeferredScript **)&G_FindLevel(sd.mapname)->deferred;
        while (*tail) tail = &(*tail)->next;
        *tail = (DeferredScript *)Z_Malloc(sizeof(DeferredScript), PU_STATIC, nullptr);
        **tail = sd.request;
    }
}

void G_ReadSaveData(const byte *data, size_t size) {
    RestoringWorld = false;
    SaveFile sf;
    // Errors in the file's structure end the load here, with the settings, records and players
    // still as they were. What follows replaces them.
    G_CheckSaveFile(data, size, &sf);

    const byte *info = sf.serverinfo;
    C_UnpackCVars(&info, sf.serverend, CVAR_SERVERINFO);
    // Snapshots of the game being left must not be found by the loaded one, so they are dropped
    // before the stored ones are put into the records.
    G_DropLevelStates();
    for (const SavedSnapshot &s : sf.snapshots) {
        if (!G_MapExists(s.mapname)) continue;  // a level of other data files
        LevelInfo *record = G_LevelRecord(s.mapname);
        // Frees a snapshot that an earlier entry of the same file gave this record; the last one
        // for a map counts and nothing is leaked.
        free(record->snapshot);
        record->snapshot = M_Alloc(s.size);
        memcpy(record->snapshot, s.block, s.size);
    }
    G_ApplyDeferred(sf.deferred);

    // The level is built and its snapshot restored first, so that what map loading does to the
    // players and the random streams is undone by the stored records.
    restoringoldform = sf.oldform;
    // A load from outside a level (start-up, the title pages, the full console) takes the player
    // into the game, as a level started from the command line does: the console goes up.
    bool intoplay = RunState != RS_LEVEL;
    // These flags tell the level code that the new level belongs to a saved world, so that
    // starting it does not clear the snapshots just put into the records.
    RestoringWorld = LoadingSavedGame = true;
    G_StartNewGame(sf.mapname);
    if (intoplay) C_CloseConsole();
    RestoringWorld = LoadingSavedGame = restoringoldform = false;
    for (int i = 0; i < MAXPLAYERS; i++)
        if (PlayerInGame[i]) G_UnpackPlayer(sf.players[i], &players[i]);
    // The random state, the time and the world variables come last, because starting the level
    // uses or resets them.
    M_UnpackRandomState(sf.random);
    LevelTime = sf.leveltime;
    memcpy(WorldVars, sf.worldvars, sizeof(WorldVars));
}

void G_ReadSave() {
    PendingAction = GA_NOTHING;
    // A plain name from the load command gets the same directory and extension as in a save, so
    // "load hall" finds what "save hall" wrote.
    std::string path = G_SavePath(loadfile.c_str());
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) I_RecoverableError("Couldn't read file %s", path.c_str());
    long length = M_FileLength(f);
    // A file far larger than any savegame is refused before it is read.
    if (length < 0 || (unsigned long)length > SAVE_MAXFILE) {
        fclose(f);
        G_BadSave("the file %s has %ld bytes", path.c_str(), length);
    }
    std::vector<byte> data((size_t)length);
    // An empty file passes this test, as 0 bytes are wanted and read; it is then refused by the
    // size check in G_CheckSaveFile.
    bool read = fread(data.data(), 1, data.size(), f) == data.size();
    fclose(f);
    if (!read) I_RecoverableError("Couldn't read file %s", path.c_str());
    G_ReadSaveData(data.data(), data.size());
}

//
// Commands.
//
static void Cmd_Save(Player *, int argc, char **argv) {
    if (argc < 2) {
        C_Print(PRINT_HIGH, "save <file> [description]: saves the game\n");
        return;
    }
    if (NetGame) {
        C_Print(PRINT_HIGH, "save: a network game is saved through the menu's slots\n");
        return;
    }
    if (RunState != RS_LEVEL) {
        C_Print(PRINT_HIGH, "save: no level is being played\n");
        return;
    }
    char base[64];
    M_BaseName(argv[1], base, sizeof(base));
    // Without a description the file's own name serves as one, so the save can be told apart in
    // the menu.
    G_RequestSaveFile(argv[1], argc > 2 ? argv[2] : base);
}

static void Cmd_Load(Player *, int argc, char **argv) {
    if (argc < 2) {
        C_Print(PRINT_HIGH, "load <file>: loads a saved game\n");
        return;
    }
    if (NetGame) {
        C_Print(PRINT_HIGH, "%s", P_Message(MSG_LOADNET));
        return;
    }
    G_RequestLoad(argv[1]);
}

// The entry with null pointers marks the end of the table.
const CommandDef SaveCommands[] = {
    {"save", Cmd_Save},
    {"load", Cmd_Load},
    {nullptr, nullptr},
};

// Returns the module to its state at start-up, so that no file name, snapshot or archive size of
// an earlier run affects the next one.
void G_ResetSave() {
    G_DropLevelStates();
    savefile.clear();
    loadfile.clear();
    archivesize = FIRSTARCHIVESIZE;
    restoringoldform = false;
}
