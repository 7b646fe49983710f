#include <gtest/gtest.h>

#include <string>

#include "input/key_maps.h"

namespace {

// Both tables whole, as the US layout gives them: each row is a run of scan codes from
// `first` on; every scan code in no row gives 0 in both.
TEST(KeyMaps, BothTablesHoldTheLayoutsCodesAndZeroElsewhere) {
  struct Row {
    uint8_t first;
    std::string normal, shift;
  } rows[] = {
      {0x01, "\x1B", "\x1B"},
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x0E, "\x08\x09", "\x08\x09"},
      {0x10, "qwertyuiop[]\x0D", "QWERTYUIOP{}\x0D"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2C, "zxcvbnm,./", "ZXCVBNM<>?"},
      {0x37, "*", "*"},
      {0x39, " ", " "},
      {0x3B, "\xBB\xBC\xBD\xBE\xBF\xC0\xC1\xC2\xC3\xC4",
       "\xBB\xBC\xBD\xBE\xBF\xC0\xC1\xC2\xC3\xC4"},
      {0x45, "\xC5\xC6", std::string(2, '\0')},
      {0x47, "\xC7\xC8\xC9-\xCB\xCC\xCD+\xCF\xD0\xD1\xD2\x7F", "789-456+1230."},
      {0x57, "\xC5\xC6", "\xC5\xC6"},
  };
  uint8_t normal[128] = {}, shift[128] = {};
  for (const Row& row : rows) {
    ASSERT_EQ(row.normal.size(), row.shift.size()) << int(row.first);
    for (size_t i = 0; i < row.normal.size(); ++i) {
      normal[row.first + i] = uint8_t(row.normal[i]);
      shift[row.first + i] = uint8_t(row.shift[i]);
    }
  }
  for (int scan = 0; scan < 128; ++scan) {
    EXPECT_EQ(NormalKeyMap[scan], normal[scan]) << std::hex << "scan " << scan;
    EXPECT_EQ(ShiftKeyMap[scan], shift[scan]) << std::hex << "scan " << scan;
  }
}

}  // namespace
