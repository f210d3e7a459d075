// r_segs: wall segments: scale and texture mapping, the column loop, plane marking, drawn-wall records and masked walls.
#include "r_segs.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "c_console.h"
#include "i_system.h"
#include "m_alloc.h"
#include "r_bsp.h"
#include "r_data.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_plane.h"

// The capacity outlives the frame while the count starts again from 0. Growing the array can move
// it, so a record pointer must not be kept across the storing of another wall.
DrawnWall *DrawnWalls;
int NumDrawnWalls, MaxDrawnWalls;
int16_t *Openings;
int NumOpenings, MaxOpenings;
int16_t *ViewHeightRow, *NegOneRow;

// Edge rows carry 12 fraction bits, which is a Fixed shifted right by 4: row 100 is 6553600 as a
// Fixed and 409600 here.
#define HEIGHTBITS 12
#define HEIGHTUNIT (1 << HEIGHTBITS)
#define MASKED_DONE 0x7fff

// The wall range being stored.
static bool segtextured, markfloor, markceiling, maskedtexture;
// Texture numbers of the three pieces; 0 means that the piece is not drawn.
static int toptexture, bottomtexture, midtexture;
static Angle normalangle, centerangle;
static Fixed walloffset, walldistance, wallscale, wallscalestep;
static Fixed midtexturemid, toptexturemid, bottomtexturemid;
// Heights relative to the eye and screen rows in 64 bits: map heights apart by more than half the
// range of Fixed, and the rows of far-off edges, do not fit in 32.
static int64_t worldtop, worldbottom, worldhigh, worldlow;
// Edge rows at the current column and their change per column, with HEIGHTBITS fraction bits.
static int64_t pixhigh, pixlow, pixhighstep, pixlowstep;
static int64_t topfrac, topstep, bottomfrac, bottomstep;
static const int *walllights;
static const byte *walltables;
static int16_t *maskedcols;  // indexed by screen column; valid while the range is stored

// MulFixed without its truncation to 32 bits.
static int64_t R_MulFixed64(int64_t a, int64_t b) { return (a * b) >> FRACBITS; }

// ViewHeight must be set before the call, because its value is copied into the row. The record
// array is allocated only the first time, so resizing keeps its grown capacity.
void R_SizeWallBuffers(int width) {
    ViewHeightRow = (int16_t *)M_Realloc(ViewHeightRow, sizeof(int16_t) * (size_t)width);
    NegOneRow = (int16_t *)M_Realloc(NegOneRow, sizeof(int16_t) * (size_t)width);
    for (int i = 0; i < width; i++) NegOneRow[i] = -1, ViewHeightRow[i] = (int16_t)ViewHeight;
    if (!DrawnWalls) {
        MaxDrawnWalls = 256;
        DrawnWalls = (DrawnWall *)M_Alloc(sizeof(DrawnWall) * (size_t)MaxDrawnWalls);
    }
}

// The offset belongs to column x1, so taking x1 away lets callers index by screen column: offset
// 500 with x1 100 gives Openings + 400, whose entry 100 is pool entry 500. The pointer holds only
// until the pool grows.
int16_t *R_ClipRow(int offset, int x1) {
    if (offset == CLIP_NONE) return nullptr;
    if (offset == CLIP_VIEWHEIGHT) return ViewHeightRow;
    if (offset == CLIP_NEGONE) return NegOneRow;
    return Openings + offset - x1;
}

void R_ClearDrawnWalls() {
    NumDrawnWalls = 0;
    NumOpenings = 0;
}

// Doubles the pool until count more entries fit. This can move Openings, so it has to run before a
// raw pointer such as maskedcols is taken from it.
static void R_ReserveOpenings(int count) {
    if (NumOpenings + count <= MaxOpenings) return;
    int size = MaxOpenings ? MaxOpenings : 16384;
    while (NumOpenings + count > size) size *= 2;
    Openings = (int16_t *)M_Realloc(Openings, sizeof(int16_t) * (size_t)size);
    MaxOpenings = size;
    if (DeveloperMode) C_Print(PRINT_HIGH, "MaxOpenings increased to %u\n", (unsigned)MaxOpenings);
}

