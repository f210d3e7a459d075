// Music: MUS conversion and MIDI file reading to exact event lists, bad songs, the music cvars and
// commands, and songs rendered by the synthesiser and the module player without a device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "c_cmds.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "d_iwad.h"
#include "g_level.h"
#include "i_music.h"
#include "m_midi.h"
#include "p_info.h"
#include "platform/i_mixer.h"
#include "s_music.h"
#include "test_support.h"
#include "wad_writer.h"
#include "w_wad.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A MUS lump: the header with the given primary channel count, then the score.
Bytes Mus(const Bytes &score, int primary = 2) {
    Bytes b = {'M', 'U', 'S', 0x1A};
    PutLE16(b, (int)score.size());
    PutLE16(b, 16);
    PutLE16(b, primary);
    PutLE16(b, 0);
    PutLE16(b, 0);
    PutLE16(b, 0);
    b.insert(b.end(), score.begin(), score.end());
    return b;
}

// A MIDI file: header of the format, division and tracks, then the tracks.
Bytes Midi(const std::vector<Bytes> &tracks, int division = 96) {
    Bytes b = {'M',
               'T',
               'h',
               'd',
               0,
               0,
               0,
               6,
               0,
               1,
               0,
               (uint8_t)tracks.size(),
               (uint8_t)(division >> 8),
               (uint8_t)division};
    for (const Bytes &t : tracks) {
        Bytes head = {'M', 'T', 'r', 'k', 0, 0, (uint8_t)(t.size() >> 8), (uint8_t)t.size()};
        b.insert(b.end(), head.begin(), head.end());
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

// An event with its time counted from the start of the song, so that whole songs compare with ==
// and a wrong delta shows up as a wrong time.
struct Timed {
    uint64_t time;
    uint32_t message;
    bool operator==(const Timed &o) const { return time == o.time && message == o.message; }
};
// Lets gtest print a readable event when a comparison fails. The stream is set back to decimal so
// that the next time isn't printed in hex.
std::ostream &operator<<(std::ostream &os, const Timed &t) {
    return os << "{" << t.time << ", 0x" << std::hex << t.message << std::dec << "}";
}

// Turns the deltas of a song into running totals: deltas 0, 0, 10, 0 give the times 0, 0, 10, 10.
// The sum is advanced inside the push_back, so an event's own delta is counted in its time.
std::vector<Timed> Absolute(const MidiSong &song) {
    std::vector<Timed> out;
    uint64_t t = 0;
    for (const MidiEvent &e : song.events) out.push_back({t += e.delta, e.message});
    return out;
}

// Packs a message as the song stores it: status in the low byte, first data byte in bits 8 to 15,
// second in bits 16 to 23. Msg(0x90, 60, 100) is 0x643C90.
uint32_t Msg(int status, int a, int b = 0) { return (uint32_t)(status | a << 8 | b << 16); }

}  // namespace

TEST(MusConversion, EveryEventTypeBecomesItsMidiMessageAtItsTime) {
    // The low four bits of an event byte are the channel, the next three the type, and the top bit
    // says that a delay follows. So 0x90 is type 1 (play note) on channel 0 with a delay, and 0x1F
    // is the same type on channel 15 without one. A note byte with its top bit set is followed by
    // a velocity.
    Bytes score = {
        0x90, 0x80 | 60, 100,  10,    // play note 60, velocity 100, then 10 ticks
        0x00, 60,                     // release note 60
        0x1F, 36,                     // play note 36 on the percussion channel, last velocity 64
        0x41, 0,         30,          // program 30 on MUS channel 1 (MIDI channel 1)
        0x31, 12,                     // mono mode with the primary channel count + 1
        0x41, 3,         200,         // volume, limited to 127
        0x10, 62,                     // play note 62 on channel 0 with its last velocity 100
        0xA1, 0x81,      0x81, 0x00,  // pitch wheel 0x81, then a two-byte delay of 128
        0x31, 10,                     // all sounds off
        0x60,                         // score end
    };
    MidiSong song;
    // Each Mus() call builds its own temporary with equal contents. Both live until the end of the
    // full expression, so the data pointer stays valid during the conversion.
    ASSERT_TRUE(M_ConvertMus(Mus(score, 5).data(), Mus(score, 5).size(), &song));
    // The converter puts a tempo event in front of the score. The wheel value 0x81 is spread over
    // two 7-bit data bytes: its lowest bit gives 64 and the rest 0x40, and 64 + 0x40 * 128 equals
    // 0x81 * 64. The last event is at 10 + 128 = 138.
    std::vector<Timed> expect = {
        {0, MIDI_TEMPO | 500000}, {0, Msg(0x90, 60, 100)},  {10, Msg(0x80, 60, 64)},
        {10, Msg(0x99, 36, 64)},  {10, Msg(0xC1, 30)},      {10, Msg(0xB1, 126, 6)},
        {10, Msg(0xB1, 7, 127)},  {10, Msg(0x90, 62, 100)}, {10, Msg(0xE1, 64, 0x40)},
        {138, Msg(0xB1, 120, 0)},
    };
    EXPECT_EQ(Absolute(song), expect);
    // 70 ticks per quarter note at 500000 microseconds per quarter note make 140 ticks a second,
    // the rate of a MUS score.
    EXPECT_EQ(song.division, 70);
    EXPECT_EQ(song.length, 138u);
}

TEST(MusConversion, ChannelsAreNumberedInOrderOfAppearanceSkippingPercussion) {
    // MUS channels 14, 3, 0, 1, 2, 4, 5, 6, 7, 8 and 15 in that order.
    Bytes score;
    // Each pair is a release-note event, type 0, so the event byte is just the channel number. No
    // delays are needed, as order alone decides the numbering.
    for (int mus : {14, 3, 0, 1, 2, 4, 5, 6, 7, 8, 15}) {
        score.push_back((uint8_t)mus);
        score.push_back(40);
    }
    score.push_back(0x60);
    MidiSong song;
    ASSERT_TRUE(M_ConvertMus(Mus(score).data(), Mus(score).size(), &song));
    std::vector<int> channels;
    // Starts at 1 to pass over the tempo event, which has no channel. The low four bits of a
    // message are its MIDI channel.
    for (size_t i = 1; i < song.events.size(); i++) channels.push_back(song.events[i].message & 15);
    // The tenth melodic channel, MUS 8, gets 10 because MIDI channel 9 is kept for percussion, and
    // MUS 15 goes to 9 although it appears last.
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9}));
}

