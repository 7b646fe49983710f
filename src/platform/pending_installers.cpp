// Installers of devices and services still being built; each moves to its own file.

namespace pc {


}  // namespace pc
