// fuzz_iwad: game identification from a base data file read from disk, then the file opened and its
// PLAYPAL loaded as the game palette with its light tables, translations and blends.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "d_iwad.h"
#include "i_system.h"
#include "test_support.h"
#include "v_palette.h"
#include "w_wad.h"
#include "wad_writer.h"

// Input: the whole base data file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string path = "/tmp/fuzz_iwad_" + std::to_string(getpid()) + ".wad", base = path + ".base";
    static bool made = [] {
        WadWriter w;
        w.add("ENDOOM", std::vector<uint8_t>(4000, 7));
        return w.write(base);
    }();
    (void)made;
    if (!WriteFile(path, std::string((const char *)data, size))) return 0;
    StartEngine({.zone = 8 << 20, .args = {"-iwad", path}, .commands = true, .cvars = true});
    PrintSuppressed = true;

    const char *title = D_IdentifyGame();
    if (!title || DataEdition < ED_SHAREWARE || DataEdition > ED_UNDETERMINED || DataSeries < SER_EPISODIC ||
        DataSeries > SER_MISSION3 || !D_QueuedWadFile(0) || D_QueuedWadFile(1))
        __builtin_trap();
    // The engine's own file comes first; a damaged base file is reported and skipped.
    const char *files[] = {base.c_str(), D_QueuedWadFile(0), nullptr};
    W_InitMultipleFiles(files);
    if (Palette *pal = V_LoadGamePalette("PLAYPAL")) {
        if (pal->count != 256 || !DefaultColormap.maps) __builtin_trap();
        V_BuildBlendTables();
        V_SetGamma(1.7);
        V_ApplyScreenBlend(255, 0, 0, 128);
        unsigned sum = 0;
        for (int i = 0; i < LIGHTTABLES_SIZE; i++) sum += pal->lighttables[i];
        for (int i = 0; i < 256; i++) sum += V_BlendedIndex(BlendLevels[32][i] + BlendLevels[32][255 - i]);
        if (sum == 0x12345678) __builtin_trap();  // keeps the reads
    }
    return 0;
}
