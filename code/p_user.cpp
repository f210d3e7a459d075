// p_user: the player's think (controls, looking, jumping, use, power-ups), the view height and
// bob, placing players at their starts, the dead player, landing damage, and the item table.
#include "p_user.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "c_cvars.h"
#include "g_rules.h"
#include "g_state.h"
#include "i_system.h"
#include "m_fixed.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_pspr.h"
#include "p_spec.h"
#include "p_trace.h"
#include "r_skins.h"
#include "s_sound.h"
#include "v_palette.h"

// Row 0 has null names, so it can't be compared with a string and searches must begin at row 1. In
// the weapon, ammo, power and key rows the fifth value is the matching enum constant, so those
// rows must change together with their enums.
ItemDef ItemDefs[NUMITEMDEFS] = {
    {nullptr, 0, 0, 0, 0, 0, 0, nullptr},
    {"item_armor_basic", 0, 0, IT_ARMOR, 1, 0, 0, "Basic Armor"},
    {"item_armor_mega", 0, 0, IT_ARMOR, 2, 0, 0, "Mega Armor"},
    {"item_armor_bonus", 0, 0, IT_ARMOR, 1, 0, 0, "Armor Bonus"},
    {"weapon_fist", 0, 0, IT_WEAPON, WP_FIST, 0, 0, "Fist"},
    {"weapon_chainsaw", 0, 0, IT_WEAPON, WP_CHAINSAW, 0, 0, "Chainsaw"},
    {"weapon_pistol", 0, 0, IT_WEAPON, WP_PISTOL, 0, 0, "Pistol"},
    {"weapon_shotgun", 0, 0, IT_WEAPON, WP_SHOTGUN, 0, 0, "Shotgun"},
    {"weapon_supershotgun", 0, 0, IT_WEAPON, WP_SUPERSHOTGUN, 0, 0, "Super Shotgun"},
    {"weapon_chaingun", 0, 0, IT_WEAPON, WP_CHAINGUN, 0, 0, "Chaingun"},
    {"weapon_rocketlauncher", 0, 0, IT_WEAPON, WP_MISSILE, 0, 0, "Rocket Launcher"},
    {"weapon_plasmagun", 0, 0, IT_WEAPON, WP_PLASMA, 0, 0, "Plasma Gun"},
    {"weapon_bfg", 0, 0, IT_WEAPON, WP_BFG, 0, 0, "BFG9000"},
    {"ammo_bullets", 0, 0, IT_AMMO, AMMO_BULLETS, 1, 0, "Bullets"},
    {"ammo_shells", 0, 0, IT_AMMO, AMMO_SHELLS, 1, 0, "Shells"},
    {"ammo_cells", 0, 0, IT_AMMO, AMMO_CELLS, 1, 0, "Cells"},
    {"ammo_rocket", 0, 0, IT_AMMO, AMMO_ROCKETS, 1, 0, "Rockets"},
    {"item_invulnerability", 0, 0, IT_POWER, pw_invulnerability, 0, 0, "Invulnerability"},
    {"item_berserk", 0, 0, IT_POWER, pw_strength, 0, 0, "Berserk"},
    {"item_invisibility", 0, 0, IT_POWER, pw_invisibility, 0, 0, "Invisibility"},
    {"item_ironfeet", 0, 0, IT_POWER, pw_ironfeet, 0, 0, "Radiation Suit"},
    {"item_allmap", 0, 0, IT_POWER, pw_allmap, 0, 0, "Computer Map"},
    {"item_visor", 0, 0, IT_POWER, pw_infrared, 0, 0, "Light Amplification Visor"},
    {"key_blue_card", 0, 0, IT_KEY, it_bluecard, 0, 0, "Blue Keycard"},
    {"key_yellow_card", 0, 0, IT_KEY, it_yellowcard, 0, 0, "Yellow Keycard"},
    {"key_red_card", 0, 0, IT_KEY, it_redcard, 0, 0, "Red Keycard"},
    {"key_blue_skull", 0, 0, IT_KEY, it_blueskull, 0, 0, "Blue Skull Key"},
    {"key_yellow_skull", 0, 0, IT_KEY, it_yellowskull, 0, 0, "Yellow Skull Key"},
    {"key_red_skull", 0, 0, IT_KEY, it_redskull, 0, 0, "Red Skull Key"},
};
int ItemDefCount = NUMITEMDEFS;

