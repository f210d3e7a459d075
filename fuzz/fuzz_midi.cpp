// Fuzzing the MIDI file reader: any file is read or refused; what is read holds only channel
// messages with 7-bit data and tempo changes above 0, in time order within the song's length.
#include <cstdint>

#include "m_midi.h"
#include "i_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    I_SetPrintSink([](const char *) {});  // the messages of refused input are not the point
    MidiSong song;
    if (!M_ReadMidiFile(data, size, &song)) {
        if (!song.events.empty()) __builtin_trap();
        return 0;
    }
    if (song.division <= 0) __builtin_trap();
    uint64_t time = 0;
    for (const MidiEvent &e : song.events) {
        time += e.delta;
        if ((e.message & 0xFF000000u) == MIDI_TEMPO) {
            if (!(e.message & 0xFFFFFF)) __builtin_trap();
        } else if ((e.message & 0xF0) < 0x80 || (e.message & 0xF0) == 0xF0 || (e.message & 0xFF808000u)) {
            __builtin_trap();
        }
    }
    if (time > song.length) __builtin_trap();
    return 0;
}
