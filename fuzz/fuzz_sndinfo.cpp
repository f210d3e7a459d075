// fuzz_sndinfo: SNDINFO and SNDSEQ over arbitrary text. The input up to its first zero byte is a
// SNDINFO text, the rest a SNDSEQ text; the sequences read are then started and run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "i_system.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "s_sndseq.h"
#include "s_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    PrintSuppressed = true;
    const uint8_t *zero = (const uint8_t *)memchr(data, 0, size);
    size_t infosize = zero ? (size_t)(zero - data) : size;
    std::string info((const char *)data, infosize);
    S_ParseSndInfo(info.c_str(), "FUZZ", nullptr);
    S_HashSounds();
    for (int i = 0; i < NumSounds; i++)
        if (!memchr(SoundTable[i].name, 0, sizeof(SoundTable[i].name)) ||
            (i && S_FindSoundNumber(SoundTable[i].name) < 0))
            __builtin_trap();

    // SNDSEQ errors are reported and skipped, so reading always comes back here.
    if (zero) S_ParseSndSeqText((const char *)zero + 1, (int)(size - infosize - 1), true);
    for (int i = 0; i < NumSequences; i++) {
        const SoundSequence *s = SequenceTable[i];
        if (s && (s->count < 1 || (uint32_t)s->commands[s->count - 1] >> 24 != SS_END)) __builtin_trap();
    }
    static SoundOrigin spots[4];
    for (int i = 0; i < NumSequences && i < 4; i++) S_StartSoundSequence(&spots[i], i, 3);
    for (LevelTime = 0; LevelTime < 64; LevelTime++) S_RunSequences();
    for (int i = 0; i < 256; i++) {
        Actor thing = {};
        thing.args[0] = (uint8_t)i;
        S_AmbientSpawn(&thing, i);
    }
    S_ResetSound();
    LevelTime = 0;
    return 0;
}
