// p_inter: pickups and the award functions, damage with armour and knock-back, pain and target
// switching, death with drops and frags, the game settings patches change, and obituaries.
#include "p_inter.h"

#include <cstdio>
#include <iterator>
#include <cstring>

#include "c_console.h"
#include "c_cvars.h"
#include "g_rules.h"
#include "g_state.h"
#include "i_system.h"
#include "m_fixed.h"
#include "m_random.h"
#include "p_info.h"
#include "p_lnspec.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_pspr.h"
#include "r_data.h"
#include "s_sound.h"

// P_HurtActor stores the means here on entry and may add MOD_FRIENDLY_FIRE later. P_KillActor does
// not receive it as a parameter, so P_ShowObituary reads it back from here.
uint32_t DeathCause;
// Positional initialisers: their order must follow the field order of GameSettings. Settings is a
// changeable copy, and P_ResetInteractions copies these values back over it.
static const GameSettings defaultsettings = {100, 200, 1, 2, 200, 100, 200, 100, 200, 2, 200, 2, 0};
GameSettings Settings = defaultsettings;

// Passed by address to C_CachedValue together with the variable's name. P_ResetInteractions sets
// them back to null.
static CVar *cv_skill, *cv_alwaysapply, *cv_teamplay, *cv_fraglimit;

// The default sink does nothing, so P_ExitLevel and the frag limit can call the pointer without
// testing it.
static void P_StayInLevel(int) {}
static void (*levelexitsink)(int position) = P_StayInLevel;

// The sink must not be null, because it is called without a check. P_ResetInteractions puts the
// default back, so a sink has to be set again after a reset.
void P_SetLevelExitSink(void (*sink)(int position)) { levelexitsink = sink; }
void P_ExitLevel(int position) { levelexitsink(position); }

//
// Awards.
//
bool P_GiveAmmo(Player *p, int type, int clips) {
    // False means nothing was added, which leaves an ammunition item lying. That covers AMMO_NONE
    // and a player already at the limit.
    if (type == AMMO_NONE) return false;
    if (type < 0 || type >= NUMAMMO) I_RecoverableError("P_GiveAmmo: bad type %i", type);
    if (p->ammo[type] >= p->ammolimit[type]) return false;
    // Zero clips stands for half a clip, the amount of a dropped clip. With a clip of 10, clips 0
    // gives 5 and clips 2 gives 20; skills 0 and 4 then double that to 10 and 40.
    int amount = clips ? clips * ClipAmmo[type] : ClipAmmo[type] / 2;
    int skill = (int)C_CachedValue(&cv_skill, "skill");
    if (skill == 0 || skill == 4) amount <<= 1;
    int before = p->ammo[type];
    // Added in 64 bits so that a huge clip size cannot wrap before the limit is applied.
    int64_t total = (int64_t)before + amount;
    p->ammo[type] = total > p->ammolimit[type] ? p->ammolimit[type] : (int)total;
    // Weapon switching is considered only when this type had run out. A player who still had some
    // is presumed to have chosen the weapon in hand.
    if (before) return true;
    switch (type) {
    case AMMO_BULLETS:
        if (p->heldweapon == WP_FIST)
            p->wantedweapon = p->ownedweapons[WP_CHAINGUN] ? WP_CHAINGUN : WP_PISTOL;
        break;
    case AMMO_SHELLS:
        if ((p->heldweapon == WP_FIST || p->heldweapon == WP_PISTOL) && p->ownedweapons[WP_SHOTGUN])
            p->wantedweapon = WP_SHOTGUN;
        break;
    case AMMO_CELLS:
        if ((p->heldweapon == WP_FIST || p->heldweapon == WP_PISTOL) && p->ownedweapons[WP_PLASMA])
            p->wantedweapon = WP_PLASMA;
        break;
    case AMMO_ROCKETS:
        if (p->heldweapon == WP_FIST && p->ownedweapons[WP_MISSILE]) p->wantedweapon = WP_MISSILE;
        break;
    }
    return true;
}

// A weapon whose raise frame has no picture cannot be taken.
static bool P_WeaponHasPicture(int weapon) {
    // The frame number carries flag bits as well, which the mask strips before the comparison with
    // the sprite's frame count.
    const State *st = &States[WeaponDefs[weapon].raisestate];
    return st->sprite >= 0 && st->sprite < NumSprites &&
           (st->frame & FF_FRAMEMASK) < Sprites[st->sprite].numframes;
}

