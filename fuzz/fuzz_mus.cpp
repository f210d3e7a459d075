// Fuzzing the MUS score converter: any lump converts or is refused, and a converted score has
// channel messages on MIDI channels and the one tempo of MUS.
#include <cstdint>

#include "m_midi.h"
#include "i_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    I_SetPrintSink([](const char *) {});  // the messages of refused input are not the point
    MidiSong song;
    if (M_ConvertMus(data, size, &song)) {
        if (song.events.empty() || song.events[0].message != (MIDI_TEMPO | 500000)) __builtin_trap();
        for (size_t i = 1; i < song.events.size(); i++)
            if ((song.events[i].message & 0xF0) < 0x80 || (song.events[i].message & 0xF0) == 0xF0 ||
                (song.events[i].message & 0xFF808000u))
                __builtin_trap();
    } else if (!song.events.empty()) {
        __builtin_trap();
    }
    return 0;
}