TEST(MusConversion, FifteenPrimaryChannelsConvertAndSixteenDoNot) {
    Bytes score = {0x60};
    MidiSong song;
    EXPECT_TRUE(M_ConvertMus(Mus(score, 15).data(), Mus(score, 15).size(), &song));
    CaptureOutput();
    // The same song object goes through both calls, so a refused conversion must also leave no
    // events from the one before it.
    EXPECT_FALSE(M_ConvertMus(Mus(score, 16).data(), Mus(score, 16).size(), &song));
    EXPECT_EQ(CapturedOutput(), "MUS error: MUS file has more than 16 channels.\n");
    EXPECT_TRUE(song.events.empty());
}

// Faults found in the header give the "Not a MUS file" message, and faults met while reading the
// score give the "corrupt" one. In both cases the song must end up without events, even when some
// were read before the fault.
TEST(MusConversion, BadScoresAreReportedAndDropped) {
    const char *notmus = "MUS error: Not a MUS file.\n", *corrupt = "MUS error: MUS file is corrupt.\n";
    Bytes late = Mus({0x60});
    late[6] = 200;  // the score starts beyond the data
    Bytes shortlump = Mus({});
    shortlump.resize(13);
    Bytes magic = Mus({0x60});
    magic[3] = 0;
    struct Case {
        const char *what;
        Bytes lump;
        const char *message;
    } cases[] = {
        {"13 bytes", shortlump, notmus},
        {"wrong magic", magic, notmus},
        {"score start beyond the data", late, notmus},
        {"no score end", Mus({0x00, 60}), corrupt},
        {"velocity missing", Mus({0x10, 0x80 | 60}), corrupt},
        {"event type 5", Mus({0x50, 0, 0x60}), corrupt},
        {"event type 7", Mus({0x70, 0, 0x60}), corrupt},
        {"delay of five bytes", Mus({0x80, 60, 0x81, 0x81, 0x81, 0x81, 0x01, 0x60}), corrupt},
        {"delay past the data", Mus({0x80, 60, 0x81}), corrupt},
        {"controller 16", Mus({0x40, 16, 1, 0x60}), corrupt},
        {"system event 20", Mus({0x30, 20, 0x60}), corrupt},
    };
    for (const Case &c : cases) {
        MidiSong song;
        CaptureOutput();
        EXPECT_FALSE(M_ConvertMus(c.lump.data(), c.lump.size(), &song)) << c.what;
        EXPECT_EQ(CapturedOutput(), c.message) << c.what;
        EXPECT_TRUE(song.events.empty()) << c.what;
    }
}

