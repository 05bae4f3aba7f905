// Drives the console as the program does: in the program's own start-up
// frame (standard streams, console), it runs a script of writes and cursor
// moves through the console write, and presents at the end.
//
//   console_probe [--dump FILE] COMMAND...     (no COMMAND: one per stdin line)
//
//   w:TEXT       write TEXT; escapes \r \n \t \a \b \\ \xHH; {n} becomes
//                a counter of the writes that contain it (1, 2, ...)
//   m:COL,ROW    moveCursor; each is a number, or c / r (the cursor's
//                column / row) with an optional +N or -N
//   rep:N ... end   repeat the commands between N times
//   sleep:MS     pause, so that timed repaints happen in between
//   present      presentConsole
//
// --dump FILE writes the model's screen after the final presentConsole:
// "cursor COLUMN ROW", then every row, trailing spaces removed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "process/startup.h"

using namespace brax;

namespace {

std::int32_t countedWrites = 0;

std::string unescape(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      bytes += c;
      continue;
    }
    char e = text[++i];
    switch (e) {
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'a':
        bytes += '\a';
        break;
      case 'b':
        bytes += '\b';
        break;
      case 'x':
        bytes += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
        break;
      default:
        bytes += e;
        break;
    }
  }
  return bytes;
}

void writeBytes(std::string bytes) {
  std::size_t mark = bytes.find("{n}");
  if (mark != std::string::npos) bytes.replace(mark, 3, std::to_string(++countedWrites));
  // In pieces no larger than consoleOut's buffer, as the console write gets them.
  for (std::size_t at = 0; at < bytes.size(); at += TextFile::kBufferSize) {
    std::size_t part = std::min<std::size_t>(TextFile::kBufferSize, bytes.size() - at);
    consoleWriteBytes(reinterpret_cast<const unsigned char*>(bytes.data() + at),
                      static_cast<std::int32_t>(part));
  }
}

int position(const std::string& term, int cursor) {
  if (term.empty() || (term[0] != 'c' && term[0] != 'r')) return std::atoi(term.c_str());
  return cursor + (term.size() > 1 ? std::atoi(term.c_str() + 1) : 0);
}

// The index past the "end" that closes the block starting at `from`.
std::size_t skipBlock(const std::vector<std::string>& commands, std::size_t from) {
  int depth = 1;
  std::size_t i = from;
  for (; i < commands.size() && depth > 0; ++i) {
    if (commands[i].rfind("rep:", 0) == 0) ++depth;
    if (commands[i] == "end") --depth;
  }
  return i;
}

// Runs commands[from, ...) up to the matching "end"; returns the index past it.
std::size_t run(const std::vector<std::string>& commands, std::size_t from) {
  std::size_t i = from;
  while (i < commands.size()) {
    const std::string& command = commands[i];
    if (command == "end") return i + 1;
    if (command.rfind("rep:", 0) == 0) {
      int times = std::atoi(command.c_str() + 4);
      std::size_t next = skipBlock(commands, i + 1);
      for (int k = 0; k < times; ++k) run(commands, i + 1);
      i = next;
      continue;
    }
    if (command.rfind("w:", 0) == 0) {
      writeBytes(unescape(command.substr(2)));
    } else if (command.rfind("m:", 0) == 0) {
      std::size_t comma = command.find(',');
      moveCursor(position(command.substr(2, comma - 2), cursorColumn()),
                 position(command.substr(comma + 1), cursorRow()));
    } else if (command.rfind("sleep:", 0) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(command.c_str() + 6)));
    } else if (command == "present") {
      presentConsole();
    } else {
      std::fprintf(stderr, "console_probe: unknown command %s\n", command.c_str());
      std::exit(2);
    }
    ++i;
  }
  return i;
}

void dumpScreen(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  const ScreenModel& screen = consoleScreen();
  std::fprintf(file, "cursor %d %d\n", cursorColumn(), cursorRow());
  for (std::int32_t row = 1; row <= screen.height; ++row) {
    std::fwrite(screenRow(screen, row), 1, static_cast<std::size_t>(screenRowLength(screen, row)), file);
    std::fputc('\n', file);
  }
  std::fclose(file);
}

}  // namespace

const char* dumpPath = nullptr;
std::vector<std::string> commands;

// Runs in the program's own start-up frame, after initConsole.
void runScript() {
  run(commands, 0);
  presentConsole();
  if (dumpPath != nullptr) dumpScreen(dumpPath);
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
      dumpPath = argv[++i];
    } else {
      commands.emplace_back(argv[i]);
    }
  }
  if (commands.empty()) {
    for (std::string line; std::getline(std::cin, line);) commands.push_back(line);
  }

  startUp(runScript);
}