// Returns whether the item is used up, not whether the player got something: where weapons stay, a
// newly given weapon still returns false so that P_SpecialThing leaves it for the others.
bool P_AwardWeapon(Player *p, int weapon, bool dropped) {
    if (weapon < 0 || weapon >= NUMWEAPONS || !P_WeaponHasPicture(weapon)) return false;
    int ammo = WeaponDefs[weapon].ammo;
    // Weapons stay in a cooperative game unless alwaysapplydmflags is set; in the remaining cases
    // the DF_WEAPONS_STAY flag decides.
    bool weaponsstay = (!G_Deathmatch() && !C_CachedValue(&cv_alwaysapply, "alwaysapplydmflags")) ||
                       (G_DMFlags() & DF_WEAPONS_STAY);
    if (NetGame && weaponsstay && !dropped) {
        if (p->ownedweapons[weapon]) return false;
        // The false returned below makes P_SpecialThing stop before its own tint and sound, so
        // both are done here.
        p->bonustint = 6;
        p->ownedweapons[weapon] = 1;
        P_GiveAmmo(p, ammo, G_Deathmatch() ? 5 : 2);
        if (!p->userinfo.neverswitch) p->wantedweapon = weapon;
        S_PlaySound(p->body, CHAN_ITEM, "misc/w_pkup", 1.0f, ATTN_NORM);
        return false;
    }
    // Ammunition comes first, while the weapon is not yet marked as owned, so the ownership tests
    // in P_GiveAmmo do not see it. The choice to raise it is left to neverswitch below.
    bool gaveammo = ammo != AMMO_NONE && P_GiveAmmo(p, ammo, dropped ? 1 : 2);
    bool gaveweapon = false;
    if (!p->ownedweapons[weapon]) {
        gaveweapon = true;
        p->ownedweapons[weapon] = 1;
        if (!p->userinfo.neverswitch) p->wantedweapon = weapon;
    }
    // A weapon already owned is still taken for its ammunition, and stays on the floor when that
    // is full too.
    return gaveweapon || gaveammo;
}

// Heals up to 100 and refuses at 100 or more, so the item stays. From 95, an amount of 10 ends at
// 100. Health is held both in the player and in the body, and the two must be kept equal.
bool P_AwardHealth(Player *p, int amount) {
    if (p->health >= 100) return false;
    p->health = p->health + amount > 100 ? 100 : p->health + amount;
    if (p->body) p->body->health = p->health;
    return true;
}

// Armour points are 100 per class, and weaker armour never replaces a higher value. At 150 points,
// class 1 (100) is refused while class 2 sets 200.
bool P_AwardArmor(Player *p, int armorclass) {
    int hits = armorclass * 100;
    if (p->armorvalue >= hits) return false;
    p->armorclass = armorclass;
    p->armorvalue = hits;
    return true;
}

// The result runs opposite to the other award functions: true means the key was already held.
// P_TakeKey uses it to silence the message.
bool P_AwardKey(Player *p, int card) {
    if (card < 0 || card >= NUMCARDS) return false;
    if (p->cards[card]) return true;
    p->bonustint = 6;
    p->cards[card] = 1;
    return false;
}

// Durations are in tics, 35 to the second, so 30 * 35 is 1050. The timed powers are set back to
// their full length when taken again, not added up, and are never refused. Powers that reach the
// default case are refused while still held.
bool P_AwardPower(Player *p, int power) {
    switch (power) {
    case pw_invulnerability: p->powers[power] = 30 * 35; return true;
    case pw_strength:
        P_AwardHealth(p, 100);
        p->powers[power] = 1;
        return true;
    case pw_invisibility:
        p->powers[power] = 60 * 35;
        if (p->body) p->body->flags |= MF_SHADOW;
        return true;
    case pw_ironfeet: p->powers[power] = 60 * 35; return true;
    case pw_infrared: p->powers[power] = 120 * 35; return true;
    default:
        if (power < 0 || power >= NUMPOWERS || p->powers[power]) return false;
        p->powers[power] = 1;
        return true;
    }
}

//
// Pickups.
//
enum PickupSound { SND_ITEM, SND_POWER, SND_WEAPON };
enum { ARMOR_GREEN, ARMOR_BLUE };  // the armour a pickup gives; its class is a game setting

// What touching an item gives: the function that gives it and what it reads. A give function returns
// whether the item is taken; it may change the message said.
struct Pickup;
// The message comes in as the row's own; a function may replace it, or set it to -1 for silence.
// The special is the item touched, and toucher is the player's body.
typedef bool (*PickupGive)(const Pickup &k, Player *p, Actor *toucher, const Actor *special, int *message);
// Rows are matched by the item's sprite, not its actor type, so two items showing the same sprite
// act alike. The defaults let a row name just the fields it needs.
struct Pickup {
    int sprite;
    PickupGive give;
    int what = 0;          // the armour, key card, power, ammunition type or weapon
    int amount = 0;        // health points or clips
    int message = -1;      // said to the player who takes it
    int needmessage = -1;  // said instead when the health was below the amount
    PickupSound sound = SND_ITEM;
    bool lessdropped = false;  // one a monster dropped gives less
};

// Looked up at the moment of pickup, because the classes live in Settings and can change while the
// table is constant.
static int P_ArmorClassOf(int armor) {
    return armor == ARMOR_BLUE ? Settings.bluearmorclass : Settings.greenarmorclass;
}

static bool P_TakeArmor(const Pickup &k, Player *p, Actor *, const Actor *, int *) {
    return P_AwardArmor(p, P_ArmorClassOf(k.what));
}

// Goes past 100, up to maxsoulsphere, and is taken even when it adds nothing.
static bool P_TakeHealthBonus(const Pickup &, Player *p, Actor *toucher, const Actor *, int *) {
    if (p->health < Settings.maxsoulsphere) p->health++;
    toucher->health = p->health;
    return true;
}

static bool P_TakeArmorBonus(const Pickup &, Player *p, Actor *, const Actor *, int *) {
    if (p->armorvalue < Settings.maxarmor) p->armorvalue++;
    // The class is set only for a player without armour, so bonuses on top of better armour keep
    // its protection.
    if (!p->armorclass) p->armorclass = Settings.greenarmorclass;
    return true;
}