// The scale of the wall where the view ray at this angle meets it, from the projection and the
// wall's perpendicular distance. It reads normalangle and walldistance, so both must already
// belong to the current seg. The result is held between 256 and MaxWallScale.
Fixed R_WallScaleAt(Angle angle) {
    Fixed sinea = SineTable[(ANG90 + (angle - ViewAngle)) >> ANGLETOFINESHIFT];
    Fixed sineb = SineTable[(ANG90 + (angle - normalangle)) >> ANGLETOFINESHIFT];
    Fixed num = MulFixed(VerticalProjection, sineb);
    Fixed den = MulFixed(walldistance, sinea);
    // With the eye on the wall's plane den is 0, and a num of 0 or more then fails this test and
    // takes the largest scale without dividing.
    if ((num >> FRACBITS) < den) {
        Fixed scale = DivFixed(num, den);
        return scale > MaxWallScale ? MaxWallScale : scale < 256 ? 256 : scale;
    }
    return MaxWallScale;
}

// One column of the wall: marks the planes, draws the pieces, closes the clips.
static void R_WallColumn(int x) {
    Dc.colormap = R_ScaledLight(walltables, walllights, wallscale);
    // The wall's rows held to the view before they reach the 16-bit clips and plane rows: a top
    // below the view clips as the view's bottom does, a bottom above it as the view's top.
    int64_t top64 = (topfrac + HEIGHTUNIT - 1) >> HEIGHTBITS;
    // The top edge was rounded up, so an edge at row 50.25 starts the wall at row 51. It never
    // starts above the first row the ceiling clip leaves open.
    int yl = top64 < CeilingClip[x] + 1 ? CeilingClip[x] + 1 : top64 > ViewHeight ? ViewHeight : (int)top64;
    // The ceiling takes the rows between the clip and the wall's top. When there are none, the
    // plane's entries for this column are left as they were.
    if (markceiling) {
        int top = CeilingClip[x] + 1, bottom = yl - 1;
        if (bottom >= FloorClip[x]) bottom = FloorClip[x] - 1;
        if (top <= bottom) {
            CeilingPlane->top[x] = (uint16_t)top;
            CeilingPlane->bottom[x] = (uint16_t)bottom;
        }
    }
    // The bottom edge rounds down, so an edge at 120.75 ends the wall at row 120 and the floor
    // starts at 121.
    int64_t bottom64 = bottomfrac >> HEIGHTBITS;
    int yh = bottom64 >= FloorClip[x] ? FloorClip[x] - 1 : bottom64 < -1 ? -1 : (int)bottom64;
    if (markfloor) {
        int top = yh + 1, bottom = FloorClip[x] - 1;
        // Keeps the floor out of rows already covered from above, so the two planes cannot claim
        // the same row.
        if (top <= CeilingClip[x]) top = CeilingClip[x] + 1;
        if (top <= bottom) {
            FloorPlane->top[x] = (uint16_t)top;
            FloorPlane->bottom[x] = (uint16_t)bottom;
        }
    }
    int texturecolumn = 0;
    if (segtextured) {
        // The mask keeps the index inside the half circle of fine angles that the tangent table is
        // indexed by.
        int angle = ((centerangle + XToAngle[x]) >> ANGLETOFINESHIFT) & (FINEANGLES / 2 - 1);
        texturecolumn =
            M_WrapFixed((int64_t)walloffset - MulFixed(TangentTable[angle], walldistance)) >> FRACBITS;
        // Texels per screen row, the reciprocal of the scale: a scale of 2.0 (131072) gives 32767,
        // just under one half. The lower limit of 256 in R_WallScaleAt keeps the divisor from
        // being 0.
        Dc.iscale = (Fixed)(0xffffffffu / (uint32_t)wallscale);
    }
    auto piece = [&](int texture, Fixed mid, int from, int to) {
        Dc.yl = from;
        Dc.yh = to;
        Dc.texturemid = mid;
        Dc.source = R_TextureColumn(texture, texturecolumn);
        Dc.mask = DrawHeightMask;
        R_PieceFunc();
    };
    // A middle texture here means a one-sided wall. Setting the ceiling clip to the view height
    // and the floor clip to -1 leaves no open row for anything stored later in this column.
    if (midtexture) {
        if (yl <= yh) piece(midtexture, midtexturemid, yl, yh);
        CeilingClip[x] = (int16_t)ViewHeight;
        FloorClip[x] = -1;
    } else {
        if (toptexture) {
            int64_t high = pixhigh >> HEIGHTBITS;
            // The edge is stepped even when the piece turns out hidden, otherwise the following
            // columns would use the wrong row.
            pixhigh += pixhighstep;
            int mid = high >= FloorClip[x] ? FloorClip[x] - 1 : high < -1 ? -1 : (int)high;
            if (mid >= yl) {
                piece(toptexture, toptexturemid, yl, mid);
                CeilingClip[x] = (int16_t)mid;
            } else {
                // The upper piece is hidden in this column, but the rows above the wall's top are
                // still closed.
                CeilingClip[x] = (int16_t)(yl - 1);
            }
        } else if (markceiling) {
            // Without an upper texture the clip moves only if the ceiling was marked. If it was
            // not, the same ceiling goes on behind this wall and its rows must stay open.
            CeilingClip[x] = (int16_t)(yl - 1);
        }
        if (bottomtexture) {
            int64_t low = (pixlow + HEIGHTUNIT - 1) >> HEIGHTBITS;
            pixlow += pixlowstep;
            // Measured against the ceiling clip just updated by the upper piece, so the two pieces
            // cannot overlap. The upper piece therefore has to be handled first.
            int mid = low <= CeilingClip[x] ? CeilingClip[x] + 1 : low > ViewHeight ? ViewHeight : (int)low;
            if (mid <= yh) {
                piece(bottomtexture, bottomtexturemid, mid, yh);
                FloorClip[x] = (int16_t)mid;
            } else {
                FloorClip[x] = (int16_t)(yh + 1);
            }
        } else if (markfloor) {
            FloorClip[x] = (int16_t)(yh + 1);
        }
        // The masked texture is drawn later, so only its texture column is kept now.
        if (maskedtexture) maskedcols[x] = (int16_t)texturecolumn;
    }
    // The scale and edges move on by one column at the end of each call, so the columns of a range
    // must be visited once each, from left to right.
    wallscale += wallscalestep;
    topfrac += topstep;
    bottomfrac += bottomstep;
}

