// d_player: the player record, one per player slot, with the user information that describes each player.
#pragma once
#include "g_state.h"
#include "m_types.h"

struct Actor;
struct State;

// What describes a player to the others (network command 8, "\key\value" text).
enum { GENDER_MALE, GENDER_FEMALE, GENDER_CYBORG, NUMGENDERS };
#define MAXPLAYERNAME 16  // 15 characters and the zero
struct UserInfo {
    char name[MAXPLAYERNAME];
    char team[MAXPLAYERNAME];  // empty when not on a team
    int32_t aimdist;           // "autoaim" x 16384
    uint32_t color;            // 0x00RRGGBB
    int32_t skin;              // index into the skin table
    int32_t gender;
    int32_t neverswitch;  // "neverswitchonpickup"
};

enum { PST_LIVE, PST_DEAD, PST_REBORN };

enum {
    pw_invulnerability,
    pw_strength,  // counts up from 1
    pw_invisibility,
    pw_ironfeet,
    pw_allmap,
    pw_infrared,
    NUMPOWERS
};

enum { it_bluecard, it_yellowcard, it_redcard, it_blueskull, it_yellowskull, it_redskull, NUMCARDS };

// Cheat bits.
enum {
    CF_NOCLIP = 0x1,
    CF_GODMODE = 0x2,
    CF_NOMOMENTUM = 0x4,
    CF_NOTARGET = 0x8,
    CF_CHASECAM = 0x10,
    CF_FROZEN = 0x20,
    CF_REVERTCAMERA = 0x40,  // the camera goes back to the body at the next move
};

// What a player can carry.
enum AmmoType { AMMO_BULLETS, AMMO_SHELLS, AMMO_CELLS, AMMO_ROCKETS, NUMAMMO, AMMO_NONE = 5 };
enum WeaponType {
    WP_FIST,
    WP_PISTOL,
    WP_SHOTGUN,
    WP_CHAINGUN,
    WP_MISSILE,
    WP_PLASMA,
    WP_BFG,
    WP_CHAINSAW,
    WP_SUPERSHOTGUN,
    NUMWEAPONS
};
#define WP_NOCHANGE 10  // heldweapon / wantedweapon: no change pending

// The two sprites drawn over the view: the weapon and its muzzle flash.
enum { ov_weapon, ov_flash, NUMOVERLAYS };
struct WeaponOverlay {
    const State *state;  // null: not shown
    int tics;
    Fixed sx, sy;
};

#define EYEHEIGHT (41 * FRACUNIT)

struct Player {
    Actor *body;
    int lifestate;  // PST_
    TicCmd cmd;     // this tic's command
    UserInfo userinfo;
    Fixed eyeheight;      // above the body's z
    Fixed eyeheightstep;  // change of eyeheight per tic
    Fixed bob;
    Fixed velx, vely;  // own momentum, only for the bob
    int health;
    int armorvalue, armorclass;  // class 1 or 2, 0 none
    int powers[NUMPOWERS];       // tics left
    int cards[NUMCARDS];
    int backpack;
    int frags[MAXPLAYERS];  // kills of each player; the own slot counts suicides
    int fragtotal;
    int heldweapon, wantedweapon;
    int ownedweapons[NUMWEAPONS];
    int ammo[NUMAMMO], ammolimit[NUMAMMO];
    int fireheld, useheld;  // button held since last use
    int cheats;             // CF_
    int refire;             // shots while the button stays held
    int killtally, itemtally, secrettally;
    int hurttint, bonustint;  // screen tint counters
    Actor *attacker;          // who hurt the player last
    int lightboost;           // extra light while firing
    int forcedcolormap;       // 0, 1 (light amplification) or 32 (invulnerability)
    int viewshake;            // cleared every think; earthquakes set it
    WeaponOverlay overlays[NUMOVERLAYS];
    int jumptics;      // delay before the next jump
    int respawntime;   // level time before which a dead player cannot respawn
    Fixed prevvel[3];  // the body's momentum after the last tic
    Actor *camera;     // what the view follows
};

extern Player players[MAXPLAYERS];

// Game settings that patches change ("Initial Health", "Initial Bullets").
extern int InitialHealth;
extern int InitialBullets;