// A key already held says nothing; in a network game every key stays for the others.
static bool P_TakeKey(const Pickup &k, Player *p, Actor *toucher, const Actor *, int *message) {
    if (P_AwardKey(p, k.what)) *message = -1;
    // In single player a key already held is still removed, just without a message. In a network
    // game the false below ends P_SpecialThing early, so the message has to be printed here.
    if (!NetGame) return true;
    if (*message >= 0 && toucher == players[ConsolePlayer].camera)
        C_Print(PRINT_LOW, "%s\n", P_Message(*message));
    return false;
}

static bool P_TakeHealth(const Pickup &k, Player *p, Actor *, const Actor *, int *message) {
    // Must be tested before P_AwardHealth raises the health. For the medikit's 25, a player at 24
    // gets the other message and one at 25 the usual one.
    if (k.needmessage >= 0 && p->health < k.amount) *message = k.needmessage;
    return P_AwardHealth(p, k.amount);
}

// Adds to the health and then cuts it at the maximum: with an amount of 100 and a maximum of 200,
// a player at 150 ends at 200. It is taken in any case.
static bool P_TakeSoulsphere(const Pickup &, Player *p, Actor *toucher, const Actor *, int *) {
    p->health += Settings.soulspherehealth;
    if (p->health > Settings.maxsoulsphere) p->health = Settings.maxsoulsphere;
    toucher->health = p->health;
    return true;
}

// Berserk also brings up the fist.
static bool P_TakePower(const Pickup &k, Player *p, Actor *, const Actor *, int *) {
    if (!P_AwardPower(p, k.what)) return false;
    // This change of weapon does not consult neverswitch.
    if (k.what == pw_strength && p->heldweapon != WP_FIST) p->wantedweapon = WP_FIST;
    return true;
}

// Health is set, not added. The result of P_AwardArmor is ignored, since the sphere is taken even
// when the player's armour is already as good.
static bool P_TakeMegasphere(const Pickup &, Player *p, Actor *toucher, const Actor *, int *) {
    p->health = Settings.megaspherehealth;
    toucher->health = p->health;
    P_AwardArmor(p, Settings.bluearmorclass);
    return true;
}

static bool P_TakeAmmo(const Pickup &k, Player *p, Actor *, const Actor *special, int *) {
    // For rows marked lessdropped, a dropped item passes 0 clips, which P_GiveAmmo turns into half
    // a clip.
    return P_GiveAmmo(p, k.what, k.lessdropped && (special->flags & MF_DROPPED) ? 0 : k.amount);
}

// The limits double just once, guarded by the backpack flag, while further backpacks still give
// one clip of each type. Doubling has to come first: a player at 200 of 200 would otherwise be
// refused, but with a limit of 400 gets the clip.
void P_GiveBackpack(Player *p) {
    if (!p->backpack) {
        for (int i = 0; i < NUMAMMO; i++) p->ammolimit[i] *= 2;
        p->backpack = 1;
    }
    for (int i = 0; i < NUMAMMO; i++) P_GiveAmmo(p, i, 1);
}

static bool P_TakeBackpack(const Pickup &, Player *p, Actor *, const Actor *, int *) {
    P_GiveBackpack(p);
    return true;
}

static bool P_TakeWeapon(const Pickup &k, Player *p, Actor *, const Actor *special, int *) {
    // A dropped weapon gives one clip instead of two, and is taken away even where placed weapons
    // stay.
    return P_AwardWeapon(p, k.what, k.lessdropped && (special->flags & MF_DROPPED));
}