// Compares without regard to case and returns a pointer into ItemDefs itself, or null when nothing
// matches. The full first pass over display names means a display name wins over a class name even
// if the class name sits in an earlier row.
const ItemDef *P_FindItem(const char *name) {
    for (int i = 1; i < ItemDefCount && i < NUMITEMDEFS; i++)
        if (!strcasecmp(name, ItemDefs[i].pickupname)) return &ItemDefs[i];
    for (int i = 1; i < ItemDefCount && i < NUMITEMDEFS; i++)
        if (!strcasecmp(name, ItemDefs[i].classname)) return &ItemDefs[i];
    return nullptr;
}

static CVar *cv_alwaysapply, *cv_chasedemo;

#define MAXBOB (16 * FRACUNIT)
#define VIEWCEILINGGAP (4 * FRACUNIT)

// The world height of each player's eyes, from the last view computation.
static Fixed eyez[MAXPLAYERS];

// The index comes from pointer subtraction, so player must point into the players array, not at a
// copy.
Fixed P_PlayerEyeZ(const Player *player) { return eyez[player - players]; }

// Stores the raw value 1, the smallest fixed-point step rather than one map unit. It stays until
// P_ComputeViewHeight next runs for that player.
void P_MarkNewLevelViews() {
    for (Fixed &z : eyez) z = 1;
}

static bool P_OnGround(const Actor *body) {
    return body->z <= body->floorbelow || (body->moreflags & MF2_ONMOBJ);
}

static void P_Thrust(Fixed *vx, Fixed *vy, Angle angle, Fixed amount) {
    *vx += MulFixed(amount, CosineTable[angle >> ANGLETOFINESHIFT]);
    *vy += MulFixed(amount, SineTable[angle >> ANGLETOFINESHIFT]);
}

// Finds the bob strength and then the eye height, which lands in eyez for P_PlayerEyeZ. The body's
// floor and ceiling heights must already be current.
void P_ComputeViewHeight(Player *p) {
    Actor *body = p->body;
    bool ground = P_OnGround(body);
    int idx = (int)(p - players);
    if ((body->moreflags & MF2_FLY) && !ground) {
        p->bob = FRACUNIT / 2;
    } else {
        // A quarter of the squared speed: 8 units per tic gives 64 / 4 = 16 units, exactly the
        // cap. The sum is 64-bit so that two large squares can't wrap before they are capped.
        int64_t bob = ((int64_t)MulFixed(p->velx, p->velx) + MulFixed(p->vely, p->vely)) >> 2;
        p->bob = bob > MAXBOB ? MAXBOB : (Fixed)bob;
    }
    // In the air the eyes sit at full EYEHEIGHT without bob, and the early return leaves a
    // recovery in eyeheight and eyeheightstep paused until the body is on ground again.
    if (!ground || (p->cheats & CF_NOMOMENTUM)) {
        Fixed z = body->z + EYEHEIGHT;
        eyez[idx] = z > body->ceilingabove - VIEWCEILINGGAP ? body->ceilingabove - VIEWCEILINGGAP : z;
        return;
    }
    // The sine swings the eyes by half of p->bob each way, so a capped bob of 16 moves them 8
    // units up and 8 down.
    Fixed bob = MulFixed(p->bob / 2, SineTable[(409 * LevelTime) & FINEMASK]);
    // While alive, eyeheight springs back to normal: the step moves it and itself grows by a
    // quarter unit per tic. Dead players skip this because P_DeadPlayerTick lowers the height
    // itself.
    if (p->lifestate == PST_LIVE) {
        p->eyeheight += p->eyeheightstep;
        if (p->eyeheight > EYEHEIGHT) {
            p->eyeheight = EYEHEIGHT;
            p->eyeheightstep = 0;
        }
        if (p->eyeheight < EYEHEIGHT / 2) {
            p->eyeheight = EYEHEIGHT / 2;
            // A step of zero means at rest, so the floor of the dip needs a tiny positive step to
            // start the climb back.
            if (p->eyeheightstep <= 0) p->eyeheightstep = 1;
        }
        if (p->eyeheightstep) {
            p->eyeheightstep += FRACUNIT / 4;
            // A step of -0.25 plus 0.25 would land on zero and leave the view stuck below
            // EYEHEIGHT; 1 keeps it rising.
            if (!p->eyeheightstep) p->eyeheightstep = 1;
        }
    }
    int64_t z = (int64_t)body->z + p->eyeheight + bob;
    int64_t top = (int64_t)body->ceilingabove - VIEWCEILINGGAP;
    eyez[idx] = (Fixed)(z > top ? top : z);
}