TEST(MidiFile, TracksMergeByTimeWithTheLowerTrackFirstOnTies) {
    // Each event starts with its delta time. The third one, 0x10, 62, 90, has no status byte and
    // takes over 0x90 from the event before it.
    Bytes first = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 500000
        0x10, 0x90, 60,   100,                     // at 16: note on
        0x10, 62,   90,                            // at 32: running status
        0x00, 0xFF, 0x01, 0x02, 'h',  'i',         // text meta event, skipped
        0x00, 0xFF, 0x2F, 0x00,
    };
    // The skipped SysEx must still move time on: 16 + 5 = 21, and 21 + 11 = 32 for the pitch bend.
    // The final delta 0x81, 0x00 is 1 * 128 + 0, giving 32 + 128 = 160.
    Bytes second = {
        0x10, 0xC1, 5,                 // at 16: program change, one data byte
        0x05, 0xF0, 0x02, 0x01, 0xF7,  // at 21: SysEx, not stored
        0x0B, 0xE1, 0x00, 0x40,        // at 32: pitch bend
        0x81, 0x00, 0xFF, 0x2F, 0x00,  // end of track at 160
    };
    Bytes file = Midi({first, second}, 120);
    MidiSong song;
    CaptureOutput();
    ASSERT_TRUE(M_ReadMidiFile(file.data(), file.size(), &song));
    EXPECT_EQ(CapturedOutput(), "NOTE: Ignoring SysEx for now.\n");
    // At 16 and again at 32 both tracks have an event, and the one from the first track comes
    // first. The text and end-of-track events leave nothing in the list.
    std::vector<Timed> expect = {
        {0, MIDI_TEMPO | 500000}, {16, Msg(0x90, 60, 100)}, {16, Msg(0xC1, 5)},
        {32, Msg(0x90, 62, 90)},  {32, Msg(0xE1, 0, 0x40)},
    };
    EXPECT_EQ(Absolute(song), expect);
    EXPECT_EQ(song.division, 120);
    EXPECT_EQ(song.framespersecond, 0);
    // The length comes from the end of the longest track, not from the last stored event at 32, so
    // trailing silence counts.
    EXPECT_EQ(song.length, 160u);
}

TEST(MidiFile, SmpteTimeGivesFramesAndTicksPerFrame) {
    // The high byte 0xE7 is -25 as a signed byte, and its sign marks frame-based time. The low
    // byte 0x28 is 40.
    Bytes file = Midi({{0x00, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}}, 0xE728);  // -25 frames, 40 ticks
    MidiSong song;
    ASSERT_TRUE(M_ReadMidiFile(file.data(), file.size(), &song));
    EXPECT_EQ(song.framespersecond, 25);
    EXPECT_EQ(song.division, 40);
}

// Damage to the header or the track heads gives the read error. Faults inside a track, and a
// division of 0, give the "corrupt" message. Either way no events may remain.
TEST(MidiFile, BadFilesAreReportedAndDropped) {
    const char *readerror = "Read error on input file or file is corrupt.\n",
               *corrupt = "MIDI file is corrupt!\n";
    // The shortest complete track: delta 0 and the end-of-track meta event. The file built from it
    // is valid, so each copy below fails through its one changed byte.
    Bytes end = {0x00, 0xFF, 0x2F, 0x00};
    Bytes good = Midi({end});
    Bytes shortheader = good;
    shortheader[7] = 5;
    Bytes pastend = good;
    pastend[21] = 40;  // the track claims 40 bytes
    Bytes notrack = good;
    notrack[14] = 'X';
    Bytes twotracks = good;
    twotracks[11] = 2;  // a second track that is not there
    struct Case {
        const char *what;
        Bytes file;
        const char *message;
    } cases[] = {
        {"header cut short", Bytes(good.begin(), good.begin() + 12), readerror},
        {"header length 5", shortheader, readerror},
        {"track length past the end", pastend, readerror},
        {"no MTrk", notrack, readerror},
        {"missing track", twotracks, readerror},
        {"running status at the start", Midi({{0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00}}), corrupt},
        {"delta of five bytes", Midi({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}}), corrupt},
        {"length of five bytes", Midi({{0x00, 0xF0, 0x81, 0x81, 0x81, 0x81, 0x01}}), corrupt},
        {"tempo 0", Midi({{0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00}}), corrupt},
        {"tempo meta too short", Midi({{0x00, 0xFF, 0x51, 0x01, 7, 0x00, 0xFF, 0x2F, 0x00}}), corrupt},
        {"meta past the track", Midi({{0x00, 0xFF, 0x01, 0x10, 'a'}}), corrupt},
        {"note cut short", Midi({{0x00, 0x90, 60}}), corrupt},
        {"data byte above 127", Midi({{0x00, 0x90, 60, 0x80, 0x00, 0xFF, 0x2F, 0x00}}), corrupt},
        {"system status F1", Midi({{0x00, 0xF1, 0x00}}), corrupt},
        {"division 0", Midi({end}, 0), corrupt},
    };
    for (const Case &c : cases) {
        MidiSong song;
        CaptureOutput();
        EXPECT_FALSE(M_ReadMidiFile(c.file.data(), c.file.size(), &song)) << c.what;
        EXPECT_EQ(CapturedOutput(), c.message) << c.what;
        EXPECT_TRUE(song.events.empty()) << c.what;
    }
}

