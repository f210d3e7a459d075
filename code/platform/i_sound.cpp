// i_sound: effect output on one SDL audio stream: sound lumps become samples, which play, change and
// stop on a fixed set of output channels; the music is mixed into the same stream.
#include "i_sound.h"

#include <SDL.h>

#include <vector>

#include "c_console.h"
#include "c_cvars.h"
#include "i_mixer.h"
#include "i_music.h"
#include "i_system.h"
#include "m_argv.h"
#include "w_wad.h"
#include "z_zone.h"

enum { MIXCHUNK = 1024 };  // frames mixed at a time

static bool soundstarted;                       // I_InitSound ran
static SDL_AudioDeviceID device;                // 0 without a device
static int outrate = 44100;                     // Hz of the stream
static bool noeffects;                          // -nosfx or -nosound: voices run but are not heard
static float mastervolume = 1.0f;               // of the effects
static std::vector<MixVoice> voices;            // the output channels; guarded by I_MixerLock
static std::vector<MixSample *> loadedsamples;  // every sample made, freed at close
static MixSample emptysample = {nullptr, 0, 1, 11025, 1, 0};
static CVar *snd_pitched, *snd_samplerate;

// The audio thread: voices, then music, into one buffer of the stream.
static void I_AudioCallback(void *, Uint8 *stream, int bytes) {
    int16_t *out = (int16_t *)stream;
    int frames = bytes / 4;
    int32_t mix[2 * MIXCHUNK];
    while (frames > 0) {
        int n = frames < MIXCHUNK ? frames : MIXCHUNK;
        memset(mix, 0, sizeof(int32_t) * 2 * n);
        {
            std::lock_guard<std::mutex> hold(I_MixerLock);
            if (noeffects) {
                int32_t scratch[2 * MIXCHUNK];
                I_MixVoices(voices.data(), (int)voices.size(), scratch, n);
            } else {
                I_MixVoices(voices.data(), (int)voices.size(), mix, n);
            }
            I_RenderMusic(mix, n);
        }
        I_ClampOutput(mix, out, n);
        out += 2 * n;
        frames -= n;
    }
}

static void I_NoDevice(const char *why) {
    C_Print(PRINT_HIGH, "I_InitSound: %s; the game goes on without sound\n", why);
}

void I_InitSound() {
    if (soundstarted) return;
    soundstarted = true;
    I_InitMusic();
    noeffects = M_FindArg("-nosfx") || M_FindArg("-nosound");
    C_Print(PRINT_HIGH, "I_InitSound: Initializing SDL audio\n");
    if (Headless || M_FindArg("-nosound")) {
        I_NoDevice(Headless ? "no audio device with -headless" : "no audio device with -nosound");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        char why[300];
        snprintf(why, sizeof(why), "audio could not start (%s)", SDL_GetError());
        I_NoDevice(why);
        return;
    }
    int rate = (int)C_CachedValue(&snd_samplerate, "snd_samplerate", 44100);
    SDL_AudioSpec want = {}, have = {};
    want.freq = rate >= 8000 && rate <= 192000 ? rate : 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = I_AudioCallback;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device) {
        char why[300];
        snprintf(why, sizeof(why), "no audio device could be opened (%s)", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        I_NoDevice(why);
        return;
    }
    outrate = have.freq;
    I_OpenSynth(outrate);
    I_AtExit(I_CloseSound);
    SDL_PauseAudioDevice(device, 0);
    C_Print(PRINT_HIGH, "I_InitSound: sound module ready\n");
}

void I_OpenChannels(int n) {
    std::lock_guard<std::mutex> hold(I_MixerLock);
    voices.assign(n > 0 ? n : 0, MixVoice{});
}

void I_SetEffectsVolume(float master) { mastervolume = master; }

void I_LoadSoundData(SoundRecord *sound) {
    int emptylump = W_CheckNumForName("dsempty");
    int lump = sound->lumpnum >= 0 ? sound->lumpnum : emptylump;
    MixSample *sample = nullptr;
    // A broken lump is replaced by "dsempty" once; a broken or missing "dsempty" by silence.
    while (lump >= 0 && !sample) {
        int length = W_LumpLength(lump);
        if (length > 0) {
            sample = I_DecodeSound((const byte *)W_CacheLumpNum(lump, PU_CACHE), length, sound->name);
            if (sample) break;
        }
        lump = lump == emptylump ? -1 : emptylump;
    }
    if (sample) {
        loadedsamples.push_back(sample);
        sound->lumpnum = lump;
    } else {
        sample = &emptysample;
    }
    sound->data = sample;
    sound->rate = sample->rate;
    sound->size = sample->size;
    sound->length = (int)((int64_t)sample->count * 1000 / sample->rate);
}

static bool I_ValidHandle(int handle) { return handle >= 1 && handle <= (int)voices.size(); }

int I_PlaySample(SoundRecord *sound, int volume, int separation, int pitch, int channel, bool looping) {
    if (!sound->data) I_LoadSoundData(sound);
    const MixSample *sample = (const MixSample *)sound->data;
    bool pitched = C_CachedValue(&snd_pitched, "snd_pitched") != 0;
    std::lock_guard<std::mutex> hold(I_MixerLock);
    if (channel < 0 || channel >= (int)voices.size()) return channel + 1;
    // Without a device nothing plays: the sample is over as soon as it starts.
    I_StartVoice(&voices[channel], device ? sample : nullptr, I_MixVolume(volume, mastervolume),
                 I_MixPanning(separation), I_MixRate(sound->rate, pitch, pitched), outrate, looping);
    return channel + 1;
}

void I_AdjustSample(int handle, int volume, int separation, int pitch) {
    bool pitched = C_CachedValue(&snd_pitched, "snd_pitched") != 0;
    std::lock_guard<std::mutex> hold(I_MixerLock);
    if (!I_ValidHandle(handle) || !voices[handle - 1].sample) return;
    MixVoice *v = &voices[handle - 1];
    v->volume = I_MixVolume(volume, mastervolume);
    v->panning = I_MixPanning(separation);
    I_SetVoiceRate(v, I_MixRate(v->sample->rate, pitch, pitched), outrate);
}

void I_StopSample(int handle) {
    std::lock_guard<std::mutex> hold(I_MixerLock);
    if (I_ValidHandle(handle)) voices[handle - 1].sample = nullptr;
}

bool I_SampleIsPlaying(int handle) {
    std::lock_guard<std::mutex> hold(I_MixerLock);
    return I_ValidHandle(handle) && voices[handle - 1].sample;
}

void I_CloseSound() {
    if (device) {
        SDL_CloseAudioDevice(device);  // returns once the audio thread has left the callback
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    I_CloseMusic();
    {
        std::lock_guard<std::mutex> hold(I_MixerLock);
        voices.clear();
    }
    for (MixSample *s : loadedsamples) I_FreeSample(s);
    loadedsamples.clear();
}

void I_ResetSound() {
    I_CloseSound();
    soundstarted = noeffects = false;
    mastervolume = 1.0f;
    outrate = 44100;
}