// Turning comes before the early return, so a frozen or standing player can still turn. The camera
// revert at the end, however, waits for a tic with movement.
static void P_PlayerControls(Player *p) {
    Actor *body = p->body;
    TicCmd *cmd = &p->cmd;
    // The 16-bit turn becomes the top half of the 32-bit angle: 0x4000 is a quarter turn, and
    // negative values wrap to turns the other way.
    body->angle += (Angle)(uint16_t)cmd->yaw << 16;
    bool ground = P_OnGround(body);
    if ((p->cheats & CF_FROZEN) || (!cmd->forwardmove && !cmd->sidemove)) return;

    int friction;
    int movefactor = P_MoveFactorUnder(body, &friction);
    // Bob and real movement use separate factors. Where friction is at least the default, the bob
    // keeps the default factor whatever the surface does to movement.
    int bobfactor = friction >= DEFAULTFRICTION ? DEFAULTMOVEFACTOR : movefactor;
    // Without flight, a body in the air gets only 1/256 of the usual push.
    if (!ground && !(body->moreflags & MF2_FLY)) {
        movefactor >>= 8;
        bobfactor >>= 8;
    }
    struct {
        int move;
        Angle angle;
    } pushes[2] = {{cmd->forwardmove, body->angle}, {cmd->sidemove, body->angle - ANG90}};
    for (auto &push : pushes) {
        // Skips products that the shift by 8 would reduce to zero. The unsigned cast turns
        // negative products into huge values, so backward and leftward moves pass the test.
        if ((uint32_t)(push.move * movefactor) <= 255) continue;
        // p->velx and p->vely feed only the bob computation here, while the body's own velocity
        // moves it; both must be pushed.
        P_Thrust(&p->velx, &p->vely, push.angle, (bobfactor * push.move) >> 8);
        P_Thrust(&body->velx, &body->vely, push.angle, (movefactor * push.move) >> 8);
    }
    // Only the standing state is replaced, so a run already under way isn't restarted each tic.
    if (body->state == &States[S_PLAY]) P_SetActorState(body, S_PLAY_RUN1);
    if (p->cheats & CF_REVERTCAMERA) {
        p->camera = body;
        p->cheats &= ~CF_REVERTCAMERA;
    }
}