namespace {

// A four-channel module with one pattern whose first row plays a square-wave sample at full volume.
Bytes TinyModule() {
    Bytes b(20, 0);
    memcpy(b.data(), "velka test", 10);
    for (int i = 0; i < 31; i++) {
        Bytes s(30, 0);
        if (i == 0) {
            s[22] = 0x01;  // length in words, big-endian: 512 bytes
            s[25] = 64;    // volume
            s[28] = 0x01;  // loop over the whole sample
        }
        b.insert(b.end(), s.begin(), s.end());
    }
    b.push_back(1);    // song length
    b.push_back(127);  // restart
    Bytes order(128, 0);
    b.insert(b.end(), order.begin(), order.end());
    b.insert(b.end(), {'M', '.', 'K', '.'});
    // 64 rows of 4 channels with 4 bytes per cell. Zero cells hold no note, so the one note of the
    // first row sounds on through its looped sample.
    Bytes pattern(64 * 4 * 4, 0);
    // The period is the low four bits of the first byte and the whole second byte: 0x1AC = 428.
    // The sample number 1 is in the high four bits of the third byte.
    pattern[0] = 0x01;  // period 428 (C-2) of sample 1
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    b.insert(b.end(), pattern.begin(), pattern.end());
    // Samples are signed 8-bit, so 0x60 is +96 and 0xA0 is -96: a wave of 32 samples, 16 of them
    // high and 16 low, repeated 16 times.
    for (int i = 0; i < 512; i++) b.push_back(i % 32 < 16 ? 0x60 : 0xA0);
    return b;
}

// Energy of the rendered frames, left and right together.
double Energy(const std::vector<int32_t> &mix) {
    double e = 0;
    for (int32_t v : mix) e += (double)v * v;
    return e / (mix.size() ? mix.size() : 1);
}

// Two values per frame, left and right. The buffer starts at zero, so silence measures as exactly
// 0. The mixer lock is held during the render and let go on return.
std::vector<int32_t> Render(int frames) {
    std::vector<int32_t> mix(2 * frames, 0);
    std::lock_guard<std::mutex> hold(I_MixerLock);
    I_RenderMusic(mix.data(), frames);
    return mix;
}

// The start-up output is captured and thrown away, so that it doesn't mix with what the tests
// compare later. The return type has to be void for ASSERT_TRUE to be used here.
void StartMusic() {
    ASSERT_TRUE(StartEngine({.commands = true, .cvars = true}));
    CaptureOutput();
    I_InitMusic();
    CapturedOutput();
}

}  // namespace

