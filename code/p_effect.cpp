// p_effect: the particle pool, the per-tic particle update, the particle effects of map objects, sparks, sprays, rail trails, bursts and the holiday snow.
#include "p_effect.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "c_cvars.h"
#include "d_player.h"
#include "g_state.h"
#include "m_alloc.h"
#include "m_argv.h"
#include "m_fixed.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "s_sound.h"
#include "v_palette.h"

// Keeps a fixed array of short-lived decorative points threaded on two index lists, one of free
// and one of active entries. Effect functions take entries from the free list's head and fill them
// in; the per-tic update moves or retires the active ones and hands the retired ones back zeroed.
// Start-up must size the array before an effect can draw from it, and a level sweep returns it
// whole to the free list. Colours are palette indices looked up once at start-up, and the
// randomness comes from a private seed, so effects leave the game's random streams alone.
Particle *Particles;
int NumParticles;
int ActiveParticles = PARTICLE_NONE;
int InactiveParticles = PARTICLE_NONE;
int ParticleColors[NUMPARTICLECOLORS];

// Kept in step with births in P_SnowMaker and deaths in P_TickParticles, so that P_ForgetSnowMaker
// can skip its walk when no flake is alive.
static int livesnow;  // snowflakes in the active list
static uint32_t particleseed;
static CVar *cl_rockettrails;

// A linear congruential step on wrapping unsigned arithmetic; bits 16 to 23 are returned because
// the low bits of such a generator repeat with short periods.
int P_ParticleRandom() {
    particleseed = particleseed * 1103515245u + 12345u;
    return (int)(particleseed >> 16 & 0xff);
}
#define PR() P_ParticleRandom()

//
// The pool.
//

void P_FreeAllParticles() {
    // Zeroing first matters: P_NewParticle hands out entries as they are, so stale snow flags or
    // owners would otherwise leak into new effects.
    if (Particles) memset(Particles, 0, sizeof(Particle) * (size_t)NumParticles);
    for (int i = 0; i < NumParticles; i++) Particles[i].next = i + 1 < NumParticles ? i + 1 : PARTICLE_NONE;
    InactiveParticles = NumParticles ? 0 : PARTICLE_NONE;
    ActiveParticles = PARTICLE_NONE;
    livesnow = 0;
    // A fixed seed makes the sequence of draws start the same after each sweep.
    particleseed = 0x1d872b41;
}

void P_AllocParticles() {
    int n = DEFAULTPARTICLES;
    int p = M_FindArg("-numparticles");
    // The option counts only when another argument follows it. A value of 0 or text without a
    // leading number keeps the default, 50 is raised to 100, and a negative value also becomes
    // 100.
    if (p && p < ArgCount - 1) {
        long v = strtol(ArgList[p + 1], nullptr, 10);
        // Capped before the conversion to int, so that the pool's size in bytes stays within
        // INT_MAX.
        if (v > INT_MAX / (long)sizeof(Particle)) v = INT_MAX / (long)sizeof(Particle);
        n = v == 0 ? DEFAULTPARTICLES : v < MINPARTICLES ? MINPARTICLES : (int)v;
    }
    free(Particles);
    NumParticles = n;
    Particles = (Particle *)M_Calloc((size_t)n, sizeof(Particle));
    P_FreeAllParticles();
}

// A zeroed particle moved from the free list to the head of the active list, or null.
static Particle *P_NewParticle() {
    if (InactiveParticles == PARTICLE_NONE) return nullptr;
    int i = InactiveParticles;
    Particle *p = &Particles[i];
    // The free link must be read before next is reused as the active link. New entries go to the
    // head, so a walk of the active list meets the newest first.
    InactiveParticles = p->next;
    p->next = ActiveParticles;
    ActiveParticles = i;
    return p;
}

