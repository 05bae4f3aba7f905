// The run both fault sweeps repeat, on Linux and brax.exe under Wine: two
// lists, the first found as the newest of a ".999" name (an older day lies
// beside it), the second's old output replaced, and a log with an earlier
// entry.
#pragma once

#include <string>

#include "point_lists.h"

namespace testsupport::sweeprun {

inline const std::string kConfig =
    "NODELIST3D_1 pnt24.999\r\nNODELIST4D_1 out1.lst\r\nZONE_1 DETECT\r\nCOMMENTS_1 YES\r\n"
    "NODELIST3D_2 in2.lst\r\nNODELIST4D_2 out2.lst\r\nZONE_2 2\r\n"
    "LOGFILE brax.log\r\n";
inline const std::string kList1 = smallList(1, 40);
inline const std::string kList2 = smallList(2, 60);
inline const std::string kOlderDay = smallList(5, 3);
inline const std::string kEarlierLog = "\r\n> 01 Jan 00:00:00 BRAX an earlier run\r\n";
inline const std::string kOldOutput2 = "Boss,2:24/99\r\n\x1A";

}  // namespace testsupport::sweeprun
