// p_pspr: the weapon overlays (weapon and muzzle flash), weapon changes and every weapon action.
#include "p_pspr.h"

#include "c_cvars.h"
#include "g_rules.h"
#include "m_fixed.h"
#include "m_random.h"
#include "p_enemy.h"
#include "p_info.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_trace.h"
#include "s_sound.h"

// Runs the weapon a player sees in first person as two small state machines, one for the weapon
// and one for its flash, both kept in the player's overlays. P_TickOverlays counts down the
// current state, P_SetOverlay enters the next one and runs its action, and the actions in turn
// call P_SetOverlay to fire, lower or raise. A change of weapon goes through wantedweapon: the
// held weapon sinks in A_Lower, P_RaisePendingWeapon swaps it at the bottom, and A_Raise lifts the
// new one to its ready state. Bullet weapons share bulletslope, which has to be set before
// P_GunShot is called.
int BfgCellsPerShot = 40;

// The way from the bottom at 128 units to rest at 32.375 is 95.625 units, so at 6 units a call a
// weapon needs 16 calls to come up.
#define RAISESPEED (6 * FRACUNIT)
#define MELEERANGE (64 * FRACUNIT)
#define BULLETRANGE (2048 * FRACUNIT)
#define AIMRANGE (1024 * FRACUNIT)

static CVar *cv_nobfgaim;
static bool P_InfiniteAmmo() { return G_DMFlags() & DF_INFINITE_AMMO; }

// An ammo index outside the table marks a weapon that uses none. The count stops at 0 when a shot
// costs more than is left.
static void P_UseAmmo(Player *p, int amount) {
    int ammo = WeaponDefs[p->heldweapon].ammo;
    if (P_InfiniteAmmo() || ammo < 0 || ammo >= NUMAMMO) return;
    p->ammo[ammo] -= amount;
    if (p->ammo[ammo] < 0) p->ammo[ammo] = 0;
}

//
// Overlays.
//
void P_SetOverlay(Player *p, int which, int state) {
    WeaponOverlay *ov = &p->overlays[which];
    // A chain of zero-tic states ends when it comes round to a state it has run.
    int guard = NUMSTATES;
    do {
        if (state <= 0 || state >= NUMSTATES) {  // state 0, or one outside the table
            ov->state = nullptr;
            return;
        }
        const State *st = &States[state];
        ov->state = st;
        ov->tics = st->tics;
        // A misc1 of 0 leaves the overlay where it is; otherwise both values are whole units and
        // replace the position.
        if (st->misc1) {
            ov->sx = st->misc1 << FRACBITS;
            ov->sy = st->misc2 << FRACBITS;
        }
        // The action may call P_SetOverlay on this same overlay, so the loop goes on from
        // ov->state and ov->tics as the action left them, not from st.
        P_RunStateAction(st, p->body, p, ov);
        // The overlay is empty here if the action removed it, as A_Lower does for a player without
        // health.
        if (!ov->state) return;
        state = ov->state->nextstate;
    } while (!ov->tics && --guard > 0);
}

void P_TickOverlays(Player *p) {
    for (int i = 0; i < NUMOVERLAYS; i++) {
        WeaponOverlay *ov = &p->overlays[i];
        // A state with -1 tics stays until something else sets the overlay.
        if (ov->state && ov->tics != -1 && --ov->tics == 0) P_SetOverlay(p, i, ov->state->nextstate);
    }
    // The flash takes the weapon's position after both have advanced, so it stays on the muzzle
    // while the weapon bobs or moves.
    p->overlays[ov_flash].sx = p->overlays[ov_weapon].sx;
    p->overlays[ov_flash].sy = p->overlays[ov_weapon].sy;
}

void P_RaisePendingWeapon(Player *p) {
    // With no change pending, the held weapon is simply brought up again.
    if (p->wantedweapon == WP_NOCHANGE) p->wantedweapon = p->heldweapon;
    if (p->wantedweapon == WP_CHAINSAW) S_PlaySound(p->body, CHAN_WEAPON, "weapons/sawup", 1.0f, ATTN_NORM);
    int weapon = p->wantedweapon >= 0 && p->wantedweapon < NUMWEAPONS ? p->wantedweapon : WP_FIST;
    p->heldweapon = weapon;
    p->wantedweapon = WP_NOCHANGE;
    // The height has to be set before the raise state is entered, because A_Raise counts down from
    // it and may run at once.
    p->overlays[ov_weapon].sy = OVERLAYBOTTOMY;
    P_SetOverlay(p, ov_weapon, WeaponDefs[weapon].raisestate);
}

