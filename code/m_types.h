// m_types: the basic types every module shares (bytes, fixed point, angles, events).
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint8_t byte;

// 16.16 fixed point: one map unit is FRACUNIT.
typedef int32_t Fixed;
#define FRACBITS 16
#define FRACUNIT (1 << FRACBITS)

// Binary angle: a full turn is 2^32, 0 points east, counter-clockwise.
typedef uint32_t Angle;
#define ANG45 0x20000000u
#define ANG90 0x40000000u
#define ANG180 0x80000000u
#define ANG270 0xc0000000u

// Input event: type 0 key down, 1 key up, 2 mouse motion, 3 joystick.
enum { EV_KEYDOWN = 0, EV_KEYUP = 1, EV_MOUSE = 2, EV_JOYSTICK = 3 };
struct Event {
    int32_t type;
    int32_t data1;  // key code
    int32_t data2;  // character or motion
    int32_t data3;
};

#define MAXPLAYERS 8

#if defined(__GNUC__)
#define PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#define NORETURN __attribute__((noreturn))
#else
#define PRINTF_LIKE(f, a)
#define NORETURN
#endif
