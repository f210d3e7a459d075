// art_sprites: sprite frames for every frame and rotation that the state table uses.
#include "art_sprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "p_info.h"

namespace {

const float Pi = 3.14159265f;

// ---- What the tables say about each frame ----

struct SpriteUse {
    // Stays 0 for a sprite that no state shows, so ART_BuildSprites writes no lumps for it. Gaps
    // below the highest frame still count: if states use frames 0 and 6, this is 7.
    int frames = 0;              // highest frame used + 1
    std::vector<ArtFrame> info;  // per frame
};

// Settles what a frame shared by several runs looks like: the higher number wins in MarkRun. A
// frame used both for walking and for dying is therefore painted as a death frame.
int RolePriority(ArtRole r) {
    switch (r) {
    case ROLE_Death:
    case ROLE_Gib: return 4;
    case ROLE_Attack: return 3;
    case ROLE_Pain: return 2;
    case ROLE_Walk: return 1;
    default: return 0;
    }
}

// Follows a run of states from start while it stays on one sprite and does not enter another of
// the actor's runs (stops); marks each new frame.
void MarkRun(std::vector<SpriteUse> &uses, int start, ArtRole role, const std::vector<int> &stops) {
    // State 0 or less means the actor has no such run, so there is nothing to mark.
    if (start <= 0 || start >= NUMSTATES) return;
    int sprite = States[start].sprite;
    std::vector<int> frames;
    std::vector<bool> bright;
    int s = start;
    // The guard ends chains that loop among later states without coming back to start. The stops
    // list is tested after the first advance, because start is itself one of the stops.
    for (int guard = 0; guard < 64 && s > 0 && s < NUMSTATES; guard++) {
        const State &st = States[s];
        if (st.sprite != sprite) break;
        int f = st.frame & FF_FRAMEMASK;
        // A frame shown by several states counts once, so step and steps number distinct frames. A
        // run showing 0,0,1,1,2,2 gives three steps, and a repeated frame keeps the brightness of
        // its first appearance.
        if (std::find(frames.begin(), frames.end(), f) == frames.end()) {
            frames.push_back(f);
            bright.push_back((st.frame & FF_FULLBRIGHT) != 0);
        }
        // Negative tics mean the state lasts forever, so whatever its nextstate says does not
        // belong to the run.
        if (st.tics < 0 || st.nextstate == start) break;
        s = st.nextstate;
        if (s == start || std::find(stops.begin(), stops.end(), s) != stops.end()) break;
    }
    SpriteUse &u = uses[sprite];
    for (size_t i = 0; i < frames.size(); i++) {
        int f = frames[i];
        if (f >= (int)u.info.size()) continue;
        ArtFrame &fr = u.info[f];
        if (RolePriority(role) < RolePriority(fr.role)) continue;
        // On equal priority the first run marked keeps the frame, so an earlier entry in ActorDefs
        // wins, and a death run wins over the same actor's gib run. Still runs are the exception:
        // they overwrite other frames of priority 0, so the last spawn run sets step and steps.
        if (RolePriority(role) == RolePriority(fr.role) && role != ROLE_Still) continue;
        fr.role = role;
        fr.step = (int)i;
        fr.steps = (int)frames.size();
        fr.bright = bright[i];
    }
}

// Works in three passes whose order matters: find each sprite's highest frame, size info and note
// bright frames, then let MarkRun assign roles. MarkRun skips frames beyond info's size, so
// marking before the resize would record nothing.
std::vector<SpriteUse> GatherUses() {
    std::vector<SpriteUse> uses(NUMSPRITES);
    for (int s = 0; s < NUMSTATES; s++) {
        int sp = States[s].sprite;
        if (sp < 0 || sp >= NUMSPRITES) continue;
        uses[sp].frames = std::max(uses[sp].frames, (States[s].frame & FF_FRAMEMASK) + 1);
    }
    for (SpriteUse &u : uses) u.info.resize(u.frames);
    for (int s = 0; s < NUMSTATES; s++) {
        int sp = States[s].sprite;
        int f = States[s].frame & FF_FRAMEMASK;
        // Covers frames that no marked run reaches. Where MarkRun does claim a frame, it replaces
        // this flag with the brightness seen in that run.
        if (sp >= 0 && sp < NUMSPRITES && (States[s].frame & FF_FULLBRIGHT)) uses[sp].info[f].bright = true;
    }
    for (int t = 0; t < NUMACTORTYPES; t++) {
        const ActorDef &a = ActorDefs[t];
        // The raise state ends other runs but gets no run of its own, so frames used for raising
        // keep whatever role the other runs gave them.
        std::vector<int> stops = {a.spawnstate,   a.seestate,   a.painstate,   a.meleestate,
                                  a.missilestate, a.deathstate, a.xdeathstate, a.raisestate};
        MarkRun(uses, a.spawnstate, ROLE_Still, stops);
        MarkRun(uses, a.seestate, ROLE_Walk, stops);
        MarkRun(uses, a.painstate, ROLE_Pain, stops);
        MarkRun(uses, a.meleestate, ROLE_Attack, stops);
        MarkRun(uses, a.missilestate, ROLE_Attack, stops);
        MarkRun(uses, a.deathstate, ROLE_Death, stops);
        MarkRun(uses, a.xdeathstate, ROLE_Gib, stops);
    }
    return uses;
}

// ---- Creatures ----

enum Build { B_Human, B_Ball, B_Skull, B_Spider };
// Steers the arms and extra parts in HumanFigure and the attack pose in PaintCreature.
// SpiderFigure reads it for the flash colour, while BallFigure and SkullFigure ignore it.
enum Weapon {
    W_None,
    W_Rifle,
    W_Shotgun,
    W_Chaingun,
    W_Cannons,
    W_Rocket,
    W_Plasma,
    W_Fireball,
    W_Claws,
    W_Pods
};

struct Creature {
    const char *sprite;
    Build build;
    // Height is in pixels of the finished sprite, since DrawFigure applies no scale. Bulk widens
    // humans and spiders; the ball and skull builders do not read it.
    float height, bulk;
    uint32_t body, limbs, head;
    int ramp;      // palette ramp of the body (the player's translatable green), -1 any
    int headType;  // 0 helmet, 1 horns, 2 skull, 3 spikes, 4 bald, 5 big jaw
    Weapon weapon;
    uint32_t eyes;
};

// A sprite listed here is painted as a creature; any other name goes to the weapon and prop
// painters. FindCreature returns the first match, so a second row with the same name would have no
// effect.
const Creature Creatures[] = {
    {"PLAY", B_Human, 56, 1.0f, 0x3C9C30, 0x2C7024, 0x50B040, RAMP_Green, 0, W_Rifle, 0x202020},
    {"POSS", B_Human, 56, 1.0f, 0x8C7454, 0x6C5838, 0xD8A078, -1, 0, W_Rifle, 0x202020},
    {"SPOS", B_Human, 56, 1.05f, 0x505058, 0x3A3A40, 0xD0A078, -1, 4, W_Shotgun, 0xC02020},
    {"CPOS", B_Human, 56, 1.1f, 0x903828, 0x5A3020, 0xC89070, -1, 4, W_Chaingun, 0x202020},
    {"ZRKV", B_Human, 56, 1.0f, 0x5A6478, 0x3C4250, 0xD8A880, -1, 0, W_Rifle, 0x3050C0},
    {"QUOR", B_Human, 36, 0.9f, 0x30A030, 0xE0E0E0, 0xF0C090, -1, 0, W_None, 0x202080},
    {"TROO", B_Human, 56, 1.0f, 0x8C5A38, 0x6E4428, 0x8C5A38, -1, 3, W_Fireball, 0xFF9020},
    {"SARG", B_Human, 52, 1.7f, 0xD07880, 0xA85860, 0xD07880, -1, 5, W_Claws, 0xFFE040},
    {"BOSS", B_Human, 68, 1.35f, 0xD89080, 0x7A4A30, 0xD89080, -1, 1, W_Fireball, 0x40FF40},
    {"BOS2", B_Human, 68, 1.35f, 0xC8A478, 0x7A5A30, 0xC8A478, -1, 1, W_Fireball, 0xFFD040},
    {"SKEL", B_Human, 66, 0.8f, 0xE8E0D0, 0xC8C0B0, 0xF0E8D8, -1, 2, W_Pods, 0xFF3020},
    {"FATT", B_Human, 62, 2.3f, 0xC8946C, 0x8C6440, 0xC8946C, -1, 4, W_Cannons, 0xFF3020},
    {"VILE", B_Human, 66, 0.85f, 0xD8C8A0, 0xB8A070, 0xD8C8A0, -1, 4, W_Claws, 0xFFFFFF},
    {"CYBR", B_Human, 108, 1.6f, 0x8C5A3C, 0x5A5A60, 0x8C5A3C, -1, 1, W_Rocket, 0xFF4020},
    {"HEAD", B_Ball, 58, 1.0f, 0xC82828, 0x6E1010, 0xC82828, -1, 0, W_None, 0x40E040},
    {"PAIN", B_Ball, 58, 1.0f, 0xB87840, 0x6E4420, 0xB87840, -1, 1, W_None, 0xFF6020},
    {"SKUL", B_Skull, 40, 1.0f, 0xE8E0D0, 0xFF8C20, 0xE8E0D0, -1, 0, W_None, 0xFF3020},
    {"SPID", B_Spider, 90, 2.6f, 0xD09070, 0x6A6A70, 0xD09070, -1, 0, W_Chaingun, 0xFF3020},
    {"BSPI", B_Spider, 60, 1.6f, 0xD09070, 0x6A6A70, 0xD09070, -1, 0, W_Plasma, 0xFF3020},
};

// A part of a figure: a limb (two radii) or a ball, placed in the creature's own space.
struct Part {
    // Both ends are x, y, z and a radius. The origin lies between the feet, y points up and +z is
    // the creature's front; at yaw 0, +x lands on the left of the screen.
    float x0, y0, z0, r0, x1, y1, z1, r1;
    Rgb c;
    int ramp;
};

struct Figure {
    std::vector<Part> parts;
    void limb(float x0, float y0, float z0, float r0, float x1, float y1, float z1, float r1, Rgb c,
              int ramp = -1) {
        parts.push_back({x0, y0, z0, r0, x1, y1, z1, r1, c, ramp});
    }
    // A ball is a limb whose two ends coincide, so DrawFigure needs just one kind of part.
    void ball(float x, float y, float z, float r, Rgb c, int ramp = -1) {
        limb(x, y, z, r, x, y, z, r, c, ramp);
    }
};

// Pose of a humanoid: swing of the legs, arms forward, lean, death fall.
struct Pose {
    // A positive value swings the +x leg towards +z and the other leg back by the same angle.
    float stride = 0;    // -1..1, left leg forward when positive
    // Also acts as a switch: above 0.5 guns are aimed, claws come out and a ball creature opens
    // its mouth wider. The pain pose uses 0.4 and so triggers none of these.
    float armsUp = 0;    // 0 at the sides, 1 pointing forward
    float armRaise = 0;  // one arm raised overhead (throwing)
    // The figure builders do not read this; PaintCreature turns it into the tilt of the whole
    // figure.
    float lean = 0;      // backward lean in radians
    bool flash = false;
};

// Derives all measures from height and bulk, so one skeleton serves each human build. At height 56
// the hips are at about 27, the shoulders at 44 and the head centre at 50.
void HumanFigure(const Creature &c, const Pose &p, Figure &f) {
    float H = c.height, W = c.bulk;
    Rgb body = ART_Hex(c.body), limbs = ART_Hex(c.limbs), head = ART_Hex(c.head);
    int ramp = c.ramp;
    float hipY = H * 0.48f, shY = H * 0.78f, headY = H * 0.89f,
          hr = H * 0.075f * (c.headType == 5 ? 1.6f : 1.0f);
    float hipX = H * 0.075f * W, shX = H * 0.15f * W;
    // The square root makes limbs thicken more slowly than the torso: a bulk of 2.3 widens the
    // torso 2.3 times but the limbs about 1.5 times.
    float legR = H * 0.055f * std::sqrt(W), armR = H * 0.045f * std::sqrt(W);
    // Legs.
    for (int side = -1; side <= 1; side += 2) {
        float swing = p.stride * side * 0.5f;
        // The forward leg's knee gets an extra push so that the leg bends. At height 56 and full
        // stride the forward knee is about 9 ahead, the rear one about 6 behind, and the feet
        // about 11 either way.
        float kneeZ = std::sin(swing) * H * 0.24f + (swing > 0 ? H * 0.05f : 0);
        float kneeY = hipY - H * 0.24f;
        float footZ = std::sin(swing) * H * 0.42f;
        f.limb(side * hipX, hipY, 0, legR, side * hipX * 1.1f, kneeY, kneeZ, legR * 0.85f, limbs, ramp);
        f.limb(side * hipX * 1.1f, kneeY, kneeZ, legR * 0.8f, side * hipX * 1.1f, H * 0.04f, footZ,
               legR * 0.6f, limbs * 0.9f, ramp);
        f.limb(side * hipX * 1.1f, H * 0.03f, footZ, legR * 0.7f, side * hipX * 1.1f, H * 0.03f,
               footZ + H * 0.07f, legR * 0.6f, limbs * 0.6f, ramp);
    }
    // Torso: belly and chest.
    f.limb(0, hipY, 0, H * 0.1f * W, 0, shY - H * 0.05f, 0, H * 0.13f * W, body, ramp);
    if (c.weapon == W_Pods) {
        for (int side = -1; side <= 1; side += 2)
            f.limb(side * shX * 0.8f, shY + H * 0.02f, -H * 0.08f, H * 0.05f, side * shX * 0.8f,
                   shY + H * 0.12f, -H * 0.08f, H * 0.05f, Rgb{110, 110, 120});
    }
    // Head.
    Rgb hc = c.headType == 2 ? Rgb{235, 230, 215} : head;
    // The head takes the ramp just for a helmet; other heads pass -1 and keep their own colour.
    f.ball(0, headY, H * 0.02f, hr, hc, c.headType == 0 ? ramp : -1);
    Rgb eyes = ART_Hex(c.eyes);
    // The eyes sit on the +z side of the head, so the depth sort in DrawFigure paints them over it
    // from the front and hides them behind it from the back.
    f.ball(-hr * 0.4f, headY + hr * 0.1f, H * 0.02f + hr * 0.85f, hr * 0.22f, eyes);
    f.ball(hr * 0.4f, headY + hr * 0.1f, H * 0.02f + hr * 0.85f, hr * 0.22f, eyes);
    if (c.headType == 0)
        f.limb(-hr, headY + hr * 0.3f, 0, hr * 0.5f, hr, headY + hr * 0.3f, 0, hr * 0.5f, body * 0.8f,
               ramp);  // helmet rim
    if (c.headType == 1)
        for (int side = -1; side <= 1; side += 2)
            f.limb(side * hr * 0.7f, headY + hr * 0.6f, 0, hr * 0.3f, side * hr * 1.5f, headY + hr * 1.9f,
                   -hr * 0.3f, hr * 0.08f, Rgb{230, 220, 190});
    if (c.headType == 3)
        for (int k = -1; k <= 1; k++)
            f.limb(k * hr * 0.6f, headY + hr * 0.7f, -hr * 0.2f, hr * 0.2f, k * hr * 0.9f, headY + hr * 1.5f,
                   -hr * 0.5f, hr * 0.05f, Rgb{230, 220, 190});
    if (c.headType == 5)
        f.limb(-hr * 0.7f, headY - hr * 0.45f, hr * 0.5f, hr * 0.3f, hr * 0.7f, headY - hr * 0.45f, hr * 0.5f,
               hr * 0.3f, Rgb{250, 250, 240});  // teeth
    // Arms.
    for (int side = -1; side <= 1; side += 2) {
        // The +x arm alone is raised, and it ignores armsUp. The other arm still follows armsUp
        // and points forward during a throw.
        bool throwing = p.armRaise > 0 && side == 1;
        float up = throwing ? 0 : p.armsUp;
        float elbowY = shY - H * 0.2f * (1 - up) + (throwing ? H * 0.22f * p.armRaise : 0);
        float elbowZ = H * 0.18f * up + (throwing ? -H * 0.05f : 0);
        // With arms down the hand hangs 0.38 H below the shoulder; with armsUp 1 it is level with
        // it and 0.36 H forward. A full raise puts it at -0.38 + 0.42 = 0.04 H above the shoulder.
        float handY = shY - H * 0.38f * (1 - up) + (throwing ? H * 0.42f * p.armRaise : 0);
        float handZ = H * 0.36f * up + (throwing ? H * 0.05f : 0);
        // Raised arms draw together in front of the chest: at armsUp 1 the hands are at 0.4 of the
        // shoulder offset.
        float sx = side * shX, hx = side * (shX * (1 - 0.6f * up));
        // Cannon arms replace both ordinary arms and keep one fixed pose, so an attack frame
        // differs from a standing one just by the flash.
        if (c.weapon == W_Cannons) {
            f.limb(sx, shY, 0, armR * 1.3f, sx * 1.2f, shY - H * 0.25f, H * 0.2f, armR * 1.2f, limbs, ramp);
            f.limb(sx * 1.2f, shY - H * 0.25f, H * 0.2f, armR * 1.1f, sx * 1.2f, shY - H * 0.25f, H * 0.5f,
                   armR * 0.9f, Rgb{90, 90, 100});
            if (p.flash) f.ball(sx * 1.2f, shY - H * 0.25f, H * 0.56f, armR * 1.5f, Rgb{255, 220, 120});
            continue;
        }
        // The launcher replaces the -x arm; the +x arm goes on to the ordinary code below.
        if (c.weapon == W_Rocket && side == -1) {
            f.limb(sx, shY, 0, armR * 1.3f, sx * 1.1f, shY - H * 0.2f, H * 0.25f, armR * 1.2f,
                   Rgb{100, 100, 110});
            f.limb(sx * 1.1f, shY - H * 0.2f, H * 0.25f, armR * 1.2f, sx * 1.1f, shY - H * 0.2f, H * 0.45f,
                   armR, Rgb{80, 80, 90});
            if (p.flash) f.ball(sx * 1.1f, shY - H * 0.2f, H * 0.5f, armR * 1.5f, Rgb{255, 220, 120});
            continue;
        }
        f.limb(sx, shY, 0, armR, sx * 1.05f, elbowY, elbowZ, armR * 0.85f, limbs, ramp);
        f.limb(sx * 1.05f, elbowY, elbowZ, armR * 0.8f, hx, handY, handZ, armR * 0.7f, limbs, ramp);
        f.ball(hx, handY, handZ, armR * 0.75f,
               c.headType <= 0 || c.headType == 4 ? Rgb{200, 150, 110} : head);
        if (throwing && c.weapon == W_Fireball)
            f.ball(hx, handY + armR * 1.2f, handZ, armR * 1.6f,
                   c.headType == 1 ? Rgb{120, 255, 90} : Rgb{255, 170, 40});
        if (c.weapon == W_Claws && p.armsUp > 0.5f)
            f.limb(hx, handY, handZ, armR * 0.3f, hx, handY - armR, handZ + armR * 2, armR * 0.1f,
                   Rgb{240, 235, 220});
    }
    // A gun held in both hands.
    if (c.weapon == W_Rifle || c.weapon == W_Shotgun || c.weapon == W_Chaingun) {
        // Carried low, the gun slopes up by 0.12 H towards the muzzle; aimed, it is level near the
        // shoulders and reaches further forward. The flash is placed from the same values, so it
        // stays at the muzzle.
        float gy = p.armsUp > 0.5f ? shY - H * 0.05f : shY - H * 0.32f;
        float gz0 = p.armsUp > 0.5f ? H * 0.12f : H * 0.08f, gz1 = p.armsUp > 0.5f ? H * 0.48f : H * 0.28f;
        float tilt = p.armsUp > 0.5f ? 0 : H * 0.12f;
        float gr = c.weapon == W_Chaingun ? H * 0.05f : H * 0.03f;
        f.limb(0, gy, gz0, gr, 0, gy + tilt, gz1, gr * 0.8f,
               c.weapon == W_Shotgun ? Rgb{110, 80, 50} : Rgb{80, 80, 88});
        if (p.flash) f.ball(0, gy + tilt, gz1 + H * 0.06f, H * 0.08f, Rgb{255, 235, 140});
    }
}

void BallFigure(const Creature &c, const Pose &p, Figure &f) {
    // The ball spans 0.10 to 1.0 of the height, so it hovers above the foot line. At height 58 the
    // radius is about 26 and the centre about 32.
    float R = c.height * 0.45f;
    Rgb body = ART_Hex(c.body);
    float cy = c.height * 0.55f;
    f.ball(0, cy, 0, R, body);
    // Eye and mouth on the front.
    f.ball(0, cy + R * 0.3f, R * 0.8f, R * 0.28f, Rgb{240, 240, 230});
    // The pupil's centre must lie further forward than the eyeball's (0.98 R against 0.8 R),
    // because DrawFigure sorts by centre depth and would otherwise paint the white over it.
    f.ball(0, cy + R * 0.3f, R * 0.98f, R * 0.13f, ART_Hex(c.eyes));
    float open = p.armsUp > 0.5f ? 0.45f : 0.25f;
    f.limb(-R * 0.45f, cy - R * 0.35f, R * 0.75f, R * open * 0.5f, R * 0.45f, cy - R * 0.35f, R * 0.75f,
           R * open * 0.5f, Rgb{80, 0, 0});
    f.limb(-R * 0.4f, cy - R * 0.3f, R * 0.85f, R * 0.07f, R * 0.4f, cy - R * 0.3f, R * 0.85f, R * 0.07f,
           Rgb{245, 245, 235});
    if (p.flash) f.ball(0, cy - R * 0.35f, R * 1.05f, R * 0.25f, Rgb{255, 200, 255});
    if (c.headType == 1) {
        // Short arms and horns.
        for (int side = -1; side <= 1; side += 2) {
            f.limb(side * R * 0.9f, cy - R * 0.1f, 0, R * 0.14f, side * R * 1.25f, cy - R * 0.4f, R * 0.3f,
                   R * 0.1f, ART_Hex(c.limbs));
            f.limb(side * R * 0.5f, cy + R * 0.8f, 0, R * 0.12f, side * R * 0.8f, cy + R * 1.2f, -R * 0.2f,
                   R * 0.04f, Rgb{230, 220, 190});
        }
    } else {
        // Horns along the top.
        for (int k = -2; k <= 2; k++)
            f.limb(k * R * 0.3f, cy + R * 0.85f, 0, R * 0.08f, k * R * 0.4f, cy + R * 1.15f, -R * 0.1f,
                   R * 0.03f, ART_Hex(c.limbs));
    }
}

// Bone and flame colours are fixed here. Of the table's colours this uses just the eyes, though
// PaintCreature still takes the body colour for the gore.
void SkullFigure(const Creature &c, const Pose &p, Figure &f) {
    float R = c.height * 0.3f, cy = c.height * 0.5f;
    Rgb bone{230, 225, 210};
    // Flames behind.
    for (int k = 0; k < 5; k++)
        f.limb((k - 2) * R * 0.35f, cy + R * 0.3f, -R * 0.6f, R * 0.35f, (k - 2) * R * 0.5f,
               cy + R * (1.6f + 0.2f * ((k + (int)(p.stride * 2)) % 2)), -R * 0.9f, R * 0.05f,
               Rgb{255, 140 + 20.0f * k, 30});
    f.ball(0, cy, 0, R, bone);
    f.limb(-R * 0.5f, cy - R * 0.7f, R * 0.4f, R * 0.35f, R * 0.5f, cy - R * 0.7f, R * 0.4f, R * 0.35f,
           bone * 0.95f);
    f.ball(-R * 0.4f, cy + R * 0.1f, R * 0.8f, R * 0.25f, ART_Hex(c.eyes));
    f.ball(R * 0.4f, cy + R * 0.1f, R * 0.8f, R * 0.25f, ART_Hex(c.eyes));
    f.limb(-R * 0.3f, cy - R * 0.75f, R * 0.72f, R * 0.08f, R * 0.3f, cy - R * 0.75f, R * 0.72f, R * 0.08f,
           Rgb{30, 20, 20});
}

void SpiderFigure(const Creature &c, const Pose &p, Figure &f) {
    float H = c.height, W = c.bulk;
    float by = H * 0.62f, br = H * 0.3f;
    Rgb metal = ART_Hex(c.limbs);
    for (int leg = 0; leg < 4; leg++) {
        // Legs 0 and 1 point forward and legs 2 and 3 backward; odd legs mirror to the other side.
        float a = (leg < 2 ? 0.6f : 2.5f) * (leg % 2 ? -1 : 1);
        // Neighbouring legs are a quarter cycle apart. At stride 0, leg 1 is raised by 0.08 H, leg
        // 3 is lowered by as much, and the other two are level.
        float lift = std::sin(p.stride * Pi + leg * Pi / 2) * H * 0.08f;
        float kx = std::sin(a) * H * 0.45f * W * 0.6f, kz = std::cos(a) * H * 0.45f * W * 0.6f;
        float fx = std::sin(a) * H * 0.7f * W * 0.55f, fz = std::cos(a) * H * 0.7f * W * 0.55f;
        f.limb(0, by - br * 0.3f, 0, H * 0.06f, kx, H * 0.75f + lift, kz, H * 0.05f, metal);
        f.limb(kx, H * 0.75f + lift, kz, H * 0.05f, fx, lift * 0.5f, fz, H * 0.035f, metal * 0.8f);
    }
    f.limb(-br * 0.8f, by - br * 0.6f, 0, br * 0.5f, br * 0.8f, by - br * 0.6f, 0, br * 0.5f, metal * 0.9f);
    // The brain: lumpy.
    f.ball(0, by + br * 0.2f, 0, br, ART_Hex(c.body));
    // Six lumps spaced 1.05 radians, about 60 degrees, close a ring around the top of the brain.
    for (int k = 0; k < 6; k++)
        f.ball(std::cos(k * 1.05f) * br * 0.6f, by + br * 0.7f, std::sin(k * 1.05f) * br * 0.6f, br * 0.45f,
               ART_Hex(c.body) * 1.08f);
    f.ball(-br * 0.25f, by, br * 0.85f, br * 0.12f, ART_Hex(c.eyes));
    f.ball(br * 0.25f, by, br * 0.85f, br * 0.12f, ART_Hex(c.eyes));
    // The gun under the brain.
    f.limb(0, by - br * 0.8f, br * 0.3f, br * 0.22f, 0, by - br * 0.8f, br * 1.3f, br * 0.18f,
           Rgb{70, 70, 80});
    if (p.flash)
        f.ball(0, by - br * 0.8f, br * 1.45f, br * 0.3f,
               c.weapon == W_Plasma ? Rgb{150, 200, 255} : Rgb{255, 230, 140});
}

// Projects a figure seen from a yaw angle (radians; 0 faces the viewer) into an image, far parts first.
void DrawFigure(const Figure &f, float yaw, float tilt, ArtImage &img, float footX, float footY) {
    struct Proj {
        float x0, y0, x1, y1, r0, r1, depth;
        Rgb c;
        int ramp;
    };
    // Painter's algorithm: parts are projected, sorted by depth and painted whole, so a nearer
    // part covers a farther one. There is no per-pixel depth test, so overlapping parts depend on
    // their centres being ordered properly.
    std::vector<Proj> ps;
    float cy = std::cos(yaw), sy = std::sin(yaw), ct = std::cos(tilt), st = std::sin(tilt);
    auto project = [&](float x, float y, float z, float &sx, float &syy, float &d) {
        // Death falls tilt the figure backward about its feet.
        float y2 = y * ct - z * st, z2 = y * st + z * ct;
        // At yaw 0 the front (+z) faces the viewer, and at a quarter turn it points to screen
        // left. With tilt at -90 degrees as well, a head at height 50 lands 50 pixels to the right
        // of the feet: the figure lies on its back.
        sx = -x * cy - z2 * sy;
        // Larger values are nearer to the viewer.
        d = -x * sy + z2 * cy;
        syy = y2;
    };
    for (const Part &p : f.parts) {
        Proj q;
        float d0, d1;
        project(p.x0, p.y0, p.z0, q.x0, q.y0, d0);
        project(p.x1, p.y1, p.z1, q.x1, q.y1, d1);
        q.r0 = p.r0;
        q.r1 = p.r1;
        q.depth = (d0 + d1) / 2;
        q.c = p.c;
        q.ramp = p.ramp;
        ps.push_back(q);
    }
    // A stable sort keeps parts of equal depth in the order the builder added them, so the later
    // one ends up on top.
    std::stable_sort(ps.begin(), ps.end(), [](const Proj &a, const Proj &b) { return a.depth < b.depth; });
    for (const Proj &q : ps) {
        // Nearer parts are a little brighter.
        float k = std::clamp(1.0f + q.depth * 0.006f, 0.75f, 1.15f);
        // Heights are subtracted because image rows grow downward.
        ART_Limb(img, footX + q.x0, footY - q.y0, q.r0, footX + q.x1, footY - q.y1, q.r1, q.c * k, q.ramp);
    }
}

void BloodPool(ArtImage &img, float cx, float cy, float rx, uint32_t seed) {
    ART_FillEllipse(img, cx, cy, rx, rx * 0.25f, {120, 10, 8}, 0.3f);
    for (int k = 0; k < 5; k++)
        ART_FillEllipse(img, cx + (ART_Rand(k, 0, seed) - 0.5f) * rx * 1.6f,
                        cy + (ART_Rand(k, 1, seed) - 0.5f) * rx * 0.3f, rx * 0.2f, rx * 0.08f, {150, 15, 10},
                        0.3f);
}

// Scatters 14 pieces for a burst at progress t from 0 to 1. The reach factor 0.4 + t grows from
// 0.4 to 1.4, while the vertical factor 1.2 - t drops from 1.2 to 0.2, so the cloud starts tall
// and settles into a low, wide spread.
void Gore(ArtImage &img, float cx, float cy, float spread, float t, uint32_t seed, Rgb flesh) {
    int n = 14;
    for (int k = 0; k < n; k++) {
        float a = ART_Rand(k, 0, seed) * 2 * Pi,
              r = spread * (0.3f + 0.7f * ART_Rand(k, 1, seed)) * (0.4f + t);
        float x = cx + std::cos(a) * r, y = cy - std::fabs(std::sin(a)) * r * (1.2f - t);
        float s = 2 + ART_Rand(k, 2, seed) * 3;
        Rgb c = k % 3 == 0 ? flesh : k % 3 == 1 ? Rgb{160, 15, 10} : Rgb{220, 210, 190};
        ART_FillEllipse(img, x, std::min(y, cy + 2), s, s * 0.8f, c, 0.5f);
    }
}

const Creature *FindCreature(const char *sprite) {
    for (const Creature &c : Creatures)
        if (!strcmp(c.sprite, sprite)) return &c;
    return nullptr;
}

// Paints one frame of a creature seen from rotation rot (1..8; 0 for frames without rotations).
ArtImage PaintCreature(const Creature &c, const ArtFrame &fr, int rot) {
    float H = c.height;
    // Spiders need a wider canvas for their legs. A creature of height 56 gets 105 by 87 pixels,
    // with its feet at 52.5, 83.
    int size = (int)(H * (c.build == B_Spider ? 2.2f : 1.6f)) + 16;
    ArtImage img(size, (int)(H * 1.35f) + 12);
    float footX = size / 2.0f, footY = img.height - 4.0f;
    Pose p;
    // Rotations are 45 degrees apart: 1 faces the viewer, 3 faces screen left and 5 shows the
    // back.
    float yaw = rot > 0 ? (rot - 1) * Pi / 4 : 0;
    float tilt = 0;
    ArtRole role =
        fr.role == ROLE_Still && fr.bright ? ROLE_Attack : fr.role;  // a lone bright frame is a shot
    // This switch uses the adjusted role, while the death, gib and pain tests further down read
    // fr.role itself.
    switch (role) {
    case ROLE_Walk:
    // Steps 0 to 3 give strides 0, 1, 0, -1, a full walk cycle that then repeats. Still frames get
    // 0.
    case ROLE_Still: p.stride = std::sin(fr.step * Pi / 2) * (fr.role == ROLE_Walk ? 1.0f : 0.0f); break;
    case ROLE_Attack:
        // Throwers have the arm partly raised at step 0 and fully afterwards. Claws start with
        // both arms forward, since the raise is reset below, and lift one arm from step 1.
        if (c.weapon == W_Fireball || c.weapon == W_Claws) p.armRaise = fr.step == 0 ? 0.6f : 1.0f;
        p.armsUp = 1;
        if (c.weapon == W_Claws && fr.step == 0) p.armRaise = 0;
        p.flash = fr.bright;
        break;
    case ROLE_Pain:
        p.lean = 0.2f;
        p.armsUp = 0.4f;
        break;
    case ROLE_Death:
    case ROLE_Gib: break;
    }
    Figure fig;
    bool dying = fr.role == ROLE_Death || fr.role == ROLE_Gib;
    // Progress through the run: five frames give 0, 0.25, 0.5, 0.75 and 1. A run of one frame
    // counts as finished, so a lone death frame shows the body on the ground.
    float t = fr.steps > 1 ? (float)fr.step / (fr.steps - 1) : 1;
    if (dying) {
        yaw = Pi / 2;  // seen from the side as it falls
        // The fall is complete at t = 0.8, so the last frames lie flat; at t = 0.5 the tilt is
        // about 56 degrees. Other builds do not tip over, as they collapse further down.
        tilt = -std::min(1.0f, t * 1.25f) * Pi / 2 * (c.build == B_Human ? 1 : 0);
    } else {
        tilt = -p.lean;
    }
    switch (c.build) {
    case B_Human: HumanFigure(c, p, fig); break;
    case B_Ball: BallFigure(c, p, fig); break;
    case B_Skull: SkullFigure(c, p, fig); break;
    case B_Spider: SpiderFigure(c, p, fig); break;
    }
    if (fr.role == ROLE_Gib) {
        // Bursting apart: the figure fades into gore.
        if (t < 0.35f) DrawFigure(fig, yaw, tilt * 0.3f, img, footX, footY);
        Gore(img, footX, footY - H * 0.35f * (1 - t), H * 0.5f, t, 7 + (uint32_t)(H), ART_Hex(c.body));
        if (t > 0.5f) BloodPool(img, footX, footY - 1, H * 0.45f, 9);
    } else if (fr.role == ROLE_Death && c.build != B_Human) {
        // Floaters and spiders burst or collapse.
        float shrink = 1 - 0.6f * t;
        if (t < 0.6f) {
            // The figure goes on its own canvas so that it can be squeezed without touching the
            // gore. Just the width shrinks: at t = 0.5 a canvas 108 wide becomes 75 and is pasted
            // at x = 16, which keeps it centred, while the figure rises by 0.15 H.
            ArtImage tmp(img.width, img.height);
            DrawFigure(fig, 0, 0, tmp, footX, footY - H * 0.3f * t);
            ART_Paste(img, ART_Scale(tmp, std::max(1, (int)(tmp.width * shrink)), tmp.height),
                      (int)(img.width * (1 - shrink) / 2), 0);
        }
        if (t > 0.2f) Gore(img, footX, footY - H * 0.2f, H * 0.4f, t, 11, ART_Hex(c.body));
        if (t > 0.6f) BloodPool(img, footX, footY - 1, H * 0.4f, 12);
        if (t < 0.5f && c.build != B_Spider)
            ART_Glow(img, footX, footY - H * 0.5f, H * 0.6f, {120, 80, 20}, 1);
    } else {
        DrawFigure(fig, yaw, tilt, img, footX, footY);
        if (dying && t > 0.7f) BloodPool(img, footX, footY - 1, H * 0.35f, 13);
    }
    if (fr.role == ROLE_Pain) ART_Glow(img, footX, footY - H * 0.6f, H * 0.5f, {60, 0, 0}, 0.8f);
    // Comes after all painting, so that gore and blood are on the image as well when the outline
    // is drawn.
    ART_Outline(img, {15, 10, 8});
    // The foot point becomes the sprite's origin. It is measured on the full canvas, so it is
    // stored before ART_Trim runs.
    img.left = (int)footX;
    img.top = (int)footY;
    ART_Trim(img);
    return img;
}

// Builds the lump name the engine looks up: frame 1 of TROO at rotation 2 becomes TROOB2. Rotation
// 0 means one picture for all angles.
std::string FrameName(const char *sprite, int frame, int rot) {
    std::string n(sprite);
    n += (char)('A' + frame);
    n += (char)('0' + rot);
    return n;
}

}  // namespace

