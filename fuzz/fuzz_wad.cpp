// Fuzzes the WAD directory reader: the input is opened between two fixed WADs, sorted,
// hashed, and every lump is looked up, read and cached.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "i_system.h"
#include "test_support.h"
#include "w_wad.h"
#include "wad_writer.h"
#include "z_zone.h"

// Both fixed files are written once; each run rewrites the file between them and opens all three
// in order. The first file ends with an open S_START and the last one supplies S_END, so the
// input's lumps lie between those markers. A broken rule traps, while a recoverable error only
// skips one lump.
static std::string before, after, input;

static void FuzzSetUp() {
    StartEngine({.zone = 64 << 20});
    PrintSuppressed = true;
    std::string base = "/tmp/fuzz_wad_" + std::to_string(getpid());
    before = base + "_a.wad";
    after = base + "_c.wad";
    input = base + "_b.wad";
    WadWriter a, c;
    a.add("PLAYPAL", "p");
    a.add("F_START");
    a.add("FLOOR", std::vector<uint8_t>(4096, 1));
    a.add("F_END");
    a.add("S_START");
    c.add("FF_END");
    c.add("TROOA1", "t");
    c.add("S_END");
    a.write(before);
    c.write(after);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = (FuzzSetUp(), true);
    (void)ready;
    FILE *f = fopen(input.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    const char *files[] = {before.c_str(), input.c_str(), after.c_str(), nullptr};
    W_InitMultipleFiles(files);
    ErrorJumpArmed = true;
    for (int i = 0; i < numlumps; i++) {
        char name[9];
        W_CopyLumpName(name, i);
        int found = W_LookupLump(name, lumpinfo[i].nspace);
        // With the same name and namespace at 3 and 9, looking up 3 must give 9; a failed lookup,
        // being negative, traps too.
        if (found < i) __builtin_trap();  // the later copy must win
        int last = 0;
        W_NextLumpNamed(name, &last);
        try {
            const uint8_t *p = (const uint8_t *)W_CacheLumpNum(i, PU_CACHE);
            // A cached lump has one zero byte just past its length.
            if (p[W_LumpLength(i)] != 0) __builtin_trap();
        } catch (const RecoverableUnwind &) {}
    }
    ErrorJumpArmed = false;
    W_Shutdown();
    return 0;
}
