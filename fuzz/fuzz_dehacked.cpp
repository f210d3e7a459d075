// fuzz_dehacked: the patch reader over arbitrary text, every section reachable; the tables stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "c_cmds.h"
#include "d_dehacked.h"
#include "g_game.h"
#include "g_level.h"
#include "i_system.h"
#include "p_info.h"
#include "p_inter.h"
#include "r_data.h"
#include "test_support.h"

// Applies each input as a patch to the engine's global tables, then traps if an entry has left its
// range. The engine starts once, but the tables are reset before every patch, so a trap depends on
// the current input and not on earlier ones. The state check here serves the state, actor and
// weapon tables alike, and cheat sequences are tested last.
static bool InState(int32_t s) { return s >= 0 && s < NUMSTATES; }

// Every index a patch wrote still names an entry of its table.
static void CheckTables() {
    // The fullbright flag shares the field with the frame number and is masked off first, so a
    // fullbright frame 3 is tested as 3.
    for (const State &st : States)
        if (st.sprite < 0 || st.sprite >= NUMSPRITES || !InState(st.nextstate) ||
            (st.frame & ~FF_FULLBRIGHT) < 0 || (st.frame & ~FF_FULLBRIGHT) >= MAXSPRITEFRAMES)
            __builtin_trap();
    for (const ActorDef &a : ActorDefs)
        if (!InState(a.spawnstate) || !InState(a.seestate) || !InState(a.painstate) ||
            !InState(a.meleestate) || !InState(a.missilestate) || !InState(a.deathstate) ||
            !InState(a.xdeathstate) || !InState(a.raisestate))
            __builtin_trap();
    // AMMO_NONE is accepted before the range test, as a weapon may use no ammunition.
    for (const WeaponDef &w : WeaponDefs)
        if ((w.ammo != AMMO_NONE && (w.ammo < 0 || w.ammo >= NUMAMMO)) || !InState(w.raisestate) ||
            !InState(w.lowerstate) || !InState(w.readystate) || !InState(w.atkstate) ||
            !InState(w.flashstate))
            __builtin_trap();
    for (int i = 0; i < NUMSPRITES; i++)
        if (strlen(SpriteNames[i]) != 4) __builtin_trap();
    // A zero in the last byte guarantees that the music name ends inside its array, however long
    // the patch's text was.
    for (int i = 0; i < NUMBUILTINLEVELS; i++)
        if (BuiltinLevels[i].music[LEVELNAMESIZE - 1]) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready;
    if (!ready) {
        StartEngine({.zone = 1 << 20, .cvars = true});
        G_Init();
        PrintSuppressed = true;
        ready = true;
    }
    // Each input starts from the built-in tables.
    D_ResetDehacked();
    C_ResetCommands();
    P_ResetTables();
    G_ResetLevels();
    P_InitMessages();
    G_BuildBuiltinLevels();
    // The input has no terminating zero of its own, so its length goes along with it.
    D_ApplyPatchText((const char *)data, size, "FUZZ");
    CheckTables();
    for (const char *name : {"Change music", "God mode", "Level Warp", "Map cheat"}) {
        const byte *seq = C_FindCheat(name)->sequence;
        // The end mark must be among the first 16 entries: found at index 15 it passes, while n
        // reaching 16 means none was seen.
        int n = 0;
        while (n < 16 && seq[n] != CHEAT_END) n++;
        if (n == 16) __builtin_trap();
    }
    return 0;
}
