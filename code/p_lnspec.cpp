// p_lnspec: the table of the 256 line specials, what each does with its five arguments.
#include "p_lnspec.h"

#include <algorithm>

#include "d_player.h"
#include "g_state.h"
#include "m_fixed.h"
#include "p_acs.h"
#include "p_ceiling.h"
#include "p_doors.h"
#include "p_floor.h"
#include "p_inter.h"
#include "p_lights.h"
#include "p_mobj.h"
#include "p_plats.h"
#include "p_poly.h"
#include "p_quake.h"
#include "p_setup.h"
#include "p_spec.h"
#include "p_telept.h"
#include "v_palette.h"

// Maps a special's number and five integer arguments onto calls of the movers, lights, teleports,
// scripts and level flow. Control enters at P_RunSpecial, which indexes a table of functions that
// share one signature; each converts its raw arguments to fixed-point speeds, heights, angles or
// tics and picks the kind number its mover expects. The result is nonzero where the special counts
// as done and 0 where it was refused or found nothing. The line and the activator may both be
// null, so code that needs one of them tests it first. The activation side is no parameter but is
// read from ActivationSide.
static_assert(MT_PATROLPOINT == 163 && MT_SECURITYCAMERA == 166, "the rows specials 229 and 237 look for");

// Argument conversions, on unsigned 32-bit values so that any script value shifts safely.
static Fixed LS_Speed(int a) { return (Fixed)((uint32_t)a << 13); }             // 8 = one unit per tic
static Fixed LS_Units(int a) { return (Fixed)((uint32_t)a << 16); }             // map units
// One step is 8 map units: 3 gives 24 units.
static Fixed LS_Units8(int a) { return (Fixed)((uint32_t)a << 19); }            // eights of map units
// Only the low byte survives the shift: 64 is a quarter turn, and 256 is the same as 0.
static Angle LS_ByteAngle(int a) { return (uint32_t)a << 24; }                  // 256 steps per turn
// The division drops the fraction: 8 gives 35 tics, while 1 gives 4 rather than 4.375. The 64-bit
// product keeps a large argument from overflowing before the division.
static int LS_Eighths(int a) { return (int)((int64_t)a * 35 / 8); }             // eighths of a second in tics
// Lets an argument without a sign express both directions: 136 is 8 units, 120 is -8 units.
static Fixed LS_Centred(int a) { return (Fixed)(((uint32_t)a - 128u) << 16); }  // 128 is 0 units
// Negating through unsigned arithmetic stays defined for the lowest value too, which maps to
// itself.
static Fixed LS_Negated(Fixed f, bool negate) { return negate ? (Fixed)(0u - (uint32_t)f) : f; }

// Every special has the same parameters; most use only some of them.
#define SPECIAL(name)                                                                               \
    static int name([[maybe_unused]] Line *ln, [[maybe_unused]] Actor *it, [[maybe_unused]] int a0, \
                    [[maybe_unused]] int a1, [[maybe_unused]] int a2, [[maybe_unused]] int a3,      \
                    [[maybe_unused]] int a4)

// Gives null both for a missing activator and for one that is not a player, so callers need a
// single test.
static Player *LS_PlayerOf(Actor *it) { return it ? it->player : nullptr; }

// The sectors a tagged special works on: every sector with the tag, or for tag 0 only the
// sector on the activating line's back side.
static int LS_NextSector(int tag, const Line *ln, int after) {
    if (tag) return P_NextTaggedSector(tag, after);
    // Tag 0 names one sector at most: the search starts with after at -1, and the following call,
    // which passes that sector's index, ends it here. Without a line or without a back side
    // nothing is found.
    if (after >= 0 || !ln || !ln->backsector) return -1;
    return (int)(ln->backsector - sectors);
}

// Uses a0 and ln by name and so works only inside a SPECIAL body, where a0 must be the tag.
#define FOR_TARGETS(s) for (int s = LS_NextSector(a0, ln, -1); s >= 0; s = LS_NextSector(a0, ln, s))

// Fills the table slots that have no special; its 0 tells the caller that nothing happened.
SPECIAL(LS_Nothing) { return 0; }

//
// Polyobjects.
//
SPECIAL(LS_PolyRotateLeft) { return EV_RotatePoly(ln, a0, a1, a2, 1, false); }
// Left and right differ only in the direction factor, 1 or -1.
SPECIAL(LS_PolyRotateRight) { return EV_RotatePoly(ln, a0, a1, a2, -1, false); }
SPECIAL(LS_PolyMove) { return EV_MovePoly(ln, a0, LS_Speed(a1), LS_ByteAngle(a2), LS_Units(a3), false); }
SPECIAL(LS_PolyMoveTimes8) {
    return EV_MovePoly(ln, a0, LS_Speed(a1), LS_ByteAngle(a2), LS_Units8(a3), false);
}
// A swinging door hands over a1 unconverted, while the sliding door turns it into a fixed-point
// speed. The slide also needs a distance, which takes a3, so the argument that a swing has in a3
// moves to a4.
SPECIAL(LS_PolyDoorSwing) { return EV_OpenPolyDoor(ln, a0, a1, LS_ByteAngle(a2), a3, 0, PODOOR_SWING); }
SPECIAL(LS_PolyDoorSlide) {
    return EV_OpenPolyDoor(ln, a0, LS_Speed(a1), LS_ByteAngle(a2), a4, LS_Units(a3), PODOOR_SLIDE);
}
// The override forms make the same calls as the plain ones, with the last argument true.
SPECIAL(LS_PolyOverrideRotateLeft) { return EV_RotatePoly(ln, a0, a1, a2, 1, true); }
SPECIAL(LS_PolyOverrideRotateRight) { return EV_RotatePoly(ln, a0, a1, a2, -1, true); }
SPECIAL(LS_PolyOverrideMove) {
    return EV_MovePoly(ln, a0, LS_Speed(a1), LS_ByteAngle(a2), LS_Units(a3), true);
}
SPECIAL(LS_PolyOverrideMoveTimes8) {
    return EV_MovePoly(ln, a0, LS_Speed(a1), LS_ByteAngle(a2), LS_Units8(a3), true);
}

