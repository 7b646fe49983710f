// How far the PC runs ahead of the sound device: enough to ride out the host's scheduling
// delays, no more. It grows at once when the device comes close to running dry and
// shrinks slowly while the sound flows smoothly.
#pragma once

#include "platform/core/clock.h"

namespace host {

constexpr pc::Time kShortestLead = pc::Seconds(0.060);
constexpr pc::Time kLongestLead = pc::Seconds(0.250);
// Sound buffered ahead of the listener below this is close to running dry.
constexpr pc::Time kLowWater = pc::Seconds(0.025);
// Smooth play for this long takes a step off the lead.
constexpr pc::Time kSmoothSpan = pc::Seconds(5);
constexpr pc::Time kShrinkStep = pc::Seconds(0.005);

class AdaptiveLead {
 public:
  pc::Time Value() const { return lead_; }
  // The device took `took` of sound, leaving `buffered` ahead of the listener (its own
  // buffer and the queue for it together).
  void Took(pc::Time took, pc::Time buffered);
  // The device ran dry.
  void Starved();

 private:
  pc::Time lead_ = kShortestLead;
  pc::Time smooth_ = 0;  // played since the lead last changed
};

}  // namespace host