static void P_DeadPlayerTick(Player *p) {
    Actor *body = p->body;
    P_TickOverlays(p);
    // Once the body is on the floor, the view sinks one unit per tic and stops at 6 units.
    if (body->floorbelow >= body->z && p->eyeheight > 6 * FRACUNIT) p->eyeheight -= FRACUNIT;
    if (p->eyeheight < 6 * FRACUNIT) p->eyeheight = 6 * FRACUNIT;
    p->eyeheightstep = 0;
    P_ComputeViewHeight(p);

    if (p->attacker && p->attacker != body) {
        Angle want = M_AngleBetween(body->x, body->y, p->attacker->x, p->attacker->y);
        Angle delta = want - body->angle;
        const Angle turn = ANG90 / 18;  // 5 degrees
        // Unsigned wraparound makes this "within 5 degrees either way". An attacker 90 degrees to
        // the left takes eighteen turning tics, and the next one snaps to the exact angle. The
        // hurt tint fades only once the body faces the attacker.
        if (delta < turn || delta > (Angle)-turn) {
            body->angle = want;
            if (p->hurttint) p->hurttint--;
        } else if (delta < ANG180) {
            body->angle += turn;
        } else {
            body->angle -= turn;
        }
    } else if (p->hurttint) {
        p->hurttint--;
    }

    bool forced = (G_Deathmatch() || C_CachedValue(&cv_alwaysapply, "alwaysapplydmflags")) &&
                  (G_DMFlags() & DF_FORCE_RESPAWN);
    // Even a forced respawn waits for respawntime. This only marks the player; P_PlacePlayer sees
    // PST_REBORN and does the reset.
    if (LevelTime >= p->respawntime && ((p->cmd.buttons & 0x02) || forced)) p->lifestate = PST_REBORN;
}

