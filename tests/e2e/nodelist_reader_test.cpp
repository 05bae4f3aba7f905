// brax's 4D lists as a FidoNet program reads them: the nodelist indexer and
// lookup of Debian's ifcico package take a list that the real brax
// converted as a secondary nodelist, and every point must answer under its
// own boss with its own name. A Boss record that names no node would make
// the reader file the points after it under the boss before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "brax_folder.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"
#include "support/set_up_or_fail.h"

namespace {

const char kIfindex[] = "/usr/lib/ifmail/ifindex";
const char kNlookup[] = "/usr/lib/ifmail/nlookup";

// Host records of every kind: an address in field 3 (with zone, without
// zone and with a point suffix, no closing comma), a name or nothing in
// field 3 with the boss in a UBOSS: flag (last part, any letter case, after
// a flag that names no node), and one that names no node at all. The points
// are plain entries: ifcico files a Pvt or Hold entry after a Boss record
// as a node of the boss's net.
const std::string kList3d =
    ";A brax reader test\r\n"
    "Host,24406,2:2457/300,Bonn,Boss_Eins,-Unpublished-,300,CM\r\n"
    ",1,Anna,Bonn,Anna_Punkt,-Unpublished-,300,\r\n"
    ",2,Bernd,Koeln,Bernd_Punkt,-Unpublished-,300,\r\n"
    "Host,24407,2457/301.0,Siegburg,Boss_Zwei,-Unpublished-,300\r\n"
    ",1,Clara,Siegburg,Clara_Punkt,-Unpublished-,300,\r\n"
    "Host,17010,NightCall,Moisburg,Boss_Drei,-Unpublished-,9600,V34,UBOSS:237/10\r\n"
    ",1,Dieter,Moisburg,Dieter_Punkt,-Unpublished-,9600,\r\n"
    ",2,Erika,Buchholz,Erika_Punkt,-Unpublished-,9600,\r\n"
    "host,17011,Nachteule,Hamburg,Boss_Vier,-Unpublished-,9600,uboss:2:237/11.0,XA,\r\n"
    ",1,Frank,Hamburg,Frank_Punkt,-Unpublished-,9600,\r\n"
    "Host,17012,Eule,Kiel,Boss_Fuenf,-Unpublished-,9600,UBOSS:Eule,UBoss:237/12,CM,\r\n"
    ",1,Gerd,Kiel,Gerd_Punkt,-Unpublished-,9600,\r\n"
    "Host,17013,,Bremen,Boss_Sechs,-Unpublished-,9600,UBOSS:237/13,\r\n"
    ",1,Hanna,Bremen,Hanna_Punkt,-Unpublished-,9600,\r\n"
    "Host,17014,Niemand,Berlin,Boss_Sieben,-Unpublished-,9600,CM,\r\n"
    ",1,Ida,Berlin,Ida_Punkt,-Unpublished-,9600,\r\n"
    "\x1A";

struct Lookup {
  const char* address;
  const char* name;
};

const Lookup kLookups[] = {
    {"2:2457/300.1", "Anna"},
    {"2:2457/300.2", "Bernd"},
    {"2:2457/301.1", "Clara"},
    {"2:237/10.1", "Dieter"},
    {"2:237/10.2", "Erika"},
    {"2:237/11.1", "Frank"},
    {"2:237/12.1", "Gerd"},
    {"2:237/13.1", "Hanna"},
    // The Host record that names no node stays a fake net, as the reader
    // reads any 3D list: its entries are nodes of net 17014.
    {"2:17014/1", "Ida"},
};

// The value of the "Name: " line of nlookup -v; "<none>" when there is none.
std::string nameLine(const std::string& out) {
  const std::string lines = "\n" + out;
  const std::string label = "\nName: ";
  std::size_t at = lines.find(label);
  if (at == std::string::npos) return "<none>";
  at += label.size();
  return lines.substr(at, lines.find('\n', at) - at);
}

TEST(NodelistReader, EveryPointAnswersUnderItsOwnBoss) {
  if (access(kIfindex, X_OK) != 0 || access(kNlookup, X_OK) != 0) {
    BRAX_CANNOT_SET_UP("ifcico is not installed (" << kIfindex << ", " << kNlookup << ")");
  }
  BraxFolder folder;
  testsupport::writeWholeFile(folder / "BRAX.CFG",
                              "NODELIST3D_1 points.3d\nNODELIST4D_1 POINTS.4D\nZONE_1 2\nCOMMENTS_1 YES\n");
  testsupport::writeWholeFile(folder / "points.3d", kList3d);
  testsupport::ProcessResult brax = folder.run();
  ASSERT_EQ(brax.status, 0) << brax.out << brax.err;
  ASSERT_TRUE(std::filesystem::exists(folder / "POINTS.4D"));

  // ifcico's configuration, named with -I: it wants a log, an inbound and
  // an outbound. The primary nodelist gives zone 2; the point list is a
  // secondary one, found in the primary's folder.
  testsupport::writeWholeFile(folder / "nodelist",
                              "Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,\r\n\x1A");
  std::filesystem::create_directory(folder / "inbound");
  std::filesystem::create_directory(folder / "outbound");
  std::string settings;
  settings += "logfile " + (folder / "iflog") + "\n";
  settings += "debugfile " + (folder / "ifdebug") + "\n";
  settings += "address 2:999/999\n";
  settings += "inbound " + (folder / "inbound") + "\n";
  settings += "outbound " + (folder / "outbound") + "\n";
  settings += "nodelist " + (folder / "nodelist") + "\n";
  settings += "nodelist POINTS.4D 2:999/0@fidonet\n";
  const std::string config = folder / "ifcico.cfg";
  testsupport::writeWholeFile(config, settings);

  testsupport::ProcessResult index = testsupport::runProcess(kIfindex, {"-I", config}, folder.path());
  ASSERT_EQ(index.status, 0) << index.out << index.err << testsupport::readWholeFile(folder / "iflog");

  for (const Lookup& lookup : kLookups) {
    testsupport::ProcessResult found =
        testsupport::runProcess(kNlookup, {"-I", config, "-v", lookup.address}, folder.path());
    EXPECT_EQ(found.status, 0) << lookup.address << ": " << found.err;
    EXPECT_EQ(nameLine(found.out), lookup.name) << lookup.address << ":\n" << found.out;
  }
}

}  // namespace