//
// Doors.
//
// Door kinds: 0 close, 1 open and stay, 2 open, wait and close, 4 close, wait and open.
SPECIAL(LS_DoorClose) { return P_StartDoor(0, ln, it, a0, LS_Speed(a1), 0, 0); }
SPECIAL(LS_DoorOpen) { return P_StartDoor(1, ln, it, a0, LS_Speed(a1), 0, 0); }
SPECIAL(LS_DoorRaise) { return P_StartDoor(2, ln, it, a0, LS_Speed(a1), a2, 0); }
// A lock in a3 can be met only by a player, so any other activator is turned away before the door
// is looked at. With a2 at 0 the door opens and stays; otherwise it closes again after the wait
// a2, which is passed on without conversion.
SPECIAL(LS_DoorLockedRaise) {
    if (a3 && !LS_PlayerOf(it)) return 0;
    return P_StartDoor(a2 ? 2 : 1, ln, it, a0, LS_Speed(a1), a2, a3);
}
// Here the wait is in eighths of a second, unlike the wait of the raising door: 8 means 35 tics.
SPECIAL(LS_DoorCloseWaitOpen) { return P_StartDoor(4, ln, it, a0, LS_Speed(a1), LS_Eighths(a2), 0); }
SPECIAL(LS_GenericDoor) {
    static const int kinds[4] = {2, 1, 4, 0};
    // The check must come before the table lookup, as a script can pass any number. The order in
    // a2 is its own: 0 opens, waits and closes, 1 opens and stays, 2 closes, waits and opens, 3
    // closes.
    if (a2 < 0 || a2 > 3) return 0;
    if (a4 && !LS_PlayerOf(it)) return 0;
    return P_StartDoor(kinds[a2], ln, it, a0, LS_Speed(a1), LS_Eighths(a3), a4);
}

//
// Floors.
//
static int LS_Floor(int kind, Line *ln, int tag, Fixed speed, Fixed height) {
    // The -1 stands where LS_FloorRaiseAndCrush passes its crush value, and the 0 where
    // LS_GenericFloor passes the texture change.
    return P_StartFloorMove(kind, ln, tag, speed, height, -1, 0);
}

SPECIAL(LS_FloorLowerByValue) { return LS_Floor(3, ln, a0, LS_Speed(a1), LS_Units(a2)); }
SPECIAL(LS_FloorLowerToLowest) { return LS_Floor(0, ln, a0, LS_Speed(a1), 0); }
SPECIAL(LS_FloorLowerToNearest) { return LS_Floor(1, ln, a0, LS_Speed(a1), 0); }
SPECIAL(LS_FloorRaiseByValue) { return LS_Floor(4, ln, a0, LS_Speed(a1), LS_Units(a2)); }
SPECIAL(LS_FloorRaiseToHighest) { return LS_Floor(5, ln, a0, LS_Speed(a1), 0); }
SPECIAL(LS_FloorRaiseToNearest) { return LS_Floor(6, ln, a0, LS_Speed(a1), 0); }
SPECIAL(LS_FloorRaiseAndCrush) { return P_StartFloorMove(7, ln, a0, LS_Speed(a1), 0, a2, 0); }
SPECIAL(LS_FloorRaiseByValueTimes8) { return LS_Floor(4, ln, a0, LS_Speed(a1), LS_Units8(a2)); }
SPECIAL(LS_FloorLowerByValueTimes8) { return LS_Floor(3, ln, a0, LS_Speed(a1), LS_Units8(a2)); }
// The instant kinds pass a speed of 0 and leave a1 unused; the distance still comes from a2, in
// steps of 8 units.
SPECIAL(LS_FloorLowerInstant) { return LS_Floor(9, ln, a0, 0, LS_Units8(a2)); }
SPECIAL(LS_FloorRaiseInstant) { return LS_Floor(10, ln, a0, 0, LS_Units8(a2)); }
// The sign comes from a3: a2 16 with a3 1 aims at height -128.
SPECIAL(LS_FloorMoveToValueTimes8) {
    return LS_Floor(11, ln, a0, LS_Speed(a1), LS_Negated(LS_Units8(a2), a3 != 0));
}
SPECIAL(LS_FloorRaiseToLowestCeiling) { return LS_Floor(12, ln, a0, LS_Speed(a1), 0); }
// Without a line there is no front sector to take the texture from: the floor only rises.
SPECIAL(LS_FloorRaiseByValueTxTy) { return LS_Floor(ln ? 15 : 4, ln, a0, LS_Speed(a1), LS_Units(a2)); }
SPECIAL(LS_FloorRaiseByTexture) { return LS_Floor(13, ln, a0, LS_Speed(a1), 0); }
SPECIAL(LS_FloorLowerToLowestTxTy) { return LS_Floor(14, ln, a0, LS_Speed(a1), 0); }
// The height is an offset around 128, so a2 136 passes 8 units and a2 128 none.
SPECIAL(LS_FloorLowerToHighest) { return LS_Floor(2, ln, a0, LS_Speed(a1), LS_Centred(a2)); }
SPECIAL(LS_StopCrushingFloors) { return P_StopCrushingFloors(a0); }

// The change argument of the generic movers: bits 0..1 the change mode, bit 2 the numeric
// model. Without a line the trigger model has no sector to take from, and nothing changes.
static int LS_GenericChange(const Line *ln, int flags) {
    // A numeric change is kept even without a line because it does not read the line's front
    // sector. With a line, flags 13 give 5: the direction bit 8 belongs to the caller and is
    // masked off.
    if (!ln && !(flags & 4)) return 0;
    return flags & 7;
}

// The target is picked by a3 and the direction by bit 3 of a4; a target outside 1 to 6 moves by
// the height in a2. Bit 4 turns on crushing with 20. For example a3 4 with a4 24 picks kind 12, a
// rise to the lowest ceiling, with crush 20 and no change.
SPECIAL(LS_GenericFloor) {
    static const int downkinds[7] = {3, 2, 0, 1, 18, 20, 19}, upkinds[7] = {4, 5, 16, 6, 12, 17, 13};
    int target = a3 >= 1 && a3 <= 6 ? a3 : 0;
    int kind = (a4 & 8) ? upkinds[target] : downkinds[target];
    return P_StartFloorMove(kind, ln, a0, LS_Speed(a1), LS_Units(a2), (a4 & 16) ? 20 : -1,
                            LS_GenericChange(ln, a4));
}

//
// Stairs, pillars, elevators, the donut and the waggle.
//
enum { STAIRS_NORMAL, STAIRS_TYPED, STAIRS_SYNCED };

