// i_mixer: what the audio thread mixes (effect voices from decoded samples, then the music) and the
// decoding of sound lumps; all of it works without an audio device.
#include "i_mixer.h"

#include <cstdlib>
#include <cstring>

#include "i_system.h"
#include "m_alloc.h"

// Turns sound lumps into 16-bit samples and mixes the voices that play them into a 32-bit stereo
// sum. I_DecodeSound picks a decoder by the lump's first bytes, and both decoders end in
// I_NewSample, whose result belongs to the caller until I_FreeSample. I_StartVoice points a voice
// at a sample without copying it, I_MixVoices adds the playing voices to the sum, and
// I_ClampOutput narrows the finished sum. Nothing here takes I_MixerLock itself, so whoever
// changes or mixes shared voices must already hold it.
std::mutex I_MixerLock;

static uint32_t I_Little32(const byte *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
static int I_Little16(const byte *p) { return p[0] | p[1] << 8; }

// Bytes of one frame and channels of each sample type.
static const int framebytes[5] = {0, 1, 2, 2, 4};
static const int typechannels[5] = {0, 1, 1, 2, 2};

// Copies count frames of the given type into a sample of its own.
static MixSample *I_NewSample(const byte *data, int count, int type, int rate) {
    MixSample *s = (MixSample *)M_Calloc(1, sizeof(MixSample));
    int values = count * typechannels[type];
    s->frames = (int16_t *)M_Alloc(sizeof(int16_t) * (values ? values : 1));
    bool sixteen = type == 2 || type == 4;
    // Unsigned 8-bit values are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    for (int i = 0; i < values; i++)
        s->frames[i] = sixteen ? (int16_t)I_Little16(data + 2 * i) : (int16_t)((data[i] - 128) * 256);
    s->count = count;
    s->channels = typechannels[type];
    s->rate = rate ? rate : 11025;
    s->type = type;
    s->size = count * framebytes[type];
    return s;
}

// The classic lump: format, rate, sample count, then unsigned 8-bit mono samples.
static MixSample *I_DecodeClassic(const byte *data, size_t length, const char *name) {
    if (length < 8) {
        I_Print("%s: lump is too short\n", name);
        return nullptr;
    }
    uint32_t declared = I_Little32(data + 4);
    size_t available = length - 8;
    // A truncated lump still plays what it has: with 1000 samples declared in a lump of 508 bytes,
    // 500 are reported missing and 500 are decoded.
    if (available < declared) I_Print("%s is missing %lld bytes\n", name, (long long)(declared - available));
    size_t count = declared < available ? declared : available;
    return I_NewSample(data + 8, (int)count, 1, I_Little16(data + 2));
}

// A RIFF WAVE file with a PCM "fmt " chunk before its "data" chunk.
static MixSample *I_DecodeWave(const byte *data, size_t length, const char *name) {
    // Worked out in 64 bits, since 8 plus a size near 2^32 would wrap and pass the length test.
    uint64_t riffend = length >= 8 ? 8 + (uint64_t)I_Little32(data + 4) : 0;
    if (length < 12 || length < riffend) {
        I_Print("%s: lump is too short\n", name);
        return nullptr;
    }
    if (memcmp(data + 8, "WAVE", 4)) {
        I_Print("%s: not a WAVE file\n", name);
        return nullptr;
    }
    enum { NOFMT, SHORTFMT, GOODFMT } fmt = NOFMT;
    unsigned tag = 0;
    int channels = 0, rate = 0, blockalign = 0;
    const byte *samples = nullptr;
    size_t datasize = 0;
    for (uint64_t pos = 12; pos + 8 <= riffend;) {
        const byte *chunk = data + pos;
        uint32_t size = I_Little32(chunk + 4);
        pos += 8;
        // pos is at most riffend here, so the subtraction cannot wrap, and a size that passes
        // keeps the chunk's body inside the lump.
        if (size > riffend - pos) {
            I_Print("%s: lump is too short\n", name);
            return nullptr;
        }
        if (!memcmp(chunk, "fmt ", 4)) {
            fmt = size < 16 ? SHORTFMT : GOODFMT;
            if (fmt == GOODFMT) {
                tag = I_Little16(chunk + 8);
                channels = I_Little16(chunk + 10);
                rate = (int)(I_Little32(chunk + 12) & 0x7FFFFFFF);
                blockalign = I_Little16(chunk + 20);
            }
        } else if (!memcmp(chunk, "data", 4)) {
            samples = chunk + 8;
            datasize = size;
            break;
        }
        pos += size;
    }
    if (!samples) {
        I_Print("%s: no data chunk\n", name);
        return nullptr;
    }
    if (fmt == NOFMT) {
        I_Print("%s: no fmt chunk\n", name);
        return nullptr;
    }
    if (fmt == SHORTFMT) {
        I_Print("%s: fmt chunk too short\n", name);
        return nullptr;
    }
    if (tag != 1) {
        I_Print("%s: unknown format %u\n", name, tag);
        return nullptr;
    }
    if (channels == 0) {
        I_Print("%s: no channels\n", name);
        return nullptr;
    }
    if (channels >= 3) {
        I_Print("%s: too many channels\n", name);
        return nullptr;
    }
    if (blockalign != 1 && blockalign != 2 && blockalign != 4) {
        I_Print("%s: bad blockalign (%d)\n", name, blockalign);
        return nullptr;
    }
    // The channel count decides first: mono with a block align of 2 is type 2, stereo with the
    // same block align is type 3.
    int type = channels == 1 ? (blockalign == 1 ? 1 : 2) : (blockalign == 2 ? 3 : 4);
    // Whole frames of the sample type, so that a block align that disagrees with the channel count
    // never reads past the chunk.
    size_t count = datasize / framebytes[type];
    // Keeps count times two channels within an int in I_NewSample: 0x3FFFFFFF frames make
    // 0x7FFFFFFE values.
    if (count > 0x7FFFFFFF / 2) count = 0x7FFFFFFF / 2;
    return I_NewSample(samples, (int)count, type, rate);
}

MixSample *I_DecodeSound(const byte *data, size_t length, const char *name) {
    if (length >= 4 && !memcmp(data, "RIFF", 4)) return I_DecodeWave(data, length, name);
    return I_DecodeClassic(data, length, name);
}

// A voice still pointing at the sample would go on reading freed frames, so such voices must be
// stopped first.
void I_FreeSample(MixSample *sample) {
    if (!sample) return;
    free(sample->frames);
    free(sample);
}

int I_MixVolume(int volume, float master) {
    // 100 at a master of 0.5 gives 50, then 12; 254 at 1.0 gives 63, so 64 takes a master volume
    // above 1.
    int v = (int)(volume * master) / 4;
    return v < 0 ? 0 : v > 64 ? 64 : v;
}

int I_MixPanning(int separation) {
    if (separation < 0) return MIX_SURROUND;
    // Separation 0 gives -64, 128 gives 0 and 255 gives 63; MIX_SURROUND lies outside this range
    // and cannot be mistaken for a side.
    int p = (separation - 128) / 2;
    return p < -64 ? -64 : p > 64 ? 64 : p;
}

// A sound file may declare any rate up to 2^31 - 1: the pitched rate is worked out wide and kept
// within an int.
int I_MixRate(int rate, int pitch, bool pitched) {
    if (!pitched) return rate;
    int64_t r = (int64_t)pitch * rate >> 7;
    return r > INT32_MAX ? INT32_MAX : (int)r;
}

void I_SetVoiceRate(MixVoice *voice, int rate, int outrate) {
    // 11025 Hz into 44100 Hz gives 0x40000000, a quarter frame for each output frame. The position
    // is left alone, so the rate can change while the voice plays.
    voice->step = rate > 0 && outrate > 0 ? ((uint64_t)rate << 32) / (uint64_t)outrate : 0;
}

void I_StartVoice(MixVoice *voice, const MixSample *sample, int volume, int panning, int rate, int outrate,
                  bool looping) {
    // An empty sample leaves the voice idle: I_MixVoice relies on at least one frame, both to read
    // frame 0 and to divide by end.
    voice->sample = sample && sample->count > 0 ? sample : nullptr;
    voice->position = 0;
    voice->volume = volume;
    voice->panning = panning;
    voice->looping = looping;
    I_SetVoiceRate(voice, rate, outrate);
}

// Gains of the two sides in 1/4096: volume times the side's share of 64.
static void I_VoiceGains(const MixVoice *v, int *left, int *right) {
    // Volume 64 on an undiminished side gives 4096, which is unity; panning 32 halves the left
    // side to 2048 and leaves the right at 4096.
    if (v->panning == MIX_SURROUND) {
        *left = v->volume * 64;
        *right = -v->volume * 64;
        return;
    }
    *left = v->volume * (v->panning > 0 ? 64 - v->panning : 64);
    *right = v->volume * (v->panning < 0 ? 64 + v->panning : 64);
}

static void I_MixVoice(MixVoice *v, int32_t *out, int frames) {
    const MixSample *s = v->sample;
    const uint64_t end = (uint64_t)s->count << 32;
    const int stride = s->channels, right = s->channels - 1;
    int lgain, rgain;
    I_VoiceGains(v, &lgain, &rgain);
    for (int f = 0; f < frames; f++) {
        uint32_t index = (uint32_t)(v->position >> 32);
        int frac = (int)(v->position >> 16 & 0xFFFF);
        // The last frame blends towards frame 0 in a loop and towards itself otherwise, so nothing
        // past the sample is read.
        uint32_t next = index + 1 < (uint32_t)s->count ? index + 1 : v->looping ? 0 : index;
        const int16_t *a = s->frames + index * stride, *b = s->frames + next * stride;
        int l = a[0] + ((b[0] - a[0]) * frac >> 16);
        int r = a[right] + ((b[right] - a[right]) * frac >> 16);
        out[2 * f] += l * lgain >> 12;
        out[2 * f + 1] += r * rgain >> 12;
        v->position += v->step;
        if (v->position >= end) {
            if (!v->looping) {
                v->sample = nullptr;
                return;
            }
            // The overshoot is kept so that a loop does not drift: with 100 frames, position
            // 100.25 becomes 0.25.
            v->position %= end;
        }
    }
}

void I_MixVoices(MixVoice *voices, int count, int32_t *out, int frames) {
    for (int i = 0; i < count; i++)
        if (voices[i].sample) I_MixVoice(&voices[i], out, frames);
}

// Limiting waits until everything is summed, so opposite peaks can cancel first: 40000 and -20000
// give 20000, while 40000 alone gives 32767.
void I_ClampOutput(const int32_t *in, int16_t *out, int frames) {
    for (int i = 0; i < 2 * frames; i++)
        out[i] = (int16_t)(in[i] < -32768 ? -32768 : in[i] > 32767 ? 32767 : in[i]);
}
