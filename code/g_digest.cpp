// g_digest: the per-tic digest of the game state ("-digest FILE"), one line per game tic.
#include "g_digest.h"

#include <cstdio>
#include <cstdlib>

#include "c_console.h"
#include "d_player.h"
#include "g_state.h"
#include "i_system.h"
#include "m_argv.h"
#include "m_random.h"
#include "p_info.h"
#include "p_mobj.h"
#include "p_setup.h"

// Hashes the simulation state into one 64-bit number and logs it beside the tic number, so that
// the first line to differ between two runs shows the tic where they parted. G_OpenDigest opens
// the log at start-up and G_WriteDigest appends to it; while digestfile is null, writing does
// nothing. The order in which values are fed in is part of the result, so adding, dropping or
// moving a field changes the digests and logs taken before no longer compare.
static FILE *digestfile;

// FNV-1a over 32-bit values taken least significant byte first, so every machine hashes alike.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void Add(uint32_t v) {
        for (int i = 0; i < 4; i++) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 0x100000001b3ull;
        }
    }
    void AddInts(const int *v, int count) {
        for (int i = 0; i < count; i++) Add((uint32_t)v[i]);
    }
};

static void G_DigestActor(Digest *d, const Actor *a) {
    d->Add((uint32_t)a->type);
    d->Add((uint32_t)a->x);
    d->Add((uint32_t)a->y);
    d->Add((uint32_t)a->z);
    d->Add((uint32_t)a->velx);
    d->Add((uint32_t)a->vely);
    d->Add((uint32_t)a->velz);
    d->Add(a->angle);
    d->Add((uint32_t)a->health);
    // The index into States is hashed, not the address, which can differ between runs. A null
    // state gives all ones, distinct from index 0.
    d->Add(a->state ? (uint32_t)(a->state - States) : 0xffffffffu);
    d->Add((uint32_t)a->tics);
    d->Add(a->flags);
}

static void G_DigestPlayer(Digest *d, const Player *p) {
    d->Add((uint32_t)p->lifestate);
    d->Add((uint32_t)p->health);
    d->Add((uint32_t)p->armorvalue);
    d->Add((uint32_t)p->armorclass);
    d->AddInts(p->powers, NUMPOWERS);
    d->AddInts(p->cards, NUMCARDS);
    d->Add((uint32_t)p->backpack);
    d->AddInts(p->frags, MAXPLAYERS);
    d->Add((uint32_t)p->heldweapon);
    d->Add((uint32_t)p->wantedweapon);
    d->AddInts(p->ownedweapons, NUMWEAPONS);
    d->AddInts(p->ammo, NUMAMMO);
    d->AddInts(p->ammolimit, NUMAMMO);
    d->Add((uint32_t)p->cheats);
    d->Add((uint32_t)p->killtally);
    d->Add((uint32_t)p->itemtally);
    d->Add((uint32_t)p->secrettally);
}

uint64_t G_GameStateDigest() {
    Digest d;
    // The link is null until the list has been set up; an empty list points back to thinkercap
    // itself and adds nothing.
    if (thinkercap.next) {
        for (const Thinker *t = thinkercap.next; t != &thinkercap; t = t->next)
            if (P_ThinkerIsActor(t) && !P_ActorRemoved((const Actor *)t)) G_DigestActor(&d, (const Actor *)t);
    }
    for (int i = 0; i < MAXPLAYERS; i++)
        if (PlayerInGame[i]) G_DigestPlayer(&d, &players[i]);
    for (int i = 0; i < numsectors; i++) {
        d.Add((uint32_t)sectors[i].floorheight);
        d.Add((uint32_t)sectors[i].ceilingheight);
    }
    d.Add((uint32_t)LevelTime);
    for (int i = 0; i < NUMRANDOMSTREAMS; i++) d.Add(M_RandomStreamState(i));
    d.Add((uint32_t)M_RandomCallsStreamZero());
    d.Add((uint32_t)M_RandomCallsOtherStreams());
    return d.h;
}

void G_OpenDigest() {
    // "-seed N" replaces the calendar seed, so that two runs can be compared.
    int s = M_FindArg("-seed");
    // Works without -digest too. Base 0 lets N be decimal, hexadecimal with 0x, or octal with a
    // leading 0: "010" seeds 8.
    if (s && s + 1 < ArgCount) RandomSeed = (uint32_t)strtoul(ArgList[s + 1], nullptr, 0);
    int p = M_FindArg("-digest");
    if (!p || p + 1 >= ArgCount) return;
    // A repeated call must not lose the file already open.
    G_CloseDigest();
    digestfile = fopen(ArgList[p + 1], "w");
    if (!digestfile) {
        C_Print(PRINT_HIGH, "G_OpenDigest: cannot write %s\n", ArgList[p + 1]);
        return;
    }
    I_AtExit(G_CloseDigest);
}

void G_WriteDigest() {
    if (!digestfile) return;
    fprintf(digestfile, "%d %016llx\n", GameTic, (unsigned long long)G_GameStateDigest());
}

void G_CloseDigest() {
    if (digestfile) fclose(digestfile);
    // Null again, so that the call at exit finds nothing left to close.
    digestfile = nullptr;
}
