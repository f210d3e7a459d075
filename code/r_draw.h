// r_draw: the column and span drawers, the four-column buffer, masked posts and the reduced-detail expansion.
#pragma once
#include "m_types.h"

// What the column drawers draw; the wall, plane, sky and sprite code fill it in.
struct ColumnDraw {
    int x;                    // view column
    int yl, yh;               // rows, inclusive; nothing when yh < yl
    const byte *source;       // texel column
    const byte *colormap;     // light table applied to each texel
    Fixed iscale;             // texel step per row
    Fixed texturemid;         // texel position at the centre row
    int mask;                 // texel index mask (height mask)
    const byte *translation;  // colour translation of the translated drawers
    int translevel;           // translucency level 0..255, times 256
    int color;                // the solid colour of flat-colour mode
};
extern ColumnDraw Dc;

// What the span drawers draw.
struct SpanDraw {
    int y, x1, x2;
    Fixed xfrac, yfrac, xstep, ystep;
    const byte *source;  // 64x64 flat
    const byte *colormap;
    int color;
};
extern SpanDraw Ds;

typedef void (*DrawFunc)();

// The drawer slots, chosen at every view-size change.
extern DrawFunc R_ColumnFunc;             // texel through the light table
extern DrawFunc R_FuzzColumnFunc;         // the shadow effect
extern DrawFunc R_TransColumnFunc;        // lit texel blended with the destination
extern DrawFunc R_TranslatedColumnFunc;   // light table[translation[texel]]
extern DrawFunc R_TlatedTransColumnFunc;  // translated and blended
extern DrawFunc R_SpanFunc;
// The wall's column and span routines of the frame: normal or flat colour.
extern DrawFunc R_WallColumnFunc;
extern DrawFunc R_PlaneSpanFunc;

// Plain drawers.
void R_DrawColumn();
void R_DrawUnlitColumn();  // the texel itself (the sky)
void R_DrawSolidColumn();  // Dc.color
void R_DrawFuzzColumn();
void R_DrawTranslucentColumn();
void R_DrawTranslatedColumn();
void R_DrawTlatedTransColumn();
void R_DrawSpan();
void R_DrawSolidSpan();  // Ds.color

// Picks the drawers for the current screen and rebuilds the pitch-dependent data
// (fuzz offsets). Called at every view-size change.
void R_SelectDrawers();
void R_ResetDrawers();  // no column or span in hand, the four-column method, fuzz from its start

// The view is drawn at row RowStart[y] + ColumnOffset[x]; the pitch is the canvas pitch
// times the vertical detail step.
extern byte **RowStart;
extern int *ColumnOffset;
extern int DrawPitch;

// Fuzz: the 64 offsets (plus or minus a drawing row) and the position that carries on
// from column to column and frame to frame.
extern int FuzzOffsets[64];
extern int FuzzPos;

// The four-column method: the columns of an aligned quad (or pair) share the light table of
// their first column. Opaque batches draw their columns straight to the screen through that
// table; blended ones go through the buffer, lane n holding column n of the quad, each lane
// remembering the row ranges drawn into it, so that overlapping pieces are blended once.
enum {
    QUAD_OPAQUE,       // the single-column drawer's pixels under the batch's light table
    QUAD_TRANSLUCENT,  // lit and blended at Dc.translevel
    QUAD_TLATEDTRANS,  // translated, lit and blended
};
// Sizes the buffer for a screen height (called at every mode change).
void R_SizeQuadBuffer(int rows);
void R_BeginQuad();
void R_BufferColumn();         // Dc into lane Dc.x AND 3, unlit
extern const byte *QuadLight;  // the light table of the batch, null until its first column
extern DrawFunc QuadSingle;    // the single-column drawer of an opaque batch
void R_DrawQuadPiece();        // Dc through QuadSingle, lit by the batch's light table
// Write-outs of the blended modes.
void R_FlushQuad(int x, int mode);
void R_FlushPair(int lane, int x, int mode);
void R_FlushColumn(int lane, int x, int mode);

// The column drawer pieces of a column run go to: a single-column drawer, or the batch's.
extern DrawFunc R_PieceFunc;
extern int ColumnMethod;  // r_columnmethod: 0 one column at a time, 1 four at a time

// Runs column(x) for x = x1 .. x2, the four-column method batching aligned quads and pairs,
// with single as the drawer of lone columns and, in the opaque mode, of batched ones too.
// column() sets Dc.colormap and draws its pieces through R_PieceFunc; a batch keeps the light
// table of its first column.
template <class F>
void R_ColumnRun(int x1, int x2, DrawFunc single, int mode, F &&column) {
    if (!ColumnMethod) {
        R_PieceFunc = single;
        for (int x = x1; x <= x2; x++) {
            Dc.x = x;
            column(x);
        }
        return;
    }
    int x = x1;
    auto one = [&](int c) {
        R_PieceFunc = single;
        Dc.x = c;
        column(c);
    };
    auto group = [&](int first, int count) {
        const bool opaque = mode == QUAD_OPAQUE;
        if (opaque) {
            QuadSingle = single;
            R_PieceFunc = R_DrawQuadPiece;
        } else {
            R_BeginQuad();
            R_PieceFunc = R_BufferColumn;
        }
        QuadLight = nullptr;
        for (int c = first; c < first + count; c++) {
            Dc.x = c;
            column(c);
            if (c == first && !QuadLight) QuadLight = Dc.colormap;
        }
        Dc.colormap = QuadLight;
        if (opaque) return;
        if (count == 4) R_FlushQuad(first, mode);
        else R_FlushPair(first & 3, first, mode);
    };
    if ((x & 3) == 1 && x <= x2) one(x++);
    if ((x & 3) == 2 && x + 1 <= x2) {
        group(x, 2);
        x += 2;
    }
    if ((x & 3) != 0 && x <= x2) one(x++);  // a lone column at 3, or at 2 with no pair
    for (; x + 3 <= x2; x += 4) group(x, 4);
    if (x + 1 <= x2) {
        group(x, 2);
        x += 2;
    }
    if (x <= x2) one(x);
}

// Masked posts (sprites and masked walls): the clip rows of the current range and the
// column's placement. R_DrawMaskedPosts draws the posts of a picture column through
// R_PieceFunc, clipped between MaskedTopClip[x] and MaskedBottomClip[x].
extern const int16_t *MaskedTopClip;
extern const int16_t *MaskedBottomClip;
extern Fixed MaskedScale;        // screen rows per texel row
extern int64_t MaskedTopScreen;  // screen position of the column's top, 16.16 in 64 bits
void R_DrawMaskedPosts(const byte *column);

// After a frame drawn with detail reduction, fills the skipped rows and columns of the
// view window.
void R_ExpandReducedDetail();
