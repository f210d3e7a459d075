// p_telept: teleports to destination things and between lines, spot spawns and spot launches.
#include "p_telept.h"

#include "d_player.h"
#include "g_rules.h"
#include "m_fixed.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_spec.h"
#include "p_user.h"
#include "s_sound.h"

static_assert(MT_TFOG == 39 && MT_TELEPORTMAN == 41 && MT_MAPSPOT == 158 && MT_MAPSPOTGRAVITY == 159 &&
                  MT_TELEPORTDEST2 == 165,
              "the rows the teleports and spot spawns name");

// The spawn numbers that name a row, as (number, row).
struct SpawnNumberRow {
    int16_t number, row;
};
// clang-format off
static constexpr SpawnNumberRow spawnrows[] = {
    {1, 2}, {2, 10}, {3, 15}, {4, 1}, {5, 11}, {6, 20}, {7, 19}, {8, 12}, {9, 13}, {10, 31},
    {11, 63}, {12, 69}, {19, 14}, {20, 5}, {21, 160}, {22, 46}, {23, 53}, {24, 54}, {25, 55},
    {27, 77}, {28, 73}, {29, 75}, {30, 76}, {31, 72}, {32, 74}, {33, 78}, {51, 34}, {53, 6},
    {68, 43}, {69, 44}, {75, 67}, {85, 47}, {86, 48}, {87, 49}, {88, 50}, {89, 51}, {90, 52},
    {98, 4}, {100, 139}, {101, 143}, {102, 148}, {103, 147}, {110, 18}, {111, 3}, {112, 8},
    {113, 17}, {114, 21}, {115, 22}, {116, 23}, {117, 137}, {118, 138}, {119, 140}, {120, 141},
    {121, 142}, {122, 144}, {123, 145}, {124, 146}, {125, 30}, {126, 32}, {127, 33}, {128, 35},
    {129, 36}, {130, 38}, {131, 37}, {132, 62}, {133, 56}, {134, 57}, {135, 58}, {136, 59},
    {137, 60}, {138, 61}, {139, 64}, {140, 65}, {141, 66}, {142, 68}, {143, 70}, {144, 71},
    {145, 118}, {146, 121}, {147, 134}, {148, 135}, {149, 127}, {150, 136},
};
// clang-format on

static constexpr auto P_BuildSpawnNumbers() {
    struct Table {
        int16_t rows[NUMSPAWNNUMBERS];
    } t = {};
    for (const SpawnNumberRow &s : spawnrows) t.rows[s.number] = s.row;
    return t;
}
static constexpr auto spawnnumbers = P_BuildSpawnNumbers();
const int16_t *const SpawnNumbers = spawnnumbers.rows;

//
// Teleports.
//
// The destination of identifier tid: the first teleport destination, else the first that keeps its
// height.
static Actor *P_TeleportDestination(int tid) {
    Actor *dest = P_FindByTIDAndType(nullptr, tid, MT_TELEPORTMAN);
    return dest ? dest : P_FindByTIDAndType(nullptr, tid, MT_TELEPORTDEST2);
}

// The player whose body the thing is, or null.
static Player *P_BodyPlayer(const Actor *thing) {
    return thing->player && thing->player->body == thing ? thing->player : nullptr;
}

// The eye height is computed afresh at the new place, without a step of the view's change.
static void P_PlaceView(Player *player) {
    Fixed step = player->eyeheightstep;
    player->eyeheightstep = 0;
    P_ComputeViewHeight(player);
    player->eyeheightstep = step;
}

static void P_TeleportFog(Fixed x, Fixed y, Fixed z) {
    Actor *fog = P_SpawnActor(x, y, z, MT_TFOG);
    if (fog) S_PlaySound(fog, CHAN_VOICE, "misc/teleport", 1.0f, ATTN_NORM);
}

// The height that keeps the thing's distance above the floor over a new floor.
static Fixed P_SameHeightOver(const Actor *thing, Fixed floor) {
    return M_ClampFixed((int64_t)thing->z - thing->floorbelow + floor);
}