// clang-format off
static const Pickup pickups[] = {
    {.sprite = SPR_ARM1, .give = P_TakeArmor, .what = ARMOR_GREEN, .message = MSG_GOTARMOR},
    {.sprite = SPR_ARM2, .give = P_TakeArmor, .what = ARMOR_BLUE, .message = MSG_GOTMEGA},
    {.sprite = SPR_BON1, .give = P_TakeHealthBonus, .message = MSG_GOTHTHBONUS},
    {.sprite = SPR_BON2, .give = P_TakeArmorBonus, .message = MSG_GOTARMBONUS},
    {.sprite = SPR_BKEY, .give = P_TakeKey, .what = 0, .message = MSG_GOTBLUECARD},
    {.sprite = SPR_YKEY, .give = P_TakeKey, .what = 1, .message = MSG_GOTYELWCARD},
    {.sprite = SPR_RKEY, .give = P_TakeKey, .what = 2, .message = MSG_GOTREDCARD},
    {.sprite = SPR_BSKU, .give = P_TakeKey, .what = 3, .message = MSG_GOTBLUESKUL},
    {.sprite = SPR_YSKU, .give = P_TakeKey, .what = 4, .message = MSG_GOTYELWSKUL},
    {.sprite = SPR_RSKU, .give = P_TakeKey, .what = 5, .message = MSG_GOTREDSKUL},
    {.sprite = SPR_STIM, .give = P_TakeHealth, .amount = 10, .message = MSG_GOTSTIM},
    {.sprite = SPR_MEDI, .give = P_TakeHealth, .amount = 25, .message = MSG_GOTMEDIKIT,
     .needmessage = MSG_GOTMEDINEED},
    {.sprite = SPR_SOUL, .give = P_TakeSoulsphere, .message = MSG_GOTSUPER, .sound = SND_POWER},
    {.sprite = SPR_PINV, .give = P_TakePower, .what = pw_invulnerability, .message = MSG_GOTINVUL,
     .sound = SND_POWER},
    {.sprite = SPR_PSTR, .give = P_TakePower, .what = pw_strength, .message = MSG_GOTBERSERK,
     .sound = SND_POWER},
    {.sprite = SPR_PINS, .give = P_TakePower, .what = pw_invisibility, .message = MSG_GOTINVIS,
     .sound = SND_POWER},
    {.sprite = SPR_SUIT, .give = P_TakePower, .what = pw_ironfeet, .message = MSG_GOTSUIT,
     .sound = SND_POWER},
    {.sprite = SPR_PMAP, .give = P_TakePower, .what = pw_allmap, .message = MSG_GOTMAP, .sound = SND_POWER},
    {.sprite = SPR_PVIS, .give = P_TakePower, .what = pw_infrared, .message = MSG_GOTVISOR,
     .sound = SND_POWER},
    {.sprite = SPR_MEGA, .give = P_TakeMegasphere, .message = MSG_GOTMSPHERE, .sound = SND_POWER},
    {.sprite = SPR_CLIP, .give = P_TakeAmmo, .what = AMMO_BULLETS, .amount = 1, .message = MSG_GOTCLIP,
     .lessdropped = true},
    {.sprite = SPR_AMMO, .give = P_TakeAmmo, .what = AMMO_BULLETS, .amount = 5, .message = MSG_GOTCLIPBOX},
    {.sprite = SPR_ROCK, .give = P_TakeAmmo, .what = AMMO_ROCKETS, .amount = 1, .message = MSG_GOTROCKET},
    {.sprite = SPR_BROK, .give = P_TakeAmmo, .what = AMMO_ROCKETS, .amount = 5, .message = MSG_GOTROCKBOX},
    {.sprite = SPR_CELL, .give = P_TakeAmmo, .what = AMMO_CELLS, .amount = 1, .message = MSG_GOTCELL},
    {.sprite = SPR_CELP, .give = P_TakeAmmo, .what = AMMO_CELLS, .amount = 5, .message = MSG_GOTCELLBOX},
    {.sprite = SPR_SHEL, .give = P_TakeAmmo, .what = AMMO_SHELLS, .amount = 1, .message = MSG_GOTSHELLS},
    {.sprite = SPR_SBOX, .give = P_TakeAmmo, .what = AMMO_SHELLS, .amount = 5, .message = MSG_GOTSHELLBOX},
    {.sprite = SPR_BPAK, .give = P_TakeBackpack, .message = MSG_GOTBACKPACK},
    {.sprite = SPR_BFUG, .give = P_TakeWeapon, .what = WP_BFG, .message = MSG_GOTBFG9000,
     .sound = SND_WEAPON},
    {.sprite = SPR_MGUN, .give = P_TakeWeapon, .what = WP_CHAINGUN, .message = MSG_GOTCHAINGUN,
     .sound = SND_WEAPON, .lessdropped = true},
    {.sprite = SPR_CSAW, .give = P_TakeWeapon, .what = WP_CHAINSAW, .message = MSG_GOTCHAINSAW,
     .sound = SND_WEAPON},
    {.sprite = SPR_LAUN, .give = P_TakeWeapon, .what = WP_MISSILE, .message = MSG_GOTLAUNCHER,
     .sound = SND_WEAPON},
    {.sprite = SPR_PLAS, .give = P_TakeWeapon, .what = WP_PLASMA, .message = MSG_GOTPLASMA,
     .sound = SND_WEAPON},
    {.sprite = SPR_SHOT, .give = P_TakeWeapon, .what = WP_SHOTGUN, .message = MSG_GOTSHOTGUN,
     .sound = SND_WEAPON, .lessdropped = true},
    {.sprite = SPR_SGN2, .give = P_TakeWeapon, .what = WP_SUPERSHOTGUN, .message = MSG_GOTSHOTGUN2,
     .sound = SND_WEAPON, .lessdropped = true},
};
// clang-format on

// The message printed last and the tic it was printed on: one message is not printed twice in a tic.
static const char *lastpickupmessage;
static int lastpickuptic = -1;