void P_ResetOverlays(Player *p) {
    for (WeaponOverlay &ov : p->overlays) ov.state = nullptr;
    p->wantedweapon = p->heldweapon;
    P_RaisePendingWeapon(p);
}

void P_PutWeaponDown(Player *p) { P_SetOverlay(p, ov_weapon, WeaponDefs[p->heldweapon].lowerstate); }

// Returns true if the held weapon can fire. Otherwise it picks a replacement in the fixed order
// below, starts lowering the held weapon and returns false, and the caller must not fire. The swap
// itself happens later, when A_Lower reaches the bottom.
bool P_EnsureAmmo(Player *p) {
    int ammo = WeaponDefs[p->heldweapon].ammo;
    int needed = p->heldweapon == WP_SUPERSHOTGUN ? 2 : p->heldweapon == WP_BFG ? BfgCellsPerShot : 1;
    if (ammo < 0 || ammo >= NUMAMMO || p->ammo[ammo] >= needed) return true;
    const int *own = p->ownedweapons;
    const int *am = p->ammo;
    // The first match wins, so plasma comes before all others and the fist is what remains. The
    // super shotgun is chosen with 3 shells or more, although 2 are enough to fire it.
    if (own[WP_PLASMA] && am[AMMO_CELLS]) p->wantedweapon = WP_PLASMA;
    else if (own[WP_SUPERSHOTGUN] && am[AMMO_SHELLS] > 2) p->wantedweapon = WP_SUPERSHOTGUN;
    else if (own[WP_CHAINGUN] && am[AMMO_BULLETS]) p->wantedweapon = WP_CHAINGUN;
    else if (own[WP_SHOTGUN] && am[AMMO_SHELLS]) p->wantedweapon = WP_SHOTGUN;
    else if (am[AMMO_BULLETS]) p->wantedweapon = WP_PISTOL;
    else if (own[WP_CHAINSAW]) p->wantedweapon = WP_CHAINSAW;
    else if (own[WP_MISSILE] && am[AMMO_ROCKETS]) p->wantedweapon = WP_MISSILE;
    else if (own[WP_BFG] && am[AMMO_CELLS] > 40) p->wantedweapon = WP_BFG;
    else p->wantedweapon = WP_FIST;
    P_SetOverlay(p, ov_weapon, WeaponDefs[p->heldweapon].lowerstate);
    return false;
}

void P_StartFiring(Player *p) {
    if (!P_EnsureAmmo(p)) return;
    P_SetActorState(p->body, S_PLAY_ATK1);
    // Entering the attack state runs its first action at once, so a shot can already be made
    // before this call returns.
    P_SetOverlay(p, ov_weapon, WeaponDefs[p->heldweapon].atkstate);
    P_RaiseAlarm(p->body, p->body);
}

//
// Aiming and shots.
//
static Fixed bulletslope;

// Finds the slope for a shot: straight ahead first, then 5.625 degrees to one side, then the same
// to the other. Without a target the slope follows the player's pitch, at -0.625 of its value.
static Fixed P_AutoaimSlope(Player *p) {
    Actor *body = p->body;
    Fixed s0 = MulFixed(body->pitch, -40960);
    Angle an = body->angle;
    Fixed slope = P_AimAlongLine(body, an, AIMRANGE);
    if (!AimTarget) {
        slope = P_AimAlongLine(body, an - 0x4000000, AIMRANGE);
        if (!AimTarget) slope = P_AimAlongLine(body, an + 0x4000000, AIMRANGE);
    }
    if (!AimTarget) return s0;
    // Taken in 64 bits, since the difference of two Fixed values can exceed 32. With free look
    // allowed, a target further from the player's own slope than aimdist is ignored; without it,
    // the target's slope is used whatever the difference.
    int64_t diff = (int64_t)slope - s0;
    if (diff < 0) diff = -diff;
    if (!(G_DMFlags() & DF_NO_FREELOOK) && p->userinfo.aimdist < diff) return s0;
    return slope;
}

