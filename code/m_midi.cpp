// m_midi: MUS scores and standard MIDI files read into one timed list of MIDI channel events.
#include "m_midi.h"

#include <cstring>

#include "i_system.h"
#include "m_bytes.h"

// Appends an event at an absolute time; events arrive in time order.
static void M_StoreEvent(MidiSong *song, uint64_t *lasttime, uint64_t time, uint32_t message) {
    uint64_t delta = time - *lasttime;
    // The gap to the previous event is kept in 32 bits, so a longer one is clamped to the largest
    // value instead of wrapping to a short one.
    song->events.push_back({delta > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)delta, message});
    *lasttime = time;
    if (time > song->length) song->length = time;
}

// Packs the status in the low byte and the data bytes above it: 0x90, 60 and 100 give 0x643C90.
// Callers must pass data bytes below 128.
static uint32_t M_ShortMessage(int status, int data1, int data2) {
    return (uint32_t)status | (uint32_t)data1 << 8 | (uint32_t)data2 << 16;
}

// A variable-length number: 7 bits per byte, most significant first, at most 4 bytes.
static uint32_t M_ReadVarLength(ByteReader *r) {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        int b = M_ReadByte(r);
        // The bytes 0x81 0x48 give 1, then 1 << 7 | 0x48 = 200. A fourth byte that still has its
        // top bit set marks the reader as failed.
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80)) return value;
    }
    r->failed = true;
    return 0;
}

// MUS controller numbers 0..15 as MIDI controllers (0 is the program change).
static const byte muscontrollers[16] = {0, 0, 1, 7, 10, 11, 91, 93, 64, 67, 120, 123, 126, 127, 121, 0};

// Drops the events stored so far, so a failed conversion leaves no partial song, and returns false
// for the caller to pass on.
static bool M_MusFailure(MidiSong *song, const char *message) {
    I_Print("MUS error: %s", message);
    song->events.clear();
    song->length = 0;
    return false;
}