// Order matters here: reach and life are checked first, then the row's give function decides, and
// only a true result runs the item's special, counts it, removes it and plays the sound.
void P_SpecialThing(Actor *special, Actor *toucher) {
    Fixed delta = special->z - toucher->z;
    // The item may lie from 8 units below the toucher's feet up to its height: for a body 56 units
    // tall, an offset of -8 to 56.
    if (delta > toucher->height || delta < -8 * FRACUNIT) return;
    Player *p = toucher->player;
    if (!p || toucher->health <= 0) return;

    const Pickup *k = pickups;
    while (k < std::end(pickups) && k->sprite != special->sprite) k++;
    // k is dereferenced below, so going on with no matching row is not possible; the error call
    // has to leave this function.
    if (k == std::end(pickups)) I_RecoverableError("P_SpecialThing: Unknown gettable thing");
    int message = k->message;
    if (!k->give(*k, p, toucher, special, &message)) return;

    const byte *args = special->args;
    // The special runs while the item still exists, since args points into it. Clearing the number
    // keeps it from running again.
    P_RunSpecial(special->special, nullptr, toucher, args[0], args[1], args[2], args[3], args[4]);
    special->special = 0;
    if (special->flags & MF_COUNTITEM) {
        p->itemtally++;
        FoundItems++;
    }
    P_RemoveActor(special);
    p->bonustint = 6;

    // Indexed by PickupSound, so both must keep the same order.
    static const char *const sounds[3] = {"misc/i_pkup", "misc/p_pkup", "misc/w_pkup"};
    // True when the local view is through the toucher. The sound then plays without an origin; for
    // other players it comes from their body.
    bool mine = toucher == players[ConsolePlayer].camera;
    if (mine)
        S_PlaySound(nullptr, CHAN_ITEM, sounds[k->sound], 1.0f,
                    k->sound == SND_POWER ? ATTN_SURROUND : ATTN_NONE);
    else S_PlaySound(toucher, CHAN_ITEM, sounds[k->sound], 1.0f, ATTN_NORM);
    if (mine && message >= 0) {
        const char *text = P_Message(message);
        // Compares pointers, not wording. Two clips taken in one tic print one line, but clip,
        // shells, clip prints three, as only the last message is remembered.
        if (text != lastpickupmessage || GameTic != lastpickuptic) C_Print(PRINT_LOW, "%s\n", text);
        lastpickupmessage = text;
        lastpickuptic = GameTic;
    }
}

//
// Damage and death.
//
static bool P_SameTeam(const Player *a, const Player *b) {
    // An empty team name matches nobody, so players without a team are not treated as team mates.
    return a->userinfo.team[0] && !strcmp(a->userinfo.team, b->userinfo.team);
}

// The inflictor is what struck and sets the direction of the push; the source is who is blamed and
// becomes the target of revenge. Either may be null. The steps run in order: knock-back, a
// player's protections and armour, loss of health, then pain and retargeting. The push comes
// before the god mode test, so an invulnerable player is still moved.
void P_HurtActor(Actor *target, Actor *inflictor, Actor *source, int damage, int means) {
    if (!(target->flags & MF_SHOOTABLE) || target->health <= 0) return;
    DeathCause = (uint32_t)means;
    if (target->flags & MF_STEALTH) {
        target->alpha = FRACUNIT;
        target->visdir = -1;
    }
    // A charge is stopped before the knock-back is added, otherwise the push would be wiped out
    // too.
    if (target->flags & MF_SKULLFLY) target->velx = target->vely = target->velz = 0;
    Player *p = target->player;
    if (p && C_CachedValue(&cv_skill, "skill") == 0) damage >>= 1;

    if (inflictor && !(target->flags & MF_NOCLIP) &&
        !(source && source->player && source->player->heldweapon == WP_CHAINSAW)) {
        Angle an = M_AngleBetween(inflictor->x, inflictor->y, target->x, target->y);
        int mass = target->info->mass > 0 ? target->info->mass : 1;  // a mass of 0 would divide by zero
        // Heavier bodies are pushed less. Damage 10 against mass 100 gives 81920, a speed of 1.25
        // units a tic. The product is formed in 64 bits because large damage would overflow 32.
        int64_t thrust = (int64_t)damage * 819200 / mass;
        // A weak but deadly hit from more than 64 units below sometimes turns the push round and
        // makes it four times as strong, so the victim topples toward the inflictor.
        if (damage < 40 && damage > target->health && target->z - inflictor->z > 64 * FRACUNIT &&
            (M_RandomByte(25) & 1)) {
            an += ANG180;
            thrust *= 4;
        }
        // Limited before the cast to Fixed, which could otherwise turn a huge thrust into a
        // negative one.
        if (thrust > 0x7fffffff) thrust = 0x7fffffff;
        // A light body hit hard is pushed at most at the fastest speed there is, never wrapped round.
        target->velx = M_ClampFixed((int64_t)target->velx +
                                    MulFixed((Fixed)thrust, CosineTable[an >> ANGLETOFINESHIFT]));
        target->vely =
            M_ClampFixed((int64_t)target->vely + MulFixed((Fixed)thrust, SineTable[an >> ANGLETOFINESHIFT]));
    }

    if (p) {
        // In a sector with special 75 a deadly hit is cut to leave one point: 30 damage at health
        // 20 becomes 19. This comes before the armour, which may lower it further.
        if (target->subsector->sector->special == 75 && damage >= target->health) damage = target->health - 1;
        // Damage of 1000 or more goes through god mode and invulnerability.
        if (damage < 1000 && ((p->cheats & CF_GODMODE) || p->powers[pw_invulnerability])) return;
        if (C_CachedValue(&cv_teamplay, "teamplay") && source && source->player && source->player != p &&
            P_SameTeam(p, source->player)) {
            if (G_DMFlags() & DF_NO_FRIENDLY_FIRE) return;
            // Kept in DeathCause so that P_ShowObituary names the killer as a team mate and
            // corrects the frags.
            DeathCause |= MOD_FRIENDLY_FIRE;
        }
        if (p->armorclass) {
            // Class 1 absorbs a third, other classes half. When the armour cannot outlast the hit
            // it gives what it has and is gone: 30 damage on class 2 with 10 points saves 10, not
            // 15, and 20 gets through.
            int saved = p->armorclass == 1 ? damage / 3 : damage / 2;
            if (p->armorvalue <= saved) {
                saved = p->armorvalue;
                p->armorclass = 0;
            }
            p->armorvalue -= saved;
            damage -= saved;
        }
        p->health -= damage;
        // The player's copy stops at 0, while the body's health below may go negative; P_KillActor
        // needs that depth to choose the death state.
        if (p->health < 0) p->health = 0;
        p->attacker = source;
        p->hurttint += damage;
        if (p->hurttint > 100) p->hurttint = 100;
    }

    // Dormant and invulnerable actors lose no health. A dormant one then stops at the next test,
    // but an invulnerable one can still flinch and turn on its attacker.
    if (!(target->moreflags & (MF2_DORMANT | MF2_INVULNERABLE))) {
        target->health -= damage;
        if (target->health <= 0) {
            P_KillActor(source, target, inflictor);
            return;
        }
    }
    if (target->moreflags & MF2_DORMANT) return;

    // The random number is drawn before the flag is tested, so a charging target uses up a draw
    // like the rest. Swapping the two would shift the random sequence.
    if (M_RandomByte(25) < target->info->painchance && !(target->flags & MF_SKULLFLY)) {
        target->flags |= MF_JUSTHIT;
        P_SetActorState(target, target->info->painstate);
        // Entering the pain state can remove the actor, so nothing below may touch it before this
        // check.
        if (P_ActorRemoved(target)) return;
    }
    target->reactiontics = 0;
    // While its threshold runs, a monster keeps its present target, except MT_VILE, which may
    // switch at once. Nobody takes revenge on an MT_VILE or on itself.
    if ((!target->threshold || target->type == MT_VILE) && source && source != target &&
        source->type != MT_VILE) {
        // The old target is remembered unless a living player already is. A monster hunting a
        // player and then hit by another monster keeps the player in lastenemy for later.
        if (!(target->lastenemy && target->lastenemy->player && target->lastenemy->health > 0))
            target->lastenemy = target->target;
        target->target = source;
        target->threshold = 100;
        // A monster still standing in its spawn state is woken by the hit.
        if (target->state == &States[target->info->spawnstate] && target->info->seestate)
            P_SetActorState(target, target->info->seestate);
    }
}