// Appends lumps in sprite, frame and rotation order. Creatures get one lump for a death or gib
// frame and five for any other; all other sprites get one per frame.
void ART_BuildSprites(std::vector<ArtLump> &out) {
    std::vector<SpriteUse> uses = GatherUses();
    for (int s = 0; s < NUMSPRITES; s++) {
        const char *name = SpriteNames[s];
        const SpriteUse &u = uses[s];
        const Creature *c = FindCreature(name);
        for (int f = 0; f < u.frames; f++) {
            const ArtFrame &fr = u.info[f];
            if (c) {
                bool rotated = fr.role != ROLE_Death && fr.role != ROLE_Gib;
                if (!rotated) {
                    out.push_back({FrameName(name, f, 0), ART_PatchOf(PaintCreature(*c, fr, 0))});
                    continue;
                }
                // Rotations 6..8 are 4..2 mirrored: one lump serves both.
                for (int rot = 1; rot <= 5; rot++) {
                    std::string n = FrameName(name, f, rot);
                    // The second half names the mirrored view, so rotation 2 of frame A gives
                    // TROOA2A8. Rotations 1 and 5 have no mirror twin. Cutting at 4 relies on
                    // sprite names of exactly four characters.
                    if (rot >= 2 && rot <= 4) n += FrameName(name, f, 10 - rot).substr(4);
                    out.push_back({n, ART_PatchOf(PaintCreature(*c, fr, rot))});
                }
                continue;
            }
            ArtImage img;
            // The weapon painter is asked first and the prop painter just when it declines. If
            // both decline, a 1 by 1 image still gives the frame a lump, so the numbering has no
            // holes.
            if (!ART_PaintWeapon(name, f, img) && !ART_PaintProp(name, f, u.frames, img)) {
                img = ArtImage(1, 1);
            }
            out.push_back({FrameName(name, f, 0), ART_PatchOf(img)});
        }
    }
}
