/*
 * Boots the machine once per processor class and checks the number GetCPUType returns. The flags
 * are read just before and after the call, so a detection that changes flag bits must put them
 * back.
 */
#include <gtest/gtest.h>

#include "main/cpu_type.h"
#include "platform/core/cpu.h"
#include "platform/core/machine.h"

namespace {

TEST(GetCPUType, TellsEachProcessorClassAndRestoresTheFlags) {
  struct Case {
    pc::CpuClass cls;
    uint16_t type;
  } cases[] = {{pc::CpuClass::k8086, 0},
               {pc::CpuClass::k8088, 1},
               {pc::CpuClass::k80286, 2},
               {pc::CpuClass::k80386, 3},
               {pc::CpuClass::k80486, 4}};
  for (const Case& c : cases) {
    pc::MachineSettings s;
    s.cpu = c.cls;
    pc::Boot(s);
    uint32_t flags = pc::ReadFlags();
    EXPECT_EQ(GetCPUType(), c.type);
    EXPECT_EQ(pc::ReadFlags(), flags);
  }
}

}  // namespace