static void P_GunShot(Actor *body, bool accurate) {
    // Gives 5, 10 or 15 damage.
    int damage = 5 * (M_RandomByte(39) % 3 + 1);
    Angle an = body->angle;
    if (!accurate) {
        // Two separate statements fix the order of the draws, which one expression would leave to
        // the compiler. The difference lies within 255 either way, so the shot strays up to about
        // 5.6 degrees, with small errors the more likely.
        int r1 = M_RandomByte(39);
        int r2 = M_RandomByte(39);
        an += (Angle)((r1 - r2) << 18);
    }
    P_FireHitscan(body, an, BULLETRANGE, bulletslope, damage);
}

// The offset selects a state after the weapon's first flash state, for weapons with more than one
// flash.
static void P_FlashState(Player *p, int offset) {
    P_SetOverlay(p, ov_flash, WeaponDefs[p->heldweapon].flashstate + offset);
}

//
// Weapon actions.
//
static void A_WeaponReady(Actor *body, Player *p, WeaponOverlay *ov) {
    if (!p) return;
    // Once the weapon is ready again the body drops its attack pose.
    if (body->state == &States[S_PLAY_ATK1] || body->state == &States[S_PLAY_ATK2])
        P_SetActorState(body, S_PLAY);
    if (p->heldweapon == WP_CHAINSAW && ov->state == &States[S_SAW])
        S_PlaySound(body, CHAN_WEAPON, "weapons/sawidle", 1.0f, ATTN_NORM);
    if (p->wantedweapon != WP_NOCHANGE || !p->health) {
        P_SetOverlay(p, ov_weapon, WeaponDefs[p->heldweapon].lowerstate);
        return;
    }
    if (p->cmd.buttons & 1) {
        // The rocket launcher and the BFG fire once per press: fireheld must be cleared by letting
        // the button go. Other weapons fire again while it is held.
        if (!p->fireheld || (p->heldweapon != WP_MISSILE && p->heldweapon != WP_BFG)) {
            p->fireheld = 1;
            P_StartFiring(p);
            // The overlay is now in another state, so the bobbing below must not overwrite its
            // position.
            return;
        }
    } else {
        p->fireheld = 0;
    }
    ov->sx = FRACUNIT + MulFixed(p->bob, CosineTable[(128 * LevelTime) & FINEMASK]);
    // The index stays in the first half of the circle, where the sine is not negative. The weapon
    // thus sways to both sides but dips only downwards from its rest height.
    ov->sy = OVERLAYRESTY + MulFixed(p->bob, SineTable[(128 * LevelTime) & (FINEANGLES / 2 - 1)]);
}

static void A_ReFire(Actor *, Player *p, WeaponOverlay *) {
    if (!p) return;
    if ((p->cmd.buttons & 1) && p->wantedweapon == WP_NOCHANGE && p->health) {
        // A refire above 0 marks a held trigger, and from then on the pistol and chaingun lose the
        // accuracy of their first shot.
        p->refire++;
        P_StartFiring(p);
    } else {
        p->refire = 0;
        // P_StartFiring checks the ammunition in the other branch; here an empty weapon is changed
        // even though the trigger is up.
        P_EnsureAmmo(p);
    }
}

static void A_CheckReload(Actor *, Player *p, WeaponOverlay *) {
    if (p) P_EnsureAmmo(p);
}

static void A_Lower(Actor *, Player *p, WeaponOverlay *ov) {
    if (!p) return;
    ov->sy += RAISESPEED;
    if (ov->sy < OVERLAYBOTTOMY) return;
    // A dead player's weapon is held at the bottom and not swapped.
    if (p->lifestate == PST_DEAD) {
        ov->sy = OVERLAYBOTTOMY;
        return;
    }
    if (!p->health) {
        // State 0 empties the overlay, so no weapon is drawn and this action is not run again.
        P_SetOverlay(p, ov_weapon, 0);
        return;
    }
    P_RaisePendingWeapon(p);
}

static void A_Raise(Actor *, Player *p, WeaponOverlay *ov) {
    if (!p) return;
    ov->sy -= RAISESPEED;
    if (ov->sy > OVERLAYRESTY) return;
    // The last step may go past the rest height, so it is set exactly before the weapon becomes
    // ready.
    ov->sy = OVERLAYRESTY;
    P_SetOverlay(p, ov_weapon, WeaponDefs[p->heldweapon].readystate);
}

