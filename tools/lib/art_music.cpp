// art_music: songs composed by rule and written in the MUS score format.
#include "art_music.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "wad_writer.h"

namespace {

const int Percussion = 15;  // the MUS channel of the drum kit

// General MIDI drum notes.
enum {
    Kick = 36,
    Snare = 38,
    HatClosed = 42,
    HatOpen = 46,
    Crash = 49,
    Ride = 51,
    TomLow = 45,
    TomHigh = 50
};

struct Event {
    int time;
    int order;                // keeps events of the same time in the order they were made
    int channel, type, a, b;  // type: 0 release, 1 play (a note, b velocity or -1), 4 controller (a, b)
};

struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed | 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int below(int n) { return (int)(next() % (uint32_t)n); }
};

struct Score {
    std::vector<Event> events;
    void add(int time, int ch, int type, int a, int b = -1) {
        events.push_back({time, (int)events.size(), ch, type, a, b});
    }
    void note(int time, int len, int ch, int key, int vel) {
        add(time, ch, 1, key, vel);
        add(time + std::max(1, len), ch, 0, key);
    }
};

// What a song sounds like.
struct Style {
    int bpm;     // one of 70, 84, 105, 140, 150: sixteenths are whole MUS ticks
    int root;    // bass note
    int scale;   // 0 minor, 1 phrygian, 2 dorian, 3 harmonic minor
    int drums;   // 0 none, 1 half time, 2 rock, 3 driving
    int rhythm;  // program of the chord part (-1 none)
    int lead;    // program of the melody (-1 none)
    int pad;     // program of sustained chords (-1 none)
    int bass;    // program of the bass
    int bars;    // per section
};

const int Scales[4][7] = {
    {0, 2, 3, 5, 7, 8, 10},
    {0, 1, 3, 5, 7, 8, 10},
    {0, 2, 3, 5, 7, 9, 10},
    {0, 2, 3, 5, 7, 8, 11},
};

int Degree(const Style &st, int d) {
    int oct = d >= 0 ? d / 7 : -((-d + 6) / 7);
    int k = d - oct * 7;
    return st.root + 12 * oct + Scales[st.scale][k];
}