// Compares only picture, offsets and light sector; the caller checks heights, light levels and
// colormaps itself.
static bool R_SameFloor(const Sector *a, const Sector *b) {
    return a->floorpic == b->floorpic && a->floor_xoffs == b->floor_xoffs &&
           a->floor_yoffs == b->floor_yoffs && a->floorlightsec == b->floorlightsec;
}

static bool R_SameCeiling(const Sector *a, const Sector *b) {
    return a->ceilingpic == b->ceilingpic && a->ceiling_xoffs == b->ceiling_xoffs &&
           a->ceiling_yoffs == b->ceiling_yoffs && a->ceilinglightsec == b->ceilinglightsec;
}

// A new record over start .. stop for the current seg, at distance hyp from its first vertex: the
// distance of the wall's plane and the scale at both ends.
static DrawnWall *R_NewDrawnWall(int start, int stop, Fixed hyp) {
    // Growth comes before the record's address is taken, since the array may move.
    if (NumDrawnWalls == MaxDrawnWalls) {
        MaxDrawnWalls = MaxDrawnWalls ? MaxDrawnWalls * 2 : 32;
        DrawnWalls = (DrawnWall *)M_Realloc(DrawnWalls, sizeof(DrawnWall) * (size_t)MaxDrawnWalls);
        if (DeveloperMode) C_Print(PRINT_HIGH, "MaxDrawSegs increased to %d\n", MaxDrawnWalls);
    }
    // Folds the angle between the wall's normal and its first vertex into 0 to 90 degrees. A
    // difference of -30 degrees wraps to 330, is negated to 30, and the distance becomes hyp times
    // the sine of 60.
    Angle offsetangle = normalangle - SegAngle1;
    if (offsetangle > ANG180) offsetangle = 0u - offsetangle;
    if (offsetangle > ANG90) offsetangle = ANG90;
    walldistance = MulFixed(hyp, SineTable[(ANG90 - offsetangle) >> ANGLETOFINESHIFT]);

    DrawnWall *wall = &DrawnWalls[NumDrawnWalls];
    wall->seg = CurSeg;
    wall->x1 = start;
    wall->x2 = stop;
    wallscale = wall->scale1 = R_WallScaleAt(ViewAngle + XToAngle[start]);
    // A range one column wide has no step, and this test also keeps the division from having a
    // zero divisor. The step truncates towards zero, so the scale never passes scale2: from 65536
    // to 131072 over 10 columns it is 6553 and ends at 131066.
    if (stop > start) {
        wall->scale2 = R_WallScaleAt(ViewAngle + XToAngle[stop]);
        wall->scalestep = wallscalestep = (wall->scale2 - wall->scale1) / (stop - start);
    } else {
        wall->scale2 = wall->scale1;
        wall->scalestep = wallscalestep = 0;
    }
    return wall;
}

