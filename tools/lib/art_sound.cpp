// art_sound: synthesized sound effects in the classic digital format, SNDINFO, SNDSEQ and SNDCURVE.
#include "art_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "wad_writer.h"

// clang-format off
const ArtSoundName ArtSoundNames[] = {
    {"weapons/pistol", "DSPISTOL"},    {"weapons/shotgf", "DSSHOTGN"},   {"weapons/shotgr", "DSSGCOCK"},
    {"weapons/sshotf", "DSDSHTGN"},    {"weapons/sshoto", "DSDBOPN"},    {"weapons/sshotc", "DSDBCLS"},
    {"weapons/sshotl", "DSDBLOAD"},    {"weapons/plasmaf", "DSPLASMA"},  {"weapons/bfgf", "DSBFG"},
    {"weapons/bfgx", "DSRXPLOD"},      {"weapons/sawup", "DSSAWUP"},     {"weapons/sawidle", "DSSAWIDL"},
    {"weapons/sawfull", "DSSAWFUL"},   {"weapons/sawhit", "DSSAWHIT"},   {"weapons/rocklf", "DSRLAUNC"},
    {"weapons/rocklx", "DSBAREXP"},    {"weapons/chngun", "DSPISTOL"},   {"weapons/railgf", "DSRAILGF"},
    {"imp/attack", "DSFIRSHT"},        {"imp/shotx", "DSFIRXPL"},        {"imp/melee", "DSCLAW"},
    {"imp/sight1", "DSBGSIT1"},        {"imp/sight2", "DSBGSIT2"},       {"imp/death1", "DSBGDTH1"},
    {"imp/death2", "DSBGDTH2"},        {"imp/active", "DSBGACT"},        {"imp/pain", "DSPOPAIN"},
    {"plats/pt1_strt", "DSPSTART"},    {"plats/pt1_stop", "DSPSTOP"},    {"plats/pt1_mid", "DSSTNMOV"},
    {"doors/dr1_open", "DSDOROPN"},    {"doors/dr1_clos", "DSDORCLS"},   {"doors/dr2_open", "DSBDOPN"},
    {"doors/dr2_clos", "DSBDCLS"},     {"switches/normbutn", "DSSWTCHN"}, {"switches/exitbutn", "DSSWTCHX"},
    {"player/male/pain100_1", "DSPLPAIN"}, {"player/male/pain100_2", "DSPLPAIN"},
    {"player/male/pain75_1", "DSPLPAIN"},  {"player/male/pain75_2", "DSPLPAIN"},
    {"player/male/pain50_1", "DSPLPAI2"},  {"player/male/pain50_2", "DSPLPAI2"},
    {"player/male/pain25_1", "DSPLPAI2"},  {"player/male/pain25_2", "DSPLPAI2"},
    {"player/male/death1", "DSPLDETH"},    {"player/male/death2", "DSPLDETH"},
    {"player/male/death3", "DSPDIEHI"},    {"player/male/death4", "DSPDIEHI"},
    {"player/male/xdeath1", "DSPDIEHI"},   {"player/male/gibbed", "DSSLOP"},
    {"player/male/land1", "DSOOF"},        {"player/male/grunt1", "DSOOF"},
    {"player/male/jump1", "DSJUMP"},       {"player/male/fist", "DSPUNCH"},
    {"player/male/usefail", "DSNOWAY"},    {"players/male/gibbed", "DSSLOP"},
    {"demon/pain", "DSDMPAIN"},        {"demon/sight", "DSSGTSIT"},      {"demon/active", "DSDMACT"},
    {"demon/melee", "DSSGTATK"},       {"demon/death", "DSSGTDTH"},      {"grunt/pain", "DSPOPAIN"},
    {"grunt/sight1", "DSPOSIT1"},      {"grunt/sight2", "DSPOSIT2"},     {"grunt/sight3", "DSPOSIT3"},
    {"grunt/death1", "DSPODTH1"},      {"grunt/death2", "DSPODTH2"},     {"grunt/death3", "DSPODTH3"},
    {"grunt/active", "DSPOSACT"},      {"grunt/attack", "DSPISTOL"},     {"shotguy/attack", "DSSHOTGN"},
    {"chainguy/attack", "DSPISTOL"},   {"vile/pain", "DSVIPAIN"},        {"vile/sight", "DSVILSIT"},
    {"vile/active", "DSVILACT"},       {"vile/death", "DSVILDTH"},       {"vile/start", "DSVILATK"},
    {"vile/firecrkl", "DSFLAME"},      {"vile/firestrt", "DSFLAMST"},    {"vile/raise", "DSSLOP"},
    {"vile/stop", "DSBAREXP"},         {"fatso/pain", "DSMNPAIN"},       {"fatso/sight", "DSMANSIT"},
    {"fatso/attack", "DSFIRSHT"},      {"fatso/death", "DSMANDTH"},      {"fatso/active", "DSPOSACT"},
    {"pain/pain", "DSPEPAIN"},         {"pain/sight", "DSPESIT"},        {"pain/death", "DSPEDTH"},
    {"pain/active", "DSDMACT"},        {"misc/gibbed", "DSSLOP"},        {"misc/i_pkup", "DSITEMUP"},
    {"misc/w_pkup", "DSWPNUP"},        {"misc/p_pkup", "DSGETPOW"},      {"misc/teleport", "DSTELEPT"},
    {"misc/spawn", "DSTELEPT"},        {"misc/secret", "DSSECRET"},      {"misc/chat", "DSRADIO"},
    {"misc/chat2", "DSTINK"},          {"misc/keytry", "DSNOWAY"},       {"misc/unused", "dsempty"},
    {"caco/sight", "DSCACSIT"},        {"caco/death", "DSCACDTH"},       {"caco/attack", "DSFIRSHT"},
    {"caco/active", "DSDMACT"},        {"caco/pain", "DSDMPAIN"},        {"baron/sight", "DSBRSSIT"},
    {"baron/death", "DSBRSDTH"},       {"baron/melee", "DSCLAW"},        {"baron/attack", "DSFIRSHT"},
    {"baron/active", "DSDMACT"},       {"baron/pain", "DSDMPAIN"},       {"knight/sight", "DSKNTSIT"},
    {"knight/death", "DSKNTDTH"},      {"knight/active", "DSDMACT"},     {"knight/pain", "DSDMPAIN"},
    {"cyber/sight", "DSCYBSIT"},       {"cyber/death", "DSCYBDTH"},      {"cyber/hoof", "DSHOOF"},
    {"cyber/active", "DSDMACT"},       {"cyber/pain", "DSDMPAIN"},       {"spider/sight", "DSSPISIT"},
    {"spider/death", "DSSPIDTH"},      {"spider/walk", "DSMETAL"},       {"spider/attack", "DSSHOTGN"},
    {"spider/active", "DSDMACT"},      {"spider/pain", "DSDMPAIN"},      {"baby/sight", "DSBSPSIT"},
    {"baby/death", "DSBSPDTH"},        {"baby/active", "DSBSPACT"},      {"baby/walk", "DSBSPWLK"},
    {"baby/attack", "DSPLASMA"},       {"baby/pain", "DSDMPAIN"},        {"skull/melee", "DSSKLATK"},
    {"skull/active", "DSDMACT"},       {"skull/death", "DSFIRXPL"},      {"skull/pain", "DSDMPAIN"},
    {"skeleton/melee", "DSSKEPCH"},    {"skeleton/swing", "DSSKESWG"},   {"skeleton/attack", "DSSKEATK"},
    {"skeleton/active", "DSSKEACT"},   {"skeleton/sight", "DSSKESIT"},   {"skeleton/death", "DSSKEDTH"},
    {"skeleton/pain", "DSPOPAIN"},     {"gatso/death", "DSKEENDT"},      {"kestor/sight", "DSKEENPN"},
    {"kestor/death", "DSKEENDT"},      {"quor/pain", "DSKEENPN"},        {"quor/death", "DSKEENDT"},
    {"brain/spit", "DSBOSPIT"},        {"brain/cube", "DSBOSCUB"},       {"brain/sight", "DSBOSSIT"},
    {"brain/pain", "DSBOSPN"},         {"brain/death", "DSBOSDTH"},      {"world/barrelx", "DSBAREXP"},
    {"world/quake", "DSQUAKE"},        {"world/spark1", "DSSPARK1"},     {"world/spark2", "DSSPARK2"},
    {"world/spark3", "DSSPARK3"},
};
// clang-format on
const int ArtSoundNameCount = (int)(sizeof ArtSoundNames / sizeof ArtSoundNames[0]);