// Turns the actor into a corpse, then settles its special, the tallies and frags, the death state,
// the obituary and the drop, in that order. The source may be null, for deaths nobody caused.
void P_KillActor(Actor *source, Actor *target, Actor *inflictor) {
    // Without MF_SHOOTABLE, P_HurtActor ignores the body, so it cannot be killed twice.
    target->flags &= ~(MF_SHOOTABLE | MF_FLOAT | MF_SKULLFLY);
    if (target->type != MT_SKULL) target->flags &= ~MF_NOGRAVITY;
    target->moreflags &= ~MF2_PASSMOBJ;
    target->flags |= MF_CORPSE | MF_DROPOFF;
    // The corpse keeps a quarter of its height: 56 units become 14.
    target->height >>= 2;
    // A counted monster runs its special on death with the killer as activator. It is cleared so
    // that it does not run a second time.
    if ((target->flags & MF_COUNTKILL) && target->special) {
        const byte *args = target->args;
        P_RunSpecial(target->special, nullptr, source, args[0], args[1], args[2], args[3], args[4]);
        target->special = 0;
    }
    // Taken out of the hash while the id is still set, and only then zeroed.
    P_RemoveFromTIDHash(target);
    target->thingid = 0;

    Player *tp = target->player;
    if (source && source->player) {
        if (target->flags & MF_COUNTKILL) {
            source->player->killtally++;
            FoundKills++;
        }
        if (tp && LevelTime > 0) {
            Player *sp = source->player;
            // Frags are kept per victim, by index into players. Killing oneself counts in that
            // table as well but takes one off the total.
            sp->frags[tp - players]++;
            sp->fragtotal += sp == tp ? -1 : 1;
            int limit = (int)C_CachedValue(&cv_fraglimit, "fraglimit");
            // Tested for equality, so the exit is requested when the total lands on the limit and
            // not again for each further kill.
            if (G_Deathmatch() && limit > 0 && sp->fragtotal == limit) {
                C_Print(PRINT_HIGH, "Fraglimit hit.\n");
                levelexitsink(0);
            }
        }
    } else if (!NetGame && (target->flags & MF_COUNTKILL)) {
        // Without a network game, monsters killed by other monsters or by the level are credited
        // to the first player.
        players[0].killtally++;
        FoundKills++;
    }

    if (tp) {
        tp->respawntime = LevelTime + 35;
        // A death with no source counts as the victim's own doing and costs a frag.
        if (!source) {
            tp->frags[tp - players]++;
            tp->fragtotal--;
        }
        target->flags &= ~MF_SOLID;
        tp->lifestate = PST_DEAD;
        P_PutWeaponDown(tp);
        if (players[ConsolePlayer].camera == target) AutomapCloseRequest = true;
    }

    int state = target->info->deathstate;
    // The second death state needs health below minus the spawn health: with 20, a body at -21
    // takes it and one at -20 does not. Actors without such a state use the usual one.
    if (target->health < -target->info->spawnhealth && target->info->xdeathstate)
        state = target->info->xdeathstate;
    // When the state change reports failure the target is not touched again, so there is neither
    // obituary nor drop.
    if (!P_SetActorState(target, state)) return;
    // Up to 3 tics are taken off at random so that monsters killed together do not fall in step;
    // at least one tic remains.
    target->tics -= M_RandomByte(24) & 3;
    if (target->tics < 1) target->tics = 1;

    if (tp && LevelTime > 0) P_ShowObituary(target, inflictor, source);

    int drop = -1;
    if (target->type == MT_POSSESSED || target->type == MT_KESTOR) drop = MT_CLIP;
    else if (target->type == MT_SHOTGUY) drop = MT_SHOTGUN;
    else if (target->type == MT_CHAINGUY) drop = MT_CHAINGUN;
    if (drop >= 0) {
        Actor *item = P_SpawnActor(target->x, target->y, ONFLOORZ, drop);
        // P_TakeAmmo and P_TakeWeapon read this flag to give less, and it lets a dropped weapon be
        // removed where placed ones stay.
        item->flags |= MF_DROPPED;
    }
}

