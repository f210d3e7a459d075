// fuzz_animdefs: the SWITCHES, ANIMATED and ANIMDEFS readers over arbitrary bytes. The input is cut
// into a SWITCHES lump and an ANIMATED lump, each a 16-bit little-endian length and that many
// bytes, and the rest is the ANIMDEFS text; the first byte also gives the game's switch level. The
// lists read are checked, and the animations run for a while over the translation tables.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "i_system.h"
#include "mini_game.h"
#include "p_switch.h"
#include "r_data.h"
#include "test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool started;
    if (!started) {
        PrintSuppressed = true;
        std::string wad = WriteMiniGame(MakeTempDir(), {});
        if (!StartEngine({.zone = 16 << 20, .files = {wad}, .palette = true, .graphics = true}))
            __builtin_trap();
        started = true;
    }
    int switchlevel = size ? data[0] : 0;
    FuzzChunks in{data, size};
    std::vector<uint8_t> switches = in.next();
    std::vector<uint8_t> animated = in.next();
    std::string animdefs(data + in.pos, data + size);

    // Lumps come without slack: a read past the end is a read past the block.
    std::vector<uint8_t> exact(switches);
    P_BuildSwitchList(exact.data(), exact.size(), switchlevel, (switchlevel & 1) != 0);
    for (int i = 0; i < 2 * SwitchCount; i++)
        if (SwitchTextures[i] < 0 || SwitchTextures[i] >= NumTextures) __builtin_trap();
    if (SwitchTextures[2 * SwitchCount] != -1) __builtin_trap();

    P_ParseAnimDefs(animdefs.c_str());
    P_ParseAnimated(animated.data(), animated.size());
    for (int a = 0; a < NumAnimDefs; a++) {
        const AnimDef &d = AnimDefs[a];
        int limit = d.istexture ? NumTextures : NumFlats;
        if (d.count < 1 || (d.perframe && d.count > MAXANIMFRAMES)) __builtin_trap();
        if (d.perframe) {
            for (int i = 0; i < d.count; i++)
                if (d.pictures[i] < 0 || d.pictures[i] >= limit) __builtin_trap();
        } else if (d.base < 0 || d.base + d.count > limit) {
            __builtin_trap();
        }
    }
    for (int t = 0; t < 300; t++) P_StepAnimations();
    for (int i = 0; i <= NumTextures; i++)
        if (TextureTranslation[i] < 0 || TextureTranslation[i] > NumTextures) __builtin_trap();
    for (int i = 0; i <= NumFlats; i++)
        if (FlatTranslation[i] < 0 || FlatTranslation[i] > NumFlats) __builtin_trap();
    for (int i = 0; i <= NumTextures; i++) TextureTranslation[i] = i;
    for (int i = 0; i <= NumFlats; i++) FlatTranslation[i] = i;
    P_ResetSwitches();
    return 0;
}