// The second argument of P_StartStairs is the direction, 1 for down and 0 for up.
SPECIAL(LS_StairsBuildDown) {
    return P_StartStairs(a0, 1, ln, LS_Units(a2), LS_Speed(a1), a3, a4, false, STAIRS_TYPED);
}
SPECIAL(LS_StairsBuildUp) {
    return P_StartStairs(a0, 0, ln, LS_Units(a2), LS_Speed(a1), a3, a4, false, STAIRS_TYPED);
}
// The synced stairs pass 0 where the typed ones pass a3, so their own a3 goes where the typed ones
// have a4.
SPECIAL(LS_StairsBuildDownSync) {
    return P_StartStairs(a0, 1, ln, LS_Units(a2), LS_Speed(a1), 0, a3, false, STAIRS_SYNCED);
}
SPECIAL(LS_StairsBuildUpSync) {
    return P_StartStairs(a0, 0, ln, LS_Units(a2), LS_Speed(a1), 0, a3, false, STAIRS_SYNCED);
}
SPECIAL(LS_StairsBuildUpDoom) {
    return P_StartStairs(a0, 0, ln, LS_Units(a2), LS_Speed(a1), a3, a4, false, STAIRS_NORMAL);
}
// A repeatable generic stair builds the other way next time.
SPECIAL(LS_GenericStairs) {
    // Bit 0 of a3 means up, the reverse of the direction that P_StartStairs takes. Bit 1 is handed
    // on as a separate flag.
    int result = P_StartStairs(a0, (a3 & 1) ? 0 : 1, ln, LS_Units(a2), LS_Speed(a1), 0, a4, (a3 & 2) != 0,
                               STAIRS_NORMAL);
    // The direction is turned only after a successful start, so a failed try can be repeated
    // unchanged. The test for 204 protects lines that carry another special: this function may run
    // with such a line, whose args[3] means something else.
    if (result && ln && (ln->flags & ML_REPEAT_SPECIAL) && ln->special == 204) ln->args[3] ^= 1;
    return result;
}

// Pillar kinds: 0 build (floor and ceiling meet), 1 open (they part).
SPECIAL(LS_PillarBuild) { return P_StartPillar(0, a0, LS_Speed(a1), LS_Units(a2), 0, -1); }
SPECIAL(LS_PillarOpen) { return P_StartPillar(1, a0, LS_Speed(a1), LS_Units(a2), LS_Units(a3), -1); }
// The crush value comes from a3; the other two pillar specials pass -1 in its place.
SPECIAL(LS_PillarBuildAndCrush) { return P_StartPillar(0, a0, LS_Speed(a1), LS_Units(a2), 0, a3); }

// The elevator kinds are 0 up to the nearest floor, 1 down to the nearest, 2 to the floor of the
// activation, 3 up by a value and 4 down by a value. Unlike the other movers, P_StartElevator
// takes the tag last.
SPECIAL(LS_FloorAndCeilingLowerByValue) { return P_StartElevator(ln, 4, LS_Speed(a1), LS_Units(a2), a0); }
SPECIAL(LS_FloorAndCeilingRaiseByValue) { return P_StartElevator(ln, 3, LS_Speed(a1), LS_Units(a2), a0); }
SPECIAL(LS_ElevatorRaiseToNearest) { return P_StartElevator(ln, 0, LS_Speed(a1), 0, a0); }
SPECIAL(LS_ElevatorMoveToFloor) { return P_StartElevator(ln, 2, LS_Speed(a1), 0, a0); }
SPECIAL(LS_ElevatorLowerToNearest) { return P_StartElevator(ln, 1, LS_Speed(a1), 0, a0); }

// The donut has two separate speeds, a1 and a2, both in the usual speed units.
SPECIAL(LS_FloorDonut) { return P_StartDonut(a0, LS_Speed(a1), LS_Speed(a2)); }
SPECIAL(LS_FloorWaggle) { return P_StartFloorWaggle(a0, a1, a2, a3, a4); }
// The two transfer specials differ only in the flag that chooses the trigger or the numeric model.
SPECIAL(LS_FloorTransferTrigger) { return P_TransferFloor(ln, false, a0); }
SPECIAL(LS_FloorTransferNumeric) { return P_TransferFloor(ln, true, a0); }

//
// Ceilings.
//
static int LS_Ceiling(int kind, Line *ln, int tag, Fixed speed, Fixed height) {
    // One speed fills all three places, which LS_Crusher fills with the starting, the down and the
    // up speed.
    return P_StartCeilingMove(kind, ln, tag, speed, speed, speed, height, -1, 0, 0);
}
// Crushers start down at the down speed.
static int LS_Crusher(int kind, Line *ln, int tag, Fixed down, Fixed up, int crush, int silent) {
    return P_StartCeilingMove(kind, ln, tag, down, down, up, 0, crush, silent, 0);
}