// A one-sided wall: one middle texture, both planes marked, closed to sprites on both sides.
static void R_SetUpSolidWall(DrawnWall *wall, const Line *line, const Side *side, const Sector *front) {
    midtexture = TextureTranslation[side->midtexture];
    markfloor = markceiling = true;
    // Pegged to the bottom, the texture's lower edge sits on the floor: floor 0, height 128 and
    // eye 41 put its top 87 above the eye. Otherwise its top is at the ceiling.
    int64_t mid = line->flags & ML_DONTPEGBOTTOM
                      ? (int64_t)front->floorheight + TextureHeight[midtexture] - ViewZ
                      : worldtop;
    midtexturemid = M_WrapFixed(mid + side->rowoffset);
    // The two constant rows leave no open row, and the extreme heights make both silhouettes apply
    // to sprites at any height. No openings are spent on such a wall.
    wall->silhouette = SIL_BOTH;
    wall->sprtopclip = CLIP_VIEWHEIGHT;
    wall->sprbottomclip = CLIP_NEGONE;
    wall->bsilheight = INT_MAX;
    wall->tsilheight = INT_MIN;
}

// Which sides of a two-sided wall clip the sprites behind it, from the heights on both sides.
static void R_SetSilhouettes(DrawnWall *wall, const Sector *front, const Sector *back) {
    // CLIP_NONE together with a silhouette bit tells R_KeepSpriteClips to copy the clip rows once
    // the columns are drawn.
    wall->sprtopclip = wall->sprbottomclip = CLIP_NONE;
    wall->silhouette = SIL_NONE;
    // A floor that drops behind the wall hides only what is below the front floor, so that height
    // is the limit. A back floor above the eye hides sprites at any height.
    if (front->floorheight > back->floorheight) {
        wall->silhouette = SIL_BOTTOM;
        wall->bsilheight = front->floorheight;
    } else if (back->floorheight > ViewZ) {
        wall->silhouette = SIL_BOTTOM;
        wall->bsilheight = INT_MAX;
    }
    if (front->ceilingheight < back->ceilingheight) {
        wall->silhouette |= SIL_TOP;
        wall->tsilheight = front->ceilingheight;
    } else if (back->ceilingheight < ViewZ) {
        wall->silhouette |= SIL_TOP;
        wall->tsilheight = INT_MIN;
    }
    // No gap is left between the two sectors, so the bottom clip becomes the constant -1 row and
    // nothing behind shows. The test below does the same for the top clip.
    if (back->ceilingheight <= front->floorheight || BackClosed) {
        wall->sprbottomclip = CLIP_NEGONE;
        wall->bsilheight = INT_MAX;
        wall->silhouette |= SIL_BOTTOM;
    }
    if (back->floorheight >= front->ceilingheight || BackClosed) {
        wall->sprtopclip = CLIP_VIEWHEIGHT;
        wall->tsilheight = INT_MIN;
        wall->silhouette |= SIL_TOP;
    }
}