void P_PlayerTick(Player *p) {
    Actor *body = p->body;
    if (!body) I_RecoverableError("No player %ld start\n", (long)(p - players) + 1);
    TicCmd *cmd = &p->cmd;
    p->viewshake = 0;
    // The flag is set afresh from the cheat every tic, so changing MF_NOCLIP on the body alone
    // doesn't last.
    if (p->cheats & CF_NOCLIP) body->flags |= MF_NOCLIP;
    else body->flags &= ~MF_NOCLIP;

    // Replaces the command with a straight forward lunge for one tic, so it must come before
    // P_PlayerControls reads it.
    if (body->flags & MF_JUSTATTACKED) {
        cmd->yaw = 0;
        cmd->forwardmove = 100 << 8;
        cmd->sidemove = 0;
        body->flags &= ~MF_JUSTATTACKED;
    }
    if (p->lifestate == PST_DEAD) {
        P_DeadPlayerTick(p);
        return;
    }
    if (p->jumptics) p->jumptics--;

    if (G_DMFlags() & DF_NO_FREELOOK) {
        body->pitch = 0;
    } else if (cmd->pitch == -32768) {
        body->pitch = 0;
    } else if (cmd->pitch) {
        int v = cmd->pitch;
        // A positive command lowers the pitch. Only the limit in the direction of motion is
        // checked: 0x1F000 with a command of -0x2000 gives 0x21000, cut to 0x20000.
        int64_t pitch = (int64_t)body->pitch - v;
        if (v <= 0 && pitch > 0x20000) pitch = 0x20000;
        if (v > 0 && pitch < -0x10000) pitch = -0x10000;
        body->pitch = (Fixed)pitch;
    }

    // While reactiontics runs, both turning and walking are blocked, but the pitch change above
    // still applies.
    if (body->reactiontics > 0) body->reactiontics--;
    else P_PlayerControls(p);

    P_ComputeViewHeight(p);
    const Sector *sec = body->subsector->sector;
    if (sec->special || sec->damage) P_PlayerSectorEffects(p);

    if (!(cmd->buttons & 0x80) && ((cmd->buttons & 0x04) || cmd->impulse >= 50)) {
        int weapon;
        // An impulse of 50 or more wins over the buttons: 57 asks for weapon 7. Otherwise bits 3
        // to 5 hold the number, so buttons of 0x14 ask for weapon 2.
        bool frombuttons = !(cmd->impulse >= 50);
        weapon = frombuttons ? (cmd->buttons >> 3) & 7 : cmd->impulse - 50;
        if (frombuttons) {
            // The swaps apply to button requests only. Asking for the fist gives an owned chainsaw
            // unless that is already held with strength active; asking for the shotgun alternates
            // between the two shotguns when both are owned.
            if (weapon == WP_FIST && p->ownedweapons[WP_CHAINSAW] &&
                !(p->heldweapon == WP_CHAINSAW && p->powers[pw_strength]))
                weapon = WP_CHAINSAW;
            if (weapon == WP_SHOTGUN && p->ownedweapons[WP_SUPERSHOTGUN] && p->heldweapon != WP_SUPERSHOTGUN)
                weapon = WP_SUPERSHOTGUN;
        }
        // The range test must come before the ownership lookup, since an impulse can name a number
        // past the array.
        if (weapon >= 0 && weapon < NUMWEAPONS && p->ownedweapons[weapon] && weapon != p->heldweapon)
            p->wantedweapon = weapon;
    }

    if ((cmd->buttons & TCB_JUMP) == TCB_JUMP && !(G_DMFlags() & DF_NO_JUMP) && P_OnGround(body) &&
        !p->jumptics) {
        body->velz += 8 * FRACUNIT;
        S_PlaySound(body, CHAN_BODY, "*jump1", 1.0f, ATTN_NORM);
        // Without clearing this, P_OnGround would still report support after a jump off another
        // object.
        body->moreflags &= ~MF2_ONMOBJ;
        // The count drops before the jump test, so the next jump is possible 18 tics after this
        // one.
        p->jumptics = 18;
    }

    if (cmd->buttons & 0x02) {
        // useheld makes one press act once; the button must be released before P_UseAhead runs
        // again.
        if (!p->useheld) {
            p->useheld = 1;
            P_UseAhead(p);
        }
    } else {
        p->useheld = 0;
    }

    P_TickOverlays(p);

    // Strength counts up and so doesn't expire here, while the timed powers count down to zero.
    if (p->powers[pw_strength]) p->powers[pw_strength]++;
    for (int pw : {(int)pw_invulnerability, (int)pw_ironfeet, (int)pw_infrared})
        if (p->powers[pw] > 0) p->powers[pw]--;
    // Invisibility is handled apart because the tic it runs out must also take MF_SHADOW off the
    // body.
    if (p->powers[pw_invisibility] > 0 && !--p->powers[pw_invisibility]) body->flags &= ~MF_SHADOW;
    if (p->hurttint) p->hurttint--;
    if (p->bonustint) p->bonustint--;

    // Steady above 128 tics, then bit 3 switches it every 8 tics: off at 128, on from 127 to 120,
    // off from 119 to 112.
    auto blink = [](int left) { return left > 128 || (left & 8); };
    if (p->powers[pw_invulnerability]) p->forcedcolormap = blink(p->powers[pw_invulnerability]) ? 32 : 0;
    else if (p->powers[pw_infrared]) p->forcedcolormap = blink(p->powers[pw_infrared]) ? 1 : 0;
    else p->forcedcolormap = 0;
}

int InitialHealth = 100;
int InitialBullets = 50;

// Only frags, tallies and user info survive the memset. Any new field that must outlast a death
// has to be saved and restored here too. The body pointer is cleared as well, so P_PlacePlayer
// must assign a new one afterwards.
void P_ResetPlayer(int player) {
    Player *p = &players[player];
    int frags[MAXPLAYERS];
    memcpy(frags, p->frags, sizeof(frags));
    int fragtotal = p->fragtotal;
    int kills = p->killtally, items = p->itemtally, secrets = p->secrettally;
    UserInfo userinfo = p->userinfo;
    memset(p, 0, sizeof(*p));
    memcpy(p->frags, frags, sizeof(frags));
    p->fragtotal = fragtotal;
    p->killtally = kills;
    p->itemtally = items;
    p->secrettally = secrets;
    p->userinfo = userinfo;
    p->lifestate = PST_LIVE;
    p->health = InitialHealth;
    p->fireheld = p->useheld = 1;  // a button still held does not act at once
    p->heldweapon = p->wantedweapon = WP_PISTOL;
    p->ownedweapons[WP_FIST] = p->ownedweapons[WP_PISTOL] = 1;
    p->ammo[AMMO_BULLETS] = InitialBullets;
    for (int i = 0; i < NUMAMMO; i++) p->ammolimit[i] = MaxAmmo[i];
}

