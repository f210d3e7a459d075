// r_main: the renderer's start-up, view window and per-frame view, the BSP walk, and the
// point-location queries that play code shares.
#include "r_main.h"

int R_SideOfLine(Fixed x, Fixed y, Fixed lx, Fixed ly, int64_t ldx, int64_t ldy) {
    if (!ldx) return x <= lx ? ldy > 0 : ldy < 0;
    if (!ldy) return y <= ly ? ldx < 0 : ldx > 0;
    __int128 left = (__int128)((int64_t)x - lx) * ldy;
    __int128 right = (__int128)((int64_t)y - ly) * ldx;
    return right >= left;
}

int R_SideOfNode(Fixed x, Fixed y, const Node *node) {
    return R_SideOfLine(x, y, node->x, node->y, node->dx, node->dy);
}

int R_SideOfSeg(Fixed x, Fixed y, const Seg *seg) {
    return R_SideOfLine(x, y, seg->v1->x, seg->v1->y, (int64_t)seg->v2->x - seg->v1->x,
                        (int64_t)seg->v2->y - seg->v1->y);
}

Subsector *R_SubsectorAt(Fixed x, Fixed y) {
    if (!numnodes) return subsectors;
    int n = numnodes - 1;
    while (!(n & NF_SUBSECTOR)) n = nodes[n].children[R_SideOfNode(x, y, &nodes[n])];
    return &subsectors[n & ~NF_SUBSECTOR];
}