//
// Obituaries.
//
void P_FillGender(char *out, size_t size, const char *message, int gender) {
    // Replaces %g, %h and %p with the words for the gender: "shot %hself" with gender 1 becomes
    // "shot herself". Other sequences, %s among them, pass through for P_FillNames. Long text is
    // cut to fit; size must be at least 1 for the closing zero.
    static const char *const words[3][3] = {{"he", "him", "his"}, {"she", "her", "her"}, {"it", "it", "its"}};
    if (gender < 0 || gender >= 3) gender = 2;  // a gender outside the table is "it"
    size_t n = 0;
    for (const char *c = message; *c && n + 1 < size; c++) {
        int w = -1;
        if (c[0] == '%') w = c[1] == 'g' ? 0 : c[1] == 'h' ? 1 : c[1] == 'p' ? 2 : -1;
        if (w < 0) {
            out[n++] = *c;
            continue;
        }
        for (const char *s = words[gender][w]; *s && n + 1 < size; s++) out[n++] = *s;
        c++;
    }
    out[n] = 0;
}

// Substitutes the first two "%s" of text with the names given; every other
// character, a lone '%' included, is copied as it is. The text is never a format.
static void P_FillNames(char *out, size_t size, const char *text, const char *first, const char *second) {
    const char *names[2] = {first, second};
    int used = 0;
    size_t n = 0;
    for (const char *c = text; *c && n + 1 < size; c++) {
        if (c[0] == '%' && c[1] == 's' && used < 2) {
            // A name is copied without being scanned, so a "%s" inside a player's name stays as
            // text.
            for (const char *s = names[used]; *s && n + 1 < size; s++) out[n++] = *s;
            used++;
            c++;
            continue;
        }
        out[n++] = *c;
    }
    out[n] = 0;
}

// Pairs an actor type, in row, with the message for a death it caused.
struct RowMessage {
    int row, message;
};

static int P_MonsterObituary(const Actor *attacker, uint32_t mod) {
    // Indexed by distance from MT_STEALTHBABY, so the order must follow those twelve types, which
    // have to stay consecutive.
    static const int stealth[12] = {MSG_OB_STEALTHBABY,   MSG_OB_STEALTHVILE,     MSG_OB_STEALTHBARON,
                                    MSG_OB_STEALTHCACO,   MSG_OB_STEALTHCHAINGUY, MSG_OB_STEALTHDEMON,
                                    MSG_OB_STEALTHKNIGHT, MSG_OB_STEALTHIMP,      MSG_OB_STEALTHFATSO,
                                    MSG_OB_STEALTHUNDEAD, MSG_OB_STEALTHSHOTGUY,  MSG_OB_STEALTHZOMBIE};
    static const RowMessage melee[] = {{MT_UNDEAD, MSG_OB_UNDEADHIT},  {MT_TROOP, MSG_OB_IMPHIT},
                                       {MT_SERGEANT, MSG_OB_DEMONHIT}, {MT_SHADOWS, MSG_OB_SPECTREHIT},
                                       {MT_HEAD, MSG_OB_CACOHIT},      {MT_BRUISER, MSG_OB_BARONHIT},
                                       {MT_KNIGHT, MSG_OB_KNIGHTHIT}};
    static const RowMessage shot[] = {
        {MT_POSSESSED, MSG_OB_ZOMBIE}, {MT_SHOTGUY, MSG_OB_SHOTGUY}, {MT_VILE, MSG_OB_VILE},
        {MT_UNDEAD, MSG_OB_UNDEAD},    {MT_FATSO, MSG_OB_FATSO},     {MT_CHAINGUY, MSG_OB_CHAINGUY},
        {MT_TROOP, MSG_OB_IMP},        {MT_HEAD, MSG_OB_CACO},       {MT_BRUISER, MSG_OB_BARON},
        {MT_KNIGHT, MSG_OB_KNIGHT},    {MT_SKULL, MSG_OB_SKULL},     {MT_SPIDER, MSG_OB_SPIDER},
        {MT_BABY, MSG_OB_BABY},        {MT_CYBORG, MSG_OB_CYBORG},   {MT_KESTOR, MSG_OB_KESTOR}};
    if (attacker->type >= MT_STEALTHBABY && attacker->type <= MT_STEALTHZOMBIE)
        return stealth[attacker->type - MT_STEALTHBABY];
    // A melee hit by a type missing from this table falls through to the next one. A type found in
    // neither gives -1, and the caller uses the default message.
    if (mod == MOD_HIT)
        for (const RowMessage &e : melee)
            if (e.row == attacker->type) return e.message;
    for (const RowMessage &e : shot)
        if (e.row == attacker->type) return e.message;
    return -1;
}

