/*
 * Checks text and record files through real files in scratch folders: how bytes are framed into
 * lines, what writing puts on disk, which code a misuse gives, and how open files are held,
 * buffered and measured. Failures go to one pending code shared by the files: the first stands,
 * operations after it do nothing, and ioStatus hands it out and clears it. A test therefore takes
 * the code before it goes on, and one check after close covers the chain before it. readAllLines
 * and writtenBy wrap open and close around the tables of cases and the random data.
 */
#include "files/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "text_file_fixture.h"

using namespace brax;

namespace {

using testsupport::fileSizeOf;
using testsupport::readWholeFile;
using testsupport::ScratchFolder;
using testsupport::writeWholeFile;

using Lines = std::vector<std::string>;

// Reads the file as the configuration loop does: atEnd before each line.
// With `cuts`, through the readLine that tells which lines were cut.
Lines readAllLines(const std::string& path, std::vector<bool>* cuts = nullptr) {
  TextFile file;
  bind(file, nameOf(path));
  openRead(file);
  EXPECT_EQ(ioStatus(), 0);
  Lines lines;
  BoundedText line;
  // The cap ends the loop if atEnd should never turn true; the list then differs from the expected
  // one instead of the test hanging. The largest input here, 300 KiB of random data, holds far
  // fewer line ends.
  while (!atEnd(file) && lines.size() < 100000) {
    if (cuts != nullptr) {
      // Starts as true so that a readLine that fails to set it shows up on an uncut line.
      bool cut = true;
      readLine(file, line, cut);
      cuts->push_back(cut);
    } else {
      readLine(file, line);
    }
    EXPECT_EQ(ioStatus(), 0);
    lines.emplace_back(line.view());
  }
  EXPECT_EQ(ioStatus(), 0);
  close(file);
  EXPECT_EQ(ioStatus(), 0);
  return lines;
}

// What the items write into a fresh disk file.
std::string writtenBy(const std::function<void(TextFile&)>& items) {
  ScratchFolder dir;
  TextFile file;
  bind(file, nameOf(dir / "out.txt"));
  openWrite(file);
  items(file);
  // Closing comes first because a disk file's last bytes stay in the buffer until then. The one
  // check after it covers all the items, as an earlier failure would still be pending.
  close(file);
  EXPECT_EQ(ioStatus(), 0);
  return readWholeFile(dir / "out.txt");
}

}  // namespace