// The MUS and MIDI cases need a soundfont, since I_LoadSong gives null for a valid MUS song
// without one. A loaded song belongs to the caller, who frees it.
TEST(Songs, KindsAndBadSongsAsATable) {
    StartMusic();
    Bytes mus = Mus({0x00, 60, 0x60});
    Bytes midi = Midi({{0x00, 0xFF, 0x2F, 0x00}});
    Bytes module = TinyModule();
    Song *song = I_LoadSong(mus.data(), mus.size());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(I_SongKind(song), SONG_MUS);
    I_FreeSong(song);
    song = I_LoadSong(midi.data(), midi.size());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(I_SongKind(song), SONG_MIDI);
    I_FreeSong(song);
    song = I_LoadSong(module.data(), module.size());
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(I_SongKind(song), SONG_MODULE);
    I_FreeSong(song);

    Bytes cut = module;
    // 600 bytes end among the sample heads, well before the tag at offset 1080.
    cut.resize(600);
    struct Case {
        const char *what;
        Bytes data;
        const char *message;
    } cases[] = {
        {"MUS cut short", Bytes(mus.begin(), mus.begin() + 17), "MUS error: MUS file is corrupt.\n"},
        {"MIDI track past the end", Bytes(midi.begin(), midi.end() - 1),
         "Read error on input file or file is corrupt.\n"},
        {"text", Bytes({'h', 'e', 'l', 'l', 'o'}), "libopenmpt failed to load song:\n"},
        {"empty", Bytes(), "libopenmpt failed to load song:\n"},
        {"module cut short", cut, "libopenmpt failed to load song:\n"},
    };
    for (const Case &c : cases) {
        CaptureOutput();
        EXPECT_EQ(I_LoadSong(c.data.data(), c.data.size()), nullptr) << c.what;
        // Just the start is compared, because further text may follow the libopenmpt line.
        EXPECT_EQ(CapturedOutput().substr(0, strlen(c.message)), c.message) << c.what;
    }
}

TEST(Songs, WithoutASoundfontMusAndMidiAreDroppedAndModulesStillLoad) {
    StartMusic();
    EXPECT_EQ(ConsoleOutput("snd_soundfont /nonexistent/none.sf2"),
              "snd_soundfont: no file /nonexistent/none.sf2; MUS and MIDI music are silent\n");
    EXPECT_EQ(ConsoleOutput("snd_listmididevices"), "No MIDI devices installed.\n");
    Bytes mus = Mus({0x60});
    EXPECT_EQ(I_LoadSong(mus.data(), mus.size()), nullptr);
    Bytes module = TinyModule();
    Song *song = I_LoadSong(module.data(), module.size());
    EXPECT_NE(song, nullptr);
    I_FreeSong(song);
}

TEST(Songs, DeviceNumbersOutOfRangeFallBackToTheMapper) {
    StartMusic();
    // Without a soundfont the device list has no entries and the checks below can't hold, so the
    // test stops here with a clear message.
    ASSERT_STRNE(C_LookupCVar("snd_soundfont")->text, "") << "no soundfont installed";
    std::string list = ConsoleOutput("snd_listmididevices");
    EXPECT_EQ(list.find("-1. MIDI Mapper\n 0. FluidSynth synthesiser\n"), 0u) << list;
    // -1 is the mapper and the lowest valid number. 99 is too high and -2 is just too low, and
    // both are reported. The cvar itself is set back to -1, not just the device in use.
    EXPECT_EQ(ConsoleOutput("snd_mididevice 99"), "ID out of range. Using MIDI mapper.\n");
    EXPECT_STREQ(C_LookupCVar("snd_mididevice")->text, "-1");
    EXPECT_EQ(ConsoleOutput("snd_mididevice -2"), "ID out of range. Using MIDI mapper.\n");
    EXPECT_EQ(ConsoleOutput("snd_mididevice 0"), "");
    EXPECT_STREQ(C_LookupCVar("snd_mididevice")->text, "0");
}

TEST(Songs, ModulesRenderLoopAndFollowTheModuleVolume) {
    StartMusic();
    I_OpenSynth(44100);
    Bytes module = TinyModule();
    Song *song = I_LoadSong(module.data(), module.size());
    ASSERT_NE(song, nullptr);
    I_StartSong(song, true);
    EXPECT_EQ(I_SongStatus(song), SONG_PLAYING);
    // 4410 frames are a tenth of a second at 44100 Hz. This level, taken before the volume
    // changes, is the measure for the later one.
    double full = Energy(Render(4410));
    EXPECT_GT(full, 1e5);
    // The one-pattern song lasts 7.68 s; looping, it is still heard after 9 s.
    Render(44100 * 9);
    EXPECT_GT(Energy(Render(4410)), 1e5);
    I_SetModuleVolume(127);  // ignored
    // Volume 16 is expected to give a quarter of the amplitude and so a sixteenth of the energy.
    // The bounds leave a factor of two on either side.
    I_SetModuleVolume(16);
    double quarter = Energy(Render(4410));
    EXPECT_GT(quarter, full / 16 / 2);
    EXPECT_LT(quarter, full / 16 * 2);
    I_SuspendSong(song);  // modules are not paused
    EXPECT_EQ(I_SongStatus(song), SONG_PLAYING);
    I_HaltSong(song);
    EXPECT_EQ(I_SongStatus(song), SONG_STOPPED);
    // Exactly 0, not merely quiet: a halted song must add nothing to the mix.
    EXPECT_EQ(Energy(Render(4410)), 0);
    // Played once it ends.
    I_StartSong(song, false);
    Render(44100 * 9);
    EXPECT_EQ(Energy(Render(4410)), 0);
    I_FreeSong(song);
    I_CloseMusic();
}

