// The whole run that the console-run tests watch: its folder's contents
// and the rows it leaves on the screen.
#pragma once

#include <string>
#include <vector>

#include "brax_folder.h"
#include "support/scratch_folder.h"

namespace consolerun {

inline const std::string kBorder =
    "+ - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - +";

// Slot 1 resolves a day number and is converted, slot 2 is missing.
inline void prepareRun(const BraxFolder& folder) {
  testsupport::writeWholeFile(folder.file("BRAX.CFG"),
                              "NODELIST3D_1 pnt24.999\r\nNODELIST4D_1 out.lst\r\nZONE_1 2\r\n"
                              "NODELIST3D_2 gone.lst\r\nNODELIST4D_2 out2.lst\r\n");
  std::string list = "Host,1,2:250/300,\r\n";
  for (int point = 1; point <= 400; ++point) {
    list.append(",").append(std::to_string(point)).append(",Point,Bonn,Sysop,-Unpublished-,300,\r\n");
  }
  testsupport::writeWholeFile(folder.file("pnt24.123"), list);
}

// The rows the run leaves, top to bottom, up to its last text.
inline const std::vector<std::string> kScreen = {
    "",
    kBorder,
    "| | BRAX:     Quorvatel v0.16-Win32 vom 30.09.2002        | |",
    "| | Wandelt FidoNet-Punktlisten vom 3D-Format (Fakenet) in das 4D-Format.   | |",
    kBorder,
    "| | Einstellungen: BRAX.CFG beim Programm oder systemweit (brax --help).    | |",
    "| | Freie Software (FREEWARE), ohne jede Gewaehrleistung.                   | |",
    kBorder,
    "  > Multitasker: Windows 9x/NT/2k/XP",
    "  > lese Konfiguration [***........]",
    "  * Datei #1 PNT24.123 zu 100.0% bearbeitet.",
    "  ? Datei #2 GONE.LST nicht gefunden.",
    "  > Programm beendet.",
};

}  // namespace consolerun