// Chooses the message in order: causes that need no killer, the victim's own doing, a monster, a
// team mate, another player, and last the default. It also changes frags in the team mate case, so
// it must run once per death, after P_KillActor has counted.
void P_ShowObituary(Actor *victim, Actor *inflictor, Actor *attacker) {
    Player *vp = victim->player;
    if (!vp) return;
    uint32_t m = DeathCause;
    if (inflictor && inflictor->player == vp) m = MOD_UNKNOWN;
    // In a cooperative game players are all on one side, so the flag is set for any death; it
    // matters only when another player is the attacker.
    if (NetGame && !G_Deathmatch()) m |= MOD_FRIENDLY_FIRE;
    uint32_t mod = m & ~MOD_FRIENDLY_FIRE;
    const char *victimname = vp->userinfo.name;
    char text[512];

    int message = -1;
    switch (mod) {
    case MOD_WATER: message = MSG_OB_WATER; break;
    case MOD_SLIME: message = MSG_OB_SLIME; break;
    case MOD_LAVA: message = MSG_OB_LAVA; break;
    case MOD_CRUSH: message = MSG_OB_CRUSH; break;
    case MOD_FALLING: message = MSG_OB_FALLING; break;
    case MOD_SUICIDE: message = MSG_OB_SUICIDE; break;
    case MOD_BARREL: message = MSG_OB_BARREL; break;
    case MOD_EXIT: message = MSG_OB_EXIT; break;
    case MOD_SPLASH: message = MSG_OB_SPLASH; break;
    }
    if (message < 0 && attacker) {
        if (attacker == victim) {
            message = mod == MOD_ROCKET     ? MSG_OB_ROCKET
                      : mod == MOD_R_SPLASH ? MSG_OB_R_SPLASH
                                            : MSG_OB_KILLEDSELF;
        } else if (!attacker->player) {
            message = P_MonsterObituary(attacker, mod);
        } else if (m & MOD_FRIENDLY_FIRE) {  // said of the killer, without a full stop
            Player *kp = attacker->player;
            // P_KillActor has already added one for this kill, so taking off two leaves the killer
            // one down.
            kp->fragtotal -= 2;
            kp->frags[kp - players]++;
            // Each of the four messages gets a quarter of the 256 values. The pronouns are the
            // killer's here, not the victim's.
            int r = M_RandomByte(54);
            message = r < 64    ? MSG_OB_FRIENDLY1
                      : r < 128 ? MSG_OB_FRIENDLY2
                      : r < 192 ? MSG_OB_FRIENDLY3
                                : MSG_OB_FRIENDLY4;
            P_FillGender(text, sizeof(text), P_Message(message), kp->userinfo.gender);
            C_Print(PRINT_MEDIUM, "%s %s\n", kp->userinfo.name, text);
            return;
        } else {
            // Indexed by the means of death, so the order must follow the MOD numbers. Where it
            // holds -1 the default message is used.
            static const int bymod[NUMMODS] = {-1,
                                               MSG_OB_MPFIST,
                                               MSG_OB_MPPISTOL,
                                               MSG_OB_MPSHOTGUN,
                                               MSG_OB_MPCHAINGUN,
                                               MSG_OB_MPROCKET,
                                               MSG_OB_MPR_SPLASH,
                                               MSG_OB_MPPLASMARIFLE,
                                               MSG_OB_MPBFG_BOOM,
                                               MSG_OB_MPBFG_SPLASH,
                                               MSG_OB_MPCHAINSAW,
                                               MSG_OB_MPSSHOTGUN,
                                               -1,
                                               -1,
                                               -1,
                                               -1,
                                               MSG_OB_MPTELEFRAG,
                                               -1,
                                               -1,
                                               -1,
                                               -1,
                                               -1,
                                               -1,
                                               MSG_OB_RAILGUN};
            if (mod < NUMMODS && bymod[mod] >= 0) {
                // "<victim> <message>", the message's %s naming the killer.
                P_FillGender(text, sizeof(text), P_Message(bymod[mod]), vp->userinfo.gender);
                char form[600], line[700];
                // The doubled percent sign leaves a literal "%s" in front: "was shot by %s."
                // becomes "%s was shot by %s.", and P_FillNames puts the victim first and the
                // killer second. Pronouns are filled in earlier, so a "%g" in a name is left
                // alone.
                snprintf(form, sizeof(form), "%%s %s", text);
                P_FillNames(line, sizeof(line), form, victimname, attacker->player->userinfo.name);
                C_Print(PRINT_MEDIUM, "%s\n", line);
                return;
            }
        }
    }
    if (message < 0) message = MSG_OB_DEFAULT;
    P_FillGender(text, sizeof(text), P_Message(message), vp->userinfo.gender);
    C_Print(PRINT_MEDIUM, "%s %s.\n", victimname, text);
}

// Puts the state kept here back to its starting values, including patched Settings and the level
// exit sink. Patches and the sink must therefore be applied after this call, not before.
void P_ResetInteractions() {
    Settings = defaultsettings;
    DeathCause = 0;
    cv_skill = cv_alwaysapply = cv_teamplay = cv_fraglimit = nullptr;
    lastpickupmessage = nullptr;
    lastpickuptic = -1;
    levelexitsink = P_StayInLevel;
}