namespace {

// Samples per second for every length, offset and frequency below. Encode also writes it into a
// 16-bit header field, so it must stay below 65536.
const int Rate = 11025;
const float Pi = 3.14159265f;

// A sound being built: samples in -1..1.
using Wave = std::vector<float>;

// Deterministic noise source.
struct Noise {
    // Must not become 0: the shifts and xors in next() would then keep it at 0 and every sample
    // would be -1.
    uint32_t s;
    // The odd multiplier spreads small neighbouring seeds over all 32 bits, and the + 1 turns seed
    // 0 into state 1 instead of the stuck state 0.
    explicit Noise(uint32_t seed) : s(seed * 2654435761u + 1) {}
    // One xorshift step, then the low 16 bits scaled to -1..1: 0 gives -1 and 65535 gives 65535 /
    // 32767.5 - 1 = 1. The same seed gives the same sequence, so a sound's noise repeats from
    // build to build.
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s & 0xFFFF) / 32767.5f - 1.0f;
    }
};

// Seconds to samples, rounded down: 0.28 s gives 3087. The minimum of 1 means a generated wave is
// never empty, so dividing by w.size() is defined even for a length of 0.
int Len(float seconds) { return std::max(1, (int)(seconds * Rate)); }

// Second-order filters (bandpass and lowpass) as in the usual cookbook forms.
struct Biquad {
    // The default coefficients pass the input through unchanged. x1, x2 and y1, y2 hold the last
    // two inputs and outputs. Setting new coefficients leaves them alone, which lets Burst retune
    // a running filter without restarting it.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Passes the band around f at gain 1, narrower as q grows. f is capped at 0.45 * Rate, about
    // 4961 Hz, because above half the sample rate sin(w) turns negative and the feedback would
    // grow without limit. Recipes do ask for more, such as 8000.
    void bandpass(float f, float q) {
        float w = 2 * Pi * std::min(f, Rate * 0.45f) / Rate, al = std::sin(w) / (2 * q), a0 = 1 + al;
        b0 = al / a0;
        b1 = 0;
        b2 = -al / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - al) / a0;
    }
    // Passes what lies below f, with gain 1 at 0 Hz, and uses the same frequency cap as bandpass.
    // Dividing each coefficient by a0 here saves run() a division per sample.
    void lowpass(float f, float q) {
        float w = 2 * Pi * std::min(f, Rate * 0.45f) / Rate, al = std::sin(w) / (2 * q), a0 = 1 + al,
              c = std::cos(w);
        b0 = (1 - c) / 2 / a0;
        b1 = (1 - c) / a0;
        b2 = b0;
        a1 = -2 * c / a0;
        a2 = (1 - al) / a0;
    }
    // Filters one sample and must be called in time order. The older history values move first;
    // storing x1 or y1 before copying them to x2 and y2 would lose a step. Each independent signal
    // needs its own Biquad.
    float run(float x) {
        float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Noise through a lowpass that sweeps from f0 to f1, with an exponential decay.
Wave Burst(float seconds, float f0, float f1, float decay, uint32_t seed, float attack = 0.002f) {
    // Pipeline per sample: noise, lowpass, envelope. f0 and f1 are cutoffs in Hz, so a falling
    // sweep sounds like a blast dying away and a rising one like a whoosh.
    Wave w(Len(seconds));
    Noise n(seed);
    Biquad lp;
    for (size_t i = 0; i < w.size(); i++) {
        float t = (float)i / w.size();
        // Retuning every 32 samples, about 3 ms, avoids computing sines for each sample yet sounds
        // continuous. It also happens at i = 0, so the filter is set before its first use.
        if (i % 32 == 0) lp.lowpass(f0 + (f1 - f0) * t, 0.8f);
        // decay is a rate per second: with 18, the level falls to 37% after 1/18 s. The attack
        // ramp starts at 0 to avoid a click, and its + 1 keeps the divisor above zero when attack
        // is 0. The default of 0.002 s ramps over about 23 samples.
        float env = std::exp(-decay * i / Rate) * std::min(1.0f, i / (attack * Rate + 1));
        w[i] = lp.run(n.next()) * env;
    }
    return w;
}

// A tone whose frequency glides from f0 to f1: shape 0 sine, 1 square, 2 saw.
Wave Tone(float seconds, float f0, float f1, int shape, float decay, float vibrato = 0) {
    Wave w(Len(seconds));
    // Phase in cycles, 0 to 1, carried from sample to sample. Computing it from the time and the
    // current frequency instead would make it jump while the pitch glides.
    float ph = 0;
    for (size_t i = 0; i < w.size(); i++) {
        float t = (float)i / w.size();
        // The glide is geometric, so equal times give equal musical intervals: 1800 to 300 passes
        // about 735 halfway, not 1050. f0 and f1 must both be above zero. vibrato is a fraction of
        // the pitch, swinging 6 times a second.
        float f = f0 * std::pow(f1 / f0, t) * (1 + vibrato * std::sin(2 * Pi * 6 * i / Rate));
        ph += f / Rate;
        ph -= std::floor(ph);
        // Any shape other than 0 or 1 gives the saw.
        float v = shape == 0 ? std::sin(2 * Pi * ph) : shape == 1 ? (ph < 0.5f ? 1.0f : -1.0f) : 2 * ph - 1;
        // The first 40 samples fade in so that square and saw waves, which start at full level,
        // don't click. A decay of 0 holds the level to the end.
        w[i] = v * std::exp(-decay * i / Rate) * std::min(1.0f, i / 40.0f);
    }
    return w;
}

// A voice: a buzzing source through formant filters, with a pitch contour. Monsters and the player.
struct VoiceSpec {
    // Recipe fills this struct by position, so reordering or inserting fields silently changes
    // every voice.
    float seconds, pitch0, pitch1;  // pitch contour in Hz
    float f1, f2;                   // formants
    // 0 is a pure saw buzz and 1 is pure noise; Voice blends linearly between them.
    float rough;                    // noise in the source
    // Depth from 0 to 1: the level swings between 1 - growl and 1, 23 times a second.
    float growl;                    // slow amplitude modulation
    uint32_t seed;
};

// Each sample is a saw mixed with noise, run through three parallel bandpass filters and shaped by
// an envelope. The pitch contour bulges by 15% of pitch0 in the middle: for 190 to 140 Hz the
// midpoint is 165 + 28.5 = 193.5 Hz.
Wave Voice(const VoiceSpec &v) {
    Wave w(Len(v.seconds));
    Noise n(v.seed);
    Biquad a, b, c;
    // The two formants give the vowel colour, and the third, wider filter at half of f1 adds body
    // below them. Each keeps its own history, so the three can't share one Biquad.
    a.bandpass(v.f1, 4);
    b.bandpass(v.f2, 5);
    c.bandpass(v.f1 * 0.5f, 2);
    float ph = 0;
    for (size_t i = 0; i < w.size(); i++) {
        float t = (float)i / w.size();
        // A rise then a fall around the contour gives a more natural shape.
        float f = v.pitch0 + (v.pitch1 - v.pitch0) * t + 0.15f * v.pitch0 * std::sin(Pi * t);
        // Random pitch jitter of up to 3% takes away the mechanical sound. It draws from the same
        // noise source as the breath below, so adding or removing a draw changes the whole rest of
        // the sound.
        f *= 1 + 0.03f * n.next();
        ph += f / Rate;
        ph -= std::floor(ph);
        float src = (2 * ph - 1) * (1 - v.rough) + n.next() * v.rough;
        // The factor 1.15 brings the swell back to zero at about 87% of the length, so the voice
        // ends in near silence instead of being cut off.
        float env = std::sin(Pi * std::min(1.0f, t * 1.15f)) *
                    (1 - v.growl * 0.5f * (1 + std::sin(2 * Pi * 23 * i / Rate)));
        // Rounding can leave sin(Pi) slightly below zero, and a fractional power of a negative
        // number is not a number, hence the max. The exponent 0.6 fattens the envelope: 0.5
        // becomes about 0.66.
        env = std::pow(std::max(0.0f, env), 0.6f);
        w[i] = (a.run(src) * 1.0f + b.run(src) * 0.7f + c.run(src) * 0.6f) * env * 2.2f;
    }
    return w;
}

// Adds w, scaled by gain, starting at seconds into the sound; at must not be negative. The target
// grows when needed and never shrinks, so an empty Wave is a valid start. Sums may pass -1..1,
// since Encode rescales the result. In DSBFG a 0.3 s burst at 0.75 s lengthens the 9922 samples to
// 11575.
void Mix(Wave &into, const Wave &w, float gain = 1, float at = 0) {
    size_t off = (size_t)(at * Rate);
    if (into.size() < off + w.size()) into.resize(off + w.size(), 0);
    for (size_t i = 0; i < w.size(); i++) into[off + i] += w[i] * gain;
}

// Plays the parts one after another with no crossfade. Burst and Tone start from zero, which keeps
// the joins from clicking at the start of a part.
Wave Concat(std::initializer_list<Wave> parts) {
    Wave out;
    for (const Wave &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Even 0 seconds gives one zero sample, because of the minimum in Len.
Wave Silence(float seconds) { return Wave(Len(seconds), 0.0f); }

// Short metallic click: a resonant ping with a noise tick.
Wave Click(float pitch, uint32_t seed, float length = 0.06f) {
    // The noise dies a little more slowly than the ping, and both fall so fast that the default
    // 0.06 s is almost silent at its end. pitch sets the ping alone, so low values sound like
    // heavy latches.
    Wave w = Burst(length, 6000, 2500, 60, seed);
    Mix(w, Tone(length, pitch, pitch * 0.97f, 0, 70), 0.5f);
    return w;
}

Wave Explosion(float seconds, float bright, uint32_t seed) {
    // Dividing the decay by seconds makes the shape scale with the length: the blast ends at
    // e^-3.5, about 3% of its level, whether it lasts 0.3 s or 1.5 s. bright moves just the
    // starting cutoff.
    Wave w = Burst(seconds, 3000 * bright, 200, 3.5f / seconds, seed);
    Mix(w, Tone(seconds, 90, 30, 0, 3.0f / seconds), 0.8f);
    // A second, darker rumble enters 50 ms late. Its seed differs from the first so that the two
    // layers don't simply reinforce the same noise.
    Mix(w, Burst(seconds * 0.6f, 600, 100, 4.0f / seconds, seed + 1), 0.6f, 0.05f);
    return w;
}

Wave Engine(float seconds, float f0, float f1, float rough, uint32_t seed) {
    // No decay here: the motor runs at an even level, and the 2% vibrato keeps it from sounding
    // like a pure tone.
    Wave w = Tone(seconds, f0, f1, 2, 0.0f, 0.02f);
    Noise n(seed);
    Biquad lp;
    lp.lowpass(1800, 0.7f);
    for (size_t i = 0; i < w.size(); i++) {
        // Throbs between 0.2 and 1 at half the starting pitch, so 40 Hz throbs 20 times a second.
        // The rate follows f0 and stays put while the pitch glides to f1.
        float m = 0.6f + 0.4f * std::sin(2 * Pi * f0 * 0.5f * i / Rate);
        // The noise is added after the throb, so it stays steady underneath, but it passes through
        // the same lowpass.
        w[i] = lp.run(w[i] * m + n.next() * rough);
    }
    return w;
}

// Picks the synthesis by exact, case-sensitive lump name. Seeds and numbers are fixed in each
// branch, so a lump comes out the same each time. Gains matter only relative to each other within
// one sound, because Encode brings every result to the same peak.
Wave Recipe(const std::string &lump) {
    const std::string &l = lump;
    if (l == "DSPISTOL") {
        Wave w = Burst(0.28f, 5000, 400, 18, 1);
        Mix(w, Tone(0.15f, 180, 60, 0, 20), 0.7f);
        return w;
    }
    if (l == "DSSHOTGN") {
        Wave w = Burst(0.6f, 4000, 200, 8, 2);
        Mix(w, Tone(0.3f, 120, 40, 0, 10), 0.9f);
        return w;
    }
    if (l == "DSDSHTGN") {
        Wave w = Burst(0.8f, 4500, 150, 5.5f, 3);
        Mix(w, Tone(0.4f, 100, 30, 0, 7), 1.0f);
        // A second blast 30 ms after the first makes the shot read as two barrels.
        Mix(w, Burst(0.5f, 3000, 200, 7, 4), 0.6f, 0.03f);
        return w;
    }
    if (l == "DSSGCOCK") return Concat({Click(900, 5), Silence(0.12f), Click(700, 6, 0.08f)});
    if (l == "DSDBOPN") return Concat({Click(600, 7, 0.1f), Silence(0.05f), Click(1200, 8)});
    if (l == "DSDBCLS") return Concat({Click(500, 9, 0.12f)});
    if (l == "DSDBLOAD") return Concat({Click(1500, 10, 0.04f), Silence(0.08f), Click(1400, 11, 0.04f)});
    if (l == "DSPLASMA") {
        Wave w = Tone(0.35f, 1800, 300, 1, 8);
        Mix(w, Tone(0.35f, 900, 150, 0, 6), 0.6f);
        Mix(w, Burst(0.2f, 6000, 1000, 15, 12), 0.3f);
        return w;
    }
    if (l == "DSBFG") {
        Wave w = Tone(0.9f, 200, 1600, 2, 0.8f, 0.05f);
        // Both glides rise eightfold, so the two layers keep their 3:2 pitch ratio all the way up.
        Mix(w, Tone(0.9f, 300, 2400, 0, 0.8f), 0.5f);
        Mix(w, Burst(0.3f, 3000, 500, 6, 13), 0.6f, 0.75f);
        return w;
    }
    if (l == "DSRXPLOD") {
        Wave w = Explosion(1.4f, 1.0f, 14);
        Mix(w, Tone(1.0f, 1200, 200, 0, 3), 0.3f);
        return w;
    }
    if (l == "DSBAREXP") return Explosion(1.2f, 1.2f, 15);
    if (l == "DSSAWUP") return Engine(0.7f, 40, 110, 0.3f, 16);
    // Equal start and end pitch keep the idle and full-speed motors level, while DSSAWUP climbs
    // from 40 to 110 Hz.
    if (l == "DSSAWIDL") return Engine(0.3f, 55, 55, 0.3f, 17);
    if (l == "DSSAWFUL") return Engine(0.3f, 120, 120, 0.4f, 18);
    if (l == "DSSAWHIT") {
        Wave w = Engine(0.3f, 130, 100, 0.6f, 19);
        Mix(w, Burst(0.3f, 5000, 2000, 5, 20), 0.6f);
        return w;
    }
    if (l == "DSRLAUNC") {
        // The cutoff rises and the attack is a slow 50 ms, giving a rush of exhaust; the short low
        // tone supplies the kick.
        Wave w = Burst(0.9f, 600, 3500, 3, 21, 0.05f);
        Mix(w, Tone(0.2f, 80, 40, 0, 12), 0.8f);
        return w;
    }
    if (l == "DSRAILGF") {
        Wave w = Tone(0.8f, 2500, 400, 0, 3, 0.1f);
        Mix(w, Burst(0.8f, 8000, 3000, 4, 22), 0.4f);
        return w;
    }
    if (l == "DSFIRSHT") return Burst(0.5f, 500, 2500, 5, 23, 0.08f);
    if (l == "DSFIRXPL") {
        Wave w = Burst(0.6f, 2500, 300, 6, 24);
        Mix(w, Burst(0.5f, 5000, 1000, 9, 25), 0.4f);
        return w;
    }
    if (l == "DSCLAW") return Burst(0.25f, 1500, 4000, 12, 26, 0.03f);
    if (l == "DSPSTART") return Concat({Click(200, 27, 0.2f), Engine(0.2f, 60, 70, 0.2f, 28)});
    if (l == "DSPSTOP") {
        Wave w = Click(150, 29, 0.25f);
        Mix(w, Tone(0.25f, 70, 50, 0, 15), 0.8f);
        return w;
    }
    if (l == "DSSTNMOV") return Engine(0.4f, 50, 50, 0.5f, 30);
    if (l == "DSDOROPN") {
        Wave w = Burst(1.0f, 300, 1500, 1.5f, 31, 0.05f);
        Mix(w, Engine(1.0f, 45, 60, 0.2f, 32), 0.5f);
        return w;
    }
    if (l == "DSDORCLS") {
        Wave w = Burst(0.9f, 1500, 300, 1.5f, 33, 0.05f);
        Mix(w, Engine(0.9f, 60, 45, 0.2f, 34), 0.5f);
        // The thud starts at 0.85 s, just before the 0.9 s slide ends, and lengthens the sound to
        // about 1.15 s.
        Mix(w, Explosion(0.3f, 0.3f, 35), 0.8f, 0.85f);
        return w;
    }
    if (l == "DSBDOPN") return Burst(0.5f, 500, 4000, 3, 36, 0.02f);
    if (l == "DSBDCLS") {
        Wave w = Burst(0.45f, 4000, 500, 3, 37, 0.02f);
        Mix(w, Explosion(0.3f, 0.4f, 38), 0.8f, 0.4f);
        return w;
    }
    if (l == "DSSWTCHN") return Concat({Click(1000, 39, 0.05f), Silence(0.03f), Click(700, 40, 0.07f)});
    if (l == "DSSWTCHX") {
        Wave w = Click(600, 41, 0.1f);
        Mix(w, Tone(0.35f, 660, 660, 1, 6), 0.25f, 0.08f);
        return w;
    }
    if (l == "DSPLPAIN") return Voice({0.35f, 190, 140, 650, 1100, 0.25f, 0, 42});
    if (l == "DSPLPAI2") return Voice({0.45f, 170, 110, 600, 1000, 0.35f, 0.2f, 43});
    if (l == "DSPLDETH") return Voice({0.9f, 210, 80, 700, 1150, 0.3f, 0.1f, 44});
    if (l == "DSPDIEHI") return Voice({1.0f, 320, 120, 800, 1300, 0.35f, 0.2f, 45});
    if (l == "DSSLOP") {
        Wave w = Burst(0.6f, 800, 200, 5, 46, 0.01f);
        Mix(w, Burst(0.4f, 1500, 300, 8, 47), 0.6f, 0.15f);
        return w;
    }
    if (l == "DSOOF") return Voice({0.2f, 150, 120, 550, 900, 0.3f, 0, 48});
    if (l == "DSJUMP") return Voice({0.18f, 160, 200, 600, 1000, 0.3f, 0, 49});
    if (l == "DSPUNCH") {
        Wave w = Burst(0.2f, 1500, 200, 20, 50);
        Mix(w, Tone(0.12f, 110, 60, 0, 25), 0.9f);
        return w;
    }
    if (l == "DSNOWAY") return Voice({0.3f, 130, 120, 450, 800, 0.2f, 0, 51});
    if (l == "DSDMPAIN") return Voice({0.45f, 90, 70, 400, 800, 0.45f, 0.4f, 52});
    if (l == "DSSGTSIT") return Voice({0.8f, 80, 60, 380, 700, 0.5f, 0.6f, 53});
    if (l == "DSDMACT") return Voice({0.7f, 70, 65, 350, 650, 0.5f, 0.7f, 54});
    if (l == "DSSGTATK")
        return Concat({Burst(0.1f, 2000, 800, 20, 55), Voice({0.3f, 100, 70, 400, 800, 0.5f, 0.5f, 56})});
    if (l == "DSSGTDTH") return Voice({1.1f, 90, 40, 380, 700, 0.5f, 0.5f, 57});
    if (l == "DSPOPAIN") return Voice({0.35f, 150, 110, 520, 950, 0.35f, 0.2f, 58});
    // rfind with position 0 is a prefix test. The eighth character is the variant digit, which the
    // table keeps within 1 to 3.
    if (l.rfind("DSPOSIT", 0) == 0) {
        int k = l[7] - '1';
        // Later variants are longer and fall further: DSPOSIT3 has k = 2, so 0.7 s, 180 to 90 Hz,
        // seed 61.
        return Voice({0.5f + 0.1f * k, 140.0f + 20 * k, 110.0f - 10 * k, 550, 1000, 0.3f, 0.15f, 59u + k});
    }
    if (l.rfind("DSPODTH", 0) == 0) {
        // Later deaths are longer but start lower: k = 2 gives 0.9 s from 150 Hz.
        int k = l[7] - '1';
        return Voice({0.7f + 0.1f * k, 180.0f - 15 * k, 70, 600, 1050, 0.35f, 0.2f, 62u + k});
    }
    if (l == "DSPOSACT") return Voice({0.5f, 120, 115, 500, 900, 0.3f, 0.3f, 65});
    if (l == "DSBGSIT1" || l == "DSBGSIT2")
        return Voice({0.7f, l[7] == '1' ? 110.0f : 130.0f, 160, 450, 1600, 0.45f, 0.3f, 66u + (l[7] - '1')});
    if (l == "DSBGDTH1" || l == "DSBGDTH2")
        return Voice({0.9f, l[7] == '1' ? 150.0f : 170.0f, 60, 500, 1500, 0.45f, 0.3f, 68u + (l[7] - '1')});
    if (l == "DSBGACT") return Voice({0.6f, 100, 105, 420, 1400, 0.5f, 0.4f, 70});
    if (l == "DSVIPAIN") return Voice({0.45f, 200, 150, 900, 2200, 0.5f, 0.2f, 71});
    if (l == "DSVILSIT") return Voice({1.0f, 160, 240, 800, 2000, 0.55f, 0.3f, 72});
    if (l == "DSVILACT") return Voice({0.8f, 140, 140, 700, 1800, 0.6f, 0.4f, 73});
    if (l == "DSVILDTH") return Voice({1.2f, 220, 60, 800, 2000, 0.55f, 0.3f, 74});
    if (l == "DSVILATK") {
        Wave w = Burst(1.2f, 400, 3000, 1.5f, 75, 0.3f);
        Mix(w, Tone(1.2f, 100, 400, 2, 1), 0.3f);
        return w;
    }
    if (l == "DSFLAME") return Burst(0.6f, 2500, 1500, 3, 76, 0.02f);
    if (l == "DSFLAMST") return Burst(0.8f, 300, 2500, 2, 77, 0.2f);
    if (l == "DSMNPAIN") return Voice({0.5f, 75, 60, 300, 600, 0.4f, 0.5f, 78});
    if (l == "DSMANSIT") return Voice({1.0f, 70, 55, 300, 550, 0.45f, 0.6f, 79});
    if (l == "DSMANDTH") return Voice({1.3f, 80, 30, 300, 600, 0.45f, 0.5f, 80});
    if (l == "DSPEPAIN") return Voice({0.5f, 260, 200, 1000, 2500, 0.4f, 0.3f, 81});
    if (l == "DSPESIT") return Voice({0.9f, 240, 300, 900, 2400, 0.4f, 0.4f, 82});
    if (l == "DSPEDTH") {
        Wave w = Voice({0.8f, 280, 100, 1000, 2400, 0.4f, 0.3f, 83});
        // The burst starts while the voice is still sounding and outlasts it, to 0.9 s.
        Mix(w, Explosion(0.6f, 0.7f, 84), 0.6f, 0.3f);
        return w;
    }
    if (l == "DSITEMUP") return Concat({Tone(0.06f, 880, 880, 1, 5), Tone(0.1f, 1320, 1320, 1, 20)});
    if (l == "DSWPNUP") {
        Wave w = Concat({Click(800, 85, 0.07f), Silence(0.05f), Click(1100, 86, 0.07f)});
        Mix(w, Tone(0.25f, 440, 440, 1, 10), 0.2f, 0.1f);
        return w;
    }
    if (l == "DSGETPOW") {
        // Starts empty and lets Mix grow it. The notes of a rising major chord enter 70 ms apart
        // and ring over each other; the last starts at 0.28 s and ends at 0.78 s.
        Wave w;
        float notes[] = {523, 659, 784, 1047, 1319};
        for (int k = 0; k < 5; k++) Mix(w, Tone(0.5f, notes[k], notes[k], 0, 5), 0.5f, 0.07f * k);
        return w;
    }
    if (l == "DSTELEPT") {
        Wave w = Tone(0.9f, 200, 1400, 0, 2, 0.1f);
        Mix(w, Burst(0.9f, 1000, 6000, 2, 87, 0.3f), 0.5f);
        // This layer and the sine above both rise sevenfold, so they stay a fixed interval apart.
        Mix(w, Tone(0.9f, 300, 2100, 1, 3), 0.15f);
        return w;
    }
    if (l == "DSSECRET") {
        Wave w;
        float notes[] = {659, 831, 988, 1319};
        // Wider 120 ms steps and a slower decay than DSGETPOW make this chime calmer; it lasts
        // about 1.16 s.
        for (int k = 0; k < 4; k++) Mix(w, Tone(0.8f, notes[k], notes[k], 0, 3), 0.45f, 0.12f * k);
        return w;
    }
    if (l == "DSRADIO")
        return Concat({Tone(0.08f, 1200, 1200, 1, 4), Silence(0.04f), Tone(0.12f, 1600, 1600, 1, 4)});
    if (l == "DSTINK") return Concat({Tone(0.12f, 1400, 1400, 0, 15)});
    if (l == "DSCACSIT") return Voice({0.9f, 90, 120, 350, 1200, 0.5f, 0.6f, 88});
    if (l == "DSCACDTH") return Voice({1.1f, 110, 40, 350, 1200, 0.5f, 0.5f, 89});
    if (l == "DSBRSSIT") return Voice({1.0f, 65, 75, 300, 700, 0.45f, 0.6f, 90});
    if (l == "DSBRSDTH") return Voice({1.4f, 75, 30, 300, 700, 0.45f, 0.5f, 91});
    if (l == "DSKNTSIT") return Voice({0.9f, 85, 95, 350, 800, 0.45f, 0.5f, 92});
    if (l == "DSKNTDTH") return Voice({1.2f, 95, 35, 350, 800, 0.45f, 0.5f, 93});
    if (l == "DSCYBSIT") return Voice({1.4f, 50, 55, 250, 500, 0.5f, 0.7f, 94});
    if (l == "DSCYBDTH") {
        Wave w = Voice({1.6f, 60, 25, 250, 500, 0.5f, 0.6f, 95});
        Mix(w, Explosion(1.0f, 0.8f, 96), 0.5f, 0.5f);
        return w;
    }
    if (l == "DSHOOF") {
        Wave w = Explosion(0.35f, 0.3f, 97);
        Mix(w, Click(200, 98, 0.15f), 0.6f);
        return w;
    }
    if (l == "DSSPISIT") return Voice({1.3f, 60, 80, 280, 1500, 0.55f, 0.5f, 99});
    if (l == "DSSPIDTH") return Voice({1.6f, 80, 25, 280, 1500, 0.55f, 0.5f, 100});
    if (l == "DSMETAL") {
        Wave w = Click(300, 101, 0.3f);
        Mix(w, Tone(0.3f, 520, 500, 0, 8), 0.3f);
        return w;
    }
    if (l == "DSBSPSIT") return Voice({0.8f, 180, 230, 700, 2000, 0.4f, 0.3f, 102});
    if (l == "DSBSPDTH") return Voice({1.0f, 200, 60, 700, 2000, 0.4f, 0.3f, 103});
    if (l == "DSBSPACT") return Voice({0.7f, 170, 160, 650, 1900, 0.5f, 0.4f, 104});
    if (l == "DSBSPWLK") {
        Wave w = Click(250, 105, 0.15f);
        Mix(w, Engine(0.2f, 80, 60, 0.3f, 106), 0.5f);
        return w;
    }
    if (l == "DSSKLATK") return Burst(0.6f, 800, 3000, 3, 107, 0.1f);
    if (l == "DSSKEPCH") {
        Wave w = Burst(0.2f, 1200, 200, 20, 108);
        Mix(w, Tone(0.15f, 90, 50, 0, 25), 0.9f);
        return w;
    }
    if (l == "DSSKESWG") return Burst(0.3f, 400, 2500, 8, 109, 0.08f);
    if (l == "DSSKEATK") return Burst(0.5f, 700, 2800, 4, 110, 0.05f);
    if (l == "DSSKEACT") return Voice({0.7f, 110, 100, 500, 1700, 0.6f, 0.5f, 111});
    if (l == "DSSKESIT") return Voice({0.9f, 120, 170, 500, 1700, 0.55f, 0.4f, 112});
    if (l == "DSSKEDTH") return Voice({1.0f, 140, 50, 500, 1700, 0.55f, 0.4f, 113});
    if (l == "DSKEENPN") return Voice({0.4f, 300, 250, 900, 2600, 0.3f, 0.1f, 114});
    if (l == "DSKEENDT") return Voice({0.8f, 320, 120, 900, 2600, 0.3f, 0.1f, 115});
    if (l == "DSBOSPIT") return Burst(0.7f, 300, 3000, 2.5f, 116, 0.1f);
    if (l == "DSBOSCUB") {
        Wave w = Tone(0.6f, 300, 900, 0, 3, 0.2f);
        Mix(w, Burst(0.6f, 2000, 500, 4, 117), 0.4f);
        return w;
    }
    if (l == "DSBOSSIT") return Voice({1.6f, 55, 70, 250, 600, 0.5f, 0.7f, 118});
    if (l == "DSBOSPN") return Voice({0.9f, 70, 50, 250, 600, 0.5f, 0.6f, 119});
    if (l == "DSBOSDTH") {
        Wave w = Voice({2.0f, 80, 20, 250, 600, 0.5f, 0.6f, 120});
        Mix(w, Explosion(1.5f, 1.0f, 121), 0.7f, 0.4f);
        return w;
    }
    // The 0.3 s attack and cutoffs of 200 Hz and below give a rumble that swells in rather than a
    // bang.
    if (l == "DSQUAKE") return Burst(2.0f, 200, 120, 0.8f, 122, 0.3f);
    if (l.rfind("DSSPARK", 0) == 0) {
        int k = l[7] - '1';
        // The gap between the two crackles grows with the variant: one sample, 30 ms, 60 ms. With
        // k from 0 to 2 the seeds run 123 to 125 and 126 to 128, so no two bursts share noise.
        return Concat({Burst(0.05f, 7000, 4000, 40, 123u + k), Silence(0.03f * k),
                       Burst(0.08f, 6000, 3000, 30, 126u + k)});
    }
    // A name without a recipe gets 0.1 s of silence and no error, so a new table row needs its own
    // branch above to be heard.
    return Silence(0.1f);
}

// Turns a wave into a lump: an 8-byte header, then unsigned 8-bit samples with 128 as the zero
// level. It takes its argument by value because the fade alters it.
std::vector<uint8_t> Encode(Wave w) {
    float peak = 0;
    for (float v : w) peak = std::max(peak, std::fabs(v));
    // Scales the loudest sample to 92% of full range. An all-zero wave gets gain 0 instead of a
    // division by zero and encodes as a run of 128s.
    float gain = peak > 0 ? 0.92f / peak : 0;
    // A short fade at the end keeps the last sample from clicking.
    size_t fade = std::min<size_t>(w.size(), 64);
    // Works backwards from the last sample, which is multiplied by 0, so every sound ends exactly
    // on 128. Waves shorter than 64 samples fade over their whole length.
    for (size_t i = 0; i < fade; i++) w[w.size() - 1 - i] *= (float)i / fade;
    std::vector<uint8_t> out;
    // The header is the format number, the sample rate and the sample count, in that order.
    PutLE16(out, 3);
    PutLE16(out, Rate);
    PutLE32(out, (int32_t)w.size());
    // At the peak this gives 128 + 116.84, rounded to 245, and at the opposite peak 11. The clamp
    // guards the conversion to a byte.
    for (float v : w) out.push_back((uint8_t)std::clamp((int)std::lround(128 + 127 * v * gain), 0, 255));
    return out;
}

}  // namespace

void ART_BuildSounds(std::vector<ArtLump> &out) {
    // Lumps already built. Many logical names share one, as weapons/pistol and weapons/chngun
    // share DSPISTOL, and each must be synthesized and added once.
    std::set<std::string> done;
    for (const ArtSoundName &s : ArtSoundNames) {
        std::string lump = s.lump;
        // insert reports false for a name seen before, so the first row that names a lump fixes
        // its place in the output. The dsempty row is skipped, so this function adds no lump for
        // it.
        if (lump == "dsempty" || !done.insert(lump).second) continue;
        out.push_back({lump, Encode(Recipe(lump))});
    }
}

// Unlike ART_BuildSounds, this writes every row, including repeats of a lump and dsempty, because
// each logical name needs its own line, such as "weapons/pistol dspistol".
std::string ART_MakeSndinfo() {
    std::string s = "; Logical sound names of the game and the sound lumps that play them.\n";
    for (const ArtSoundName &n : ArtSoundNames) {
        std::string lump = n.lump;
        // The cast matters: tolower is undefined for negative values, which a plain char can hold.
        for (char &c : lump) c = (char)tolower((unsigned char)c);
        s += std::string(n.logical) + " " + lump + "\n";
    }
    return s;
}

std::string ART_MakeSndseq() {
    // The sounds named here are logical names from ArtSoundNames. Nothing in this function checks
    // them, so renaming a table row means editing this text too. The raw string keeps line breaks
    // and indentation exactly as typed.
    return R"(; Sound sequences of moving sectors and polyobjects.
:Platform
    playuntildone plats/pt1_strt
    playrepeat plats/pt1_mid
    stopsound plats/pt1_stop
end
:PlatformMetal
    playrepeat plats/pt1_mid
    stopsound plats/pt1_stop
end
:PlatformMetal2
    playrepeat plats/pt1_mid
    stopsound plats/pt1_stop
end
:Floor
    playrepeat plats/pt1_mid
    stopsound plats/pt1_stop
end
:Silence
end
:CeilingNormal
    playrepeat plats/pt1_mid
end
:CeilingSemiSilent
    stopsound plats/pt1_stop
end
:DoorOpenNormal
    play doors/dr1_open
    nostopcutoff
end
:DoorCloseNormal
    play doors/dr1_clos
    nostopcutoff
end
:DoorOpenBlazing
    play doors/dr2_open
    nostopcutoff
end
:DoorCloseBlazing
    play doors/dr2_clos
    nostopcutoff
end
:DoorNormal
    door 0
    play doors/dr1_open
    nostopcutoff
end
:DoorHeavy
    door 1
    play doors/dr1_open
    delay 8
    play plats/pt1_mid
    nostopcutoff
end
:DoorMetal
    door 2
    play doors/dr2_open
    nostopcutoff
end
:DoorCreak
    door 3
    play doors/dr1_clos
    nostopcutoff
end
:DoorMetal2
    door 9
    play doors/dr2_clos
    nostopcutoff
end
:Lava
    platform 5
    door 5
    playrepeat vile/firecrkl
    stopsound plats/pt1_stop
end
:Water
    platform 6
    door 6
    playrepeat plats/pt1_mid
    volume 50
    stopsound plats/pt1_stop
end
:Ice
    platform 7
    door 7
    playrepeat plats/pt1_mid
    stopsound switches/normbutn
end
:Earth
    platform 8
    door 8
    playrepeat world/quake
    stopsound plats/pt1_stop
end
:Wind
    environment 10
    playloop world/quake 70
end
)";
}

// One volume byte for each unit of distance, 0 to 2025.
std::vector<uint8_t> ART_MakeSndcurve() {
    // Full volume up to 160 units, then a smooth fall to a whisper at the clipping distance.
    std::vector<uint8_t> c(2026);
    for (int d = 0; d < 2026; d++) {
        if (d < 160) c[d] = 127;
        else {
            // 1865 is 2025 - 160, so t runs from 0 at 160 to exactly 1 at the last entry. Changing
            // the table size or the 160 means changing this divisor too, or 1 - t could go
            // negative inside pow.
            float t = (d - 160) / 1865.0f;
            // At distance 1092, t is about 0.5 and the value 28. The curve joins the flat part at
            // 127 and never drops below 2. The literal is 2L because std::max needs both arguments
            // to have the type lround returns, long.
            c[d] = (uint8_t)std::max(2L, std::lround(127 * std::pow(1 - t, 2.2f)));
        }
    }
    return c;
}

// A valid but silent sound: the same header layout as Encode, then eight samples at the zero level
// 128. The count in the header must match the number of bytes inserted.
std::vector<uint8_t> ART_MakeEmptySound() {
    std::vector<uint8_t> out;
    PutLE16(out, 3);
    PutLE16(out, Rate);
    PutLE32(out, 8);
    out.insert(out.end(), 8, 128);
    return out;
}