TEST(Songs, MusPlaysThroughTheSynthesiserPausesLoopsAndStops) {
    StartMusic();
    ASSERT_TRUE(I_OpenSynth(44100)) << "no soundfont installed";
    // Note 60 held for 7 ticks (50 ms) in a score of 14 ticks.
    Bytes score = {0x40, 0, 0, 0x90, 0x80 | 60, 120, 7, 0x80, 60, 7, 0x60};
    Bytes mus = Mus(score);
    Song *song = I_LoadSong(mus.data(), mus.size());
    ASSERT_NE(song, nullptr);

    I_StartSong(song, false);
    // 2205 frames are 50 ms, the time for which the note is held.
    EXPECT_GT(Energy(Render(2205)), 1e4);
    Render(44100 * 2);
    double once = Energy(Render(4410));  // two seconds after the end: the note has died away

    I_StartSong(song, true);
    Render(44100 * 2);
    double looping = Energy(Render(4410));  // the note comes back every 100 ms
    EXPECT_GT(looping, 1e4);
    // The single play is compared with the looping one rather than with 0, since a synthesiser
    // voice fades out and may leave a small rest.
    EXPECT_LT(once, looping / 100);

    I_SuspendSong(song);
    EXPECT_EQ(I_SongStatus(song), SONG_PAUSED);
    EXPECT_EQ(Energy(Render(4410)), 0);
    I_ContinueSong(song);
    EXPECT_GT(Energy(Render(4410)), 1e4);
    I_SetMidiVolume(0);
    EXPECT_EQ(Energy(Render(4410)), 0);
    // The volume goes back up before the halt, so that the silence measured next comes from the
    // halt and not from volume 0.
    I_SetMidiVolume(1);
    I_HaltSong(song);
    EXPECT_EQ(Energy(Render(4410)), 0);
    I_FreeSong(song);
    I_CloseMusic();
}

TEST(Songs, ALoopingSongWithoutLengthEndsInsteadOfSpinning) {
    StartMusic();
    ASSERT_TRUE(I_OpenSynth(44100)) << "no soundfont installed";
    // All three songs end at tick 0, the second one with a note switched on and off at that tick.
    // Restarting them at their end would never use up any time, so a render that kept looping
    // would not return. The test passes by getting through Render.
    for (const Bytes &data :
         {Mus({0x60}), Mus({0x10, 60, 0x00, 60, 0x60}), Midi({{0x00, 0xFF, 0x2F, 0x00}})}) {
        Song *song = I_LoadSong(data.data(), data.size());
        ASSERT_NE(song, nullptr);
        I_StartSong(song, true);
        Render(44100);
        I_FreeSong(song);
    }
    I_CloseMusic();
}

