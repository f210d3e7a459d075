// The audio thread under ThreadSanitizer: the game thread starts, adjusts and stops samples and
// songs while SDL's audio thread mixes them (SDL's dummy driver), and every hand-over is checked.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "c_cvars.h"
#include "i_music.h"
#include "i_sound.h"
#include "s_sound.h"
#include "test_support.h"
#include "w_wad.h"

// FluidSynth loads a soundfont's samples on OpenMP threads; the OpenMP runtime is not instrumented,
// so its own hand-overs are invisible to the sanitizer and are left out. Any report fails the test.
extern "C" const char *__tsan_default_suppressions() { return "race:libgomp.so\n"; }
extern "C" const char *__tsan_default_options() { return "halt_on_error=1"; }

TEST(AudioThreads, TheGameThreadHandsEveryChangeToTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(
        StartEngine({.zone = 16 << 20, .commands = true, .cvars = true, .files = {DataPath("sample.wad")}}));
    CaptureOutput();
    I_InitSound();
    std::string out = CapturedOutput();
    ASSERT_NE(out.find("I_InitSound: sound module ready\n"), std::string::npos) << out;
    I_OpenChannels(16);
    I_SetEffectsVolume(0.5f);
    C_AssignCVar("snd_pitched", "1");

    const char *lumps[] = {"DSPISTOL", "DSSHOTGN", "DSDOROPN", "DSITEMUP"};
    std::vector<SoundRecord> sounds(4);
    for (int i = 0; i < 4; i++) {
        snprintf(sounds[i].name, sizeof(sounds[i].name), "%s", lumps[i]);
        sounds[i].lumpnum = W_CheckNumForName(lumps[i]);
        sounds[i].link = -1;
        I_LoadSoundData(&sounds[i]);
    }
    const char *songs[] = {"D_RUNNIN", "D_INTER"};
    Song *song = nullptr;
    uint32_t seed = 12345;
    auto next = [&seed](int n) { return (int)((seed = seed * 1103515245 + 12345) >> 16) % n; };
    unsigned start = SDL_GetTicks();
    int played = 0, finished = 0;
    for (int step = 0; SDL_GetTicks() - start < 1500; step++) {
        int channel = next(16), handle = channel + 1;
        switch (next(8)) {
        case 0:
        case 1:
            I_PlaySample(&sounds[next(4)], next(255), next(256) - 1, next(256), channel, next(4) == 0);
            played++;
            break;
        case 2: I_AdjustSample(handle, next(255), next(256), next(256)); break;
        case 3: I_StopSample(handle); break;
        case 4: finished += !I_SampleIsPlaying(handle); break;
        case 5: {
            if (song) I_FreeSong(song);
            int lump = W_CheckNumForName(songs[next(2)]);
            song = I_LoadSong((const byte *)W_CacheLumpNum(lump, 101), W_LumpLength(lump));
            I_StartSong(song, true);
            break;
        }
        case 6:
            if (next(2)) I_SuspendSong(song);
            else I_ContinueSong(song);
            I_SetMidiVolume(next(100) / 100.0f);
            break;
        case 7:
            if (next(50) == 0) I_OpenChannels(16);
            I_SetModuleVolume(next(65));
            break;
        }
        SDL_Delay(1);
    }
    I_FreeSong(song);
    I_CloseSound();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_GT(played, 100);
    EXPECT_GT(finished, 0);
}
