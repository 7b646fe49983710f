/*
 * Lengthens the lead by half at each shortage and takes 5 ms off after 5 s of smooth sound.
 */
#include "host/audio/adaptive_lead.h"

#include <algorithm>

namespace host {

void AdaptiveLead::Took(pc::Time took, pc::Time buffered) {
  if (buffered < kLowWater) {
    Starved();
    return;
  }
  smooth_ += took;
  if (smooth_ >= kSmoothSpan) {
    smooth_ = 0;
    lead_ = std::max(kShortestLead, lead_ - kShrinkStep);
  }
}

void AdaptiveLead::Starved() {
  smooth_ = 0;
  // From 60 ms: 90, 135, about 202, then 250.
  lead_ = std::min(kLongestLead, lead_ + lead_ / 2);
}

}  // namespace host
