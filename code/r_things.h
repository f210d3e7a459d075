// r_things: things and particles on screen: projection, the depth sort, clipping against drawn walls, the sprite drawers, the weapon sprites and the crosshair.
#pragma once
#include "m_types.h"

struct Actor;
struct Particle;
struct Sector;
struct WeaponOverlay;

// One projected thing or particle of the frame.
struct VisibleSprite {
    int x1, x2;        // screen columns, inside the view
    Fixed gx, gy;      // map position
    Fixed gz, gzt;     // bottom and top
    Fixed startfrac;   // picture column at x1 (a particle's colour)
    Fixed scale;       // vertical scale
    Fixed xiscale;     // picture columns per screen column, negative when mirrored
    Fixed texturemid;  // gzt - view z
    int patch;         // sprite lump, -1 for a particle
    const byte *colormap;
    int flags;  // the thing's flags (a particle's opacity)
    const byte *translation;
    int heightsec;  // height-transfer control sector, -1 none
    Fixed alpha;    // FRACUNIT opaque
};

extern VisibleSprite *VisSprites;
extern int NumVisSprites, MaxVisSprites;

// The record array (128, doubling when full); made once at start-up.
void R_InitSprites();
// Forgets the records of the last frame.
void R_ClearSprites();
// Projects the things of a sector once per frame; light is the sector's light level
// (the plane lights averaged); the light tables are those of the sector as seen (FrontSector).
void R_ProjectSectorThings(Sector *sector, int light);
void R_ProjectSprite(Actor *thing);
void R_PlaceParticle(const Particle *particle);
// The masked pass: particles, the sorted records with the masked walls between them, the
// crosshair and the weapon sprites.
void R_DrawMaskedThings();
// Draws one record between MaskedTopClip and MaskedBottomClip (r_draw.h).
void R_DrawSpriteRange(const VisibleSprite *spr);
void R_DrawWeaponSprites();
void R_DrawPSprite(const WeaponOverlay *overlay, bool shadow);
void R_DrawCrosshair();
void R_ResetThings();  // no records, no sector projected, no crosshair looked up

// Start-up: "transsouls", the translucency of the lost souls (0.25 .. 1.0), with the callback
// that gives it to their actor row and to every live one.
void R_InitTransSouls();
