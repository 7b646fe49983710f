#include "host/archives/ancient_library.h"

#include <ancient/ancient.hpp>

#include <exception>

#include "host/app/shared_library.h"

namespace host {

namespace {

constexpr const char* kAncientSoname = "libancient.so.2";

// The names of the version 2 interface, which the soname pins.
constexpr const char* kConstruct = "_ZN7ancient5APIv212DecompressorC1EPKhmbb";
constexpr const char* kDestroy = "_ZN7ancient5APIv212DecompressorD1Ev";
constexpr const char* kDecompress = "_ZN7ancient5APIv212Decompressor10decompressEb";

bool Load(AncientLibrary& ancient, std::string& why) {
  void* handle = OpenSharedLibrary(kAncientSoname, why);
  return handle && FindFunction(handle, kAncientSoname, kConstruct, ancient.construct, why) &&
         FindFunction(handle, kAncientSoname, kDestroy, ancient.destroy, why) &&
         FindFunction(handle, kAncientSoname, kDecompress, ancient.decompress, why);
}

}  // namespace

const AncientLibrary* LoadAncient(std::string& why) {
  const LoadedLibrary<AncientLibrary>& loaded = LoadOnce<AncientLibrary, Load>();
  return loaded.Ok(why) ? &loaded.library : nullptr;
}

bool AncientUnpack(const AncientLibrary& ancient, const std::vector<uint8_t>& packed, std::vector<uint8_t>& out,
                   std::string& why) {
  // Room for the library's object, whose size its header gives.
  alignas(ancient::Decompressor) unsigned char object[sizeof(ancient::Decompressor)];
  try {
    ancient.construct(object, packed.data(), packed.size(), true, true);
  } catch (const std::exception&) {
    why = "not a packed file it knows";
    return false;
  }
  bool ok = true;
  try {
    out = ancient.decompress(object, true);
  } catch (const std::exception&) {
    why = "damaged: it does not unpack";
    ok = false;
  }
  ancient.destroy(object);
  return ok;
}

}  // namespace host
