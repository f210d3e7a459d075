// test_engine: starting the engine's modules from clean, as far as a test or benchmark needs them.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// What StartEngine starts, in this order; every part is optional.
struct EngineSetup {
    size_t zone = 8 << 20;                // bytes of zone heap
    std::vector<std::string> args = {};   // the command line after the program's name
    bool headless = false;                // as -headless: no window, audio or input device
    bool commands = false;                // the dispatcher's and the cvars' commands
    bool cvars = false;                   // the built-in cvars
    std::vector<std::string> files = {};  // data files, opened in order
    bool palette = false;                 // the game palette from PLAYPAL
    bool graphics = false;                // textures, flats and sprites for a level
    bool game = false;                    // the game and play modules (sprite definitions)
    bool levels = false;                  // the level records, recoverable errors caught, player 1 in
    int width = 0, height = 0;            // when set: a screen of that size and the renderer
    bool sprites = false;                 // the sprite definitions of every actor
    std::string map = {};                 // a map to open
};

// Returns every module to its state before start-up: nothing registered, loaded or
// allocated, no zone. The test main runs it before each test case.
void ResetEngine();

// ResetEngine, then the parts of setup. False when a part failed: a data file that
// could not be opened or a palette that could not be loaded.
bool StartEngine(const EngineSetup &setup);
