// sample_names: the wall textures and flats that sample.wad provides, for the map builders and the art generator.
#pragma once

// What a wall texture or flat is for. Maps choose by purpose; the art generator paints by it.
enum SampleKind {
    // Being the first enumerator, this is 0, so a zeroed SampleKind means no usable texture. In
    // the tables below it marks NULLTEX alone, the row at index 0.
    SK_None,  // texture 0, never drawn ("-" in a map)
    // BRICKLIT belongs here too, lamp included, so a choice by this kind alone can bring up a lit
    // wall among the plain ones.
    SK_Brick,
    // Covers marble and cave rock as well as cut blocks. The widths differ: STONE1 and MARBLE1
    // repeat every 128 units, STONE2 and STONEGRN every 64.
    SK_Stone,
    SK_Metal,
    // Wall surfaces only: the wooden post SUPPORT2 is filed under SK_Support, because its narrow
    // shape decides its use rather than its material.
    SK_Wood,
    // Not every entry is full height: COMPUTE2 is 64 x 64 while the others are 128 high, so check
    // the height before covering a tall wall.
    SK_Tech,
    SK_Support,  // narrow trims and beams for corners and frames
    // The two entries run in different directions: LITE1 is 16 x 128 for upright strips, LITE2 is
    // 64 x 16 for level bands. Lit flats such as TLITE1 and CEILLITE are filed as floor and
    // ceiling instead.
    SK_Light,    // light strips and glowing panels
    // Plain, key-locked and exit doors share this kind, so code that needs a certain door has to
    // go by name. Widths are 128 or 64 and should match the opening.
    SK_Door,
    // Each entry is 8 wide. The coloured tracks pair with the locked doors by name, for example
    // DOORRTRK with DOORRED, and the kind does not record that pairing.
    SK_DoorTrack,  // the jambs beside a door
    // Choose by height: STEP1 suits a rise of 16 and STEP2 a rise of 8. A flat is also called
    // STEP1, so a name identifies an image only together with its table.
    SK_Step,       // stair risers
    // The two states sit in adjacent rows, off before on, and their names differ only in the third
    // character, as in SW1BRICK and SW2BRICK.
    SK_Switch,     // SW1xxxx is off, SW2xxxx is on; both are listed in SWITCHES
    // Wall textures only; moving flats use SK_Liquid. Sequence lengths vary: four frames for
    // WFALL, three for FIREWAL, two for BLINK. A row inserted inside a sequence would break its
    // run.
    SK_Animated,   // ranges listed in ANIMATED; the frames follow each other in the table
    // Heights differ: GRATE1 is 128 high, FENCE1 only 64.
    SK_MidGrate,   // see-through middle textures for two-sided lines
    SK_Sign,
    // These are 256 x 128 wall textures holding the sky picture itself. The flat that marks a
    // surface as open sky is a separate entry under SK_SkyFlat.
    SK_Sky,
    // From here on the kinds are used by SampleFlats, while the ones above are used by
    // SampleTextures. The fallback -NOFLAT- and the finale backgrounds also carry this kind, so
    // not every match is a sensible room floor.
    SK_Floor,
    // Includes DOORTOP, which is meant for door sectors rather than for rooms.
    SK_Ceiling,
    // Every frame has its own row with this kind, so a search by kind can return a later frame
    // such as LAVA3; the first frame of each run has the name ending in 1.
    SK_Liquid,  // animated floors (ranges listed in ANIMATED)
    // Two flats carry this kind, F_SKY1 and F_SKY, so test the kind rather than one name to
    // recognise both.
    SK_SkyFlat,
};

// The table rows are filled by position, so reordering these fields or adding one in the middle
// means changing each row of SampleTextures.
struct SampleTexture {
    // At most 8 characters, the room a WAD directory entry has for a name. It points to a string
    // literal, so it needs no freeing.
    const char *name;
    // In pixels; the table ranges from 8 wide door tracks to 256 wide skies, and from 8 to 128
    // high.
    short width, height;
    SampleKind kind;
    const char *purpose;
};

// Carries no size, unlike SampleTexture, because all flats have the same dimensions. Rows are
// filled by position here as well.
struct SampleFlat {
    const char *name;
    SampleKind kind;
    const char *purpose;
};