SPECIAL(LS_CeilingLowerByValue) { return LS_Ceiling(0, ln, a0, LS_Speed(a1), LS_Units(a2)); }
SPECIAL(LS_CeilingRaiseByValue) { return LS_Ceiling(1, ln, a0, LS_Speed(a1), LS_Units(a2)); }
// The up speed is shifted by 12 instead of 13 and so is half the down speed: a1 16 goes down at 2
// units per tic and up at 1.
SPECIAL(LS_CeilingCrushAndRaise) {
    return LS_Crusher(6, ln, a0, LS_Speed(a1), (Fixed)((uint32_t)a1 << 12), a2, 0);
}
SPECIAL(LS_CeilingLowerAndCrush) {
    return LS_Crusher(7, ln, a0, LS_Speed(a1), (Fixed)((uint32_t)a1 << 12), a2, 0);
}
SPECIAL(LS_CeilingCrushStop) { return P_StopCrushingCeilings(a0); }
SPECIAL(LS_CeilingCrushRaiseAndStay) {
    return LS_Crusher(8, ln, a0, LS_Speed(a1), (Fixed)((uint32_t)a1 << 12), a2, 0);
}
SPECIAL(LS_CeilingMoveToValueTimes8) {
    return LS_Ceiling(2, ln, a0, LS_Speed(a1), LS_Negated(LS_Units8(a2), a3 != 0));
}
SPECIAL(LS_CeilingLowerToHighestFloor) { return LS_Ceiling(3, ln, a0, LS_Speed(a1), 0); }
SPECIAL(LS_CeilingLowerInstant) { return LS_Ceiling(4, ln, a0, 0, LS_Units8(a2)); }
SPECIAL(LS_CeilingRaiseInstant) { return LS_Ceiling(5, ln, a0, 0, LS_Units8(a2)); }
// The forms ending in A take the up speed from a2, so the crush value moves on to a3. The last
// argument is 1 for the silent ones.
SPECIAL(LS_CeilingCrushRaiseAndStayA) { return LS_Crusher(8, ln, a0, LS_Speed(a1), LS_Speed(a2), a3, 0); }
SPECIAL(LS_CeilingCrushAndRaiseA) { return LS_Crusher(6, ln, a0, LS_Speed(a1), LS_Speed(a2), a3, 0); }
SPECIAL(LS_CeilingCrushAndRaiseSilentA) { return LS_Crusher(6, ln, a0, LS_Speed(a1), LS_Speed(a2), a3, 1); }
SPECIAL(LS_CeilingRaiseByValueTimes8) { return LS_Ceiling(1, ln, a0, LS_Speed(a1), LS_Units8(a2)); }
SPECIAL(LS_CeilingLowerByValueTimes8) { return LS_Ceiling(0, ln, a0, LS_Speed(a1), LS_Units8(a2)); }
// The crush value sits in a4 here, because a3 asks for silence; that is passed as 2, not as the 1
// of the silent specials.
SPECIAL(LS_GenericCrusher) { return LS_Crusher(6, ln, a0, LS_Speed(a1), LS_Speed(a2), a4, a3 ? 2 : 0); }
SPECIAL(LS_CeilingCrushRaiseAndStaySilA) { return LS_Crusher(8, ln, a0, LS_Speed(a1), LS_Speed(a2), a3, 1); }
SPECIAL(LS_CeilingRaiseToNearest) { return LS_Ceiling(9, ln, a0, LS_Speed(a1), 0); }
SPECIAL(LS_CeilingLowerToLowest) { return LS_Ceiling(10, ln, a0, LS_Speed(a1), 0); }
SPECIAL(LS_CeilingLowerToFloor) { return LS_Ceiling(11, ln, a0, LS_Speed(a1), 0); }
// The ceiling opens to the highest neighbour; where none could start, the floor drops instead.
SPECIAL(LS_FloorAndCeilingLowerRaise) {
    // The ceiling takes its speed from a2 and the floor from a1. A nonzero result from the ceiling
    // skips the floor, so one call does not start both.
    int result = LS_Ceiling(12, ln, a0, LS_Speed(a2), 0);
    return result ? result : LS_Floor(0, ln, a0, LS_Speed(a1), 0);
}

// Reads a3 and a4 like the generic floor: bit 3 moves up, bit 4 crushes with 20, the low three
// bits choose the change. For example a3 4 picks kind 3, down to the highest floor, and with a4 8
// it picks kind 16 instead.
SPECIAL(LS_GenericCeiling) {
    static const int downkinds[7] = {0, 13, 10, 15, 3, 11, 19}, upkinds[7] = {1, 12, 14, 9, 16, 17, 18};
    int target = a3 >= 1 && a3 <= 6 ? a3 : 0;
    int kind = (a4 & 8) ? upkinds[target] : downkinds[target];
    Fixed speed = LS_Speed(a1);
    return P_StartCeilingMove(kind, ln, a0, speed, speed, speed, LS_Units(a2), (a4 & 16) ? 20 : -1, 0,
                              LS_GenericChange(ln, a4));
}

//
// Platforms.
//
// Platform kinds: 0 perpetual, 1 down, wait, up and stay, 2 up, wait, down and stay, 3 down by a
// height, 4 up by a height, 5 up by a height and stay, 6 up to the next floor and stay, 7 toggle
// between floor and ceiling, 8 down to the next floor, 9 down to the ceiling.

// Platform changes: the texture of the line's front sector, with or without the special.
enum { PLATCHANGE_NONE, PLATCHANGE_CLEARSPECIAL, PLATCHANGE_TEXTUREONLY = 3 };

// The 8 is the lip, the argument that the Lip forms of this special and of the lift below take
// from a3.
SPECIAL(LS_PlatPerpetualRaise) { return P_StartPlatform(a0, ln, 0, 0, LS_Speed(a1), a2, 8, 0); }
SPECIAL(LS_PlatStop) { return P_StopPlatforms(a0); }
SPECIAL(LS_PlatDownWaitUpStay) { return P_StartPlatform(a0, ln, 1, 0, LS_Speed(a1), a2, 8, 0); }
// The height comes from a3 in steps of 8 units, and the wait a2 is passed on without conversion.
SPECIAL(LS_PlatDownByValue) { return P_StartPlatform(a0, ln, 3, LS_Units8(a3), LS_Speed(a1), a2, 0, 0); }
SPECIAL(LS_PlatUpWaitDownStay) { return P_StartPlatform(a0, ln, 2, 0, LS_Speed(a1), a2, 0, 0); }
SPECIAL(LS_PlatUpByValue) { return P_StartPlatform(a0, ln, 4, LS_Units8(a3), LS_Speed(a1), a2, 0, 0); }
// The first entry of the table is not reached, since a3 0 already falls back to kind 4. With a3 2
// the lift goes down to the next floor, and only then does a4 have no say in the choice of kind.
// The wait is in eighths of a second, unlike in the other platform specials.
SPECIAL(LS_GenericLift) {
    static const int kinds[5] = {4, 1, 8, 9, 0};  // by a3; any other a3 goes up by a height
    int kind = a3 >= 1 && a3 <= 4 ? kinds[a3] : 4;
    return P_StartPlatform(a0, ln, kind, LS_Units8(a4), LS_Speed(a1), LS_Eighths(a2), 0, 0);
}
SPECIAL(LS_PlatDownWaitUpStayLip) { return P_StartPlatform(a0, ln, 1, 0, LS_Speed(a1), a2, a3, 0); }
SPECIAL(LS_PlatPerpetualRaiseLip) { return P_StartPlatform(a0, ln, 0, 0, LS_Speed(a1), a2, a3, 0); }
// Without a line there is no front sector to take the texture from: the floor only rises.
SPECIAL(LS_PlatRaiseAndStayTx0) {
    return P_StartPlatform(a0, ln, 6, 0, LS_Speed(a1), 0, 0, ln ? PLATCHANGE_CLEARSPECIAL : PLATCHANGE_NONE);
}
// The height is taken from a2, since this platform stays up and needs no wait.
SPECIAL(LS_PlatUpByValueStayTx) {
    return P_StartPlatform(a0, ln, 5, LS_Units8(a2), LS_Speed(a1), 0, 0,
                           ln ? PLATCHANGE_TEXTUREONLY : PLATCHANGE_NONE);
}
// The toggle moves at the platforms' usual unit per tic.
SPECIAL(LS_PlatToggleCeiling) { return P_StartPlatform(a0, ln, 7, 0, FRACUNIT, 0, 0, 0); }

