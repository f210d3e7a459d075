// fuzz_savegame: savegames read from memory (every check before the game changes, then the level
// loads and restores its snapshot) and uncompressed snapshot streams restored over a loaded level.
#include <cstdint>
#include <cstring>
#include <memory>

#include "g_level.h"
#include "g_save.h"
#include "g_state.h"
#include "i_system.h"
#include "mini_game.h"
#include "p_mobj.h"
#include "test_support.h"

static const char *Map = R"(
map MAP01
format extended
sector a floor 0 ceiling 128 tag 1 walls WALL1 face WALL1
  loop 0 0  0 256  256 256  256 0
sector b floor 0 ceiling 96 tag 2 walls WALL1 face WALL1
  loop 256 0  256 256  512 256  512 0
thing 64 64 type 1 angle 90
thing 192 192 type 3001
thing 400 128 type 3004
)";

static void FuzzSetUp() {
    StartEngine({.zone = 16 << 20,
                 .cvars = true,
                 .files = {WriteMiniGame(MakeTempDir(), {Map}, "fuzz-save.wad")},
                 .palette = true,
                 .graphics = true,
                 .game = true});
    PrintSuppressed = true;
    G_InitLevels();
    PlayerInGame[0] = true;
}

// The first byte chooses: even a savegame, odd a snapshot stream (bit 1: the players stay).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready;
    if (!ready) {
        FuzzSetUp();
        ready = true;
    }
    if (!size) return 0;
    // An exact heap copy, so that any read past the end is caught.
    std::unique_ptr<byte[]> copy(new byte[size]);
    memcpy(copy.get(), data, size);
    ErrorJumpArmed = true;
    try {
        G_StartNewGame("MAP01");
        if (copy[0] & 1) G_RestoreLevelStream(copy.get() + 1, size - 1, (copy[0] & 2) != 0);
        else G_ReadSaveData(copy.get() + 1, size - 1);
        P_TickThinkers();  // the restored objects think once, the removed ones are freed
    } catch (const RecoverableUnwind &) {
        ErrorText[0] = 0;
    }
    RestoringWorld = false;
    ErrorJumpArmed = false;
    return 0;
}
