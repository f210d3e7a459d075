// Mixer: processor time per second of 44.1 kHz stereo audio for 32 effect voices, alone and with
// the level music of the sample game rendered by the synthesiser, in the audio callback's chunks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "i_music.h"
#include "i_system.h"
#include "platform/i_mixer.h"
#include "test_support.h"
#include "w_wad.h"

namespace {

const int RATE = 44100, CHUNK = 1024;

std::vector<MixSample *> samples;
MixVoice voices[32];
Song *song;

// 32 looping voices of the sample game's sounds at rates from 11025 to 22050 Hz, all panned apart.
void Setup(bool music) {
    StartEngine({.zone = 32 << 20, .commands = true, .cvars = true, .files = {DataPath("sample.wad")}});
    I_SetPrintSink([](const char *) {});
    samples.clear();
    const char *names[] = {"DSPISTOL", "DSSHOTGN", "DSPLASMA", "DSDOROPN",
                           "DSPOPAIN", "DSITEMUP", "DSBAREXP", "DSFIRSHT"};
    for (const char *name : names) {
        int lump = W_CheckNumForName(name);
        samples.push_back(I_DecodeSound((const byte *)W_CacheLumpNum(lump, 101), W_LumpLength(lump), name));
    }
    for (int i = 0; i < 32; i++)
        I_StartVoice(&voices[i], samples[i % samples.size()], 40 + i, i * 4 - 64, 11025 + i * 350, RATE,
                     true);
    song = nullptr;
    if (!music) return;
    I_InitMusic();
    I_OpenSynth(RATE);
    int lump = W_CheckNumForName("D_RUNNIN");
    song = I_LoadSong((const byte *)W_CacheLumpNum(lump, 101), W_LumpLength(lump));
    I_StartSong(song, true);
}

void Teardown() {
    I_FreeSong(song);
    I_CloseMusic();
    for (MixSample *s : samples) I_FreeSample(s);
    samples.clear();
}

// One second of audio per iteration: milliseconds per iteration divided by 10 is the percentage of one
// core the audio thread uses.
void MixSecond() {
    static int32_t mix[2 * CHUNK];
    static int16_t out[2 * CHUNK];
    for (int done = 0; done < RATE; done += CHUNK) {
        int n = RATE - done < CHUNK ? RATE - done : CHUNK;
        memset(mix, 0, sizeof(int32_t) * 2 * n);
        std::lock_guard<std::mutex> hold(I_MixerLock);
        I_MixVoices(voices, 32, mix, n);
        I_RenderMusic(mix, n);
        I_ClampOutput(mix, out, n);
    }
    benchmark::DoNotOptimize(out[0]);
}

void BM_Mixer32Voices(benchmark::State &state) {
    Setup(false);
    for (auto _ : state) MixSecond();
    Teardown();
}
BENCHMARK(BM_Mixer32Voices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Mixer32VoicesAndMusic(benchmark::State &state) {
    Setup(true);
    if (!song) state.SkipWithError("no soundfont for the music");
    for (auto _ : state) MixSecond();
    Teardown();
}
BENCHMARK(BM_Mixer32VoicesAndMusic)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