bool M_ConvertMus(const byte *data, size_t length, MidiSong *song) {
    song->events.clear();
    // 70 ticks to a quarter note, with the tempo of 500000 microseconds stored below, make 140
    // ticks a second.
    song->division = 70;
    song->framespersecond = 0;
    song->length = 0;
    if (length < 14 || memcmp(data, "MUS\x1a", 4)) return M_MusFailure(song, "Not a MUS file.\n");
    size_t start = data[6] | data[7] << 8;
    int primary = data[8] | data[9] << 8;
    if (start > length) return M_MusFailure(song, "Not a MUS file.\n");
    if (primary > 15) return M_MusFailure(song, "MUS file has more than 16 channels.\n");

    int channelmap[16];
    int velocity[16];
    for (int i = 0; i < 16; i++) {
        channelmap[i] = -1;
        velocity[i] = 64;
    }
    // MUS channel 15 is percussion, which MIDI plays on channel 9 counted from 0.
    channelmap[15] = 9;
    int highest = -1;  // the highest MIDI channel given to MUS channels 0..14

    uint64_t time = 0, lasttime = 0;
    M_StoreEvent(song, &lasttime, 0, MIDI_TEMPO | 500000);
    ByteReader r;
    M_InitReader(&r, data + start, length - start);
    for (;;) {
        int head = M_ReadByte(&r);
        // The low four bits are the channel, the next three the event type, and the top bit says a
        // delay follows: 0x90 is type 1 on channel 0 with a delay.
        int type = head >> 4 & 7, mus = head & 15;
        if (r.failed || type == 5 || type == 7) return M_MusFailure(song, "MUS file is corrupt.\n");
        if (type == 6) {
            song->length = time;  // the song ends after the delay of its last event
            return true;
        }
        if (channelmap[mus] < 0) {
            // Channels are handed out in order of first use, stepping from 8 to 10 to keep 9 for
            // percussion. The 15 other MUS channels exactly fill 0..8 and 10..15.
            highest = highest == 8 ? 10 : highest + 1;
            channelmap[mus] = highest;
        }
        int ch = channelmap[mus];
        uint32_t message = 0;
        switch (type) {
        case 0: message = M_ShortMessage(0x80 | ch, M_ReadByte(&r) & 0x7F, 64); break;
        case 1: {
            int note = M_ReadByte(&r);
            // The top bit of the note announces a volume byte; without it the channel's last
            // volume is used again, 64 at first.
            if (note & 0x80) velocity[mus] = M_ReadByte(&r) & 0x7F;
            message = M_ShortMessage(0x90 | ch, note & 0x7F, velocity[mus]);
            break;
        }
        case 2: {
            int v = M_ReadByte(&r);
            // Widens the 8-bit bend to MIDI's 14 bits, low seven bits first: 128 becomes 0 and 64,
            // the centre, 8192.
            message = M_ShortMessage(0xE0 | ch, (v & 1) << 6, v >> 1);
            break;
        }
        case 3: {
            int c = M_ReadByte(&r);
            if (c > 15) return M_MusFailure(song, "MUS file is corrupt.\n");
            // Controller 12 maps to 126, mono mode, whose value is a number of channels; the
            // others send 0.
            message = M_ShortMessage(0xB0 | ch, muscontrollers[c], c == 12 ? primary + 1 : 0);
            break;
        }
        case 4: {
            int c = M_ReadByte(&r), v = M_ReadByte(&r);
            if (c > 15) return M_MusFailure(song, "MUS file is corrupt.\n");
            v = v > 127 ? 127 : v;
            message =
                c == 0 ? M_ShortMessage(0xC0 | ch, v, 0) : M_ShortMessage(0xB0 | ch, muscontrollers[c], v);
            break;
        }
        }
        if (r.failed) return M_MusFailure(song, "MUS file is corrupt.\n");
        M_StoreEvent(song, &lasttime, time, message);
        // The delay comes after its event, so events without the top bit share one time with the
        // event that follows them.
        if (head & 0x80) {
            time += M_ReadVarLength(&r);
            if (r.failed) return M_MusFailure(song, "MUS file is corrupt.\n");
        }
    }
}

// One track of a MIDI file while the tracks are merged.
struct MidiTrack {
    ByteReader reader;
    // Absolute, in ticks from the start of the song, so that tracks can be compared.
    uint64_t time;  // of the next event
    int status;     // running status, 0 none
    bool finished;
};

static bool M_MidiFailure(MidiSong *song, const char *message) {
    I_Print("%s", message);
    song->events.clear();
    song->length = 0;
    return false;
}

// Reads the next event of a track and stores it; false when the track is corrupt.
static bool M_ReadTrackEvent(MidiTrack *t, MidiSong *song, uint64_t *lasttime) {
    ByteReader *r = &t->reader;
    int status = M_ReaderLeft(r) ? r->data[r->pos] : 0;
    // The status byte is consumed only when present. Under running status the byte just looked at
    // is already the first data byte and must stay in the reader.
    if (status & 0x80) r->pos++;
    else if (t->status) status = t->status;
    else return false;  // data bytes with no running status
    if (status < 0xF0) {
        t->status = status;
        int data1 = M_ReadByte(r);
        // Program change (0xC0) and channel pressure (0xD0) carry a single data byte, and the mask
        // matches both.
        int data2 = (status & 0xE0) == 0xC0 ? 0 : M_ReadByte(r);
        if (r->failed || (data1 | data2) & 0x80) return false;
        M_StoreEvent(song, lasttime, t->time, M_ShortMessage(status, data1, data2));
    } else if (status == 0xF0 || status == 0xF7) {
        uint32_t size = M_ReadVarLength(r);
        if (!M_SkipBytes(r, size)) return false;
        I_Print("NOTE: Ignoring SysEx for now.\n");
    } else if (status == 0xFF) {
        int type = M_ReadByte(r);
        uint32_t size = M_ReadVarLength(r);
        // Taken before the skip, which moves the position past the payload and checks that it is
        // all there; only then is the tempo read through it.
        const byte *p = r->data + r->pos;
        if (!M_SkipBytes(r, size)) return false;
        if (type == 0x2F) {
            // The end of a track may lie after its last stored event, and that silence counts
            // towards the length.
            if (t->time > song->length) song->length = t->time;
            t->finished = true;
            return true;
        }
        if (type == 0x51) {
            // Three bytes, most significant first: 07 A1 20 is 500000 microseconds per quarter
            // note. A short or zero tempo makes the track corrupt.
            uint32_t tempo = size >= 3 ? (uint32_t)p[0] << 16 | p[1] << 8 | p[2] : 0;
            if (tempo == 0) return false;
            M_StoreEvent(song, lasttime, t->time, MIDI_TEMPO | tempo);
        }
    } else {
        return false;
    }
    // A track that runs out without an end marker simply finishes here.
    if (!M_ReaderLeft(r)) {
        t->finished = true;
        return true;
    }
    t->time += M_ReadVarLength(r);
    return !r->failed;
}