// A two-sided wall: its silhouettes, the planes it marks (where the sectors' floors or ceilings
// differ), its upper and lower textures, and room in the openings for a masked middle texture.
static void R_SetUpTwoSidedWall(DrawnWall *wall, const Seg *seg, const Sector *front, const Sector *back,
                                bool flat, bool frontcontrol, int start, int count) {
    const Line *line = seg->linedef;
    const Side *side = seg->sidedef;
    R_SetSilhouettes(wall, front, back);
    worldhigh = (int64_t)back->ceilingheight - ViewZ;
    worldlow = (int64_t)back->floorheight - ViewZ;
    // Between two sky ceilings the top edge is taken from the back sector. This makes worldhigh
    // equal worldtop, so no upper texture is drawn across the sky.
    if (front->ceilingpic == SkyFlatNum && back->ceilingpic == SkyFlatNum) worldtop = worldhigh;
    const bool samemaps =
        front->floorcolormap == back->floorcolormap && front->ceilingcolormap == back->ceilingcolormap;
    if (flat) {
        // With flat colours, only a change of sector ends a plane.
        markfloor = markceiling = seg->frontsector != seg->backsector;
    } else {
        // Any difference in height, light, floor or colormap means the floor behind needs another
        // plane, so the front one has to be recorded up to this wall.
        markfloor = worldlow != worldbottom || back->lightlevel != front->lightlevel ||
                    !R_SameFloor(front, back) || !samemaps || frontcontrol;
        markceiling =
            !(worldhigh == worldtop && R_SameCeiling(front, back) && back->lightlevel == front->lightlevel &&
              samemaps && (!frontcontrol || front->ceilingpic == SkyFlatNum));
    }
    if (back->ceilingheight <= front->floorheight || back->floorheight >= front->ceilingheight)
        markceiling = markfloor = true;  // closed door
    // An upper texture shows only where the back ceiling is lower. By default its lower edge sits
    // on that ceiling: ceiling 72, height 64 and eye 41 put its top 95 above the eye.
    // ML_DONTPEGTOP hangs it from worldtop.
    if (worldhigh < worldtop) {
        toptexture = TextureTranslation[side->toptexture];
        int64_t mid = line->flags & ML_DONTPEGTOP
                          ? worldtop
                          : (int64_t)back->ceilingheight + TextureHeight[toptexture] - ViewZ;
        toptexturemid = M_WrapFixed(mid + side->rowoffset);
    }
    // A lower texture shows where the back floor is higher. It starts at that floor, or with
    // ML_DONTPEGBOTTOM is lined up from worldtop, which is the back ceiling when both ceilings are
    // sky.
    if (worldlow > worldbottom) {
        bottomtexture = TextureTranslation[side->bottomtexture];
        bottomtexturemid =
            M_WrapFixed((line->flags & ML_DONTPEGBOTTOM ? worldtop : worldlow) + side->rowoffset);
    }
    if (side->midtexture) {
        maskedtexture = true;
        // The record keeps an offset, because the pool may move later. The pointer is shifted back
        // by start so the column loop can index it by screen column, and relies on
        // R_StoreWallRange having reserved the space.
        wall->maskedtexturecol = NumOpenings;
        maskedcols = Openings + NumOpenings - start;
        NumOpenings += count;
    }
}

// The texture column at the wall's first vertex, and the angle the column loop measures from.
static void R_SetTextureOffset(const Seg *seg, const Side *side, Fixed hyp) {
    // The same folded angle as for walldistance, but its sine gives the distance along the wall
    // between the first vertex and the foot of the normal.
    Angle a = normalangle - SegAngle1;
    Angle off = a > ANG180 ? 0u - a : a;
    if (off > ANG90) off = ANG90;
    walloffset = MulFixed(hyp, SineTable[off >> ANGLETOFINESHIFT]);
    // The sign tells on which side of the normal the first vertex lies: with an angle of 30
    // degrees and hyp 100 the offset is -50.
    if (a < ANG180) walloffset = -walloffset;
    walloffset = M_WrapFixed((int64_t)walloffset + side->textureoffset + seg->offset);
    centerangle = ANG90 + ViewAngle - normalangle;
}

// The screen rows of the wall's edges at its first column and their steps per column, in 1/16 of a
// unit; twosided adds the edges of the upper and lower textures.
static void R_SetWallRows(bool twosided) {
    // Dropping 4 bits turns the heights into HEIGHTBITS units in place, so anything that needs
    // them in full precision has to run before this.
    worldtop >>= 4;
    worldbottom >>= 4;
    // Rows grow downwards, hence the minus signs. An edge 64 above the eye at scale 1.0 with the
    // centre at row 100 gives 147456, which is row 36.
    topstep = -R_MulFixed64(wallscalestep, worldtop);
    topfrac = (CenterYFrac >> 4) - R_MulFixed64(worldtop, wallscale);
    bottomstep = -R_MulFixed64(wallscalestep, worldbottom);
    bottomfrac = (CenterYFrac >> 4) - R_MulFixed64(worldbottom, wallscale);
    // A one-sided wall never sets worldhigh and worldlow, which still hold values from an earlier
    // range.
    if (!twosided) return;
    worldhigh >>= 4;
    worldlow >>= 4;
    if (worldhigh < worldtop) {
        pixhigh = (CenterYFrac >> 4) - R_MulFixed64(worldhigh, wallscale);
        pixhighstep = -R_MulFixed64(wallscalestep, worldhigh);
    }
    if (worldlow > worldbottom) {
        pixlow = (CenterYFrac >> 4) - R_MulFixed64(worldlow, wallscale);
        pixlowstep = -R_MulFixed64(wallscalestep, worldlow);
    }
}