static void A_GunFlash(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    P_SetActorState(body, S_PLAY_ATK2);
    P_FlashState(p, 0);
}

static void A_Light0(Actor *, Player *p, WeaponOverlay *) {
    if (p) p->lightboost = 0;
}
static void A_Light1(Actor *, Player *p, WeaponOverlay *) {
    if (p) p->lightboost = 1;
}
static void A_Light2(Actor *, Player *p, WeaponOverlay *) {
    if (p) p->lightboost = 2;
}

// Turns the body towards what it just hit.
static void P_FaceAimTarget(Actor *body) {
    if (AimTarget) body->angle = M_AngleBetween(body->x, body->y, AimTarget->x, AimTarget->y);
}

static void A_Punch(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    // Gives 2 to 20 in even steps, or 20 to 200 with the strength power.
    int damage = (M_RandomByte(36) % 10 + 1) * 2;
    if (p->powers[pw_strength]) damage *= 10;
    int r1 = M_RandomByte(36);
    int r2 = M_RandomByte(36);
    Angle an = body->angle + (Angle)((r1 - r2) << 18);
    // The aim uses the strayed angle, so the slope belongs to the same direction as the blow.
    Fixed slope = P_AimAlongLine(body, an, MELEERANGE);
    P_FireHitscan(body, an, MELEERANGE, slope, damage);
    if (AimTarget) {
        S_PlaySound(body, CHAN_WEAPON, "*fist", 1.0f, ATTN_NORM);
        P_FaceAimTarget(body);
    }
}

static void A_Saw(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    int damage = (M_RandomByte(37) % 10 + 1) * 2;
    int r1 = M_RandomByte(37);
    int r2 = M_RandomByte(37);
    Angle an = body->angle + (Angle)((r1 - r2) << 18);
    Fixed slope = P_AimAlongLine(body, an, MELEERANGE + 1);
    P_FireHitscan(body, an, MELEERANGE + 1, slope, damage);
    if (!AimTarget) {
        S_PlaySound(body, CHAN_WEAPON, "weapons/sawfull", 1.0f, ATTN_NORM);
        return;
    }
    S_PlaySound(body, CHAN_WEAPON, "weapons/sawhit", 1.0f, ATTN_NORM);
    Angle want = M_AngleBetween(body->x, body->y, AimTarget->x, AimTarget->y);
    // The unsigned difference wraps, so a value above ANG180 means the shorter turn is the
    // negative one. A target 10 degrees away brings the body to about 4.3 degrees short of it,
    // while one 3 degrees away gets the full 4.5 degree step and is passed by 1.5. The saw
    // therefore swings about its victim.
    Angle delta = want - body->angle;
    if (delta > ANG180) {
        if ((int32_t)delta < -(int32_t)(ANG90 / 20)) body->angle = want + ANG90 / 21;
        else body->angle -= ANG90 / 20;
    } else {
        if (delta > ANG90 / 20) body->angle = want - ANG90 / 21;
        else body->angle += ANG90 / 20;
    }
    body->flags |= MF_JUSTATTACKED;
}

static void A_FirePistol(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    S_PlaySound(body, CHAN_WEAPON, "weapons/pistol", 1.0f, ATTN_NORM);
    P_SetActorState(body, S_PLAY_ATK2);
    P_UseAmmo(p, 1);
    P_FlashState(p, 0);
    bulletslope = P_AutoaimSlope(p);
    // The first shot of a burst goes straight; P_GunShot spreads the rest.
    P_GunShot(body, !p->refire);
}

static void A_FireShotgun(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    S_PlaySound(body, CHAN_WEAPON, "weapons/shotgf", 1.0f, ATTN_NORM);
    P_SetActorState(body, S_PLAY_ATK2);
    P_UseAmmo(p, 1);
    P_FlashState(p, 0);
    bulletslope = P_AutoaimSlope(p);
    // Seven pellets share one slope and spread sideways only, for 35 to 105 damage if all hit.
    for (int i = 0; i < 7; i++) P_GunShot(body, false);
}

