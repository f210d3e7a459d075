// d_netcmd: the packed tic command, network commands (the make-tic buffers, measuring, reading,
// running), user and server information, chat and pings.
#pragma once
#include <cstddef>

#include "c_dispatch.h"
#include "m_bytes.h"
#include "m_types.h"

struct CVar;
struct Player;
struct TicCmd;

// Network-command codes. Each tic's list ends with NC_USERCMD and the packed command.
enum {
    NC_USERCMD = 1,
    NC_DEMOREPEAT = 2,  // demos only: the previous user command again (1 byte in demos)
    NC_EMPTY = 3,       // no action
    NC_MUSIC = 4,
    NC_PRINT = 5,
    NC_CENTERPRINT = 6,
    NC_DEMOEND = 7,  // demos only
    NC_USERINFO = 8,
    NC_SERVERINFO = 9,
    NC_GENERICCHEAT = 10,
    NC_GIVECHEAT = 11,
    NC_SAY = 12,
    NC_DEMOLEAVE = 13,  // demos only: 1 byte, the player who leaves
    NC_CHANGEMAP = 14,
    NC_SUICIDE = 15,
};

// Packed user command flags.
enum {
    UCMDF_BUTTONS = 0x01,
    UCMDF_PITCH = 0x02,
    UCMDF_YAW = 0x04,
    UCMDF_FORWARD = 0x08,
    UCMDF_SIDE = 0x10,
    UCMDF_UP = 0x20,
    UCMDF_IMPULSE = 0x40,
    UCMDF_MORE = 0x80,
    UCMDF_ROLL = 0x01,   // second flags byte
    UCMDF_EXTRA = 0x02,  // second flags byte
};
#define MAXPACKEDUSERCMD 16  // both flag bytes and every field

// Packing moves bytes 1..15 of the record (not the consistency); both return the bytes
// used. Unpacking clears those fields first; a short stream fails the reader.
int NC_PackUserCmd(const TicCmd *cmd, ByteWriter *stream);
int NC_UnpackUserCmd(TicCmd *cmd, ByteReader *stream);
void NC_PutUserCmd(const TicCmd *cmd, ByteWriter *stream);  // NC_USERCMD and the packed command

// The 12 local buffers (slot = make-tic mod 12) in which the console player's
// commands wait to be sent. Writes are dropped until NC_InitBuffers.
#define NC_INITIALBUFFERSIZE 256
void NC_InitBuffers();    // and from now on changes of shared cvars are sent (C_SetShareSink)
void NC_FreeBuffers();    // back to the state before NC_InitBuffers
void NC_ResetCommands();  // buffers freed, no commands kept or run, no user information sent
void NC_PutByte(int code);
void NC_PutString(const char *text);
void NC_StartMakeTic();  // after each built tic command
// The commands written for make-tic slot, and their length.
const byte *NC_SlotCommands(int slot, size_t *length);
size_t NC_BufferSize();

// Steps over count tics (consistency, commands up to NC_USERCMD, packed command)
// and returns the bytes stepped over; a tic cut short fails the reader.
size_t NC_SkipTics(ByteReader *stream, int count);
// Reads one tic of player: the consistency word into cmd, the tic's commands kept to
// run when the tic runs (NC_RunTicCommands with slot), the user command unpacked.
// Returns false, with nothing kept and cmd unchanged, when the tic is cut short.
bool NC_ReadTic(TicCmd *cmd, ByteReader *stream, int player, int slot);
// Runs the commands kept for player and slot, once; when a demo is being
// recorded, the bytes that ran are kept for it (NC_RanCommands).
void NC_RunTicCommands(int player, int slot);
const byte *NC_RanCommands(int player, size_t *length);
// Runs one command whose code was read from stream.
void NC_Execute(int code, ByteReader *stream, int player);

// User information.
void D_InitLocalUserInfo();
void D_PutUserInfo(int player, ByteWriter *stream);  // the "\key\value" text and its zero
// Applies a "\key\value" text read from stream (it must begin with a backslash).
void D_ApplyUserInfo(int player, ByteReader *stream, bool announce);
#define MAXINFODESCRIPTOR 256

// Times of the last two packets from each player (milliseconds), for "pings".
extern unsigned PacketTime[MAXPLAYERS][2];

// "pings".
extern const CommandDef NetCommands[];