// After the columns: the clip rows that sprites and the masked texture need are kept in the openings,
// and a masked texture clips sprites on both sides.
static void R_KeepSpriteClips(DrawnWall *wall, int start, int count) {
    // The clips go on changing as farther walls are stored, so their state just after this wall is
    // copied. A clip already set to a constant row needs no copy.
    if (((wall->silhouette & SIL_TOP) || maskedtexture) && wall->sprtopclip == CLIP_NONE) {
        memcpy(Openings + NumOpenings, CeilingClip + start, sizeof(int16_t) * (size_t)count);
        wall->sprtopclip = NumOpenings;
        NumOpenings += count;
    }
    if (((wall->silhouette & SIL_BOTTOM) || maskedtexture) && wall->sprbottomclip == CLIP_NONE) {
        memcpy(Openings + NumOpenings, FloorClip + start, sizeof(int16_t) * (size_t)count);
        wall->sprbottomclip = NumOpenings;
        NumOpenings += count;
    }
    // The extreme heights make the kept clip row apply to sprites at any height, where the sector
    // heights alone gave no silhouette.
    if (maskedtexture && !(wall->silhouette & SIL_TOP)) {
        wall->silhouette |= SIL_TOP;
        wall->tsilheight = INT_MIN;
    }
    if (maskedtexture && !(wall->silhouette & SIL_BOTTOM)) {
        wall->silhouette |= SIL_BOTTOM;
        wall->bsilheight = INT_MAX;
    }
}

// Sets up the shared wall state, runs the column loop and completes the record. The ceiling and
// floor clips hold what earlier ranges covered, so nearer walls have to be stored before farther
// ones.
void R_StoreWallRange(int start, int stop) {
    if (start >= ViewWidth || start > stop) I_DieWithError("Bad R_StoreWallRange: %i to %i", start, stop);
    Seg *seg = CurSeg;
    Line *line = seg->linedef;
    const Side *side = seg->sidedef;
    const Sector *front = FrontSector, *back = BackSector;
    line->flags |= ML_MAPPED;

    // Must be set before R_NewDrawnWall, which derives the distance and both scales from it.
    normalangle = seg->angle + ANG90;
    Fixed hyp = ViewX == seg->v1->x && ViewY == seg->v1->y ? 0 : R_DistanceToPoint(seg->v1->x, seg->v1->y);
    DrawnWall *wall = R_NewDrawnWall(start, stop, hyp);
    const int count = stop - start + 1;
    // At most three rows of count entries are used: masked columns, top clip and bottom clip.
    // Reserving them now keeps the pool from moving while maskedcols points into it.
    R_ReserveOpenings(4 * count);

    worldtop = (int64_t)front->ceilingheight - ViewZ;
    worldbottom = (int64_t)front->floorheight - ViewZ;
    midtexture = toptexture = bottomtexture = 0;
    maskedtexture = false;
    wall->maskedtexturecol = CLIP_NONE;
    const bool flat = R_DrawFlatColors();
    const bool frontcontrol = seg->frontsector->heightsec >= 0;
    if (!back) R_SetUpSolidWall(wall, line, side, front);
    else R_SetUpTwoSidedWall(wall, seg, front, back, flat, frontcontrol, start, count);

    segtextured = midtexture || toptexture || bottomtexture || maskedtexture;
    if (segtextured) R_SetTextureOffset(seg, side, hyp);
    walllights = R_WallLights(front, seg);
    walltables = R_SectorTables(front->floorcolormap);

    // A floor at or above the eye, or a ceiling at or below it, cannot be seen and needs no
    // marking; a sky ceiling is the exception. Sectors with a heightsec skip this test.
    if (!frontcontrol) {
        if (front->floorheight >= ViewZ) markfloor = false;
        if (front->ceilingheight <= ViewZ && front->ceilingpic != SkyFlatNum) markceiling = false;
    }
    R_SetWallRows(back != nullptr);

    // R_ExtendPlane returns the plane to use for these columns, which replaces the current one.
    // Without a plane marking is switched off, since the column loop writes through the pointer
    // unchecked.
    if (markceiling) {
        if (CeilingPlane) CeilingPlane = R_ExtendPlane(CeilingPlane, start, stop);
        else markceiling = false;
    }
    if (markfloor) {
        if (FloorPlane) FloorPlane = R_ExtendPlane(FloorPlane, start, stop);
        else markfloor = false;
    }

    // Gives neighbouring segs different colours from 0 to 124 in steps of 4: seg 33 gets 4.
    if (flat) Dc.color = (int)((seg - segs) & 31) * 4;
    R_ColumnRun(start, stop, R_WallColumnFunc, QUAD_OPAQUE, R_WallColumn);
    // Runs after the column loop, because it copies the clips as that loop left them.
    R_KeepSpriteClips(wall, start, count);
    NumDrawnWalls++;
}