// Starts a fully opaque particle with a slight random drift: velocity of at most 1/32 unit per tic
// on each axis and acceleration from -512 to 508. Position, size and colour stay zero for the
// caller to set. An empty pool gives null, at which the callers stop their burst.
Particle *P_TakeParticle(int lifetime) {
    Particle *p = P_NewParticle();
    if (!p) return nullptr;
    if (lifetime < 1) lifetime = 1;
    p->velx = (PR() - 128) << 4;
    p->vely = (PR() - 128) << 4;
    p->velz = (PR() - 128) << 4;
    p->accx = PR() * 4 - 512;
    p->accy = PR() * 4 - 512;
    p->accz = PR() * 4 - 512;
    p->trans = 255;
    p->ttl = (byte)(lifetime > 255 ? 255 : lifetime);
    // Spreads the fade over the lifetime: 10 tics lose 25 per tic and end at 5, 70 tics lose 3 and
    // end at 45. Above 255 the division gives 0, so the particle stays opaque for its 255 tics.
    p->fade = (byte)(255 / lifetime);
    return p;
}

void P_SetupParticleColors() {
    // Rows follow the order of the PC_ enum; a colour inserted in one must be inserted at the same
    // place in the other.
    static const byte rgb[NUMPARTICLECOLORS][3] = {
        {85, 85, 85},   {171, 171, 171}, {50, 50, 50},    {210, 210, 210}, {128, 128, 128}, {255, 0, 0},
        {0, 200, 0},    {0, 0, 255},     {255, 255, 0},   {0, 0, 0},       {255, 120, 0},   {255, 170, 0},
        {154, 49, 49},  {255, 127, 127}, {127, 255, 127}, {127, 127, 255}, {255, 255, 180}, {120, 0, 160},
        {200, 30, 255}, {255, 255, 255}, {81, 81, 255},   {0, 0, 227},     {0, 0, 130},     {0, 0, 80},
        {80, 0, 0},     {125, 24, 24},
    };
    // Without a loaded palette each entry becomes index 0, so this has to run after the palette is
    // set.
    for (int i = 0; i < NUMPARTICLECOLORS; i++)
        ParticleColors[i] = GamePalette ? V_NearestColor(GamePalette->colours, rgb[i][0], rgb[i][1],
                                                         rgb[i][2], GamePalette->count)
                                        : 0;
}

//
// The per-tic update.
//

// Motion saturates, so a flake that keeps rising for a whole level never wraps around.
static inline Fixed P_AddSat(Fixed a, Fixed b) {
    // The sum of two 32-bit values always fits in 64 bits, so it can be compared with the limits
    // before narrowing.
    int64_t s = (int64_t)a + b;
    return s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : (Fixed)s;
}

// Ages a particle by one tic and tells whether it ends. Flakes ignore ttl and fade and live until
// they sink below their maker's z; the others end when the opacity would go negative or the last
// tic is used up.
static bool P_ParticleDies(Particle *p) {
    if (p->snow) {
        // A flake whose maker went away ends with it.
        return !p->owner || P_ActorRemoved(p->owner) || p->z < p->owner->z;
    }
    int t = p->trans - p->fade;
    if (t < 0) return true;
    p->trans = (byte)t;
    return --p->ttl == 0;
}

void P_TickParticles() {
    int prev = PARTICLE_NONE;
    for (int i = ActiveParticles; i != PARTICLE_NONE;) {
        Particle *p = &Particles[i];
        // Saved now because a dying entry is zeroed and relinked into the free list below.
        int next = p->next;
        if (P_ParticleDies(p)) {
            if (p->snow) livesnow--;
            memset(p, 0, sizeof(*p));
            // Unlinks from the singly linked active list: the head moves on, or the last survivor
            // is joined to the next entry. This is why prev advances only past survivors.
            if (prev == PARTICLE_NONE) ActiveParticles = next;
            else Particles[prev].next = next;
            p->next = InactiveParticles;
            InactiveParticles = i;
        } else {
            // Position moves by the old velocity before acceleration changes it, so a new
            // acceleration shows one tic later.
            p->x = P_AddSat(p->x, p->velx);
            p->y = P_AddSat(p->y, p->vely);
            p->z = P_AddSat(p->z, p->velz);
            p->velx = P_AddSat(p->velx, p->accx);
            p->vely = P_AddSat(p->vely, p->accy);
            p->velz = P_AddSat(p->velz, p->accz);
            prev = i;
        }
        i = next;
    }
}

// A snow maker being freed takes its flakes' reference with it.
static void P_ForgetSnowMaker(Actor *gone) {
    if (!livesnow) return;
    // Only flakes carry an owner. With it cleared, P_ParticleDies retires them at the next update
    // instead of reading freed memory.
    for (int i = ActiveParticles; i != PARTICLE_NONE; i = Particles[i].next)
        if (Particles[i].owner == gone) Particles[i].owner = nullptr;
}