std::vector<uint8_t> Compose(const Style &st, uint32_t seed) {
    Rng rng(seed);
    Score sc;
    int six = 140 * 60 / st.bpm / 4;  // ticks per sixteenth
    int bar = 16 * six;
    // Channels: 0 bass, 1 rhythm, 2 pad, 3 lead.
    const int programs[4] = {st.bass, st.rhythm, st.pad, st.lead};
    const int volumes[4] = {110, 90, 80, 100};
    for (int ch = 0; ch < 4; ch++) {
        if (programs[ch] < 0) continue;
        sc.add(0, ch, 4, 0, programs[ch]);
        sc.add(0, ch, 4, 3, volumes[ch]);
        sc.add(0, ch, 4, 4, 64 + (ch == 1 ? -20 : ch == 3 ? 20 : 0));  // pan
    }
    sc.add(0, Percussion, 4, 3, 110);
    // A progression of scale degrees, one chord per bar.
    static const int progressions[6][4] = {
        {0, 5, 6, 0}, {0, 3, 4, 0}, {0, 1, 0, 6}, {0, 5, 3, 4}, {0, 6, 5, 4}, {0, 2, 3, 1},
    };
    const int *prog = progressions[rng.below(6)];
    const int *prog2 = progressions[rng.below(6)];
    // A two-bar melodic motif: sixteenth positions and scale steps.
    struct Step {
        int pos, len, deg;
    };
    std::vector<Step> motif;
    int pos = 0;
    while (pos < 32) {
        int len = (rng.below(3) + 1) * 2;
        if (rng.below(5) == 0) len = 1;
        if (rng.below(4) != 0) motif.push_back({pos, len, rng.below(8) - 1});
        pos += len;
    }
    int sections = 3;
    int t0 = 0;
    for (int sec = 0; sec < sections; sec++) {
        bool intro = sec == 0, bridge = sec == 2;
        for (int b = 0; b < st.bars; b++) {
            int bt = t0 + b * bar;
            const int *p = bridge ? prog2 : prog;
            int chord = p[b % 4];
            int rootKey = Degree(st, chord);
            // Drums.
            if (st.drums && !(intro && b < st.bars / 2)) {
                if (b == 0) sc.note(bt, six * 4, Percussion, Crash, 110);
                for (int s = 0; s < 16; s++) {
                    int t = bt + s * six;
                    bool fill = b % 4 == 3 && s >= 12;
                    if (fill) {
                        sc.note(t, six, Percussion, s % 2 ? TomLow : TomHigh, 100);
                        continue;
                    }
                    if (st.drums == 1) {
                        if (s == 0 || (s == 10 && rng.below(2))) sc.note(t, six, Percussion, Kick, 115);
                        if (s == 8) sc.note(t, six, Percussion, Snare, 110);
                        if (s % 4 == 0) sc.note(t, six, Percussion, Ride, 70);
                    } else {
                        bool kick = s == 0 || s == 8 || (st.drums == 3 && s % 4 == 2 && rng.below(3) == 0) ||
                                    (s == 6 && rng.below(2));
                        if (kick) sc.note(t, six, Percussion, Kick, 115);
                        if (s == 4 || s == 12) sc.note(t, six, Percussion, Snare, 112);
                        if (st.drums == 3 || s % 2 == 0)
                            sc.note(t, six, Percussion, s == 14 ? HatOpen : HatClosed, s % 4 == 0 ? 90 : 65);
                    }
                }
            }
            // Bass: eighths on the root with an octave jump, or whole notes in the intro.
            if (intro && b < st.bars / 2) {
                sc.note(bt, bar - six, 0, rootKey, 100);
            } else {
                for (int e = 0; e < 8; e++) {
                    int key = rootKey + ((e == 3 || e == 7) && st.drums >= 2 ? 12 : 0);
                    sc.note(bt + e * 2 * six, 2 * six - 2, 0, key, e % 2 ? 90 : 110);
                }
            }
            // Rhythm: power chords, chugging on the downbeats.
            if (st.rhythm >= 0 && !intro) {
                int k = rootKey + 12;
                for (int s = 0; s < 16; s += 2) {
                    bool hit = s % 4 == 0 || rng.below(3) == 0;
                    if (!hit) continue;
                    int len = s % 8 == 0 ? 3 * six : six;
                    for (int iv : {0, 7, 12}) sc.note(bt + s * six, len, 1, k + iv, 95);
                }
            }
            // Pad: the chord held for the bar.
            if (st.pad >= 0) {
                for (int iv : {0, 2, 4}) sc.note(bt, bar - 2, 2, Degree(st, chord + iv) + 24, 70);
            }
            // Lead: the motif over two bars, transposed with the chord, varied in the bridge.
            if (st.lead >= 0 && !(intro && b < st.bars / 2)) {
                int half = b % 2;
                for (const Step &m : motif) {
                    if (m.pos / 16 != half) continue;
                    int deg = m.deg + (bridge ? 2 : 0) + (b % 4 >= 2 ? chord % 3 : 0);
                    int key = Degree(st, deg) + 24;
                    sc.note(bt + (m.pos % 16) * six, m.len * six - 2, 3, key, 100);
                }
            }
        }
        t0 += st.bars * bar;
    }
    int end = t0;

    // Write the score: events sorted by time, the last of each time carries the delay to the next.
    std::stable_sort(sc.events.begin(), sc.events.end(), [](const Event &x, const Event &y) {
        if (x.time != y.time) return x.time < y.time;
        if ((x.type == 0) != (y.type == 0)) return x.type == 0;  // releases before new notes
        return x.order < y.order;
    });
    std::vector<uint8_t> body;
    int lastVel[16];
    std::fill(lastVel, lastVel + 16, -1);
    for (size_t i = 0; i < sc.events.size(); i++) {
        const Event &e = sc.events[i];
        int next = i + 1 < sc.events.size() ? sc.events[i + 1].time : end;
        int delay = next - e.time;
        uint8_t head = (uint8_t)((e.type << 4) | e.channel);
        if (delay > 0) head |= 0x80;
        body.push_back(head);
        if (e.type == 0) {
            body.push_back((uint8_t)e.a);
        } else if (e.type == 1) {
            if (e.b >= 0 && e.b != lastVel[e.channel]) {
                body.push_back((uint8_t)(0x80 | e.a));
                body.push_back((uint8_t)e.b);
                lastVel[e.channel] = e.b;
            } else {
                body.push_back((uint8_t)e.a);
            }
        } else {
            body.push_back((uint8_t)e.a);
            body.push_back((uint8_t)e.b);
        }
        if (delay > 0) {
            uint8_t buf[5];
            int n = 0;
            buf[n++] = (uint8_t)(delay & 0x7F);
            while (delay >>= 7) buf[n++] = (uint8_t)(0x80 | (delay & 0x7F));
            while (n) body.push_back(buf[--n]);
        }
    }
    body.push_back(0x60);  // score end on channel 0

    std::vector<int> instruments;
    for (int p : programs)
        if (p >= 0) instruments.push_back(p);
    std::vector<uint8_t> out = {'M', 'U', 'S', 0x1A};
    int start = 16 + 2 * (int)instruments.size();
    PutLE16(out, (int)body.size());
    PutLE16(out, start);
    PutLE16(out, (int)instruments.size());  // primary channels
    PutLE16(out, 0);                        // secondary channels
    PutLE16(out, (int)instruments.size());
    PutLE16(out, 0);
    for (int p : instruments) PutLE16(out, p);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

uint32_t NameSeed(const std::string &name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ (uint8_t)c) * 16777619u;
    return h;
}

}  // namespace

