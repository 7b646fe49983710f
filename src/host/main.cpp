// qvmod: the program on our own PC, driven from the Linux command line.
#include <cstdio>

int main() {
  std::puts("qvmod: not yet assembled");
  return 1;
}
