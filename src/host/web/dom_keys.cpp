/*
 * Finds the PC key for a browser key event in two steps: the character typed decides first for
 * plus, equals and minus, and the key's place decides for the rest through a fixed table. It keeps
 * no state between calls.
 */
#include "host/web/dom_keys.h"

namespace host {

namespace {

struct CodeKey {
  std::string_view code;
  PcKey key;
};

// The numbers are PC scan codes. The true flag tells apart keys that share one: Home and Numpad7
// are both 0x47, Enter and NumpadEnter both 0x1C. A code must appear once, as the first match
// wins.
constexpr CodeKey kCodeKeys[] = {
    {"KeyA", {0x1E}},
    {"KeyB", {0x30}},
    {"KeyC", {0x2E}},
    {"KeyD", {0x20}},
    {"KeyE", {0x12}},
    {"KeyF", {0x21}},
    {"KeyG", {0x22}},
    {"KeyH", {0x23}},
    {"KeyI", {0x17}},
    {"KeyJ", {0x24}},
    {"KeyK", {0x25}},
    {"KeyL", {0x26}},
    {"KeyM", {0x32}},
    {"KeyN", {0x31}},
    {"KeyO", {0x18}},
    {"KeyP", {0x19}},
    {"KeyQ", {0x10}},
    {"KeyR", {0x13}},
    {"KeyS", {0x1F}},
    {"KeyT", {0x14}},
    {"KeyU", {0x16}},
    {"KeyV", {0x2F}},
    {"KeyW", {0x11}},
    {"KeyX", {0x2D}},
    {"KeyY", {0x15}},
    {"KeyZ", {0x2C}},
    {"Digit1", {0x02}},
    {"Digit2", {0x03}},
    {"Digit3", {0x04}},
    {"Digit4", {0x05}},
    {"Digit5", {0x06}},
    {"Digit6", {0x07}},
    {"Digit7", {0x08}},
    {"Digit8", {0x09}},
    {"Digit9", {0x0A}},
    {"Digit0", {0x0B}},
    {"Enter", {0x1C}},
    {"Escape", {0x01}},
    {"Backspace", {0x0E}},
    {"Tab", {0x0F}},
    {"Space", {0x39}},
    {"Minus", {0x0C}},
    {"Equal", {0x0D}},
    {"BracketLeft", {0x1A}},
    {"BracketRight", {0x1B}},
    {"Backslash", {0x2B}},
    {"IntlHash", {0x2B}},
    {"Semicolon", {0x27}},
    {"Quote", {0x28}},
    {"Backquote", {0x29}},
    {"Comma", {0x33}},
    {"Period", {0x34}},
    {"Slash", {0x35}},
    {"CapsLock", {0x3A}},
    {"F1", {0x3B}},
    {"F2", {0x3C}},
    {"F3", {0x3D}},
    {"F4", {0x3E}},
    {"F5", {0x3F}},
    {"F6", {0x40}},
    {"F7", {0x41}},
    {"F8", {0x42}},
    {"F9", {0x43}},
    {"F10", {0x44}},
    {"F11", {0x57}},
    {"F12", {0x58}},
    {"ScrollLock", {0x46}},
    {"NumLock", {0x45}},
    {"Insert", {0x52, true}},
    {"Home", {0x47, true}},
    {"PageUp", {0x49, true}},
    {"Delete", {0x53, true}},
    {"End", {0x4F, true}},
    {"PageDown", {0x51, true}},
    {"ArrowRight", {0x4D, true}},
    {"ArrowLeft", {0x4B, true}},
    {"ArrowDown", {0x50, true}},
    {"ArrowUp", {0x48, true}},
    {"NumpadDivide", {0x35, true}},
    {"NumpadMultiply", {0x37}},
    {"NumpadSubtract", {0x4A}},
    {"NumpadAdd", {0x4E}},
    {"NumpadEnter", {0x1C, true}},
    {"Numpad1", {0x4F}},
    {"Numpad2", {0x50}},
    {"Numpad3", {0x51}},
    {"Numpad4", {0x4B}},
    {"Numpad5", {0x4C}},
    {"Numpad6", {0x4D}},
    {"Numpad7", {0x47}},
    {"Numpad8", {0x48}},
    {"Numpad9", {0x49}},
    {"Numpad0", {0x52}},
    {"NumpadDecimal", {0x53}},
    {"ControlLeft", {0x1D}},
    {"ShiftLeft", {0x2A}},
    {"AltLeft", {0x38}},
    {"ControlRight", {0x1D, true}},
    {"ShiftRight", {0x36}},
    {"AltRight", {0x38, true}},
};

}  // namespace

std::optional<PcKey> KeyOfDomCode(std::string_view code, std::string_view key) {
  // Tested before the table, which would give the main keyboard's key for Equal. That entry still
  // serves when the key types something else.
  if (key == "+" || key == "=") return pc_keys::kKpPlus;
  // NumpadSubtract is left to its own table entry, 0x4A. The Minus key typing "-" becomes the
  // keypad's, but with Shift it types "_" and gets 0x0C from the table.
  if (key == "-" && code != "NumpadSubtract") return pc_keys::kKpMinus;
  for (const CodeKey& k : kCodeKeys) {
    if (k.code == code) return k.key;
  }
  // A code with no entry, such as MetaLeft, ends here, so the caller must be ready for no key.
  return std::nullopt;
}

}  // namespace host