void ART_BuildMusic(std::vector<ArtLump> &out) {
    // General MIDI programs (0-based): 29 overdriven and 30 distortion guitar, 33 and 38 basses,
    // 48 and 49 strings, 81 saw lead, 89 warm pad, 19 church organ, 61 brass.
    const struct {
        const char *name;
        Style style;
    } fixed[] = {
        {"D_DM2TTL", {84, 40, 3, 1, 30, 61, 48, 33, 8}},  {"D_INTRO", {84, 40, 3, 1, 30, 61, 48, 33, 8}},
        {"D_DM2INT", {105, 45, 2, 1, -1, 81, 89, 33, 8}}, {"D_INTER", {105, 45, 2, 1, -1, 81, 89, 33, 8}},
        {"D_READ_M", {70, 43, 0, 0, -1, 49, 48, 33, 8}},  {"D_VICTOR", {105, 48, 2, 2, 29, 61, 48, 33, 8}},
        {"D_EVIL", {140, 38, 1, 3, 30, 81, 19, 38, 8}},   {"D_BUNNY", {84, 48, 2, 1, -1, 49, 89, 33, 8}},
    };
    for (const auto &f : fixed) out.push_back({f.name, Compose(f.style, NameSeed(f.name))});
    const char *maps[] = {
        "D_RUNNIN", "D_STALKS", "D_COUNTD", "D_BETWEE", "D_KRAG",   "D_THE_DA", "D_SHAWN",  "D_DDTBLU",
        "D_IN_CIT", "D_DEAD",   "D_STLKS2", "D_THEDA2", "D_KRAG2",  "D_DDTBL2", "D_RUNNI2", "D_DEAD2",
        "D_STLKS3", "D_ZANTHO", "D_SHAWN2", "D_MESSAG", "D_COUNT2", "D_DDTBL3", "D_AMPIE",  "D_THEDA3",
        "D_ADRIAN", "D_MESSG2", "D_ZANTH2", "D_TENSE",  "D_SHAWN3", "D_OPENIN", "D_ULTIMA",
    };
    const int tempos[] = {140, 150, 105, 140, 84};
    int k = 0;
    for (const char *name : maps) {
        uint32_t seed = NameSeed(name);
        Style st;
        st.bpm = tempos[k % 5];
        st.root = 38 + (int)(seed % 8);
        st.scale = (int)((seed >> 4) % 4);
        st.drums = st.bpm >= 140 ? 3 : st.bpm >= 105 ? 2 : 1;
        st.rhythm = k % 3 == 2 ? -1 : (k % 2 ? 29 : 30);
        st.lead = k % 4 == 3 ? 61 : 81;
        st.pad = k % 3 == 2 ? 89 : (k % 2 ? -1 : 48);
        st.bass = k % 2 ? 33 : 38;
        st.bars = 8;
        out.push_back({name, Compose(st, seed)});
        k++;
    }
}