// Every wall texture in TEXTURE1 order. Heights are multiples of 8; widths are powers of two.
inline constexpr SampleTexture SampleTextures[] = {
    {"NULLTEX", 64, 64, SK_None, "placeholder for texture number 0"},
    {"BRICK1", 128, 128, SK_Brick, "red brick wall"},
    {"BRICK2", 64, 128, SK_Brick, "brown brick wall"},
    {"BRICKMOS", 128, 128, SK_Brick, "mossy old brick, for outdoor walls"},
    {"BRICKLIT", 128, 128, SK_Brick, "red brick with a lamp in the middle"},
    {"STONE1", 128, 128, SK_Stone, "grey cut stone blocks"},
    {"STONE2", 64, 128, SK_Stone, "rough dark rock face, for caves and cliffs"},
    {"MARBLE1", 128, 128, SK_Stone, "green marble panels with a border"},
    {"STONEGRN", 64, 128, SK_Stone, "green-grey stone blocks"},
    {"METAL1", 64, 128, SK_Metal, "riveted steel plates"},
    {"METAL2", 64, 128, SK_Metal, "rusted steel plates"},
    {"METALBIG", 128, 128, SK_Metal, "large brushed-metal panels"},
    {"WOOD1", 64, 128, SK_Wood, "vertical wooden planks"},
    {"WOOD2", 128, 128, SK_Wood, "framed wooden panelling"},
    {"TECH1", 128, 128, SK_Tech, "grey tech panels with seams and vents"},
    {"TECH2", 64, 128, SK_Tech, "blue-grey tech wall with a light stripe"},
    {"COMPUTE1", 128, 128, SK_Tech, "computer bank with screens and lamps"},
    {"COMPUTE2", 64, 64, SK_Tech, "small computer panel, for pillars and desks"},
    {"SUPPORT1", 16, 128, SK_Support, "vertical steel beam for corners"},
    {"SUPPORT2", 32, 128, SK_Support, "wooden post"},
    {"LITE1", 16, 128, SK_Light, "vertical light strip"},
    {"LITE2", 64, 16, SK_Light, "horizontal light band, for window sills and trims"},
    {"DOOR1", 128, 128, SK_Door, "large steel door (128 wide)"},
    {"DOOR2", 64, 128, SK_Door, "small steel door (64 wide)"},
    {"DOORRED", 128, 128, SK_Door, "door locked by the red key"},
    {"DOORBLU", 128, 128, SK_Door, "door locked by the blue key"},
    {"DOORYEL", 128, 128, SK_Door, "door locked by the yellow key"},
    {"EXITDOOR", 64, 128, SK_Door, "exit door with a lamp"},
    {"DOORTRAK", 8, 128, SK_DoorTrack, "door track for the jambs (unpeg lower)"},
    {"DOORSTOP", 8, 128, SK_DoorTrack, "plain steel door frame"},
    {"DOORRTRK", 8, 128, SK_DoorTrack, "red-striped track beside the red door"},
    {"DOORBTRK", 8, 128, SK_DoorTrack, "blue-striped track beside the blue door"},
    {"DOORYTRK", 8, 128, SK_DoorTrack, "yellow-striped track beside the yellow door"},
    {"STEP1", 64, 16, SK_Step, "metal stair riser (16 high)"},
    {"STEP2", 64, 8, SK_Step, "stone stair riser (8 high)"},
    {"SW1BRICK", 64, 128, SK_Switch, "brick wall switch, off"},
    {"SW2BRICK", 64, 128, SK_Switch, "brick wall switch, on"},
    {"SW1METAL", 64, 128, SK_Switch, "metal wall switch, off"},
    {"SW2METAL", 64, 128, SK_Switch, "metal wall switch, on"},
    {"SW1TECH", 64, 128, SK_Switch, "tech wall switch, off"},
    {"SW2TECH", 64, 128, SK_Switch, "tech wall switch, on"},
    {"SW1STONE", 64, 128, SK_Switch, "stone wall switch, off"},
    {"SW2STONE", 64, 128, SK_Switch, "stone wall switch, on"},
    {"SW1EXIT", 64, 128, SK_Switch, "exit switch, off"},
    {"SW2EXIT", 64, 128, SK_Switch, "exit switch, on"},
    {"WFALL1", 64, 128, SK_Animated, "waterfall, frame 1 of 4 (ANIMATED WFALL1..WFALL4)"},
    {"WFALL2", 64, 128, SK_Animated, "waterfall, frame 2"},
    {"WFALL3", 64, 128, SK_Animated, "waterfall, frame 3"},
    {"WFALL4", 64, 128, SK_Animated, "waterfall, frame 4"},
    {"FIREWAL1", 64, 128, SK_Animated, "wall of fire, frame 1 of 3 (ANIMATED FIREWAL1..FIREWAL3)"},
    {"FIREWAL2", 64, 128, SK_Animated, "wall of fire, frame 2"},
    {"FIREWAL3", 64, 128, SK_Animated, "wall of fire, frame 3"},
    {"BLINK1", 64, 64, SK_Animated, "blinking warning panel, frame 1 of 2 (ANIMATED BLINK1..BLINK2)"},
    {"BLINK2", 64, 64, SK_Animated, "blinking warning panel, frame 2"},
    {"GRATE1", 64, 128, SK_MidGrate, "see-through metal grille (middle texture)"},
    {"FENCE1", 64, 64, SK_MidGrate, "see-through wire fence (middle texture)"},
    {"EXITSIGN", 64, 16, SK_Sign, "lit EXIT sign above the exit door"},
    {"SKY1", 256, 128, SK_Sky, "sky: dusk over mountains"},
    {"SKY2", 256, 128, SK_Sky, "sky: night with stars and moon"},
    {"SKY3", 256, 128, SK_Sky, "sky: red clouds"},
    {"SKY4", 256, 128, SK_Sky, "sky: snowy winter evening"},
};

