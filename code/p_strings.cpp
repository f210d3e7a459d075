// p_strings: the built-in message texts, addressed by index; patches find them by key or text.
#include "p_info.h"

// Holds the game's default wording in one table: menu prompts, pickup and key messages, level
// names, story texts, monster names and obituaries. A row's position is its index, and it also
// carries a key string beside the text, so the same row can be reached by number or by name. The
// code here is data alone, with no function to run. Each row starts with 0 and a null last field,
// so only the key and the text differ from row to row. The array is not const, so rows can be
// changed while the program runs.
MessageString MessageStrings[NUMMESSAGES] = {
    {0, "D_DEVSTR", "Useless mode ON.\n", nullptr},
    {0, "D_CDROM", "CD-ROM Version: QUIL00.cfg from c:\\velkadat\n", nullptr},
    {0, "PRESSKEY", "press a key.", nullptr},
    {0, "PRESSYN", "press y or n.", nullptr},
    {0, "QUITMSG", "are you sure you want to\nquit this great game?", nullptr},
    {0, "LOADNET", "you can't do load while in a net game!\n\npress a key.", nullptr},
    {0, "QLOADNET", "you can't quickload during a netgame!\n\npress a key.", nullptr},
    {0, "QSAVESPOT", "you haven't picked a quicksave slot yet!\n\npress a key.", nullptr},
    {0, "SAVEDEAD", "you can't save if you aren't playing!\n\npress a key.", nullptr},
    {0, "QSPROMPT", "quicksave over your game named\n\n'%s'?\n\npress y or n.", nullptr},
    {0, "QLPROMPT",
     "do you want to quickload the game named\n"
     "\n"
     "'%s'?\n"
     "\n"
     "press y or n.",
     nullptr},
    {0, "NEWGAME",
     "you can't start a new game\n"
     "while in a network game.\n"
     "\n"
     "press a key.",
     nullptr},
    {0, "NIGHTMARE",
     "are you sure? this skill level\n"
     "isn't even remotely fair.\n"
     "\n"
     "press y or n.",
     nullptr},
    {0, "SWSTRING",
     "this is the shareware version of krag.\n"
     "\n"
     "you need to order the entire trilogy.\n"
     "\n"
     "press a key.",
     nullptr},
    {0, "MSGOFF", "Messages OFF", nullptr},
    {0, "MSGON", "Messages ON", nullptr},
    {0, "NETEND", "you can't end a netgame!\n\npress a key.", nullptr},
    {0, "ENDGAME", "are you sure you want to end the game?\n\npress y or n.", nullptr},
    {0, "DOSY", "(press y to quit)", nullptr},
    {0, "EMPTYSTRING", "empty slot", nullptr},
    {0, "GOTARMOR", "Picked up the armor.", nullptr},
    {0, "GOTMEGA", "Picked up the MegaArmor!", nullptr},
    {0, "GOTHTHBONUS", "Picked up a health bonus.", nullptr},
    {0, "GOTARMBONUS", "Picked up an armor bonus.", nullptr},
    {0, "GOTSTIM", "Picked up a stimpack.", nullptr},
    {0, "GOTMEDINEED", "Picked up a medikit that you REALLY need!", nullptr},
    {0, "GOTMEDIKIT", "Picked up a medikit.", nullptr},
    {0, "GOTSUPER", "Supercharge!", nullptr},
    {0, "GOTBLUECARD", "Picked up a blue keycard.", nullptr},
    {0, "GOTYELWCARD", "Picked up a yellow keycard.", nullptr},
    {0, "GOTREDCARD", "Picked up a red keycard.", nullptr},
    {0, "GOTBLUESKUL", "Picked up a blue skull key.", nullptr},
    {0, "GOTYELWSKUL", "Picked up a yellow skull key.", nullptr},
    {0, "GOTREDSKUL", "Picked up a red skull key.", nullptr},
    {0, "GOTINVUL", "Invulnerability!", nullptr},
    {0, "GOTBERSERK", "Berserk!", nullptr},
    {0, "GOTINVIS", "Partial Invisibility", nullptr},
    {0, "GOTSUIT", "Radiation Shielding Suit", nullptr},
    {0, "GOTMAP", "Computer Area Map", nullptr},
    {0, "GOTVISOR", "Light Amplification Visor", nullptr},
    {0, "GOTMSPHERE", "MegaSphere!", nullptr},
    {0, "GOTCLIP", "Picked up a clip.", nullptr},
    {0, "GOTCLIPBOX", "Picked up a box of bullets.", nullptr},
    {0, "GOTROCKET", "Picked up a rocket.", nullptr},
    {0, "GOTROCKBOX", "Picked up a box of rockets.", nullptr},
    {0, "GOTCELL", "Picked up an energy cell.", nullptr},
    {0, "GOTCELLBOX", "Picked up an energy cell pack.", nullptr},
    {0, "GOTSHELLS", "Picked up 4 shotgun shells.", nullptr},
    {0, "GOTSHELLBOX", "Picked up a box of shotgun shells.", nullptr},
    {0, "GOTBACKPACK", "Picked up a backpack full of ammo!", nullptr},
    {0, "GOTBFG9000", "You got the BFG9000!  Oh, yes.", nullptr},
    {0, "GOTCHAINGUN", "You got the chaingun!", nullptr},
    {0, "GOTCHAINSAW", "A chainsaw!  Find some meat!", nullptr},
    {0, "GOTLAUNCHER", "You got the rocket launcher!", nullptr},
    {0, "GOTPLASMA", "You got the plasma gun!", nullptr},
    {0, "GOTSHOTGUN", "You got the shotgun!", nullptr},
    {0, "GOTSHOTGUN2", "You got the super shotgun!", nullptr},
    {0, "PD_BLUEO", "You need a blue key to activate this object", nullptr},
    {0, "PD_REDO", "You need a red key to activate this object", nullptr},
    {0, "PD_YELLOWO", "You need a yellow key to activate this object", nullptr},
    {0, "PD_BLUEK", "You need a blue key to open this door", nullptr},
    {0, "PD_REDK", "You need a red key to open this door", nullptr},
    {0, "PD_YELLOWK", "You need a yellow key to open this door", nullptr},
    {0, "GGSAVED", "game saved.", nullptr},
    {0, "HUSTR_MSGU", "[Message unsent]", nullptr},
    {0, "HUSTR_E1M1", "E1M1", nullptr},
    {0, "HUSTR_E1M2", "E1M2", nullptr},
    {0, "HUSTR_E1M3", "E1M3", nullptr},
    {0, "HUSTR_E1M4", "E1M4", nullptr},
    {0, "HUSTR_E1M5", "E1M5", nullptr},
    {0, "HUSTR_E1M6", "E1M6", nullptr},
    {0, "HUSTR_E1M7", "E1M7", nullptr},
    {0, "HUSTR_E1M8", "E1M8", nullptr},
    {0, "HUSTR_E1M9", "E1M9", nullptr},
    {0, "HUSTR_E2M1", "E2M1", nullptr},
    {0, "HUSTR_E2M2", "E2M2", nullptr},
    {0, "HUSTR_E2M3", "E2M3", nullptr},
    {0, "HUSTR_E2M4", "E2M4", nullptr},
    {0, "HUSTR_E2M5", "E2M5", nullptr},
    {0, "HUSTR_E2M6", "E2M6", nullptr},
    {0, "HUSTR_E2M7", "E2M7", nullptr},
    {0, "HUSTR_E2M8", "E2M8", nullptr},
    {0, "HUSTR_E2M9", "E2M9", nullptr},
    {0, "HUSTR_E3M1", "E3M1", nullptr},
    {0, "HUSTR_E3M2", "E3M2", nullptr},
    {0, "HUSTR_E3M3", "E3M3", nullptr},
    {0, "HUSTR_E3M4", "E3M4", nullptr},
    {0, "HUSTR_E3M5", "E3M5", nullptr},
    {0, "HUSTR_E3M6", "E3M6", nullptr},
    {0, "HUSTR_E3M7", "E3M7", nullptr},
    {0, "HUSTR_E3M8", "E3M8", nullptr},
    {0, "HUSTR_E3M9", "E3M9", nullptr},
    {0, "HUSTR_E4M1", "E4M1", nullptr},
    {0, "HUSTR_E4M2", "E4M2", nullptr},
    {0, "HUSTR_E4M3", "E4M3", nullptr},
    {0, "HUSTR_E4M4", "E4M4", nullptr},
    {0, "HUSTR_E4M5", "E4M5", nullptr},
    {0, "HUSTR_E4M6", "E4M6", nullptr},
    {0, "HUSTR_E4M7", "E4M7", nullptr},
    {0, "HUSTR_E4M8", "E4M8", nullptr},
    {0, "HUSTR_E4M9", "E4M9", nullptr},
    {0, "HUSTR_1", "level 1", nullptr},
    {0, "HUSTR_2", "level 2", nullptr},
    {0, "HUSTR_3", "level 3", nullptr},
    {0, "HUSTR_4", "level 4", nullptr},
    {0, "HUSTR_5", "level 5", nullptr},
    {0, "HUSTR_6", "level 6", nullptr},
    {0, "HUSTR_7", "level 7", nullptr},
    {0, "HUSTR_8", "level 8", nullptr},
    {0, "HUSTR_9", "level 9", nullptr},
    {0, "HUSTR_10", "level 10", nullptr},
    {0, "HUSTR_11", "level 11", nullptr},
    {0, "HUSTR_12", "level 12", nullptr},
    {0, "HUSTR_13", "level 13", nullptr},
    {0, "HUSTR_14", "level 14", nullptr},
    {0, "HUSTR_15", "level 15", nullptr},
    {0, "HUSTR_16", "level 16", nullptr},
    {0, "HUSTR_17", "level 17", nullptr},
    {0, "HUSTR_18", "level 18", nullptr},
    {0, "HUSTR_19", "level 19", nullptr},
    {0, "HUSTR_20", "level 20", nullptr},
    {0, "HUSTR_21", "level 21", nullptr},
    {0, "HUSTR_22", "level 22", nullptr},
    {0, "HUSTR_23", "level 23", nullptr},
    {0, "HUSTR_24", "level 24", nullptr},
    {0, "HUSTR_25", "level 25", nullptr},
    {0, "HUSTR_26", "level 26", nullptr},
    {0, "HUSTR_27", "level 27", nullptr},
    {0, "HUSTR_28", "level 28", nullptr},
    {0, "HUSTR_29", "level 29", nullptr},
    {0, "HUSTR_30", "level 30", nullptr},
    {0, "HUSTR_31", "level 31", nullptr},
    {0, "HUSTR_32", "level 32", nullptr},
    {0, "YHUSTR_1", "level 1", nullptr},
    {0, "YHUSTR_2", "level 2", nullptr},
    {0, "YHUSTR_3", "level 3", nullptr},
    {0, "YHUSTR_4", "level 4", nullptr},
    {0, "YHUSTR_5", "level 5", nullptr},
    {0, "YHUSTR_6", "level 6", nullptr},
    {0, "YHUSTR_7", "level 7", nullptr},
    {0, "YHUSTR_8", "level 8", nullptr},
    {0, "YHUSTR_9", "level 9", nullptr},
    {0, "YHUSTR_10", "level 10", nullptr},
    {0, "YHUSTR_11", "level 11", nullptr},
    {0, "YHUSTR_12", "level 12", nullptr},
    {0, "YHUSTR_13", "level 13", nullptr},
    {0, "YHUSTR_14", "level 14", nullptr},
    {0, "YHUSTR_15", "level 15", nullptr},
    {0, "YHUSTR_16", "level 16", nullptr},
    {0, "YHUSTR_17", "level 17", nullptr},
    {0, "YHUSTR_18", "level 18", nullptr},
    {0, "YHUSTR_19", "level 19", nullptr},
    {0, "YHUSTR_20", "level 20", nullptr},
    {0, "YHUSTR_21", "level 21", nullptr},
    {0, "YHUSTR_22", "level 22", nullptr},
    {0, "YHUSTR_23", "level 23", nullptr},
    {0, "YHUSTR_24", "level 24", nullptr},
    {0, "YHUSTR_25", "level 25", nullptr},
    {0, "YHUSTR_26", "level 26", nullptr},
    {0, "YHUSTR_27", "level 27", nullptr},
    {0, "YHUSTR_28", "level 28", nullptr},
    {0, "YHUSTR_29", "level 29", nullptr},
    {0, "YHUSTR_30", "level 30", nullptr},
    {0, "YHUSTR_31", "level 31", nullptr},
    {0, "YHUSTR_32", "level 32", nullptr},
    {0, "XHUSTR_1", "level 1", nullptr},
    {0, "XHUSTR_2", "level 2", nullptr},
    {0, "XHUSTR_3", "level 3", nullptr},
    {0, "XHUSTR_4", "level 4", nullptr},
    {0, "XHUSTR_5", "level 5", nullptr},
    {0, "XHUSTR_6", "level 6", nullptr},
    {0, "XHUSTR_7", "level 7", nullptr},
    {0, "XHUSTR_8", "level 8", nullptr},
    {0, "XHUSTR_9", "level 9", nullptr},
    {0, "XHUSTR_10", "level 10", nullptr},
    {0, "XHUSTR_11", "level 11", nullptr},
    {0, "XHUSTR_12", "level 12", nullptr},
    {0, "XHUSTR_13", "level 13", nullptr},
    {0, "XHUSTR_14", "level 14", nullptr},
    {0, "XHUSTR_15", "level 15", nullptr},
    {0, "XHUSTR_16", "level 16", nullptr},
    {0, "XHUSTR_17", "level 17", nullptr},
    {0, "XHUSTR_18", "level 18", nullptr},
    {0, "XHUSTR_19", "level 19", nullptr},
    {0, "XHUSTR_20", "level 20", nullptr},
    {0, "XHUSTR_21", "level 21", nullptr},
    {0, "XHUSTR_22", "level 22", nullptr},
    {0, "XHUSTR_23", "level 23", nullptr},
    {0, "XHUSTR_24", "level 24", nullptr},
    {0, "XHUSTR_25", "level 25", nullptr},
    {0, "XHUSTR_26", "level 26", nullptr},
    {0, "XHUSTR_27", "level 27", nullptr},
    {0, "XHUSTR_28", "level 28", nullptr},
    {0, "XHUSTR_29", "level 29", nullptr},
    {0, "XHUSTR_30", "level 30", nullptr},
    {0, "XHUSTR_31", "level 31", nullptr},
    {0, "XHUSTR_32", "level 32", nullptr},
    {0, "HUSTR_TALKTOSELF1", "You mumble to yourself", nullptr},
    {0, "HUSTR_TALKTOSELF2", "Who's there?", nullptr},
    {0, "HUSTR_TALKTOSELF3", "You scare yourself", nullptr},
    {0, "HUSTR_TALKTOSELF4", "You start to rave", nullptr},
    {0, "HUSTR_TALKTOSELF5", "You've lost it...", nullptr},
    {0, "HUSTR_MESSAGESENT", "[Message Sent]", nullptr},
    {0, "AMSTR_FOLLOWON", "Follow Mode ON", nullptr},
    {0, "AMSTR_FOLLOWOFF", "Follow Mode OFF", nullptr},
    {0, "AMSTR_GRIDON", "Grid ON", nullptr},
    {0, "AMSTR_GRIDOFF", "Grid OFF", nullptr},
    {0, "AMSTR_MARKEDSPOT", "Marked Spot", nullptr},
    {0, "AMSTR_MARKSCLEARED", "All Marks Cleared", nullptr},
    {0, "STSTR_MUS", "Music Change", nullptr},
    {0, "STSTR_NOMUS", "IMPOSSIBLE SELECTION", nullptr},
    {0, "STSTR_DQDON", "Degreelessness Mode On", nullptr},
    {0, "STSTR_DQDOFF", "Degreelessness Mode Off", nullptr},
    {0, "STSTR_KFAADDED", "Very Happy Ammo Added", nullptr},
    {0, "STSTR_FAADDED", "Ammo (no keys) Added", nullptr},
    {0, "STSTR_NCON", "No Clipping Mode ON", nullptr},
    {0, "STSTR_NCOFF", "No Clipping Mode OFF", nullptr},
    {0, "STSTR_BEHOLD", "inVuln, Str, Inviso, Rad, Allmap, or Lite-amp", nullptr},
    {0, "STSTR_BEHOLDX", "Power-up Toggled", nullptr},
    {0, "STSTR_CHOPPERS", "... doesn't suck - GM", nullptr},
    {0, "STSTR_CLEV", "Changing Level...", nullptr},
    {0, "E1TEXT",
     "The base on the first moon is quiet\n"
     "at last. The last of the invaders\n"
     "lies still on the hangar floor, and\n"
     "the snow drifts in through the\n"
     "broken doors.\n"
     "\n"
     "But the gate at the heart of the base\n"
     "still hums. Something on the other\n"
     "side wants you to follow.\n"
     "\n"
     "You step through.",
     nullptr},
    {0, "E2TEXT",
     "The second moon is taken back, room\n"
     "by room. From its highest tower you\n"
     "see where it has gone: not into orbit\n"
     "but down, into a country of fire that\n"
     "no map has ever shown.\n"
     "\n"
     "There is only one way home now, and\n"
     "it runs straight through that fire.",
     nullptr},
    {0, "E3TEXT",
     "The great beast that ruled this place\n"
     "is ash. Its halls fall silent, and\n"
     "far above, a door of light opens back\n"
     "to the world you left.\n"
     "\n"
     "You climb towards it, tired and\n"
     "still armed. Home will look different\n"
     "after everything you have seen.",
     nullptr},
    {0, "E4TEXT",
     "The last of them has fallen. No more\n"
     "gates open, no more voices call from\n"
     "below. The winter sky above the city\n"
     "is clear for the first time in months.\n"
     "\n"
     "Somewhere a bell rings. You put the\n"
     "weapon down and listen.",
     nullptr},
    {0, "C1TEXT",
     "You have fought your way out of the\n"
     "ruined starport. The streets outside\n"
     "are no safer: the invaders hold the\n"
     "whole city now.\n"
     "\n"
     "The survivors are gathering at the\n"
     "launch field. They need someone to\n"
     "clear the way. That someone is you.",
     nullptr},
    {0, "C2TEXT",
     "You reach the launch field in time.\n"
     "One by one the ships rise into the\n"
     "falling snow, carrying the last people\n"
     "of the city away from the invasion.\n"
     "\n"
     "You stay behind. The invaders came\n"
     "from somewhere, and that somewhere is\n"
     "close. Time to find it.",
     nullptr},
    {0, "C3TEXT",
     "The trail leads into the old town, to\n"
     "a ruin that was once a cathedral. The\n"
     "air is thick with heat and the walls\n"
     "breathe.\n"
     "\n"
     "The source of the invasion is here,\n"
     "beneath your feet. You load your\n"
     "weapons and go down.",
     nullptr},
    {0, "C4TEXT",
     "The towering face of the beast falls\n"
     "apart in fire and thunder. The gate\n"
     "it guarded collapses into itself,\n"
     "and the ground stops shaking.\n"
     "\n"
     "It is over. You walk out into a quiet\n"
     "morning, the first snow of a new year\n"
     "settling on your armour.",
     nullptr},
    {0, "C5TEXT",
     "You have found a hidden passage, far\n"
     "from any path the invaders use.\n"
     "It leads somewhere strange and old.\n"
     "\n"
     "Whatever waits at the end, it was not\n"
     "meant to be found. All the more reason\n"
     "to go on.",
     nullptr},
    {0, "C6TEXT",
     "The passage goes deeper still, to a\n"
     "place even stranger than the last.\n"
     "The invaders avoid it.\n"
     "\n"
     "You do not.",
     nullptr},
    {0, "Y1TEXT",
     "The first laboratory is yours again.\n"
     "Behind you the gate generator lies in\n"
     "pieces, but the signal it carried has\n"
     "already gone out.\n"
     "\n"
     "Further in, something has answered.",
     nullptr},
    {0, "Y2TEXT",
     "The answer was an army. You met it at\n"
     "the gate and it did not get through.\n"
     "\n"
     "The road ahead leads down into the\n"
     "dark, where the army came from.",
     nullptr},
    {0, "Y3TEXT",
     "The dark gives way to fire, and the\n"
     "fire to a fortress of bone and iron.\n"
     "Its master waits behind the walls.\n"
     "\n"
     "You have come too far to knock.",
     nullptr},
    {0, "Y4TEXT",
     "The master of the fortress is dead\n"
     "and its gates are open. The way back\n"
     "to the world lies before you, cold and\n"
     "clear.\n"
     "\n"
     "You leave the fire behind for good.",
     nullptr},
    {0, "Y5TEXT",
     "A hidden door, a cold wind, and a\n"
     "place that should not exist. You go\n"
     "in anyway.",
     nullptr},
    {0, "Y6TEXT",
     "Stranger still. Whatever built this\n"
     "place is long gone. Its guardians\n"
     "are not.",
     nullptr},
    {0, "X1TEXT",
     "The research station is silent. The\n"
     "scientists who opened the gate are\n"
     "gone, and the gate is still open.\n"
     "\n"
     "The only way to close it is from the\n"
     "other side.",
     nullptr},
    {0, "X2TEXT",
     "The other side is a wasteland of\n"
     "machines and fire. The gate's power\n"
     "comes from somewhere ahead.\n"
     "\n"
     "Follow the cables.",
     nullptr},
    {0, "X3TEXT",
     "The cables end in a great engine\n"
     "built into a mountain. It feeds every\n"
     "gate the invaders have opened.\n"
     "\n"
     "It is time to switch it off.",
     nullptr},
    {0, "X4TEXT",
     "The engine is dead and the gates fall\n"
     "dark one after another. The last of\n"
     "them carries you home through a\n"
     "storm of light.\n"
     "\n"
     "The snow outside has never looked so\n"
     "good.",
     nullptr},
    {0, "X5TEXT",
     "You have found a way into a place the\n"
     "invaders keep to themselves.\n"
     "\n"
     "You are not invited. You go anyway.",
     nullptr},
    {0, "X6TEXT", "The secret goes deeper. So do you.", nullptr},
    {0, "CC_ZOMBIE", "ZOMBIEMAN", nullptr},
    {0, "CC_SHOTGUN", "SHOTGUN GUY", nullptr},
    {0, "CC_HEAVY", "HEAVY WEAPON DUDE", nullptr},
    {0, "CC_IMP", "IMP", nullptr},
    {0, "CC_DEMON", "DEMON", nullptr},
    {0, "CC_LOST", "LOST SOUL", nullptr},
    {0, "CC_CACO", "CACODEMON", nullptr},
    {0, "CC_HELL", "HELL KNIGHT", nullptr},
    {0, "CC_BARON", "BARON OF HELL", nullptr},
    {0, "CC_ARACH", "ARACHNOTRON", nullptr},
    {0, "CC_PAIN", "PAIN ELEMENTAL", nullptr},
    {0, "CC_REVEN", "REVENANT", nullptr},
    {0, "CC_MANCU", "MANCUBUS", nullptr},
    {0, "CC_ARCH", "ARCH-VILE", nullptr},
    {0, "CC_SPIDER", "THE SPIDER MASTERMIND", nullptr},
    {0, "CC_CYBER", "THE CYBERDEMON", nullptr},
    {0, "CC_HERO", "OUR HERO", nullptr},
    {0, "PD_BLUEC", "You need a blue card to open this door", nullptr},
    {0, "PD_REDC", "You need a red card to open this door", nullptr},
    {0, "PD_YELLOWC", "You need a yellow card to open this door", nullptr},
    {0, "PD_BLUES", "You need a blue skull to open this door", nullptr},
    {0, "PD_REDS", "You need a red skull to open this door", nullptr},
    {0, "PD_YELLOWS", "You need a yellow skull to open this door", nullptr},
    {0, "PD_ANY", "Any key will open this door", nullptr},
    {0, "PD_ALL3", "You need all three keys to open this door", nullptr},
    {0, "PD_ALL6", "You need all six keys to open this door", nullptr},
    {0, "OB_SUICIDE", "suicides", nullptr},
    {0, "OB_FALLING", "fell too far", nullptr},
    {0, "OB_CRUSH", "was squished", nullptr},
    {0, "OB_EXIT", "tried to leave", nullptr},
    {0, "OB_WATER", "can't swim", nullptr},
    {0, "OB_SLIME", "mutated", nullptr},
    {0, "OB_LAVA", "melted", nullptr},
    {0, "OB_BARREL", "went boom", nullptr},
    {0, "OB_SPLASH", "stood in the wrong spot", nullptr},
    {0, "OB_R_SPLASH", "should have stood back", nullptr},
    {0, "OB_ROCKET", "should have stood back", nullptr},
    {0, "OB_KILLEDSELF", "killed %hself", nullptr},
    {0, "OB_STEALTHBABY", "thought %g saw an arachnotron", nullptr},
    {0, "OB_STEALTHVILE", "thought %g saw an archvile", nullptr},
    {0, "OB_STEALTHBARON", "thought %g saw a Baron of Hell", nullptr},
    {0, "OB_STEALTHCACO", "thought %g saw a cacodemon", nullptr},
    {0, "OB_STEALTHCHAINGUY", "thought %g saw a chaingunner", nullptr},
    {0, "OB_STEALTHDEMON", "thought %g saw a demon", nullptr},
    {0, "OB_STEALTHKNIGHT", "thought %g saw a Hell Knight", nullptr},
    {0, "OB_STEALTHIMP", "thought %g saw an imp", nullptr},
    {0, "OB_STEALTHFATSO", "thought %g saw a mancubus", nullptr},
    {0, "OB_STEALTHUNDEAD", "thought %g saw a revenant", nullptr},
    {0, "OB_STEALTHSHOTGUY", "thought %g saw a sargeant", nullptr},
    {0, "OB_STEALTHZOMBIE", "thought %g saw a zombieman", nullptr},
    {0, "OB_UNDEADHIT", "was punched by a revenant", nullptr},
    {0, "OB_IMPHIT", "was KO'ed by an imp", nullptr},
    {0, "OB_CACOHIT", "got too close to a cacodemon", nullptr},
    {0, "OB_DEMONHIT", "was bit by a demon", nullptr},
    {0, "OB_SPECTREHIT", "was eaten by a spectre", nullptr},
    {0, "OB_BARONHIT", "was ripped open by a Baron of Hell", nullptr},
    {0, "OB_KNIGHTHIT", "was gutted by a Hell Knight", nullptr},
    {0, "OB_ZOMBIE", "was killed by a zombieman", nullptr},
    {0, "OB_SHOTGUY", "was shot by a sargeant", nullptr},
    {0, "OB_VILE", "was incinerated by an archvile", nullptr},
    {0, "OB_UNDEAD", "couldn't evade a revevant's fireball", nullptr},
    {0, "OB_FATSO", "was squashed by a mancubus", nullptr},
    {0, "OB_CHAINGUY", "was perforated by a chaingunner", nullptr},
    {0, "OB_SKULL", "was spooked by a lost soul", nullptr},
    {0, "OB_IMP", "was burned by an imp", nullptr},
    {0, "OB_CACO", "was smitten by a cacodemon", nullptr},
    {0, "OB_BARON", "was bruised by a Baron of Hell", nullptr},
    {0, "OB_KNIGHT", "was splayed by a Hell Knight", nullptr},
    {0, "OB_SPIDER", "stood in awe of the spider demon", nullptr},
    {0, "OB_BABY", "let an arachnotron get %h", nullptr},
    {0, "OB_CYBORG", "was splattered by a cyberdemon", nullptr},
    {0, "OB_KESTOR", "met a Nazi", nullptr},
    {0, "OB_MPFIST", "chewed on %s's fist", nullptr},
    {0, "OB_MPCHAINSAW", "was mowed over by %s's chainsaw", nullptr},
    {0, "OB_MPPISTOL", "was tickled by %s's pea shooter", nullptr},
    {0, "OB_MPSHOTGUN", "chewed on %s's boomstick", nullptr},
    {0, "OB_MPSSHOTGUN", "was splattered by %s's super shotgun", nullptr},
    {0, "OB_MPCHAINGUN", "was mowed down by %s's chaingun", nullptr},
    {0, "OB_MPROCKET", "rode %s's rocket", nullptr},
    {0, "OB_MPR_SPLASH", "almost dodged %s's rocket", nullptr},
    {0, "OB_MPPLASMARIFLE", "was melted by %s's plasma gun", nullptr},
    {0, "OB_MPBFG_BOOM", "was splintered by %s's BFG", nullptr},
    {0, "OB_MPBFG_SPLASH", "couldn't hide from %s's BFG", nullptr},
    {0, "OB_MPTELEFRAG", "was telefragged by %s", nullptr},
    {0, "OB_DEFAULT", "died", nullptr},
    {0, "OB_FRIENDLY1", "mows down a teammate", nullptr},
    {0, "OB_FRIENDLY2", "checks %p glasses", nullptr},
    {0, "OB_FRIENDLY3", "gets a frag for the other team", nullptr},
    {0, "OB_FRIENDLY4", "loses another friend", nullptr},
    {0, "OB_RAILGUN", "was railed by %s", nullptr},
    {0, "SAVEGAMENAME", "quilsv", nullptr},
    {0, "STARTUP1", "", nullptr},
    {0, "STARTUP2", "", nullptr},
    {0, "STARTUP3", "", nullptr},
    {0, "STARTUP4", "", nullptr},
    {0, "STARTUP5", "", nullptr},
};