bool M_ReadMidiFile(const byte *data, size_t length, MidiSong *song) {
    static const char *const readerror = "Read error on input file or file is corrupt.\n";
    song->events.clear();
    song->length = 0;
    if (length < 14 || memcmp(data, "MThd", 4)) return M_MidiFailure(song, readerror);
    ByteReader file;
    M_InitReader(&file, data + 4, length - 4);
    uint32_t headersize = M_ReadBE32(&file);
    if (headersize < 6 || headersize > M_ReaderLeft(&file)) return M_MidiFailure(song, readerror);
    M_SkipBytes(&file, 2);  // the format
    int trackcount = M_ReadBE16(&file);
    int division = M_ReadBE16(&file);
    // A header longer than the six bytes read is accepted and its remainder skipped.
    M_SkipBytes(&file, headersize - 6);
    if (division & 0x8000) {
        // SMPTE time: frames per second as a negative byte, then ticks per frame.
        song->framespersecond = 256 - (division >> 8);
        song->division = division & 0xFF;
    } else {
        song->framespersecond = 0;
        song->division = division;
    }
    if (song->division == 0) return M_MidiFailure(song, "MIDI file is corrupt!\n");

    std::vector<MidiTrack> tracks(trackcount);
    for (MidiTrack &t : tracks) {
        char id[4];
        M_ReadBytes(&file, id, 4);
        uint32_t size = M_ReadBE32(&file);
        if (file.failed || memcmp(id, "MTrk", 4) || size > M_ReaderLeft(&file))
            return M_MidiFailure(song, readerror);
        // Each track reads through its own reader, limited to its chunk, so the merge can advance
        // them independently.
        M_InitReader(&t.reader, file.data + file.pos, size);
        t.time = 0;
        t.status = 0;
        t.finished = size == 0;
        M_SkipBytes(&file, size);
        if (!t.finished) {
            // The first delay is read ahead because the merge compares the times of events not yet
            // read; M_ReadTrackEvent keeps this up by reading the next delay after each event.
            t.time = M_ReadVarLength(&t.reader);
            if (t.reader.failed) return M_MidiFailure(song, "MIDI file is corrupt!\n");
        }
    }

    // Merging: the unfinished track with the earliest next event, the first in order on ties.
    uint64_t lasttime = 0;
    // One event is taken per round, then the tracks are compared again. This keeps times from
    // going backwards, which the unsigned subtraction in M_StoreEvent relies on.
    for (;;) {
        MidiTrack *next = nullptr;
        for (MidiTrack &t : tracks)
            if (!t.finished && (!next || t.time < next->time)) next = &t;
        if (!next) return true;
        if (!M_ReadTrackEvent(next, song, &lasttime)) return M_MidiFailure(song, "MIDI file is corrupt!\n");
    }
}