//
// Lights.
//
static void LS_SetLight(Sector *sec, int64_t level) {
    // The level arrives as 64 bits so that a sector's level plus or minus any 32-bit argument is
    // exact before it is clamped.
    sec->lightlevel = (int16_t)std::clamp<int64_t>(level, 0, 255);
}

// The light levels of the sectors across the sector's two-sided lines.
template <typename Fn>
static void LS_ForNeighbours(const Sector *sec, Fn fn) {
    // One-sided lines have no neighbour and are skipped. A neighbour that shares several lines is
    // visited once per line, and a line with the same sector on both sides yields the sector
    // itself, so the callback should not count its calls.
    for (int i = 0; i < sec->linecount; i++) {
        const Line *l = sec->lines[i];
        if (!l->backsector) continue;
        fn(l->frontsector == sec ? l->backsector : l->frontsector);
    }
}

// The result tells whether a sector was found, not whether its level changed: raising a sector
// that is already at 255 still gives 1.
SPECIAL(LS_LightRaiseByValue) {
    int found = 0;
    FOR_TARGETS(s) {
        LS_SetLight(&sectors[s], (int64_t)sectors[s].lightlevel + a1);
        found = 1;
    }
    return found;
}
SPECIAL(LS_LightLowerByValue) {
    int found = 0;
    FOR_TARGETS(s) {
        LS_SetLight(&sectors[s], (int64_t)sectors[s].lightlevel - a1);
        found = 1;
    }
    return found;
}
SPECIAL(LS_LightChangeToValue) {
    int found = 0;
    FOR_TARGETS(s) {
        LS_SetLight(&sectors[s], a1);
        found = 1;
    }
    return found;
}
// A sector already at the wanted level counts as found but gets no thinker. The fade is one-shot,
// so its thinker retires once a1 is reached after a2 tics.
SPECIAL(LS_LightFade) {
    int found = 0;
    FOR_TARGETS(s) {
        found = 1;
        if (sectors[s].lightlevel != a1) P_StartGlowFade(&sectors[s], sectors[s].lightlevel, a1, a2, true);
    }
    return found;
}
SPECIAL(LS_LightGlow) {
    int found = 0;
    FOR_TARGETS(s) {
        // Sorting the two levels makes the glow start at the brighter one whatever their order. It
        // repeats without end, as the one-shot flag is false.
        P_StartGlowFade(&sectors[s], std::max(a1, a2), std::min(a1, a2), a3, false);
        found = 1;
    }
    return found;
}
SPECIAL(LS_LightFlicker) {
    int found = 0;
    FOR_TARGETS(s) {
        P_StartFlicker(&sectors[s]);
        found = 1;
    }
    return found;
}
SPECIAL(LS_LightStrobe) {
    int found = 0;
    FOR_TARGETS(s) {
        // A negative a1 makes P_StartStrobe take the sector's own level and its dimmest neighbour
        // instead of a1 and a2.
        P_StartStrobe(&sectors[s], a1, a2, a3, a4, false);
        found = 1;
    }
    return found;
}
SPECIAL(LS_LightStrobeDoom) {
    int found = 0;
    FOR_TARGETS(s) {
        // With an upper level of -1 the levels come from the map, and as insync is false the first
        // toggle is delayed by a random 1 to 8 tics.
        P_StartStrobe(&sectors[s], -1, -1, a1, a2, false);
        found = 1;
    }
    return found;
}
SPECIAL(LS_LightMinNeighbor) {
    int found = 0;
    FOR_TARGETS(s) {
        // Starting from the sector's own level means it can only get darker or stay. Sectors are
        // changed in turn, so a later one sees the new level of a neighbour handled before it.
        int level = sectors[s].lightlevel;
        LS_ForNeighbours(&sectors[s], [&](const Sector *n) { level = std::min<int>(level, n->lightlevel); });
        LS_SetLight(&sectors[s], level);
        found = 1;
    }
    return found;
}
SPECIAL(LS_LightMaxNeighbor) {
    int found = 0;
    FOR_TARGETS(s) {
        // The sector's own level is left out: at 200 beside neighbours at 128 and 144 it drops to
        // 144, and with no neighbour at all it goes to 0.
        int level = 0;
        LS_ForNeighbours(&sectors[s], [&](const Sector *n) { level = std::max<int>(level, n->lightlevel); });
        LS_SetLight(&sectors[s], level);
        found = 1;
    }
    return found;
}

//
// Things.
//
SPECIAL(LS_Teleport) { return EV_TeleportActor(a0, ActivationSide, it); }
SPECIAL(LS_TeleportNoFog) { return EV_QuietTeleport(a0, ln, ActivationSide, it); }
// The line itself is needed here rather than a destination in a0, which stays unused.
SPECIAL(LS_TeleportLine) { return EV_QuietLineTeleport(ln, ActivationSide, it, a1, a2 != 0); }

// The momentum is set, not added: a0 is a byte angle, a1 the speed in units per tic.
SPECIAL(LS_ThrustThing) {
    if (!it) return 0;
    // The shift by 5 turns 256 byte steps into 8192 fine steps: 64 becomes 2048, a quarter turn.
    // The mask wraps larger angles back into the table.
    int fine = (int)(((uint32_t)a0 << 5) & FINEMASK);
    // A whole number times a fixed-point cosine is already a fixed-point speed. The 64-bit product
    // is clamped because a script may pass any speed.
    it->velx = M_ClampFixed((int64_t)a1 * CosineTable[fine]);
    it->vely = M_ClampFixed((int64_t)a1 * SineTable[fine]);
    return 1;
}
SPECIAL(LS_DamageThing) {
    if (!it) return 0;
    // An a0 of 0 stands for 10000 points. Neither an inflictor nor a source is named, so the
    // activator is not recorded as the one who did it.
    P_HurtActor(it, nullptr, nullptr, a0 ? a0 : 10000, MOD_UNKNOWN);
    return 1;
}
SPECIAL(LS_HealThing) {
    if (!it) return 0;
    if (it->player) {
        // Players go through P_AwardHealth, the same function the pickups have, and with at most
        // 100 points; a negative amount becomes 0.
        P_AwardHealth(it->player, std::clamp(a0, 0, 100));
    } else {
        int most = it->info->spawnhealth;
        // The test also keeps the clamp's bounds in order, as its lower bound is the present
        // health. With health 20 and a limit of 60, healing by 50 gives 60 and healing by -5
        // leaves 20.
        if (it->health < most)
            it->health = (int)std::clamp<int64_t>((int64_t)it->health + a0, it->health, most);
    }
    return 1;
}

