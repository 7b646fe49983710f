// The terminal's keys at the PC's keyboard controller; Ctrl-C, where the kitty protocol
// reports it as a key, is the user break.
#pragma once

#include "host/base/run_outputs.h"
#include "host/keys/live_keys.h"
#include "host/keys/terminal_keys.h"
#include "host/terminal/terminal_session.h"

namespace host {

class TerminalKeyboard final : public KeySource {
 public:
  explicit TerminalKeyboard(TerminalSession& session);
  void Wait(std::chrono::nanoseconds up_to) override;
  void SetHostControl(HostControl* control) { keys_.SetHost(control); }

 private:
  void Take(const std::vector<TerminalInput>& inputs);

  TerminalSession& session_;
  TerminalKeyDecoder decoder_;
  LiveKeys keys_;
  std::vector<TerminalInput> early_;
  bool input_gone_ = false;
};

}  // namespace host
