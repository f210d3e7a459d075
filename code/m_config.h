// m_config: the configuration file, the autoexec file and the command line's "+" commands.
#pragma once
#include <string>

// The version a configuration file is written as; older files are upgraded on loading.
#define CONFIG_VERSION "117.2"

extern bool ConfigLoaded;  // set once the configuration has been read; only then is it written

// Runs the command line's "+" commands: with onlySet only "+set" (at once),
// otherwise every other one through the command buffer.
void M_RunCommandLine(bool onlySet);

// The configuration file's name: -config, else the -cdrom one, else velka.cfg beside the program.
std::string M_ConfigFileName();
// The autoexec file's name: the -cdrom one, else the "autoexec" cvar.
std::string M_AutoexecFileName();

// At start-up, after every command is registered: the default bindings, "configver", the configuration and
// autoexec files, the upgrades of older files.
void M_LoadConfig();
// Writes every archived cvar, binding, double binding and alias (from the exit
// routines at every program end). The file is written under a temporary name
// and renamed over the old one only when it is complete.
void M_SaveConfig();