SPECIAL(LS_ThingActivate) {
    // The result is 1 even when no actor has the identifier.
    for (Actor *a = P_FindByTID(nullptr, a0); a; a = P_FindByTID(a, a0)) P_ActivateActor(a);
    return 1;
}
SPECIAL(LS_ThingDeactivate) {
    for (Actor *a = P_FindByTID(nullptr, a0); a; a = P_FindByTID(a, a0)) P_DeactivateActor(a);
    return 1;
}
// Players' bodies are never removed; the next match is found before one is removed.
SPECIAL(LS_ThingRemove) {
    for (Actor *a = P_FindByTID(nullptr, a0), *next; a; a = next) {
        next = P_FindByTID(a, a0);
        if (!a->player) P_RemoveActor(a);
    }
    return 1;
}
// A dying thing leaves the identifier hash: the next match is found first.
SPECIAL(LS_ThingDestroy) {
    for (Actor *a = P_FindByTID(nullptr, a0), *next; a; a = next) {
        next = P_FindByTID(a, a0);
        // The damage equals the actor's whole health, and the activator is passed as the source.
        // Actors that cannot be shot are passed over.
        if (a->flags & MF_SHOOTABLE) P_HurtActor(a, nullptr, it, a->health, MOD_UNKNOWN);
    }
    return 1;
}
SPECIAL(LS_ThingProjectile) {
    // Only the low 24 bits of a3 are used for the speed. The last argument is all that separates
    // this special from the gravity form.
    return EV_LaunchFromSpot(a0, a1, LS_ByteAngle(a2), LS_Speed(a3 & 0xffffff), LS_Speed(a4), false);
}
SPECIAL(LS_ThingProjectileGravity) {
    return EV_LaunchFromSpot(a0, a1, LS_ByteAngle(a2), LS_Speed(a3 & 0xffffff), LS_Speed(a4), true);
}
// The last argument asks for the fog.
SPECIAL(LS_ThingSpawn) { return EV_SpawnByTid(a0, a1, LS_ByteAngle(a2), true); }
SPECIAL(LS_ThingSpawnNoFog) { return EV_SpawnByTid(a0, a1, LS_ByteAngle(a2), false); }

SPECIAL(LS_ThingSetGoal) {
    // An a1 of 0, or one that matches no patrol point, gives a null goal and so clears the goal of
    // the actors found.
    Actor *goal = a1 ? P_FindByTIDAndType(nullptr, a1, MT_PATROLPOINT) : nullptr;
    for (Actor *a = P_FindByTID(nullptr, a0); a; a = P_FindByTID(a, a0)) {
        if (!(a->flags & MF_SHOOTABLE)) continue;
        a->goal = goal;
        // The delay a2 is in seconds, so 2 gives 70 tics. An actor that already has a target keeps
        // its reactiontics, and the 64-bit product is clamped to fit the field.
        if (!a->target) a->reactiontics = (int)std::clamp<int64_t>((int64_t)a2 * 35, INT32_MIN, INT32_MAX);
    }
    return 1;
}

// P_StartQuake takes the last argument first, then a0 to a3 in order.
SPECIAL(LS_Earthquake) { return P_StartQuake(a4, a0, a1, a2, a3); }

// Without an activating player and with a0 0 nobody is meant; a0 0 means the activator's player,
// any other a0 every player in the game.
static void LS_SetCheat(Player *p, int bit, bool set) {
    // A bit of 0 changes nothing on either branch; LS_SetPlayerProperty relies on this for
    // properties it does not know.
    if (set) p->cheats |= bit;
    else p->cheats &= ~bit;
}

SPECIAL(LS_SetPlayerProperty) {
    // An a2 other than 0 or 1 gives no bit: the players are still gone through, but nothing
    // changes and the result is 0.
    int bit = a2 == 0 ? CF_FROZEN : a2 == 1 ? CF_NOTARGET : 0;
    Player *own = LS_PlayerOf(it);
    if (a0 == 0) {
        if (!own) return 0;
        LS_SetCheat(own, bit, a1 != 0);
    } else {
        for (int i = 0; i < MAXPLAYERS; i++)
            if (PlayerInGame[i]) LS_SetCheat(&players[i], bit, a1 != 0);
    }
    return bit != 0;
}

// The view of a player comes from the camera, or from the body again without one; the revert
// bit takes the view back to the body at the player's next move.
static void LS_SetCamera(Player *p, Actor *camera, bool revert) {
    p->camera = camera ? camera : p->body;
    // The flag is written on each call, so switching back to the body also clears a revert left
    // from an earlier camera.
    LS_SetCheat(p, CF_REVERTCAMERA, camera && revert);
}

SPECIAL(LS_ChangeCamera) {
    Actor *camera = a0 ? P_FindByTIDAndType(nullptr, a0, MT_SECURITYCAMERA) : nullptr;
    Player *own = LS_PlayerOf(it);
    // Only a player with a1 0 changes just their own view. With any other activator, or none, the
    // change goes to all players in the game, unlike in LS_SetPlayerProperty, which then refuses.
    if (own && a1 == 0) {
        LS_SetCamera(own, camera, a2 != 0);
    } else {
        for (int i = 0; i < MAXPLAYERS; i++)
            if (PlayerInGame[i]) LS_SetCamera(&players[i], camera, a2 != 0);
    }
    return 1;
}

//
// Sectors.
//
SPECIAL(LS_SoundSequence) {
    // Tag 0 is refused here: this loop goes through tagged sectors alone and does not fall back on
    // the line's back side.
    if (!a0) return 0;
    int found = 0;
    for (int s = P_NextTaggedSector(a0, -1); s >= 0; s = P_NextTaggedSector(a0, s)) {
        sectors[s].seqtype = a1;
        found = 1;
    }
    return found;
}