//
// Effects of map objects.
//

static bool P_RejectHides(const Actor *actor) {
    // Tells whether the level's reject table rules out sight between the console player's sector
    // and the actor's. Missing data of any kind answers false, so the effect is shown.
    if (rejectempty || !rejectmatrix || !actor->subsector) return false;
    const Actor *body =
        ConsolePlayer >= 0 && ConsolePlayer < MAXPLAYERS ? players[ConsolePlayer].body : nullptr;
    if (!body || !body->subsector) return false;
    // One bit per sector pair, a row for each viewing sector. With 100 sectors, viewer 3 and actor
    // 5 give bit 305, which is byte 38, bit 1. The product is taken in 64 bits, and a table that
    // is too short hides nothing.
    int64_t bit =
        (int64_t)(body->subsector->sector - sectors) * numsectors + (actor->subsector->sector - sectors);
    if (bit < 0 || (bit >> 3) >= rejectlength) return false;
    return rejectmatrix[bit >> 3] & (1 << (bit & 7));
}

void P_ActorEffects(Actor *a) {
    if (a->effects && !P_RejectHides(a)) P_ActorParticles(a, a->effects);
}

static bool P_RocketTrails() { return C_CachedValue(&cl_rockettrails, "cl_rockettrails", 1) != 0; }

// Main and highlight colour for each fountain number; row 0 only fills the index, since number 0
// means no fountain.
static const int fountaincolors[8][2] = {
    {0, 0},
    {PC_RED, PC_LIGHTRED},
    {PC_GREEN, PC_LIGHTGREEN},
    {PC_BLUE, PC_LIGHTBLUE},
    {PC_YELLOW, PC_LIGHTYELLOW},
    {PC_PURPLE, PC_VIOLET},
    {PC_BLACK, PC_GREY3},
    {PC_GREY4, PC_WHITE},
};

// Wrapping arithmetic for positions built from patched sizes.

void P_ActorParticles(Actor *a, uint32_t effects) {
    // Turns an object's effect bits into particles: bit 0 is a smoke trail with a spark, bit 1 a
    // spray of smoke, and bits 16 to 18 choose a fountain colour. The trails start two radii
    // behind the object, against its direction of motion.
    Angle moveangle = M_AngleOfDelta(a->velx, a->vely);
    int f = (int)(moveangle >> ANGLETOFINESHIFT);
    Fixed twice = M_WrapFixed((int64_t)a->radius * 2);
    Fixed backx = MulFixed(CosineTable[f], twice), backy = MulFixed(SineTable[f], twice);
    Fixed backz =
        M_WrapFixed((int64_t)a->z + (int64_t)a->height * 2 / 3 - (int64_t)(a->velz >> 16) * (a->height >> 3));

    if ((effects & 3) && P_RocketTrails()) {
        if (effects & 1) {
            int side = (int)((moveangle + ANG90) >> ANGLETOFINESHIFT);
            for (int i = 0; i < 7; i++) {
                Particle *p = P_TakeParticle((PR() & 31) + 3);
                if (!p) break;
                // A fraction from 0 to just under 1 of this tic's movement, which scatters the
                // puffs along the path instead of bunching them at one point.
                Fixed m = PR() << 8;
                p->x = a->x - backx - MulFixed(a->velx, m);
                p->y = a->y - backy - MulFixed(a->vely, m);
                // 327 * 128 is 41856, so this is centred on zero and pushes the particle up to
                // about 0.64 units per tic to either side of the path.
                Fixed s = PR() * 327 - 41856;
                p->velx += MulFixed(s, CosineTable[side]);
                p->vely += MulFixed(s, SineTable[side]);
                if (i == 0) {  // the spark
                    p->z = backz - MulFixed(a->velz, m);
                    p->velz -= 1820;
                    p->accz -= 3276;
                    p->color = ParticleColors[PC_YELLOW];
                    p->size = 2;
                } else {  // smoke
                    p->z = backz + PR() * 1024 - MulFixed(a->velz, m);
                    p->velz += 819;
                    p->accz += 1638;
                    p->color = ParticleColors[(PR() & 7) ? PC_GREY2 : PC_GREY1];
                    p->size = 3;
                }
            }
        }
        if (effects & 2) P_SprayBurst(6, a->x - backx, a->y - backy, backz, moveangle + ANG180, 2, 2);
    }

    int fountain = (int)((effects >> 16) & 7);
    // Fountains emit one particle on even tics only.
    if (fountain && !(LevelTime & 1)) {
        Particle *p = P_TakeParticle(51);
        if (p) {
            // A distance below the radius in a random direction; PR() * 32 spreads the 256 draws
            // round the fine angle table. Particles born in the inner eighth rise at about 3.33
            // units per tic, the rest at 3.
            Fixed d = MulFixed(a->radius, PR() << 8);
            int an = PR() * 32;
            p->x = a->x + MulFixed(d, CosineTable[an]);
            p->y = a->y + MulFixed(d, SineTable[an]);
            p->z = M_WrapFixed((int64_t)a->z + a->height + FRACUNIT);
            p->velz += d < a->radius / 8 ? 218453 : 3 * FRACUNIT;
            p->accz -= 5957;
            // 226 of the 256 draws give the main colour, the other 30 the smaller highlight.
            if (PR() >= 30) {
                p->size = 6;
                p->color = ParticleColors[fountaincolors[fountain][0]];
            } else {
                p->size = 4;
                p->color = ParticleColors[fountaincolors[fountain][1]];
            }
        }
    }
}

