// i_music: songs (MUS scores and MIDI files through the FluidSynth synthesiser, tracker modules
// through libopenmpt) registered, played, paused and stopped in the one audio stream.
#pragma once
#include <cstddef>

#include "m_types.h"

struct Song;

enum { SONG_MUS = 0, SONG_MIDI = 1, SONG_MODULE = 2 };         // kinds
enum { SONG_STOPPED = 0, SONG_PLAYING = 1, SONG_PAUSED = 2 };  // statuses

// At sound start-up: snd_mididevice, snd_soundfont and snd_listmididevices; music is off with
// -nomusic, -nosound or without an audio stream, and MUS and MIDI songs need a soundfont.
void I_InitMusic();
// Converts or loads the data (which the song does not keep); null after printing why.
Song *I_LoadSong(const byte *data, size_t length);
void I_StartSong(Song *song, bool looping);
void I_HaltSong(Song *song);
void I_SuspendSong(Song *song);  // MUS and MIDI only
void I_ContinueSong(Song *song);
void I_FreeSong(Song *song);  // stops it first
int I_SongKind(const Song *song);
int I_SongStatus(const Song *song);
void I_SetMidiVolume(float volume);  // 0..1, the snd_midivolume value
void I_SetModuleVolume(int volume);  // 0..64 (127 is ignored)
void I_ResetMusic();                 // as before I_InitMusic
