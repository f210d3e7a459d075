// mini_game: a small base data file and compiled maps, for tests and benchmarks that load levels.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "wad_writer.h"

// The lumps a level needs: PLAYPAL, COLORMAP, flats FLOOR1, CEIL1, F_SKY1 and
// -NOFLAT-, textures WALL1, DOOR1 (64x128) and SKYTALL (64x256) through PNAMES and TEXTURE1, and one-picture
// sprites PLAY, TROO, SHOT, NUX1 and BON1.
void AddMiniBaseLumps(WadWriter &wad);

// Compiles a map source in the map tools' text format into its lumps. A source that
// does not compile adds nothing, prints the message and gives false.
bool AddCompiledMap(WadWriter &wad, const std::string &source, std::string *error = nullptr);

// Writes an IWAD of the base lumps and the given maps to dir + name, after edit (if any) has
// changed or added lumps; returns its path, or "" when a map did not compile or the file
// could not be written.
std::string WriteMiniGame(const std::string &dir, const std::vector<std::string> &mapsources,
                          const std::string &name = "mini.wad",
                          const std::function<void(WadWriter &)> &edit = {});