static int LS_Colour(int c) { return std::clamp(c, 0, 255); }
SPECIAL(LS_SectorSetColor) {
    int found = 0;
    FOR_TARGETS(s) {
        // Floor and ceiling have a colormap each, and both pointers are replaced. A new map is
        // looked up rather than the old one edited, so other holders of the old map keep their
        // colours.
        for (SectorColormap **map : {&sectors[s].floorcolormap, &sectors[s].ceilingcolormap}) {
            // The old fade is carried over, so setting the light colour leaves it alone. It is
            // packed with red on top: 0x102030 splits into 16, 32 and 48.
            uint32_t fade = (*map)->fade;
            *map = V_GetSectorColormap(LS_Colour(a1), LS_Colour(a2), LS_Colour(a3), (fade >> 16) & 0xff,
                                       (fade >> 8) & 0xff, fade & 0xff);
        }
        found = 1;
    }
    return found;
}
SPECIAL(LS_SectorSetFade) {
    int found = 0;
    FOR_TARGETS(s) {
        for (SectorColormap **map : {&sectors[s].floorcolormap, &sectors[s].ceilingcolormap}) {
            // The mirror image of the colour special: the light colour is kept and the fade is
            // replaced.
            uint32_t light = (*map)->color;
            *map = V_GetSectorColormap((light >> 16) & 0xff, (light >> 8) & 0xff, light & 0xff, LS_Colour(a1),
                                       LS_Colour(a2), LS_Colour(a3));
        }
        found = 1;
    }
    return found;
}
SPECIAL(LS_SectorSetDamage) {
    int found = 0;
    FOR_TARGETS(s) {
        sectors[s].damage = (int16_t)a1;
        sectors[s].damagekind = (int16_t)a2;
        found = 1;
    }
    return found;
}
SPECIAL(LS_SectorSetGravity) {
    int found = 0;
    FOR_TARGETS(s) {
        // The whole part is a1 and a2 adds hundredths, capped at 99: a1 0 with a2 50 gives 0.5,
        // and a1 1 with a2 150 gives 1.99.
        sectors[s].gravity = (float)(a1 + std::min(a2, 99) * 0.01);
        found = 1;
    }
    return found;
}

//
// Scripts.
//
// The lump name of level number map, 0 for this level; null when there is no such level.
static const char *LS_ScriptMap(int map) { return map ? LevelFlow.levelmap(map) : P_MapName(); }

SPECIAL(LS_ScriptExecute) {
    // The map is looked up first because an unknown level gives null, and the test in the return
    // then keeps P_StartScript from being called.
    const char *map = LS_ScriptMap(a1);
    return map && P_StartScript(it, ln, a0, map, ActivationSide, a2, a3, a4, false);
}
SPECIAL(LS_ScriptSuspend) {
    const char *map = LS_ScriptMap(a1);
    return map && P_PauseScript(a0, map);
}
SPECIAL(LS_ScriptTerminate) {
    const char *map = LS_ScriptMap(a1);
    return map && P_EndScript(a0, map);
}
SPECIAL(LS_ScriptLockedExecute) {
    // The lock is tested before anything is started. As a4 holds the lock, the script receives 0
    // as its third argument.
    if (a4 && !P_CheckLock(LS_PlayerOf(it), a4, 2)) return 0;
    const char *map = LS_ScriptMap(a1);
    return map && P_StartScript(it, ln, a0, map, ActivationSide, a2, a3, 0, false);
}
// Differs from LS_ScriptExecute only in the last argument of P_StartScript.
SPECIAL(LS_ScriptExecuteAlways) {
    const char *map = LS_ScriptMap(a1);
    return map && P_StartScript(it, ln, a0, map, ActivationSide, a2, a3, a4, true);
}

//
// Exits.
//
SPECIAL(LS_TeleportNewMap) {
    // Crossing from side 1 does not leave the level. The special returns before the exit check, so
    // that check is not consulted for such a crossing.
    if (ActivationSide == 1) return 0;
    const char *map = LevelFlow.levelmap(a0);
    // An unknown level ends the special before P_ExitCheck is asked.
    if (!map || !P_ExitCheck(it)) return 0;
    LevelFlow.leave(map, a1, false);
    return 1;
}
SPECIAL(LS_TeleportEndGame) {
    if (ActivationSide == 1 || !P_ExitCheck(it)) return 0;
    LevelFlow.leave("EndGameC", 0, false);
    return 1;
}
SPECIAL(LS_ExitNormal) {
    if (!P_ExitCheck(it)) return 0;
    // A null map names no particular level and leaves the choice to the level flow. The last
    // argument is what tells the secret exit from the normal one.
    LevelFlow.leave(nullptr, 0, false);
    return 1;
}
SPECIAL(LS_ExitSecret) {
    if (!P_ExitCheck(it)) return 0;
    LevelFlow.leave(nullptr, 0, true);
    return 1;
}