//
// Bursts.
//

void P_SparkBurst(int count, Fixed x, Fixed y, Fixed z, Angle angle, int kind) {
    // Only kind 1 draws anything.
    if (kind != 1) return;
    for (int i = 0; i < count; i++) {
        Particle *p = P_TakeParticle(10);
        if (!p) break;
        p->size = 2;
        p->color = ParticleColors[(PR() & 0x80) ? PC_ORANGE : PC_GOLD];
        p->velz -= PR() * 512;
        p->accz -= 8192;
        p->accx += PR() * 8 - 1024;
        p->accy += PR() * 8 - 1024;
        p->z = M_WrapFixed((int64_t)z - PR() * 1024);
        // Turns the direction by 0 to just under 45 degrees to one side of angle. The x and y
        // offsets below draw separate distances, so the sparks fill a patch and not a ray.
        int dir = (int)((angle + ((Angle)PR() << 21)) >> ANGLETOFINESHIFT);
        p->x = M_WrapFixed((int64_t)x + (PR() & 15) * CosineTable[dir]);
        p->y = M_WrapFixed((int64_t)y + (PR() & 15) * SineTable[dir]);
    }
}

void P_SprayBurst(int count, Fixed x, Fixed y, Fixed z, Angle angle, int updown, int kind) {
    static const int pairs[3][2] = {{PC_RED, PC_DARKRED}, {PC_GREY3, PC_GREY5}, {PC_GREY3, PC_GREY1}};
    if (kind < 0 || kind > 2) return;
    for (int i = 0; i < count; i++) {
        // Taken without the random drift of P_TakeParticle, as the motion is set here. Losing 21
        // per tic, the particle reaches opacity 3 after its 12 tics.
        Particle *p = P_NewParticle();
        if (!p) break;
        p->ttl = 12;
        p->fade = 21;
        p->trans = 255;
        p->size = 4;
        p->color = ParticleColors[pairs[kind][(PR() & 0x80) ? 0 : 1]];
        p->velz = -(PR() << 7);
        p->accz = -2978;
        if (kind) {
            // 384 << 23 is three quarters of a circle, so the draw covers the half circle centred
            // on angle. Blood skips this block and only falls.
            int an = (int)((((Angle)(PR() + 384) << 23) + angle) >> ANGLETOFINESHIFT);
            p->velx = (PR() * CosineTable[an]) >> 11;
            // One draw serves both speed and acceleration in y, making the acceleration a
            // sixteenth of the speed, as the shift by 4 does for x.
            int r = PR();
            p->vely = (r * SineTable[an]) >> 11;
            p->accx = p->velx >> 4;
            p->accy = (r * SineTable[an]) >> 15;
        }
        int v = PR();
        // Offsets go up from a floor, down from a ceiling, and to both sides of the hit otherwise.
        // At 6000 per step, 255 is about 23 units.
        v = updown == 0 ? v : updown == 1 ? -v : -(v - 128);
        p->z = M_WrapFixed((int64_t)z + v * 6000);
        // A quarter circle of spread less 45 degrees, so it is centred on angle.
        int dir = (int)((angle + ((Angle)PR() << 22) - 0x20000000u) >> ANGLETOFINESHIFT);
        p->x = M_WrapFixed((int64_t)x + (PR() & 31) * CosineTable[dir]);
        p->y = M_WrapFixed((int64_t)y + (PR() & 31) * SineTable[dir]);
    }
}