// Turns the thing and its momentum by a.
static void P_TurnMomentum(Actor *thing, Angle a) {
    Fixed s = SineTable[a >> ANGLETOFINESHIFT], c = CosineTable[a >> ANGLETOFINESHIFT];
    Fixed mx = thing->velx, my = thing->vely;
    thing->angle += a;
    thing->velx = (Fixed)((uint32_t)MulFixed(mx, c) - (uint32_t)MulFixed(my, s));
    thing->vely = (Fixed)((uint32_t)MulFixed(mx, s) + (uint32_t)MulFixed(my, c));
}

bool EV_TeleportActor(int tid, int side, Actor *thing) {
    if (!thing || (thing->flags & MF_MISSILE) || side == 1) return false;
    Actor *dest = P_TeleportDestination(tid);
    if (!dest) return false;
    Player *player = P_BodyPlayer(thing);
    Fixed oldx = thing->x, oldy = thing->y, oldz = thing->z;
    Fixed z = dest->type == MT_TELEPORTMAN ? dest->subsector->sector->floorheight : dest->z;
    if (!P_TeleportTo(thing, dest->x, dest->y, z, false)) return false;
    P_TeleportFog(oldx, oldy, oldz);
    unsigned f = dest->angle >> ANGLETOFINESHIFT;
    // A destination at the edge of the map puts the fog past the range of Fixed: it wraps round.
    P_TeleportFog(M_WrapFixed((int64_t)dest->x + 20 * CosineTable[f]),
                  M_WrapFixed((int64_t)dest->y + 20 * SineTable[f]), thing->z);
    if (player) thing->reactiontics = 18;
    thing->velx = thing->vely = thing->velz = 0;
    thing->angle = dest->angle;
    if (player) {
        player->velx = player->vely = 0;
        P_PlaceView(player);
    }
    return true;
}

bool EV_QuietTeleport(int tid, Line *line, int side, Actor *thing) {
    if (side != 0 || !thing || (thing->flags & MF_MISSILE) || !line) return false;
    Actor *dest = P_TeleportDestination(tid);
    if (!dest) return false;
    Angle a = M_AngleOfDelta(line->dx, line->dy) + 0x40000000u - dest->angle;
    if (!P_TeleportTo(thing, dest->x, dest->y, P_SameHeightOver(thing, dest->floorbelow), false))
        return false;
    P_TurnMomentum(thing, a);
    if (Player *player = P_BodyPlayer(thing)) P_PlaceView(player);
    return true;
}

static int64_t P_Abs(Fixed v) { return v < 0 ? -(int64_t)v : v; }

bool EV_QuietLineTeleport(Line *line, int side, Actor *thing, int ident, bool reverse) {
    if (side != 0 || !thing || (thing->flags & MF_MISSILE) || !line) return false;
    Line *exit = nullptr;
    for (int i = P_NextLineByIdent(ident, -1); i >= 0 && !exit; i = P_NextLineByIdent(ident, i))
        if (&lines[i] != line && lines[i].backsector) exit = &lines[i];
    if (!exit) return false;

    // Where along the line the thing crossed, as a fraction, and the same place on the exit line
    // counted from its far end.
    Fixed pos = P_Abs(line->dx) > P_Abs(line->dy)
                    ? DivFixed((Fixed)((uint32_t)thing->x - (uint32_t)line->v1->x), line->dx)
                    : DivFixed((Fixed)((uint32_t)thing->y - (uint32_t)line->v1->y), line->dy);
    if (reverse) pos = M_ClampFixed((int64_t)FRACUNIT - pos);
    Angle a =
        M_AngleOfDelta(exit->dx, exit->dy) - M_AngleOfDelta(line->dx, line->dy) + (reverse ? 0 : 0x80000000u);
    Fixed x = (Fixed)((uint32_t)exit->v2->x - (uint32_t)MulFixed(pos, exit->dx));
    Fixed y = (Fixed)((uint32_t)exit->v2->y - (uint32_t)MulFixed(pos, exit->dy));

    // A player arriving where the floor steps down comes out on the back side.
    int stepdown = exit->frontsector->floorheight < exit->backsector->floorheight;
    int exitside = reverse || (P_BodyPlayer(thing) && stepdown) ? 1 : 0;
    for (int i = 0; i < 10 && P_LineSide(x, y, exit) != exitside; i++) {
        if (P_Abs(exit->dx) > P_Abs(exit->dy)) y += exitside != (exit->dx < 0) ? 1 : -1;
        else x += exitside != (exit->dy < 0) ? -1 : 1;
    }
    Fixed floor = (stepdown ? exit->backsector : exit->frontsector)->floorheight;
    if (!P_TeleportTo(thing, x, y, P_SameHeightOver(thing, floor), false)) return false;
    P_TurnMomentum(thing, a);
    if (Player *player = P_BodyPlayer(thing)) P_PlaceView(player);
    return true;
}

