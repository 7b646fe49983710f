/*
 * Unpacks a file held in memory with libancient, whose C++ members are called through pointers
 * found by name. LoadAncient provides the table of pointers, and AncientUnpack then takes one
 * object through construct, size check, decompress and destroy, in that order. A std::exception
 * from the constructor or the unpacking becomes a false return with a reason.
 */
#include "host/archives/ancient_library.h"

#include <ancient/ancient.hpp>

#include <exception>

#include "host/base/shared_library.h"

namespace host {

namespace {

constexpr const char* kAncientSoname = "libancient.so.2";

// The names of the version 2 interface, which the soname pins.
constexpr const char* kConstruct = "_ZN7ancient5APIv212DecompressorC1EPKhmbb";
constexpr const char* kDestroy = "_ZN7ancient5APIv212DecompressorD1Ev";
constexpr const char* kDecompress = "_ZN7ancient5APIv212Decompressor10decompressEb";
constexpr const char* kRawSize = "_ZNK7ancient5APIv212Decompressor10getRawSizeEv";

// The chain stops at the first lookup that fails, so true means that every one succeeded.
bool Load(AncientLibrary& ancient, std::string& why) {
  void* handle = OpenSharedLibrary(kAncientSoname, why);
  return handle && FindFunction(handle, kAncientSoname, kConstruct, ancient.construct, why) &&
         FindFunction(handle, kAncientSoname, kDestroy, ancient.destroy, why) &&
         FindFunction(handle, kAncientSoname, kDecompress, ancient.decompress, why) &&
         FindFunction(handle, kAncientSoname, kRawSize, ancient.raw_size, why);
}

}  // namespace

const AncientLibrary* LoadAncient(std::string& why) {
  const LoadedLibrary<AncientLibrary>& loaded = LoadOnce<AncientLibrary, Load>();
  return loaded.Ok(why) ? &loaded.library : nullptr;
}

bool AncientUnpack(const AncientLibrary& ancient, const std::vector<uint8_t>& packed, size_t limit,
                   std::vector<uint8_t>& out, std::string& why) {
  // Room for the library's object, whose size its header gives.
  alignas(ancient::Decompressor) unsigned char object[sizeof(ancient::Decompressor)];
  try {
    ancient.construct(object, packed.data(), packed.size(), true, true);
  } catch (const std::exception&) {
    // No object exists after a constructor that throws, so destroy must not be called on this
    // path.
    why = "not a packed file it knows";
    return false;
  }
  bool ok = true;
  // The library makes room for what the header says before it unpacks.
  const std::optional<size_t> raw = ancient.raw_size(object);
  if (!raw || *raw > limit) {
    why = "larger than " + std::to_string(limit >> 20) + " MB unpacked, or of no size it tells";
    ok = false;
  }
  try {
    if (ok) out = ancient.decompress(object, true);
  } catch (const std::exception&) {
    why = "damaged: it does not unpack";
    ok = false;
  }
  // Reached after a failed unpacking too, since the catch above lets no std::exception past. The
  // object was built by hand in plain bytes, so nothing else would destroy it.
  ancient.destroy(object);
  return ok;
}

}  // namespace host