// In "one\n\rtwo\n" the LF ends "one" and the CR ends an empty line of its own, since just CR
// followed by LF is a pair. A 0x1A ends the data when it is the first byte of a line; elsewhere it
// is kept as text. Text after the last line end counts as a line, while a line end at the very end
// starts no further one.
TEST(TextFileFraming, LineEndsLongLinesAndEndOfFileByte) {
  const std::string x255(255, 'x');
  const std::string cutLine = x255 + std::string(45, 'y');  // 300 bytes
  // A CR as byte 256 (the last of the first load) and its LF as byte 257.
  const std::string splitEnd = std::string(100, 'a') + "\n" + std::string(154, 'b') + "\r\nend\n";
  struct Case {
    const char* label;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"LF CR gives an extra empty line", "one\n\rtwo\n", {"one", "", "two"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"last line without line end", "one\r\ntwo", {"one", "two"}},
      {"CR ending one load, LF starting the next",
       splitEnd,
       {std::string(100, 'a'), std::string(154, 'b'), "end"}},
      {"255-byte line read whole", x255 + "\r\nnext\r\n", {x255, "next"}},
      {"255-byte line whose CR ends the load", x255 + "\r\nnext", {x255, "next"}},
      {"300-byte line cut at 255", cutLine + "\r\nnext\r\n", {x255, "next"}},
      {"long line over several loads", std::string(1000, 'x') + "\nnext", {x255, "next"}},
      {"0x1A at a line start ends the data",
       "one\r\n\x1A"
       "two\r\n",
       {"one"}},
      {"0x1A at the file start",
       "\x1A"
       "one\r\n",
       {}},
      {"0x1A inside a line", "o\x1An\x1A\r\ntwo", {"o\x1An\x1A", "two"}},
      {"0x1A after the last text", "one\r\ntwo\x1A", {"one", "two\x1A"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    ScratchFolder dir;
    writeWholeFile(dir / "in.txt", c.bytes);
    EXPECT_EQ(readAllLines(dir / "in.txt"), c.lines) << c.label;
  }
}

// The same framing, and which lines held more than the 255 bytes kept.
TEST(TextFileFraming, CutLinesAreReported) {
  const std::string x255(255, 'x');
  struct Case {
    const char* label;
    std::string bytes;
    Lines lines;
    std::vector<bool> cuts;
  };
  // A line counts as cut when a 256th byte comes before its line end. With 255 bytes, byte 256 is
  // the CR or LF itself, or there is none, so the line is whole. A 0x1A in that place is data like
  // any other and makes the line cut.
  const Case cases[] = {
      {"short lines", "one\r\ntwo", {"one", "two"}, {false, false}},
      {"255 bytes and CR LF", x255 + "\r\nnext", {x255, "next"}, {false, false}},
      {"255 bytes and CR alone", x255 + "\rnext", {x255, "next"}, {false, false}},
      {"255 bytes and LF alone", x255 + "\nnext", {x255, "next"}, {false, false}},
      {"255 bytes at the end of the data", x255, {x255}, {false}},
      {"256 bytes", x255 + "y\r\nnext", {x255, "next"}, {true, false}},
      {"256 bytes at the end of the data", x255 + "y", {x255}, {true}},
      {"0x1A as byte 256", x255 + "\x1A\r\nnext", {x255, "next"}, {true, false}},
      {"1000 bytes over several loads", std::string(1000, 'x') + "\nnext", {x255, "next"}, {true, false}},
      {"a cut line between whole ones", "a\n" + x255 + "zz\nb\n", {"a", x255, "b"}, {false, true, false}},
  };
  for (const Case& c : cases) {
    ScratchFolder dir;
    writeWholeFile(dir / "in.txt", c.bytes);
    std::vector<bool> cuts;
    EXPECT_EQ(readAllLines(dir / "in.txt", &cuts), c.lines) << c.label;
    EXPECT_EQ(cuts, c.cuts) << c.label;
  }

  // Lines of every length around the limit, with every line end, so that
  // the 255th byte falls anywhere in a 256-byte load.
  std::mt19937 random(4711);
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::string data;
  Lines expected;
  std::vector<bool> expectedCuts;
  for (int i = 0; i < 2000; ++i) {
    // Half the lines are 250 to 261 bytes long, close to the limit, the others 0 to 699.
    std::size_t length = random() % 2 == 0 ? 250 + random() % 12 : random() % 700;
    data += std::string(length, static_cast<char>('a' + i % 26));
    data += ends[random() % 3];
    expected.emplace_back(std::min<std::size_t>(length, 255), static_cast<char>('a' + i % 26));
    expectedCuts.push_back(length > 255);
  }
  ScratchFolder dir;
  writeWholeFile(dir / "random.txt", data);
  std::vector<bool> cuts;
  EXPECT_EQ(readAllLines(dir / "random.txt", &cuts), expected);
  EXPECT_EQ(cuts, expectedCuts);
}

// Only the three bytes EF BB BF at the very start of a file are a mark.
TEST(TextFileFraming, Utf8MarkSkippedOnlyAtTheStart) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* label;
    std::string bytes;
    Lines lines;
  };
  // The mark's three bytes do not count toward the 255 a line keeps, hence the case with both. A
  // file of the mark alone has no line at all, while two bytes of a mark are not skipped and make
  // a line.
  const Case cases[] = {
      {"mark before the first line", mark + "KEY 1\r\nKEY 2\r\n", {"KEY 1", "KEY 2"}},
      {"mark alone", mark, {}},
      {"no mark", "KEY 1\r\n", {"KEY 1"}},
      {"a second mark stays", mark + mark + "K\n", {mark + "K"}},
      {"a mark on a later line stays", "K\n" + mark + "L\n", {"K", mark + "L"}},
      {"two bytes of a mark stay", "\xEF\xBB", {"\xEF\xBB"}},
      {"a line of 255 bytes behind the mark", mark + std::string(255, 'x'), {std::string(255, 'x')}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    ScratchFolder dir;
    writeWholeFile(dir / "in.txt", c.bytes);
    TextFile file;
    bind(file, nameOf(dir / "in.txt"));
    openRead(file);
    // Belongs between the open and the first atEnd or readLine; readAllLines has no such step, so
    // the loop is written out here.
    skipUtf8Mark(file);
    Lines lines;
    std::vector<bool> cuts;
    BoundedText line;
    while (!atEnd(file)) {
      bool cut = true;
      readLine(file, line, cut);
      lines.emplace_back(line.view());
      cuts.push_back(cut);
    }
    close(file);
    EXPECT_EQ(ioStatus(), 0) << c.label;
    EXPECT_EQ(lines, c.lines) << c.label;
    EXPECT_EQ(cuts, std::vector<bool>(c.lines.size(), false)) << c.label;
  }
}

TEST(TextFileFraming, EmptyFileAndReadingPastTheEnd) {
  ScratchFolder dir;
  writeWholeFile(dir / "empty.txt", "");
  TextFile file;
  bind(file, nameOf(dir / "empty.txt"));
  openRead(file);
  EXPECT_TRUE(atEnd(file));
  EXPECT_TRUE(atEnd(file));  // asking again changes nothing
  BoundedText line("stale");
  readLine(file, line);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(ioStatus(), 0);
  close(file);

  // The list loop reads first and tests afterwards: past the last line it
  // gets an empty line and no code.
  writeWholeFile(dir / "one.txt", "only");
  bind(file, nameOf(dir / "one.txt"));
  openRead(file);
  readLine(file, line);
  EXPECT_EQ(line.view(), "only");
  EXPECT_TRUE(atEnd(file));
  readLine(file, line);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(ioStatus(), 0);
  close(file);
}

TEST(TextFileFraming, EveryByteValuePassesUnchanged) {
  ScratchFolder dir;
  std::string line;
  for (int value = 0; value < 256; ++value) {
    // CR and LF would end the line. 0x1A may stay, for it comes 25th and not at the line start.
    if (value != 10 && value != 13) line.push_back(static_cast<char>(value));
  }
  ASSERT_EQ(line.size(), 254u);
  writeWholeFile(dir / "bytes.txt", line + "\r\n");
  EXPECT_EQ(readAllLines(dir / "bytes.txt"), Lines{line});

  std::string every;
  for (int value = 0; value < 256; ++value) every.push_back(static_cast<char>(value));
  EXPECT_EQ(writtenBy([&](TextFile& f) { writeText(f, every); }), every);
  EXPECT_EQ(writtenBy([&](TextFile& f) {
              for (char byte : every) writeChar(f, byte);
            }),
            every);
}

// Random binary data with many line-end bytes, against a byte-by-byte
// reading of the framing rules.
TEST(TextFileFraming, RandomBinaryDataMatchesReferenceFraming) {
  // mt19937 with a fixed seed gives the same numbers on every platform. Taking % of them keeps
  // that, while the results of a standard distribution may differ between libraries; a failure can
  // thus be repeated.
  std::mt19937 random(20240930);
  std::string data(300 * 1024, '\0');
  for (char& byte : data) {
    unsigned pick = random() % 64;
    // CR, LF and 0x1A each get one chance in 64 of their own, on top of the one in 256 they have
    // among the remaining bytes.
    byte = pick == 0 ? '\r' : pick == 1 ? '\n' : pick == 2 ? '\x1A' : static_cast<char>(random() % 256);
  }
  // Long lines too: stretches without line ends.
  for (std::size_t at = 5000; at + 700 < data.size(); at += 40000) {
    // Line ends come about every 26 bytes, so a line over 255 bytes would hardly arise by chance.
    // Eight stretches of 700 bytes, from 5000 to 285000 in steps of 40000, are freed of them.
    for (std::size_t i = at; i < at + 700; ++i) {
      if (data[i] == '\r' || data[i] == '\n') data[i] = 'L';
    }
  }

  Lines expected;
  std::size_t pos = 0;
  // A 0x1A ends the data just here, at a line start; the inner loop takes it as text.
  while (pos < data.size() && data[pos] != '\x1A') {
    std::string line;
    while (pos < data.size() && data[pos] != '\r' && data[pos] != '\n') {
      // Bytes past the 255th are dropped, but pos still moves over them to the line end.
      if (line.size() < 255) line.push_back(data[pos]);
      ++pos;
    }
    // An LF ends the line alone; a CR takes a following LF with it. At the end of the data neither
    // branch runs and the last line stands without a line end. "a\r\n\rb" gives "a", "" and "b".
    if (pos < data.size() && data[pos] == '\n') {
      ++pos;
    } else if (pos < data.size()) {
      ++pos;
      if (pos < data.size() && data[pos] == '\n') ++pos;
    }
    expected.push_back(line);
  }
  // About one byte in 52 is 0x1A, and the first to begin a line ends the data, so another seed
  // could leave just a few lines; this makes sure that enough are compared.
  ASSERT_GT(expected.size(), 100u);

  ScratchFolder dir;
  writeWholeFile(dir / "random.bin", data);
  EXPECT_EQ(readAllLines(dir / "random.bin"), expected);
}

TEST(TextFileWriting, RandomItemsReachTheFileInOrder) {
  std::mt19937 random(7);
  std::string expected;
  std::string actual = writtenBy([&](TextFile& f) {
    for (int item = 0; item < 5000; ++item) {
      switch (random() % 4) {
        case 0: {
          std::string text(random() % 300, static_cast<char>('a' + random() % 26));
          std::int32_t width = static_cast<std::int32_t>(random() % 400);
          // Spaces go before a text shorter than its width: 3 bytes at width 10 get 7. The
          // comparison comes first because the subtraction is unsigned and would wrap for a longer
          // text.
          if (width > static_cast<std::int32_t>(text.size())) expected.append(width - text.size(), ' ');
          expected += text;
          writeText(f, text, width);
          break;
        }
        case 1: {
          char byte = static_cast<char>(random() % 256);
          expected.push_back(byte);
          writeChar(f, byte);
          break;
        }
        case 2:
          expected += "\r\n";
          endLine(f);
          break;
        default: {
          std::int32_t value = static_cast<std::int32_t>(random());
          expected += std::to_string(value);
          writeInt(f, value);
        }
      }
    }
  });
  EXPECT_EQ(actual, expected);
}

TEST(TextFileWriting, WidthsAndIntegers) {
  struct Case {
    const char* label;
    std::function<void(TextFile&)> items;
    std::string text;
  };
  // A width is a least length, filled from the left: "abc" at 5 gets two spaces, at 2 or -4 none.
  // The lowest integer is a case of its own because its positive counterpart does not fit 32 bits,
  // so a writer that simply negates first would fail on it.
  const Case cases[] = {
      {"text filled to width", [](TextFile& f) { writeText(f, "abc", 5); }, "  abc"},
      {"text never cut", [](TextFile& f) { writeText(f, "abc", 2); }, "abc"},
      {"negative width", [](TextFile& f) { writeText(f, "abc", -4); }, "abc"},
      {"char", [](TextFile& f) { writeChar(f, 'x'); }, "x"},
      {"int negative", [](TextFile& f) { writeInt(f, -5); }, "-5"},
      {"int zero", [](TextFile& f) { writeInt(f, 0); }, "0"},
      {"int lowest", [](TextFile& f) { writeInt(f, INT_MIN); }, "-2147483648"},
      {"int highest", [](TextFile& f) { writeInt(f, INT_MAX); }, "2147483647"},
      {"line end is CR LF", [](TextFile& f) { endLine(f); }, "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(writtenBy(c.items), c.text) << c.label;
}

TEST(TextFileErrors, CodesOfMisuse) {
  ScratchFolder dir;
  writeWholeFile(dir / "in.txt", "line\r\n");
  enum class Start { unbound, closed, reading, writing };
  struct Case {
    const char* label;
    Start start;
    std::function<void(TextFile&)> operation;
    std::uint16_t code;
  };
  BoundedText line;
  // The state decides the code: 102 for opening an unbound file, 103 where an open file is needed,
  // 104 for reading from one open for writing, 105 for writing to one open for reading. On an
  // unbound file writeChar gives 105 and writeText 103. The opens give 2 for a missing file, 3 for
  // a missing folder and 5 for a directory.
  const Case cases[] = {
      {"open of a never-bound file", Start::unbound, [](TextFile& f) { openRead(f); }, 102},
      {"append of a never-bound file", Start::unbound, [](TextFile& f) { openAppend(f); }, 102},
      {"close of a closed file", Start::closed, [](TextFile& f) { close(f); }, 103},
      {"readLine of a closed file", Start::closed, [&](TextFile& f) { readLine(f, line); }, 103},
      {"atEnd of a closed file", Start::closed, [](TextFile& f) { atEnd(f); }, 103},
      {"writeText of a closed file", Start::closed, [](TextFile& f) { writeText(f, "x"); }, 103},
      {"endLine of a closed file", Start::closed, [](TextFile& f) { endLine(f); }, 103},
      {"writeChar of a closed file", Start::closed, [](TextFile& f) { writeChar(f, 'x'); }, 103},
      {"writeChar of an unbound file", Start::unbound, [](TextFile& f) { writeChar(f, 'x'); }, 105},
      {"writeText of an unbound file", Start::unbound, [](TextFile& f) { writeText(f, "x"); }, 103},
      {"readLine while writing", Start::writing, [&](TextFile& f) { readLine(f, line); }, 104},
      {"atEnd while writing", Start::writing, [](TextFile& f) { atEnd(f); }, 104},
      {"writeText while reading", Start::reading, [](TextFile& f) { writeText(f, "x"); }, 105},
      {"writeChar while reading", Start::reading, [](TextFile& f) { writeChar(f, 'x'); }, 105},
      {"writeInt while reading", Start::reading, [](TextFile& f) { writeInt(f, 1); }, 105},
      {"endLine while reading", Start::reading, [](TextFile& f) { endLine(f); }, 105},
      {"openRead of a missing file", Start::closed,
       [&](TextFile& f) {
         bind(f, nameOf(dir / "missing.txt"));
         openRead(f);
       },
       2},
      {"openAppend of a missing file", Start::closed,
       [&](TextFile& f) {
         bind(f, nameOf(dir / "missing.txt"));
         openAppend(f);
       },
       2},
      {"openWrite in a missing directory", Start::closed,
       [&](TextFile& f) {
         bind(f, nameOf(dir / "nodir/out.txt"));
         openWrite(f);
       },
       3},
      {"openRead of a directory", Start::closed,
       [&](TextFile& f) {
         bind(f, nameOf(dir.path()));
         openRead(f);
       },
       5},
      {"openWrite of a directory", Start::closed,
       [&](TextFile& f) {
         bind(f, nameOf(dir.path()));
         openWrite(f);
       },
       5},
  };
  for (const Case& c : cases) {
    TextFile file;
    // Writing cases get a file of their own, since openWrite would empty in.txt, which the reading
    // cases of later rounds need.
    if (c.start != Start::unbound)
      bind(file, nameOf(c.start == Start::writing ? dir / "out.txt" : dir / "in.txt"));
    if (c.start == Start::reading) openRead(file);
    if (c.start == Start::writing) openWrite(file);
    // A code left over from the setup would turn the operation into a no-op and be mistaken for
    // its result.
    ASSERT_EQ(ioStatus(), 0) << c.label;
    c.operation(file);
    EXPECT_EQ(ioStatus(), c.code) << c.label;
    EXPECT_EQ(ioStatus(), 0) << c.label << ": the code is taken once";
    if (c.start == Start::closed || c.start == Start::unbound) {
      EXPECT_EQ(file.mode, c.start == Start::unbound ? FileMode::unbound : FileMode::closed) << c.label;
      EXPECT_EQ(file.osFile.handle, os::kNoHandle) << c.label;
    }
    // Just open files are closed, as closing a closed one would itself give 103. This also frees
    // in.txt and out.txt for the next round, since an open file is held.
    if (file.mode == FileMode::reading || file.mode == FileMode::writing) close(file);
    ASSERT_EQ(ioStatus(), 0) << c.label;
  }
}

TEST(TextFileErrors, FirstFailureStandsWhileLaterOperationsDoNothing) {
  ScratchFolder dir;
  writeWholeFile(dir / "in.txt", "line\r\n");
  TextFile input;
  bind(input, nameOf(dir / "in.txt"));
  openRead(input);
  TextFile output;
  bind(output, nameOf(dir / "out.txt"));
  ASSERT_EQ(ioStatus(), 0);

  // Bound but not open, so this sets the code that everything up to the ioStatus below meets.
  close(output);          // 103
  writeText(input, "x");  // would be 105
  openWrite(output);
  BoundedText line("stale");
  // With a code pending, readLine still empties the text and atEnd says true, so a loop reading
  // until the end stops instead of spinning or using old text.
  readLine(input, line);
  EXPECT_TRUE(line.empty());
  EXPECT_TRUE(atEnd(input));
  RecordFile record;
  bind(record, nameOf(dir / "in.txt"));
  openRecords(record);
  EXPECT_EQ(recordCount(record), 0);
  EXPECT_TRUE(ioPending());
  EXPECT_EQ(ioStatus(), 103);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(fileSizeOf(dir / "out.txt"), -1) << "the open did nothing";
  EXPECT_EQ(output.mode, FileMode::closed);
  EXPECT_EQ(record.mode, FileMode::closed);

  // Once the code is taken the same file reads from where it stood.
  readLine(input, line);
  EXPECT_EQ(line.view(), "line");
  close(input);
  EXPECT_EQ(ioStatus(), 0);
}

TEST(TextFileSharing, AHeldFileCannotBeOpenedAgain) {
  ScratchFolder dir;
  const std::string path = dir / "list.txt";
  writeWholeFile(path, "content\r\n");
  TextFile first;
  bind(first, nameOf(path));
  openRead(first);
  ASSERT_EQ(ioStatus(), 0);

  TextFile second;
  bind(second, nameOf(path));
  // The hold belongs to the open file and not to the process, so a second open in the same process
  // is refused as well.
  openRead(second);
  EXPECT_EQ(ioStatus(), 5);
  EXPECT_EQ(second.mode, FileMode::closed);
  // Opening for writing empties a file, so the refusal has to come before that; the content check
  // after close(first) shows it.
  openWrite(second);
  EXPECT_EQ(ioStatus(), 5);
  RecordFile record;
  bind(record, nameOf(path));
  openRecords(record);
  EXPECT_EQ(ioStatus(), 5);
  EXPECT_EQ(record.osFile.handle, os::kNoHandle);

  close(first);
  EXPECT_EQ(readWholeFile(path), "content\r\n") << "a held file is never emptied";
  openRecords(record);
  EXPECT_EQ(ioStatus(), 0);
  openRead(second);
  EXPECT_EQ(ioStatus(), 5) << "the record file holds it now";
  close(record);
  openRead(second);
  EXPECT_EQ(ioStatus(), 0);
  close(second);
}

TEST(TextFileOpening, WriteEmptiesAndAppendFollowsTheEndOfFileByte) {
  ScratchFolder dir;
  const std::string path = dir / "list.txt";
  writeWholeFile(path, "a much longer old content\r\n");
  TextFile file;
  bind(file, nameOf(path));
  openWrite(file);
  writeText(file, "new");
  writeChar(file, '\x1A');
  flush(file);
  // The reopen for appending writes the buffer out by its implicit close.
  openAppend(file);
  EXPECT_EQ(file.mode, FileMode::writing);
  EXPECT_EQ(fileSizeOf(path), 4);  // the file is held: only its size can be seen
  // Appending goes after the 0x1A, not over it, so that byte stays in the middle of the file.
  writeText(file, "more");
  close(file);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(readWholeFile(path), "new\x1Amore");
}

TEST(TextFileBuffering, DiskFilesGetTextOnlyWhenTheBufferFillsOrAtClose) {
  ScratchFolder dir;
  const std::string path = dir / "out.txt";
  TextFile file;
  bind(file, nameOf(path));
  openWrite(file);
  // Ten lines of 18 bytes and CR LF make 200 bytes, which fit the 256-byte buffer.
  for (int i = 0; i < 10; ++i) {
    writeText(file, std::string(18, 'a' + i));
    endLine(file);
  }
  flush(file);
  EXPECT_EQ(fileSizeOf(path), 0) << "endLine and flush leave a disk file's buffer alone";
  // 200 and 60 make 260: the first 56 bytes fill the buffer, which goes out, and 4 wait for close.
  writeText(file, std::string(60, 'z'));
  EXPECT_EQ(fileSizeOf(path), 256);
  close(file);
  EXPECT_EQ(fileSizeOf(path), 260);

  // writeChar hands the buffer over once it holds 255 bytes.
  openWrite(file);
  // 255 bytes leave one place free, so writeText hands nothing over. writeChar hands over before
  // it stores, so the 255 bytes go out and 'r' is left for close.
  writeText(file, std::string(255, 'q'));
  EXPECT_EQ(fileSizeOf(path), 0);
  writeChar(file, 'r');
  EXPECT_EQ(fileSizeOf(path), 255);
  close(file);
  EXPECT_EQ(readWholeFile(path), std::string(255, 'q') + "r");
  EXPECT_EQ(ioStatus(), 0);
}

TEST(TextFileOpening, NullDeviceTakesEverythingAndStaysOpen) {
  TextFile file;
  bind(file, "nul");
  openWrite(file);
  ASSERT_EQ(ioStatus(), 0);
  EXPECT_TRUE(file.flushEveryLine) << "a character device is flushed at every line";
  writeText(file, std::string(1000, 'x'));
  endLine(file);
  EXPECT_EQ(file.position, 0);
  close(file);
  EXPECT_EQ(ioStatus(), 0);
}

TEST(TextFileOpening, WriteOutOpenFilesEmptiesTheBuffersOfFilesOpenForWriting) {
  ScratchFolder dir;
  TextFile log;
  bind(log, nameOf(dir / "log.txt"));
  // Appending does not create the file, and its code must be taken before openWrite can work.
  openAppend(log);
  EXPECT_EQ(ioStatus(), 2);
  openWrite(log);
  writeText(log, "last entry");
  endLine(log);
  {
    TextFile gone;  // destroyed while open: must leave the list
    bind(gone, nameOf(dir / "gone.txt"));
    openWrite(gone);
    writeText(gone, "never written");
  }
  TextFile forgotten;
  bind(forgotten, nameOf(dir / "forgotten.txt"));
  openWrite(forgotten);
  writeText(forgotten, "dropped");
  bind(forgotten, nameOf(dir / "forgotten.txt"));  // forgets the open file
  TextFile input;
  writeWholeFile(dir / "in.txt", "x");
  bind(input, nameOf(dir / "in.txt"));
  openRead(input);
  ASSERT_EQ(ioStatus(), 0);
  EXPECT_EQ(fileSizeOf(dir / "log.txt"), 0);

  // Stands for a failure still pending; writeOutOpenFiles must write in spite of it and leave no
  // code.
  setIoCode(101);
  writeOutOpenFiles();
  EXPECT_FALSE(ioPending());
  EXPECT_EQ(fileSizeOf(dir / "log.txt"), 12);
  // 0 and not -1, because openWrite had created both files; their buffered text is gone.
  EXPECT_EQ(fileSizeOf(dir / "gone.txt"), 0);
  EXPECT_EQ(fileSizeOf(dir / "forgotten.txt"), 0);
  close(log);
  close(input);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(readWholeFile(dir / "log.txt"), "last entry\r\n");
}

// Lists of 2 GiB and more are measured to the byte. The files are sparse:
// they take no room on the disk.
TEST(RecordFile, MeasuresFilesPastTwoAndFourGiB) {
  ScratchFolder dir;
  const std::string path = dir / "large.bin";
  writeWholeFile(path, "x");
  // Each size breaks a 32-bit count in its own way: 2 GiB and 1 byte no longer fits a signed one,
  // 4 GiB and 3 bytes would read as 3, the next as -1, and the last as 1 GiB and 7 bytes.
  const std::int64_t sizes[] = {
      (std::int64_t{1} << 31) + 1,
      (std::int64_t{1} << 32) + 3,
      0x1FFFFFFFF,  // the low 32 bits all ones
      (std::int64_t{5} << 30) + 7,
  };
  for (std::int64_t expected : sizes) {
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(expected));
    std::int64_t size = -1;
    EXPECT_TRUE(measureFile(nameOf(path), &size));
    EXPECT_EQ(size, expected);
    RecordFile record;
    bind(record, nameOf(path));
    openRecords(record);
    // For the first size, 2147483649 / 128 gives 16777216 whole records.
    EXPECT_EQ(recordCount(record), expected / 128) << expected;
    close(record);
    EXPECT_EQ(ioStatus(), 0) << expected;
  }
}

TEST(RecordFile, OpensMeasuresAndCloses) {
  ScratchFolder dir;
  const std::string path = dir / "thousand.bin";
  // A 0x1A at the start would end the data of a text file; measuring and counting go by the size
  // alone.
  writeWholeFile(path, std::string(1000, '\x1A'));
  std::int64_t size = -1;
  EXPECT_TRUE(measureFile(nameOf(path), &size));
  EXPECT_EQ(size, 1000);
  EXPECT_TRUE(measureFile(nameOf(dir / "THOUSAND.BIN"), &size)) << "names are found case-blind";
  EXPECT_EQ(size, 1000);
  EXPECT_FALSE(measureFile(nameOf(dir / "missing.bin"), &size));
  EXPECT_EQ(size, 0);
  EXPECT_FALSE(ioPending()) << "a list that is not there leaves no code";

  RecordFile record;
  openRecords(record);
  EXPECT_EQ(ioStatus(), 102);
  bind(record, nameOf(path));
  openRecords(record, 0);
  EXPECT_EQ(ioStatus(), 2);
  openRecords(record);
  EXPECT_EQ(recordCount(record), 7) << "128-byte records, cut toward zero";
  // A second open takes a new record size: 1000 / 3 gives 333 whole records.
  openRecords(record, 3);  // closes first
  EXPECT_EQ(recordCount(record), 333);
  close(record);
  EXPECT_EQ(ioStatus(), 0);
  close(record);
  EXPECT_EQ(ioStatus(), 103);
  EXPECT_EQ(recordCount(record), 0);
  EXPECT_EQ(ioStatus(), 103);

  bind(record, nameOf(dir / "missing.bin"));
  openRecords(record);
  EXPECT_EQ(ioStatus(), 2);
  EXPECT_EQ(record.osFile.handle, os::kNoHandle);

  // The empty name is the standard input, taken without an open.
  os::File standardInput;
  ASSERT_EQ(os::openFile(path.c_str(), os::OpenMode::read, standardInput), 0);
  setStandardHandles(standardInput.handle, os::standardHandle(os::StandardStream::output),
                     os::standardHandle(os::StandardStream::error));
  bind(record, "");
  openRecords(record, 10);
  EXPECT_EQ(record.osFile.handle, standardInput.handle);
  EXPECT_EQ(recordCount(record), 100);
  EXPECT_EQ(ioStatus(), 0);
  // The process's own handles go back before the file is closed, so that no later test reads from
  // a closed handle.
  setStandardHandles(os::standardHandle(os::StandardStream::input),
                     os::standardHandle(os::StandardStream::output),
                     os::standardHandle(os::StandardStream::error));
  os::closeFile(standardInput);
}