static void A_FireShotgun2(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    S_PlaySound(body, CHAN_WEAPON, "weapons/sshotf", 1.0f, ATTN_NORM);
    P_SetActorState(body, S_PLAY_ATK2);
    P_UseAmmo(p, 2);
    P_FlashState(p, 0);
    bulletslope = P_AutoaimSlope(p);
    for (int i = 0; i < 20; i++) {
        int damage = 5 * (M_RandomByte(40) % 3 + 1);
        int a1 = M_RandomByte(40);
        int a2 = M_RandomByte(40);
        // The shift of 19 doubles the sideways spread of P_GunShot to about 11.2 degrees.
        Angle an = body->angle + ((Angle)a1 << 19) - ((Angle)a2 << 19);
        int s1 = M_RandomByte(40);
        int s2 = M_RandomByte(40);
        // Unlike the other guns this one also spreads up and down, by at most 255 * 32 = 8160,
        // about an eighth of a unit of height per unit of distance.
        P_FireHitscan(body, an, BULLETRANGE, bulletslope + ((s1 - s2) << 5), damage);
    }
}

static void A_FireCGun(Actor *body, Player *p, WeaponOverlay *ov) {
    if (!p) return;
    S_PlaySound(body, CHAN_WEAPON, "weapons/chngun", 1.0f, ATTN_NORM);
    int ammo = WeaponDefs[p->heldweapon].ammo;
    // P_StartFiring asks for a single round, so a later shot in the same attack sequence can find
    // none left.
    if (ammo >= 0 && ammo < NUMAMMO && !p->ammo[ammo]) return;
    P_SetActorState(body, S_PLAY_ATK2);
    P_UseAmmo(p, 1);
    // The distance from S_CHAIN1 pairs each of the two firing states with its own flash.
    int offset = ov->state ? (int)(ov->state - &States[S_CHAIN1]) : 0;
    if (offset < 0 || offset > 1) offset = 0;  // a patched state outside the pair: the first flash
    P_FlashState(p, offset);
    bulletslope = P_AutoaimSlope(p);
    P_GunShot(body, !p->refire);
}

static void A_FireMissile(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    P_UseAmmo(p, 1);
    P_LaunchPlayerMissile(body, MT_ROCKET);
}

static void A_FirePlasma(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    P_UseAmmo(p, 1);
    P_FlashState(p, M_RandomByte(38) & 1);
    P_LaunchPlayerMissile(body, MT_PLASMA);
}

static void A_FireBFG(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    P_UseAmmo(p, BfgCellsPerShot);
    if (C_CachedValue(&cv_nobfgaim, "nobfgaim")) {
        // Pitch and aim distance are changed for this launch alone. Both saved values must be put
        // back, or the player would keep a level view and the altered aim setting.
        Fixed pitch = body->pitch;
        int32_t aim = p->userinfo.aimdist;
        body->pitch = 0;
        p->userinfo.aimdist = 5000 * 16384;
        P_LaunchPlayerMissile(body, MT_BFG);
        body->pitch = pitch;
        p->userinfo.aimdist = aim;
    } else {
        P_LaunchPlayerMissile(body, MT_BFG);
    }
}

// The BFG ball's death: 40 rays from its shooter.
static void A_BFGSpray(Actor *ball, Player *, WeaponOverlay *) {
    Actor *shooter = ball->target;
    if (!shooter || P_ActorRemoved(shooter)) return;  // the shooter is gone: no rays
    for (int i = 0; i < 40; i++) {
        // The fan is centred on the ball's angle but starts at the shooter: ray 0 lies 45 degrees
        // to one side, ray 20 straight ahead and ray 39 at 42.75 degrees to the other.
        Angle an = ball->angle - ANG90 / 2 + (Angle)(ANG90 / 40) * (Angle)i;
        P_AimAlongLine(shooter, an, 16 * 64 * FRACUNIT);
        if (!AimTarget) continue;
        Actor *target = AimTarget;
        P_SpawnActor(target->x, target->y, target->z + (target->height >> 2), MT_EXTRABFG);
        int damage = 0;
        // Each ray that finds a target adds up 15 draws of 1 to 8, so 15 to 120 damage, and
        // several rays can hit the same thing.
        for (int j = 0; j < 15; j++) damage += (M_RandomByte(41) & 7) + 1;
        P_HurtActor(target, shooter, shooter, damage, MOD_BFG_SPLASH);
    }
}

