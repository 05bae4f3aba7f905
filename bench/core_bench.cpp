// Per-line costs of the core: the conversion rules and the number text of
// the progress line.
#include <benchmark/benchmark.h>

#include "run/progress_figure.h"

#include "convert/line_conversion.h"
#include "files/text_file.h"

using namespace brax;

namespace {

// With zone 2 set, the Host line becomes "Boss,2:3/7"; the other five pass through unchanged.
const BoundedText kLines[] = {
    ";S Boss 7 of region 3",
    "Host,20007,2:3/7.0,City_7,Boss_Sysop_7,49-3-7,9600,CM,XA",
    ",1,Point_1,City_7,Point_Sysop_1,-Unpublished-,300,MO",
    ",2,Point_2,City_7,Point_Sysop_2,-Unpublished-,300,MO",
    "Pvt,21,Point_21,City_7,Private_Sysop,-Unpublished-,300,",
    "Hold,22,Point_22,City_7,Holding_Sysop,-Unpublished-,300,",
};

void convertLines(benchmark::State& state) {
  // Shared by all iterations: no sample is a Zone line, so the zone stays 2 while the byte count
  // keeps growing.
  ConversionState conversion;
  startList(conversion, "2");
  const BoundedText comments = "YES";
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convertLine(conversion, kLines[next], comments));
    next = next + 1 == std::size(kLines) ? 0 : next + 1;
  }
}
BENCHMARK(convertLines);

void progressFigure(benchmark::State& state) {
  constexpr std::int64_t kSize = 52'000'000;
  std::int64_t read = 0;
  for (auto _ : state) {
    // Qualified because this function's own name hides the one being measured.
    benchmark::DoNotOptimize(brax::progressFigure(read, kSize));
    read += 4099;
    // Keeps the position within 0 to kSize: after 51,999,914 the next step would overshoot, so it
    // restarts at 0.
    if (read > kSize) read = 0;
  }
}
BENCHMARK(progressFigure);

}  // namespace