// Every flat, in F_START..F_END order. Flats are 64 x 64.
inline constexpr SampleFlat SampleFlats[] = {
    {"-NOFLAT-", SK_Floor, "fallback for unknown flat names"},
    {"FLOOR1", SK_Floor, "brown square floor tiles"},
    {"FLOOR2", SK_Floor, "grey checker tiles"},
    {"FLOOR3", SK_Floor, "wooden parquet"},
    {"FLOOR4", SK_Floor, "diamond-plate metal"},
    {"FLOOR5", SK_Floor, "blue tech floor with grid lines"},
    {"FLOOR7_2", SK_Floor, "dark blue-grey tiles (border around a small view)"},
    {"GRNROCK", SK_Floor, "green rock (border around a small view)"},
    {"RROCK", SK_Floor, "rough red-brown rock"},
    {"GRASS1", SK_Floor, "grass for outdoor areas"},
    {"DIRT1", SK_Floor, "packed dirt"},
    {"SNOW1", SK_Floor, "fresh snow for outdoor areas"},
    {"STEP1", SK_Floor, "top of a stair step (metal)"},
    {"STEPTOP", SK_Floor, "top of a stair step (stone)"},
    {"TLITE1", SK_Floor, "round light on a dark floor (teleporter pad)"},
    {"EXITPAD", SK_Floor, "exit pad with stripes"},
    {"CEIL1", SK_Ceiling, "grey ceiling panels"},
    {"CEIL2", SK_Ceiling, "wooden ceiling beams"},
    {"CEIL3", SK_Ceiling, "dark plaster ceiling"},
    {"CEILLITE", SK_Ceiling, "ceiling light panel"},
    {"CEILSTON", SK_Ceiling, "stone ceiling blocks"},
    {"DOORTOP", SK_Ceiling, "top and bottom of a door sector"},
    {"NUKAGE1", SK_Liquid, "green toxic slime, frame 1 of 3 (ANIMATED NUKAGE1..NUKAGE3)"},
    {"NUKAGE2", SK_Liquid, "green toxic slime, frame 2"},
    {"NUKAGE3", SK_Liquid, "green toxic slime, frame 3"},
    {"FWATER1", SK_Liquid, "water, frame 1 of 4 (ANIMATED FWATER1..FWATER4)"},
    {"FWATER2", SK_Liquid, "water, frame 2"},
    {"FWATER3", SK_Liquid, "water, frame 3"},
    {"FWATER4", SK_Liquid, "water, frame 4"},
    {"LAVA1", SK_Liquid, "lava, frame 1 of 4 (ANIMATED LAVA1..LAVA4)"},
    {"LAVA2", SK_Liquid, "lava, frame 2"},
    {"LAVA3", SK_Liquid, "lava, frame 3"},
    {"LAVA4", SK_Liquid, "lava, frame 4"},
    {"SLIME16", SK_Floor, "dark green slime rock (finale background)"},
    {"RROCK07", SK_Floor, "red rock (finale background)"},
    {"RROCK13", SK_Floor, "red rock (finale background)"},
    {"RROCK14", SK_Floor, "red rock (finale background)"},
    {"RROCK17", SK_Floor, "red rock (finale background)"},
    {"RROCK19", SK_Floor, "red rock (finale background)"},
    {"FLOOR4_8", SK_Floor, "grey tech floor (finale background)"},
    {"SFLR6_1", SK_Floor, "diamond plate (finale background)"},
    {"MFLR8_3", SK_Floor, "grey stone (finale background)"},
    {"MFLR8_4", SK_Floor, "grey stone (finale background)"},
    {"F_SKY1", SK_SkyFlat, "the sky flat: ceilings (and floors) with this flat show the sky"},
    {"F_SKY", SK_SkyFlat, "the sky flat of numeric-style MAPINFO files"},
};

// Compare it by content, with strcmp or std::string: equal literals need not share an address, so
// comparing the pointers proves nothing.
inline constexpr const char *SampleSkyFlat = "F_SKY1";

// Suggested defaults for map builders.
inline constexpr const char *SampleDefaultWall = "STONE1";
// Has to stay the name of a row in SampleFlats, otherwise a map using it would name a flat that
// the table lacks.
inline constexpr const char *SampleDefaultFloor = "FLOOR1";
// Looked up among the flats like the floor default, not among the wall textures.
inline constexpr const char *SampleDefaultCeiling = "CEIL1";
