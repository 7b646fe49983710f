// A line of text kept with what it was made from, for a caller that writes the same line
// again and again: it is made again only when those inputs differ. A loop that redraws a
// screen on every pass then pays for the lines that change, not for all of them.
#pragma once

#include <cstring>
#include <type_traits>

#include "platform/rtl/text_line.h"

namespace pc {

template <typename Inputs>
class LineMemo {
  // Inputs compare as bytes: every byte must belong to a value.
  static_assert(std::has_unique_object_representations_v<Inputs>);

 public:
  template <typename Make>
  const TextLine& Line(const Inputs& inputs, Make&& make) {
    if (made_ && std::memcmp(&inputs, &inputs_, sizeof(Inputs)) == 0) return line_;
    made_ = true;
    inputs_ = inputs;
    line_ = TextLine();
    make(line_);
    return line_;
  }
  void Forget() { made_ = false; }

 private:
  bool made_ = false;
  Inputs inputs_{};
  TextLine line_;
};

}  // namespace pc