//
// The table.
//
static constexpr std::array<LineSpecial, 256> LS_BuildTable() {
    std::array<LineSpecial, 256> t{};
    // Each slot is filled before the real entries are set, so P_RunSpecial can call through any
    // index without testing for null.
    for (LineSpecial &entry : t) entry = LS_Nothing;
    t[2] = LS_PolyRotateLeft;
    t[3] = LS_PolyRotateRight;
    t[4] = LS_PolyMove;
    t[6] = LS_PolyMoveTimes8;
    t[7] = LS_PolyDoorSwing;
    t[8] = LS_PolyDoorSlide;
    t[10] = LS_DoorClose;
    t[11] = LS_DoorOpen;
    t[12] = LS_DoorRaise;
    t[13] = LS_DoorLockedRaise;
    t[20] = LS_FloorLowerByValue;
    t[21] = LS_FloorLowerToLowest;
    t[22] = LS_FloorLowerToNearest;
    t[23] = LS_FloorRaiseByValue;
    t[24] = LS_FloorRaiseToHighest;
    t[25] = LS_FloorRaiseToNearest;
    t[26] = LS_StairsBuildDown;
    t[27] = LS_StairsBuildUp;
    t[28] = LS_FloorRaiseAndCrush;
    t[29] = LS_PillarBuild;
    t[30] = LS_PillarOpen;
    t[31] = LS_StairsBuildDownSync;
    t[32] = LS_StairsBuildUpSync;
    t[35] = LS_FloorRaiseByValueTimes8;
    t[36] = LS_FloorLowerByValueTimes8;
    t[40] = LS_CeilingLowerByValue;
    t[41] = LS_CeilingRaiseByValue;
    t[42] = LS_CeilingCrushAndRaise;
    t[43] = LS_CeilingLowerAndCrush;
    t[44] = LS_CeilingCrushStop;
    t[45] = LS_CeilingCrushRaiseAndStay;
    t[46] = LS_StopCrushingFloors;
    t[60] = LS_PlatPerpetualRaise;
    t[61] = LS_PlatStop;
    t[62] = LS_PlatDownWaitUpStay;
    t[63] = LS_PlatDownByValue;
    t[64] = LS_PlatUpWaitDownStay;
    t[65] = LS_PlatUpByValue;
    t[66] = LS_FloorLowerInstant;
    t[67] = LS_FloorRaiseInstant;
    t[68] = LS_FloorMoveToValueTimes8;
    t[69] = LS_CeilingMoveToValueTimes8;
    t[70] = LS_Teleport;
    t[71] = LS_TeleportNoFog;
    t[72] = LS_ThrustThing;
    t[73] = LS_DamageThing;
    t[74] = LS_TeleportNewMap;
    t[75] = LS_TeleportEndGame;
    t[80] = LS_ScriptExecute;
    t[81] = LS_ScriptSuspend;
    t[82] = LS_ScriptTerminate;
    t[83] = LS_ScriptLockedExecute;
    t[90] = LS_PolyOverrideRotateLeft;
    t[91] = LS_PolyOverrideRotateRight;
    t[92] = LS_PolyOverrideMove;
    t[93] = LS_PolyOverrideMoveTimes8;
    t[94] = LS_PillarBuildAndCrush;
    t[95] = LS_FloorAndCeilingLowerByValue;
    t[96] = LS_FloorAndCeilingRaiseByValue;
    t[110] = LS_LightRaiseByValue;
    t[111] = LS_LightLowerByValue;
    t[112] = LS_LightChangeToValue;
    t[113] = LS_LightFade;
    t[114] = LS_LightGlow;
    t[115] = LS_LightFlicker;
    t[116] = LS_LightStrobe;
    t[120] = LS_Earthquake;
    t[130] = LS_ThingActivate;
    t[131] = LS_ThingDeactivate;
    t[132] = LS_ThingRemove;
    t[133] = LS_ThingDestroy;
    t[134] = LS_ThingProjectile;
    t[135] = LS_ThingSpawn;
    t[136] = LS_ThingProjectileGravity;
    t[137] = LS_ThingSpawnNoFog;
    t[138] = LS_FloorWaggle;
    t[140] = LS_SoundSequence;
    t[191] = LS_SetPlayerProperty;
    t[192] = LS_CeilingLowerToHighestFloor;
    t[193] = LS_CeilingLowerInstant;
    t[194] = LS_CeilingRaiseInstant;
    t[195] = LS_CeilingCrushRaiseAndStayA;
    t[196] = LS_CeilingCrushAndRaiseA;
    t[197] = LS_CeilingCrushAndRaiseSilentA;
    t[198] = LS_CeilingRaiseByValueTimes8;
    t[199] = LS_CeilingLowerByValueTimes8;
    t[200] = LS_GenericFloor;
    t[201] = LS_GenericCeiling;
    t[202] = LS_GenericDoor;
    t[203] = LS_GenericLift;
    // LS_GenericStairs compares the line's special with this number before it turns the direction,
    // so the two must change together.
    t[204] = LS_GenericStairs;
    t[205] = LS_GenericCrusher;
    t[206] = LS_PlatDownWaitUpStayLip;
    t[207] = LS_PlatPerpetualRaiseLip;
    t[212] = LS_SectorSetColor;
    t[213] = LS_SectorSetFade;
    t[214] = LS_SectorSetDamage;
    t[215] = LS_TeleportLine;
    t[216] = LS_SectorSetGravity;
    t[217] = LS_StairsBuildUpDoom;
    t[226] = LS_ScriptExecuteAlways;
    t[228] = LS_PlatRaiseAndStayTx0;
    t[229] = LS_ThingSetGoal;
    t[230] = LS_PlatUpByValueStayTx;
    t[231] = LS_PlatToggleCeiling;
    t[232] = LS_LightStrobeDoom;
    t[233] = LS_LightMinNeighbor;
    t[234] = LS_LightMaxNeighbor;
    t[235] = LS_FloorTransferTrigger;
    t[236] = LS_FloorTransferNumeric;
    t[237] = LS_ChangeCamera;
    t[238] = LS_FloorRaiseToLowestCeiling;
    t[239] = LS_FloorRaiseByValueTxTy;
    t[240] = LS_FloorRaiseByTexture;
    t[241] = LS_FloorLowerToLowestTxTy;
    t[242] = LS_FloorLowerToHighest;
    t[243] = LS_ExitNormal;
    t[244] = LS_ExitSecret;
    t[245] = LS_ElevatorRaiseToNearest;
    t[246] = LS_ElevatorMoveToFloor;
    t[247] = LS_ElevatorLowerToNearest;
    t[248] = LS_HealThing;
    t[249] = LS_DoorCloseWaitOpen;
    t[250] = LS_FloorDonut;
    t[251] = LS_FloorAndCeilingLowerRaise;
    t[252] = LS_CeilingRaiseToNearest;
    t[253] = LS_CeilingLowerToLowest;
    t[254] = LS_CeilingLowerToFloor;
    t[255] = LS_CeilingCrushRaiseAndStaySilA;
    return t;
}

// The builder is constexpr, so the table is constant-initialised and already in place when dynamic
// initialisation of other globals runs.
const std::array<LineSpecial, 256> LineSpecialTable = LS_BuildTable();

// Numbers outside the table do nothing and give 0, the same result as an empty slot. The arguments
// go through unchecked, so each special has to cope with any value itself.
int P_RunSpecial(int special, Line *line, Actor *activator, int a0, int a1, int a2, int a3, int a4) {
    if (special < 0 || special > 255) return 0;
    return LineSpecialTable[special](line, activator, a0, a1, a2, a3, a4);
}
