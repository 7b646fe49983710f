/*
 * Turns an error number into its message for RaiseError. Five tables each cover one unbroken run
 * of numbers, and ErrorText tries them in turn until one contains the number. A text's place in
 * its table is its number, so entries can be replaced but not removed or inserted without shifting
 * those after them. The returned view points into these static tables, so callers need not free or
 * copy it.
 */
#include "util/error_texts.h"

#include "platform/rtl/pstring.h"

namespace {

// Each table's strings have a fixed maximum length; longer texts are stored cut.
const pc::PString<44> DosErrorTexts[] = {
    "Could not locate the requested file.",  // 2
    "Path not found.",
    "Too many files open.",
    "File access denied. ",
    "Invalid file handle.",
    "",
    "",
    "",
    "",
    "",  // 7..11
    "Invalid file access code.",
    "",
    "",  // 13, 14
    "Invalid drive number.",
    "Cannot remove current directory.",
    "Cannot rename accross drives.",  // 17
};

// The module's own numbers follow directly on the DOS range, which ends at 17. LoadMod raises 30
// and 31 from here for a file that is too short or has an unknown tag.
const pc::PString<43> ModuleErrorTexts[] = {
    "Could not perform memory request.",  // 18
    "File has no palette.",
    "File being saved contains color #255.",
    "Entry not in library.",
    "No EMM manager present.",
    "Attempt to allocate EMMblock > 16384 bytes.",
    "EMM free list is full in ",
    "Too few pages to create requested EMM heap.",
    "EMM manager version is below 4.0.",
    "Attempt to read past end of file.",
    "Sample larger than 65020 bytes.",
    "No entries in library directory.",
    "Unrecognizable MOD format.",
    "Unknown format tag.",
    "",
    "",
    "",
    "",  // 32..35
};

const pc::PString<24> IOErrorTexts[] = {
    "Disk read error",  // 100
    "Disk write error",        "File not assigned",        "File not open",
    "File not open for input", "File not open for output",
    "Invalid numeric format",  // 106
};

// At 20 characters the first text is kept as "Disk is write-protec".
const pc::PString<20> CriticalErrorTexts[] = {
    "Disk is write-protected",  // 150
    "Unknown unit",
    "Drive not ready",
    "Unknown command",
    "CRC error in data",
    "Critical Error #155",
    "Disk seek error",
    "Unknown media type",
    "Sector Not Found",
    "Printer out of paper",
    "Device write fault",
    "Device read fault",
    "Hardware failure",  // 162
};

const pc::PString<25> RunTimeErrorTexts[] = {
    "Division by zero",  // 200
    "Range check error",         "Stack overflow error",      "Heap overflow error",
    "Invalid pointer operation", "Floating point overflow",   "Floating point underflow",
    "Invalid F.L.O.P.",          "OVR manager not installed", "Overlay file read error",
    "Object not initialized",    "Call to abstract method",   "Fatal Error #212",
    "Fatal Error #213",
    "Fatal Error #214",  // 214
};

// First is the number of the table's first entry. For 27 the DOS table (2 to 17) fails, then the
// module table gives entry 27 - 18 = 9, the read past the end of file. Text is left untouched on a
// miss.
template <size_t N, size_t Count>
bool Lookup(const pc::PString<N> (&Table)[Count], uint16_t First, uint16_t Number,
            std::string_view& Text) {
  if (Number < First || Number >= First + Count) return false;
  Text = Table[Number - First].View();
  return true;
}

}  // namespace

std::string_view ErrorText(uint16_t Number) {
  std::string_view Text;
  if (Lookup(DosErrorTexts, 2, Number, Text) || Lookup(ModuleErrorTexts, 18, Number, Text) ||
      Lookup(IOErrorTexts, 100, Number, Text) || Lookup(CriticalErrorTexts, 150, Number, Text) ||
      Lookup(RunTimeErrorTexts, 200, Number, Text))
    return Text;
  // Reached for numbers in the gaps, such as 36 to 99, and from 215 up. The loader's 252 would
  // land here too, which is why RaiseError handles it before asking.
  return "Unknown";
}
