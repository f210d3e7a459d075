// m_config: the configuration file, the command line's "+" commands and screenshots.
#pragma once

// Runs the command line's "+" commands: with onlySet only "+set" (at once),
// otherwise every other one through the command buffer.
void M_RunCommandLine(bool onlySet);