TEST(MusicNames, SongsComeFromLumpsOrFilesAndTheSameNameDoesNotRestart) {
    std::string dir = MakeTempDir();
    WadWriter wad;
    Bytes score = Mus({0x60});
    wad.add("D_ONE", score);
    wad.add("D_TWO", score);
    wad.add("D_BAD", Bytes({'M', 'U', 'S', 0x1A, 0}));
    ASSERT_TRUE(wad.write(dir + "/m.wad"));
    // The engine is started here directly because the test needs its own WAD and also checks the
    // line printed by I_InitMusic.
    ASSERT_TRUE(StartEngine({.commands = true, .cvars = true, .files = {dir + "/m.wad"}}));
    CaptureOutput();
    I_InitMusic();
    S_PlayMusic("D_ONE", true);
    EXPECT_STREQ(S_CurrentMusic(), "D_ONE");
    // Names match without regard to case. The current name stays "D_ONE" and doesn't become
    // "d_one", which shows that the second call changed nothing.
    S_PlayMusic("d_one", true);
    // Lump names have at most eight characters, so the message shows "D_MISSIN". A lump that isn't
    // found leaves the current song in place.
    S_PlayMusic("D_MISSINGNAME", true);
    EXPECT_STREQ(S_CurrentMusic(), "D_ONE");
    // Unlike a missing lump, one that is found but can't be loaded does become the current music.
    S_PlayMusic("D_BAD", true);
    EXPECT_STREQ(S_CurrentMusic(), "D_BAD");
    S_SetMusicLevel(128);
    S_PlayMusic("", true);
    EXPECT_STREQ(S_CurrentMusic(), "");
    EXPECT_EQ(CapturedOutput(),
              "I_InitMusic\nMusic lump \"D_MISSIN\" not found\nMUS error: Not a MUS file.\n"
              "Attempt to set music volume at 128\n");
}

TEST(MusicCommands, VxmusPlaysALevelsMusicAndChangemusANamedOne) {
    ASSERT_TRUE(StartEngine({.commands = true, .cvars = true, .files = {DataPath("sample.wad")}}));
    P_InitMessages();
    G_InitLevels();
    C_InitCommands();
    I_InitMusic();
    // The rows build on each other: a refused or failed command must leave the music of the row
    // before. With GI_MAPXX the number is a level number, and without it the digits are episode
    // and map, so 13 means E1M3 and a single digit is refused.
    struct Case {
        uint32_t flags;
        const char *command, *output, *music;
    } cases[] = {
        {GI_MAPXX, "vxmus 2", "Music Change\n", "D_STALKS"},
        {GI_MAPXX, "vxmus 100", "IMPOSSIBLE SELECTION\n", "D_STALKS"},
        {GI_MAPXX, "vxmus 45", "IMPOSSIBLE SELECTION\n", "D_STALKS"},
        {GI_MAPXX, "vxmus 07", "Music Change\n", "D_SHAWN"},
        // The sample game has no music of the episodic levels: the old song goes on.
        {0, "vxmus 13", "Music lump \"D_E1M3\" not found\nMusic Change\n", "D_SHAWN"},
        {0, "vxmus 1", "IMPOSSIBLE SELECTION\n", "D_SHAWN"},
        {0, "changemus D_RUNNIN", "", "D_RUNNIN"},
        {0, "changemus", "", "D_RUNNIN"},
    };
    for (const Case &c : cases) {
        // Set for each row, because the flag decides how vxmus reads its number.
        GameInfo.flags = c.flags;
        EXPECT_EQ(ConsoleOutput(c.command), c.output) << c.command;
        EXPECT_STREQ(S_CurrentMusic(), c.music) << c.command;
    }
}

TEST(MusicNames, AFileOfAPlainNameIsPlayedAndPathsAreNotLookedFor) {
    std::string dir = MakeTempDir();
    Bytes module = TinyModule();
    // The directory name is joined without a slash, so it has to end in one already.
    ASSERT_TRUE(WriteFile(dir + "Tiny.MOD", std::string(module.begin(), module.end())));
    ASSERT_TRUE(WriteFile(dir + "bad.mod", "not a module"));
    char cwd[1024];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    // Plain file names are looked up in the working directory, so the test moves there and keeps
    // the old path for the way back.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    StartMusic();
    CaptureOutput();
    S_PlayMusic("tiny.mod", true);  // found ignoring case
    EXPECT_STREQ(S_CurrentMusic(), "tiny.mod");
    S_PlayMusic("bad.mod", true);
    // A name with a path is treated as a lump name and cut to eight characters, which is why the
    // message below holds the first eight of the directory. The file exists but is not opened.
    S_PlayMusic((dir + "Tiny.MOD").c_str(), true);
    std::string out = CapturedOutput();
    // The working directory is shared by the whole process, so it is restored before the remaining
    // checks, for the tests that follow.
    EXPECT_EQ(chdir(cwd), 0);
    // Position 0 means that playing tiny.mod printed nothing before the failure of bad.mod.
    EXPECT_EQ(out.find("libopenmpt failed to load song:\n"), 0u) << out;
    EXPECT_NE(out.find("Music lump \"" + dir.substr(0, 8) + "\" not found\n"), std::string::npos) << out;
    EXPECT_STREQ(S_CurrentMusic(), "bad.mod");
}