static void A_BFGsound(Actor *body, Player *, WeaponOverlay *) {
    S_PlaySound(body, CHAN_WEAPON, "weapons/bfgf", 1.0f, ATTN_NORM);
}

static void A_OpenShotgun2(Actor *body, Player *, WeaponOverlay *) {
    S_PlaySound(body, CHAN_WEAPON, "weapons/sshoto", 1.0f, ATTN_NORM);
}
static void A_LoadShotgun2(Actor *body, Player *, WeaponOverlay *) {
    S_PlaySound(body, CHAN_WEAPON, "weapons/sshotl", 1.0f, ATTN_NORM);
}
static void A_CloseShotgun2(Actor *body, Player *p, WeaponOverlay *ov) {
    S_PlaySound(body, CHAN_WEAPON, "weapons/sshotc", 1.0f, ATTN_NORM);
    // Closing the gun ends the reload, so a held trigger fires again from here.
    A_ReFire(body, p, ov);
}

// Sideways offset handed from the left and right actions to A_FireRailgun, as an action has no
// parameter for it.
static int railoffset;

static void A_FireRailgun(Actor *body, Player *p, WeaponOverlay *) {
    if (!p) return;
    int ammo = WeaponDefs[p->heldweapon].ammo;
    if (ammo >= 0 && ammo < NUMAMMO && p->ammo[ammo] < 10) {
        int kept = p->ammo[ammo];
        // P_EnsureAmmo asks for just 1 round, so with 7 left it would accept the weapon. Showing
        // it 0 makes it choose another weapon, and one that needs the same ammunition is passed
        // over too; the 7 are then given back.
        p->ammo[ammo] = 0;
        P_EnsureAmmo(p);
        p->ammo[ammo] = kept;
        return;
    }
    P_UseAmmo(p, 10);
    P_FlashState(p, M_RandomByte(38) & 1);
    P_FireRail(body, G_Deathmatch() ? 100 : 150, railoffset);
    // Cleared after the shot so that the offset is not carried into the next one.
    railoffset = 0;
}

static void A_FireRailgunLeft(Actor *body, Player *p, WeaponOverlay *ov) {
    railoffset = -10;
    A_FireRailgun(body, p, ov);
}
static void A_FireRailgunRight(Actor *body, Player *p, WeaponOverlay *ov) {
    railoffset = 10;
    A_FireRailgun(body, p, ov);
}
static void A_RailWait(Actor *, Player *, WeaponOverlay *) {}

void P_InstallWeaponActions() {
    static const struct {
        int action;
        ActionFunc func;
    } table[] = {
        {ACT_FireRailgun, A_FireRailgun},
        {ACT_FireRailgunLeft, A_FireRailgunLeft},
        {ACT_FireRailgunRight, A_FireRailgunRight},
        {ACT_RailWait, A_RailWait},
        {ACT_Light0, A_Light0},
        {ACT_WeaponReady, A_WeaponReady},
        {ACT_Lower, A_Lower},
        {ACT_Raise, A_Raise},
        {ACT_Punch, A_Punch},
        {ACT_ReFire, A_ReFire},
        {ACT_FirePistol, A_FirePistol},
        {ACT_Light1, A_Light1},
        {ACT_FireShotgun, A_FireShotgun},
        {ACT_Light2, A_Light2},
        {ACT_FireShotgun2, A_FireShotgun2},
        {ACT_CheckReload, A_CheckReload},
        {ACT_OpenShotgun2, A_OpenShotgun2},
        {ACT_LoadShotgun2, A_LoadShotgun2},
        {ACT_CloseShotgun2, A_CloseShotgun2},
        {ACT_FireCGun, A_FireCGun},
        {ACT_GunFlash, A_GunFlash},
        {ACT_FireMissile, A_FireMissile},
        {ACT_Saw, A_Saw},
        {ACT_FirePlasma, A_FirePlasma},
        {ACT_BFGsound, A_BFGsound},
        {ACT_FireBFG, A_FireBFG},
        {ACT_BFGSpray, A_BFGSpray},
    };
    // Only the function of each listed entry is written; an action left out of the table keeps
    // what its entry held.
    for (const auto &t : table) ActionDefs[t.action].func = t.func;
}
