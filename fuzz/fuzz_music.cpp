// fuzz_music: a song lump of any kind (MUS, MIDI, a tracker module through libopenmpt) loaded,
// started looping and rendered into the output for a while: the scheduler of MUS and MIDI events
// drives the synthesiser (when a soundfont is installed), a module renders through libopenmpt.
#include <cstdint>
#include <vector>

#include "i_music.h"
#include "i_system.h"
#include "platform/i_mixer.h"
#include "test_support.h"

enum { RATE = 11025, FRAMES = 1024 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = [] {
        StartEngine({.cvars = true});
        PrintSuppressed = true;
        I_InitMusic();
        I_OpenSynth(RATE);
        return true;
    }();
    (void)ready;
    // The song gets exactly the bytes of the lump, with nothing readable after them.
    std::vector<uint8_t> lump(data, data + size);
    Song *song = I_LoadSong(lump.data(), lump.size());
    if (!song) return 0;
    I_StartSong(song, true);
    static int32_t out[2 * FRAMES];
    for (int pass = 0; pass < 4; pass++) I_RenderMusic(out, FRAMES);
    I_FreeSong(song);
    return 0;
}
