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

// Two rooms with monsters, a polyobject (built in the hidden room, placed in the second room) that a
// script turns and slides, and scripts that wait, so that stored instances, polyobject places and
// polyobject movers all have a level to be restored into.
static const char *Map = R"(
map MAP01
format extended
sector a floor 0 ceiling 128 tag 1 walls WALL1 face WALL1
  loop 0 0  0 256  256 256  256 0
sector b floor 0 ceiling 96 tag 2 walls WALL1 face WALL1
  loop 256 0  256 256  512 256  512 0
sector hidden walls WALL1
  loop 1024 0  1024 256  1300 256  1300 0
  hole 1100 100  1164 100  1164 164  1100 164
line 1100 100 1164 100 special 1 args 1 0 0 0 0
thing 1090 132 type 9300 angle 1
thing 400 200 type 9301 angle 1
thing 64 64 type 1 angle 90
thing 192 192 type 3001
thing 400 128 type 3004
script 1 open spec3_imm 2 1 16 255 delay_imm 20 spec5_imm 8 1 8 0 32 10 poly_wait_imm 1 end
script 2 open push 5 push 6 delay_imm 50 script_wait_imm 3 tag_wait_imm 2 end
script 3 delay_imm 5 end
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