// Map units to Fixed, held inside the range.
static Fixed P_UnitsToFixed(double v) {
    double f = v * FRACUNIT;
    return f >= 2147483647.0 ? INT_MAX : f <= -2147483648.0 ? INT_MIN : (Fixed)f;
}

// Plays the shot's sound, then lays a spiral of blue particles round the line and a straight white
// core along it. The spiral is drawn first, so a nearly empty pool loses the core before it.
void P_RailParticles(const double start[3], const double end[3]) {
    double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negated comparison so that a NaN length is refused along with zero; the
    // divisions by length below depend on it.
    if (!(length > 0) || !std::isfinite(length)) return;
    // One particle per 3 units: a 300-unit shot gives 99. A shot too short for even one still
    // makes its sound.
    double c = length * 0.3333;
    int count = c > NumParticles ? NumParticles : (int)c;

    // The shot is heard on the console player's body, or from the trail's point nearest to it.
    Actor *body = ConsolePlayer >= 0 && ConsolePlayer < MAXPLAYERS ? players[ConsolePlayer].body : nullptr;
    if (body) {
        double bx = body->x / 65536.0, by = body->y / 65536.0;
        if (std::fabs(bx - start[0]) < 20 && std::fabs(by - start[1]) < 20) {
            S_PlaySound(body, CHAN_WEAPON, "weapons/railgf", 1.0f, ATTN_NORM);
        } else {
            // Heard from the trail's point nearest to the body (in x and y); the spot is a
            // lasting object of its own, so the sound code may keep it as an origin.
            static Actor railspot;
            double l2 = d[0] * d[0] + d[1] * d[1];
            // Projects the body onto the line as a fraction of its length, held to 0..1 so that
            // the spot stays on the trail. A vertical shot has no length in x and y and uses its
            // start.
            double t = l2 > 0 ? ((bx - start[0]) * d[0] + (by - start[1]) * d[1]) / l2 : 0;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            railspot.x = P_UnitsToFixed(start[0] + t * d[0]);
            railspot.y = P_UnitsToFixed(start[1] + t * d[1]);
            railspot.z = body->z;
            S_PlaySound(&railspot, CHAN_WEAPON, "weapons/railgf", 1.0f, ATTN_NORM);
        }
    }
    if (count <= 0) return;

    double dir[3] = {d[0] / length, d[1] / length, d[2] / length};
    // A vector across the trail, length 3, and the one across both.
    double ref[3] = {0, 0, 1};
    // A nearly vertical shot is almost parallel to the z axis, and their cross product would be
    // too short to scale, so the x axis serves instead.
    if (std::fabs(dir[2]) > 0.9) ref[0] = 1, ref[2] = 0;
    double perp[3] = {dir[1] * ref[2] - dir[2] * ref[1], dir[2] * ref[0] - dir[0] * ref[2],
                      dir[0] * ref[1] - dir[1] * ref[0]};
    double pl = std::sqrt(perp[0] * perp[0] + perp[1] * perp[1] + perp[2] * perp[2]);
    for (double &v : perp) v = v / pl * 3;
    double cross[3] = {dir[1] * perp[2] - dir[2] * perp[1], dir[2] * perp[0] - dir[0] * perp[2],
                       dir[0] * perp[1] - dir[1] * perp[0]};
    double step[3] = {dir[0] * 3, dir[1] * 3, dir[2] * 3};

    double pos[3] = {start[0], start[1], start[2]};
    int deg = 270;
    for (int i = 0; i < count; i++) {
        Particle *p = P_NewParticle();
        if (!p) break;
        p->ttl = 35;
        p->fade = 7;
        p->trans = 255;
        p->size = 3;
        double rad = deg * (M_PI / 180.0), cs = std::cos(rad), sn = std::sin(rad);
        double off[3];
        for (int k = 0; k < 3; k++) off[k] = perp[k] * cs + cross[k] * sn;
        p->x = P_UnitsToFixed(pos[0] + off[0]);
        p->y = P_UnitsToFixed(pos[1] + off[1]);
        p->z = P_UnitsToFixed(pos[2] + off[2]);
        // Drifts outward at 3/16 unit per tic with no acceleration, so the spiral widens evenly
        // from its radius of 3.
        p->velx = P_UnitsToFixed(off[0] / 16);
        p->vely = P_UnitsToFixed(off[1] / 16);
        p->velz = P_UnitsToFixed(off[2] / 16);
        int r = PR();
        p->color = ParticleColors[r < 155 ? PC_RAIL2 : r < 188 ? PC_RAIL1 : r < 222 ? PC_RAIL3 : PC_RAIL4];
        for (int k = 0; k < 3; k++) pos[k] += step[k];
        // At 14 degrees per 3 units, a full turn takes about 26 particles, or 77 units.
        deg += 14;
        if (deg >= 360) deg -= 360;
    }

    pos[0] = start[0], pos[1] = start[1], pos[2] = start[2];
    for (int i = 0; i < count; i++) {
        Particle *p = P_TakeParticle(33);
        if (!p) break;
        p->size = 2;
        p->color = ParticleColors[PC_WHITE];
        p->x = P_UnitsToFixed(pos[0]);
        p->y = P_UnitsToFixed(pos[1]);
        p->z = P_UnitsToFixed(pos[2]);
        for (int k = 0; k < 3; k++) pos[k] += step[k];
    }
}