// May be called for parts of a record. Finished columns are marked in the pool, so a later call
// over the same columns leaves them alone.
void R_DrawMaskedWallRange(DrawnWall *wall, int x1, int x2) {
    Seg *seg = wall->seg;
    const Line *line = seg->linedef;
    const Side *side = seg->sidedef;
    const bool opaque = line->alpha > 239;
    Dc.translevel = line->alpha * 256;
    static Sector frontcopy, backcopy;
    // R_ViewSector is handed these as storage for a substitute sector; being static, they are
    // shared by every call.
    const Sector *front = R_ViewSector(seg->frontsector, &frontcopy, nullptr, nullptr);
    const Sector *back = seg->backsector ? R_ViewSector(seg->backsector, &backcopy, nullptr, nullptr) : front;
    const int texture = TextureTranslation[side->midtexture];
    const byte *tables = R_SectorTables(front->floorcolormap);
    const int *lights = R_WallLights(front, seg);
    int16_t *cols = R_ClipRow(wall->maskedtexturecol, wall->x1);
    MaskedTopClip = R_ClipRow(wall->sprtopclip, wall->x1);
    MaskedBottomClip = R_ClipRow(wall->sprbottomclip, wall->x1);
    if (!cols || !MaskedTopClip || !MaskedBottomClip) return;
    // The record holds the scale for its own first column, so a part starting 5 columns in begins
    // 5 steps further on.
    Fixed scale = wall->scale1 + (x1 - wall->x1) * wall->scalestep;
    int64_t mid;
    // Pegged to the bottom, the texture stands on the higher of the two floors; otherwise it hangs
    // from the lower of the two ceilings.
    if (line->flags & ML_DONTPEGBOTTOM) {
        mid = (int64_t)(front->floorheight > back->floorheight ? front->floorheight : back->floorheight) +
              TextureHeight[texture] - ViewZ;
    } else {
        mid = (int64_t)(front->ceilingheight < back->ceilingheight ? front->ceilingheight
                                                                   : back->ceilingheight) -
              ViewZ;
    }
    Dc.texturemid = M_WrapFixed(mid + side->rowoffset);
    Dc.mask = 255;
    R_ColumnRun(x1, x2, opaque ? R_ColumnFunc : R_TransColumnFunc, opaque ? QUAD_OPAQUE : QUAD_TRANSLUCENT,
                [&](int x) {
                    Dc.colormap = R_ScaledLight(tables, lights, scale);
                    // Drawing a column twice would blend a translucent texture over itself, so
                    // finished ones are passed over.
                    if (cols[x] != MASKED_DONE) {
                        MaskedScale = scale;
                        // The screen position of the texture's top, worked out in 64 bits because
                        // the product of scale and height can exceed 32.
                        MaskedTopScreen =
                            (((int64_t)CenterYFrac << FRACBITS) - (int64_t)scale * Dc.texturemid) >> FRACBITS;
                        Dc.iscale = (Fixed)(0xffffffffu / (uint32_t)scale);
                        // Steps back over the 3 bytes ahead of the first texel, so that the post
                        // drawer starts at the post's header.
                        R_DrawMaskedPosts(R_TextureColumn(texture, cols[x]) - 3);
                        cols[x] = MASKED_DONE;
                    }
                    // Advances for finished columns too, so the scale stays in step with x.
                    scale += wall->scalestep;
                });
}

void R_DrawMaskedWalls() {
    // Later records lie farther away, so going backwards lets nearer textures be painted over
    // them.
    for (int i = NumDrawnWalls - 1; i >= 0; i--)
        if (DrawnWalls[i].maskedtexturecol != CLIP_NONE)
            R_DrawMaskedWallRange(&DrawnWalls[i], DrawnWalls[i].x1, DrawnWalls[i].x2);
}
