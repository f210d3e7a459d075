// g_save: savegames and level snapshots: the archive stream, the stored records, the snapshot of a level
// (compressed with LZO) that a hub keeps and a savegame carries, and the save and load commands.
#pragma once
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "c_dispatch.h"
#include "m_types.h"

struct Actor;
struct Player;
struct ScriptInstance;

// Sizes of the stored records: the map object, the player, a class of special thinker.
#define SAVE_ACTORSIZE 236
#define SAVE_OLDACTORSIZE 232  // the map object of the older savegame form
#define SAVE_PLAYERSIZE 388
#define SAVE_SCRIPTSIZE 884  // a running script
#define SAVE_DESCRIPTIONSIZE 24
#define SAVE_MINFILESIZE 40  // description and signature
// The largest uncompressed snapshot that a savegame may announce.
#define SAVE_MAXSNAPSHOT (64u << 20)
#define SAVE_MAXFILE (256u << 20)  // the largest savegame file that is read

// Special thinker classes of the snapshot, by class byte.
enum {
    SC_CEILING = 0,
    SC_DOOR = 1,
    SC_FLOOR = 2,
    SC_PLATFORM = 3,
    SC_LIGHTFLASH = 4,
    SC_STROBE = 5,
    SC_GLOW = 6,
    SC_FIREFLICKER = 7,
    SC_ELEVATOR = 8,
    SC_SCROLLER = 9,
    SC_GLOWFADE = 10,
    SC_WOBBLE = 11,
    SC_PHASEDLIGHT = 12,
    SC_PILLAR = 13,
    SC_PUSHER = 15,
    SC_ROTATEPOLY = 16,
    SC_MOVEPOLY = 17,
    SC_POLYDOOR = 18,
    SC_FLICKER = 19,
    SC_ENDSPECIALS = 20,
};
// The stored size of a class's record (its 12-byte header included); 0 for a class that is not stored.
int G_SpecialClassSize(int cls);

// The numbers of the map objects of a snapshot: 1-based positions among the stored objects.
typedef std::unordered_map<const Actor *, int32_t> ActorNumbers;
// The stored records, little-endian, with pointers as numbers or indices and other pointer slots zero.
void G_PackActor(byte out[SAVE_ACTORSIZE], const Actor *actor, const ActorNumbers &numbers);
void G_PackPlayer(byte out[SAVE_PLAYERSIZE], const Player *player);
void G_PackScript(byte out[SAVE_SCRIPTSIZE], const ScriptInstance *script, const ActorNumbers &numbers);

// The file of a save slot: "quilsv%d.zds" (the prefix from the message table) in the user's files
// directory, or in "velkadat" of the user's data directory with -cdrom.
const char *G_SaveFileName(int slot);
// Asks for a save into slot (in a network game through the tic command) or into a file, and a load.
void G_RequestSave(int slot, const char *description);
void G_RequestSaveFile(const char *path, const char *description);
void G_RequestLoad(const char *path);
// "-loadgame N" on the command line: asks to load slot N.
void G_CheckLoadGameArg();

void G_WriteSave();                          // pending action: the save asked for
void G_ReadSave();                           // pending action: the load asked for
void G_StoreLevelState();                    // the current level into its record's snapshot
void G_RestoreLevelState(bool keepplayers);  // the current level from its snapshot, if it has one
void G_DropLevelStates();                    // every record's snapshot
void G_DropDeferredScripts();                // every record's deferred script requests

// The uncompressed snapshot stream of the current level, and the current level restored from one:
// every check is made before anything of the level is replaced (tests, fuzzing, benchmarks).
std::vector<byte> G_LevelStateStream();
void G_RestoreLevelStream(const byte *data, size_t size, bool keepplayers);
// A snapshot block (8-byte header and data) of a stream, and the stream of a block; false when the
// block is cut or does not decompress to its stated length.
std::vector<byte> G_CompressSnapshot(const std::vector<byte> &stream);
bool G_DecompressSnapshot(const byte *block, size_t size, std::vector<byte> *stream);

// Reads a whole savegame from memory as G_ReadSave reads its file.
void G_ReadSaveData(const byte *data, size_t size);

// "save", "load".
extern const CommandDef SaveCommands[];

// Back to the state before the first save: no snapshots, no request, the first stream size.
void G_ResetSave();
