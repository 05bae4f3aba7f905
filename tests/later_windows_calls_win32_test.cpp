// The calls Windows XP lacks, as brax sees them: run in the build that
// pretends to be XP too, so the stand-ins answer as the later calls do.
#include <gtest/gtest.h>

#include <string>

#include "platform/later_windows_calls_win32.h"

namespace {

TEST(LaterWindowsCalls, NamesAreComparedCaseBlindAsFileNamesAre) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  const std::wstring longA = L"\\\\?\\C:\\" + std::wstring(300, L'a') + L"\\OUT.LST";
  const std::wstring longB = L"\\\\?\\c:\\" + std::wstring(300, L'A') + L"\\out.lst";
  const std::wstring longOther = L"\\\\?\\c:\\" + std::wstring(300, L'A') + L"\\out.lsu";
  const Case cases[] = {
      {L"\\\\?\\Z:\\Folder\\OUT.LST", L"\\\\?\\z:\\folder\\out.lst", true},
      {L"OUT.LST", L"OUT.LS", false},
      {L"OUT.LST", L"OUT.LSU", false},
      {L"\u00e4rger.txt", L"\u00c4RGER.TXT", true},  // beyond ASCII, as NTFS folds it
      {L"stra\u00dfe", L"STRASSE", false},            // no expansion: one unit stays one
      {longA.c_str(), longB.c_str(), true},           // past the fallback's piece size
      {longA.c_str(), longOther.c_str(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(brax::os::sameNameIgnoringCase(c.a, c.b), c.same) << std::wstring(c.a).size();
}

}  // namespace