//
// Spot spawns.
//
// The row of a spawn number that may be spawned now, or -1.
static int P_SpawnRow(int number) {
    if (number < 0 || number >= NUMSPAWNNUMBERS || !SpawnNumbers[number]) return -1;
    int row = SpawnNumbers[number];
    if ((ActorDefs[row].flags & MF_COUNTKILL) && (G_DMFlags() & DF_NO_MONSTERS)) return -1;
    return row;
}

bool EV_SpawnByTid(int tid, int number, Angle angle, bool fog) {
    int row = P_SpawnRow(number);
    if (row < 0) return false;
    bool bob = (ActorDefs[row].moreflags & MF2_FLOATBOB) != 0;
    int spawned = 0;
    for (Actor *spot = P_FindByTID(nullptr, tid); spot; spot = P_FindByTID(spot, tid)) {
        // The spawn adds the floor to the height of a bobbing row.
        Fixed z = bob ? spot->z - spot->floorbelow : spot->z;
        Actor *mo = P_SpawnActor(spot->x, spot->y, z, row);
        if (!mo) continue;
        if (!P_FitsHere(mo)) {
            P_RemoveActor(mo);
            continue;
        }
        mo->angle = angle;
        if (fog) P_TeleportFog(spot->x, spot->y, spot->z);
        mo->flags |= MF_DROPPED;
        spawned++;
        if (bob) mo->scratch1 = mo->z - mo->floorbelow;
    }
    return spawned > 0;
}

bool EV_LaunchFromSpot(int tid, int number, Angle angle, Fixed speed, Fixed vspeed, bool gravity) {
    int row = P_SpawnRow(number);
    if (row < 0) return false;
    bool result = false;
    for (Actor *spot = P_FindByTID(nullptr, tid); spot; spot = P_FindByTID(spot, tid)) {
        if (spot->type != MT_MAPSPOT && spot->type != MT_MAPSPOTGRAVITY) continue;
        Actor *mo = P_SpawnActor(spot->x, spot->y, spot->z, row);
        if (!mo) continue;
        if (ActorDefs[row].seesound) S_PlaySound(mo, CHAN_VOICE, ActorDefs[row].seesound, 1.0f, ATTN_NORM);
        if (gravity) {
            mo->flags &= ~MF_NOGRAVITY;
            if (!(mo->flags & MF_COUNTKILL)) mo->moreflags |= MF2_LOGRAV;
        } else {
            mo->flags |= MF_NOGRAVITY;
        }
        mo->target = spot;
        mo->angle = angle;
        mo->velx = MulFixed(speed, CosineTable[angle >> ANGLETOFINESHIFT]);
        mo->vely = MulFixed(speed, SineTable[angle >> ANGLETOFINESHIFT]);
        mo->velz = vspeed;
        mo->flags |= MF_DROPPED;
        result = P_TestNewMissile(mo);
    }
    return result;
}