void P_PlacePlayer(MapThing *start) {
    // Types 1 to 4 map to players 0 to 3, and 4001 onward continues at 4, since 4001 - 3997 = 4.
    int n = start->type <= 4000 ? start->type - 1 : start->type - 3997;
    if (n < 0 || n >= MAXPLAYERS || !PlayerInGame[n]) return;
    Player *p = &players[n];
    // Players not marked reborn keep their health, weapons and ammo when placed.
    if (p->lifestate == PST_REBORN) P_ResetPlayer(n);

    Actor *body = P_SpawnActor(start->x * FRACUNIT, start->y * FRACUNIT, ONFLOORZ, MT_PLAYER);
    body->translation = V_Translation(n);
    body->pitch = 0;
    body->viewangle2 = 0;
    // Rounds down to a multiple of 45 degrees: 90 / 45 = 2, and 2 << 29 is a quarter turn.
    body->angle = (Angle)(start->angle / 45) << 29;
    body->player = p;
    body->health = p->health;
    body->sprite = R_SkinSprite(p->userinfo.skin);

    p->body = p->camera = body;
    p->lifestate = PST_LIVE;
    p->refire = 0;
    p->hurttint = p->bonustint = 0;
    p->lightboost = 0;
    p->forcedcolormap = 0;
    p->eyeheight = EYEHEIGHT;
    p->eyeheightstep = 0;
    p->velx = p->vely = 0;
    // Runs after p->body is set, so when the displayed player is this one the camera gets the new
    // body, not the old one.
    if (n == ConsolePlayer) players[ConsolePlayer].camera = players[DisplayPlayer].body;
    // Assigns rather than adds, so other cheat flags are dropped.
    if (DemoPlayback && C_CachedValue(&cv_chasedemo, "chasedemo")) p->cheats = CF_CHASECAM;
    P_ResetOverlays(p);
    if (G_Deathmatch())
        for (int k = 0; k < NUMCARDS; k++) p->cards[k] = 1;
    P_ComputeViewHeight(p);
    P_TeleportTo(body, body->x, body->y, body->z, true);
}

void P_LandingDamage(Actor *body) {
    if (body->flags & MF_NOCLIP) return;
    Player *p = body->player;
    Fixed prev = p->prevvel[2], now = body->velz;
    double v;
    // A fall that was slowed or stopped counts with its full earlier speed. A body resting on an
    // object at floor level goes to the next case, which uses the change in speed instead.
    if (prev < 0 && prev < now && (!(body->moreflags & MF2_ONMOBJ) || body->z > body->floorbelow)) {
        v = prev;
    } else if (body->moreflags & MF2_ONMOBJ) {
        v = (double)now - prev;
    } else {
        return;
    }
    // Damage grows with the square of the speed. At 20 units per tic c is about 35, giving (35 -
    // 30) / 2 = 2 points; at 30 units it is about 78.8, giving 24. Below roughly 18.5 units
    // nothing happens.
    double c = v * v * 2.039043e-11;
    if (c <= 30 || !(G_DMFlags() & DF_FALLING_DAMAGE)) return;
    int damage = (int)((c - 30) / 2);
    // Just past the threshold the division truncates to 0, so a landing that counts costs at least
    // 1 point.
    if (damage < 1) damage = 1;
    P_HurtActor(body, nullptr, nullptr, damage, MOD_FALLING);
}
