// g_save: savegames and hub snapshots; none: no file is written or read and no level is kept.
#include "g_save.h"

#include <cstdio>
#include <string>

#include "i_system.h"
#include "m_argv.h"
#include "p_info.h"

const char *G_SaveFileName(int slot) {
    static std::string name;
    std::string dir =
        M_FindArg("-cdrom") ? std::string(I_UserDataDirectory()) + "velkadat/" : I_UserFilesDirectory();
    name = dir + P_Message(MSG_SAVEGAMENAME) + std::to_string(slot) + ".zds";
    return name.c_str();
}

void G_RequestSave(int, const char *) {}
void G_RequestLoad(const char *) {}
void G_WriteSave() {}
void G_ReadSave() {}
void G_StoreLevelState() {}
void G_RestoreLevelState(bool) {}
void G_DropLevelStates() {}
