// Sound output: sound and WAVE lumps decoded, the mixer's volume, panning, pitch and looping on
// synthetic samples, the fall-back to "dsempty", and real runs of the program on SDL's disk audio
// driver (effects and level music in the written stream; no device with -headless or -nosound).
#include <gtest/gtest.h>
#include <SDL.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "i_sound.h"
#include "platform/i_mixer.h"
#include "s_sound.h"
#include "test_support.h"
#include "wad_writer.h"
#include "w_wad.h"

namespace {

// Builds sound lumps byte by byte and checks the decoder's frames and its exact messages, then
// feeds hand-made samples to the mixer, where the expected numbers can be worked out on paper. A
// voice carries its position from one mix call to the next, so the order of the calls within a
// mixer test matters. The last group looks at sound from outside: the audio is written to a file,
// read back as 16-bit values and judged by its loudness over a window. That file is read only
// after the sound code has closed it or the program has ended.
typedef std::vector<uint8_t> Bytes;

// Lays out the eight-byte header (the number 3, the rate, the 32-bit sample count) and then the
// samples. The declared count is a separate argument so that it can disagree with the bytes that
// follow, as in a lump that declares 1000 samples and holds 900.
Bytes Classic(int rate, int declared, const Bytes &samples) {
    Bytes b;
    PutLE16(b, 3);
    PutLE16(b, rate);
    PutLE32(b, declared);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

// A RIFF WAVE of the given chunks, each an identifier and its bytes.
Bytes Riff(const std::vector<std::pair<std::string, Bytes>> &chunks) {
    // The size field written below counts "WAVE" and the chunks but not the first eight bytes, so
    // a 48-byte lump declares 40. No pad byte follows a chunk, so chunk data should keep an even
    // length, as RIFF aligns chunks to two bytes.
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const auto &[id, data] : chunks) {
        body.insert(body.end(), id.begin(), id.end());
        PutLE32(body, (int32_t)data.size());
        body.insert(body.end(), data.begin(), data.end());
    }
    Bytes b = {'R', 'I', 'F', 'F'};
    PutLE32(b, (int32_t)body.size());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The byte rate and the bits per sample are derived from the block align, so a bad block align
// gives a consistently bad header.
Bytes Fmt(int tag, int channels, int rate, int blockalign, int size = 16) {
    Bytes f;
    PutLE16(f, tag);
    PutLE16(f, channels);
    PutLE32(f, rate);
    PutLE32(f, rate * blockalign);
    PutLE16(f, blockalign);
    // Two channels with a block align of 4 give 16 bits. Zero channels is a case under test, so
    // the divisor falls back to 1 instead of dividing by zero.
    PutLE16(f, blockalign * 8 / (channels ? channels : 1));
    // A size below 16 cuts fields off the end: 14 drops the bits per sample. A larger one would
    // append zeros.
    f.resize(size);
    return f;
}

// The caller owns the sample and hands it to I_FreeSample; it is null when the lump was refused.
struct Decoded {
    MixSample *sample;
    std::string output;
};

// Capturing starts just before the decoder runs, so the output holds its messages alone. They
// begin with the given name, which lets a test tell who is being reported.
Decoded Decode(const Bytes &lump, const char *name = "dstest") {
    CaptureOutput();
    MixSample *s = I_DecodeSound(lump.data(), lump.size(), name);
    return {s, CapturedOutput()};
}

// Copies count * channels values, since count is in frames: a stereo sample of 2 frames gives 4
// values, left and right in turn.
std::vector<int> Frames(const MixSample *s) {
    return std::vector<int>(s->frames, s->frames + s->count * s->channels);
}

// A mono sample of 16-bit values at the given rate.
MixSample Synthetic(std::vector<int16_t> &values, int rate = 44100, int channels = 1) {
    return {values.data(), (int)values.size() / channels, channels, rate, channels == 1 ? 2 : 4, 0};
}

// The buffer starts at zero because the mixer adds each voice to what is already there. The result
// holds a left and a right value per frame, and the voices are left advanced by that many frames.
std::vector<int> Mix(MixVoice *voices, int count, int frames) {
    std::vector<int32_t> out(2 * frames, 0);
    I_MixVoices(voices, count, out.data(), frames);
    return std::vector<int>(out.begin(), out.end());
}

}  // namespace

TEST(SoundLumps, ClassicLumpsAreUnsigned8BitMonoAtTheirRate) {
    Decoded d = Decode(Classic(0, 4, {0x80, 0xFF, 0x00, 0xC0}));
    ASSERT_NE(d.sample, nullptr);
    EXPECT_EQ(d.output, "");
    EXPECT_EQ(d.sample->rate, 11025);  // 0 means 11025
    EXPECT_EQ(d.sample->type, 1);
    EXPECT_EQ(d.sample->size, 4);
    // A byte b becomes (b - 128) * 256: 0x80 is the zero line, 0xFF gives 127 * 256 = 32512, 0x00
    // gives -32768 and 0xC0 gives 64 * 256 = 16384.
    EXPECT_EQ(Frames(d.sample), (std::vector<int>{0, 32512, -32768, 16384}));
    I_FreeSample(d.sample);
}

TEST(SoundLumps, AClassicLumpShortOfItsDeclaredLengthPlaysWhatItHas) {
    // The header promises 1000 samples and 900 follow, so the decoder reports the 100 missing
    // bytes and still returns a sample, with the count cut to what is there.
    Decoded d = Decode(Classic(22050, 1000, Bytes(900, 0x90)), "dspistol");
    ASSERT_NE(d.sample, nullptr);
    EXPECT_EQ(d.output, "dspistol is missing 100 bytes\n");
    EXPECT_EQ(d.sample->count, 900);
    EXPECT_EQ(d.sample->rate, 22050);
    I_FreeSample(d.sample);
}

TEST(SoundLumps, WaveTypesFollowChannelsAndBlockAlign) {
    // The same eight bytes are read in every layout. As 16-bit little-endian values they are
    // 0x4000, 0xC000, 0x0010 and 0xFFF0, that is 16384, -16384, 16 and -16; as 8-bit values each
    // goes through (b - 128) * 256, so 0x10 gives -28672.
    Bytes data = {0x00, 0x40, 0x00, 0xC0, 0x10, 0x00, 0xF0, 0xFF};
    // Types 1 and 3 are 8-bit mono and stereo, 2 and 4 the 16-bit ones. The count comes from the
    // frame size of the chosen type, not from the declared block align: mono with a block align of
    // 4 still has 2-byte frames, so 8 bytes make 4 frames.
    struct Case {
        int channels, blockalign, type, count;
        std::vector<int> frames;
    } cases[] = {
        {1, 1, 1, 8, {-32768, -16384, -32768, 16384, -28672, -32768, 28672, 32512}},
        {1, 2, 2, 4, {16384, -16384, 16, -16}},
        {1, 4, 2, 4, {16384, -16384, 16, -16}},
        {2, 2, 3, 4, {-32768, -16384, -32768, 16384, -28672, -32768, 28672, 32512}},
        {2, 4, 4, 2, {16384, -16384, 16, -16}},
        {2, 1, 4, 2, {16384, -16384, 16, -16}},  // frames of 4 bytes, never past the chunk
    };
    for (const Case &c : cases) {
        Decoded d = Decode(Riff({{"fmt ", Fmt(1, c.channels, 8000, c.blockalign)}, {"data", data}}));
        ASSERT_NE(d.sample, nullptr) << c.channels << " " << c.blockalign;
        EXPECT_EQ(d.sample->type, c.type) << c.channels << " " << c.blockalign;
        EXPECT_EQ(d.sample->count, c.count) << c.channels << " " << c.blockalign;
        EXPECT_EQ(d.sample->rate, 8000);
        EXPECT_EQ(Frames(d.sample), c.frames) << c.channels << " " << c.blockalign;
        I_FreeSample(d.sample);
    }
}

TEST(SoundLumps, BadLumpsAreReportedAsATable) {
    Bytes data = {1, 2, 3, 4};
    Bytes good = Riff({{"fmt ", Fmt(1, 1, 11025, 1)}, {"data", data}});
    // Only the last byte goes; the size in the RIFF header still counts it, so the lump is one
    // byte shorter than it claims.
    Bytes cut = good;
    cut.pop_back();
    Bytes form = good;
    // Offset 8 is the first letter of "WAVE", after the "RIFF" identifier and its four-byte size.
    form[8] = 'X';
    Bytes chunkpast = good;
    // The last four bytes are the data and the four before them its size, so this is the low byte
    // of that size.
    chunkpast[good.size() - 8] = 99;  // the data chunk claims 99 bytes
    // Each lump has one defect, so the expected message shows which check caught it. The classic
    // header stops after 5 of its 8 bytes, and the RIFF header after 6.
    struct Case {
        const char *what;
        Bytes lump;
        const char *message;
    } cases[] = {
        {"classic header cut short", Bytes{3, 0, 0x11, 0x2B, 4}, "dstest: lump is too short\n"},
        {"RIFF shorter than its size", cut, "dstest: lump is too short\n"},
        {"RIFF header cut short", Bytes{'R', 'I', 'F', 'F', 4, 0}, "dstest: lump is too short\n"},
        {"not WAVE", form, "dstest: not a WAVE file\n"},
        {"chunk past the RIFF", chunkpast, "dstest: lump is too short\n"},
        {"data before fmt", Riff({{"data", data}, {"fmt ", Fmt(1, 1, 11025, 1)}}), "dstest: no fmt chunk\n"},
        {"no data chunk", Riff({{"fmt ", Fmt(1, 1, 11025, 1)}}), "dstest: no data chunk\n"},
        {"fmt of 14 bytes", Riff({{"fmt ", Fmt(1, 1, 11025, 1, 14)}, {"data", data}}),
         "dstest: fmt chunk too short\n"},
        {"ADPCM", Riff({{"fmt ", Fmt(2, 1, 11025, 1)}, {"data", data}}), "dstest: unknown format 2\n"},
        {"no channels", Riff({{"fmt ", Fmt(1, 0, 11025, 1)}, {"data", data}}), "dstest: no channels\n"},
        {"three channels", Riff({{"fmt ", Fmt(1, 3, 11025, 3)}, {"data", data}}),
         "dstest: too many channels\n"},
        {"block align 3", Riff({{"fmt ", Fmt(1, 1, 11025, 3)}, {"data", data}}),
         "dstest: bad blockalign (3)\n"},
    };
    for (const Case &c : cases) {
        Decoded d = Decode(c.lump);
        EXPECT_EQ(d.sample, nullptr) << c.what;
        EXPECT_EQ(d.output, c.message) << c.what;
        // When the case passes this is a call with null, which I_FreeSample has to accept. The
        // checks above do not stop the loop, so a sample decoded by mistake is released too.
        I_FreeSample(d.sample);
    }
}

TEST(SoundLumps, ABrokenLumpPlaysDsemptyAndABrokenDsemptyPlaysSilence) {
    std::string dir = MakeTempDir();
    WadWriter wad;
    // DSEMPTY is readable in this file. DSBAD has a RIFF header with the wrong form, DSZERO has no
    // bytes and DSNONE is not added at all, which gives three different ways to reach the
    // fall-back.
    wad.add("DSEMPTY", Classic(11025, 4, {0x80, 0x80, 0x80, 0x80}));
    wad.add("DSBAD", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '});
    wad.add("DSGOOD", Classic(22050, 2205, Bytes(2205, 0xA0)));
    wad.add("DSZERO");
    ASSERT_TRUE(wad.write(dir + "/s.wad"));
    WadWriter broken;
    broken.add("DSEMPTY", Bytes{1});
    broken.add("DSBAD", Bytes{1});
    ASSERT_TRUE(broken.write(dir + "/b.wad"));

    ASSERT_TRUE(StartEngine({.files = {dir + "/s.wad"}}));
    int empty = W_CheckNumForName("DSEMPTY");
    // The length is in milliseconds: 2205 samples at 22050 Hz last 100, while the 4 samples of
    // DSEMPTY at 11025 Hz last about 0.36 and round down to 0. Only the lump with unreadable
    // contents prints a message; an empty or absent one falls back silently.
    struct Case {
        const char *lump;
        int lumpnum, length, rate, size;
        const char *output;
    } cases[] = {
        {"DSGOOD", W_CheckNumForName("DSGOOD"), 100, 22050, 2205, ""},
        {"DSBAD", empty, 0, 11025, 4, "bad: not a WAVE file\n"},
        {"DSZERO", empty, 0, 11025, 4, ""},
        {"DSNONE", empty, 0, 11025, 4, ""},
    };
    for (const Case &c : cases) {
        SoundRecord r = {};
        snprintf(r.name, sizeof(r.name), "bad");
        r.lumpnum = W_CheckNumForName(c.lump);
        r.link = -1;
        CaptureOutput();
        I_LoadSoundData(&r);
        EXPECT_EQ(CapturedOutput(), c.output) << c.lump;
        ASSERT_NE(r.data, nullptr) << c.lump;
        // After a fall-back the record names the DSEMPTY lump instead of the one it asked for.
        EXPECT_EQ(r.lumpnum, c.lumpnum) << c.lump;
        EXPECT_EQ(r.length, c.length) << c.lump;
        EXPECT_EQ(r.rate, c.rate) << c.lump;
        EXPECT_EQ(r.size, c.size) << c.lump;
    }

    ASSERT_TRUE(StartEngine({.files = {dir + "/b.wad"}}));
    SoundRecord r = {};
    snprintf(r.name, sizeof(r.name), "bad");
    r.lumpnum = W_CheckNumForName("DSBAD");
    r.link = -1;
    CaptureOutput();
    I_LoadSoundData(&r);
    // The first message is for DSBAD and the second for DSEMPTY, which is just as short here. Both
    // carry the record's own name. The data is still not null afterwards: it is a sample with no
    // frames, so callers need no special case.
    EXPECT_EQ(CapturedOutput(), "bad: lump is too short\nbad: lump is too short\n");
    ASSERT_NE(r.data, nullptr);
    EXPECT_EQ(((const MixSample *)r.data)->count, 0);
    EXPECT_EQ(r.length, 0);
}

TEST(Mixer, VolumePanningAndRateFollowTheSoundLayersNumbers) {
    // The volume is value * scale / 4, rounded down and held within 0 to 64: 254 gives 63, 200 at
    // half scale gives 25, and 254 * 1.2 / 4 = 76 is cut to 64.
    EXPECT_EQ(I_MixVolume(254, 1.0f), 63);
    EXPECT_EQ(I_MixVolume(200, 0.5f), 25);
    EXPECT_EQ(I_MixVolume(254, 1.2f), 64);
    EXPECT_EQ(I_MixVolume(-8, 1.0f), 0);
    // The panning is (value - 128) / 2, so 32 gives -48 and 255 gives 63. The value -1 lies
    // outside the scale and selects surround.
    EXPECT_EQ(I_MixPanning(128), 0);
    EXPECT_EQ(I_MixPanning(32), -48);
    EXPECT_EQ(I_MixPanning(255), 63);
    EXPECT_EQ(I_MixPanning(0), -64);
    EXPECT_EQ(I_MixPanning(-1), MIX_SURROUND);
    // The pitch is a factor of pitch / 128 and counts only when the flag is set: 11025 * 144 / 128
    // = 12403.
    EXPECT_EQ(I_MixRate(11025, 144, false), 11025);
    EXPECT_EQ(I_MixRate(11025, 144, true), 12403);
    EXPECT_EQ(I_MixRate(11025, 128, true), 11025);
    EXPECT_EQ(I_MixRate(0x7FFFFFFF, 255, true), 0x7FFFFFFF);  // the highest rate a WAVE can declare
    // The product 20000000 * 200 is 4000000000, more than a signed 32-bit integer holds, so the
    // multiplication must be done in a wider type. The case above checks that a result beyond the
    // range stops at the largest integer.
    EXPECT_EQ(I_MixRate(20000000, 200, true), 31250000);
}

TEST(Mixer, VolumeAndPanningScaleEachSideExactly) {
    std::vector<int16_t> values = {16384, 16384};
    MixSample s = Synthetic(values);
    // Volume 64 is full. Panning lowers only the far side, by (64 - |panning|) / 64: at -32 the
    // left stays 16384 and the right is halved to 8192. Surround keeps both sides at full strength
    // and negates the right one.
    struct Case {
        int volume, panning, left, right;
    } cases[] = {
        {64, 0, 16384, 16384},
        {32, 0, 8192, 8192},
        {64, -32, 16384, 8192},
        {64, 32, 8192, 16384},
        {64, -64, 16384, 0},
        {16, 64, 0, 4096},
        {64, MIX_SURROUND, 16384, -16384},
        {0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        MixVoice v = {};
        I_StartVoice(&v, &s, c.volume, c.panning, 44100, 44100, false);
        EXPECT_EQ(Mix(&v, 1, 1), (std::vector<int>{c.left, c.right})) << c.volume << " " << c.panning;
    }
}

TEST(Mixer, StereoSamplesKeepTheirSides) {
    std::vector<int16_t> values = {1000, -2000, 3000, -4000};
    MixSample s = Synthetic(values, 44100, 2);
    MixVoice v = {};
    I_StartVoice(&v, &s, 64, 0, 44100, 44100, false);
    // Two frames are in the sample and three are asked for: the third stays silent, and the voice
    // gives up its sample to show that it has ended.
    EXPECT_EQ(Mix(&v, 1, 3), (std::vector<int>{1000, -2000, 3000, -4000, 0, 0}));
    EXPECT_EQ(v.sample, nullptr);
}

TEST(Mixer, APitchIsARateChangeWithLinearSteps) {
    std::vector<int16_t> values = {0, 1000, -1000};
    MixSample s = Synthetic(values, 22050);
    MixVoice v = {};
    // Half the output rate: every frame twice, the second halfway to the next.
    I_StartVoice(&v, &s, 64, 0, 22050, 44100, false);
    std::vector<int> out = Mix(&v, 1, 7);
    // The position moves by half a frame, through 0, 0.5, 1, 1.5, 2 and 2.5. Halfway from 0 to
    // 1000 is 500 and halfway from 1000 to -1000 is 0. At 2.5 there is no next frame, so the last
    // one is held; at 3 the voice ends.
    EXPECT_EQ(out, (std::vector<int>{0, 0, 500, 500, 1000, 1000, 0, 0, -1000, -1000, -1000, -1000, 0, 0}));
    EXPECT_EQ(v.sample, nullptr);
    // Twice the output rate skips every other frame.
    std::vector<int16_t> ramp = {0, 10, 20, 30, 40, 50};
    MixSample r = Synthetic(ramp);
    I_StartVoice(&v, &r, 64, 0, 88200, 44100, false);
    EXPECT_EQ(Mix(&v, 1, 4), (std::vector<int>{0, 0, 20, 20, 40, 40, 0, 0}));
}

TEST(Mixer, LoopingVoicesWrapAndOthersEnd) {
    std::vector<int16_t> values = {100, 200, 300};
    MixSample s = Synthetic(values);
    MixVoice voices[2] = {};
    I_StartVoice(&voices[0], &s, 64, -64, 44100, 44100, true);
    I_StartVoice(&voices[1], &s, 64, 64, 44100, 44100, false);
    // The looping voice is panned fully left and the other fully right, so each can be read on its
    // own side. After three frames the right side falls silent while the left starts again at 100.
    EXPECT_EQ(Mix(voices, 2, 5), (std::vector<int>{100, 100, 200, 200, 300, 300, 100, 0, 200, 0}));
    EXPECT_NE(voices[0].sample, nullptr);
    EXPECT_EQ(voices[1].sample, nullptr);
    // Adjusting the rate of a looping voice keeps it where it is.
    I_SetVoiceRate(&voices[0], 88200, 44100);
    // Five frames left the voice at position 2. In steps of two it reads 300, wraps from 4 to 1
    // for 200, then from 3 to 0 for 100.
    EXPECT_EQ(Mix(voices, 1, 3), (std::vector<int>{300, 0, 200, 0, 100, 0}));
}

TEST(Mixer, TheOutputIsClampedToSixteenBits) {
    std::vector<int16_t> values = {30000, -30000};
    MixSample s = Synthetic(values);
    MixVoice voices[2] = {};
    for (MixVoice &v : voices) I_StartVoice(&v, &s, 64, 0, 44100, 44100, false);
    // The sums are kept in 32 bits, since two voices at 30000 make 60000. Only I_ClampOutput
    // brings them into the 16-bit range, after all voices have been added, so a sum cannot wrap
    // round to the other sign.
    std::vector<int32_t> mix(4, 0);
    I_MixVoices(voices, 2, mix.data(), 2);
    int16_t out[4];
    I_ClampOutput(mix.data(), out, 2);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{32767, 32767, -32768, -32768}));
}

TEST(Mixer, WithoutADeviceSamplesEndAsTheyStart) {
    ASSERT_TRUE(
        StartEngine({.headless = true, .commands = true, .cvars = true, .files = {DataPath("sample.wad")}}));
    CaptureOutput();
    I_InitSound();
    EXPECT_NE(CapturedOutput().find(
                  "I_InitSound: no audio device with -headless; the game goes on without sound\n"),
              std::string::npos);
    I_OpenChannels(8);
    SoundRecord r = {};
    snprintf(r.name, sizeof(r.name), "weapons/pistol");
    r.lumpnum = W_CheckNumForName("DSPISTOL");
    r.link = -1;
    // The handle is one more than the 3 passed in. It is returned even without a device, but the
    // sample already counts as finished. The length is filled in all the same, as the record
    // started with zero.
    EXPECT_EQ(I_PlaySample(&r, 127, 128, 128, 3, false), 4);
    EXPECT_FALSE(I_SampleIsPlaying(4));
    EXPECT_GT(r.length, 0);
}

namespace {

// Reads a stream the disk driver wrote: signed 16-bit stereo frames.
std::vector<int16_t> ReadStream(const std::string &path) {
    std::string bytes = ReadFile(path);
    // The size is in values, two to a frame. An odd last byte is left out, and the copy below
    // takes just the bytes that fit the vector.
    std::vector<int16_t> v(bytes.size() / 2);
    memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

// The bounds count values, not frames, so one second of stereo at 44100 Hz is 2 * 44100. An end
// past the stream is pulled back and an empty range gives 0, which would pass for silence; the
// callers therefore assert a minimum stream size first.
double Rms(const std::vector<int16_t> &v, size_t from, size_t to) {
    double e = 0;
    to = std::min(to, v.size());
    for (size_t i = from; i < to; i++) e += (double)v[i] * v[i];
    return to > from ? std::sqrt(e / (to - from)) : 0;
}

// Runs the program with a window on SDL's dummy video driver and the disk audio driver writing
// to stream; returns the output.
RunResult RunWithDiskAudio(const std::string &stream, const std::string &args, const char *driver = "disk") {
    std::string dir = MakeTempDir();
    // The configuration points autoexec at an empty file in the temporary directory, so the run
    // executes nothing but the commands in args.
    WriteFile(dir + "velka.cfg", "set autoexec \"" + dir + "autoexec.cfg\"\n");
    WriteFile(dir + "autoexec.cfg", "");
    // The shell splits args into words, so a path inside them needs its own quotes. The time limit
    // ends a run that hangs, and the error output joins the standard output so that messages from
    // both can be searched.
    std::string cmd = std::string("cd ") + VELKA_DATA_DIR +
                      " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" + driver + " SDL_DISKAUDIOFILE='" +
                      stream + "' timeout -s KILL 60 '" + VELKA_BINARY + "' -iwad sample.wad -config '" +
                      dir + "velka.cfg' " + args + " </dev/null 2>&1";
    RunResult r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    // An exit status exists only if the command ended normally; otherwise the status keeps its
    // initial value.
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

}  // namespace

TEST(AudioStream, TheDiskDriverRecordsAPlayedSampleUnlessEffectsAreOff) {
    struct Case {
        std::vector<std::string> args;
        bool heard;
    } cases[] = {{{"-nomusic"}, true}, {{"-nomusic", "-nosfx"}, false}};
    for (const Case &c : cases) {
        std::string stream = MakeTempDir() + "pistol.raw";
        // SDL reads these variables when audio starts, so they must be set before I_InitSound.
        // They are cleared again after the sound is closed, so the next test does not inherit
        // them.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", stream.c_str(), 1);
        ASSERT_TRUE(StartEngine(
            {.args = c.args, .commands = true, .cvars = true, .files = {DataPath("sample.wad")}}));
        CaptureOutput();
        I_InitSound();
        std::string out = CapturedOutput();
        ASSERT_NE(out.find("I_InitSound: sound module ready\n"), std::string::npos) << out;
        I_OpenChannels(8);
        I_SetEffectsVolume(1.0f);
        SoundRecord r = {};
        snprintf(r.name, sizeof(r.name), "weapons/pistol");
        r.lumpnum = W_CheckNumForName("DSPISTOL");
        r.link = -1;
        // Lets the device write silence first, so the start of the sample can be found in the
        // stream.
        SDL_Delay(200);
        int handle = I_PlaySample(&r, 254, 128, 128, 0, false);
        // This holds with -nosfx too: a muted sample still runs for its normal time, so code that
        // waits for its end behaves the same.
        EXPECT_TRUE(I_SampleIsPlaying(handle));
        // Waits at most 300 * 10 ms, so a sample that never ends fails the next check instead of
        // hanging the test.
        for (int i = 0; i < 300 && I_SampleIsPlaying(handle); i++) SDL_Delay(10);
        EXPECT_FALSE(I_SampleIsPlaying(handle)) << "the sample plays to its end, heard or not";
        SDL_Delay(100);
        I_CloseSound();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::vector<int16_t> v = ReadStream(stream);
        ASSERT_GT(v.size(), 44100u);
        // Ends at the first value that is not zero, or at the size of the stream if all of it is
        // silent.
        size_t first = 0;
        while (first < v.size() && v[first] == 0) first++;
        if (!c.heard) {
            EXPECT_EQ(first, v.size()) << "nothing heard with -nosfx";
            continue;
        }
        // 2 * 4410 values are a tenth of a second, half the delay before the sample was started,
        // which leaves room for timing.
        EXPECT_GT(first, 2 * 4410u) << "silence before the sample";
        // The length is in milliseconds and a millisecond holds about 44 frames of two values, so
        // the window covers the sample itself.
        EXPECT_GT(Rms(v, first, first + 2 * r.length * 44), 1000) << "the pistol";
        EXPECT_EQ(Rms(v, v.size() - 2 * 2205, v.size()), 0) << "silence after it";
    }
}

TEST(AudioStream, ARealRunRecordsTheLevelMusic) {
    std::string stream = MakeTempDir() + "music.raw";
    RunResult r = RunWithDiskAudio(stream, "+map MAP01 +wait 105 +quit");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("I_InitSound: sound module ready\n"), std::string::npos) << r.output;
    std::vector<int16_t> v = ReadStream(stream);
    ASSERT_GT(v.size(), 2 * 44100u) << r.output;
    // Measuring back from the end shows that the music was still playing when the program quit,
    // not just that it once started.
    EXPECT_GT(Rms(v, v.size() - 2 * 44100, v.size()), 100) << "the last second of the level's music";
}

TEST(AudioStream, ARealRunRecordsTheShotOfThePistol) {
    // Without music and monsters the level is silent until the player fires.
    struct Case {
        const char *script;
        bool shot;
    } cases[] = {
        {"-nomusic -nomonsters +map MAP01 +wait 35 ++attack +wait 3 +-attack +wait 35 +quit", true},
        {"-nomusic -nomonsters +map MAP01 +wait 73 +quit", false},
    };
    for (const Case &c : cases) {
        std::string stream = MakeTempDir() + "shot.raw";
        RunResult r = RunWithDiskAudio(stream, c.script);
        EXPECT_EQ(r.status, 0) << r.output;
        std::vector<int16_t> v = ReadStream(stream);
        ASSERT_GT(v.size(), 2 * 44100u) << r.output;
        // 2 * 22050 values are the first half second, which has to be over before the attack
        // starts.
        EXPECT_EQ(Rms(v, 0, 2 * 22050), 0) << "silence before the shot";
        if (c.shot) EXPECT_GT(Rms(v, 0, v.size()), 100) << "the shot";
        else EXPECT_EQ(Rms(v, 0, v.size()), 0) << "no shot, no sound";
    }
}

TEST(AudioStream, NoDeviceWithHeadlessOrNosoundAndSilenceWithoutOne) {
    // The last message stops at the bracket because the reason that follows comes from the audio
    // library and may vary. In each case the program must go on to load the map and exit with
    // status 0.
    struct Case {
        const char *args, *driver, *message;
    } cases[] = {
        {"-nosound", "disk", "I_InitSound: no audio device with -nosound; the game goes on without sound\n"},
        {"-headless", "disk",
         "I_InitSound: no audio device with -headless; the game goes on without sound\n"},
        {"", "nosuchdriver", "I_InitSound: audio could not start ("},
    };
    for (const Case &c : cases) {
        std::string stream = MakeTempDir() + "none.raw";
        RunResult r = RunWithDiskAudio(stream, std::string(c.args) + " +map MAP01 +wait 10 +quit", c.driver);
        EXPECT_EQ(r.status, 0) << c.args << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << r.output;
        EXPECT_EQ(ReadFile(stream), "") << c.args;
    }
}

TEST(AudioStream, HeadlessSilentAndAudibleRunsMakeTheSameGame) {
    std::string dir = MakeTempDir();
    // Seed, waits and attack must match the arguments spelled out for the headless run below, or
    // the digests would differ for reasons unrelated to sound.
    std::string script = " -seed 77 +map MAP01 +wait 20 ++attack +wait 10 +-attack +wait 20 +quit";
    RunResult headless =
        RunVelka({"-iwad", "sample.wad", "-seed", "77", "-digest", dir + "d0", "+map", "MAP01", "+wait", "20",
                  "++attack", "+wait", "10", "+-attack", "+wait", "20", "+quit"});
    RunResult audible = RunWithDiskAudio(dir + "a.raw", "-digest '" + dir + "d1'" + script);
    RunResult silent = RunWithDiskAudio(dir + "s.raw", "-nosound -digest '" + dir + "d2'" + script);
    for (const RunResult *r : {&headless, &audible, &silent}) EXPECT_EQ(r->status, 0) << r->output;
    std::string d0 = ReadFile(dir + "d0");
    ASSERT_GT(d0.size(), 100u);
    for (const char *name : {"d1", "d2"}) {
        std::string d = ReadFile(dir + name);
        // The digests may differ in length, so only their common beginning is compared. It has to
        // cover more than half of the headless one, or a nearly empty file would pass.
        size_t common = std::min(d.size(), d0.size());
        EXPECT_GT(common, d0.size() / 2) << name;
        EXPECT_EQ(d.substr(0, common), d0.substr(0, common)) << name;
    }
}
