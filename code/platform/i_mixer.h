// i_mixer: what the audio thread mixes (effect voices from decoded samples, then the music) and the
// decoding of sound lumps; all of it works without an audio device.
#pragma once
#include <mutex>

#include "m_types.h"

// A decoded sound: signed 16-bit frames of one or two interleaved channels.
struct MixSample {
    int16_t *frames;
    int count;     // frames
    int channels;  // 1 or 2
    int rate;      // Hz
    int type;  // as the lump gave it: 1 unsigned 8-bit mono, 2 16-bit mono, 3 8-bit stereo, 4 16-bit stereo
    int size;  // bytes of sample data taken from the lump
};

#define MIX_SURROUND 128  // the panning of a surround voice: full volume, the right side inverted

// One output channel. The position and step are frames in 32.32 fixed point.
struct MixVoice {
    const MixSample *sample;  // null while idle
    uint64_t position, step;
    int volume;   // 0..64
    int panning;  // -64 left .. 64 right, or MIX_SURROUND
    bool looping;
};

// Held by the audio thread while it mixes; the game thread holds it to hand over every change of
// voices and songs.
extern std::mutex I_MixerLock;

// Decoding: a classic sound lump or a PCM WAVE file. Null after printing what is wrong, naming
// the sound.
MixSample *I_DecodeSound(const byte *data, size_t length, const char *name);
void I_FreeSample(MixSample *sample);

// The numbers of a voice from those of the sound layer.
int I_MixVolume(int volume, float master);  // volume 0..254 times the master volume, / 4, 0..64
int I_MixPanning(int separation);           // 0..255 centred on 128, or -1 for surround
int I_MixRate(int rate, int pitch, bool pitched);

void I_StartVoice(MixVoice *voice, const MixSample *sample, int volume, int panning, int rate, int outrate,
                  bool looping);
void I_SetVoiceRate(MixVoice *voice, int rate, int outrate);
// Adds the next frames of every playing voice into out (interleaved stereo); a voice that reaches
// the end of its sample without looping becomes idle.
void I_MixVoices(MixVoice *voices, int count, int32_t *out, int frames);
void I_ClampOutput(const int32_t *in, int16_t *out, int frames);  // to signed 16-bit stereo

// Music (i_music), with I_MixerLock held: the synthesiser and module player render into the mix.
bool I_OpenSynth(int outrate);  // after the device opened; false without MIDI music
void I_RenderMusic(int32_t *out, int frames);
void I_CloseMusic();  // after the device closed: stops the song and frees the synthesiser
