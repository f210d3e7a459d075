// r_main: the renderer's start-up, view window and per-frame view, the BSP walk, and the
// point-location queries that play code shares.
#pragma once
#include "p_setup.h"

// 0 front, 1 back of a node's partition line or a seg's line. Exact: the cross
// product is taken at full precision.
int R_SideOfNode(Fixed x, Fixed y, const Node *node);
int R_SideOfSeg(Fixed x, Fixed y, const Seg *seg);
// 0 front, 1 back of the line through (lx, ly) with direction (ldx, ldy).
int R_SideOfLine(Fixed x, Fixed y, Fixed lx, Fixed ly, int64_t ldx, int64_t ldy);
