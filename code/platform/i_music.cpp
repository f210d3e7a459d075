// i_music: songs (MUS scores and MIDI files through the FluidSynth synthesiser, tracker modules
// through libopenmpt) registered, played, paused and stopped in the one audio stream.
#include "i_music.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstring>

#include "c_console.h"
#include "c_cvars.h"
#include "c_dispatch.h"
#include "i_mixer.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_midi.h"

// Loads songs and renders the one that is playing into the audio thread's mix. I_LoadSong makes a
// Song, I_StartSong puts it in playing, and I_RenderMusic, called with I_MixerLock held, reads it
// from there: I_RunEvents sends MIDI events to the synthesiser at their times, while libopenmpt
// renders modules by itself. The other public calls take the lock themselves when they change
// shared state, so their callers must not hold it. I_InitMusic has to run before I_OpenSynth,
// which needs its cvars, and no song starts until I_OpenSynth has set streamrate.
enum { RENDERCHUNK = 512 };  // frames rendered at a time

struct Song {
    int kind, status;
    bool looping;
    MidiSong midi;           // MUS and MIDI
    openmpt_module *module;  // modules
    // Where the audio thread is in the score.
    size_t next;        // event to send next
    uint64_t tick;      // of the event to send next, or of the last one once all are sent
    // Goes a fraction below zero when I_RenderMidi rounds up; the remainder shortens the next
    // wait, so timing does not drift.
    double wait;        // output frames until the next event
    double frametick;   // output frames per tick at the current tempo
    double passframes;  // output frames of this pass through the score
    // Set by the rendering code when the music runs out; status stays SONG_PLAYING, and
    // I_StartSong clears the flag.
    bool ended;
};

// The soundfonts of Debian's soundfont packages, in the order they are tried.
static const char *const soundfonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",          "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf3/MuseScore_General.sf3", "/usr/share/soundfonts/default.sf2",
};

// FluidSynth's functions, found by name in its library when the first synthesiser is made, and
// libopenmpt's when the first module is loaded: a program without an audio stream (headless,
// -nosound, -nomusic) never loads FluidSynth, nor libopenmpt before a module is played, nor the
// many libraries they depend on, which would otherwise cost the start-up of every run.
struct FluidSynth {
    // Set only once all the functions below were found, so it doubles as the loaded flag.
    void *library;
    decltype(&new_fluid_settings) new_settings;
    decltype(&delete_fluid_settings) delete_settings;
    decltype(&fluid_settings_setnum) setnum;
    decltype(&new_fluid_synth) new_synth;
    decltype(&delete_fluid_synth) delete_synth;
    decltype(&fluid_synth_sfload) sfload;
    decltype(&fluid_synth_noteon) noteon;
    decltype(&fluid_synth_noteoff) noteoff;
    decltype(&fluid_synth_key_pressure) key_pressure;
    decltype(&fluid_synth_cc) cc;
    decltype(&fluid_synth_program_change) program_change;
    decltype(&fluid_synth_channel_pressure) channel_pressure;
    decltype(&fluid_synth_pitch_bend) pitch_bend;
    decltype(&fluid_synth_write_float) write_float;
    decltype(&fluid_synth_system_reset) system_reset;
};
static FluidSynth fluid;  // once loaded, a library stays for the life of the program

struct OpenMpt {
    void *library;
    decltype(&openmpt_module_create_from_memory2) create;
    decltype(&openmpt_log_func_silent) log_silent;
    decltype(&openmpt_error_func_ignore) error_ignore;
    decltype(&openmpt_free_string) free_string;
    decltype(&openmpt_module_read_interleaved_float_stereo) read_stereo;
    decltype(&openmpt_module_set_repeat_count) set_repeat_count;
    decltype(&openmpt_module_set_position_seconds) set_position_seconds;
    decltype(&openmpt_module_destroy) destroy;
};
static OpenMpt openmpt;