void P_LeaveBurst(Actor *a) {
    int radius = a->radius >> FRACBITS, height = a->height >> FRACBITS;
    for (int i = 0; i < 64; i++) {
        Particle *p = P_TakeParticle(70);
        if (!p) break;
        // 512 times 128 is one map unit, so offsets reach a full radius to each side; the z draw
        // likewise spans the object's height.
        p->x = M_WrapFixed((int64_t)a->x + (int64_t)(PR() - 128) * radius * 512);
        p->y = M_WrapFixed((int64_t)a->y + (int64_t)(PR() - 128) * radius * 512);
        p->z = M_WrapFixed((int64_t)a->z + (int64_t)PR() * 256 * height);
        p->accz -= 16;
        p->color = ParticleColors[PR() < 128 ? PC_BLOOD1 : PC_BLOOD2];
        p->size = 4;
    }
}

//
// Snow.
//

void P_SnowMaker(Actor *a) {
    if (M_FindArg("-nosnow")) return;
    // A countdown between releases: two flakes, then 700 calls that only count. The count is set
    // again even when the pool had no particle to give.
    if (a->snowcount > 0) {
        a->snowcount--;
        return;
    }
    for (int i = 0; i < 2; i++) {
        Particle *p = P_TakeParticle(70);
        if (!p) break;
        // Flakes start within 128 units of the maker in x and y, and up to 127.5 units below the
        // ceiling above it.
        p->x = M_WrapFixed((int64_t)a->x + ((PR() - 128) << 16));
        p->y = M_WrapFixed((int64_t)a->y + ((PR() - 128) << 16));
        p->z = M_WrapFixed((int64_t)a->ceilingabove - (PR() << 15));
        p->snow = 1;
        p->owner = a;
        p->velz -= FRACUNIT;
        p->color = ParticleColors[PR() < 128 ? PC_WHITE : PC_GREY4];
        p->size = 6;
        livesnow++;
    }
    a->snowcount = 700;
}

static void A_SnowMaker(Actor *actor, Player *, WeaponOverlay *) { P_SnowMaker(actor); }

//
// Start-up.
//

void P_InitParticles() {
    // The pool is built before the sweep hooks that walk it are registered.
    P_AllocParticles();
    P_SetupParticleColors();
    ActionDefs[ACT_SnowMaker].func = A_SnowMaker;
    P_AddLevelSweepHook(P_FreeAllParticles);
    P_AddReferenceSweeper(P_ForgetSnowMaker);
}
