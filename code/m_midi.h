// m_midi: MUS scores and standard MIDI files read into one timed list of MIDI channel events.
#pragma once
#include <vector>

#include "m_types.h"

// A tempo change: MIDI_TEMPO | microseconds per quarter note; anything else is a channel message
// status | data1 << 8 | data2 << 16.
#define MIDI_TEMPO 0x01000000u

struct MidiEvent {
    uint32_t delta;    // ticks after the previous event
    uint32_t message;  // a channel message or a tempo change
};

// Ticks per second come from the division: ticks per quarter note at the current tempo, or,
// for SMPTE time (framespersecond > 0), framespersecond * division ticks per second.
struct MidiSong {
    std::vector<MidiEvent> events;
    int division;         // ticks per quarter note, or ticks per frame with SMPTE time
    int framespersecond;  // 0 for tempo-based time
    uint64_t length;      // ticks from the start to the end of the score (where a loop starts again)
};

// Both print what is wrong after "MUS error: " or on its own and leave song empty on failure.
bool M_ConvertMus(const byte *data, size_t length, MidiSong *song);
bool M_ReadMidiFile(const byte *data, size_t length, MidiSong *song);