static bool musicstarted;
static bool musicoff;    // -nomusic or -nosound
static int streamrate;   // Hz of the audio stream, 0 without one
static int mididevices;  // 1 when the soundfont file exists
static int mididevice = -1;
static CVar *snd_mididevice, *snd_soundfont;
// Shared with the audio thread under I_MixerLock.
static fluid_synth_t *synth;
// The synthesiser uses these for as long as it exists, so they are kept here and deleted after it.
static fluid_settings_t *synthsettings;
// Null when no song is current; a paused song stays here. The rendering code only reads it, so the
// game thread may look at it without the lock.
static Song *playing;
static float midivolume = 0.5f;
static int modulevolume = 64;

static const char *I_DefaultSoundfont() {
    for (const char *path : soundfonts)
        if (I_FileKind(path) == FK_REGULAR) return path;
    return "";
}

template <typename F>
static bool I_FindFunction(void *library, F *function, const char *name) {
    *function = reinterpret_cast<F>(dlsym(library, name));
    return *function != nullptr;
}

static bool I_LoadFluidSynth() {
    if (fluid.library) return true;
    // Filled in a local first, so a library that lacks a function leaves fluid untouched and a
    // later call tries again.
    FluidSynth f = {};
    f.library = dlopen(VELKA_FLUIDSYNTH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    bool found = f.library && I_FindFunction(f.library, &f.new_settings, "new_fluid_settings") &&
                 I_FindFunction(f.library, &f.delete_settings, "delete_fluid_settings") &&
                 I_FindFunction(f.library, &f.setnum, "fluid_settings_setnum") &&
                 I_FindFunction(f.library, &f.new_synth, "new_fluid_synth") &&
                 I_FindFunction(f.library, &f.delete_synth, "delete_fluid_synth") &&
                 I_FindFunction(f.library, &f.sfload, "fluid_synth_sfload") &&
                 I_FindFunction(f.library, &f.noteon, "fluid_synth_noteon") &&
                 I_FindFunction(f.library, &f.noteoff, "fluid_synth_noteoff") &&
                 I_FindFunction(f.library, &f.key_pressure, "fluid_synth_key_pressure") &&
                 I_FindFunction(f.library, &f.cc, "fluid_synth_cc") &&
                 I_FindFunction(f.library, &f.program_change, "fluid_synth_program_change") &&
                 I_FindFunction(f.library, &f.channel_pressure, "fluid_synth_channel_pressure") &&
                 I_FindFunction(f.library, &f.pitch_bend, "fluid_synth_pitch_bend") &&
                 I_FindFunction(f.library, &f.write_float, "fluid_synth_write_float") &&
                 I_FindFunction(f.library, &f.system_reset, "fluid_synth_system_reset");
    if (!found) {
        C_Print(PRINT_HIGH, "I_InitMusic: could not load %s; MUS and MIDI music are silent\n",
                VELKA_FLUIDSYNTH_LIBRARY);
        if (f.library) dlclose(f.library);
        return false;
    }
    fluid = f;
    return true;
}

// Works as I_LoadFluidSynth does; a failure is not remembered, so the next module tries, and
// reports, again.
static bool I_LoadOpenMpt() {
    if (openmpt.library) return true;
    OpenMpt m = {};
    m.library = dlopen(VELKA_OPENMPT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    bool found = m.library && I_FindFunction(m.library, &m.create, "openmpt_module_create_from_memory2") &&
                 I_FindFunction(m.library, &m.log_silent, "openmpt_log_func_silent") &&
                 I_FindFunction(m.library, &m.error_ignore, "openmpt_error_func_ignore") &&
                 I_FindFunction(m.library, &m.free_string, "openmpt_free_string") &&
                 I_FindFunction(m.library, &m.read_stereo, "openmpt_module_read_interleaved_float_stereo") &&
                 I_FindFunction(m.library, &m.set_repeat_count, "openmpt_module_set_repeat_count") &&
                 I_FindFunction(m.library, &m.set_position_seconds, "openmpt_module_set_position_seconds") &&
                 I_FindFunction(m.library, &m.destroy, "openmpt_module_destroy");
    if (!found) {
        C_Print(PRINT_HIGH, "I_LoadSong: could not load %s; tracker modules are silent\n",
                VELKA_OPENMPT_LIBRARY);
        if (m.library) dlclose(m.library);
        return false;
    }
    openmpt = m;
    return true;
}

static void I_DropSynth() {
    fluid_synth_t *old;
    {
        // The rendering code uses synth under the lock, so once it is null here nothing can still
        // be using the old one, and the deletion below need not hold up the mix.
        std::lock_guard<std::mutex> hold(I_MixerLock);
        old = synth;
        synth = nullptr;
    }
    if (old) fluid.delete_synth(old);
    if (synthsettings) fluid.delete_settings(synthsettings);
    synthsettings = nullptr;
}

bool I_OpenSynth(int outrate) {
    // Stored before any early return, since modules need the rate even when there is no
    // synthesiser.
    streamrate = outrate;
    if (musicoff || !mididevices) return false;
    if (!I_LoadFluidSynth()) {
        mididevices = 0;
        return false;
    }
    const char *path = snd_soundfont->text;
    fluid_settings_t *settings = fluid.new_settings();
    // The synthesiser takes its rate when it is created, so this must come first; a wrong rate
    // would shift the pitch.
    fluid.setnum(settings, "synth.sample-rate", outrate);
    fluid.setnum(settings, "synth.gain", 0.5);
    fluid_synth_t *s = settings ? fluid.new_synth(settings) : nullptr;
    if (!s || fluid.sfload(s, path, 1) == FLUID_FAILED) {
        C_Print(PRINT_HIGH, "I_InitMusic: could not load the soundfont %s; MUS and MIDI music are silent\n",
                path);
        if (s) fluid.delete_synth(s);
        if (settings) fluid.delete_settings(settings);
        mididevices = 0;
        return false;
    }
    synthsettings = settings;
    // The soundfont is loaded by now, so the audio thread waits for no more than this assignment.
    // The pointer is overwritten, so an earlier synthesiser must have been dropped.
    std::lock_guard<std::mutex> hold(I_MixerLock);
    synth = s;
    return true;
}

static void I_RestartSong(Song *song) {
    bool looping = song->looping;
    I_HaltSong(song);
    I_StartSong(song, looping);
}

// snd_mididevice: -1 the default synthesiser ("MIDI mapper"), 0 the FluidSynth synthesiser.
static void I_MidiDeviceChanged(CVar *cvar) {
    int id = (int)cvar->value;
    // The lower bound is tested on the float, because -1.5 would truncate to an acceptable -1.
    // With no soundfont, mididevices is 0 and even device 0 is refused.
    if (id >= mididevices || cvar->value < -1) {
        C_Print(PRINT_HIGH, "ID out of range. Using MIDI mapper.\n");
        C_StoreCVar(cvar, "-1");
        return;
    }
    if (id < 0) id = -1;
    if (id == mididevice) return;
    mididevice = id;
    if (playing && playing->kind != SONG_MODULE) I_RestartSong(playing);
}

// snd_soundfont: the synthesiser is made again with the new soundfont, and a MIDI song that was
// playing starts again with it.
static void I_SoundfontChanged(CVar *cvar) {
    mididevices = I_FileKind(cvar->text) == FK_REGULAR ? 1 : 0;
    if (!mididevices)
        C_Print(PRINT_HIGH, "snd_soundfont: no file %s; MUS and MIDI music are silent\n", cvar->text);
    if (streamrate) {
        // Remembered here because I_HaltSong clears playing. The song must stop before its
        // synthesiser is deleted and start after the new one exists.
        Song *song = playing && playing->kind != SONG_MODULE ? playing : nullptr;
        if (song) I_HaltSong(song);
        I_DropSynth();
        I_OpenSynth(streamrate);
        if (song) I_StartSong(song, song->looping);
    }
    // Device 0 may just have become invalid. The pointer is still null if this runs before
    // I_InitMusic has created that cvar.
    if (snd_mididevice) I_MidiDeviceChanged(snd_mididevice);
}

static void I_MidiVolumeChanged(CVar *cvar) { I_SetMidiVolume(cvar->value); }

static void Cmd_ListMidiDevices(Player *, int, char **) {
    if (!mididevices) {
        C_Print(PRINT_HIGH, "No MIDI devices installed.\n");
        return;
    }
    C_Print(PRINT_HIGH, "-1. MIDI Mapper\n");
    C_Print(PRINT_HIGH, "% 2d. %s\n", 0, "FluidSynth synthesiser");
    C_Print(PRINT_HIGH, "    soundfont %s\n", snd_soundfont->text);
}

void I_InitMusic() {
    if (musicstarted) return;
    musicstarted = true;
    C_Print(PRINT_HIGH, "I_InitMusic\n");
    // Recorded rather than acted on: the cvars and the command are still made, and I_OpenSynth and
    // I_StartSong do the refusing.
    musicoff = M_FindArg("-nomusic") || M_FindArg("-nosound");
    snd_soundfont = C_CreateCVar("snd_soundfont", I_DefaultSoundfont(), CVAR_ARCHIVE | CVAR_CALLBACK);
    snd_soundfont->callback = I_SoundfontChanged;
    mididevices = I_FileKind(snd_soundfont->text) == FK_REGULAR ? 1 : 0;
    snd_mididevice = C_CreateCVar("snd_mididevice", "-1", CVAR_ARCHIVE | CVAR_CALLBACK);
    snd_mididevice->callback = I_MidiDeviceChanged;
    // The callback was attached after the cvar was created, so the starting value is applied by
    // hand; a 0 without a soundfont goes back to -1.
    I_MidiDeviceChanged(snd_mididevice);
    C_RegisterCommand("snd_listmididevices", Cmd_ListMidiDevices);
    CVar *volume = C_CreateCVar("snd_midivolume", "0.5", CVAR_ARCHIVE | CVAR_CALLBACK);
    volume->callback = I_MidiVolumeChanged;
    I_SetMidiVolume(volume->value);
    if (!mididevices && !musicoff)
        C_Print(PRINT_HIGH,
                "I_InitMusic: no soundfont found (snd_soundfont); MUS and MIDI music are silent\n");
}

// The first four bytes choose the reader, and whatever is neither MUS nor MIDI is offered to
// libopenmpt. The caller owns the result and releases it with I_FreeSong; null means the song
// cannot be played.
Song *I_LoadSong(const byte *data, size_t length) {
    Song *song = new Song{};
    bool mus = length >= 4 && !memcmp(data, "MUS\x1a", 4);
    if (mus || (length >= 4 && !memcmp(data, "MThd", 4))) {
        song->kind = mus ? SONG_MUS : SONG_MIDI;
        bool read = mididevices && (mus ? M_ConvertMus(data, length, &song->midi)
                                        : M_ReadMidiFile(data, length, &song->midi));
        if (!mididevices) C_DevPrint("I_LoadSong: no MIDI synthesiser for this song\n");
        if (read) return song;
    } else if (I_LoadOpenMpt()) {
        song->kind = SONG_MODULE;
        int error = 0;
        const char *message = nullptr;
        song->module = openmpt.create(data, length, openmpt.log_silent, nullptr, openmpt.error_ignore,
                                      nullptr, &error, &message, nullptr);
        if (!song->module)
            C_Print(PRINT_HIGH, "libopenmpt failed to load song:\n%s\n", message ? message : "not a module");
        // The text was allocated by libopenmpt, so its own function must free it, and not before
        // the print.
        openmpt.free_string(message);
        if (song->module) return song;
    }
    delete song;
    return nullptr;
}

// Frames per tick: ticks per quarter note at the tempo, or a fixed rate with SMPTE time.
static void I_SetTempo(Song *s, uint32_t tempo) {
    const MidiSong &m = s->midi;
    // At 500000 microseconds per quarter note, 140 ticks and 44100 Hz, a tick is 0.5 * 44100 / 140
    // = 157.5 frames; 25 SMPTE frames of 40 ticks give 44.1.
    s->frametick = m.framespersecond ? (double)streamrate / ((double)m.framespersecond * m.division)
                                     : tempo * 1e-6 * streamrate / m.division;
}

// Adds to wait instead of setting it. With -0.4 left over and 2 ticks of 157.5 frames, wait is
// 314.6; 315 frames are rendered and -0.4 is left again.
static void I_Schedule(Song *s, uint64_t ticks) {
    double frames = (double)ticks * s->frametick;
    s->wait += frames;
    s->passframes += frames;
}

// wait is not cleared, so a loop keeps the remainder of the pass before; I_StartSong zeroes it for
// a fresh start. An empty score waits out its length.
static void I_BeginPass(Song *s) {
    s->next = 0;
    s->tick = s->midi.events.empty() ? 0 : s->midi.events[0].delta;
    s->passframes = 0;
    // The MIDI default tempo, restored because the last pass may have changed it.
    I_SetTempo(s, 500000);
    I_Schedule(s, s->midi.events.empty() ? s->midi.length : s->midi.events[0].delta);
}

// Controller 123 is All Notes Off: without it a note left on at the end of the score would sound
// on.
static void I_NotesOff() {
    for (int ch = 0; ch < 16; ch++) fluid.cc(synth, ch, 123, 0);
}

// The low byte holds the status and the next two the data: 0x00643C90 is a note on for channel 0,
// key 60, velocity 100. A tempo is marked in the top byte instead and fills the other 24 bits.
// Statuses without a case are dropped.
static void I_SendMidi(Song *s, uint32_t message) {
    if ((message & 0xFF000000u) == MIDI_TEMPO) {
        I_SetTempo(s, message & 0xFFFFFF);
        return;
    }
    int ch = message & 15, a = message >> 8 & 0x7F, b = message >> 16 & 0x7F;
    switch (message & 0xF0) {
    case 0x80: fluid.noteoff(synth, ch, a); break;
    case 0x90: b ? fluid.noteon(synth, ch, a, b) : fluid.noteoff(synth, ch, a); break;
    case 0xA0: fluid.key_pressure(synth, ch, a, b); break;
    case 0xB0: fluid.cc(synth, ch, a, b); break;
    case 0xC0: fluid.program_change(synth, ch, a); break;
    case 0xD0: fluid.channel_pressure(synth, ch, a); break;
    // Two 7-bit halves, low first: 0 and 64 make 8192, the centre.
    case 0xE0: fluid.pitch_bend(synth, ch, a | b << 7); break;
    }
}

// Sends every event that is due; at the end of the score a looping song starts again, unless one
// pass is too short to be heard (which would otherwise loop without end).
static void I_RunEvents(Song *s) {
    const std::vector<MidiEvent> &events = s->midi.events;
    // Events with a delta of 0 leave wait at or below zero, so a whole chord is sent in one call.
    while (!s->ended && s->wait <= 0) {
        if (s->next < events.size()) {
            I_SendMidi(s, events[s->next].message);
            s->next++;
            if (s->next < events.size()) {
                s->tick += events[s->next].delta;
                // Converted after the event was sent, so a tempo change already applies to the
                // delta that follows it.
                I_Schedule(s, events[s->next].delta);
            } else {
                // After the last event the pass lasts to the length of the score. A length before
                // that event adds nothing; the unsigned difference would wrap.
                I_Schedule(s, s->midi.length > s->tick ? s->midi.length - s->tick : 0);
            }
            continue;
        }
        I_NotesOff();
        if (!s->looping || s->passframes < 64) {
            s->ended = true;
            return;
        }
        I_BeginPass(s);
    }
}

static void I_RenderMidi(Song *s, int32_t *out, int frames) {
    float left[RENDERCHUNK], right[RENDERCHUNK];
    float gain = midivolume * 32767.0f;
    while (frames > 0) {
        I_RunEvents(s);
        int n = frames < RENDERCHUNK ? frames : RENDERCHUNK;
        // Ends the run at the next event. Rounding up gives at least one frame, since wait is
        // above zero here, so the loop advances. After the end the synthesiser is still rendered,
        // which lets the last notes fade.
        if (!s->ended && s->wait < n) n = (int)std::ceil(s->wait);
        fluid.write_float(synth, n, left, 0, 1, right, 0, 1);
        for (int i = 0; i < n; i++) {
            out[2 * i] += (int32_t)(left[i] * gain);
            out[2 * i + 1] += (int32_t)(right[i] * gain);
        }
        s->wait -= n;
        out += 2 * n;
        frames -= n;
    }
}

static void I_RenderModule(Song *s, int32_t *out, int frames) {
    float buffer[2 * RENDERCHUNK];
    float gain = (modulevolume < 64 ? modulevolume : 64) / 64.0f * 32767.0f;
    while (frames > 0 && !s->ended) {
        int n = frames < RENDERCHUNK ? frames : RENDERCHUNK;
        int got = (int)openmpt.read_stereo(s->module, streamrate, n, buffer);
        // No frames means the module is over, and the rest of out keeps what the voices put there.
        // A looping module repeats inside libopenmpt.
        if (got <= 0) s->ended = true;
        for (int i = 0; i < 2 * got; i++) out[i] += (int32_t)(buffer[i] * gain);
        out += 2 * got;
        frames -= got;
    }
}

void I_RenderMusic(int32_t *out, int frames) {
    Song *s = playing;
    // A paused song is skipped whole, so its wait and the synthesiser's notes stand still until it
    // continues.
    if (!s || s->status != SONG_PLAYING) return;
    if (s->kind == SONG_MODULE) I_RenderModule(s, out, frames);
    else if (synth) I_RenderMidi(s, out, frames);
}

void I_StartSong(Song *song, bool looping) {
    if (!song || musicoff || !streamrate || (song->kind != SONG_MODULE && !synth)) return;
    // Has to precede the lock: I_HaltSong takes it too, and one thread cannot lock a std::mutex
    // twice.
    if (playing && playing != song) I_HaltSong(playing);
    std::lock_guard<std::mutex> hold(I_MixerLock);
    song->looping = looping;
    song->ended = false;
    song->status = SONG_PLAYING;
    if (song->kind == SONG_MODULE) {
        openmpt.set_repeat_count(song->module, looping ? -1 : 0);
        openmpt.set_position_seconds(song->module, 0.0);
    } else {
        // Clears the notes and controllers left by an earlier song.
        fluid.system_reset(synth);
        song->wait = 0;
        I_BeginPass(song);
    }
    playing = song;
}

void I_HaltSong(Song *song) {
    if (!song || song->status == SONG_STOPPED) return;
    std::lock_guard<std::mutex> hold(I_MixerLock);
    song->status = SONG_STOPPED;
    if (playing != song) return;
    playing = nullptr;
    if (song->kind != SONG_MODULE && synth) fluid.system_reset(synth);
}

// Does nothing for a module, which plays on, nor for a song that is not playing.
void I_SuspendSong(Song *song) {
    std::lock_guard<std::mutex> hold(I_MixerLock);
    if (song && song->kind != SONG_MODULE && song->status == SONG_PLAYING) song->status = SONG_PAUSED;
}

void I_ContinueSong(Song *song) {
    std::lock_guard<std::mutex> hold(I_MixerLock);
    if (song && song->status == SONG_PAUSED) song->status = SONG_PLAYING;
}

void I_FreeSong(Song *song) {
    if (!song) return;
    // Takes the song out of playing under the lock, so the audio thread cannot reach it while it
    // is deleted.
    I_HaltSong(song);
    if (song->module) openmpt.destroy(song->module);
    delete song;
}

int I_SongKind(const Song *song) { return song->kind; }
int I_SongStatus(const Song *song) { return song->status; }

void I_SetMidiVolume(float volume) {
    std::lock_guard<std::mutex> hold(I_MixerLock);
    midivolume = volume > 0 ? (volume < 1 ? volume : 1) : 0;
}

void I_SetModuleVolume(int volume) {
    // 127 leaves the volume as it was. Values above 64 are stored and count as 64 when
    // I_RenderModule works out its gain.
    if (volume == 127) return;
    std::lock_guard<std::mutex> hold(I_MixerLock);
    modulevolume = volume > 0 ? volume : 0;
}

// The song is halted while the synthesiser still exists, so that it can be reset. With streamrate
// 0, I_StartSong refuses until I_OpenSynth runs again.
void I_CloseMusic() {
    if (playing) I_HaltSong(playing);
    I_DropSynth();
    streamrate = 0;
}

// Goes back to the state before I_InitMusic, which can then run again; fluid and openmpt keep
// their loaded libraries.
void I_ResetMusic() {
    I_CloseMusic();
    musicstarted = musicoff = false;
    mididevices = 0;
    mididevice = -1;
    snd_mididevice = snd_soundfont = nullptr;
    midivolume = 0.5f;
    modulevolume = 64;
}
